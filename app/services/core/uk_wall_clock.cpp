#include "app/services/core/uk_wall_clock.h"

#include <algorithm>
#include <vector>

namespace {

constexpr qint64 ukClockHourSecs = 3600;

// 01:00 UTC on the last Sunday of the month (used for March and October, both of 31 days).
// Invalid when that day is beyond the dates QDateTime holds.
QDateTime ukClockLastSundayAt01Utc(int year, int month)
{
    const QDate last(year, month, 31);
    if (!last.isValid())
        return {};
    // dayOfWeek() is 1 (Monday) to 7 (Sunday): step back to the Sunday at or before the 31st.
    const QDate sunday = last.addDays(-(last.dayOfWeek() % 7));
    return QDateTime(sunday, QTime(1, 0), Qt::UTC);
}

bool ukClockIsBst(const QDateTime &utc)
{
    const int year = utc.date().year();
    const QDateTime start = ukClockLastSundayAt01Utc(year, 3);
    const QDateTime end = ukClockLastSundayAt01Utc(year, 10);
    return start.isValid() && end.isValid() && utc >= start && utc < end;
}

// Whole seconds since the epoch, rounding down so that instants before 1970 lose their fraction too
// (without negating, which overflows at the lowest instant).
qint64 ukClockWholeSecs(const QDateTime &instant)
{
    const qint64 ms = instant.toMSecsSinceEpoch();
    return ms / 1000 - (ms % 1000 < 0 ? 1 : 0);
}

} // namespace

UkWallClock UkWallClock::at(const QDate &date, const QTime &time)
{
    return UkWallClock{date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()};
}

UkWallClock ukWallClockOf(const QDateTime &instant)
{
    if (!instant.isValid())
        return {};
    QDateTime u = QDateTime::fromSecsSinceEpoch(ukClockWholeSecs(instant), Qt::UTC);
    if (ukClockIsBst(u))
        u = u.addSecs(ukClockHourSecs);
    // At the ends of QDateTime's range the whole second or the summer hour falls outside it.
    if (!u.isValid())
        return {};
    return UkWallClock::at(u.date(), u.time());
}

QDateTime ukWallClockToUtc(const UkWallClock &wall)
{
    if (!wall.isValid())
        return {};
    const QDateTime n(wall.date(), wall.time(), Qt::UTC);
    const QDateTime c = n.addSecs(-ukClockHourSecs);
    // A reading whose instant (or the hour before it) lies beyond QDateTime's range has no instant.
    if (!n.isValid() || !c.isValid())
        return {};
    if (ukClockIsBst(c))
        return c;
    if (ukClockIsBst(n))
        return ukClockLastSundayAt01Utc(n.date().year(), 3);
    return n;
}

bool ukClockChangesWithin(const QDate &from, const QDate &to)
{
    if (!from.isValid() || !to.isValid())
        return true;
    // The change days of the years a rota may reach, as Julian day numbers, built once.
    static const std::vector<qint64> changeDays = [] {
        std::vector<qint64> days;
        for (int year = 1900; year <= 2200; ++year) {
            for (const int month : {3, 10}) {
                const QDate last(year, month, 31);
                days.push_back(last.addDays(-(last.dayOfWeek() % 7)).toJulianDay());
            }
        }
        return days;
    }();
    const qint64 a = from.toJulianDay();
    const qint64 b = to.toJulianDay();
    if (a < changeDays.front() - 366 || b > changeDays.back() + 366)
        return true; // outside the table: no shortcut
    const auto next = std::lower_bound(changeDays.begin(), changeDays.end(), a);
    return next != changeDays.end() && *next <= b;
}
