// How dates and times are written: one set of named styles for every screen, register and file name, in English
// whatever the machine's locale, each giving the text its callers have always shown.
#include "app/services/core/date_text.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

/// Sets the application's default locale for the life of the object.
class DefaultLocale
{
public:
    explicit DefaultLocale(const QLocale &locale) { QLocale::setDefault(locale); }
    // Puts the saved locale back at the end of the scope, also when a failed ASSERT leaves the
    // test early; otherwise the German default would leak into later tests of the same process.
    ~DefaultLocale() { QLocale::setDefault(m_before); }
    // A copy would restore the old default at its own end, perhaps while the original is still
    // meant to be in force.
    DefaultLocale(const DefaultLocale &) = delete;
    DefaultLocale &operator=(const DefaultLocale &) = delete;

private:
    // Needs no initialiser: a default-constructed QLocale is the default locale of that moment,
    // and members are built before the constructor body runs. Filled after setDefault, it would
    // save the new locale and restore nothing.
    QLocale m_before;
};

// Order counts, because later tests pick entries by index: 0 is the American locale, 1 the German
// one. A style that followed the default locale would write "Dezember" for "December" under the
// second and fail.
const QLocale machines[] = {QLocale(QLocale::English, QLocale::UnitedStates),
                            QLocale(QLocale::German, QLocale::Germany)};

