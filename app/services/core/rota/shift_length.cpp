/*
 * Turns a pattern's clock times into minutes, windows and hours. Times are read into minutes from
 * midnight, and the functions that use them move an end at or before the start to the next day.
 * Windows stay on plain wall-clock minutes, while a dated span allows for UK clock changes;
 * netShiftHours takes the break off the span and then lets the shift type decide what counts.
 */
#include "app/services/core/rota/shift_length.h"

#include "app/models/shift_pattern.h"
#include "app/services/core/shift_type_vocabulary.h"
#include "app/services/core/uk_wall_clock.h"

#include <QDateTime>
#include <QStringView>

#include <cmath>

using namespace Qt::StringLiterals;

namespace RotaRulesEngine {

namespace {

// Raw times as written in the pattern: end may be at or before start, and each user must add the
// day itself.
struct ShiftLengthTimes
{
    int start = 0; ///< minutes from midnight
    int end = 0;
};

/// A day on which the UK clock keeps one offset from midnight to midnight: not near the last Sunday of March
/// or October, and well inside the years the clock conversion covers.
bool shiftLengthSteadyClockOn(const QDate &day)
{
    int year = 0;
    int month = 0;
    int dayOfMonth = 0;
    day.getDate(&year, &month, &dayOfMonth); // one calendar conversion rather than one per field
    // The last Sunday of a 31-day month falls on the 25th to the 31st, so cutting from the 24th
    // covers it with a day to spare. An invalid date gives year 0 and so false.
    return year >= 2000 && year < 2100 && !((month == 3 || month == 10) && dayOfMonth >= 24);
}

std::optional<ShiftLengthTimes> shiftLengthTimes(const ShiftPattern &pattern)
{
    const std::optional<int> start = patternTimeMinutes(pattern.startTime());
    const std::optional<int> end = patternTimeMinutes(pattern.endTime());
    if (!start || !end)
        return std::nullopt;
    return ShiftLengthTimes{*start, *end};
}

} // namespace

std::optional<int> patternTimeMinutes(const QString &text)
{
    // "H:MM" and "HH:MM", by far the most common, read without splitting; anything else goes the long way.
    const qsizetype n = text.size();
    if (n == 4 || n == 5) {
        const QChar *c = text.constData();
        const auto digit = [](QChar ch) { return ch >= u'0' && ch <= u'9' ? ch.unicode() - u'0' : -1; };
        const int h1 = digit(c[0]);
        const int h2 = n == 5 ? digit(c[1]) : 0;
        const int m1 = digit(c[n - 2]);
        const int m2 = digit(c[n - 1]);
        // Text of this length in another shape falls through: "1:2:3" has no colon third from the
        // end, so the split below reads it as 1:02, 62 minutes.
        if (c[n - 3] == u':' && h1 >= 0 && h2 >= 0 && m1 >= 0 && m2 >= 0) {
            const int hour = n == 5 ? h1 * 10 + h2 : h1;
            const int minute = m1 * 10 + m2;
            if (hour > 23 || minute > 59)
                return std::nullopt;
            return hour * 60 + minute;
        }
    }
    const QList<QStringView> parts = QStringView(text).split(u':');
    if (parts.size() < 2)
        return std::nullopt;
    bool hourOk = false;
    bool minuteOk = false;
    // Blanks around a part are dropped and one-digit minutes are allowed here, so "9:5" gives 545;
    // an empty part fails the conversion.
    const int hour = parts[0].trimmed().toInt(&hourOk);
    const int minute = parts[1].trimmed().toInt(&minuteOk);
    if (!hourOk || !minuteOk || hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return std::nullopt;
    return hour * 60 + minute;
}

qint64 calendarDaysBetween(const QDate &from, const QDate &to)
{
    return from.daysTo(to);
}

QDate addCalendarDays(const QDate &date, qint64 n)
{
    return date.addDays(n);
}

QList<QDate> getVisibleDates(const std::optional<DateRange> &range, const QDate &anchor)
{
    const QDate first = range ? range->start : anchor;
    const QDate last = range ? range->end : addCalendarDays(anchor, 6);
    QList<QDate> days;
    if (!first.isValid() || !last.isValid() || last < first)
        return days;
    const qint64 count = calendarDaysBetween(first, last);
    days.reserve(count + 1);
    for (qint64 i = 0; i <= count; ++i)
        days << addCalendarDays(first, i);
    return days;
}

std::optional<ShiftWindow> windowMinutes(const QDate &baseDay, const QDate &day, const ShiftPattern &pattern)
{
    const std::optional<ShiftLengthTimes> t = shiftLengthTimes(pattern);
    if (!t)
        return std::nullopt;
    // For 22:00-06:00 two days after baseDay the offset is 2880: start 1320 becomes 4200, and end
    // 360 becomes 1800, then 4680.
    const double offset = double(calendarDaysBetween(baseDay, day)) * 1440;
    const int end = t->end <= t->start ? t->end + 1440 : t->end;
    return ShiftWindow{t->start + offset, end + offset};
}

std::optional<ShiftWindow> slotWindowMinutes(const QDate &date, const ShiftPattern &pattern)
{
    return windowMinutes(date, date, pattern);
}

double shiftSpanHours(const ShiftPattern &pattern, const std::optional<QDate> &on)
{
    const std::optional<ShiftLengthTimes> t = shiftLengthTimes(pattern);
    if (!t)
        return 0;
    if (!on) {
        // 20:00-08:00 gives -12, then 12 after adding a day; equal times give 0, then 24.
        const double hours = (t->end - t->start) / 60.0;
        return hours > 0 ? hours : hours + 24;
    }
    const QDate endDay = t->end <= t->start ? addCalendarDays(*on, 1) : *on;
    // With one offset at both ends the real length is the wall-clock one: the conversion is skipped.
    if (shiftLengthSteadyClockOn(*on) && shiftLengthSteadyClockOn(endDay)) {
        const int end = t->end <= t->start ? t->end + 1440 : t->end;
        return double(end - t->start) / 60.0;
    }
    // Both ends become UTC instants, so an hour gained or lost between them shows up in the
    // difference.
    const QDateTime start = ukWallClockToUtc(UkWallClock::at(*on, QTime(t->start / 60, t->start % 60)));
    const QDateTime end = ukWallClockToUtc(UkWallClock::at(endDay, QTime(t->end / 60, t->end % 60)));
    if (!start.isValid() || !end.isValid())
        return 0;
    return double(start.secsTo(end) / 60) / 60.0;
}

double countableSpanHours(const std::optional<int> &liveInDailyMinutes, const ShiftPattern &pattern, double hours)
{
    const QString type = resolveShiftType(pattern.shiftType());
    if (type == u"standby")
        return 0;
    // A live-in day counts its daily minutes whatever the span: 600 gives 10 hours even for a
    // 24-hour shift.
    if (type == u"live_in" && liveInDailyMinutes)
        return *liveInDailyMinutes > 0 ? *liveInDailyMinutes / 60.0 : 0;
    return hours;
}

double netShiftHours(const ShiftPattern &pattern, int breakMinutes, const std::optional<QDate> &day,
                     const std::optional<int> &liveInDailyMinutes)
{
    const double span = shiftSpanHours(pattern, day);
    const double net = breakMinutes > 0 ? span - breakMinutes / 60.0 : span;
    // Tested before the shift type, so a live-in shift with unreadable times counts 0 and not its
    // daily minutes.
    if (!(net > 0))
        return 0;
    return countableSpanHours(liveInDailyMinutes, pattern, net);
}

} // namespace RotaRulesEngine
