/*
 * Checks whether a worker may take a slot, given the rest around neighbouring shifts and the
 * length of the run of working days. Helpers build a rota for one worker from a fixed set of
 * patterns and ask for the block reason, which is unset when the slot is allowed. Gaps are
 * measured between real instants on the UK clock, so the nights of the clock changes are an hour
 * shorter or longer than they look. The later tests cover how the rule settings and the worker's
 * adjustments combine into limits, and how many days of rota must be loaded for those limits to be
 * measurable.
 */
#include "app/models/worker_checks/adjustment_models.h"
#include "app/models/priority_config.h"
#include "app/services/core/rota/rest_periods.h"
#include "app/services/core/rota/rule_priorities.h"
#include "app/services/core/rota/shift_length.h"
#include "app/services/core/uk_wall_clock.h"
#include "tests/core/rota/rota_test_support.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
namespace E = RotaRulesEngine;

namespace {
namespace TAVRIN_UNIT {

// The list is static because the lookup below hands out pointers into it. Night and Waking end at
// a time no later than their start, which marks them as running into the next day.
const QList<ShiftPattern> &restPatterns()
{
    static const QList<ShiftPattern> patterns{
        rotaTestPattern(u"Late"_s, u"14:00"_s, u"22:00"_s),  rotaTestPattern(u"Early"_s, u"07:00"_s, u"15:00"_s),
        rotaTestPattern(u"Eight"_s, u"08:00"_s, u"16:00"_s), rotaTestPattern(u"Nine"_s, u"09:00"_s, u"17:00"_s),
        rotaTestPattern(u"Night"_s, u"20:00"_s, u"08:00"_s), rotaTestPattern(u"Dawn"_s, u"06:00"_s, u"14:00"_s),
        rotaTestPattern(u"Short"_s, u"09:00"_s, u"13:00"_s), rotaTestPattern(u"Waking"_s, u"22:00"_s, u"07:00"_s),
    };
    return patterns;
}

// An unknown id gives a null pointer, and the gap tests dereference the result directly, so their
// ids must be in the list above.
const ShiftPattern *restPattern(const QString &id)
{
    for (const ShiftPattern &p : restPatterns())
        if (p.id() == id)
            return &p;
    return nullptr;
}

// The default worker is the one the rota helpers use; the reach tests pass another to show that
// other workers' constraints count there too.
AdjustmentConstraint restConstraint(QStringView type, double value, const QString &staffId = u"ann"_s)
{
    AdjustmentConstraint::Fields f;
    f.id = u"c"_s;
    f.staffId = staffId;
    f.adjustmentId = u"a"_s;
    f.constraintType = type.toString();
    f.numericValue = value;
    return AdjustmentConstraint(std::move(f));
}

// Builds priorities from a single stored rule. Parameters left out of the map fall back to the
// rule's defaults, so a test can set just the run limit.
RulePriorities restRule(bool enabled, DocMap params = {})
{
    PriorityConfig::Fields f;
    f.id = u"rest_period"_s;
    f.ruleKey = u"rest_period"_s;
    f.isEnabled = enabled;
    f.params = std::move(params);
    return RulePriorities::fromConfigs({PriorityConfig(std::move(f))});
}

// One worker whose only shifts are `days` on `pattern`.
RotaAssignments restRota(const QList<QDate> &days, const QString &pattern)
{
    RotaAssignments rota;
    for (const QDate &d : days)
        rota.insert(rotaTestSlot(d, pattern), rotaTestWorker(u"ann"_s));
    return rota;
}

// Defaults to a run of 6 days and a rest of 11 hours. The slot's own id is passed along so that a
// shift already in that slot is not taken for a neighbour.
std::optional<QString> restCheck(const RotaAssignments &rota, const QDate &slotDay, const QString &slotPattern,
                                 int maxDays = 6, int minRest = 11)
{
    return E::restPeriodBlockReason(rotaTestWorker(u"ann"_s), slotDay, maxDays, minRest, rota, restPatterns(),
                                    restPattern(slotPattern), rotaTestSlot(slotDay, slotPattern));
}

TEST(RestPeriods, MinimumRestIsMeasuredOnTheUkClock)
{
    const QDate mon(2025, 6, 9);
    const QDate tue = mon.addDays(1);
    // The minimum is inclusive: 22:00 to 09:00 is exactly 11 hours and passes, while 22:00 to
    // 08:00 is 10 and blocks. In the spring row an hour is skipped, so the same 22:00 to 09:00
    // gives 10 real hours; in autumn 22:00 to 08:00 gives 11. The reason names the neighbouring
    // shift, not the slot being checked.
    const struct
    {
        const char *name;
        QDate otherDay;
        const char16_t *otherPattern;
        QDate slotDay;
        const char16_t *slotPattern;
        std::optional<QString> reason;
    } cases[] = {
        {"late then early", mon, u"Late", tue, u"Early", u"Only 9.0h rest around Late shift (min 11h)"_s},
        {"exactly 10 hours blocks", mon, u"Late", tue, u"Eight", u"Only 10.0h rest around Late shift (min 11h)"_s},
        {"exactly 11 hours passes", mon, u"Late", tue, u"Nine", std::nullopt},
        {"the slot may come first", tue, u"Early", mon, u"Late", u"Only 9.0h rest around Early shift (min 11h)"_s},
        {"a night shift ends the next morning", mon, u"Night", tue, u"Late",
         u"Only 6.0h rest around Night shift (min 11h)"_s},
        {"overlapping shifts are not a rest matter", mon, u"Night", tue, u"Dawn", std::nullopt},
        {"beyond reach", mon.addDays(-3), u"Late", mon, u"Early", std::nullopt},
        {"spring change: 11 wall-clock hours are 10 real ones", QDate(2025, 3, 29), u"Late", QDate(2025, 3, 30),
         u"Nine", u"Only 10.0h rest around Late shift (min 11h)"_s},
        {"autumn change: 10 wall-clock hours are 11 real ones", QDate(2025, 10, 25), u"Late", QDate(2025, 10, 26),
         u"Eight", std::nullopt},
        {"night into the autumn change", QDate(2025, 10, 25), u"Night", QDate(2025, 10, 26), u"Late",
         u"Only 6.0h rest around Night shift (min 11h)"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The rota holds just the other shift; the slot under test is never inserted, as the check
        // judges a proposal.
        const RotaAssignments rota = restRota({c.otherDay}, QString::fromUtf16(c.otherPattern));
        EXPECT_EQ(restCheck(rota, c.slotDay, QString::fromUtf16(c.slotPattern)), c.reason);
    }

    // The slot itself is no neighbour.
    EXPECT_EQ(restCheck(restRota({mon}, u"Late"_s), mon, u"Late"_s), std::nullopt);
    // Another worker's shift does not count.
    RotaAssignments other;
    // The rota and slot are those of the first case above, which blocks, so the worker is the one
    // thing that differs.
    other.insert(rotaTestSlot(mon, u"Late"_s), rotaTestWorker(u"bob"_s));
    EXPECT_EQ(restCheck(other, tue, u"Early"_s), std::nullopt);
}

// Two shifts of one calendar day leave as little rest as the same pair across midnight.
TEST(RestPeriods, ShiftsOfTheSameDayAreMeasuredToo)
{
    const QDate mon(2025, 6, 9);
    // Touching shifts count as zero rest and block: Late ends at 22:00 just as Waking starts.
    // Overlapping ones give no reason, as with Late until 22:00 and Night from 20:00. Early ending
    // at 15:00 leaves 7 hours before Waking, whichever of the two is already in the rota.
    const struct
    {
        const char *name;
        const char16_t *otherPattern;
        const char16_t *slotPattern;
        std::optional<QString> reason;
    } cases[] = {
        {"an early, then a waking night", u"Early", u"Waking", u"Only 7.0h rest around Early shift (min 11h)"_s},
        {"the waking night already there", u"Waking", u"Early", u"Only 7.0h rest around Waking shift (min 11h)"_s},
        {"a late straight into a waking night", u"Late", u"Waking", u"Only 0.0h rest around Late shift (min 11h)"_s},
        {"two short shifts back to back", u"Short", u"Late", u"Only 1.0h rest around Short shift (min 11h)"_s},
        {"overlapping shifts are not a rest matter", u"Late", u"Night", std::nullopt},
        {"a dawn shift, then a night", u"Dawn", u"Night", u"Only 6.0h rest around Dawn shift (min 11h)"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const RotaAssignments rota = restRota({mon}, QString::fromUtf16(c.otherPattern));
        EXPECT_EQ(restCheck(rota, mon, QString::fromUtf16(c.slotPattern)), c.reason);
    }
    // A shift that is on the same day but in another client's rota counts the same.
    RotaAssignments twoClients;
    // The slot key is written out by hand because it names another client. Its parts are the
    // client, the day and the pattern.
    twoClients.insert(u"c2_2025-06-09_Early"_s, rotaTestWorker(u"ann"_s));
    EXPECT_EQ(restCheck(twoClients, mon, u"Waking"_s), u"Only 7.0h rest around Early shift (min 11h)"_s);
    // A minimum rest of 5 hours lets the early and the waking night through.
    EXPECT_EQ(restCheck(restRota({mon}, u"Early"_s), mon, u"Waking"_s, 6, 5), std::nullopt);
}

TEST(RestPeriods, RealGapFallsBackWhenATimeCannotBeRead)
{
    // The start time is unreadable but the end is fine. Used as the earlier shift it still gives
    // the fallback, as its start is needed to tell whether it runs past midnight.
    const ShiftPattern broken = rotaTestPattern(u"x"_s, u"late"_s, u"22:00"_s);
    // The fallbacks 77 and 55 differ from each other and from the true gap of 540 minutes between
    // Late and Early, so the result can only be the number passed in.
    EXPECT_EQ(E::realGapMinutes(QDate(2025, 6, 9), broken, QDate(2025, 6, 10), *restPattern(u"Early"_s), 77), 77);
    EXPECT_EQ(E::realGapMinutes(QDate(2025, 6, 9), *restPattern(u"Late"_s), QDate(2025, 6, 10), broken, 55), 55);
    // 22:00 on the Saturday to 07:00 on the Sunday of the spring change: 9 hours on the wall, 8 in truth.
    EXPECT_EQ(
        E::realGapMinutes(QDate(2025, 3, 29), *restPattern(u"Late"_s), QDate(2025, 3, 30), *restPattern(u"Early"_s), 0),
        8 * 60);
}

// The gap between two shifts is measured between their instants on the UK clock, whichever way it is worked
// out: over two years of day pairs around both changes every pattern pair gives the instants' distance.
TEST(RestPeriods, RealGapIsTheDistanceOfTheInstantsOnEveryDay)
{
    // Converts a wall clock time to UTC on its own path, giving an expected value that does not
    // depend on the gap function being tested.
    const auto instant = [](QDate day, const QString &time) {
        const QTime t = QTime::fromString(time, u"HH:mm"_s);
        return ukWallClockToUtc(UkWallClock::at(day, t));
    };
    int checked = 0;
    for (QDate day(2024, 1, 1); day < QDate(2026, 1, 1); day = day.addDays(1)) {
        for (const ShiftPattern &earlier : restPatterns()) {
            for (const ShiftPattern &later : restPatterns()) {
                // Zero days apart includes overlapping pairs and a pattern paired with itself. The
                // gap is then negative, and the sign must match as well.
                for (const int apart : {0, 1, 2}) {
                    const QDate laterDay = day.addDays(apart);
                    // An end equal to the start also counts as the next day, the same convention
                    // the gap function has to follow.
                    const bool overnight =
                        E::patternTimeMinutes(earlier.endTime()) <= E::patternTimeMinutes(earlier.startTime());
                    const QDateTime end = instant(overnight ? day.addDays(1) : day, earlier.endTime());
                    const QDateTime start = instant(laterDay, later.startTime());
                    const qint64 expected = end.secsTo(start) / 60;
                    // The fallback lies far outside the possible gaps, which span a few days at
                    // most, so a time that failed to parse would show up as a mismatch.
                    const qint64 gap = E::realGapMinutes(day, earlier, laterDay, later, -99999);
                    if (gap != expected) {
                        ADD_FAILURE() << day.toString(Qt::ISODate).toStdString() << " " << earlier.id().toStdString()
                                      << " -> +" << apart << " " << later.id().toStdString() << ": " << gap
                                      << " instead of " << expected;
                        // Stops at the first mismatch, since one error in the rule would otherwise
                        // report thousands of failures.
                        return;
                    }
                    ++checked;
                }
            }
        }
    }
    // Guards against a loop that silently checks nothing. A full run makes 731 days times 64
    // pattern pairs times 3 distances, or 140352 checks, far above this floor.
    EXPECT_GT(checked, 700 * 3);
}

TEST(RestPeriods, ConsecutiveWorkingDaysCountBothWays)
{
    const QDate slot(2025, 6, 16);
    // Turns offsets from the slot's day into dates; the slot's own day, offset 0, is left out
    // because the check adds it.
    const auto days = [&](std::initializer_list<int> offsets) {
        QList<QDate> out;
        for (int o : offsets)
            out << slot.addDays(o);
        return out;
    };
    // The slot counts as a working day itself, so six days before it make 7 and block, while five
    // make 6 and pass. With day -3 free, the run is just -2, -1 and the slot. Three days on each
    // side plus the slot again make 7.
    const struct
    {
        const char *name;
        QList<QDate> worked;
        std::optional<QString> reason;
    } cases[] = {
        {"six days before", days({-6, -5, -4, -3, -2, -1}), u"7 consecutive working days (max 6)"_s},
        {"five days before", days({-5, -4, -3, -2, -1}), std::nullopt},
        {"a gap day resets the run", days({-7, -6, -5, -4, -2, -1}), std::nullopt},
        {"days after count too", days({-3, -2, -1, 1, 2, 3}), u"7 consecutive working days (max 6)"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The 09:00 to 17:00 pattern leaves 16 hours between days, so the rest rule stays quiet
        // and a reason can come only from the run.
        EXPECT_EQ(restCheck(restRota(c.worked, u"Nine"_s), slot, u"Nine"_s), c.reason);
    }
    // The run is counted even when the slot's pattern is unknown.
    const WorkerShiftIndex index =
        WorkerShiftIndex::build(restRota(days({-6, -5, -4, -3, -2, -1}), u"Nine"_s), u"ann"_s, restPatterns());
    // A null pattern leaves no times to measure rest with, but the run needs just the dates. This
    // overload takes a prepared index of the worker's shifts instead of the whole rota.
    EXPECT_EQ(E::restPeriodBlockReason(index, slot, 6, 11, nullptr, u"x"_s), u"7 consecutive working days (max 6)"_s);
}

TEST(RestPeriods, LimitsComeFromTheRuleAndTheWorkersAdjustments)
{
    namespace T = AdjustmentConstraintType;
    // Marks the absence of a run limit when the rule is off and no adjustment sets one.
    const int none = E::RestLimits::noRunLimit;
    // The expected limits list whether a check applies, then the longest run, then the shortest
    // rest. Switching the rule off removes its own figures but not the worker's: an agreed 12
    // hours still applies, with no run limit beside it. An agreed run of 4.9 becomes 4 with no
    // minimum rest. In the last case 9 hours, 0.5 days and 8 days are all weaker or unusable, so 6
    // and 11 stay.
    const struct
    {
        const char *name;
        RulePriorities priorities;
        QList<AdjustmentConstraint> live;
        E::RestLimits limits;
    } cases[] = {
        {"rule defaults", RulePriorities(), {}, {true, 6, 11}},
        {"stored parameters",
         restRule(true, {{u"minRestHours"_s, DocValue(12)}, {u"maxConsecutiveDays"_s, DocValue(10)}}),
         {},
         {true, 10, 12}},
        {"rule off, no adjustments", restRule(false), {}, {false, none, 0}},
        {"rule off, an agreed rest still binds",
         restRule(false),
         {restConstraint(T::minRestHours, 12)},
         {true, none, 12}},
        {"rule off, an agreed run limit still binds",
         restRule(false),
         {restConstraint(T::maxConsecutiveDays, 4.9)},
         {true, 4, 0}},
        {"adjustments only tighten",
         RulePriorities(),
         {restConstraint(T::minRestHours, 9), restConstraint(T::maxConsecutiveDays, 0.5),
          restConstraint(T::maxConsecutiveDays, 8)},
         {true, 6, 11}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(E::effectiveRestLimits(c.priorities, c.live), c.limits);
    }
}

TEST(RestPeriods, ContextReachCoversTheLimitsInForce)
{
    namespace T = AdjustmentConstraintType;
    // Sets the run limit alone, leaving the minimum rest at its default of 11 hours, which is too
    // short to affect the reach.
    const auto withRun = [](int days) { return restRule(true, {{u"maxConsecutiveDays"_s, DocValue(days)}}); };
    const struct
    {
        const char *name;
        QList<AdjustmentConstraint> constraints;
        RulePriorities priorities;
        // Expected number of days to load on each side. The larger need wins, with 8 as the floor:
        // 72 hours is 3 days and needs 5, while 300 hours is 12.5 days and needs 15, which fits
        // rounding up and adding two. A stored run limit above 31 is cut to 31.
        int reach;
    } cases[] = {
        {"defaults", {}, RulePriorities(), 8},
        {"rule off", {}, restRule(false), 8},
        {"run limit 10", {}, withRun(10), 10},
        {"run limit 20 is loaded in full", {}, withRun(20), 20},
        {"run limit 31, the most the settings allow", {}, withRun(31), 31},
        {"beyond 31 is clamped", {}, withRun(45), 31},
        {"72 hours of rest needs 5 days, less than 8",
         {restConstraint(T::minRestHours, 72, u"bob"_s)},
         RulePriorities(),
         8},
        {"300 hours of rest needs 15 days", {restConstraint(T::minRestHours, 300, u"bob"_s)}, RulePriorities(), 15},
        {"rule off, an agreed run of 12 days", {restConstraint(T::maxConsecutiveDays, 12)}, restRule(false), 12},
        {"rule off, an agreed rest of 300 hours", {restConstraint(T::minRestHours, 300)}, restRule(false), 15},
        {"a run adjustment below the rule changes nothing",
         {restConstraint(T::maxConsecutiveDays, 3)},
         withRun(10),
         10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The constraints are passed without choosing a worker, because the loaded range has to
        // serve everyone on the rota. A lower run limit for one worker therefore cannot shorten
        // it.
        EXPECT_EQ(E::contextReachDays(c.constraints, c.priorities), c.reach);
    }
}

TEST(RestPeriods, ALongRunLimitIsMeasurableWithinTheLoadedContext)
{
    // The screen loads `reach` days of rota on each side of the shown window; a run as long as the limit
    // allows must be visible from a shift at the window's edge.
    for (int limit : {14, 20, 31}) {
        SCOPED_TRACE(limit);
        // The limits tried are above the floor of 8 days, so the reach has to grow with the
        // setting for this test to pass.
        const RulePriorities priorities = restRule(true, {{u"maxConsecutiveDays"_s, DocValue(limit)}});
        const int reach = E::contextReachDays({}, priorities);
        const QDate windowStart(2025, 6, 2);
        RotaAssignments loaded;
        // Fills just the days that would be loaded. With a limit of 14 the reach is 14, and those
        // days plus the slot make a run of 15. One day less would count 14 and let the shift
        // through.
        for (int back = 1; back <= reach; ++back)
            loaded.insert(rotaTestSlot(windowStart.addDays(-back), u"Nine"_s), rotaTestWorker(u"ann"_s));
        // Uses the limits derived from the same priorities, so the loaded range and the check are
        // tested against one setting.
        const E::RestLimits limits = E::effectiveRestLimits(priorities, {});
        EXPECT_EQ(restCheck(loaded, windowStart, u"Nine"_s, limits.maxConsecutiveDays, limits.minRestHours),
                  QString::number(limit + 1) + u" consecutive working days (max "_s + QString::number(limit) + u")"_s);
    }
}

} // namespace TAVRIN_UNIT
} // namespace
