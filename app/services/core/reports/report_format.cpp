/*
 * Turns single values (keys, numbers, dates, counts) into the short texts that report cells and
 * labels show. The functions keep no state and depend only on their arguments, apart from the
 * local time zone that `localDate` reads. Most dates go through `DateText`; the named helpers near
 * the end each fix one style, and the two range labels build on them. Missing input generally
 * becomes a visible placeholder, while a month or weekday that does not exist becomes empty text.
 */
#include "app/services/core/reports/report_format.h"

#include "app/services/core/date_text.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace reportfmt {

namespace {

// Indexed from 0, so a calendar month 1..12 is looked up as month - 1.
const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Monday comes first because `QDate::dayOfWeek` counts Monday as 1 and Sunday as 7.
const char *const weekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

// Changes the first character only: "partTime" becomes "PartTime", with the inner capital kept.
QString capitaliseFirst(const QString &piece)
{
    if (piece.isEmpty())
        return piece;
    return piece.left(1).toUpper() + piece.mid(1);
}

} // namespace

QString orDash(const std::optional<QString> &text)
{
    if (!text)
        return u"-"_s;
    const QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? u"-"_s : trimmed;
}

QString humaniseEnum(const std::optional<QString> &key)
{
    // A missing key and a blank one both become an empty string here, so one test covers both.
    const QString trimmed = key ? key->trimmed() : QString();
    if (trimmed.isEmpty())
        return u"-"_s;
    QStringList pieces = trimmed.split(u'_', Qt::SkipEmptyParts);
    // A key made only of underscores, such as "__", leaves no pieces; returning here keeps
    // `pieces[0]` below from reading an empty list.
    if (pieces.isEmpty())
        return trimmed;
    pieces[0] = capitaliseFirst(pieces[0]);
    return pieces.join(u' ');
}

QString employmentTypeLabel(const std::optional<QString> &key)
{
    const QString trimmed = key ? key->trimmed() : QString();
    if (trimmed.isEmpty())
        return u"-"_s;
    QStringList pieces = trimmed.split(u'_', Qt::SkipEmptyParts);
    // Every piece is capitalised here, where `humaniseEnum` capitalises only the first.
    for (QString &piece : pieces)
        piece = capitaliseFirst(piece);
    return pieces.join(u' ');
}

QString leaveTypeLabel(const std::optional<QString> &key)
{
    // Known keys are compared exactly, case included and before trimming. "Annual" therefore
    // matches none of them and leaves through the last line as "Annual".
    const QString k = key.value_or(QString());
    if (k == u"annual")
        return u"Annual Leave"_s;
    if (k == u"sick")
        return u"Sick Leave"_s;
    if (k == u"unpaid")
        return u"Unpaid Leave"_s;
    if (k == u"family")
        return u"Family / Parental Leave"_s;
    if (k == u"other")
        return u"Other"_s;
    const QString trimmed = k.trimmed();
    return trimmed.isEmpty() ? u"Leave"_s : capitaliseFirst(trimmed);
}

QString formatReportNumber(double value)
{
    // Infinity and NaN have no integer form, so they must leave before the casts below.
    if (!std::isfinite(value))
        return QString::number(value);
    if (value == std::floor(value) && std::abs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    // Scaling by ten, rounding and scaling back keeps one decimal: 7.26 becomes 72.6, then 73,
    // then 7.3.
    const double rounded = std::round(value * 10.0) / 10.0;
    // Rounding can produce a whole number, which is printed without ".0": 7.96 becomes 8.0 and
    // prints as "8".
    if (rounded == std::floor(rounded))
        return QString::number(static_cast<qint64>(rounded));
    return QString::number(rounded, 'f', 1);
}

QString formatDateRangeLabel(const QDate &first, const QDate &last)
{
    if (first == last)
        return shortDate(first);
    // Without the year, "28 Dec - 03 Jan" would not tell which years are meant, so both ends carry
    // it.
    if (first.year() != last.year())
        return DateText::format(first, DateText::DayPadded) + u" - "_s + DateText::format(last, DateText::DayPadded);
    return shortDate(first) + u" - "_s + shortDate(last);
}

QString dateOrRangeLabel(const QDate &date, const std::optional<QDate> &end)
{
    if (!end)
        return screenDate(date);
    // The year is printed once, taken from the end date.
    return screenDayMonth(date) + u" - "_s + screenDate(*end);
}

QString plural(qint64 count, const QString &singular, const QString &pluralWord)
{
    // Only exactly 1 takes the singular; 0 takes the plural word.
    return QString::number(count) + u' ' + (count == 1 ? singular : pluralWord);
}

QList<ReportRow> numberedItemRows(const QStringList &items, const QString &emptyText)
{
    // The placeholder has two cells like the numbered rows, so the column count stays the same.
    if (items.isEmpty())
        return {ReportRow{u"-"_s, emptyText}};
    QList<ReportRow> rows;
    rows.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i)
        rows.append(ReportRow{QString::number(i + 1), items[i]});
    return rows;
}

QString prettyParam(const QString &key)
{
    QString spaced;
    spaced.reserve(key.size() + 4);
    for (qsizetype i = 0; i < key.size(); ++i) {
        const QChar c = key[i];
        // A space goes in only where a capital follows a lower-case letter or a digit, so a run of
        // capitals stays together: "maxHRHours" becomes "max HRHours" here and "Max hrhours" after
        // the last line.
        if (i > 0 && c.isUpper() && (key[i - 1].isLower() || key[i - 1].isDigit()))
            spaced += u' ';
        spaced += c;
    }
    if (spaced.isEmpty())
        return spaced;
    return spaced.left(1).toUpper() + spaced.mid(1).toLower();
}

QString monthAbbreviation(int month)
{
    if (month < 1 || month > 12)
        return {};
    return QString::fromLatin1(months[month - 1]);
}

QString weekdayAbbreviation(const QDate &date)
{
    // An invalid date has day of week 0, which would index before the start of the table.
    if (!date.isValid())
        return {};
    return QString::fromLatin1(weekdays[date.dayOfWeek() - 1]);
}

QString shortDate(const QDate &date)
{
    return DateText::format(date, DateText::DayMonthPadded);
}

QString screenDate(const QDate &date)
{
    return DateText::format(date, DateText::Day);
}

QString screenDayMonth(const QDate &date)
{
    return DateText::format(date, DateText::DayMonth);
}

QString dayAndDate(const QDate &date)
{
    return DateText::format(date, DateText::WeekdayDayMonthPadded);
}

QString screenTime(const QTime &time)
{
    return DateText::format(time, DateText::Time);
}

QDate localDate(const QDateTime &at)
{
    // The conversion must come before the date is taken: 23:30 UTC is already the next day in a
    // zone one hour ahead.
    return at.toLocalTime().date();
}

} // namespace reportfmt
