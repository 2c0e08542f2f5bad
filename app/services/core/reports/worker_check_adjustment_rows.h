// The printed rows of the workplace adjustments register, its rota constraints and the workforce data
// set completeness list. The adjustment rows hold summaries only: never a request's background, decision
// reason or Access to Work award.
#pragma once

#include "app/services/core/reports/report_types.h"

#include <QList>
#include <QString>

class AdjustmentConstraint;
struct AscWdsWorkerCompleteness;
struct WorkplaceAdjustment;

namespace reportrows {

/// Headers "Staff", "Summary", "Requested on", "Requested by", "Status", "Decision on", "Review due",
/// "Days since request", "Retain until"; newest request first. Dates in `dateFormat`.
QList<ReportRow> buildWorkplaceAdjustmentRows(const QList<WorkplaceAdjustment> &adjustments, const QString &dateFormat);

/// Headers "Staff", "Constraint", "Value", "Applies to", "Summary"; in the given order.
QList<ReportRow> buildAdjustmentConstraintRows(const QList<AdjustmentConstraint> &constraints);

/// Headers "Staff", "Complete", "Missing fields", "Warnings"; workers with missing fields first, then by
/// full name. Warnings alone still count as complete.
QList<ReportRow> buildAscWdsCompletenessRows(const QList<AscWdsWorkerCompleteness> &workers);

} // namespace reportrows
