// The words of the attendance screen and its printed reports that follow from the check-in records alone:
// the event of a check ("08:02 · 149 m away"), how long ago a missed shift started, which checks need
// attention, the report rows and subtitles, and the default range. Pure: no widgets, no clock.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

struct MissedCheckinRecord;
struct ShiftCheckinRecord;

namespace attendance_texts {

/// "due now" under a minute (negative included), "N min ago", "N h ago", "N day(s) ago"; whole units
/// truncated toward zero.
QString lateByLabel(std::chrono::milliseconds overdue);

/// The check's time "HH:mm", with " · off site" or " · N m away" (halves away from zero) when it was
/// outside; `absentLabel` without a time.
QString checkinEventLabel(const std::optional<QDateTime> &time, const std::optional<bool> &inside,
                          const std::optional<double> &distanceMeters,
                          const QString &absentLabel = QStringLiteral("—"));

/// "12 min late", else "5 min early", else empty; the record's own figures, no tolerance applied.
QString toleranceText(const std::optional<qint64> &minutesEarly, const std::optional<qint64> &minutesLate);

/// Outside at either check, any early or late figure (0 included), or checked in without a check-out.
bool needsAttention(const ShiftCheckinRecord &record);

/// "Mon 5 Jan 08:00–16:00" with `dash` between the two times.
QString scheduledText(const QDateTime &start, const QDateTime &end, const QString &dash);
/// "7.50 h", or none.
std::optional<QString> workedHoursText(const std::optional<double> &hours);

/// The seven calendar days ending on `today`.
struct DateRange
{
    QDate start;
    QDate end;
    bool operator==(const DateRange &) const = default;
};
DateRange defaultRange(const QDate &today);

/// "Missed", or "Missed (n)" when the list loaded and holds n > 0.
QString missedTabLabel(bool loading, bool failed, qsizetype count);

/// Staff, Site, Scheduled, In, Out, Hours.
QList<QStringList> buildAttendanceReportRows(const QList<ShiftCheckinRecord> &records);
/// Staff, Site, Scheduled, Overdue by.
QList<QStringList> buildMissedCheckinReportRows(const QList<MissedCheckinRecord> &records, const QDateTime &now);

/// "1 Jan 2026 - 7 Jan 2026 · 3 needing attention (of 20)" / "... · 1 check-in".
QString attendanceSubtitle(const DateRange &range, bool filtered, qsizetype visible, qsizetype all);
/// "1 Jan 2026 - 7 Jan 2026 · 2 missed shifts".
QString missedSubtitle(const DateRange &range, qsizetype count);

} // namespace attendance_texts
