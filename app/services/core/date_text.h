// How every screen, dialog, register and file name writes a date or a time: named styles, each giving one text in
// English whatever the machine's locale. Month and weekday names are the short English ones ("Sep", "Thu"); with
// `British` the month abbreviations are Qt's UK English ones, which differ only for September ("Sept").
//
//     DateText::format(day, DateText::Day)                    // "3 Sep 2026"
//     DateText::format(day, DateText::Day, DateText::British) // "3 Sept 2026"
//     DateText::format(at.toLocalTime(), DateText::DateTime)  // "17 Dec 2026 14:05"
//     u"shifts-"_s + DateText::format(today, DateText::IsoDay) + u".pdf"_s
//
// A date-time is written as given: convert an instant to local time (or a UK wall-clock reading) first. An invalid
// date, time or date-time gives an empty text.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

namespace DateText {

enum Style {
    Day,                   ///< "3 Sep 2026"
    DayPadded,             ///< "03 Sep 2026"
    LongDay,               ///< "3 September 2026"
    LongDayPadded,         ///< "03 September 2026"
    DayMonth,              ///< "3 Sep"
    DayMonthPadded,        ///< "03 Sep"
    NumericDay,            ///< "03/09/2026"
    NumericDayMonth,       ///< "03/09"
    MonthYear,             ///< "September 2026"
    MonthAbbreviation,     ///< "Sep"
    DayNumber,             ///< "03"
    Weekday,               ///< "Thu"
    WeekdayDayNumber,      ///< "Thu 03"
    DayNumberWeekday,      ///< "03 Thu"
    WeekdayDayMonth,       ///< "Thu 3 Sep"
    WeekdayDayMonthPadded, ///< "Thu 03 Sep"
    WeekdayDay,            ///< "Thu 3 Sep 2026"
    WeekdayCommaDay,       ///< "Thu, 03 Sep 2026"
    WeekdayCommaDayMonth,  ///< "Thu, 03 Sep"
    LongWeekdayDay,        ///< "Thursday 03 September 2026"
    WeekHeading,           ///< "Week of 3 Sep 2026"
    Time,                  ///< "14:05"
    DateTime,              ///< "3 Sep 2026 14:05"
    DateTimePadded,        ///< "03 Sep 2026 14:05"
    DateTimeComma,         ///< "3 Sep 2026, 14:05"
    DateTimeCommaPadded,   ///< "03 Sep 2026, 14:05"
    DayMonthTime,          ///< "3 Sep, 14:05"
    DayMonthTimePadded,    ///< "03 Sep, 14:05"
    WeekdayDayMonthTime,   ///< "Thu 3 Sep, 14:05"
    WeekdayDateTime,       ///< "Thu 3 Sep 2026, 14:05"
    IsoDay,                ///< "2026-09-03", for files and keys
    IsoMonth,              ///< "2026-09"
    CompactDay,            ///< "20260903", for file names
    CompactMonth,          ///< "202609"
};

/// Which abbreviations of the month names a text uses.
enum Spelling {
    Plain,  ///< "Sep"
    British ///< Qt's UK English: "Sept"; every other month as in `Plain`
};

QString format(const QDate &date, Style style, Spelling spelling = Plain);
QString format(const QDateTime &at, Style style, Spelling spelling = Plain);
/// The time of day of a style that writes one (`Time` for the time alone).
QString format(const QTime &time, Style style = Time);

/// The Qt format string of a style, for code that takes one (the report row builders) and for reading a text
/// written in it back with `parse`.
QString pattern(Style style);
/// The day a text written in `style` names (a numeric or ISO style); invalid when it names none.
QDate parse(const QString &text, Style style);

/// The display format of a date box (`QDateEdit::setDisplayFormat`) showing its day in `style`.
QString editFormat(Style style);
/// The locale of a date box that shows month names as `British` texts do.
QLocale editLocale();
/// How to type a day in a typed date box: "d/M/yyyy".
QString typedDayHint();

} // namespace DateText
