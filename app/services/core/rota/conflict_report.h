// The conflict report of a rota: every assignment the assignment check does not pass, then every worker whose
// weekly hours fall outside their minimum, maximum or contracted hours.
#pragma once

#include "app/services/core/rota/assignment_validation.h"

#include <QHash>

class RulePriorities;
class ServiceUserModel;

struct SchedulerWarning
{
    QString staffName;
    QString message;
    QString slotId; ///< "" for hours findings
    ValidationSeverity severity = ValidationSeverity::warning;
    bool operator==(const SchedulerWarning &) const = default;
};

namespace RotaRulesEngine {

/// "P5: Over Max Hours (<hours, one decimal> > <the maximum>)".
QString overMaxHoursMessage(double hours, double maxHours);
/// The check of a slot as the planner shows it: an assignment that takes the worker over their own weekly
/// maximum (`weeklyHours`, with the slot) is flagged with that message too, unless it is blocked anyway.
ValidationResult withMaxHoursWarning(ValidationResult result, double weeklyHours, const EmployeeModel &worker,
                                     const RulePriorities &priorities);

/// Stands in for a slot whose client id matches no client.
const ServiceUserModel &placeholderClient();

QList<SchedulerWarning>
computeConflicts(const QList<AdjustmentConstraint> &adjustmentConstraints, const QList<TrainingModel> &trainings,
                 const QMap<QString, int> &breakMinutesByPattern, const QHash<QString, QString> &clientBranchIds,
                 const QList<ServiceUserModel> &clients, const QList<ComplianceRecordModel> &complianceRecords,
                 const RotaAssignments &contextAssignments, const QList<PriorityConfig> &priorityConfigs,
                 const QList<RightToWorkStatus> &rightToWorkStatuses, const RotaAssignments &currentAssignments,
                 const QList<ShiftPattern> &shiftPatterns, const QList<SponsorshipStatus> &sponsorshipStatuses,
                 const QList<EmployeeModel> &workers, const QList<TeamLeaderAssignment> &teamLeaderAssignments,
                 const QDate &weekStart);

} // namespace RotaRulesEngine
