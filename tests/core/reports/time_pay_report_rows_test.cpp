// The printed rows of timesheets, pay records and a timesheet's shift lines.
#include "app/models/attendance/timesheet_records.h"
#include "app/services/core/reports/time_pay_report_rows.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// The amounts print as 37h 30m, 1h 30m and 543.21 in the record's currency. The allowance stays
// unset, which is what gives the two-week record its dash.
PayRecord payFor(const QString &name, QDate start, QDate end)
{
    PayRecord r;
    r.staffName = name;
    r.periodStart = start;
    r.periodEnd = end;
    r.currency = u"GBP"_s;
    r.standardMinutes = 2250;
    r.overtimeMinutes = 90;
    r.grossPayPence = 54321;
    return r;
}

TEST(TimePayRows, MinutesAndMoneyAsAShiftLinePrintsThem)
{
    // A missing value prints a dash and a real zero prints 0m. Hours are not rolled into days, so
    // 1440 is 24h.
    const std::vector<std::pair<std::optional<qint64>, QString>> minutes = {
        {std::nullopt, u"-"_s}, {0, u"0m"_s}, {45, u"45m"_s}, {480, u"8h"_s}, {450, u"7h 30m"_s}, {1440, u"24h"_s}};
    for (const auto &[value, text] : minutes)
        EXPECT_EQ(entryMinutes(value), text) << (value ? *value : -1);

    // An empty code is treated as pounds and case is ignored. Other currencies show their code and
    // a space, with the minus sign ahead of both; pay records differ here and print the euro sign.
    const std::vector<std::tuple<QString, qint64, QString>> money = {{u"GBP"_s, 123456, u"£1,234.56"_s},
                                                                     {u"gbp"_s, 5, u"£0.05"_s},
                                                                     {QString(), 100, u"£1.00"_s},
                                                                     {u"eur"_s, 123456, u"EUR 1,234.56"_s},
                                                                     {u"USD"_s, -250, u"-USD 2.50"_s}};
    for (const auto &[currency, pence, text] : money)
        EXPECT_EQ(EntryMoneyFormat::forCurrency(currency).format(pence), text) << currency.toStdString();
}

TEST(TimePayRows, TimesheetRows)
{
    // Name and status are left unset, so this row shows the fallbacks: an unknown name and Draft.
    // Equal start and end dates print as one date.
    TimesheetPeriod oneDay;
    oneDay.periodStart = oneDay.periodEnd = QDate(2026, 3, 5);
    oneDay.scheduledMinutes = 480;
    oneDay.payableMinutes = 450;
    oneDay.varianceMinutes = -30;
    // The copy keeps the start date and the scheduled and payable minutes, so it has to be taken
    // after those are set.
    TimesheetPeriod week = oneDay;
    week.staffName = u"Ann Lee"_s;
    week.periodEnd = QDate(2026, 3, 11);
    week.status = TimesheetStatus::approved;
    week.varianceMinutes = 15;
    week.entriesNeedingAttention = 3;
    const QList<ReportRow> rows = buildTimesheetReportRows({oneDay, week});
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0],
              (ReportRow{u"Unknown staff member"_s, u"05 Mar"_s, u"Draft"_s, u"8h"_s, u"7h 30m"_s, u"-30m"_s, u"-"_s}));
    EXPECT_EQ(rows[1],
              (ReportRow{u"Ann Lee"_s, u"05 Mar - 11 Mar"_s, u"Approved"_s, u"8h"_s, u"7h 30m"_s, u"+15m"_s, u"3"_s}));
}

