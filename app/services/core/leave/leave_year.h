// Leave years: the organisation's year of leave starts on the 1st of a chosen month and ends the day
// before the same date a year on. One set of helpers for the application (the machine's calendar day of
// an instant) and the rota server (the UK calendar day), so both draw the same windows.
#pragma once

#include <QDate>
#include <QDateTime>

/// One leave year: its first and last day, both included.
struct LeaveYearWindow
{
    QDate start;
    QDate end;

    bool contains(const QDate &day) const { return day >= start && day <= end; }
    bool operator==(const LeaveYearWindow &) const = default;
};

/// The day from which an employer must keep a record of each worker's leave and holiday pay for every
/// completed leave year (regulation 16B).
inline const QDate kReg16BInForceOn{2026, 4, 6};

/// The leave year holding the calendar day `day`; a start month outside 1..12 counts as 1 (January).
LeaveYearWindow leaveYearContaining(const QDate &day, int startMonth);
/// The same for the local calendar day of `when` (its time of day dropped).
LeaveYearWindow leaveYearContaining(const QDateTime &when, int startMonth);

/// The leave year before the one holding `day`.
LeaveYearWindow previousCompletedLeaveYear(const QDate &day, int startMonth);
LeaveYearWindow previousCompletedLeaveYear(const QDateTime &when, int startMonth);
