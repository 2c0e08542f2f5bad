// One candidate's labelled score points for one rota slot: the hard checks of assignment validation repeated
// as large penalties, and the organisation's preferences as ladder weights.
#pragma once

#include "app/services/core/rota/assignment_validation.h"
#include "app/services/core/rota/rule_priorities.h"
#include "app/services/core/rota/worker_shift_index.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>

class AdjustmentConstraint;
class ComplianceRecordModel;
class EmployeeModel;
class ImportantDateModel;
class PriorityConfig;
class ServiceUserModel;
class ShiftPattern;
class TeamLeaderAssignment;
class TrainingModel;
struct RightToWorkStatus;
struct SponsorshipStatus;

/// One factor of a candidate's score.
struct ScoreComponent
{
    QString label;  ///< e.g. "Team Leader for this slot"
    int points = 0; ///< signed
    /// False only for the over-contract deduction, so that it alone never makes a candidate unacceptable.
    bool countsTowardFloor = true;

    bool operator==(const ScoreComponent &) const = default;
};

/// A candidate's score: its components in the order the scorer added them.
struct CandidateScore
{
    QList<ScoreComponent> components;

    /// Sum of every component's points.
    int total() const;
    /// Sum of the points of the components that count toward the scheduler's minimum acceptable score.
    int floorTotal() const;
    /// "No scoring factors applied" when empty; otherwise each component as label, a space and its signed
    /// points ("+5000", "-1000"), joined with " · ".
    QString summary() const;

    bool operator==(const CandidateScore &) const = default;
};

namespace RotaRulesEngine {

/// A worker's filled slots as the score reads them (double booking, rest, under-18 limits).
struct ScoreWorkerShifts
{
    QList<BookedSlot> booked; ///< in slot-id order, as the assignment map holds them
    WorkerShiftIndex shifts;
    /// The worker's shifts kept elsewhere (the scheduler's validation index keeps the same), read instead of
    /// `shifts` when set; it must outlive every score read with it.
    const WorkerShiftIndex *sharedShifts = nullptr;

    const WorkerShiftIndex &shiftIndex() const { return sharedShifts ? *sharedShifts : shifts; }

    /// The worker's filled slots among `allAssignments`.
    static ScoreWorkerShifts build(const RotaAssignments &allAssignments, const QString &staffId,
                                   const QList<ShiftPattern> &shiftPatterns);
    /// Adds or removes one slot of the worker; the slot id must read as a slot id. With shared shifts, only the
    /// booking changes here: the shifts are kept where they are shared from.
    void add(const QString &slotId, const QList<ShiftPattern> &shiftPatterns);
    void remove(const QString &slotId, const QList<ShiftPattern> &shiftPatterns);
};

/// The inputs of candidate scoring that stay the same for every candidate and slot of one rota, arranged once
/// (priorities built, records grouped by staff member). Immutable after construction.
class CandidateScorer
{
public:
    struct Inputs
    {
        QList<AdjustmentConstraint> adjustmentConstraints;
        QList<TrainingModel> trainings;
        QMap<QString, int> breakMinutesByPattern;
        QList<ComplianceRecordModel> complianceRecords;
        std::optional<double> defaultOvertimeThresholdHours;
        QList<PriorityConfig> priorityConfigs;
        QList<RightToWorkStatus> rightToWorkStatuses;
        QList<ShiftPattern> shiftPatterns;
        QList<SponsorshipStatus> sponsorshipStatuses;
        QList<TeamLeaderAssignment> teamLeaderAssignments;
        QString workerWord; ///< the organisation's singular word for a worker, as shown ("Care Worker")
    };

    /// One slot as the score sees it.
    struct Slot
    {
        const ServiceUserModel *client = nullptr; ///< required
        std::optional<QString> clientBranchId;
        QString shiftPatternId;
        QDate day;
        QString dayText; ///< the slot id's date piece as written
        QString slotId;
    };

    /// What the score reads of the slot alone, the same for every candidate.
    struct SlotFacts
    {
        const ShiftPattern *pattern = nullptr;      ///< the first pattern with the slot's pattern id
        std::optional<ShiftWindow> window;          ///< its window from the slot day's midnight
        QList<const ImportantDateModel *> covering; ///< the client's important dates covering the slot day
        QString group;    ///< the client's group, trimmed, when it is a client-group category; else empty
        QString location; ///< the client's location, trimmed
        const QList<TeamLeaderAssignment> *leaders = nullptr; ///< the client's team-leader assignments
    };

    explicit CandidateScorer(Inputs inputs);
    ~CandidateScorer();
    CandidateScorer(const CandidateScorer &) = delete;
    CandidateScorer &operator=(const CandidateScorer &) = delete;

