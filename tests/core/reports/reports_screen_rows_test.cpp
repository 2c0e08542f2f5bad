/*
 * Hand-built rota, timesheet, staff and breach records are passed through the row builders, and
 * the resulting rows are compared with the expected text. Hours travel in stages: timesheet
 * minutes are summed per worker, joined with the rota's slots into typed rows, and those rows then
 * feed both the printed table and the CSV records. Leave balances also go through typed rows
 * before printing, while breaches go straight from record to either rendering. The small builders
 * at the top fill in fixed values that the expectations rely on, and the tests share no state.
 */
#include "app/services/core/reports/reports_screen_rows.h"

#include "app/models/attendance/timesheet_records.h"
#include "app/models/shift_pattern.h"
#include "app/models/worker_checks/workplace_adjustment_records.h"
#include "tests/support/record_builders.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using reportsrows::HoursWorkedRow;
using reportsrows::LeaveBalanceRow;

namespace {

ShiftPattern pattern(const QString &id, const QString &start, const QString &end, const QString &type = u"standard"_s)
{
    return ShiftPattern({.id = id, .name = id, .startTime = start, .endTime = end, .shiftType = type});
}

TimesheetPeriod sheet(const QString &staffId, qint64 payableMinutes, std::optional<QString> name = std::nullopt)
{
    TimesheetPeriod p;
    p.id = u"ts-"_s + staffId;
    p.staffId = staffId;
    p.staffName = std::move(name);
    p.payableMinutes = payableMinutes;
    p.status = TimesheetStatus::approved;
    return p;
}

// The constraint and the breach type differ, so the printed label shows which of the two was used.
AdjustmentBreach breach(const QString &id, bool overridden, std::optional<QString> reason = std::nullopt)
{
    AdjustmentBreach b;
    b.id = id;
    b.staffId = u"staff-"_s + id;
    b.staffName = u"Ann Lee"_s;
    b.constraintType = u"no_night_shifts"_s;
    b.breachType = u"max_weekly_hours"_s;
    b.detectedAt = QDateTime(QDate(2025, 3, 4), QTime(21, 5));
    b.wasOverridden = overridden;
    b.overrideReason = std::move(reason);
    return b;
}

} // namespace

TEST(ReportsScreenRows, HoursWorkedRowsSumEachWorkersSlotsAndTheirPayableHours)
{
    const QList<ShiftPattern> patterns = {pattern(u"day"_s, u"08:00"_s, u"16:00"_s),
                                          pattern(u"night"_s, u"22:00"_s, u"07:00"_s),
                                          pattern(u"standby"_s, u"09:00"_s, u"17:00"_s, u"standby"_s)};
    const QList<EmployeeModel> staff = {testsupport::employee(u"e1"_s, u"bea"_s),
                                        testsupport::employee(u"e2"_s, u"Ann"_s, u"Senior"_s),
                                        testsupport::employee(u"e3"_s, u"Cal"_s)};
    // A key joins a prefix, the date and the pattern id, and may end in a slot number: day_1 is a
    // second slot of the same shift, which gives e1 8 hours.
    RotaAssignments rota;
    rota.insert(u"c1_2026-03-02_day"_s, staff[1]);
    rota.insert(u"c1_2026-03-02_day_1"_s, staff[0]);
    rota.insert(u"c2_2026-03-03_night"_s, staff[1]);
    // Standby hours are left out of the scheduled figure: e2 comes to 16.5 below, not 24.5.
    rota.insert(u"c2_2026-03-04_standby"_s, staff[1]);
    // An unfilled slot adds hours to nobody, so e3 stays at 0.
    rota.insert(u"c2_2026-03-05_day"_s, std::nullopt);
    // Minutes of unpaid break by pattern id. The night shift crosses midnight, so it is 9 hours
    // less 30 minutes, or 8.5; the day pattern has no entry and counts its full 8.
    const QMap<QString, int> breaks = {{u"night"_s, 30}};
    // Minutes are added up under the id the callback returns, so the two s1 sheets give e1 300 +
    // 180 = 480 minutes, or 8 hours. Ids the callback doesn't know pass through unchanged and
    // later become rows without a role.
    const reportsrows::PayableHours payable =
        reportsrows::sumPayableHours({sheet(u"s2"_s, 450), sheet(u"s1"_s, 300), sheet(u"s1"_s, 180),
                                      sheet(u"s9"_s, 60, u" Dee "_s), sheet(u"s8"_s, 30)},
                                     [](const QString &id) {
                                         return id == u"s1"_s ? u"e1"_s : id == u"s2"_s ? u"e2"_s : id;
                                     });

    const QList<HoursWorkedRow> rows = reportsrows::buildHoursWorkedRows(breaks, staff, payable, rota, patterns);
    // Upper case before lower case; timesheets matching no employee get rows of their own.
    const QList<HoursWorkedRow> expected = {
        {u"e2"_s, u"Ann"_s, u"Senior"_s, 8 + 8.5, 7.5}, {u"e3"_s, u"Cal"_s, u"Carer"_s, 0, std::nullopt},
        {u"s9"_s, u"Dee"_s, QString(), 0, 1.0},         {u"s8"_s, u"Unknown staff member"_s, QString(), 0, 0.5},
        {u"e1"_s, u"bea"_s, u"Carer"_s, 8, 8.0},
    };
    // Order is part of the comparison. e3 has no timesheet and so holds no value rather than 0,
    // and the name on the s9 sheet loses its surrounding spaces.
    EXPECT_EQ(rows, expected);

    // The total skips missing payable figures: 7.5 + 1 + 0.5 + 8 = 17, beside 16.5 + 8 = 24.5
    // scheduled. The missing one prints as a dash, which keeps it apart from a real zero.
    EXPECT_EQ(reportsrows::buildHoursWorkedReportRows(rows),
              (QList<ReportRow>{{u"Ann"_s, u"Senior"_s, u"16.5"_s, u"7.5"_s},
                                {u"Cal"_s, u"Carer"_s, u"0"_s, u"—"_s},
                                {u"Dee"_s, QString(), u"0"_s, u"1"_s},
                                {u"Unknown staff member"_s, QString(), u"0"_s, u"0.5"_s},
                                {u"bea"_s, u"Carer"_s, u"8"_s, u"8"_s},
                                {u"Grand Total"_s, QString(), u"24.5"_s, u"17"_s}}));
    EXPECT_TRUE(reportsrows::buildHoursWorkedReportRows({}).isEmpty());
}

