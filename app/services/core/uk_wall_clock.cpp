#include "app/services/core/uk_wall_clock.h"

namespace {

constexpr qint64 ukClockHourSecs = 3600;

// 01:00 UTC on the last Sunday of the month (used for March and October, both of 31 days).
QDateTime ukClockLastSundayAt01Utc(int year, int month)
{
    QDate day(year, month, 31);
    while (day.dayOfWeek() != Qt::Sunday)
        day = day.addDays(-1);
    return QDateTime(day, QTime(1, 0), Qt::UTC);
}

bool ukClockIsBst(const QDateTime &utc)
{
    const int year = utc.date().year();
    return utc >= ukClockLastSundayAt01Utc(year, 3) && utc < ukClockLastSundayAt01Utc(year, 10);
}

// Whole seconds since the epoch, rounding down so that instants before 1970 lose their fraction too.
qint64 ukClockWholeSecs(const QDateTime &instant)
{
    const qint64 ms = instant.toMSecsSinceEpoch();
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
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
    return UkWallClock::at(u.date(), u.time());
}

QDateTime ukWallClockToUtc(const UkWallClock &wall)
{
    if (!wall.isValid())
        return {};
    const QDateTime n(wall.date(), wall.time(), Qt::UTC);
    const QDateTime c = n.addSecs(-ukClockHourSecs);
    if (ukClockIsBst(c))
        return c;
    if (ukClockIsBst(n))
        return ukClockLastSundayAt01Utc(n.date().year(), 3);
    return n;
}