// Formats two date-times in each listed style under both machine locales, in the default spelling
// and in the British one. The spellings part only where September is abbreviated: Day gives "3 Sep
// 2026" and "3 Sept 2026", while LongDay gives one text for both.
TEST(DateText, EachStyleWritesTheSameEnglishTextUnderAnyDefaultLocale)
{
    // A single-digit day in September at midnight, and a two-digit day in December in the afternoon.
    const QDateTime september(QDate(2026, 9, 3), QTime(0, 0));
    // Both days are Thursdays, so the weekday texts agree while the numbers differ. Padding shows
    // only on the 3rd ("3" against "03"), and 14:05 shows that the clock runs to 24 hours.
    const QDateTime december(QDate(2026, 12, 17), QTime(14, 5));
    const struct
    {
        DateText::Style style;
        const char16_t *september;
        const char16_t *septemberBritish; ///< the same text with Qt's UK English month abbreviation
        // One column serves both spellings, as "Dec" is the same in each.
        const char16_t *december;
    } cases[] = {
        {DateText::Day, u"3 Sep 2026", u"3 Sept 2026", u"17 Dec 2026"},
        {DateText::DayPadded, u"03 Sep 2026", u"03 Sept 2026", u"17 Dec 2026"},
        {DateText::LongDay, u"3 September 2026", u"3 September 2026", u"17 December 2026"},
        {DateText::LongDayPadded, u"03 September 2026", u"03 September 2026", u"17 December 2026"},
        {DateText::DayMonth, u"3 Sep", u"3 Sept", u"17 Dec"},
        {DateText::DayMonthPadded, u"03 Sep", u"03 Sept", u"17 Dec"},
        {DateText::NumericDay, u"03/09/2026", u"03/09/2026", u"17/12/2026"},
        {DateText::NumericDayMonth, u"03/09", u"03/09", u"17/12"},
        {DateText::MonthYear, u"September 2026", u"September 2026", u"December 2026"},
        {DateText::MonthAbbreviation, u"Sep", u"Sept", u"Dec"},
        {DateText::DayNumber, u"03", u"03", u"17"},
        {DateText::Weekday, u"Thu", u"Thu", u"Thu"},
        {DateText::WeekdayDayNumber, u"Thu 03", u"Thu 03", u"Thu 17"},
        {DateText::DayNumberWeekday, u"03 Thu", u"03 Thu", u"17 Thu"},
        {DateText::WeekdayDayMonth, u"Thu 3 Sep", u"Thu 3 Sept", u"Thu 17 Dec"},
        {DateText::WeekdayDayMonthPadded, u"Thu 03 Sep", u"Thu 03 Sept", u"Thu 17 Dec"},
        {DateText::WeekdayDay, u"Thu 3 Sep 2026", u"Thu 3 Sept 2026", u"Thu 17 Dec 2026"},
        {DateText::WeekdayCommaDay, u"Thu, 03 Sep 2026", u"Thu, 03 Sept 2026", u"Thu, 17 Dec 2026"},
        {DateText::WeekdayCommaDayMonth, u"Thu, 03 Sep", u"Thu, 03 Sept", u"Thu, 17 Dec"},
        {DateText::LongWeekdayDay, u"Thursday 03 September 2026", u"Thursday 03 September 2026",
         u"Thursday 17 December 2026"},
        {DateText::WeekHeading, u"Week of 3 Sep 2026", u"Week of 3 Sept 2026", u"Week of 17 Dec 2026"},
        {DateText::Time, u"00:00", u"00:00", u"14:05"},
        {DateText::DateTime, u"3 Sep 2026 00:00", u"3 Sept 2026 00:00", u"17 Dec 2026 14:05"},
        {DateText::DateTimePadded, u"03 Sep 2026 00:00", u"03 Sept 2026 00:00", u"17 Dec 2026 14:05"},
        {DateText::DateTimeComma, u"3 Sep 2026, 00:00", u"3 Sept 2026, 00:00", u"17 Dec 2026, 14:05"},
        {DateText::DateTimeCommaPadded, u"03 Sep 2026, 00:00", u"03 Sept 2026, 00:00", u"17 Dec 2026, 14:05"},
        {DateText::DayMonthTime, u"3 Sep, 00:00", u"3 Sept, 00:00", u"17 Dec, 14:05"},
        {DateText::DayMonthTimePadded, u"03 Sep, 00:00", u"03 Sept, 00:00", u"17 Dec, 14:05"},
        {DateText::WeekdayDayMonthTime, u"Thu 3 Sep, 00:00", u"Thu 3 Sept, 00:00", u"Thu 17 Dec, 14:05"},
        {DateText::WeekdayDateTime, u"Thu 3 Sep 2026, 00:00", u"Thu 3 Sept 2026, 00:00", u"Thu 17 Dec 2026, 14:05"},
        {DateText::IsoDay, u"2026-09-03", u"2026-09-03", u"2026-12-17"},
        {DateText::IsoMonth, u"2026-09", u"2026-09", u"2026-12"},
        {DateText::CompactDay, u"20260903", u"20260903", u"20261217"},
        {DateText::CompactMonth, u"202609", u"202609", u"202612"},
    };
    for (const QLocale &machine : machines) {
        const DefaultLocale shown(machine);
        for (const auto &c : cases) {
            // Names the locale and the pattern in a failure, because the compared texts alone
            // would not tell which machine was set.
            const std::string where = machine.name().toStdString() + " " + DateText::pattern(c.style).toStdString();
            EXPECT_EQ(DateText::format(september, c.style), QString::fromUtf16(c.september)) << where;
            EXPECT_EQ(DateText::format(september, c.style, DateText::British), QString::fromUtf16(c.septemberBritish))
                << where;
            EXPECT_EQ(DateText::format(december, c.style), QString::fromUtf16(c.december)) << where;
            EXPECT_EQ(DateText::format(december, c.style, DateText::British), QString::fromUtf16(c.december)) << where;
            // A bare date has no hours, so styles whose pattern holds "HH" are left out of the
            // QDate checks.
            if (!DateText::pattern(c.style).contains(u"HH"_s)) {
                // A calendar date gives what the date-time on it gives.
                EXPECT_EQ(DateText::format(september.date(), c.style), QString::fromUtf16(c.september)) << where;
                EXPECT_EQ(DateText::format(december.date(), c.style, DateText::British), QString::fromUtf16(c.december))
                    << where;
            }
        }
        EXPECT_EQ(DateText::format(QTime(0, 0)), u"00:00"_s);
        // Seconds are cut, not rounded: 09:07:59 stays 09:07.
        EXPECT_EQ(DateText::format(QTime(9, 7, 59)), u"09:07"_s);
    }
}

