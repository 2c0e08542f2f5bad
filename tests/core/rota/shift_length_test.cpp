/*
 * Checks the arithmetic of shift lengths: calendar days, minute windows, hours on the UK clock,
 * net hours and weekly limits. Two ways of measuring are kept apart here. Windows are plain
 * wall-clock minutes counted from a base day, while spans and net hours given a date follow the
 * clock changes, so one night can measure differently in each. Most tests run a table of cases
 * through one function, building patterns with rotaTestPattern. No state passes from one test to
 * another.
 */
#include "app/models/shift_pattern.h"
#include "app/services/core/rota/shift_length.h"
#include "tests/core/rota/rota_test_support.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;
namespace E = RotaRulesEngine;

// Days are counted by date, not by elapsed hours: 30 March 2025 has only 23 hours in the UK, yet
// it is one full day before the 31st.
TEST(ShiftLength, CalendarDayArithmetic)
{
    EXPECT_EQ(E::calendarDaysBetween(QDate(2025, 3, 30), QDate(2025, 3, 31)), 1);
    EXPECT_EQ(E::calendarDaysBetween(QDate(2025, 3, 5), QDate(2025, 3, 5)), 0);
    EXPECT_EQ(E::calendarDaysBetween(QDate(2025, 3, 5), QDate(2025, 3, 1)), -4);
    // Across both clock changes the count stays exact.
    EXPECT_EQ(E::calendarDaysBetween(QDate(2025, 3, 29), QDate(2025, 10, 27)), 212);
    EXPECT_EQ(E::addCalendarDays(QDate(2025, 1, 31), 1), QDate(2025, 2, 1));
    EXPECT_EQ(E::addCalendarDays(QDate(2024, 3, 1), -1), QDate(2024, 2, 29));
    EXPECT_EQ(E::addCalendarDays(QDate(2024, 12, 31), 1), QDate(2025, 1, 1));

    // Without a range the view is seven days starting on the given date itself, here a Wednesday,
    // with no shift back to Monday.
    const QList<QDate> week = E::getVisibleDates(std::nullopt, QDate(2025, 3, 5));
    ASSERT_EQ(week.size(), 7);
    EXPECT_EQ(week.front(), QDate(2025, 3, 5));
    EXPECT_EQ(week.back(), QDate(2025, 3, 11));
    // A range that ends before it starts gives no dates rather than an error or a reversed list.
    EXPECT_TRUE(E::getVisibleDates(E::DateRange{QDate(2025, 3, 10), QDate(2025, 3, 8)}, QDate(2025, 3, 5)).isEmpty());
    // Both ends of a range are included, so equal ends give one day, and the second argument is
    // ignored once a range is given.
    EXPECT_EQ(E::getVisibleDates(E::DateRange{QDate(2025, 3, 30), QDate(2025, 3, 30)}, QDate(2025, 1, 1)),
              QList<QDate>{QDate(2025, 3, 30)});
}

// Minutes count from midnight of the base day, and an end at or before the start falls on the next
// day. For 22:00 to 06:00 one day on, the start is 1440 + 1320 = 2760 and the end 2880 + 360 =
// 3240. The day before the base gives a negative start, -120. Times that cannot be read give no
// window.
TEST(ShiftLength, WindowsArePlainWallClockMinutes)
{
    const struct
    {
        const char *start;
        const char *end;
        int dayOffset;
        std::optional<E::ShiftWindow> window;
    } cases[] = {
        {"09:00", "17:00", 0, E::ShiftWindow{540, 1020}},
        {"22:00", "06:00", 1, E::ShiftWindow{2760, 3240}},
        {"09:00", "09:00", 0, E::ShiftWindow{540, 1980}}, // equal start and end is 24 hours
        {"22:00", "06:00", -1, E::ShiftWindow{-120, 360}},
        {"08:00:00", "14:30:00", 0, E::ShiftWindow{480, 870}}, // seconds part ignored
        {"9am", "17:00", 0, std::nullopt},
        {"25:00", "17:00", 0, std::nullopt},
        {"", "", 0, std::nullopt},
    };
    const QDate base(2025, 3, 29); // the night into the spring change: windows take no correction
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.start) + "-" + c.end);
        const ShiftPattern p = rotaTestPattern(u"p"_s, QString::fromLatin1(c.start), QString::fromLatin1(c.end));
        EXPECT_EQ(E::windowMinutes(base, base.addDays(c.dayOffset), p), c.window);
    }
    // The slot form measures from the shift's own day, so 20:00 to 08:00 runs from 1200 to 1440 +
    // 480 = 1920.
    EXPECT_EQ(E::slotWindowMinutes(base, rotaTestPattern(u"p"_s, u"20:00"_s, u"08:00"_s)),
              (E::ShiftWindow{1200, 1920}));
}