TEST(ReportsScreenRows, HoursWorkedGrandTotalsAndFigures)
{
    struct Case
    {
        const char *name;
        QList<HoursWorkedRow> rows;
        QString scheduled;
        QString payable;
    };
    // One known payable figure is enough for a numeric total; the dash appears just when no row
    // has one. Whole hours print without a decimal, so 480 / 60.0 gives 8 and 450 / 60.0 gives
    // 7.5.
    const QList<Case> cases = {
        {"no payable hours anywhere", {{u"a"_s, u"A"_s, {}, 7.5, {}}, {u"b"_s, u"B"_s, {}, 8, {}}}, u"15.5"_s, u"—"_s},
        {"one row with payable hours", {{u"a"_s, u"A"_s, {}, 0, 8.0}, {u"b"_s, u"B"_s, {}, 4, {}}}, u"4"_s, u"8"_s},
        {"450 minutes", {{u"a"_s, u"A"_s, {}, 0, 450 / 60.0}}, u"0"_s, u"7.5"_s},
        {"480 minutes", {{u"a"_s, u"A"_s, {}, 0, 480 / 60.0}}, u"0"_s, u"8"_s},
    };
    for (const Case &c : cases) {
        const ReportRow total = reportsrows::buildHoursWorkedReportRows(c.rows).constLast();
        EXPECT_EQ(total, (ReportRow{u"Grand Total"_s, QString(), c.scheduled, c.payable})) << c.name;
    }
}

TEST(ReportsScreenRows, HoursWorkedCsvEndsWithAnEmptyRecordAndTheNote)
{
    const QList<HoursWorkedRow> rows = {{u"a"_s, u"Ann"_s, u"Carer"_s, 7.5, std::nullopt}};
    const QList<CsvRow> csv = reportsrows::hoursWorkedCsvRows(rows, false);
    // One worker, the total, a blank record and the note. ASSERT stops the test here on a wrong
    // size, since the lines below index into the list.
    ASSERT_EQ(csv.size(), 4);
    EXPECT_EQ(csv[0], (CsvRow{u"Ann"_s, u"Carer"_s, u"7.5"_s, u"—"_s}));
    EXPECT_EQ(csv[1], (CsvRow{u"Grand Total"_s, QString(), u"7.5"_s, u"—"_s}));
    EXPECT_EQ(csv[2], (CsvRow{QString(), QString(), QString(), QString()}));
    EXPECT_EQ(csv[3][0].toString(),
              u"Scheduled hours are taken from the rota and are net of the unpaid break. Payable hours come from "
              u"approved timesheets and may differ. \"—\" means no approved timesheet covers that person for this "
              u"period — not zero hours."_s);
    // With the flag set, a sentence is appended to the usual note, which stays in the fourth
    // record.
    EXPECT_TRUE(reportsrows::hoursWorkedCsvRows(rows, true)[3][0].toString().endsWith(
        u" Payable hours are incomplete: the server sent only part of the timesheets for this range."_s));
    // Timesheets not read (turned off, refused, failed): the note is a caveat naming why.
    EXPECT_EQ(reportsrows::hoursWorkedCsvRows(rows, false, u"Timesheets are off."_s)[3][0].toString(),
              u"Scheduled hours are taken from the rota and are net of the unpaid break. Payable hours could not be "
              u"read from the timesheets (Timesheets are off.), so every payable figure shows \"—\" — not zero "
              u"hours, and no total is given."_s);
}

