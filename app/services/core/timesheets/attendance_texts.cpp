/*
 * Turns check-in and missed-shift records into the words of the attendance screen and the rows of
 * its reports. The row builders pass each record through the same small text functions that are
 * offered singly, so a change to one of those also changes the printed report. Instants are moved
 * to local time before they are written, and the current time is handed in by the caller. Missing
 * values become a word or a dash, which keeps the columns of a row in place.
 */
#include "app/services/core/timesheets/attendance_texts.h"

#include "app/models/attendance/checkin_records.h"

#include <QLocale>

#include <cmath>

using namespace Qt::StringLiterals;

namespace attendance_texts {

namespace {

// Fixes the language of day and month names whatever the system's locale is. It has no say in the
// time zone; that comes from toLocalTime().
QLocale attendanceUk()
{
    return QLocale(QLocale::English, QLocale::UnitedKingdom);
}

QString attendanceRangeText(const DateRange &range)
{
    const QLocale uk = attendanceUk();
    return uk.toString(range.start, u"d MMM yyyy"_s) + u" - "_s + uk.toString(range.end, u"d MMM yyyy"_s);
}

// Extends checkinEventLabel with punctuality, for example "08:02 · 149 m away · 2 min late". When
// both figures are present the late one wins and the early one is dropped.
QString attendanceReportEvent(const std::optional<QDateTime> &time, const std::optional<bool> &inside,
                              const std::optional<double> &distance, const std::optional<qint64> &early,
                              const std::optional<qint64> &late)
{
    QString text = checkinEventLabel(time, inside, distance, u"-"_s);
    if (late)
        text += u" · "_s + QString::number(*late) + u" min late"_s;
    else if (early)
        text += u" · "_s + QString::number(*early) + u" min early"_s;
    return text;
}

} // namespace

QString lateByLabel(std::chrono::milliseconds overdue)
{
    const qint64 ms = overdue.count();
    const qint64 minutes = ms / 60'000;
    // Tested on the milliseconds, so 59,999, zero and negative values all end here and the larger
    // units below only meet positive numbers.
    if (ms < 60'000)
        return u"due now"_s;
    if (minutes < 60)
        return QString::number(minutes) + u" min ago"_s;
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return QString::number(hours) + u" h ago"_s;
    // Only whole days count: 47 hours overdue reads "1 day ago" and 48 hours "2 days ago".
    const qint64 days = hours / 24;
    return QString::number(days) + (days == 1 ? u" day"_s : u" days"_s) + u" ago"_s;
}

QString checkinEventLabel(const std::optional<QDateTime> &time, const std::optional<bool> &inside,
                          const std::optional<double> &distanceMeters, const QString &absentLabel)
{
    if (!time)
        return absentLabel;
    QString text = attendanceUk().toString(time->toLocalTime(), u"HH:mm"_s);
    // This compares the optional's value, so an unknown position is not equal to false and adds
    // nothing. Writing !inside instead would report unknown checks as off site.
    if (inside == false) {
        if (!distanceMeters)
            text += u" · off site"_s;
        else
            text += u" · "_s + QString::number(static_cast<qint64>(std::round(*distanceMeters))) + u" m away"_s;
    }
    return text;
}

QString toleranceText(const std::optional<qint64> &minutesEarly, const std::optional<qint64> &minutesLate)
{
    if (minutesLate)
        return QString::number(*minutesLate) + u" min late"_s;
    if (minutesEarly)
        return QString::number(*minutesEarly) + u" min early"_s;
    return {};
}

// The optionals are read in two ways: the geofence flags by value, so an unknown one does not
// count, and the minute figures by presence, so a 0 does. The last condition needs a check-in, so
// a record with neither check is not flagged by it.
bool needsAttention(const ShiftCheckinRecord &r)
{
    return r.checkInWithinGeofence == false || r.checkOutWithinGeofence == false || r.checkInMinutesEarly
           || r.checkInMinutesLate || r.checkOutMinutesEarly || r.checkOutMinutesLate
           || (r.checkedInAt && !r.checkedOutAt);
}

QString scheduledText(const QDateTime &start, const QDateTime &end, const QString &dash)
{
    // Only the start's date is written, so a shift from Monday 22:00 to Tuesday 06:00 shows Monday
    // alone.
    const QLocale uk = attendanceUk();
    const QDateTime s = start.toLocalTime(), e = end.toLocalTime();
    return uk.toString(s, u"ddd d MMM"_s) + u' ' + uk.toString(s, u"HH:mm"_s) + dash + uk.toString(e, u"HH:mm"_s);
}

std::optional<QString> workedHoursText(const std::optional<double> &hours)
{
    if (!hours)
        return std::nullopt;
    return QString::number(*hours, 'f', 2) + u" h"_s;
}

DateRange defaultRange(const QDate &today)
{
    // Both ends count, hence six days back and not seven: 7 January gives 1 to 7 January.
    return {today.addDays(-6), today};
}

QString missedTabLabel(bool loading, bool failed, qsizetype count)
{
    // While loading or after a failure the count passed in is ignored, so an outdated number is
    // not shown as current.
    if (loading || failed || count == 0)
        return u"Missed"_s;
    return u"Missed ("_s + QString::number(count) + u")"_s;
}

QList<QStringList> buildAttendanceReportRows(const QList<ShiftCheckinRecord> &records)
{
    QList<QStringList> rows;
    rows.reserve(records.size());
    // The order of the cells is the order of the report's columns and must change together with
    // their headings. Each row gets six cells, since every optional has a substitute text.
    for (const ShiftCheckinRecord &r : records)
        rows.append({r.staffName.value_or(u"Unknown staff member"_s), r.siteName.value_or(u"Unknown site"_s),
                     scheduledText(r.shiftStartsAt, r.shiftEndsAt, u"-"_s),
                     attendanceReportEvent(r.checkedInAt, r.checkInWithinGeofence, r.checkInDistanceMeters,
                                           r.checkInMinutesEarly, r.checkInMinutesLate),
                     attendanceReportEvent(r.checkedOutAt, r.checkOutWithinGeofence, r.checkOutDistanceMeters,
                                           r.checkOutMinutesEarly, r.checkOutMinutesLate),
                     workedHoursText(r.workedHours).value_or(u"-"_s)});
    return rows;
}

QList<QStringList> buildMissedCheckinReportRows(const QList<MissedCheckinRecord> &records, const QDateTime &now)
{
    QList<QStringList> rows;
    rows.reserve(records.size());
    // One `now` serves every row, so all overdue figures are measured from the same instant.
    for (const MissedCheckinRecord &r : records)
        rows.append({r.staffName.value_or(u"Unknown staff member"_s), r.siteName.value_or(u"Unknown site"_s),
                     scheduledText(r.shiftStartsAt, r.shiftEndsAt, u"-"_s), lateByLabel(r.lateBy(now))});
    return rows;
}

QString attendanceSubtitle(const DateRange &range, bool filtered, qsizetype visible, qsizetype all)
{
    QString text = attendanceRangeText(range) + u" · "_s;
    // `visible` matters only in this form; without the filter the total alone is written.
    if (filtered)
        return text + QString::number(visible) + u" needing attention (of "_s + QString::number(all) + u")"_s;
    // Only exactly 1 is singular, so an empty range reads "0 check-ins".
    return text + QString::number(all) + u" check-in"_s + (all == 1 ? QString() : u"s"_s);
}

QString missedSubtitle(const DateRange &range, qsizetype count)
{
    return attendanceRangeText(range) + u" · "_s + QString::number(count) + u" missed "_s
           + (count == 1 ? u"shift"_s : u"shifts"_s);
}

} // namespace attendance_texts
