/*
 * Turns the rota inputs of one slot into a ranked list of staff. Slot ids are read as
 * underscore-separated text with the ISO day as second part and the shift pattern id as third. One
 * pass over the merged assignments collects each person's slots, these become projected week
 * hours, and the same hours then go to the validation index, the scorer and, for a blocked person,
 * the adjustment check. A blocked person with adjustment blocks is validated a second time before
 * the list is sorted.
 */
#include "app/ui/screens/rota/candidate_picker_entries.h"

#include "app/services/core/date_text.h"
#include "app/services/core/rota/adjustment_rules.h"
#include "app/services/core/rota/auto_scheduler.h"
#include "app/services/core/rota/shift_length.h"
#include "app/services/core/rota/slot_regeneration.h"
#include "app/services/core/rota/validation_index.h"
#include "app/services/core/rota/weekly_hours.h"
#include "app/services/core/sector_vocabulary.h"
#include "app/services/core/text_notifier.h"

#include <QSet>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;
using namespace RotaRulesEngine;

namespace {

// An id such as "c1_2025-03-05_p1" gives 5 March 2025; "c1" alone, or a second part that is no
// valid date, gives the fallback.
QDate slotDateOr(const QString &slotId, const QDate &fallback)
{
    const QStringList parts = slotId.split(u'_');
    if (parts.size() < 2)
        return fallback;
    const QDate date = DateText::parse(parts[1], DateText::IsoDay);
    return date.isValid() ? date : fallback;
}

// Start of the 7-day block holding the slot. With a week start of 3 March, bucket 0 gives 3 March
// and bucket 1 gives 10 March; an id without a valid date falls into bucket 0.
QDate weekOf(const QString &slotId, const QDate &weekStart)
{
    const QStringList parts = slotId.split(u'_');
    const QDate date = parts.size() >= 2 ? DateText::parse(parts[1], DateText::IsoDay) : QDate();
    const int bucket = date.isValid() ? AutoScheduler::weekBucketFor(date, weekStart) : 0;
    return addCalendarDays(weekStart, qint64(bucket) * 7);
}

/// The hours from the staff member's own slot ids, with the slot counted once.
double projectedFromSlots(const QMap<QString, int> &breaks, QStringList ownSlots, const QList<ShiftPattern> &patterns,
                          const QString &slotId, const QDate &weekStart, bool holdsSlot)
{
    // When the slot is held, its id is already in `ownSlots`, so adding its hours again would
    // double it. With 30 hours in the week and an 8 hour slot, the result is 30 if the slot is
    // held and 38 if not.
    const double week = weeklyHoursOfSlots(breaks, ownSlots, patterns, weekOf(slotId, weekStart));
    return holdsSlot ? week : week + AutoScheduler::calculateSlotHours(slotId, patterns, breaks);
}

// The constraints are a separate argument so that the same inputs can be indexed with a reduced
// list; `in.adjustmentConstraints` is not read here.
RotaValidationIndex::Inputs indexInputs(const CandidatePickerInputs &in, QList<AdjustmentConstraint> constraints)
{
    RotaValidationIndex::Inputs out;
    out.adjustmentConstraints = std::move(constraints);
    out.trainings = in.trainings;
    out.breakMinutesByPattern = in.breakMinutesByPattern;
    out.complianceRecords = in.complianceRecords;
    out.contextAssignments = in.contextAssignments;
    out.currentAssignments = in.assignments;
    out.priorityConfigs = in.priorityConfigs;
    out.rightToWorkStatuses = in.rightToWorkStatuses;
    out.shiftPatterns = in.shiftPatterns;
    out.sponsorshipStatuses = in.sponsorshipStatuses;
    out.teamLeaderAssignments = in.teamLeaderAssignments;
    out.weekStart = in.weekStart;
    return out;
}

} // namespace

