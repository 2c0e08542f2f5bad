// The words and the time rules of a sleep-in night's (or an on-call shift's) awake periods: durations,
// the night's lines and pay banners, the printed subtitle and rows, and reading the times the office types.
// Typed times are UK wall-clock readings; on a sleep-in night a time before noon is the next morning's.
// Pure: no widgets, no clock.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct AwakePeriod;
struct AwakeSummary;

namespace awake_texts {

/// "45 min", "2h", "1h 35min", "0 min".
QString formatMinutes(qint64 minutes);

/// The night a period belongs to: its start's UK date, a day earlier for a sleep-in start before noon.
QDate nightOf(const QDateTime &start, bool callOuts);

/// An "H:mm" / "HH:mm" text (blanks around allowed, hours ≤ 23, minutes ≤ 59) on the night of `night`
/// as a UTC instant: on a sleep-in night (not `callOuts`) a time before 12:00 falls on the next day.
/// None for any other text.
std::optional<QDateTime> parseTimeOnto(const QString &text, const QDate &night, bool callOuts);

/// What the period dialog checks before it closes.
struct AwakeTimes
{
    QDateTime start; ///< UTC
    QDateTime end;   ///< UTC
};
/// The two times, or the message of the first one that fails. An end before the start moves to the next
/// day at the same UK wall-clock time.
struct AwakeTimesResult
{
    std::optional<AwakeTimes> times;
    QString error;
};
AwakeTimesResult readTimes(const QString &startText, const QString &endText, const QDate &night, bool callOuts);

/// "Countable awake time: 1h 35min" or "Countable awake time: Not recorded".
QString countableLine(const AwakeSummary &summary);
/// The open-periods line, empty when the night is complete.
QString openLine(const AwakeSummary &summary);
/// The not-working line, empty when none was excluded.
QString excludedLine(const AwakeSummary &summary);
/// The paid-night banner, empty unless the pay is settled; `drift` says which form it took.
QString payBanner(const AwakeSummary &summary, bool *drift = nullptr);
/// "d MMM, HH:mm" then " — still open" or " to HH:mm".
QString periodTitle(const AwakePeriod &period);
/// "Recorded by the office · Awake but not working — not counted · reason".
QString periodLine(const AwakePeriod &period);
/// The printed subtitle.
QString printSubtitle(const QString &title, const AwakeSummary &summary);
/// Started, Ended, Minutes, Working, Reason, Recorded by; earliest start first.
QList<QStringList> buildAwakePeriodRows(const QList<AwakePeriod> &periods, const QString &format);

} // namespace awake_texts