TEST(DateText, ADateTimeIsWrittenAsGivenAndNothingIsWrittenForAnInvalidValue)
{
    // No conversion: a UK wall-clock reading held as UTC fields reads as its fields.
    const QDateTime utc(QDate(2026, 3, 29), QTime(1, 30), Qt::UTC);
    // UK clocks jump from 01:00 to 02:00 on this day, so 01:30 is a reading that UK local time
    // skips. A conversion from UTC would show 02:30; the fields must come out untouched.
    EXPECT_EQ(DateText::format(utc, DateText::DateTimeCommaPadded), u"29 Mar 2026, 01:30"_s);
    // WeekHeading is among these because its fixed words "Week of" must not be left standing alone
    // when the date is invalid.
    for (const DateText::Style style : {DateText::Day, DateText::Time, DateText::IsoDay, DateText::WeekHeading}) {
        EXPECT_TRUE(DateText::format(QDate(), style).isEmpty());
        EXPECT_TRUE(DateText::format(QDateTime(), style, DateText::British).isEmpty());
        EXPECT_TRUE(DateText::format(QTime(), style).isEmpty());
    }
}

// A text can lead back to one day only if it carries day, month and full year. 29 February 2024
// goes through as "2024-02-29", "20240229" and "29/02/2024", here under the German default.
TEST(DateText, NumericAndIsoTextsReadBackToTheirDay)
{
    const DefaultLocale shown(machines[1]);
    for (const QDate day : {QDate(2026, 9, 3), QDate(2024, 2, 29), QDate(1999, 12, 31)})
        for (const DateText::Style style : {DateText::IsoDay, DateText::CompactDay, DateText::NumericDay})
            EXPECT_EQ(DateText::parse(DateText::format(day, style), style), day)
                << DateText::pattern(style).toStdString();
    // Impossible days (month 13, 30 February, day 32), the wrong separator, missing padding and
    // empty text are all refused. A refusal comes back as an invalid QDate, so callers have to
    // test isValid().
    const struct
    {
        const char16_t *text;
        DateText::Style style;
    } refused[] = {
        {u"2026-13-01", DateText::IsoDay}, {u"2026-02-30", DateText::IsoDay}, {u"03/09/2026", DateText::IsoDay},
        {u"2026-9-3", DateText::IsoDay},   {u"", DateText::IsoDay},           {u"32/01/2026", DateText::NumericDay},
    };
    for (const auto &c : refused)
        EXPECT_FALSE(DateText::parse(QString::fromUtf16(c.text), c.style).isValid())
            << QString::fromUtf16(c.text).toStdString();
}

// Passes the British spelling explicitly, which is what turns 30 September 2024 into "30 Sept
// 2024"; the default spelling would give "30 Sep 2024".
TEST(DateText, TheComplianceCentresDatesStayUkEnglish)
{
    // What the compliance centre, its registers and packs have shown ("As at 17 December 2026").
    const struct
    {
        QDate date;
        DateText::Style style;
        QString shown;
    } cases[] = {
        {QDate(2026, 12, 17), DateText::LongDay, u"17 December 2026"_s},
        {QDate(2026, 4, 17), DateText::Day, u"17 Apr 2026"_s},
        {QDate(2025, 1, 5), DateText::Day, u"5 Jan 2025"_s},
        {QDate(2025, 3, 1), DateText::LongDay, u"1 March 2025"_s},
        {QDate(2024, 9, 30), DateText::Day, u"30 Sept 2024"_s},
    };
    // French has its own month names and the American locale puts the month first, so a leak of
    // either default would show in these texts.
    for (const QLocale &machine : {QLocale(QLocale::French, QLocale::France), machines[0]}) {
        const DefaultLocale shown(machine);
        for (const auto &c : cases)
            EXPECT_EQ(DateText::format(c.date, c.style, DateText::British), c.shown)
                << c.date.toString(Qt::ISODate).toStdString();
    }
}

} // namespace TAVRIN_UNIT
} // namespace
