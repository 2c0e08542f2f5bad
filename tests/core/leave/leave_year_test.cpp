// Leave years under each zone of the layer: the window holding a day for start months 1, 3 and 4, a
// leap day, the day the record duty begins, clock-change days, the previous completed year, and the
// calendar day of a date-time taken on the machine's clock.
#include "app/services/core/leave/leave_year.h"
#include "tests/support/qt_printers.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {
namespace TAVRIN_UNIT {

TEST(LeaveYear, TheWindowHoldingADayStartsOnTheFirstOfTheStartMonth)
{
    struct Case
    {
        QDate day;
        int startMonth;
        QDate start;
        QDate end;
    };
    const std::vector<Case> cases = {
        {QDate(2026, 3, 15), 4, QDate(2025, 4, 1), QDate(2026, 3, 31)},
        {QDate(2026, 4, 1), 4, QDate(2026, 4, 1), QDate(2027, 3, 31)},
        {QDate(2026, 4, 6), 4, QDate(2026, 4, 1), QDate(2027, 3, 31)},
        {QDate(2026, 1, 1), 1, QDate(2026, 1, 1), QDate(2026, 12, 31)},
        {QDate(2026, 12, 31), 1, QDate(2026, 1, 1), QDate(2026, 12, 31)},
        {QDate(2027, 3, 1), 3, QDate(2027, 3, 1), QDate(2028, 2, 29)},
        {QDate(2028, 2, 29), 3, QDate(2027, 3, 1), QDate(2028, 2, 29)},
        {QDate(2028, 3, 1), 3, QDate(2028, 3, 1), QDate(2029, 2, 28)},
        {QDate(2025, 3, 30), 4, QDate(2024, 4, 1), QDate(2025, 3, 31)},  // clocks go forward
        {QDate(2025, 10, 26), 4, QDate(2025, 4, 1), QDate(2026, 3, 31)}, // clocks go back
        {QDate(2026, 5, 1), 0, QDate(2026, 1, 1), QDate(2026, 12, 31)},  // no start month: January
        {QDate(2026, 5, 1), 13, QDate(2026, 1, 1), QDate(2026, 12, 31)},
    };
    for (const Case &c : cases) {
        const LeaveYearWindow w = leaveYearContaining(c.day, c.startMonth);
        EXPECT_EQ(w.start, c.start) << c.day.toString(Qt::ISODate).toStdString() << " / " << c.startMonth;
        EXPECT_EQ(w.end, c.end) << c.day.toString(Qt::ISODate).toStdString() << " / " << c.startMonth;
        EXPECT_TRUE(w.contains(c.day));
    }
}

TEST(LeaveYear, ThePreviousCompletedYearAndTheRecordDuty)
{
    EXPECT_EQ(previousCompletedLeaveYear(QDate(2026, 5, 10), 4),
              (LeaveYearWindow{QDate(2025, 4, 1), QDate(2026, 3, 31)}));
    EXPECT_EQ(previousCompletedLeaveYear(QDate(2027, 1, 1), 1),
              (LeaveYearWindow{QDate(2026, 1, 1), QDate(2026, 12, 31)}));
    EXPECT_EQ(previousCompletedLeaveYear(QDate(2028, 3, 1), 3),
              (LeaveYearWindow{QDate(2027, 3, 1), QDate(2028, 2, 29)}));
    // A year ending on 31 March 2026 ends before the duty; one ending on 6 April 2026 does not.
    EXPECT_LT(previousCompletedLeaveYear(QDate(2026, 5, 10), 4).end, kReg16BInForceOn);
    EXPECT_FALSE(leaveYearContaining(QDate(2026, 4, 6), 4).end < kReg16BInForceOn);
    EXPECT_EQ(kReg16BInForceOn, QDate(2026, 4, 6));
}

TEST(LeaveYear, ADateTimeCountsByItsCalendarDayOnTheMachinesClock)
{
    // Local times, so the calendar day is the one written whatever the zone the layer runs under.
    EXPECT_EQ(leaveYearContaining(QDateTime(QDate(2026, 3, 31), QTime(23, 59)), 4).end, QDate(2026, 3, 31));
    EXPECT_EQ(leaveYearContaining(QDateTime(QDate(2026, 4, 1), QTime(0, 0)), 4).start, QDate(2026, 4, 1));
    EXPECT_EQ(previousCompletedLeaveYear(QDateTime(QDate(2025, 3, 30), QTime(1, 30)), 4).start, QDate(2023, 4, 1));
    // An instant counts by the day it falls on here.
    const QDateTime instant(QDate(2026, 3, 31), QTime(23, 30), QTimeZone::utc());
    EXPECT_EQ(leaveYearContaining(instant, 4), leaveYearContaining(instant.toLocalTime().date(), 4));
}

} // namespace TAVRIN_UNIT
} // namespace
