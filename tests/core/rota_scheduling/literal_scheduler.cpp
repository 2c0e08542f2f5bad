/*
 * Works out a rota step by step, recomputing the working assignments for each slot instead of
 * keeping them up to date. LiteralRun::run adds up everybody's hours by week, orders the open
 * slots, gives each to the best-scoring person, and then tries to fill what is left by moving one
 * person and replacing them. Both passes ask evaluate whether somebody may take a slot and with
 * what score. The order matters: each proposal changes the hours and assignments that later slots
 * are judged by.
 */
#include "tests/core/rota_scheduling/literal_scheduler.h"

#include "app/services/core/rota/candidate_score.h"
#include "app/services/core/rota/rule_priorities.h"
#include "app/services/core/rota/shift_length.h"

#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

using Hours = QMap<std::pair<QString, int>, double>;

// Part 0 is the client, 1 the date and 2 the pattern id. client1_2025-03-04_night_shift_1 gives
// night_shift for 2: the first two parts go, the numeric 1 is dropped and the rest is joined
// again.
QString literalPart(const QString &slotId, int n)
{
    // The slot-id rule: client, date, then the pattern id with any trailing position dropped.
    QStringList parts = slotId.split(u'_');
    if (n < 2)
        return parts.value(n);
    parts.remove(0, 2);
    bool whole = false;
    // A number is dropped only when something stands before it, so a pattern id that is itself
    // just a number survives.
    if (parts.size() > 1) {
        parts.last().toLongLong(&whole);
        if (whole)
            parts.removeLast();
    }
    return parts.join(u'_');
}

// Turns an engine message into a short reason that reads well after a count. "P1 Block: On leave.
// Choose another" becomes "on leave".
QString literalPlain(const QString &message)
{
    QString text = QString(message).remove(QRegularExpression(u"^P\\d+ Block:\\s*"_s)).trimmed();
    if (text.isEmpty())
        return u"blocked by a rota rule"_s;
    // Only a full stop followed by a space ends the sentence, so a figure such as 8.0h is not cut
    // in two.
    if (text.indexOf(u". "_s) > 0)
        text = text.left(text.indexOf(u". "_s));
    return text.left(1).toLower() + text.mid(1);
}

