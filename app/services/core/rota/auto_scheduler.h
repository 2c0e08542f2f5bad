// The automatic scheduler: proposes a staff member for every empty slot of a list of rota slots, refusing
// candidates by the blocking rules, ranking the rest by score, and leaving a slot empty rather than giving it
// to somebody who scores too low. A second pass rescues unfilled slots by moving one of the run's own
// assignments to somebody else. A pure computation over its inputs; safe to run on a worker thread over a
// copy of them.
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
#include "app/services/core/rota/candidate_score.h"
#include "app/services/core/rota/conflict_report.h"
#include "app/services/core/rota/slot_regeneration.h"
#include "app/services/core/rota/worker_shift_index.h"
#include "app/services/core/sponsorship_statuses.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class RulePriorities;

/// The answer of one scheduler run, shown as a preview before anything is applied.
struct ScheduleResult
{
    QMap<QString, EmployeeModel> proposals; ///< only the assignments this run made
    QList<SchedulerWarning> warnings;
    QMap<QString, QString> reasons; ///< slot id -> why that person was proposed
};

namespace AutoScheduler {

/// A best candidate whose floor total is at or below this leaves the slot empty.
inline constexpr int minAcceptableScore = -1000;

/// A best candidate is taken only when its floor total is above the minimum acceptable score; the
/// over-contract deduction alone never makes a candidate unacceptable.
inline bool acceptsScore(const CandidateScore &score)
{
    return score.floorTotal() > minAcceptableScore;
}

/// Everything one run reads. Plain values: a copy is an immutable snapshot for a worker thread.
struct Inputs
{
    QStringList slotIds;                ///< the slots to consider
    RotaAssignments assignments;        ///< the rota inside the window; none is an empty slot
    RotaAssignments contextAssignments; ///< loaded assignments dated outside the window
    QList<EmployeeModel> staff;
    QList<ServiceUserModel> clients;
    QList<ShiftPattern> shiftPatterns;
    QMap<QString, int> breakMinutesByPattern;
    QHash<QString, int> liveInDailyMinutes; ///< staff id -> agreed minutes per day of a live-in shift
    QList<PriorityConfig> priorityConfigs;
    std::optional<double> defaultOvertimeThresholdHours;
    QHash<QString, QString> clientBranchIds; ///< client id -> site id
    QHash<QString, QString> staffBranchIds;  ///< staff id -> site id
    QList<TrainingModel> trainings;
    QList<TeamLeaderAssignment> teamLeaderAssignments;
    QList<ComplianceRecordModel> complianceRecords;
    QList<RightToWorkStatus> rightToWorkStatuses;
    QList<SponsorshipStatus> sponsorshipStatuses;
    QList<AdjustmentConstraint> adjustmentConstraints;
    QDate weekStart; ///< the window's anchor; slot dates and week buckets count from it
    /// The organisation's singular word for a worker; none reads the current word of the process, which
    /// only the UI thread may do.
    std::optional<QString> workerWord;
};

/// Progress and cancellation of a run on a worker thread. Both are optional.
struct RunControl
{
    std::function<void(double fraction)> progress; ///< 0 to 1, called between slots
    std::function<bool()> cancelRequested;         ///< polled between slots
};

/// Proposals, warnings and reasons for the empty slots among `inputs.slotIds`.
ScheduleResult generateSchedule(const Inputs &inputs);
/// The same, reporting progress; none when the run was cancelled.
std::optional<ScheduleResult> generateSchedule(const Inputs &inputs, const RunControl &control);

/// Runs the scheduler over `slotIds` only (duplicates taken once, in list order), counting those slots as
/// empty so that their current holders' hours no longer count. `inputs.slotIds` is not read.
ScheduleResult regenerateSlots(const Inputs &inputs, const QStringList &slotIds);
/// The same, reporting progress; none when the run was cancelled.
std::optional<ScheduleResult> regenerateSlots(const Inputs &inputs, const QStringList &slotIds,
                                              const RunControl &control);

/// max_hours is on and `hours` exceed the staff member's maximum weekly hours.
bool exceedsMaxHours(const EmployeeModel &staffMember, const RulePriorities &priorities, double hours);
/// site_match is on and the staff member's and the client's sites are both known and differ.
bool blockedByBranch(const EmployeeModel &staffMember, const ServiceUserModel &client,
                     const QHash<QString, QString> &clientBranchIds, const RulePriorities &priorities,
                     const QHash<QString, QString> &staffBranchIds);
/// The site stored for `id`, or none when the id is not a key.
std::optional<QString> branchOf(const QString &id, const QHash<QString, QString> &branches);

/// A block message as a reason for the unfilled-slot text: the "P<n> Block:" prefix dropped, cut before the
/// first ". ", first letter lower-cased; "blocked by a rota rule" when nothing is left.
QString plainBlockReason(const QString &message);
/// Why a slot stayed empty, from the refusal counts, the number of staff and whether anybody scored.
QString unfilledReason(const QHash<QString, int> &refusals, qsizetype staffCount, bool anyScored);

/// Stands in for a slot whose client id matches no client: named "?", group "General", nothing else.
const ServiceUserModel &unknownClient();

} // namespace AutoScheduler
