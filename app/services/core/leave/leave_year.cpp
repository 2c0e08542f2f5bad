/*
 * Finds the leave year around a day, or the one before it; the date-time forms reduce the instant
 * to its local day and call the date forms.
 */
#include "app/services/core/leave/leave_year.h"

LeaveYearWindow leaveYearContaining(const QDate &day, int startMonth)
{
    const int month = startMonth >= 1 && startMonth <= 12 ? startMonth : 1;
    QDate start(day.year(), month, 1);
    if (day < start)
        start = QDate(day.year() - 1, month, 1);
    // Stepping back from the next start gets the length of February right in leap years.
    return {start, QDate(start.year() + 1, month, 1).addDays(-1)};
}

LeaveYearWindow leaveYearContaining(const QDateTime &when, int startMonth)
{
    return leaveYearContaining(when.toLocalTime().date(), startMonth);
}

LeaveYearWindow previousCompletedLeaveYear(const QDate &day, int startMonth)
{
    // For 10 May 2026 and month 4, the day before 1 April 2026 falls in the year from 1 April
    // 2025.
    return leaveYearContaining(leaveYearContaining(day, startMonth).start.addDays(-1), startMonth);
}

LeaveYearWindow previousCompletedLeaveYear(const QDateTime &when, int startMonth)
{
    return previousCompletedLeaveYear(when.toLocalTime().date(), startMonth);
}
