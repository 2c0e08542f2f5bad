// The cells of the two printed rota forms: the weekly grid (one row per client, one column per day and
// shift pattern, grouped by location) and the allocation list (one row per filled position).
#pragma once

#include "app/models/employee_model.h"
#include "app/services/core/reports/report_types.h"
#include "app/services/core/rota/worker_shift_index.h"

#include <QDate>
#include <QList>
#include <QStringList>

class ServiceUserModel;
class ShiftPattern;

namespace rotareport {

/// "Service User", then per day and pattern the English weekday, a space and the pattern's first
/// character ("?" for an unnamed pattern): "Mon D".
QStringList buildRotaGridHeaders(const QList<QDate> &days, const QList<ShiftPattern> &patterns);
/// One section per location in first-seen order (untitled for clients without one); each client one row:
/// its name, then per day and pattern the names of every position's staff member, one per line, in
/// position order.
QList<PdfReportSection> buildRotaGridSections(const RotaAssignments &assignments,
                                              const QList<ServiceUserModel> &clients, const QList<QDate> &days,
                                              const QList<ShiftPattern> &patterns);
/// Per day, client, pattern and filled position: [EEE dd MMM, client, pattern, shift type label, staff].
QList<ReportRow> buildRotaListRows(const RotaAssignments &assignments, const QList<ServiceUserModel> &clients,
                                   const QList<QDate> &days, const QList<ShiftPattern> &patterns);

} // namespace rotareport