    /// The score of `worker` for `slot`, whose filled slots (the slot itself possibly among them) are `own`.
    /// `assignmentsEmpty` says that both assignment maps are empty, which skips double booking and rest.
    CandidateScore score(const EmployeeModel &worker, const std::optional<QString> &workerBranchId, double weeklyHours,
                         const Slot &slot, const ScoreWorkerShifts &own, bool assignmentsEmpty) const;

    /// The total and floor total of a score, without its labels.
    struct Points
    {
        int total = 0;
        int floorTotal = 0;

        void add(int points, bool countsTowardFloor)
        {
            total += points;
            if (countsTowardFloor)
                floorTotal += points;
        }
        Points operator+(const Points &other) const
        {
            return Points{total + other.total, floorTotal + other.floorTotal};
        }
    };

    /// The points of score() for a worker whom validation lets into the slot, apart from those that read the
    /// weekly hours. None of the penalties can be found then, as validation made the same checks (contract,
    /// records, right to work, sponsorship, training, leave, availability, agreed adjustments, under-18
    /// limits, double booking, rest): what is left are the important dates and the preferences, which read
    /// only the worker and the slot's client, day and pattern, and so hold for every position of that shift.
    Points fixedPoints(const EmployeeModel &worker, const std::optional<QString> &workerBranchId, const Slot &slot,
                       const SlotFacts &facts) const;
    /// The facts of `slot`, for fixedPoints on many candidates.
    SlotFacts slotFacts(const Slot &slot) const;
    /// The points of score() that read the weekly hours (minimum, maximum and contracted hours).
    Points hoursPoints(const EmployeeModel &worker, double weeklyHours) const;

    /// The weights of fixedPoints and hoursPoints, for a caller that ranks many workers on many slots from
    /// numbers it keeps per worker and per slot; 0 is a preference that is off.
    struct Weights
    {
        int importantDate = 0;
        int preferred = 0, leader = 0, group = 0, continuity = 0, keyWorker = 0, location = 0, site = 0;
        int minHours = 0, maxHours = 0, contract = 0;
        int rolePenalty = 0; ///< when the worker's role falls short of a covering date; 0 when the rule is off
    };
    Weights weights() const;
    /// The weekly hours above which the worker is over their contracted hours.
    double contractTarget(const EmployeeModel &worker) const;
    /// The first of the covering dates whose role requirement `role` (trimmed, lower case) does not meet; none
    /// when it meets them all.
    static const ImportantDateModel *roleShortfall(const SlotFacts &facts, const QString &role);

    const RulePriorities &priorities() const;
    const QList<ShiftPattern> &shiftPatterns() const;

private:
    struct Context;
    Context context(const EmployeeModel &worker, const std::optional<QString> &workerBranchId, const Slot &slot,
                    const SlotFacts &facts) const;
    void addRecordPenalties(const Context &c, QList<ScoreComponent> &out) const;
    void addLeavePenalties(const Context &c, QList<ScoreComponent> &out) const;
    void addPreferences(const Context &c, QList<ScoreComponent> &out) const;
    /// The important dates and preferences, each handed to `found(label, points)`; `label` is a callable
    /// that builds the text, so a caller that wants only the points builds none.
    template<typename Found>
    void preferences(const Context &c, Found &&found) const;
    void addHours(const EmployeeModel &worker, double weeklyHours, QList<ScoreComponent> &out) const;

    struct Data;
    std::unique_ptr<Data> d;
};

/// Ranks one worker for one slot. `workerWord` is the organisation's singular word for a worker; none reads
/// the current word of the process (UI thread only).
CandidateScore calculateCandidateScoreDetailed(
    const QList<AdjustmentConstraint> &adjustmentConstraints, const QList<TrainingModel> &trainings,
    const QMap<QString, int> &breakMinutesByPattern, const EmployeeModel &worker,
    const std::optional<QString> &workerBranchId, double weeklyHours, const ServiceUserModel &client,
    const std::optional<QString> &clientBranchId, const QList<ComplianceRecordModel> &complianceRecords,
    const RotaAssignments &contextAssignments, const RotaAssignments &currentAssignments,
    const std::optional<double> &defaultOvertimeThresholdHours, const QList<PriorityConfig> &priorityConfigs,
    const QList<RightToWorkStatus> &rightToWorkStatuses, const QString &shiftPatternId,
    const QList<ShiftPattern> &shiftPatterns, const QDate &slotDay, const QList<SponsorshipStatus> &sponsorshipStatuses,
    const QString &slotId, const QList<TeamLeaderAssignment> &teamLeaderAssignments,
    const std::optional<QString> &workerWord = std::nullopt);

} // namespace RotaRulesEngine