TEST(ReportsScreenRows, LeaveBalances)
{
    const auto leave = [](const QString &id, const QString &name, double entitled, double carried, double taken,
                          const QString &status = u"Active"_s) {
        return testsupport::employee(id, name, u"Carer"_s, [&](EmployeeModel::Fields &f) {
            f.annualLeaveEntitlement = entitled;
            f.holidayCarriedOver = carried;
            f.holidayTaken = taken;
            f.contractStatus = status;
        });
    };
    // The status is compared without regard to case or outer spaces, so e3 counts as expired like
    // e6. The word must match as a whole: expiring and Suspended stay in the list.
    const QList<EmployeeModel> staff = {
        leave(u"e1"_s, u"Zoe"_s, 28, 2, 31.5),
        leave(u"e2"_s, u"Amy"_s, 20, 0, 12.5),
        leave(u"e3"_s, u"Bob"_s, 20, 0, 0, u" EXPIRED "_s),
        leave(u"e4"_s, u"Cid"_s, 0, 0, 0, u"expiring"_s),
        leave(u"e5"_s, u"Dot"_s, 10, 0, 0, u"Suspended"_s),
        leave(u"e6"_s, u"Eve"_s, 10, 0, 0, u"Expired"_s),
    };
    struct Case
    {
        const char *name;
        QString unit;
        bool includeExpired;
        QStringList names;
        QString wantUnit;
    };
    // The exact text hours selects hours, while Hours falls back to days. The names also show that
    // rows come out sorted, not in staff order.
    const QList<Case> cases = {
        {"expired hidden by default", u"days"_s, false, {u"Amy"_s, u"Cid"_s, u"Dot"_s, u"Zoe"_s}, u"days"_s},
        {"expired shown when asked",
         u"hours"_s,
         true,
         {u"Amy"_s, u"Bob"_s, u"Cid"_s, u"Dot"_s, u"Eve"_s, u"Zoe"_s},
         u"hours"_s},
        {"Hours with a capital gives days", u"Hours"_s, false, {u"Amy"_s, u"Cid"_s, u"Dot"_s, u"Zoe"_s}, u"days"_s},
    };
    for (const Case &c : cases) {
        const QList<LeaveBalanceRow> rows = reportsrows::buildLeaveBalanceRows(staff, c.unit, c.includeExpired);
        QStringList names;
        for (const LeaveBalanceRow &r : rows) {
            names << r.name;
            EXPECT_EQ(r.unit, c.wantUnit) << c.name;
        }
        EXPECT_EQ(names, c.names) << c.name;
    }
    const QList<ReportRow> printed =
        reportsrows::buildLeaveBalanceReportRows(reportsrows::buildLeaveBalanceRows(staff, u"days"_s, false));
    // The last column is what remains: 20 + 0 - 12.5 = 7.5.
    EXPECT_EQ(printed.first(), (ReportRow{u"Amy"_s, u"days"_s, u"20"_s, u"0"_s, u"12.5"_s, u"7.5"_s}));
    EXPECT_EQ(printed[1], (ReportRow{u"Cid"_s, u"days"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s}));
    // 28 + 2 - 31.5 is -1.5, and the remaining leave stops at 0 when printed.
    EXPECT_EQ(printed.last(), (ReportRow{u"Zoe"_s, u"days"_s, u"28"_s, u"2"_s, u"31.5"_s, u"0"_s}));
    EXPECT_EQ(reportsrows::leaveBalanceSubtitle(4, false), u"4 staff · excluding expired"_s);
    EXPECT_EQ(reportsrows::leaveBalanceSubtitle(6, true), u"6 staff · including expired"_s);
}

