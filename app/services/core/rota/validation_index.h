// The inputs of assignment validation for one rota revision, arranged once so that each validation walks only
// the worker's own shifts, records and statuses.
#pragma once

#include "app/models/worker_checks/adjustment_models.h"
#include "app/models/compliance/compliance_record_model.h"
#include "app/models/employee_model.h"
#include "app/models/priority_config.h"
#include "app/models/shift_pattern.h"
#include "app/models/team_leader_assignment.h"
#include "app/models/compliance/training_model.h"
#include "app/services/core/right_to_work_statuses.h"
#include "app/services/core/rota/assignment_validation.h"
#include "app/services/core/sponsorship_statuses.h"
#include "app/services/core/rota/rule_priorities.h"

#include <QHash>

#include <memory>

namespace RotaRulesEngine {

namespace validation_detail {
struct ValidationWorkerEntry;
}

class RotaValidationIndex
{
public:
    struct Inputs
    {
        QList<AdjustmentConstraint> adjustmentConstraints;
        QList<TrainingModel> trainings;
        QMap<QString, int> breakMinutesByPattern;
        QList<ComplianceRecordModel> complianceRecords;
        RotaAssignments contextAssignments;
        RotaAssignments currentAssignments;
        QList<PriorityConfig> priorityConfigs;
        QList<RightToWorkStatus> rightToWorkStatuses;
        QList<ShiftPattern> shiftPatterns;
        QList<SponsorshipStatus> sponsorshipStatuses;
        QList<TeamLeaderAssignment> teamLeaderAssignments;
        QDate weekStart;
    };

    /// One slot id read once, for checking many workers on it.
    struct Slot
    {
        QString slotId;
        QString clientId;
        QString dayText;
        QString shiftPatternId;
        QString dayAndPattern; ///< dayText + "_" + shiftPatternId
        size_t slotIdHash = 0; ///< qHash of slotId and of dayAndPattern, as readSlot sets them
        size_t dayAndPatternHash = 0;
        QDate day;
        const ShiftPattern *pattern = nullptr;    ///< the first pattern with the id, if any
        std::optional<ShiftWindow> window;        ///< its window from the slot day's midnight
        mutable std::optional<double> youngHours; ///< the slot's net hours for the under-18 limits, once read
        /// The availability grid's keys for the slot's day and pattern, and for each later day and pattern the
        /// shift runs into, in the order availability is checked; once read.
        struct SpannedDay
        {
            QDate day;
            qsizetype pattern = 0; ///< its index in the inputs' shift patterns
            AvailabilityKeys keys;
        };
        mutable std::optional<AvailabilityKeys> availabilityKeys;
        mutable std::optional<QList<SpannedDay>> spannedDays;
    };

    /// Where one worker's shifts are kept in the index: the same for the life of the index.
    using WorkerKey = const validation_detail::ValidationWorkerEntry *;

    explicit RotaValidationIndex(Inputs inputs);
    /// The same index for new facts (statuses, records, constraints, rules), taking over from `previous` what
    /// follows the rota alone (each worker's slots and shifts, the slot ids read) when it was built from the very
    /// same assignments, patterns, breaks and week start and no slot of it was set since; else built afresh.
    /// `previous` is spent either way: only its destructor may run.
    RotaValidationIndex(Inputs inputs, RotaValidationIndex &&previous);
    /// Whether this index took over the rota of the one it was built from.
    bool tookOverRota() const;
    ~RotaValidationIndex();
    RotaValidationIndex(const RotaValidationIndex &) = delete;
    RotaValidationIndex &operator=(const RotaValidationIndex &) = delete;

    /// The answer of validateAssignment for these inputs.
    ValidationResult validate(const EmployeeModel &worker, const ServiceUserModel *client, const QString &slotId,
                              const std::optional<double> &weeklyHours,
                              const std::optional<QString> &clientBranchId = std::nullopt) const;

    /// The same answer as validate when the rules that read nothing of the rota (contract, records, right to
    /// work, sponsorship, training, leave, availability, role) pass for the worker on this slot's client, day
    /// and pattern: those are not checked again.
    ValidationResult validateRotaRules(const EmployeeModel &worker, const ServiceUserModel *client,
                                       const QString &slotId, const std::optional<double> &weeklyHours,
                                       const std::optional<QString> &clientBranchId = std::nullopt) const;
    /// The key of the worker with `staffId` (an empty entry until they hold a slot).
    WorkerKey workerKey(const QString &staffId);
    /// The shifts of the worker with key `key`, as the index keeps them up to date with every assignment change.
    static const WorkerShiftIndex &workerShifts(WorkerKey key);
    /// A slot id as the checks read it; none for an id that is no slot id (which validation lets through).
    std::optional<Slot> readSlot(const QString &slotId) const;
    /// The block of validateRotaRules on a slot read by readSlot, or none; the warnings are not gathered.
    std::optional<QString> rotaRulesBlock(const EmployeeModel &worker, const ServiceUserModel *client, const Slot &slot,
                                          const std::optional<double> &weeklyHours,
                                          const std::optional<QString> &clientBranchId = std::nullopt,
                                          WorkerKey workerShifts = nullptr) const;
    /// True when `result`, an answer of validate, shows that those rules passed.
    static bool fixedRulesPassed(const ValidationResult &result);

    /// Those rules in three groups, each giving the block validate words for it or none: the worker's contract
    /// and records on the slot's day (contract, compliance records, right to work, sponsorship); training,
    /// approved leave and availability on the slot's day and pattern; and the role requirements of the client's
    /// important dates. validate checks them in that order, with only the under-18 limits between the first
    /// group and the second; for a worker those limits cannot block, validate gives the first of these blocks,
    /// or else the answer of validateRotaRules.
    /// Each takes a slot read by readSlot.
    std::optional<QString> recordsBlock(const EmployeeModel &worker, const Slot &slot) const;
    std::optional<QString> dayBlock(const EmployeeModel &worker, const Slot &slot) const;
    std::optional<QString> roleBlock(const EmployeeModel &worker, const ServiceUserModel *client,
                                     const Slot &slot) const;
    /// The block of the under-18 limits alone, as validate words it, or none.
    std::optional<QString> youngWorkerBlock(const EmployeeModel &worker, const Slot &slot) const;

    /// The hours the worker with `staffId` would have in the slot's 7-day block (counted from the week start)
    /// if they took the slot: their hours there over the whole rota, plus the slot's own unless `slotHolderId`
    /// is theirs; RotaLoadLogic::weeklyHoursAfterTaking's answer. Each worker's hours per block are summed
    /// once and kept until their slots change.
    double weeklyHoursAfterTaking(const QString &staffId, const QString &slotId,
                                  const std::optional<QString> &slotHolderId) const;

    /// Puts a worker into (or empties) one slot of the current rota, updating only what that slot touches.
    void setAssignment(const QString &slotId, const std::optional<EmployeeModel> &worker);

    const RotaAssignments &allAssignments() const;
    const QList<ShiftPattern> &shiftPatterns() const;
    const RulePriorities &priorities() const;

private:
    ValidationResult validateChecks(const EmployeeModel &worker, const ServiceUserModel *client, const Slot &slot,
                                    const std::optional<double> &weeklyHours,
                                    const std::optional<QString> &clientBranchId, bool fixedPassed,
                                    bool gatherWarnings = true, WorkerKey knownOwn = nullptr) const;

    struct Data;
    std::unique_ptr<Data> d;
};

} // namespace RotaRulesEngine
