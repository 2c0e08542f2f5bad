// The rows of one client's printed important dates: "Date", "Type", "Requirement", "Description",
// "Staff Assigned", earliest first.
#pragma once

#include "app/services/core/reports/report_types.h"

class ImportantDateModel;

namespace reportrows {
/// Sorted by start date (a copy); the date as "d MMM yyyy", a range as "d MMM - d MMM yyyy"; type,
/// requirement and description trimmed ("-" when empty); the number of staff assigned.
QList<ReportRow> buildImportantDatesReportRows(const QList<ImportantDateModel> &dates);
} // namespace reportrows
