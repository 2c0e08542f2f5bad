/*
 * Works out what the leave calendar and its printed report show: the days of the grid, the
 * requests on each day, the colours and the text of the rows. The functions keep no state; the
 * month's request list is built from the grid's dates and the per-day filter.
 */
#include "app/ui/screens/leave_availability/leave_calendar_grid.h"

#include "app/models/employee_model.h"
#include "app/services/core/date_text.h"
#include "app/services/core/rota/assignment_validation.h"
#include "app/ui/theme/shell_theme.h"

#include <QLocale>
#include <QSet>

using namespace Qt::StringLiterals;

namespace leavecalendar {

// Steps back from the 1st to its Monday and takes six whole weeks. May 2024 began on a Wednesday
// (day 3), so the grid goes back two days and runs from 29 April to 9 June.
QList<QDate> monthGridDates(const QDate &inMonth)
{
    const QDate first(inMonth.year(), inMonth.month(), 1);
    const QDate start = first.addDays(-(first.dayOfWeek() - 1));
    QList<QDate> out;
    out.reserve(42);
    for (int i = 0; i < 42; ++i)
        out << start.addDays(i);
    return out;
}

// Both ends are inclusive, so a one-day request matches its own day.
QList<TimeOffRequestModel> requestsOn(const QList<TimeOffRequestModel> &requests, const QDate &day)
{
    QList<TimeOffRequestModel> out;
    for (const TimeOffRequestModel &r : requests)
        if (r.startDate.date() <= day && r.endDate.date() >= day)
            out << r;
    return out;
}

int distinctStaff(const QList<TimeOffRequestModel> &requests)
{
    QSet<QString> ids;
    for (const TimeOffRequestModel &r : requests)
        ids.insert(r.staffId);
    return int(ids.size());
}

int activeStaffCount(const QList<EmployeeModel> &staff)
{
    int n = 0;
    for (const EmployeeModel &e : staff)
        if (!RotaRulesEngine::contractStatusBlocksScheduling(e.contractStatus()))
            ++n;
    return n;
}

// Thresholds are tested from the highest down: with 10 active, 3 off takes the refused colour, 2
// the pending colour and 1 the light slate. No active staff is handled first, which avoids
// dividing by zero.
QColor badgeColor(int off, int active)
{
    if (active <= 0)
        return ShellTheme::current().slate;
    const double share = double(off) / double(active);
    if (share >= 0.3)
        return ShellTheme::current().leaveRefused;
    if (share >= 0.15)
        return ShellTheme::current().leavePending;
    return ShellTheme::current().slateLight;
}

bool isSick(const TimeOffRequestModel &request)
{
    return request.leaveType == u"sick"_s;
}

QColor leaveColor(const TimeOffRequestModel &request)
{
    return isSick(request) ? ShellTheme::current().leaveSick : ShellTheme::current().leaveAnnual;
}

QString leaveLabel(const QString &leaveType)
{
    if (leaveType == u"sick"_s)
        return u"Sick"_s;
    if (leaveType == u"unpaid"_s)
        return u"Unpaid"_s;
    if (leaveType == u"family"_s)
        return u"Family / parental"_s;
    if (leaveType == u"other"_s)
        return u"Other"_s;
    // An unknown or empty type also ends here, and leaveReportRow() then treats it as annual
    // leave.
    return u"Holiday"_s;
}

QList<TimeOffRequestModel> requestsOfMonth(const QList<TimeOffRequestModel> &requests, const QDate &month)
{
    QList<TimeOffRequestModel> out;
    QSet<QString> taken;
    for (const QDate &day : monthGridDates(month)) {
        // The grid also holds days of the neighbouring months. Skipping them leaves out requests
        // that touch only those days.
        if (day.month() != month.month())
            continue;
        // A request is taken on the first day of the month it covers and not again, so the result
        // is ordered by that day. One from 30 April to 2 May enters May's list on the 1st.
        for (const TimeOffRequestModel &r : requestsOn(requests, day))
            if (!taken.contains(r.id)) {
                taken.insert(r.id);
                out << r;
            }
    }
    return out;
}

// Gives eleven cells in a fixed order; a missing value becomes an empty cell so that later columns
// do not shift. A status other than approved reads "Pending".
QStringList leaveReportRow(const TimeOffRequestModel &r, const std::function<QString(const QString &)> &nameOf)
{
    const auto day = [](const QDateTime &at) { return DateText::format(at.date(), DateText::Day); };
    // Drops trailing zeros: 5.0 becomes "5" and 2.5 stays "2.5".
    const auto number = [](double v) { return QString::number(v, 'g', 6); };
    const bool annual = !isSick(r) && leaveLabel(r.leaveType) == u"Holiday"_s;
    return {nameOf(r.staffId),
            leaveLabel(r.leaveType),
            day(r.startDate),
            day(r.endDate),
            number(r.rangeDayCount()),
            annual && r.paidDays ? number(*r.paidDays) : QString(),
            r.status == TimeOffRequestStatus::approved ? u"Approved"_s : u"Pending"_s,
            DateText::format(r.requestedAt.toLocalTime().date(), DateText::Day),
            r.decidedAt ? DateText::format(r.decidedAt->toLocalTime().date(), DateText::Day) : QString(),
            r.note,
            r.responseNote};
}

QString leaveReportSubtitle(const QDate &month, qsizetype count)
{
    return DateText::format(month, DateText::MonthYear) + u" · "_s + QString::number(count)
           + (count == 1 ? u" absence"_s : u" absences"_s);
}

} // namespace leavecalendar
