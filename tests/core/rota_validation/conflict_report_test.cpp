/*
 * Tests two entry points of the rota rules engine: the weekly hours total of one worker, and the
 * conflict report built from a whole rota. Slot ids carry the client, the date or weekday, and the
 * pattern name as text, so each test steers the result mainly through the ids it writes. The hours
 * tests call the calculation directly with break minutes, while most report tests fill a shared
 * input struct and run it. The reports are then compared by message, slot id and order, so both
 * wording and sequence are part of what is checked.
 */
#include "app/services/core/rota/conflict_report.h"
#include "app/services/core/rota/weekly_hours.h"
#include "tests/core/rota_validation/validation_world.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
namespace E = RotaRulesEngine;

// GoogleTest finds this overload through the argument's type when an expectation fails, so it
// stays outside the unnamed namespace below. The severity is printed as its number.
void PrintTo(const SchedulerWarning &w, std::ostream *os)
{
    *os << w.staffName.toStdString() << " | " << w.message.toStdString() << " | " << w.slotId.toStdString() << " | "
        << int(w.severity);
}

namespace {
namespace TAVRIN_UNIT {

// The defaults keep a worker quiet in the hours checks: a minimum of 0 can't be undercut, and the
// one or two 8-hour shifts used here stay below 37.5 and 48. A test passes only the limits it
// wants to trip.
EmployeeModel reportWorker(const QString &id, double minHours = 0, double maxHours = 48, double contract = 37.5)
{
    EmployeeModel::Fields f;
    f.id = id;
    f.name = u"Name "_s + id;
    f.minHours = minHours;
    f.maxHours = maxHours;
    f.contractHours = contract;
    return EmployeeModel(std::move(f));
}

// Built once on first call and then shared by reference, so callers must not expect a fresh list.
// No pattern is named "Gone"; the weekly hours test relies on that to reach the 7-hour
// placeholder.
const QList<ShiftPattern> &reportPatterns()
{
    static const QList<ShiftPattern> patterns{
        rotaTestPattern(u"Early"_s, u"07:00"_s, u"15:00"_s),
        rotaTestPattern(u"Night"_s, u"20:00"_s, u"08:00"_s),
        rotaTestPattern(u"Standby"_s, u"09:00"_s, u"17:00"_s, u"standby"_s),
    };
    return patterns;
}

TEST(WeeklyHours, CalculateWeeklyHours)
{
    const EmployeeModel w1 = reportWorker(u"w1"_s);
    const EmployeeModel w2 = reportWorker(u"w2"_s);
    const RotaAssignments rota{
        {u"c1_2025-03-03_Early"_s, w1},   // 8h in the week of 3 Mar
        {u"c1_2025-03-09_Early_1"_s, w1}, // 8h, the week's last day
        {u"c1_2025-03-10_Early"_s, w1},   // 8h, the next week
        {u"c2_2025-03-04_Gone"_s, w1},    // placeholder pattern: 7h
        {u"c2_2025-03-05_Standby"_s, w1}, // standby counts 0
        {u"c1_Tue_Early"_s, w1},          // no date: counted in every week
        {u"c1_2025-03-05"_s, w1},         // too short: never counted
        {u"c1_2025-03-04_Early"_s, w2},   {u"c1_2025-03-06_Early"_s, std::nullopt},
    };
    // An Early shift runs 8 hours, so a 30-minute break leaves 7.5. The Gone slot has no entry
    // here and stays at 7.
    const QMap<QString, int> breaks{{u"Early"_s, 30}};
    const struct
    {
        const char *name;
        std::optional<QDate> week;
        double hours;
    } cases[] = {
        {"WholeRota", std::nullopt, 7.5 * 4 + 7},
        {"WeekOfThirdMarch", QDate(2025, 3, 3), 7.5 * 3 + 7},
        {"NextWeek", QDate(2025, 3, 10), 7.5 * 2},
        {"EmptyWeekStillCountsTheUndatedSlot", QDate(2025, 4, 7), 7.5},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(E::calculateWeeklyHours(breaks, u"w1"_s, rota, reportPatterns(), c.week), c.hours) << c.name;
    EXPECT_DOUBLE_EQ(E::calculateWeeklyHours(breaks, u"nobody"_s, rota, reportPatterns()), 0.0);
}

TEST(WeeklyHours, SlotDatesCountAsQDateReadsThem)
{
    // The date part of a slot id is read in place when plain; every other text must land in the same week
    // (or in every week, unread) as QDate::fromString puts it.
    const QDate week(2025, 3, 3);
    const QMap<QString, int> breaks{{u"Early"_s, 30}};
    for (const QString &date :
         {u"2025-03-04"_s, u"2025-03-10"_s, u"2025-02-30"_s, u"2025-13-01"_s, u"0000-03-04"_s, u"2025-3-04"_s,
          u"2025-03-4"_s, u"2025/03/04"_s, u"\uFF12\uFF10\uFF12\uFF15-03-04"_s, u"20250304xx"_s, QString()}) {
        const QDate read = QDate::fromString(date, u"yyyy-MM-dd"_s);
        // The expectation comes from QDate itself, not from a fixed table. For instance,
        // 2025-03-10 is valid but one day past the week, so it gives 0, while 2025-02-30 is no
        // real date and so counts in every week.
        const bool counted = !read.isValid() || (read >= week && read < week.addDays(7));
        // The second form adds further parts after the pattern name, which must change neither the
        // date nor the pattern that is read.
        for (const QString &slot : QStringList{u"c1_"_s + date + u"_Early"_s, u"c1_"_s + date + u"_Early_2_x"_s}) {
            const RotaAssignments rota{{slot, reportWorker(u"w1"_s)}};
            EXPECT_DOUBLE_EQ(E::calculateWeeklyHours(breaks, u"w1"_s, rota, reportPatterns(), week), counted ? 7.5 : 0)
                << slot.toStdString();
        }
    }
}

TEST(WeeklyHours, NightAcrossTheSpringClockChange)
{
    const RotaAssignments rota{{u"c1_2025-03-29_Night"_s, reportWorker(u"w1"_s)}};
    // 20:00 to 08:00 is 12 hours on the clock. The night loses one hour to the change on 30 March
    // and another to the 60-minute break, leaving 10.
    EXPECT_DOUBLE_EQ(E::calculateWeeklyHours({{u"Night"_s, 60}}, u"w1"_s, rota, reportPatterns()), 10.0);
}

// Holds the inputs that the report tests vary; the rest are passed empty. A test can change a
// field and call run() again, as it is const and builds its report from the current values. No
// break minutes are passed, so an Early shift counts 8.0 hours here, not 7.5.
struct ReportInputs
{
    QList<ServiceUserModel> clients{validationClient(u"c1"_s)};
    RotaAssignments context;
    RotaAssignments current;
    QList<PriorityConfig> configs;
    QList<EmployeeModel> workers;
    QList<TrainingModel> trainings;
    QDate weekStart{2025, 3, 3};

    QList<SchedulerWarning> run() const
    {
        return E::computeConflicts({}, trainings, {}, {}, clients, {}, context, configs, {}, current, reportPatterns(),
                                   {}, workers, {}, weekStart);
    }
};

TEST(ConflictReport, AssignmentFindingsComeFirstInRotaOrderThenHoursByWorkerAndWeek)
{
    ReportInputs in;
    // Takes the fields of a finished model, changes the one that matters and builds a new model
    // from them.
    EmployeeModel::Fields suspended = reportWorker(u"w2"_s).fields();
    suspended.contractStatus = u"Suspended"_s;
    const EmployeeModel w1 = reportWorker(u"w1"_s, 16);
    const EmployeeModel w2(suspended);
    in.workers = {w2, w1};
    // The two shifts of w1 overlap, so each slot gets its own finding. They also add up to exactly
    // 16 hours, which meets the minimum in the first week; only the second week, with 0 hours,
    // falls under it. The unassigned slot yields nothing.
    in.current = {
        {u"c1_2025-03-04_Early"_s, w1},
        {u"c2_2025-03-04_Early"_s, w1}, // the same shift at a client that is no longer listed
        {u"c1_2025-03-11_Early"_s, w2},
        {u"c1_2025-03-12_Early"_s, std::nullopt},
    };
    // Slot-id order: c1_2025-03-04, c1_2025-03-11, then c2_2025-03-04.
    const QList<SchedulerWarning> expected{
        {u"Name w1"_s, u"Conflict: Busy on another shift"_s, u"c1_2025-03-04_Early"_s, ValidationSeverity::block},
        {u"Name w2"_s, u"P1 Block: Contract Suspended"_s, u"c1_2025-03-11_Early"_s, ValidationSeverity::block},
        {u"Name w1"_s, u"Conflict: Busy on another shift"_s, u"c2_2025-03-04_Early"_s, ValidationSeverity::block},
        // w2 has 8h in the second week and none in the first: both are within their limits (min 0).
        {u"Name w1"_s, u"P4: Under Min Hours (0.0 < 16.0) — week of 10 Mar"_s, QString(), ValidationSeverity::warning},
    };
    EXPECT_EQ(in.run(), expected);
}

TEST(ConflictReport, HoursFindings)
{
    // Each worker gets at most one hours finding, with the minimum tested ahead of the maximum and
    // the maximum ahead of the contract. This one works 8 hours, which is also above the contract
    // of 5, yet only the minimum is reported.
    const EmployeeModel under = reportWorker(u"u"_s, 16, 10, 5); // under the minimum only, though above the rest
    const EmployeeModel over = reportWorker(u"o"_s, 0, 15.5, 10);
    const EmployeeModel above = reportWorker(u"a"_s, 0, 48, 15.9);
    // Equal is not above: 16 hours against a contract of 16 gives no finding.
    const EmployeeModel exact = reportWorker(u"e"_s, 0, 48, 16);
    RotaAssignments rota;
    for (const EmployeeModel *w : {&under, &over, &above, &exact}) {
        // The worker id at the end keeps the keys distinct. Without it, each insert would replace
        // the previous worker's shift.
        rota.insert(u"c1_2025-03-04_Early_"_s + w->id(), *w);
        rota.insert(u"c1_2025-03-05_Early_"_s + w->id(), *w);
    }
    rota.remove(u"c1_2025-03-05_Early_u"_s);
    ReportInputs in;
    in.current = rota;
    in.workers = {under, over, above, exact};
    const QStringList expected{
        u"P4: Under Min Hours (8.0 < 16.0)"_s,
        u"P5: Over Max Hours (16.0 > 15.5)"_s,
        u"P6: Above Contract (16.0 > 15.9)"_s,
    };
    QStringList messages;
    for (const SchedulerWarning &w : in.run()) {
        EXPECT_TRUE(w.slotId.isEmpty());
        EXPECT_EQ(w.severity, ValidationSeverity::warning);
        messages << w.message;
    }
    EXPECT_EQ(messages, expected);

    // With all three switches off, the same rota that gave three findings must give none.
    in.configs = {validationSwitch(u"min_hours"_s, false), validationSwitch(u"max_hours"_s, false),
                  validationSwitch(u"contract_target"_s, false)};
    EXPECT_TRUE(in.run().isEmpty());
}

// The suffix appears only when more than one week is reported. The week of weekStart is reported
// even without shifts, as the 0.0 line for 3 March shows, but an empty week between two used ones
// is not: 10 March is missing from the second case. A weekday key limits the report to the first
// week, so the shift on 18 March adds no line.
TEST(ConflictReport, WeekBuckets)
{
    const EmployeeModel w1 = reportWorker(u"w1"_s, 10);
    const struct
    {
        const char *name;
        RotaAssignments current;
        QStringList messages;
    } cases[] = {
        {"OneWeekHasNoSuffix", {{u"c1_2025-03-05_Early"_s, w1}}, {u"P4: Under Min Hours (8.0 < 10.0)"_s}},
        {"EachWeekSuffixed",
         {{u"c1_2025-03-05_Early"_s, w1}, {u"c1_2025-03-18_Early"_s, w1}},
         {u"P4: Under Min Hours (8.0 < 10.0) — week of 3 Mar"_s,
          u"P4: Under Min Hours (8.0 < 10.0) — week of 17 Mar"_s}},
        {"WeekBeforeTheStart",
         {{u"c1_2025-03-02_Early"_s, w1}},
         {u"P4: Under Min Hours (8.0 < 10.0) — week of 24 Feb"_s,
          u"P4: Under Min Hours (0.0 < 10.0) — week of 3 Mar"_s}},
        {"WeekdayKeyKeepsTheFirstWeekOnly",
         {{u"c1_Wed_Early"_s, w1}, {u"c1_2025-03-18_Early"_s, w1}},
         {u"P4: Under Min Hours (8.0 < 10.0)"_s}},
    };
    for (const auto &c : cases) {
        ReportInputs in;
        in.current = c.current;
        in.workers = {w1};
        QStringList messages;
        for (const SchedulerWarning &w : in.run())
            if (w.slotId.isEmpty())
                messages << w.message;
        EXPECT_EQ(messages, c.messages) << c.name;
    }
}

TEST(ConflictReport, WeeklyHoursReachTheAdjustmentCheck)
{
    // The weekly total of the slot's own week, context included, feeds the weekly-hours adjustment.
    AdjustmentConstraint::Fields f;
    f.id = u"a"_s;
    f.staffId = u"w1"_s;
    f.constraintType = u"max_weekly_hours"_s;
    f.numericValue = 10;
    const EmployeeModel w1 = reportWorker(u"w1"_s);
    const RotaAssignments context{{u"c1_2025-03-03_Early"_s, w1}};
    // The shift on 6 March shares its week with the context shift, so 8 + 8 = 16 exceeds the
    // agreed 10. The one on 12 March stands alone in its week at 8 and passes.
    const RotaAssignments current{{u"c1_2025-03-06_Early"_s, w1}, {u"c1_2025-03-12_Early"_s, w1}};
    const QList<SchedulerWarning> report =
        E::computeConflicts({AdjustmentConstraint(f)}, {}, {}, {}, {validationClient(u"c1"_s)}, {}, context, {}, {},
                            current, reportPatterns(), {}, {}, {}, QDate(2025, 3, 3));
    // Must stop the test on a mismatch, because the lines after it index the first element.
    ASSERT_EQ(report.size(), 1);
    EXPECT_EQ(report[0].slotId, u"c1_2025-03-06_Early"_s);
    EXPECT_TRUE(report[0].message.startsWith(u"P1 Block: Agreed adjustment — "_s)) << report[0].message.toStdString();
}

} // namespace TAVRIN_UNIT
} // namespace
