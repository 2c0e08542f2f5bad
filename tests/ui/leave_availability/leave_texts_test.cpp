// The leave screens' reckonings: the paid-amount checks of the add and review dialogs, the bookable-hours
// step, the daily cover and its warning, the paid amount following new dates, the released-shifts message,
// the report's file name, and the holiday-pay texts.
#include "app/models/employee_model.h"
#include "app/services/rota_api/rota_api_error_texts.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/screens/leave_availability/holiday_pay_dialogs.h"
#include "app/ui/screens/leave_availability/leave_dialogs.h"
#include "app/ui/screens/leave_availability/leave_review.h"
#include "app/ui/screens/leave_availability/leave_texts.h"
#include "tests/support/qt_printers.h"
#include "tests/support/record_builders.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Each row goes through paidAmountProblem with its text, unit and step. An empty optional means
// the amount may be sent, otherwise the exact message is compared, so the wording is part of what
// is held here.
TEST(LeaveTexts, PaidAmountChecksRefuseWhatCannotBeSent)
{
    struct Case
    {
        QString text;
        QString unit;
        // The step that paid hours must be a whole multiple of. With 0 there is no step to keep
        // to, so 10 hours pass.
        double minimum;
        std::optional<QString> problem;
    };
    const QString invalid = u"Enter a valid paid amount."_s;
    const QList<Case> cases = {
        {u"3"_s, u"days"_s, 4, std::nullopt},
        {u" 2.5 "_s, u"days"_s, 4, std::nullopt},
        {u"0"_s, u"days"_s, 4, std::nullopt},
        {u"-1"_s, u"days"_s, 4, invalid},
        {u"nan"_s, u"days"_s, 4, invalid},
        {u"inf"_s, u"hours"_s, 4, invalid},
        {u"three"_s, u"days"_s, 4, invalid},
        {u""_s, u"days"_s, 4, invalid},
        {u"12"_s, u"hours"_s, 4, std::nullopt},
        {u"10"_s, u"hours"_s, 4, u"Paid hours must be a multiple of 4."_s},
        {u"22.5"_s, u"hours"_s, 7.5, std::nullopt},
        {u"22.4"_s, u"hours"_s, 7.5, u"Paid hours must be a multiple of 7.5."_s},
        {u"10"_s, u"hours"_s, 0, std::nullopt},
        {u"10"_s, u"days"_s, 4, std::nullopt}, // the step is for hours only
    };
    for (const Case &c : cases)
        EXPECT_EQ(leaveui::paidAmountProblem(c.text, c.unit, c.minimum), c.problem)
            << c.text.toStdString() << " " << c.unit.toStdString();
}

// The tolerance is a share of the step and not a fixed number of hours. For a step of 7.5, a
// thousandth is 0.0075 hours.
TEST(LeaveTexts, MultipleTestToleratesLessThanAThousandthOfAStep)
{
    EXPECT_TRUE(leaveui::isMultipleOf(0, 7.5));
    // The quotient is 3.0009, which is 0.0009 from a whole number and inside the tolerance. On the
    // next line it is 3.0011, just outside.
    EXPECT_TRUE(leaveui::isMultipleOf(7.5 * 3.0009, 7.5));
    EXPECT_FALSE(leaveui::isMultipleOf(7.5 * 3.0011, 7.5));
    EXPECT_TRUE(leaveui::isMultipleOf(5, -1));
}

// 0.1 has no exact binary form, so the text must come from the short decimal form and not from the
// full digits of the double.
TEST(LeaveTexts, NumbersWithoutANeedlessDecimalPart)
{
    EXPECT_EQ(leaveui::trimNum(3), u"3"_s);
    EXPECT_EQ(leaveui::trimNum(2.5), u"2.5"_s);
    EXPECT_EQ(leaveui::trimNum(0.1), u"0.1"_s);
}

// Builds a carer whose days off are stored as date-times at midnight, the form in which
// EmployeeModel holds holidays. The contract status decides whether the cover reckoning counts the
// person.
EmployeeModel staffWith(const QString &id, const QList<QDate> &off, const QString &status = u"Active"_s)
{
    return testsupport::employee(id, {}, u"Carer"_s, [&](EmployeeModel::Fields &f) {
        f.contractStatus = status;
        for (const QDate &d : off)
            f.holidays.append(QDateTime(d, QTime(0, 0)));
    });
}