// With a date, the length is the time that really passes, so 20:00 to 08:00 is 11 hours into the
// March change, 13 into the October one and 12 on 15 March. Unreadable times give 0 hours.
TEST(ShiftLength, SpansAreMeasuredOnTheUkClock)
{
    const struct
    {
        const char *start;
        const char *end;
        // The day the shift starts, which for a night shift is the day before the clocks change.
        // With no day the plain clock difference is used.
        std::optional<QDate> on;
        double hours;
    } cases[] = {
        {"09:00", "17:00", std::nullopt, 8},
        {"08:00", "14:30", std::nullopt, 6.5},
        {"20:00", "08:00", std::nullopt, 12},
        {"09:00", "09:00", std::nullopt, 24},
        {"20:00", "08:00", QDate(2025, 3, 15), 12},
        {"20:00", "08:00", QDate(2025, 3, 29), 11},  // into the last Sunday of March
        {"20:00", "08:00", QDate(2025, 10, 25), 13}, // into the last Sunday of October
        {"20:00", "08:00", QDate(2024, 3, 30), 11},
        {"20:00", "08:00", QDate(2024, 10, 26), 13},
        {"00:00", "03:00", QDate(2025, 3, 30), 2},  // 01:00-02:00 never happens that night
        {"01:30", "03:00", QDate(2025, 3, 30), 1},  // a missing start counts from the change
        {"00:30", "02:30", QDate(2025, 10, 26), 3}, // the repeated hour is worked twice
        {"09:00", "17:30", QDate(2025, 3, 30), 8.5},
        {"bad", "17:00", QDate(2025, 3, 30), 0},
        {"bad", "17:00", std::nullopt, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.start) + "-" + c.end + " on "
                     + (c.on ? c.on->toString(Qt::ISODate).toStdString() : std::string("no day")));
        const ShiftPattern p = rotaTestPattern(u"p"_s, QString::fromLatin1(c.start), QString::fromLatin1(c.end));
        EXPECT_DOUBLE_EQ(E::shiftSpanHours(p, c.on), c.hours);
    }
}

// Net hours are the span less the break, held between zero and the full span: 8 hours less 600
// minutes gives 0, and a break of -30 leaves 8.
TEST(ShiftLength, NetHoursCountBreaksAndShiftTypes)
{
    // An ordinary summer day, so no clock change disturbs the figures in the table.
    const QDate day(2025, 6, 10);
    const struct
    {
        const char *name;
        ShiftPattern pattern;
        int breakMinutes;
        // No value and zero differ: a live-in shift from 07:00 to 19:00 counts its 12-hour span
        // without a value but 0 hours with zero. When 480 is given, it counts as 8 hours and the
        // break is not taken off. Other shift types ignore it.
        std::optional<int> liveIn;
        double hours;
    } cases[] = {
        {"break taken off", rotaTestPattern(u"p"_s, u"09:00"_s, u"17:00"_s), 60, std::nullopt, 7},
        {"break longer than the shift", rotaTestPattern(u"p"_s, u"09:00"_s, u"17:00"_s), 600, std::nullopt, 0},
        {"negative break ignored", rotaTestPattern(u"p"_s, u"09:00"_s, u"17:00"_s), -30, std::nullopt, 8},
        {"standby counts nothing", rotaTestPattern(u"p"_s, u"09:00"_s, u"17:00"_s, u"standby"_s), 0, 480, 0},
        {"live-in counts its daily minutes", rotaTestPattern(u"p"_s, u"07:00"_s, u"07:00"_s, u"live_in"_s), 60, 480, 8},
        {"live-in written loosely", rotaTestPattern(u"p"_s, u"07:00"_s, u"07:00"_s, u"Live_In "_s), 0, 480, 8},
        {"live-in with no minutes given counts its span", rotaTestPattern(u"p"_s, u"07:00"_s, u"19:00"_s, u"live_in"_s),
         0, std::nullopt, 12},
        {"live-in with zero minutes", rotaTestPattern(u"p"_s, u"07:00"_s, u"19:00"_s, u"live_in"_s), 0, 0, 0},
        {"unknown type counts as standard", rotaTestPattern(u"p"_s, u"09:00"_s, u"17:00"_s, u"mystery"_s), 0, 0, 8},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(E::netShiftHours(c.pattern, c.breakMinutes, day, c.liveIn), c.hours);
    }
    // Without a day the plain length is used; with the autumn-change day the true length.
    const ShiftPattern night = rotaTestPattern(u"n"_s, u"20:00"_s, u"08:00"_s);
    EXPECT_DOUBLE_EQ(E::netShiftHours(night, 60, std::nullopt), 11);
    // The night really lasts 13 hours, and the 60-minute break brings it to 12.
    EXPECT_DOUBLE_EQ(E::netShiftHours(night, 60, QDate(2025, 10, 25)), 12);
}

