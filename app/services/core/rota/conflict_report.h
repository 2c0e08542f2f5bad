// The conflict report of a rota: every assignment the assignment check does not pass, then every worker whose
// weekly hours fall outside their minimum, maximum or contracted hours.
#pragma once

#include "app/services/core/rota/assignment_validation.h"

#include <QHash>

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