// Scans the merged rota for one person. buildCandidatePickerEntries does the same sum from lists
// gathered once for all staff, so a change to how slots are collected or the holder is found
// belongs in both.
double projectedWeekHours(const QMap<QString, int> &breakMinutesByPattern, const RotaAssignments &contextAssignments,
                          const EmployeeModel &staff, const RotaAssignments &assignments,
                          const QList<ShiftPattern> &shiftPatterns, const QString &slotId, const QDate &weekStart)
{
    const RotaAssignments all = mergeAssignments(contextAssignments, assignments);
    QStringList own;
    // A key can be present with no staff member, so the value is tested before its id is read.
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        if (it.value() && it.value()->id() == staff.id())
            own << it.key();
    const auto held = all.constFind(slotId);
    const bool holds = held != all.cend() && held.value() && held.value()->id() == staff.id();
    return projectedFromSlots(breakMinutesByPattern, own, shiftPatterns, slotId, weekStart, holds);
}

QList<AdjustmentBlock> adjustmentBlocksFor(const CandidatePickerInputs &in, const EmployeeModel &staff,
                                           double projectedHours)
{
    // Three parts are needed because the pattern id is read from the third.
    const QStringList parts = in.slotId.split(u'_');
    if (parts.size() < 3)
        return {};
    const QDate date = DateText::parse(parts[1], DateText::IsoDay);
    if (!date.isValid())
        return {};
    const QString patternId = parts[2];
    // Points into `in.shiftPatterns`. A pattern id not found there leaves it null: the check still
    // runs, only without a time window.
    const ShiftPattern *pattern = nullptr;
    for (const ShiftPattern &p : in.shiftPatterns)
        if (p.id() == patternId) {
            pattern = &p;
            break;
        }
    const QList<AdjustmentConstraint> live = AdjustmentRules::liveFor(date, in.adjustmentConstraints, staff.id());
    if (live.isEmpty())
        return {};
    const std::optional<ShiftWindow> window = pattern ? slotWindowMinutes(date, *pattern) : std::nullopt;
    // The hours are those of the slot's week with this shift counted once (not the whole window's).
    return adjustmentOutcomeFor(&in.client, AutoScheduler::branchOf(in.client.id(), in.clientBranchIds), live,
                                projectedHours, patternId, in.shiftPatterns, window)
        .blocks;
}

