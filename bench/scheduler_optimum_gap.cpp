// How far the greedy Auto-Fill is from the best possible rota. Each seeded instance (small and medium, plus the
// understaffed medium) is written as an integer program with the scheduler's hard rules, solved by the COIN-OR
// CBC solver when its `cbc` program is installed (Debian package coinor-cbc; a benchmark tool only, never a
// dependency of the application), and both rotas are re-scored by the same scorer.
//
// The integer program, over x(slot, staff) for every empty slot and every staff member the scheduler would
// accept there on the starting rota (hours, site, every validation block, the minimum score):
//   - at most one staff member per slot;
//   - per staff member, no two shifts that double-book or break the rest or under-18 rules with each other
//     (tested pairwise with the rules engine's own checks), and at most one shift per day and pattern;
//   - weekly maximum hours (with max_hours on) and the under-18 weekly 40 hours, counting the hours already held;
//   - the longest run of consecutive working days (6, or 5 under 18), counting held and context days;
//   - objective: 100000 for an important slot filled, 1000 for any slot filled, plus a hundredth of the
//     candidate's score on the starting rota.
// Usage: scheduler_optimum_gap [seconds per solve, default 120] [folder for the .lp files, default the temp dir]
//        [one instance: small, medium or understaffed_medium]
#include "bench/support/scheduler_instances.h"
#include "bench/support/scheduler_measures.h"

#include "app/services/core/rota/rest_periods.h"
#include "app/services/core/rota/rule_priorities.h"
#include "app/services/core/rota/shift_length.h"
#include "app/services/core/rota/validation_index.h"
#include "app/services/core/rota/young_worker_limits.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>

using namespace Qt::StringLiterals;
namespace E = RotaRulesEngine;

namespace {

// Measures the greedy scheduler against an integer program built from the same inputs. For each
// instance main runs the scheduler, gapBuild turns the starting rota into slots, candidate
// variables and constraint rows, and gapSolve writes them as an LP file, runs cbc and reads the
// chosen variables back as proposals. The position of a variable in GapModel::vars is also its
// name in the file (x0, x1 and so on), which is how an answer finds its slot and staff member
// again. Both sets of proposals then go through measureSchedule.
struct GapVar
{
    int slot = 0;  ///< index into the empty slots
    int staff = 0; ///< index into the staff list
    double weight = 0;
};

// What the model needs to know of one empty slot, worked out once. The client and pattern pointers
// refer to objects owned elsewhere, mainly the scheduler inputs, so the inputs must outlive the
// model and stay unchanged.
struct GapSlot
{
    QString id;
    RotaSlotId key;
    QDate day;
    int bucket = 0;
    bool important = false;
    const ServiceUserModel *client = nullptr;
    std::optional<QString> branch;
    // Null when the slot names a pattern id that is not in the inputs; client, by contrast, falls
    // back to a shared unknown client and is not null.
    const ShiftPattern *pattern = nullptr;
    qint64 minutes = 0;
};

// Variables refer to slots by position, and the constraint text refers to variables by position,
// so neither list may be reordered or trimmed once the rows are written.
struct GapModel
{
    std::vector<GapSlot> slots;
    std::vector<GapVar> vars;
    QStringList constraints; ///< "name: lhs <= rhs"
};

// Writes a linear sum with the sign in front of each term: {1, 4} and {-2, 7} become " + 1 x4 - 2
// x7". An empty list gives empty text.
QString gapTerms(const std::vector<std::pair<double, int>> &terms)
{
    QString text;
    int onLine = 0;
    for (const auto &[coefficient, var] : terms) {
        text += (coefficient < 0 ? u" - "_s : u" + "_s) + QString::number(std::abs(coefficient), 'g', 12) + u" x"_s
                + QString::number(var);
        // Breaks the line after each eighth term, as an objective or row can run to thousands of
        // terms.
        if (++onLine % 8 == 0)
            text += u"\n   "_s;
    }
    return text;
}

// Builds the program in stages that depend on each other: hours and days already held, then the
// empty slots, then the acceptable slot and staff pairs, and last the rows over those pairs. A
// pair rejected in the third stage has no variable, so no later row has to exclude it.
GapModel gapBuild(const AutoScheduler::Inputs &in)
{
    GapModel model;
    const RulePriorities rules = RulePriorities::fromConfigs(in.priorityConfigs);
    // This aggregate and the scorer's below are filled by position, so the values must follow the
    // order in which the fields are declared.
    const E::RotaValidationIndex validation(E::RotaValidationIndex::Inputs{
        in.adjustmentConstraints, in.trainings, in.breakMinutesByPattern, in.complianceRecords, in.contextAssignments,
        in.assignments, in.priorityConfigs, in.rightToWorkStatuses, in.shiftPatterns, in.sponsorshipStatuses,
        in.teamLeaderAssignments, in.weekStart});
    const E::CandidateScorer scorer(E::CandidateScorer::Inputs{
        in.adjustmentConstraints, in.trainings, in.breakMinutesByPattern, in.complianceRecords,
        in.defaultOvertimeThresholdHours, in.priorityConfigs, in.rightToWorkStatuses, in.shiftPatterns,
        in.sponsorshipStatuses, in.teamLeaderAssignments, in.workerWord.value_or(u"Care Worker"_s)});
    // Held minutes, worked days and each worker's own shifts are all taken from this one set, so
    // they agree on what is already booked.
    const RotaAssignments all = validation.allAssignments();

    QHash<QString, const ServiceUserModel *> clients;
    for (const ServiceUserModel &c : in.clients)
        clients.insert(c.id(), &c);
    QHash<QString, const ShiftPattern *> patterns;
    // With a repeated pattern id the first pattern is kept, where a plain insert would keep the
    // last.
    for (const ShiftPattern &p : in.shiftPatterns)
        if (!patterns.contains(p.id()))
            patterns.insert(p.id(), &p);

    // Keyed by worker and week bucket. Whole minutes keep the sums exact, and the weekly rows
    // below use the same unit.
    QHash<std::pair<QString, int>, qint64> heldMinutes;
    QHash<QString, std::set<qint64>> workedDays; // days from the week start
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        if (!it.value())
            continue;
        const QDate day = AutoScheduler::slotDate(it.key(), in.weekStart);
        heldMinutes[{it.value()->id(), AutoScheduler::weekBucketFor(day, in.weekStart)}] +=
            E::wholeMinutes(AutoScheduler::calculateSlotHours(it.key(), in.shiftPatterns, in.breakMinutesByPattern));
        // A set, so two shifts on one day count as one working day.
        workedDays[it.value()->id()].insert(E::calendarDaysBetween(in.weekStart, day));
    }