TEST(ReportsScreenRows, AdjustmentBreachesInTheirThreeRenderings)
{
    // Each missing field meets a different fallback: the staff id for the name, the breach type
    // for the constraint, and a dash in print for the time. The reason of three spaces is present
    // but blank.
    AdjustmentBreach bare = breach(u"b2"_s, false, u"   "_s);
    bare.detectedAt.reset();
    bare.staffName.reset();
    bare.constraintType.reset();
    const QList<AdjustmentBreach> list = {breach(u"b1"_s, true, u"Only cover available"_s), bare,
                                          breach(u"b3"_s, false)};
    EXPECT_EQ(reportsrows::buildAdjustmentBreachReportRows(list),
              (QList<ReportRow>{
                  {u"4 Mar 2025 21:05"_s, u"Ann Lee"_s, u"No night shifts"_s, u"Yes"_s, u"Only cover available"_s},
                  {u"-"_s, u"staff-b2"_s, u"Maximum weekly hours"_s, u"No - not recorded"_s, u"-"_s},
                  {u"4 Mar 2025 21:05"_s, u"Ann Lee"_s, u"No night shifts"_s, u"No - not recorded"_s, u"-"_s}}));
    // The CSV stays closer to the record: a year-first date, a plain No, an empty cell for a
    // missing time, and the blank reason with its three spaces where print shows a dash.
    const QList<CsvRow> csv = reportsrows::adjustmentBreachCsvRows(list);
    EXPECT_EQ(csv[0],
              (CsvRow{u"2025-03-04 21:05"_s, u"Ann Lee"_s, u"No night shifts"_s, u"Yes"_s, u"Only cover available"_s}));
    EXPECT_EQ(csv[1], (CsvRow{QString(), u"staff-b2"_s, u"Maximum weekly hours"_s, u"No"_s, u"   "_s}));
    EXPECT_EQ(csv[2][4].toString(), QString());
    EXPECT_EQ(reportsrows::breachDetectedText(bare), std::nullopt);
}

TEST(ReportsScreenRows, AdjustmentBreachCountsInWords)
{
    struct Case
    {
        qsizetype unrecorded;
        QString banner;
    };
    // Zero gives empty text, and one changes the verb as well as the noun.
    for (const Case &c :
         QList<Case>{{0, QString()},
                     {1, u"1 shift was rostered against an agreed adjustment with no reason recorded."_s},
                     {2, u"2 shifts were rostered against an agreed adjustment with no reason recorded."_s}})
        EXPECT_EQ(reportsrows::unrecordedBreachBanner(c.unrecorded), c.banner);

    const QDate from(2025, 3, 1), to(2025, 3, 31);
    const AdjustmentBreach yes = breach(u"y"_s, true, u"ok"_s);
    const AdjustmentBreach no = breach(u"n"_s, false);
    struct Subtitle
    {
        QList<AdjustmentBreach> list;
        QString text;
    };
    // The clause on missing reasons appears just when there are some: three overridden and one not
    // give 4 breaches, 1 with no reason. A period without breaches still gets its line.
    for (const Subtitle &c :
         QList<Subtitle>{{{}, u"1 Mar 2025 - 31 Mar 2025 · 0 breaches"_s},
                         {{yes}, u"1 Mar 2025 - 31 Mar 2025 · 1 breach"_s},
                         {{yes, yes, no, yes}, u"1 Mar 2025 - 31 Mar 2025 · 4 breaches, 1 with no reason recorded"_s}})
        EXPECT_EQ(reportsrows::adjustmentBreachSubtitle(from, to, c.list), c.text);
}

TEST(ReportsScreenRows, TheMonthOfADay)
{
    struct Case
    {
        QDate today;
        QDate first;
        QDate last;
        QString text;
    };
    // The dates cover a leap and a common February, a day that is already the first or last of its
    // month, and a December that must not slip into the next year.
    for (const Case &c :
         QList<Case>{{QDate(2026, 3, 15), QDate(2026, 3, 1), QDate(2026, 3, 31), u"1 Mar 2026 — 31 Mar 2026"_s},
                     {QDate(2028, 2, 15), QDate(2028, 2, 1), QDate(2028, 2, 29), u"1 Feb 2028 — 29 Feb 2028"_s},
                     {QDate(2027, 2, 1), QDate(2027, 2, 1), QDate(2027, 2, 28), u"1 Feb 2027 — 28 Feb 2027"_s},
                     {QDate(2026, 12, 31), QDate(2026, 12, 1), QDate(2026, 12, 31), u"1 Dec 2026 — 31 Dec 2026"_s}}) {
        const auto [first, last] = reportsrows::monthOf(c.today);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
        EXPECT_EQ(reportsrows::rangeText(first, last, u" — "_s), c.text);
    }
}
