// The ranked staff of the candidate picker, without widgets: every staff member validated and scored for
// one slot, the unblocked first by score, the blocked after them. A blocked entry can be chosen against an
// agreed workplace adjustment only when the adjustment is all that blocks it: validated again with its
// adjustment constraints lifted, nothing else may block.
#pragma once

#include "app/models/worker_checks/adjustment_models.h"
#include "app/models/compliance/compliance_record_model.h"
#include "app/models/employee_model.h"
#include "app/models/priority_config.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/models/team_leader_assignment.h"
#include "app/models/compliance/training_model.h"
#include "app/services/core/right_to_work_statuses.h"
#include "app/services/core/rota/assignment_validation.h"
#include "app/services/core/rota/candidate_score.h"
#include "app/services/core/sponsorship_statuses.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace RotaRulesEngine {
class RotaValidationIndex;
}

/// Everything the rules engine reads for one slot of the rota on screen.
struct CandidatePickerInputs
{
    QString slotId;
    ServiceUserModel client = ServiceUserModel(ServiceUserModel::Fields{});
    QList<EmployeeModel> staff;
    RotaAssignments assignments;
    RotaAssignments contextAssignments;
    QList<ShiftPattern> shiftPatterns;
    QMap<QString, int> breakMinutesByPattern;
    QList<TrainingModel> trainings;
    QList<TeamLeaderAssignment> teamLeaderAssignments;
    QList<PriorityConfig> priorityConfigs;
    QList<ComplianceRecordModel> complianceRecords;
    QList<RightToWorkStatus> rightToWorkStatuses;
    QList<SponsorshipStatus> sponsorshipStatuses;
    QList<AdjustmentConstraint> adjustmentConstraints;
    QDate weekStart;
    std::optional<double> defaultOvertimeThresholdHours; ///< none when the organisation is not loaded
    QHash<QString, QString> staffBranchIds;              ///< the scheduler's staff site map
    QHash<QString, QString> clientBranchIds;             ///< the scheduler's client site map
    QString workerWord;                                  ///< empty: the process's current word
};

struct CandidateEntry
{
    EmployeeModel emp;
    CandidateScore score;
    ValidationResult validation;
    QList<AdjustmentBlock> adjustmentBlocks; ///< of a blocked entry only
    bool overridable = false;                ///< blocked by agreed adjustments and by nothing else

    bool isBlocked() const { return validation.severity == ValidationSeverity::block; }
};

/// The hours the staff member would work in the slot's week with the slot too: the week is the 7-day block
/// of the slot's date counted from `weekStart`; a slot the staff member already holds counts once.
double projectedWeekHours(const QMap<QString, int> &breakMinutesByPattern, const RotaAssignments &contextAssignments,
                          const EmployeeModel &staff, const RotaAssignments &assignments,
                          const QList<ShiftPattern> &shiftPatterns, const QString &slotId, const QDate &weekStart);

/// The agreed-adjustment blocks of a staff member on the slot (none for a slot id without a date).
QList<AdjustmentBlock> adjustmentBlocksFor(const CandidatePickerInputs &inputs, const EmployeeModel &staff,
                                           double projectedHours);

/// The ranked entries. `index`, when given, must have been built from the same inputs (the rota load's
/// validation index); otherwise one is built here.
QList<CandidateEntry> buildCandidatePickerEntries(const CandidatePickerInputs &inputs,
                                                  const RotaRulesEngine::RotaValidationIndex *index = nullptr);