    QSet<QString> seen;
    for (const QString &id : in.slotIds) {
        const std::optional<RotaSlotId> key = RotaSlotId::tryParse(id);
        // Skips ids that do not parse, slots already filled and repeats. A repeated id would
        // otherwise become two slots, each free to take its own worker.
        if (!key || seen.contains(id) || in.assignments.value(id))
            continue;
        seen.insert(id);
        GapSlot s;
        s.id = id;
        s.key = *key;
        s.day = AutoScheduler::slotDate(id, in.weekStart);
        s.bucket = AutoScheduler::weekBucketFor(s.day, in.weekStart);
        s.important = AutoScheduler::isSlotImportant(id, in.clients, in.weekStart);
        s.client = clients.value(key->clientId, &AutoScheduler::unknownClient());
        s.branch = AutoScheduler::branchOf(s.client->id(), in.clientBranchIds);
        s.pattern = patterns.value(key->shiftPatternId, nullptr);
        s.minutes = E::wholeMinutes(AutoScheduler::calculateSlotHours(id, in.shiftPatterns, in.breakMinutesByPattern));
        model.slots.push_back(s);
    }

    // The candidates the scheduler would accept on the starting rota.
    QHash<QString, E::ScoreWorkerShifts> own;
    // Built once per worker here, since the loop below needs it again for each slot.
    for (int w = 0; w < int(in.staff.size()); ++w)
        own.insert(in.staff[w].id(), E::ScoreWorkerShifts::build(all, in.staff[w].id(), in.shiftPatterns));
    for (int si = 0; si < int(model.slots.size()); ++si) {
        const GapSlot &s = model.slots[size_t(si)];
        for (int w = 0; w < int(in.staff.size()); ++w) {
            const EmployeeModel &staff = in.staff[w];
            // Hours in that week if this slot alone were added: 1800 minutes held plus 480 gives
            // 38 hours. Several new slots together are limited by the weekly rows further down.
            const double projected = double(heldMinutes.value({staff.id(), s.bucket}) + s.minutes) / 60.0;
            // Only a block rules the pair out at the validation step; a result of lower severity
            // still becomes a candidate.
            if (AutoScheduler::exceedsMaxHours(staff, rules, projected)
                || AutoScheduler::blockedByBranch(staff, *s.client, in.clientBranchIds, rules, in.staffBranchIds)
                || validation.validate(staff, s.client, s.id, projected, s.branch).severity
                       == ValidationSeverity::block)
                continue;
            const E::CandidateScorer::Slot slot{s.client, s.branch, s.key.shiftPatternId, s.day, s.key.date, s.id};
            const CandidateScore score = scorer.score(staff, AutoScheduler::branchOf(staff.id(), in.staffBranchIds),
                                                      projected, slot, own.value(staff.id()), false);
            if (!AutoScheduler::acceptsScore(score))
                continue;
            // With a score of 250 an important slot weighs 101002.5 and an ordinary one 1002.5, so
            // one important slot counts for about a hundred ordinary ones, and the score mostly
            // decides between staff for the same slot.
            model.vars.push_back({si, w, (s.important ? 100000.0 : 0.0) + 1000.0 + score.total() / 100.0});
        }
    }

