// Calendar days, shift windows and shift lengths: the one place the rota's time quantities are computed.
#pragma once

#include <cmath>

#include <QDate>
#include <QList>

#include <optional>

class ShiftPattern;

namespace RotaRulesEngine {

/// A shift's start and end in minutes from the midnight of a base day. Plain wall-clock arithmetic (no
/// clock-change correction), for overlaps and night windows. End is after start.
struct ShiftWindow
{
    double start = 0;
    double end = 0;
    bool operator==(const ShiftWindow &) const = default;
};

/// First and last day of a range (both included).
struct DateRange
{
    QDate start;
    QDate end;
};

/// A pattern time read as "H:mm" (further ":" parts ignored): minutes from midnight, or none when the text
/// is not of that form (hours 0-23, minutes 0-59).
std::optional<int> patternTimeMinutes(const QString &text);

/// Whole days from the date of `from` to the date of `to`; negative when `to` is earlier. Exact across
/// clock changes.
qint64 calendarDaysBetween(const QDate &from, const QDate &to);

/// The calendar day `n` days after `date` (n may be negative).
QDate addCalendarDays(const QDate &date, qint64 n);

/// The days of `range`, or the seven days from `anchor` when there is no range; empty when inverted.
QList<QDate> getVisibleDates(const std::optional<DateRange> &range, const QDate &anchor);

/// The window of `pattern` on `day`, counted from `baseDay`'s midnight. An end at or before the start lies
/// on the next day (an equal start and end is 24 hours). None when a pattern time cannot be read.
std::optional<ShiftWindow> windowMinutes(const QDate &baseDay, const QDate &day, const ShiftPattern &pattern);
/// windowMinutes with `date` as both base and day.
std::optional<ShiftWindow> slotWindowMinutes(const QDate &date, const ShiftPattern &pattern);

/// Length of the shift in hours. Without `on`, the plain wall-clock length (fractions kept exactly). With
/// `on`, measured between the UK wall-clock start on that day and the end (on the next day when it is at or
/// before the start), so a 20:00-08:00 shift is 11 hours into the spring change and 13 into the autumn one;
/// whole minutes, truncated. 0 when a pattern time cannot be read.
double shiftSpanHours(const ShiftPattern &pattern, const std::optional<QDate> &on = std::nullopt);

/// The hours that count for the shift type: 0 for "standby", the live-in daily minutes (as hours, 0 when not
/// above 0) for "live_in" when they are given, else `hours`.
double countableSpanHours(const std::optional<int> &liveInDailyMinutes, const ShiftPattern &pattern, double hours);

/// Countable hours of one shift: the span (on `day`, or plain without one) less the unpaid break, 0 when
/// that is not above zero, then counted by shift type.
double netShiftHours(const ShiftPattern &pattern, int breakMinutes, const std::optional<QDate> &day,
                     const std::optional<int> &liveInDailyMinutes = std::nullopt);

/// hours x 60 rounded to the nearest whole minute, halves away from zero (std::llround's answer, without its
/// library call: below 2^52 the truncation and the fraction left are exact).
inline qint64 wholeMinutes(double hours)
{
    const double minutes = hours * 60;
    if (!(std::fabs(minutes) < 4.0e15))
        return std::llround(minutes);
    const auto whole = static_cast<qint64>(minutes);
    const double fraction = minutes - double(whole);
    return fraction >= 0.5 ? whole + 1 : fraction <= -0.5 ? whole - 1 : whole;
}

/// Weekly comparisons in whole minutes, so that real-number noise cannot tip them.
inline bool exceedsMaxWeeklyHours(double hours, double limit)
{
    return wholeMinutes(hours) > wholeMinutes(limit);
}
inline bool exceedsContractHours(double hours, double contractedHours)
{
    return exceedsMaxWeeklyHours(hours, contractedHours);
}
inline bool belowMinWeeklyHours(double hours, double minimum)
{
    return wholeMinutes(hours) < wholeMinutes(minimum);
}

} // namespace RotaRulesEngine
