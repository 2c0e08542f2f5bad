/*
 * Writes and reads dates and times through one table of named patterns. A style's numeric value is
 * its row in the table, and a check at compile time holds the two in step. Formatting uses a fixed
 * English locale picked by the spelling, so the machine's language does not alter the text, and an
 * invalid date or time becomes an empty text.
 */
#include "app/services/core/date_text.h"

#include <array>

using namespace Qt::StringLiterals;

namespace {

struct DateTextRow
{
    DateText::Style style;
    // A pointer to a literal rather than a QString, so that the table can be a compile-time
    // constant.
    const char16_t *pattern;
};

// In the order of `DateText::Style`, which the static_assert below holds to.
constexpr std::array<DateTextRow, DateText::CompactMonth + 1> dateTextRows{{
    {DateText::Day, u"d MMM yyyy"},
    {DateText::DayPadded, u"dd MMM yyyy"},
    {DateText::LongDay, u"d MMMM yyyy"},
    {DateText::LongDayPadded, u"dd MMMM yyyy"},
    {DateText::DayMonth, u"d MMM"},
    {DateText::DayMonthPadded, u"dd MMM"},
    {DateText::NumericDay, u"dd/MM/yyyy"},
    {DateText::NumericDayMonth, u"dd/MM"},
    {DateText::MonthYear, u"MMMM yyyy"},
    {DateText::MonthAbbreviation, u"MMM"},
    {DateText::DayNumber, u"dd"},
    {DateText::Weekday, u"ddd"},
    {DateText::WeekdayDayNumber, u"ddd dd"},
    {DateText::DayNumberWeekday, u"dd ddd"},
    {DateText::WeekdayDayMonth, u"ddd d MMM"},
    {DateText::WeekdayDayMonthPadded, u"ddd dd MMM"},
    {DateText::WeekdayDay, u"ddd d MMM yyyy"},
    {DateText::WeekdayCommaDay, u"ddd, dd MMM yyyy"},
    {DateText::WeekdayCommaDayMonth, u"ddd, dd MMM"},
    {DateText::LongWeekdayDay, u"dddd dd MMMM yyyy"},
    {DateText::WeekHeading, u"'Week of' d MMM yyyy"},
    {DateText::Time, u"HH:mm"},
    {DateText::DateTime, u"d MMM yyyy HH:mm"},
    {DateText::DateTimePadded, u"dd MMM yyyy HH:mm"},
    {DateText::DateTimeComma, u"d MMM yyyy, HH:mm"},
    {DateText::DateTimeCommaPadded, u"dd MMM yyyy, HH:mm"},
    {DateText::DayMonthTime, u"d MMM, HH:mm"},
    {DateText::DayMonthTimePadded, u"dd MMM, HH:mm"},
    {DateText::WeekdayDayMonthTime, u"ddd d MMM, HH:mm"},
    {DateText::WeekdayDateTime, u"ddd d MMM yyyy, HH:mm"},
    {DateText::IsoDay, u"yyyy-MM-dd"},
    {DateText::IsoMonth, u"yyyy-MM"},
    {DateText::CompactDay, u"yyyyMMdd"},
    {DateText::CompactMonth, u"yyyyMM"},
}};

constexpr bool dateTextRowsInOrder()
{
    // A style left without a row is caught too: the rows after it move up and no longer match
    // their index, and the unfilled last row holds style 0. CompactMonth must stay the last style,
    // because its value sets the table's size.
    for (std::size_t i = 0; i < dateTextRows.size(); ++i)
        if (static_cast<std::size_t>(dateTextRows[i].style) != i)
            return false;
    return true;
}
static_assert(dateTextRowsInOrder(), "one row per style, in the enum's order");

// Qt's C locale writes English names ("Sep", "Thu") whatever the default locale; its UK English locale differs
// from it only in September's abbreviation.
const QLocale &dateTextLocale(DateText::Spelling spelling)
{
    // Each locale is built once, on first use, and lives until the program ends, so the returned
    // reference stays valid.
    static const QLocale c = QLocale::c();
    static const QLocale british(QLocale::English, QLocale::UnitedKingdom);
    return spelling == DateText::British ? british : c;
}

} // namespace

namespace DateText {

QString pattern(Style style)
{
    // The index is not checked at run time, so the style must be a real enum value and not a
    // number cast to one.
    return QString::fromUtf16(dateTextRows[static_cast<std::size_t>(style)].pattern);
}

QString format(const QDate &date, Style style, Spelling spelling)
{
    if (!date.isValid())
        return {};
    return dateTextLocale(spelling).toString(date, pattern(style));
}

QString format(const QDateTime &at, Style style, Spelling spelling)
{
    if (!at.isValid())
        return {};
    return dateTextLocale(spelling).toString(at, pattern(style));
}

QString format(const QTime &time, Style style)
{
    if (!time.isValid())
        return {};
    // A time takes no spelling, because the two locales differ only in a month's abbreviation.
    return QLocale::c().toString(time, pattern(style));
}

QDate parse(const QString &text, Style style)
{
    // The text must fit the whole pattern: "05/03/2024" reads as 5 March under NumericDay but
    // fails under Day. A text that does not fit gives an invalid date, which format in turn writes
    // as an empty text.
    return QDate::fromString(text, pattern(style));
}

QString editFormat(Style style)
{
    return pattern(style);
}

QLocale editLocale()
{
    // An editor using this locale with editFormat shows the same text as format with the British
    // spelling.
    return dateTextLocale(British);
}

QString typedDayHint()
{
    // A fixed text that does not follow any style, so a change to the table leaves it as it is.
    return u"d/M/yyyy"_s;
}

} // namespace DateText