// The checks run from the broadest cause to the narrowest. When anybody got as far as a score, the
// low score is the explanation and the counted reasons are not shown.
QString literalUnfilled(const QMap<QString, int> &counter, qsizetype staff, bool scored)
{
    if (staff == 0)
        return u"Nobody could take this shift: there are no staff to choose from."_s;
    if (scored)
        return u"Nobody could take this shift: the only people available scored below the minimum this rota accepts. "
               u"Loosen a priority in Priority Settings, or assign somebody by hand."_s;
    if (counter.isEmpty())
        return u"Nobody could take this shift, and no reason was recorded."_s;
    QList<std::pair<QString, int>> list;
    for (auto it = counter.cbegin(); it != counter.cend(); ++it)
        list << std::pair{it.key(), it.value()};
    // The map hands the reasons over in alphabetical order and the stable sort keeps that order
    // among equal counts, so the same counts always give the same text.
    std::stable_sort(list.begin(), list.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    QStringList top;
    for (int i = 0; i < 3 && i < list.size(); ++i)
        top << QString::number(list[i].second) + u" "_s + list[i].first;
    QString text = top.join(u"; "_s);
    // Five different reasons show three and add "and 2 other reasons"; with three or fewer nothing
    // is added.
    const qsizetype more = list.size() - 3;
    if (more > 0)
        text += u", and "_s + QString::number(more) + u" other reason"_s + (more != 1 ? u"s"_s : u""_s);
    return u"Nobody could take this shift: "_s + text + u"."_s;
}

// Holds the inputs and settings for one run. The changing state, such as hours and proposals,
// lives inside run.
struct LiteralRun
{
    // A reference, so the inputs must outlive the run.
    const AutoScheduler::Inputs &in;
    RulePriorities rules;
    QString workerWord;

    const ServiceUserModel &clientOf(const QString &slotId) const
    {
        for (const ServiceUserModel &c : in.clients)
            if (c.id() == literalPart(slotId, 0))
                return c;
        return AutoScheduler::unknownClient();
    }

    // The length depends on the person as well as the slot, because somebody with live-in minutes
    // is counted by those. Hours must therefore be added and taken off with the same person's
    // figure.
    double hoursOf(const QString &slotId, const EmployeeModel &e) const
    {
        const std::optional<int> live =
            in.liveInDailyMinutes.contains(e.id()) ? std::optional(in.liveInDailyMinutes.value(e.id())) : std::nullopt;
        return AutoScheduler::calculateSlotHours(slotId, in.shiftPatterns, in.breakMinutesByPattern, live);
    }

    int bucketOf(const QString &slotId) const
    {
        return AutoScheduler::weekBucketFor(AutoScheduler::slotDate(slotId, in.weekStart), in.weekStart);
    }

    // Returns no score when the person may not take the slot. The projected hours must already
    // include this slot. Each refusal adds one reason to the counter and returns at once, so a
    // person is counted once per slot; the swap pass hands in nullptr because it reports no
    // reasons.
    std::optional<CandidateScore> evaluate(const EmployeeModel &e, const QString &slotId,
                                           const RotaAssignments &working, double projected,
                                           QMap<QString, int> *counter) const
    {
        if (rules.isEnabled(u"max_hours"_s) && RotaRulesEngine::exceedsMaxWeeklyHours(projected, e.maxHours())) {
            if (counter)
                (*counter)[u"already at their maximum hours for the week"_s] += 1;
            return std::nullopt;
        }
        const ServiceUserModel &client = clientOf(slotId);
        const std::optional<QString> clientBranch = in.clientBranchIds.contains(client.id())
                                                        ? std::optional(in.clientBranchIds.value(client.id()))
                                                        : std::nullopt;
        const std::optional<QString> staffBranch =
            in.staffBranchIds.contains(e.id()) ? std::optional(in.staffBranchIds.value(e.id())) : std::nullopt;
        // Refuses only when both sites are known and differ; an unknown one on either side lets
        // the person through.
        if (rules.isEnabled(u"site_match"_s) && staffBranch && clientBranch && staffBranch != clientBranch) {
            if (counter)
                (*counter)[u"not attached to this site"_s] += 1;
            return std::nullopt;
        }
        const ValidationResult result = RotaRulesEngine::validateAssignment(
            in.adjustmentConstraints, in.trainings, in.breakMinutesByPattern, e, in.complianceRecords,
            in.contextAssignments, working, in.priorityConfigs, projected, in.rightToWorkStatuses, in.shiftPatterns,
            in.sponsorshipStatuses, &client, slotId, in.teamLeaderAssignments, in.weekStart, clientBranch);
        // Only a block rules somebody out. Milder results still go on to be scored.
        if (result.severity == ValidationSeverity::block) {
            if (counter)
                (*counter)[literalPlain(result.message)] += 1;
            return std::nullopt;
        }
        return RotaRulesEngine::calculateCandidateScoreDetailed(
            in.adjustmentConstraints, in.trainings, in.breakMinutesByPattern, e, staffBranch, projected, client,
            clientBranch, in.complianceRecords, in.contextAssignments, working, in.defaultOvertimeThresholdHours,
            in.priorityConfigs, in.rightToWorkStatuses, literalPart(slotId, 2), in.shiftPatterns,
            AutoScheduler::slotDate(slotId, in.weekStart), in.sponsorshipStatuses, slotId, in.teamLeaderAssignments,
            workerWord);
    }

    ScheduleResult run()
    {
        Hours hours;
        RotaAssignments seeded = in.contextAssignments;
        // Inserted after the context, so a current assignment replaces a context entry for the
        // same slot and its hours are not counted twice.
        for (auto it = in.assignments.cbegin(); it != in.assignments.cend(); ++it)
            seeded.insert(it.key(), it.value());
        for (auto it = seeded.cbegin(); it != seeded.cend(); ++it)
            if (it.value())
                hours[{it.value()->id(), bucketOf(it.key())}] += hoursOf(it.key(), *it.value());

        ScheduleResult result;
        QStringList slots;
        for (const QString &id : in.slotIds) {
            if (id.split(u'_').size() < 3) {
                // The empty slot id in this warning is what makes the swap pass leave it alone.
                result.warnings << SchedulerWarning{u"?"_s, u"Malformed slot id '"_s + id + u"' — skipped"_s, u""_s,
                                                    ValidationSeverity::warning};
                continue;
            }
            slots << id;
        }
        // Keeps each slot's place in the input as the last tie-break, since std::sort alone does
        // not keep the order of equal elements.
        QList<std::pair<QString, qsizetype>> ordered;
        for (qsizetype i = 0; i < slots.size(); ++i)
            ordered << std::pair{slots[i], i};
        // Slots on important dates come first and so choose from the most people; then the earlier
        // date, the client id and the input position.
        std::sort(ordered.begin(), ordered.end(), [&](const auto &a, const auto &b) {
            const bool ia = AutoScheduler::isSlotImportant(a.first, in.clients, in.weekStart);
            const bool ib = AutoScheduler::isSlotImportant(b.first, in.clients, in.weekStart);
            if (ia != ib)
                return ia;
            const QDate da = AutoScheduler::slotDate(a.first, in.weekStart);
            const QDate db = AutoScheduler::slotDate(b.first, in.weekStart);
            if (da != db)
                return da < db;
            if (literalPart(a.first, 0) != literalPart(b.first, 0))
                return literalPart(a.first, 0) < literalPart(b.first, 0);
            return a.second < b.second;
        });
        QList<EmployeeModel> staff = in.staff;
        // Going through staff by id makes the result independent of the order in which they were
        // passed in.
        std::stable_sort(staff.begin(), staff.end(), [](const auto &a, const auto &b) { return a.id() < b.id(); });

        QMap<QString, int> fillOrder;
        // Holds only what this run handed out. Assignments that came with the inputs are not in
        // it, so the swap pass does not move them.
        QMap<QString, QStringList> given;
        for (const auto &[slotId, position] : ordered) {
            Q_UNUSED(position);
            // An entry without a person still counts as open. A slot listed twice is passed over
            // once it has a proposal.
            if ((in.assignments.contains(slotId) && in.assignments.value(slotId)) || result.proposals.contains(slotId))
                continue;
            // Includes the proposals made so far, so the rules see a clash with a shift given out
            // a moment ago.
            RotaAssignments working = in.assignments;
            for (auto it = result.proposals.cbegin(); it != result.proposals.cend(); ++it)
                working.insert(it.key(), it.value());
            QMap<QString, int> counter;
            bool scored = false;
            std::optional<EmployeeModel> best;
            std::optional<CandidateScore> bestScore;
            int bestTotal = -99999;
            for (const EmployeeModel &e : staff) {
                const double projected = hours.value({e.id(), bucketOf(slotId)}) + hoursOf(slotId, e);
                const std::optional<CandidateScore> score = evaluate(e, slotId, working, projected, &counter);
                if (!score)
                    continue;
                scored = true;
                if (score->total() <= -99999)
                    continue;
                bool replace = score->total() > bestTotal;
                if (!replace && best && score->total() == bestTotal) {
                    // Equal totals go to the person with fewer hours in that week, then to the
                    // smaller id.
                    const double mine = hours.value({e.id(), bucketOf(slotId)});
                    const double theirs = hours.value({best->id(), bucketOf(slotId)});
                    replace = mine < theirs || (mine == theirs && e.id() < best->id());
                }
                if (replace) {
                    best = e;
                    bestScore = score;
                    bestTotal = score->total();
                }
            }
            // The winner is picked by total() but accepted by floorTotal(), so points kept out of
            // the floor affect the ranking without leaving the slot empty.
            if (!best || bestScore->floorTotal() <= AutoScheduler::minAcceptableScore) {
                result.warnings << SchedulerWarning{clientOf(slotId).name(),
                                                    literalUnfilled(counter, staff.size(), scored), slotId,
                                                    ValidationSeverity::warning};
                continue;
            }
            result.proposals.insert(slotId, *best);
            fillOrder.insert(slotId, int(fillOrder.size()));
            given[best->id()] << slotId;
            result.reasons.insert(slotId, bestScore->summary());
            // Must be updated straight away, because the next slot's projected hours and
            // tie-breaks read it.
            hours[{best->id(), bucketOf(slotId)}] += hoursOf(slotId, *best);
        }

        RotaAssignments working = in.assignments;
        // Built once and then changed in place through the whole swap pass, so each failed attempt
        // has to put back exactly what it altered.
        for (auto it = result.proposals.cbegin(); it != result.proposals.cend(); ++it)
            working.insert(it.key(), it.value());
        int nextFill = int(fillOrder.size());
        // Solved warnings are removed from the result inside the loop, so the loop walks over a
        // copy.
        const QList<SchedulerWarning> copy = result.warnings;
        for (const SchedulerWarning &warning : copy) {
            if (warning.slotId.isEmpty())
                continue;
            const QString u = warning.slotId;
            const int bu = bucketOf(u);
            bool done = false;
            // The first swap that works is taken, not the best one: people in id order, and their
            // slots in the order they were filled.
            for (qsizetype xi = 0; xi < staff.size() && !done; ++xi) {
                const EmployeeModel &x = staff[xi];
                QStringList mine = given.value(x.id());
                std::sort(mine.begin(), mine.end(),
                          [&](const QString &a, const QString &b) { return fillOrder.value(a) < fillOrder.value(b); });
                for (const QString &s : mine) {
                    const int bs = bucketOf(s);
                    const std::optional<EmployeeModel> occupant = working.value(s);
                    // The person's old slot is emptied before they are checked for the open one,
                    // or their own shift could block the move.
                    working.insert(s, std::nullopt);
                    // The old slot's hours come off only if both slots lie in the same week. With
                    // 32 hours, giving up 8 and taking 12 makes 36; if the old slot is in another
                    // week, it makes 44.
                    const double projectedX =
                        hours.value({x.id(), bu}) + hoursOf(u, x) - (bs == bu ? hoursOf(s, x) : 0.0);
                    const std::optional<CandidateScore> xs = evaluate(x, u, working, projectedX, nullptr);
                    if (!xs || xs->floorTotal() <= -1000) {
                        working.insert(s, occupant);
                        continue;
                    }
                    const bool hadEntry = working.contains(u);
                    // Placed before the search, so that replacements are judged against the rota
                    // as it would stand after the move.
                    working.insert(u, x);
                    std::optional<EmployeeModel> r;
                    std::optional<CandidateScore> rs;
                    int rTotal = -99999;
                    for (qsizetype ri = 0; ri < staff.size(); ++ri) {
                        // The person being moved cannot be their own replacement.
                        if (ri == xi)
                            continue;
                        const EmployeeModel &candidate = staff[ri];
                        const double before = hours.value({candidate.id(), bs});
                        const std::optional<CandidateScore> score =
                            evaluate(candidate, s, working, before + hoursOf(s, candidate), nullptr);
                        if (!score)
                            continue;
                        // Ties go to fewer hours in the old slot's week; if those are equal too,
                        // the earlier id stays.
                        if (score->total() > rTotal
                            || (r && score->total() == rTotal && before < hours.value({r->id(), bs}))) {
                            r = candidate;
                            rs = score;
                            rTotal = score->total();
                        }
                    }
                    if (r && rs->floorTotal() <= -1000)
                        r.reset();
                    if (!r) {
                        // Puts back the difference between an empty entry and no entry, so the
                        // next attempt starts from the same map.
                        if (hadEntry)
                            working.insert(u, std::nullopt);
                        else
                            working.remove(u);
                        working.insert(s, occupant);
                        continue;
                    }
                    result.proposals.insert(u, x);
                    result.proposals.insert(s, *r);
                    // The open slot takes the next number, while the vacated one keeps the number
                    // it got when first filled.
                    if (!fillOrder.contains(u))
                        fillOrder.insert(u, nextFill++);
                    working.insert(s, *r);
                    given[x.id()].removeAll(s);
                    given[x.id()] << u;
                    given[r->id()] << s;
                    // Takes off the old slot as counted for the person moved and, below, adds it
                    // as counted for the replacement; the two can differ.
                    hours[{x.id(), bs}] -= hoursOf(s, x);
                    hours[{x.id(), bu}] += hoursOf(u, x);
                    hours[{r->id(), bs}] += hoursOf(s, *r);
                    result.reasons.insert(u, xs->summary() + u" · Swapped in to fill an otherwise unfillable slot"_s);
                    result.reasons.insert(s, rs->summary());
                    result.warnings.removeOne(warning);
                    done = true;
                    break;
                }
            }
        }
        return result;
    }
};

} // namespace TAVRIN_UNIT
using namespace TAVRIN_UNIT;
} // namespace

// Settles the defaults before the run: the rules come from the priority configs, and the worker
// word is Care Worker when none is given.
ScheduleResult literalGenerateSchedule(const AutoScheduler::Inputs &inputs)
{
    LiteralRun run{inputs, RulePriorities::fromConfigs(inputs.priorityConfigs),
                   inputs.workerWord.value_or(u"Care Worker"_s)};
    return run.run();
}