    // One staff member per slot.
    std::map<int, std::vector<int>> bySlot;
    // Both maps hold variable positions. A slot or staff member without a candidate is absent, and
    // so gets no rows.
    std::map<int, std::vector<int>> byStaff;
    for (int v = 0; v < int(model.vars.size()); ++v) {
        bySlot[model.vars[size_t(v)].slot].push_back(v);
        byStaff[model.vars[size_t(v)].staff].push_back(v);
    }
    // The row says at most one, not exactly one, so a slot may stay empty when nobody fits.
    for (const auto &[slot, vars] : bySlot) {
        std::vector<std::pair<double, int>> terms;
        for (int v : vars)
            terms.push_back({1, v});
        model.constraints << u"one"_s + QString::number(slot) + u":"_s + gapTerms(terms) + u" <= 1"_s;
    }

    // Per staff member: pairwise conflicts, weekly hours and runs of days.
    for (const auto &[w, vars] : byStaff) {
        const EmployeeModel &staff = in.staff[w];
        const bool young = [&] {
            const std::optional<int> age =
                E::ageOn(staff.dateOfBirth() ? std::optional(staff.dateOfBirth()->date()) : std::nullopt, in.weekStart);
            // Without a known age the worker is treated as an adult. The age is taken at the start
            // of the week and holds for the whole week.
            return age && *age < 18;
        }();
        // Groups of the staff member's candidate slots by day and pattern.
        std::map<std::pair<qint64, QString>, std::vector<int>> groups;
        for (int v : vars) {
            const GapSlot &s = model.slots[size_t(model.vars[size_t(v)].slot)];
            // The day comes first in the key, so the map runs in day order, which the early break
            // below relies on. Slots of different clients on the same day and pattern share a
            // group.
            groups[{E::calendarDaysBetween(in.weekStart, s.day), s.key.shiftPatternId}].push_back(v);
        }
        // Books a alone and asks whether b may be added. The answer can depend on which shift is
        // already there, so the caller asks in both directions.
        const auto conflict = [&](const GapSlot &a, const GapSlot &b) {
            WorkerShiftIndex shifts(staff.id());
            shifts.add(a.id, in.shiftPatterns);
            const QList<E::BookedSlot> booked{{a.id, a.key.date, a.key.shiftPatternId}};
            // Double booking is tested whatever the rule settings are; the rest check below
            // depends on the rest_period rule.
            if (E::doubleBookingBlockReason(booked, b.day, b.key.date, b.key.shiftPatternId, in.shiftPatterns,
                                            b.pattern, b.id))
                return true;
            // The run limit is switched off here because a pair of shifts cannot show a run; the
            // run rows further down deal with it.
            if (rules.isEnabled(u"rest_period"_s)
                && E::restPeriodBlockReason(shifts, b.day, E::RestLimits::noRunLimit, rules.minRestHours(), b.pattern,
                                            b.id))
                return true;
            return young && E::youngWorkerBlockReason(in.breakMinutesByPattern, staff, b.day, shifts, b.pattern, b.id);
        };
        // Shared by the "same" and "pair" rows, so the numbers do not repeat within a staff
        // member.
        int pairNo = 0;
        for (auto g1 = groups.begin(); g1 != groups.end(); ++g1) {
            std::vector<std::pair<double, int>> terms;
            for (int v : g1->second)
                terms.push_back({1, v});
            // A group of one needs no row, since a binary variable cannot exceed 1 anyway.
            if (terms.size() > 1)
                model.constraints << u"same"_s + QString::number(w) + u"_"_s + QString::number(pairNo++) + u":"_s
                                         + gapTerms(terms) + u" <= 1"_s;
            for (auto g2 = std::next(g1); g2 != groups.end(); ++g2) {
                // Pairs more than two days apart are not tested: day 0 is compared with day 2 but
                // not with day 3. Later groups are at least as far away, so the loop can stop.
                if (g2->first.first - g1->first.first > 2)
                    break;
                // Slots in a group share day and pattern, so the first one stands for its whole
                // group.
                const GapSlot &a = model.slots[size_t(model.vars[size_t(g1->second.front())].slot)];
                const GapSlot &b = model.slots[size_t(model.vars[size_t(g2->second.front())].slot)];
                if (!conflict(a, b) && !conflict(b, a))
                    continue;
                // One row over both groups replaces a row for each pair: groups of 3 and 2 give
                // one row of five terms in place of six rows. It allows the same whole-number
                // choices, as each group is already limited to one.
                std::vector<std::pair<double, int>> both = terms;
                for (int v : g2->second)
                    both.push_back({1, v});
                model.constraints << u"pair"_s + QString::number(w) + u"_"_s + QString::number(pairNo++) + u":"_s
                                         + gapTerms(both) + u" <= 1"_s;
            }
        }
        // Weekly hours.
        std::map<int, std::vector<std::pair<double, int>>> byBucket;
        for (int v : vars) {
            const GapSlot &s = model.slots[size_t(model.vars[size_t(v)].slot)];
            byBucket[s.bucket].push_back({double(s.minutes), v});
        }
        for (const auto &[bucket, terms] : byBucket) {
            const qint64 held = heldMinutes.value({staff.id(), bucket});
            // The right side is what is left of the week: 37.5 hours are 2250 minutes, so with
            // 1800 held 450 remain. Adding 10 to the bucket keeps a minus sign out of the row name
            // for weeks before the start.
            if (rules.isEnabled(u"max_hours"_s))
                model.constraints << u"max"_s + QString::number(w) + u"_"_s + QString::number(bucket + 10) + u":"_s
                                         + gapTerms(terms) + u" <= "_s
                                         + QString::number(E::wholeMinutes(staff.maxHours()) - held);
            // Applies whether or not the max_hours rule is on, so a young worker can have both
            // rows.
            if (young)
                model.constraints << u"young"_s + QString::number(w) + u"_"_s + QString::number(bucket + 10) + u":"_s
                                         + gapTerms(terms) + u" <= "_s + QString::number(40 * 60 - held);
        }
        // Runs of consecutive days: y(day) >= every x of that day; any limit + 1 days in a row hold at most limit.
        const int limit =
            std::min(rules.isEnabled(u"rest_period"_s) ? rules.maxConsecutiveDays() : 1000, young ? 5 : 1000);
        // 1000 stands for no limit, which is the case for an adult with the rest_period rule off.
        // Where both limits apply the lower one wins, such as 5 out of 6 and 5.
        if (limit >= 1000)
            continue;
        std::map<qint64, std::vector<int>> byDay;
        for (const auto &[key, group] : groups)
            byDay[key.first].insert(byDay[key.first].end(), group.begin(), group.end());
        const std::set<qint64> fixed = workedDays.value(staff.id());
        // Names the helper variable for one day. Adding 20 keeps the name free of a minus sign for
        // days before the week start: day -6 becomes 14.
        const auto dayVar = [&](qint64 day) -> QString {
            return u"y"_s + QString::number(w) + u"_"_s + QString::number(day + 20);
        };
        // Choosing any shift of the day forces y to at least 1. The file does not declare y
        // binary, and it need not be: y is absent from the objective, and a larger y only makes
        // the run rows harder to meet.
        for (const auto &[day, group] : byDay)
            for (int v : group)
                model.constraints << u"day"_s + QString::number(v) + u": x"_s + QString::number(v) + u" - "_s
                                         + dayVar(day) + u" <= 0"_s;
        // Each window spans limit + 1 days, and the range takes in every window that touches days
        // 0 to 6. With a limit of 6 the first covers days -6 to 0 and the last days 6 to 12.
        for (qint64 first = -limit; first <= 6; ++first) {
            QString lhs;
            int held = 0;
            bool any = false;
            for (qint64 day = first; day <= first + limit; ++day) {
                // A day already worked counts as a constant and needs no variable, since another
                // shift on it adds no working day. This test must therefore come before the one
                // for candidates.
                if (fixed.count(day))
                    ++held;
                else if (byDay.count(day)) {
                    lhs += u" + "_s + dayVar(day);
                    any = true;
                }
            }
            // Without a candidate day there is nothing to decide and the left side would be empty.
            // Otherwise a limit of 6 with 4 held days leaves 2 for the new ones.
            if (any)
                model.constraints << u"run"_s + QString::number(w) + u"_"_s + QString::number(first + 20) + u":"_s + lhs
                                         + u" <= "_s + QString::number(limit - held);
        }
    }
    return model;
}