TEST(TimePayRows, PayRecordsOneSectionPerPeriodShorterFirst)
{
    // Both periods start on the same day, so the end date decides the order. The longer one is
    // passed first, which a builder keeping input order would fail.
    PayRecord longer = payFor(u"Ann Lee"_s, QDate(2026, 3, 1), QDate(2026, 3, 14));
    PayRecord noRate = payFor(u"Ben Cole"_s, QDate(2026, 3, 1), QDate(2026, 3, 7));
    noRate.grossPayPence.reset();
    noRate.allowancePence = 500; // no allowance is printed against a missing rate either way
    PayRecord sameWeek = payFor(QString(), QDate(2026, 3, 1), QDate(2026, 3, 7));
    sameWeek.staffName.reset();
    sameWeek.allowancePence = 1250;
    // Currency isn't part of the grouping: this euro record shares a section with a sterling one,
    // and its own row prints euros.
    sameWeek.currency = u"EUR"_s;
    const QList<PdfReportSection> sections = buildPayRecordSections({longer, noRate, sameWeek});
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(sections[0].title, u"01 Mar 2026 - 07 Mar 2026"_s);
    ASSERT_EQ(sections[0].rows.size(), 2); // the given order within a period
    EXPECT_EQ(sections[0].rows[0][0], u"Ben Cole"_s);
    EXPECT_EQ(sections[0].rows[0][3], u"No pay rate set"_s);
    EXPECT_EQ(sections[0].rows[1],
              (ReportRow{u"Unknown staff member"_s, u"37h 30m"_s, u"1h 30m"_s, u"€543.21"_s, u"€12.50"_s}));
    EXPECT_EQ(sections[1].title, u"01 Mar 2026 - 14 Mar 2026"_s);
    EXPECT_EQ(sections[1].rows[0][4], u"—"_s);
    EXPECT_TRUE(buildPayRecordSections({}).isEmpty());
}

TEST(TimePayRows, ShiftLinesByStartWithAdjustmentsVariancesAndReasons)
{
    // This later shift is passed first to show the sorting by start. A break of 0 prints 0m, while
    // the unset actual minutes print a dash.
    TimesheetEntry night;
    night.shiftStartsAt = QDateTime(QDate(2026, 3, 6), QTime(20, 0));
    night.shiftType = u"sleep_in"_s;
    night.scheduledMinutes = 720;
    night.breakMinutes = 0;
    night.unavailableReason = u"No check-out recorded"_s;
    TimesheetEntry day;
    day.shiftStartsAt = QDateTime(QDate(2026, 3, 5), QTime(8, 0));
    day.siteName = u"Rose House"_s;
    day.scheduledMinutes = 480;
    day.breakMinutes = 30;
    day.actualMinutes = 465;
    day.computedPayableMinutes = 435;
    // The adjusted cell joins these minutes with the date of the adjustment in the caller's
    // format, giving 6h (Mon 9 Mar 2026).
    day.adjustedMinutes = 360;
    day.adjustedAt = QDateTime(QDate(2026, 3, 9), QTime(9, 15));
    day.adjustmentReason = u"Left early"_s;
    day.unavailableReason = u"ignored while a reason of the office's own stands"_s;
    day.payableMinutes = 360;
    // This is 360 payable against 480 scheduled less the 30 minute break, or 360 - 450 = -90.
    day.varianceMinutes = -90;
    day.allowancePence = 2000;
    const QList<ReportRow> rows =
        buildTimesheetEntryRows({night, day}, u"ddd d MMM yyyy"_s, EntryMoneyFormat::forCurrency(u"GBP"_s));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (ReportRow{u"Thu 5 Mar 2026"_s, u"Rose House"_s, u"Standard"_s, u"8h"_s, u"30m"_s, u"7h 45m"_s,
                                  u"7h 15m"_s, u"6h (Mon 9 Mar 2026)"_s, u"6h"_s, u"1h 30m short"_s, u"£20.00"_s,
                                  u"Left early"_s}));
    EXPECT_EQ(rows[1], (ReportRow{u"Fri 6 Mar 2026"_s, u"-"_s, u"Sleep in"_s, u"12h"_s, u"0m"_s, u"-"_s, u"-"_s, u"-"_s,
                                  u"-"_s, u"-"_s, u"-"_s, u"No check-out recorded"_s}));

    // Column 9 holds the variance. A surplus gets a plus and zero gets no sign, while a shortfall
    // reads short where the timesheet rows print a minus.
    for (const auto &[variance, text] : std::vector<std::pair<qint64, QString>>{{15, u"+15m"_s}, {0, u"0m"_s}}) {
        day.varianceMinutes = variance;
        EXPECT_EQ(buildTimesheetEntryRows({day}, u"d MMM"_s, EntryMoneyFormat::forCurrency(u"GBP"_s))[0][9], text);
    }
}

} // namespace TAVRIN_UNIT
} // namespace
