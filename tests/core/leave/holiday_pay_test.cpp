// Holiday pay arithmetic: 52 paid weeks, zero-pay weeks skipped for earlier ones, a 30-week starter, no
// pay at all, a record spanning weeks split in whole pence with its total kept, unpriced hours, the
// leave's length in either unit, one rounding of half a penny away from zero, and the method chosen.
#include "app/services/core/leave/holiday_pay.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace {
namespace TAVRIN_UNIT {

// The leave starts on Monday 6 April 2026; week k before it runs from Monday to Sunday.
const QDate kHolidayLeave(2026, 4, 6);

// Each record fills exactly one Monday to Sunday week, so none is split. For 0 weeks back it ends
// on Sunday 5 April and starts on Monday 30 March; for 1 it ends on 29 March. No pence means hours
// that could not be priced, which is not the same as zero pay.
HolidayPayPayRecord holidayWeekRecord(int weeksBack, std::optional<qint64> pence, qint64 minutes = 2250)
{
    HolidayPayPayRecord r;
    r.id = QStringLiteral("p%1").arg(weeksBack);
    r.periodEnd = kHolidayLeave.addDays(-7 * weeksBack - 1);
    r.periodStart = r.periodEnd.addDays(-6);
    r.grossPence = pence;
    r.minutes = minutes;
    r.days = 5;
    return r;
}

// The leave runs Monday to Friday, and five paid days make one week, so the averaged figure equals
// one average week unless a test asks for another amount. The zero_hours type leads to the
// averaging method when none is requested.
HolidayPayInput holidayInput(QList<HolidayPayPayRecord> records, double paidDays = 5)
{
    HolidayPayInput in;
    in.leaveStart = kHolidayLeave;
    in.leaveEnd = kHolidayLeave.addDays(4);
    in.paidAmount = paidDays;
    in.payRecords = std::move(records);
    in.employmentType = QStringLiteral("zero_hours");
    return in;
}

// When from is 0, the position in the list equals the number of weeks back, and the tests below
// use that to change a given week by index.
QList<HolidayPayPayRecord> holidayWeeks(int from, int count, qint64 pence)
{
    QList<HolidayPayPayRecord> out;
    for (int k = from; k < from + count; ++k)
        out << holidayWeekRecord(k, pence);
    return out;
}

TEST(HolidayPay, TheReferencePeriodCountsPaidWeeksBackFromTheLeave)
{
    struct Case
    {
        const char *what;
        QList<HolidayPayPayRecord> records;
        int used, zero, unknown, noRate;
        const char *status;
        bool exhausted;
        std::optional<qint64> average;
        QDate windowStart;
    };
    // Of 60 weeks three are set to zero pay, so the count has to reach back 55 weeks to find 52
    // paid ones.
    QList<HolidayPayPayRecord> withGaps = holidayWeeks(0, 60, 50000);
    for (int k : {1, 2, 3})
        withGaps[k].grossPence = 0;
    // The week just before the leave has hours but no price. It is counted apart and kept out of
    // the average, which stays at 40000 over the other nine.
    QList<HolidayPayPayRecord> unpriced = holidayWeeks(0, 10, 40000);
    unpriced[0].grossPence.reset();
    // The search stops at 104 weeks, and whenever it is exhausted the four counts add up to that:
    // 30 + 74, or 9 + 94 + 1. Weeks without a record are unknown, not zero pay, and do not lower
    // the average: 30 weeks at 30000 still average 30000.
    const std::vector<Case> cases = {
        {"52 paid weeks", holidayWeeks(0, 60, 50000), 52, 0, 0, 0, "complete", false, 50000,
         kHolidayLeave.addDays(-7 * 52)},
        {"3 zero-pay weeks skipped for earlier ones", withGaps, 52, 3, 0, 0, "complete", false, 50000,
         kHolidayLeave.addDays(-7 * 55)},
        {"a 30-week starter", holidayWeeks(0, 30, 30000), 30, 0, 74, 0, "partial", true, 30000,
         kHolidayLeave.addDays(-7 * 104)},
        {"no pay at all", {}, 0, 0, 104, 0, "noData", true, std::nullopt, kHolidayLeave.addDays(-7 * 104)},
        {"hours without a rate", unpriced, 9, 0, 94, 1, "partial", true, 40000, kHolidayLeave.addDays(-7 * 104)},
    };
    for (const Case &c : cases) {
        const HolidayPayFigures f = computeHolidayPay(holidayInput(c.records));
        EXPECT_EQ(f.weeksUsed, c.used) << c.what;
        EXPECT_EQ(f.weeksZeroPay, c.zero) << c.what;
        EXPECT_EQ(f.weeksUnknown, c.unknown) << c.what;
        EXPECT_EQ(f.weeksNoRate, c.noRate) << c.what;
        EXPECT_EQ(f.status, QString::fromLatin1(c.status)) << c.what;
        EXPECT_EQ(f.windowExhausted, c.exhausted) << c.what;
        EXPECT_EQ(f.averageWeeklyPayPence, c.average) << c.what;
        EXPECT_EQ(f.windowStart, c.windowStart) << c.what;
        // The window ends on the day before the leave starts, here a Sunday, whatever the pay
        // history holds.
        EXPECT_EQ(f.windowEnd, QDate(2026, 4, 5)) << c.what;
        EXPECT_EQ(f.weeksTarget, 52);
        // Five days of leave is one week: the averaged figure is one average week.
        EXPECT_EQ(f.averagedHolidayPayPence, c.average) << c.what;
    }
}

TEST(HolidayPay, ARecordSpanningWeeksIsSplitByItsDaysKeepingItsTotal)
{
    // Fourteen days over two weeks give 500.5p each, which whole pence can't hold. The nearer week
    // gets 501 and the earlier one 500, so nothing is lost; rounding each share separately could
    // make 1002.
    HolidayPayPayRecord fortnight;
    fortnight.id = QStringLiteral("fortnight");
    fortnight.periodStart = kHolidayLeave.addDays(-14);
    fortnight.periodEnd = kHolidayLeave.addDays(-1);
    fortnight.grossPence = 1001;
    fortnight.minutes = 901;
    fortnight.days = 10;
    // A 17-day record over parts of three weeks.
    HolidayPayPayRecord month;
    // The 17 days fall as seven in week 2, seven in week 3 and three in week 4, counting back from
    // the leave with the nearest week as 0.
    month.id = QStringLiteral("month");
    month.periodStart = kHolidayLeave.addDays(-31);
    month.periodEnd = kHolidayLeave.addDays(-15);
    month.grossPence = 99999;
    month.minutes = 6000;
    month.days = 12;
    const HolidayPayFigures f = computeHolidayPay(holidayInput({fortnight, month}));
    // The checks below read up to index 4, so at least five weeks must be present.
    ASSERT_GE(f.weeks.size(), 5);
    EXPECT_EQ(f.weeks[0].pence + f.weeks[1].pence, 1001) << "total kept";
    EXPECT_EQ(f.weeks[0].pence, 501);
    EXPECT_EQ(f.weeks[1].pence, 500);
    EXPECT_EQ(f.weeks[0].minutes + f.weeks[1].minutes, 901);
    qint64 monthPence = 0;
    for (int k = 2; k < 5; ++k)
        monthPence += f.weeks[k].pence;
    EXPECT_EQ(monthPence, 99999);
    // Integer division cuts the share down: 299997 / 17 is 17646.88, so the earliest week holds
    // 17646 and the rest of the pence go to the later weeks.
    EXPECT_EQ(f.weeks[4].pence, 99999 * 3 / 17) << "its first three days";
    EXPECT_EQ(f.totalReferencePayPence, 1001 + 99999);
    EXPECT_EQ(f.sourcePayRecordIds, (QStringList{QStringLiteral("fortnight"), QStringLiteral("month")}));
}

TEST(HolidayPay, PenceAreRoundedOnceHalvesAwayFromZero)
{
    // Two paid weeks of 10000 and 10001: an average of 10000.5 a week.
    QList<HolidayPayPayRecord> records = {holidayWeekRecord(0, 10000), holidayWeekRecord(1, 10001)};
    struct Case
    {
        const char *what;
        double paidDays;
        qint64 averaged;
    };
    // The multiplication has to use the unrounded average. Three weeks give 30001.5 and so 30002,
    // where the rounded 10001 would give 30003; half a week gives 5000, where the rounded average
    // would give 5000.5 and so 5001.
    const std::vector<Case> cases = {
        {"one week", 5, 10001},     // 10000.5 up
        {"half a week", 2.5, 5000}, // 5000.25 down
        {"three weeks", 15, 30002}, // 30001.5 up, not 3 x 10001
        {"no leave", 0, 0},
    };
    for (const Case &c : cases) {
        const HolidayPayFigures f = computeHolidayPay(holidayInput(records, c.paidDays));
        EXPECT_EQ(f.averagedHolidayPayPence, c.averaged) << c.what;
        // The weekly average that is reported is itself rounded and does not depend on how much
        // leave is taken.
        EXPECT_EQ(f.averageWeeklyPayPence, 10001) << c.what;
    }
    // Away from zero means that a negative half goes down to -3; rounding halves upward would give
    // -2.
    EXPECT_EQ(holidayPayRoundPence(-2.5), -3);
    EXPECT_EQ(holidayPayRoundPence(2.4999), 2);
}

TEST(HolidayPay, TheContractedFigureAndTheMethod)
{
    // An empty method asks for one to be derived from the employment type, and the source tells
    // which of the two happened. The figure is empty when the chosen method can't produce one.
    struct Case
    {
        const char *what;
        QString unit;
        double paid;
        std::optional<QString> method;
        QString employmentType;
        std::optional<qint64> contracted; ///< holiday pay by contracted hours
        QString chosen;
        QString source;
        std::optional<qint64> figure;
    };
    // 7.5 contracted hours at 1001p: 7507.5p a week.
    const std::vector<Case> cases = {
        {"a week in days", QStringLiteral("days"), 5, std::nullopt, QStringLiteral("permanent"), 7508,
         QStringLiteral("contracted"), QStringLiteral("derived"), 7508},
        {"a week in hours", QStringLiteral("hours"), 7.5, std::nullopt, QStringLiteral("fixed_term"), 7508,
         QStringLiteral("contracted"), QStringLiteral("derived"), 7508},
        {"two days, once rounded", QStringLiteral("days"), 2, std::nullopt, QStringLiteral("permanent"), 3003,
         QStringLiteral("contracted"), QStringLiteral("derived"), 3003},
        {"zero hours averages, no history: no figure", QStringLiteral("days"), 5, std::nullopt,
         QStringLiteral("zero_hours"), 7508, QStringLiteral("averaged_52_week"), QStringLiteral("derived"),
         std::nullopt},
        {"a method asked for", QStringLiteral("days"), 5, QStringLiteral("contracted"), QStringLiteral("bank"), 7508,
         QStringLiteral("contracted"), QStringLiteral("requested"), 7508},
    };
    for (const Case &c : cases) {
        // There are no pay records, so the averaging side has nothing to offer and each figure
        // found must come from the contracted hours.
        HolidayPayInput in = holidayInput({}, c.paid);
        in.unit = c.unit;
        in.contractedWeeklyHours = 7.5;
        in.hourlyRatePence = 1001;
        in.method = c.method;
        in.employmentType = c.employmentType;
        const HolidayPayFigures f = computeHolidayPay(in);
        EXPECT_EQ(f.contractedWeeklyPayPence, 7508) << c.what;
        EXPECT_EQ(f.contractedHolidayPayPence, c.contracted) << c.what;
        EXPECT_EQ(f.method, c.chosen) << c.what;
        EXPECT_EQ(f.methodSource, c.source) << c.what;
        EXPECT_EQ(f.holidayPayPence, c.figure) << c.what;
    }
    // Hours without contracted hours give no length of leave, so no figure either way.
    HolidayPayInput hours = holidayInput({holidayWeekRecord(0, 5000)}, 7.5);
    hours.unit = QStringLiteral("hours");
    const HolidayPayFigures none = computeHolidayPay(hours);
    EXPECT_FALSE(none.leaveWeeks);
    EXPECT_FALSE(none.averagedHolidayPayPence);
    EXPECT_FALSE(none.holidayPayPence);
}

} // namespace TAVRIN_UNIT
} // namespace
