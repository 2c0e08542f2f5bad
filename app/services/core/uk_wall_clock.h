// UK wall-clock readings and their conversion to and from instants, by the fixed UK summer-time rule.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

/// One reading of the UK wall clock (calendar fields only, never an instant). Shift times, notification
/// and inspection times are held this way so that no local-time QDateTime of the machine's own zone can
/// move them. A default value is invalid.
struct UkWallClock
{
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;

    /// The reading of `time` on `date` (milliseconds dropped).
    static UkWallClock at(const QDate &date, const QTime &time);

    QDate date() const { return QDate(year, month, day); }
    QTime time() const { return QTime(hour, minute, second); }
    bool isValid() const { return date().isValid() && time().isValid(); }

    bool operator==(const UkWallClock &) const = default;
};

/// The UK wall-clock reading of an instant (a QDateTime of any kind; milliseconds are dropped). BST (UTC+1)
/// runs from 01:00 UTC on the last Sunday of March up to 01:00 UTC on the last Sunday of October; every
/// other instant reads as GMT. Gives an invalid reading for an invalid instant and for one whose reading
/// lies beyond QDateTime's range. Both occurrences of the repeated autumn hour read 01:xx.
UkWallClock ukWallClockOf(const QDateTime &instant);

/// The UTC instant of a UK wall-clock reading. A reading in the hour the spring change skips gives the
/// instant summer time starts (01:00 UTC); a reading in the repeated autumn hour gives its first, summer-time
/// occurrence. Gives an invalid QDateTime for an invalid reading and for one beyond QDateTime's range (a
/// QDate reaches far further). Independent of the machine's time zone.
QDateTime ukWallClockToUtc(const UkWallClock &wall);

/// True when a UK clock change (the last Sunday of March or of October) falls on a day from `from` to `to`,
/// both included; also true for an invalid day, so that a caller's shortcut never applies to one. Between two
/// readings with no change day from the first's day to the second's, their instants lie as far apart as
/// their readings.
bool ukClockChangesWithin(const QDate &from, const QDate &to);