TEST(LeaveTexts, CoverCountsTheRequesterOnceAndLeavesBlockedContractsOut)
{
    const QDate day(2026, 3, 5);
    QList<EmployeeModel> ten;
    // s0 and s1 are off on the day and s2 to s9 are at work, which gives 2 of 10 before any
    // requester is added.
    for (int i = 0; i < 10; ++i)
        ten.append(staffWith(u"s"_s + QString::number(i), i < 2 ? QList<QDate>{day} : QList<QDate>{}));
    // The requester s0 is already off that day: counted once; s1 is off too.
    QList<leaveui::DayCoverageWarning> days = leaveui::computeCoverageWarnings(ten, day, day, u"s0"_s);
    ASSERT_EQ(days.size(), 1);
    EXPECT_EQ(days[0], (leaveui::DayCoverageWarning{day, 2, 10}));
    EXPECT_FALSE(leaveui::isThinDay(days[0])) << "2 of 10";
    // s5 is not off yet, so granting the request adds one to s0 and s1. The share rises from 20 %
    // to 30 %, which already counts as thin.
    days = leaveui::computeCoverageWarnings(ten, day, day, u"s5"_s);
    EXPECT_EQ(days[0].off, 3);
    EXPECT_TRUE(leaveui::isThinDay(days[0])) << "3 of 10 is 30 %";

    // The expired x and the suspended y fall out of both numbers: the total is 3 and not 5, and
    // the holiday of x does not show as a person off.
    QList<EmployeeModel> blocked = {staffWith(u"a"_s, {}), staffWith(u"b"_s, {}), staffWith(u"c"_s, {}),
                                    staffWith(u"x"_s, {day}, u"expired"_s), staffWith(u"y"_s, {}, u"suspended"_s)};
    days = leaveui::computeCoverageWarnings(blocked, day, day.addDays(1), u"y"_s);
    ASSERT_EQ(days.size(), 2);
    EXPECT_EQ(days[0], (leaveui::DayCoverageWarning{day, 0, 3})) << "a suspended requester is not off";
    days = leaveui::computeCoverageWarnings(blocked, day, day, u"a"_s);
    EXPECT_EQ(days[0].off, 1);
    EXPECT_FALSE(leaveui::isThinDay({day, 0, 3}));
    // The members are day, number off and number counted. 2 of 3 leaves a single person at work.
    EXPECT_TRUE(leaveui::isThinDay({day, 2, 3})) << "one left at work";
    // With a total of 0 there is no share to work out, so the empty case has to be answered before
    // any division.
    EXPECT_FALSE(leaveui::isThinDay({day, 0, 0})) << "nobody counted";
}

// Summer time starts on 29 March 2026 under the European rule, so that day has 23 hours there.
// Midnight on the 28th to midnight on the 31st is then 71 hours, and a count by whole 24-hour
// blocks would give 2 + 1 = 3 days where the calendar has 4.
TEST(LeaveTexts, CoverDaysStepTheCalendarAcrossTheClockChange)
{
    // The requester zz is not in the staff list and must not be counted as off: the 29th shows 1,
    // for a alone.
    const QList<leaveui::DayCoverageWarning> days = leaveui::computeCoverageWarnings(
        {staffWith(u"a"_s, {QDate(2026, 3, 29)})}, QDate(2026, 3, 28), QDate(2026, 3, 31), u"zz"_s);
    QList<QDate> seen;
    for (const auto &d : days)
        seen << d.day;
    EXPECT_EQ(seen, (QList<QDate>{QDate(2026, 3, 28), QDate(2026, 3, 29), QDate(2026, 3, 30), QDate(2026, 3, 31)}));
    EXPECT_EQ(days[1].off, 1);
    EXPECT_EQ(leaveui::inclusiveRangeDayCount(QDate(2026, 3, 28), QDate(2026, 3, 31)), 4);
}

TEST(LeaveTexts, WarningNamesTheThreeWorstDaysAndCountsTheRest)
{
    // Makes n days from 1 March with 3 of 10 off, except 3 March with 5 of 10. At 30 % and 50 %
    // they pass the thinDays filter, so n is also the number of days the text has to deal with.
    auto thin = [](int n) {
        QList<leaveui::DayCoverageWarning> days;
        for (int i = 0; i < n; ++i)
            days.append({QDate(2026, 3, 1 + i), i == 2 ? 5 : 3, 10});
        return leaveui::thinDays(days);
    };
    // The worst day comes first although it is the latest, and days with equal numbers follow in
    // date order: 3, 1, then 2 March.
    EXPECT_EQ(leaveui::coverageWarningText(thin(3)),
              u"Coverage may be thin: 5 of 10 staff off on 3 Mar; 3 of 10 staff off on 1 Mar; 3 of 10 staff off on "
              "2 Mar. You can still approve."_s);
    // Of four thin days three are named and one is left over, which takes the singular "day". Five
    // leave two and take the plural.
    EXPECT_TRUE(leaveui::coverageWarningText(thin(4)).endsWith(u"2 Mar (+1 more day). You can still approve."_s));
    EXPECT_TRUE(leaveui::coverageWarningText(thin(5)).endsWith(u"2 Mar (+2 more days). You can still approve."_s));
}

