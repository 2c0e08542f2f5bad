// What a finished rota is worth, measured the same way for any scheduler: the share of slots held, the share
// of important slots held, and the candidate score of every new assignment re-scored against the final rota.
#pragma once

#include "app/services/core/rota/auto_scheduler.h"
#include "app/services/core/rota/candidate_score.h"
#include "app/services/core/rota/slot_id.h"
#include "app/services/core/rota/validation_index.h"

#include <QHash>

// Holds the totals that measureSchedule gathers by laying a run's new assignments over the rota
// the instance began with. It first sums each person's hours by week, then counts the held slots,
// and last scores and validates each new assignment. Both checks see the finished rota rather than
// the state when the assignment was made, so the order in which a scheduler filled the slots does
// not affect the result. The rates are worked out from the counts on request.
struct SchedulerMeasures
{
    int slots = 0;
    int held = 0; ///< slots with somebody in them after the run
    int important = 0;
    int importantHeld = 0;
    int added = 0;         ///< assignments the run made
    qint64 totalScore = 0; ///< re-scored points of the added assignments
    int refused = 0;       ///< added assignments that validation blocks on the final rota

    double fillRate() const { return slots ? double(held) / slots : 0; }
    // With no important slots nothing was missed, so the rate is 1, whereas fillRate() gives 0 for
    // a rota without slots.
    double importantFillRate() const { return important ? double(importantHeld) / important : 1; }
};

/// Measures `added` (slot id -> staff member) on top of the instance's own assignments.
inline SchedulerMeasures measureSchedule(const AutoScheduler::Inputs &in, const QMap<QString, EmployeeModel> &added)
{
    // A copy, so the instance stays as it was and can be measured again; an added entry replaces
    // whatever the slot had, an empty placeholder included.
    RotaAssignments final = in.assignments;
    for (auto it = added.cbegin(); it != added.cend(); ++it)
        final.insert(it.key(), it.value());
    const RotaAssignments all = RotaRulesEngine::mergeAssignments(in.contextAssignments, final);

    // The pointers refer into `in.clients`, which must stay unchanged while they are used.
    QHash<QString, const ServiceUserModel *> clients;
    for (const ServiceUserModel &c : in.clients)
        clients.insert(c.id(), &c);
    // Keyed by staff id and week bucket, so the context week's shifts do not add to the hours of
    // another bucket. Entries without a person are skipped.
    QHash<std::pair<QString, int>, double> hours;
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        if (it.value())
            hours[{it.value()->id(),
                   AutoScheduler::weekBucketFor(AutoScheduler::slotDate(it.key(), in.weekStart), in.weekStart)}] +=
                AutoScheduler::calculateSlotHours(it.key(), in.shiftPatterns, in.breakMinutesByPattern);

    SchedulerMeasures m;
    for (const QString &id : in.slotIds) {
        ++m.slots;
        const bool important = AutoScheduler::isSlotImportant(id, in.clients, in.weekStart);
        // A slot missing from the map and one stored without a person both count as not held.
        const bool held = final.value(id).has_value();
        m.important += important;
        m.held += held;
        m.importantHeld += important && held;
    }
    const RotaRulesEngine::CandidateScorer scorer(RotaRulesEngine::CandidateScorer::Inputs{
        in.adjustmentConstraints, in.trainings, in.breakMinutesByPattern, in.complianceRecords,
        in.defaultOvertimeThresholdHours, in.priorityConfigs, in.rightToWorkStatuses, in.shiftPatterns,
        in.sponsorshipStatuses, in.teamLeaderAssignments, in.workerWord.value_or(QStringLiteral("Care Worker"))});
    const RotaRulesEngine::RotaValidationIndex validation(RotaRulesEngine::RotaValidationIndex::Inputs{
        in.adjustmentConstraints, in.trainings, in.breakMinutesByPattern, in.complianceRecords, in.contextAssignments,
        final, in.priorityConfigs, in.rightToWorkStatuses, in.shiftPatterns, in.sponsorshipStatuses,
        in.teamLeaderAssignments, in.weekStart});
    // Each person's shifts are built once, on their first added assignment, and reused for the
    // rest.
    QHash<QString, RotaRulesEngine::ScoreWorkerShifts> own;
    for (auto it = added.cbegin(); it != added.cend(); ++it) {
        const RotaSlotId key = RotaSlotId::parse(it.key());
        // An id that matches no client falls back to the shared unknown client, so `client` can be
        // dereferenced below.
        const ServiceUserModel *client = clients.value(key.clientId, &AutoScheduler::unknownClient());
        const QString &staffId = it.value().id();
        if (!own.contains(staffId))
            own.insert(staffId, RotaRulesEngine::ScoreWorkerShifts::build(all, staffId, in.shiftPatterns));
        const QDate day = AutoScheduler::slotDate(it.key(), in.weekStart);
        // Already includes the shift being scored, since the hours were summed after the added
        // assignments went in.
        const double week = hours.value({staffId, AutoScheduler::weekBucketFor(day, in.weekStart)});
        RotaRulesEngine::CandidateScorer::Slot slot{
            client,  AutoScheduler::branchOf(client->id(), in.clientBranchIds), key.shiftPatternId, day, key.date,
            it.key()};
        m.totalScore += scorer
                            .score(it.value(), AutoScheduler::branchOf(staffId, in.staffBranchIds), week, slot,
                                   own.value(staffId), false)
                            .total();
        // Only a blocking result adds one; a refused assignment still keeps its points in
        // totalScore and its place in `added`.
        m.refused += validation.validate(it.value(), client, it.key(), week, slot.clientBranchId).severity
                     == ValidationSeverity::block;
        ++m.added;
    }
    return m;
}