// ran turns true once a solution file could be opened. While it is false, status and proposals are
// empty.
struct GapSolve
{
    bool ran = false;
    QString status;
    QMap<QString, EmployeeModel> proposals;
    double seconds = 0;
};

// Writes the LP file before looking for cbc, so the program is on disk even when no solver is
// installed.
GapSolve gapSolve(const AutoScheduler::Inputs &in, const GapModel &model, const QString &lpPath, int seconds)
{
    GapSolve out;
    {
        // The block around the file makes the stream flush and the file close before cbc reads it.
        QFile file(lpPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return out;
        QTextStream lp(&file);
        lp << "Maximize\n obj:";
        std::vector<std::pair<double, int>> objective;
        for (int v = 0; v < int(model.vars.size()); ++v)
            objective.push_back({model.vars[size_t(v)].weight, v});
        lp << gapTerms(objective) << "\nSubject To\n";
        for (const QString &c : model.constraints)
            lp << ' ' << c << '\n';
        lp << "Binary\n";
        for (int v = 0; v < int(model.vars.size()); ++v)
            lp << " x" << v << '\n';
        lp << "End\n";
    }
    const QString cbc = QStandardPaths::findExecutable(u"cbc"_s);
    if (cbc.isEmpty())
        return out;
    const QString solutionPath = lpPath + u".sol"_s;
    // Removes the result of an earlier run, so that a solve that writes nothing is not mistaken
    // for a success.
    QFile::remove(solutionPath);
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    // cbc carries out its arguments in order, so the time limit must come before -solve and the
    // output file after it.
    process.start(cbc, {lpPath, u"-sec"_s, QString::number(seconds), u"-solve"_s, u"-solu"_s, solutionPath});
    // Waits without a timeout of its own; the limit on the solve is the -sec value.
    process.waitForFinished(-1);
    out.seconds = double(timer.elapsed()) / 1000.0;
    QFile solution(solutionPath);
    if (!solution.open(QIODevice::ReadOnly))
        return out;
    out.ran = true;
    QTextStream text(&solution);
    out.status = text.readLine().trimmed();
    while (!text.atEnd()) {
        // After the status line a row reads position, name, value: "12 x345 1" selects variable
        // 345. The y rows are passed over by their first letter.
        const QStringList cells = text.readLine().split(u' ', Qt::SkipEmptyParts);
        if (cells.size() < 3 || !cells[1].startsWith(u'x'))
            continue;
        // The solver works in floating point, so a chosen variable may come back as 0.9999999;
        // half is the dividing line.
        if (cells[2].toDouble() < 0.5)
            continue;
        const GapVar &var = model.vars[size_t(cells[1].mid(1).toInt())];
        out.proposals.insert(model.slots[size_t(var.slot)].id, in.staff[var.staff]);
    }
    return out;
}

void gapPrint(const char *what, const SchedulerMeasures &m, double seconds)
{
    std::printf("  %-8s filled %5d/%5d (%.1f%%)  important %4d/%4d (%.1f%%)  added %5d  score %9lld  refused %d  "
                "time %.3f s\n",
                what, m.held, m.slots, 100 * m.fillRate(), m.importantHeld, m.important, 100 * m.importantFillRate(),
                m.added, static_cast<long long>(m.totalScore), m.refused, seconds);
}

} // namespace