TEST(LeaveTexts, PaidAmountFollowsNewDatesOnlyWhileUntouched)
{
    struct Case
    {
        QString current;
        bool annual;
        // The amount the dialog last filled in by itself, or empty if it has filled in none.
        std::optional<QString> autoFilled;
        QString unit;
        bool follows;
    };
    // The first row meets every condition, and each later row breaks one: the text was edited,
    // nothing was filled in, the unit is hours, or the leave is not annual. Without this a new
    // date range would overwrite an amount typed by hand.
    const QList<Case> cases = {
        {u"3"_s, true, u"3"_s, u"days"_s, true},        {u"2.5"_s, true, u"3"_s, u"days"_s, false},
        {u"3"_s, true, std::nullopt, u"days"_s, false}, {u"3"_s, true, u"3"_s, u"hours"_s, false},
        {u"3"_s, false, u"3"_s, u"days"_s, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(leaveui::shouldAutoRefreshPaidAmount(c.current, c.annual, c.autoFilled, c.unit), c.follows)
            << c.current.toStdString();
}

// Makes a shift of eight hours, so a start at 07:00 ends at 15:00 and one at 14:00 at 22:00. The
// expected texts below rest on that length.
LeaveShiftConflict shiftAt(const QDateTime &start, std::optional<QString> site = std::nullopt, bool releasable = true)
{
    return LeaveShiftConflict{std::move(site), start, start.addSecs(8 * 3600), releasable};
}

TEST(LeaveTexts, MessagesNameTheReleasedShifts)
{
    const QDateTime a(QDate(2026, 3, 5), QTime(7, 0));
    const QDateTime late(QDate(2026, 3, 5), QTime(14, 0));
    EXPECT_EQ(leavereview::successMessage(false, {}), u"Request approved."_s);
    EXPECT_EQ(leavereview::successMessage(true, {}), u"Leave amended."_s);
    EXPECT_EQ(leavereview::successMessage(false, {shiftAt(a, u"Oak House"_s)}),
              u"Request approved — 1 shift released and now needing cover: Thu 5 Mar, 07:00-15:00 at Oak House"_s);
    // Two shifts of one day are told apart by their times and clients.
    EXPECT_EQ(leavereview::successMessage(false, {shiftAt(late, u"Elm Court"_s), shiftAt(a, u"Oak House"_s)}),
              u"Request approved — 2 shifts released and now needing cover: Thu 5 Mar, 14:00-22:00 at Elm Court; "
              u"Thu 5 Mar, 07:00-15:00 at Oak House"_s);
    EXPECT_EQ(leavereview::successMessage(true, {shiftAt(a)}),
              u"Leave amended — 1 shift released and now needing cover: Thu 5 Mar, 07:00-15:00"_s);
    // A message that lists shifts stays up for eight seconds, twice as long as the plain one.
    EXPECT_EQ(leavereview::successDurationMs({}), 4000);
    EXPECT_EQ(leavereview::successDurationMs({shiftAt(a)}), 8000);
}

// Both ends count, so a range from a day to itself is 1 day and still prints both dates.
TEST(LeaveTexts, RangesCountTheirDaysInTheRightNumber)
{
    const QDate day(2026, 3, 5);
    EXPECT_EQ(leaveui::rangeText(day, day), u"05 Mar 2026 — 05 Mar 2026 (1 day)"_s);
    EXPECT_EQ(leaveui::rangeText(day, day.addDays(1)), u"05 Mar 2026 — 06 Mar 2026 (2 days)"_s);
}

// The site name is trimmed before it is tested, so a name of blanks is treated like a missing one
// and leaves no dangling "at".
TEST(LeaveTexts, ShiftLinesEndAfterTheTimeWithoutASiteName)
{
    const QDateTime start(QDate(2026, 3, 5), QTime(7, 0));
    EXPECT_EQ(leavereview::shiftLine(shiftAt(start, u"  Rose House "_s)), u"Thu 5 Mar, 07:00-15:00 at Rose House"_s);
    EXPECT_EQ(leavereview::shiftLine(shiftAt(start, u"   "_s)), u"Thu 5 Mar, 07:00-15:00"_s);
    EXPECT_EQ(leavereview::shiftLine(shiftAt(start)), u"Thu 5 Mar, 07:00-15:00"_s);
}

TEST(LeaveTexts, ReportFileNameIsSafe)
{
    const QDate today(2026, 3, 5);
    // A run of blanks and tabs becomes one underscore, and the date is written without separators.
    EXPECT_EQ(leaveui::leaveReportFileName(u"Ann  \tBrown"_s, today), u"Leave_Ann_Brown_20260305.pdf"_s);
    // Dots, slashes and the colon are dropped, so the name cannot turn into a path, while the
    // apostrophe stays. "A/B" closes up to "AB".
    EXPECT_EQ(leaveui::leaveReportFileName(u"../O'Neil: A/B"_s, today), u"Leave_O'Neil_AB_20260305.pdf"_s);
}

TEST(LeaveTexts, PickerSpanHoldsTheRangeItOpensOn)
{
    const QDate today(2026, 3, 5);
    // Without a range the span runs from 365 days back to 730 days ahead. Because 2028 is a leap
    // year, 730 days end on 4 March and not on the 5th.
    EXPECT_EQ(leaveui::pickerSpan(today, std::nullopt), (std::pair(QDate(2025, 3, 5), QDate(2028, 3, 4))));
    // A range outside the usual span moves just the end it passes: the old one pulls the start
    // back to 2 January 2024, and the far one below pushes the end to 9 January 2029.
    const std::pair<QDate, QDate> old{QDate(2024, 1, 2), QDate(2024, 1, 9)};
    EXPECT_EQ(leaveui::pickerSpan(today, old), (std::pair(QDate(2024, 1, 2), QDate(2028, 3, 4))));
    const std::pair<QDate, QDate> far{QDate(2029, 1, 2), QDate(2029, 1, 9)};
    EXPECT_EQ(leaveui::pickerSpan(today, far), (std::pair(QDate(2025, 3, 5), QDate(2029, 1, 9))));
}

TEST(LeaveTexts, HolidayPayFailuresShowTheServersOwnMessageAndNoDeveloperText)
{
    struct Case
    {
        std::exception_ptr error;
        QString text;
    };
    // The message is found under "detail" or at the top level, also for a 500. An empty message
    // and an exception that is not from the server both give the general text, so "network down"
    // never reaches the user.
    const QList<Case> cases = {
        {std::make_exception_ptr(RotaApiException(409, uR"({"detail":{"message":"Already withdrawn"}})"_s)),
         u"Already withdrawn"_s},
        {std::make_exception_ptr(RotaApiException(422, uR"({"message":"No pay records"})"_s)), u"No pay records"_s},
        {std::make_exception_ptr(RotaApiException(403, uR"({"message":""})"_s)), rotaapi::genericFailureText()},
        {std::make_exception_ptr(RotaApiException(500, uR"({"message":"boom"})"_s)), u"boom"_s},
        {std::make_exception_ptr(std::runtime_error("network down")), rotaapi::genericFailureText()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rotaapi::userText(c.error), c.text);
}

TEST(LeaveTexts, HolidayPayDifferenceOnlyForTwoDifferentFigures)
{
    HolidayPayCalculation c;
    c.currency = u"GBP"_s;
    // Amounts are whole pence: 50000 - 45050 = 4950 gives £49.50. With 52000 the contracted figure
    // is the larger by 2000, so the sentence turns round and the difference stays positive.
    c.averagedHolidayPayPence = 50000;
    c.contractedHolidayPayPence = 45050;
    EXPECT_EQ(holidaypay::differenceText(c), u"The 52-week average is £49.50 more than the contracted figure."_s);
    c.contractedHolidayPayPence = 52000;
    EXPECT_EQ(holidaypay::differenceText(c), u"The contracted figure is £20.00 more than the 52-week average."_s);
    c.contractedHolidayPayPence = 50000;
    EXPECT_EQ(holidaypay::differenceText(c), QString());
    // With one figure missing there is nothing to compare, and the text is empty just as for equal
    // figures.
    c.contractedHolidayPayPence.reset();
    EXPECT_EQ(holidaypay::differenceText(c), QString());
}

} // namespace TAVRIN_UNIT
} // namespace