// Gives one entry for each member of `in.staff`, blocked or not, so callers can show why somebody
// is unavailable.
QList<CandidateEntry> buildCandidatePickerEntries(const CandidatePickerInputs &in, const RotaValidationIndex *index)
{
    // Keeps a locally built index alive until the function returns, since `index` is only a raw
    // pointer to it.
    std::unique_ptr<RotaValidationIndex> own;
    if (!index) {
        own = std::make_unique<RotaValidationIndex>(indexInputs(in, in.adjustmentConstraints));
        index = own.get();
    }
    const std::optional<SlotKeyParts> parts = SlotKeyParts::split(in.slotId);
    // The scorer needs a day even when the id carries none, so the week start stands in.
    const QDate day = slotDateOr(in.slotId, in.weekStart);
    const std::optional<QString> clientBranch = AutoScheduler::branchOf(in.client.id(), in.clientBranchIds);

    CandidateScorer::Inputs scoring;
    scoring.adjustmentConstraints = in.adjustmentConstraints;
    scoring.trainings = in.trainings;
    scoring.breakMinutesByPattern = in.breakMinutesByPattern;
    scoring.complianceRecords = in.complianceRecords;
    scoring.defaultOvertimeThresholdHours = in.defaultOvertimeThresholdHours;
    scoring.priorityConfigs = in.priorityConfigs;
    scoring.rightToWorkStatuses = in.rightToWorkStatuses;
    scoring.shiftPatterns = in.shiftPatterns;
    scoring.sponsorshipStatuses = in.sponsorshipStatuses;
    scoring.teamLeaderAssignments = in.teamLeaderAssignments;
    scoring.workerWord = in.workerWord.isEmpty() ? SectorVocabulary::instance().worker().value() : in.workerWord;
    const CandidateScorer scorer(scoring);
    CandidateScorer::Slot slot;
    slot.client = &in.client;
    slot.clientBranchId = clientBranch;
    slot.shiftPatternId = parts ? parts->shiftPatternId : QString();
    slot.day = day;
    slot.dayText = parts ? parts->dayText : DateText::format(day, DateText::IsoDay);
    slot.slotId = in.slotId;

    // One pass over the rota gives every staff member's own slots.
    const RotaAssignments all = mergeAssignments(in.contextAssignments, in.assignments);
    QHash<QString, QStringList> slotsByStaff;
    // Each held key counts in the slot list used for hours, but only keys that split into slot
    // parts feed the scorer's shifts.
    QHash<QString, ScoreWorkerShifts> shiftsByStaff;
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        if (!it.value())
            continue;
        const QString &id = it.value()->id();
        slotsByStaff[id].append(it.key());
        if (SlotKeyParts::split(it.key()))
            shiftsByStaff[id].add(it.key(), in.shiftPatterns);
    }
    const auto held = all.constFind(in.slotId);
    // Empty when the slot has no staff member, and compared with each id below to decide whether
    // the slot's hours are already counted.
    const QString holder = held != all.cend() && held.value() ? held.value()->id() : QString();
    const bool assignmentsEmpty = in.assignments.isEmpty() && in.contextAssignments.isEmpty();

    QList<CandidateEntry> entries;
    entries.reserve(in.staff.size());
    for (const EmployeeModel &staff : in.staff) {
        CandidateEntry entry{staff, {}, {}, {}, false};
        // Somebody with no slots gets an empty list here, so the projected hours are those of this
        // slot added to an empty week.
        const double hours = projectedFromSlots(in.breakMinutesByPattern, slotsByStaff.value(staff.id()),
                                                in.shiftPatterns, in.slotId, in.weekStart, holder == staff.id());
        entry.validation = index->validate(staff, &in.client, in.slotId, hours, clientBranch);
        const auto shifts = shiftsByStaff.constFind(staff.id());
        entry.score = scorer.score(staff, AutoScheduler::branchOf(staff.id(), in.staffBranchIds), hours, slot,
                                   shifts == shiftsByStaff.cend() ? ScoreWorkerShifts{} : *shifts, assignmentsEmpty);
        if (entry.isBlocked()) {
            entry.adjustmentBlocks = adjustmentBlocksFor(in, staff, hours);
            if (!entry.adjustmentBlocks.isEmpty()) {
                // Overridable only when the adjustments are all that block: validated with the blocking
                // constraints lifted, nothing else (leave, right to work, double booking, rest...) may block.
                QSet<QString> lifted;
                for (const AdjustmentBlock &b : std::as_const(entry.adjustmentBlocks))
                    lifted.insert(b.constraint.id());
                QList<AdjustmentConstraint> kept;
                // A constraint is dropped only when both the staff member and the constraint id
                // match. If A is blocked by constraint 1 but also has constraint 2, then 2 stays,
                // as do the constraints of everybody else.
                for (const AdjustmentConstraint &c : in.adjustmentConstraints)
                    if (c.staffId() != staff.id() || !lifted.contains(c.id()))
                        kept.append(c);
                // A separate index is built for each such person, because the shared one still
                // holds the constraints being lifted and must go on serving the remaining staff.
                const RotaValidationIndex liftedIndex(indexInputs(in, kept));
                entry.overridable = liftedIndex.validate(staff, &in.client, in.slotId, hours, clientBranch).severity
                                    != ValidationSeverity::block;
            }
        }
        entries.append(entry);
    }
    // Blocked state outranks score: an unblocked 80, a blocked 95 and an unblocked 60 come out as
    // 80, 60, 95. The sort is stable, so equal totals within a group keep the order of `in.staff`.
    std::stable_sort(entries.begin(), entries.end(), [](const CandidateEntry &a, const CandidateEntry &b) {
        if (a.isBlocked() != b.isBlocked())
            return !a.isBlocked();
        return a.score.total() > b.score.total();
    });
    return entries;
}