// Instances are handled one after another, and one without a solver result does not stop the next.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 120;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::tempPath();
    if (QStandardPaths::findExecutable(u"cbc"_s).isEmpty())
        std::printf("cbc not found (Debian package coinor-cbc): writing the integer programs only, no gap.\n");

    // An empty name runs each instance; a name that matches none of them runs nothing.
    const QString only = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    const std::pair<const char *, SchedulerInstanceSize> instances[] = {
        {"small", schedulerSmall()},
        {"medium", schedulerMedium()},
        {"understaffed_medium", schedulerUnderstaffedMedium()}};
    for (const auto &[name, size] : instances) {
        if (!only.isEmpty() && only != QString::fromLatin1(name))
            continue;
        const AutoScheduler::Inputs in = makeSchedulerInstance(size);
        QElapsedTimer timer;
        timer.start();
        // The timer covers generateSchedule alone, not the making of the instance or the model.
        const ScheduleResult greedy = AutoScheduler::generateSchedule(in);
        const double greedySeconds = double(timer.elapsed()) / 1000.0;
        const GapModel model = gapBuild(in);
        const QString lpPath = QDir(folder).filePath(u"scheduler_"_s + QString::fromLatin1(name) + u".lp"_s);
        std::printf("%s: %zu empty slots, %zu candidate pairs, %lld constraints, %s\n", name, model.slots.size(),
                    model.vars.size(), static_cast<long long>(model.constraints.size()), qPrintable(lpPath));
        const SchedulerMeasures mine = measureSchedule(in, greedy.proposals);
        gapPrint("greedy", mine, greedySeconds);
        // The greedy rota in the program's own objective, to set against the solver's value or bound.
        QHash<QString, int> slotIndex;
        for (int i = 0; i < int(model.slots.size()); ++i)
            slotIndex.insert(model.slots[size_t(i)].id, i);
        // Keyed by staff id because the proposals carry the employee, not a position in the staff
        // list.
        std::map<std::pair<int, QString>, double> weightOf;
        for (const GapVar &v : model.vars)
            weightOf[{v.slot, in.staff[v.staff].id()}] = v.weight;
        double greedyObjective = 0;
        int outside = 0;
        for (auto it = greedy.proposals.cbegin(); it != greedy.proposals.cend(); ++it) {
            // A slot unknown to the model looks up -1, which no variable has, so it counts as
            // outside. Such assignments add nothing to the greedy objective.
            const auto w = weightOf.find({slotIndex.value(it.key(), -1), it.value().id()});
            if (w == weightOf.end())
                ++outside;
            else
                greedyObjective += w->second;
        }
        std::printf("  greedy objective %.2f (%d assignments outside the program)\n", greedyObjective, outside);
        const GapSolve solved = gapSolve(in, model, lpPath, seconds);
        if (!solved.ran) {
            std::printf("  solver   not run\n");
            continue;
        }
        // Here the last word of the status line is read as the relaxation's value. That value is
        // no lower than the optimum, so the share printed is a lower bound: 450 against a bound of
        // 500 gives 90%, while against a true optimum of 480 it would be 93.75%.
        if (solved.status.contains(u"no integer solution"_s)) {
            std::printf("  solver   no whole-number answer within %d s: %s\n", seconds, qPrintable(solved.status));
            std::printf("  the relaxation bounds the optimum: greedy reaches at least %.2f%% of it\n",
                        100.0 * greedyObjective / solved.status.section(u' ', -1).toDouble());
            continue;
        }
        const SchedulerMeasures best = measureSchedule(in, solved.proposals);
        gapPrint("solver", best, solved.seconds);
        std::printf("  solver status: %s\n", qPrintable(solved.status));
        // Differences are solver minus greedy, so a positive number means the solver did better.
        // The last percentage is relative to the solver's score and is printed as 0 when that
        // score is 0, to avoid a division by zero.
        std::printf("  gap: %d fewer filled (%.2f points of fill rate), %d fewer important, score %lld (%.1f%%)\n",
                    best.held - mine.held, 100 * (best.fillRate() - mine.fillRate()),
                    best.importantHeld - mine.importantHeld, static_cast<long long>(best.totalScore - mine.totalScore),
                    best.totalScore ? 100.0 * double(best.totalScore - mine.totalScore) / double(best.totalScore)
                                    : 0.0);
    }
    return 0;
}