// Only the first two parts around the colons count, with spaces trimmed and leading zeros
// optional, so 8:5 is 8 * 60 + 5 = 485. A missing colon, stray letters, hour 24 or minute 60 give
// no value.
TEST(ShiftLength, PatternTimesReadHoursAndMinutes)
{
    const struct
    {
        const char16_t *text;
        // No value has to stay distinct from 0, which is the valid answer for midnight.
        std::optional<int> minutes;
    } cases[] = {
        {u"08:00", 480},          {u"8:00", 480},
        {u"23:59", 1439},         {u"00:00", 0},
        {u"24:00", std::nullopt}, {u"08:60", std::nullopt},
        {u" 08:00 ", 480},        {u"8: 05", 485},
        {u"08:00:30", 480},       {u"8:5", 485},
        {u"0800", std::nullopt},  {u"ab:cd", std::nullopt},
        {u"-1:00", std::nullopt}, {u"", std::nullopt},
        {u"12:3x", std::nullopt}, {u"1:000", 60},
    };
    for (const auto &c : cases)
        EXPECT_EQ(E::patternTimeMinutes(QString::fromUtf16(c.text)), c.minutes)
            << QString::fromUtf16(c.text).toStdString();
}

// Hours are rounded to whole minutes before comparing, so small fractions do not trip a limit.
TEST(ShiftLength, WeeklyLimitsCompareWholeMinutes)
{
    EXPECT_EQ(E::wholeMinutes(7.5), 450);
    EXPECT_EQ(E::wholeMinutes(0.5 / 60), 1); // half a minute rounds away from zero
    EXPECT_EQ(E::wholeMinutes(-0.5 / 60), -1);
    // The same whole minutes as the library's rounding, at halves, just off them and beyond the exact range.
    for (const double minutes :
         {0.49999999999999994, 0.5, 2.5, 1.5000000000000002, 479.99999999999994, 2880.5, 1e14, 4.5e15, 1e300}) {
        // Both signs are tried because halves go away from zero on either side; adding a half and
        // flooring would send -0.5 to 0.
        for (const double m : {minutes, -minutes}) {
            // The expected value repeats the division and multiplication by 60, since that round
            // trip need not return exactly m.
            EXPECT_EQ(E::wholeMinutes(m / 60), std::llround(m / 60 * 60)) << m;
        }
    }
    // 48.004 hours is 2880.24 minutes and rounds to the limit of 2880, while 48.01 is 2880.6 and
    // rounds to 2881, which is over.
    EXPECT_FALSE(E::exceedsMaxWeeklyHours(48.004, 48));
    EXPECT_TRUE(E::exceedsMaxWeeklyHours(48.01, 48));
    // Reaching the contract exactly is not exceeding it; 37.52 hours rounds to 2251 minutes
    // against 2250.
    EXPECT_FALSE(E::exceedsContractHours(37.5, 37.5));
    EXPECT_TRUE(E::exceedsContractHours(37.52, 37.5));
    // 19.996 hours rounds up to 1200 minutes and meets the minimum, but 19.99 rounds to 1199 and
    // falls short.
    EXPECT_FALSE(E::belowMinWeeklyHours(19.996, 20));
    EXPECT_TRUE(E::belowMinWeeklyHours(19.99, 20));
}
