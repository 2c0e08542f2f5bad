// The arithmetic of the team leave calendar, free of widgets: the 42 days of a month's grid, the requests
// on a day, the people off, the badge colour by the share of active staff off, and the leave words.
#pragma once

#include "app/models/staff_request_models.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class EmployeeModel;

namespace leavecalendar {

/// Six weeks of seven days, Monday first, starting on the Monday on or before the first of `inMonth`'s
/// month. Stepped on the calendar, so a clock change moves no day.
QList<QDate> monthGridDates(const QDate &inMonth);

/// The requests, in their order, whose first day is on or before `day` and whose last day on or after.
QList<TimeOffRequestModel> requestsOn(const QList<TimeOffRequestModel> &requests, const QDate &day);
/// The number of different people among `requests`.
int distinctStaff(const QList<TimeOffRequestModel> &requests);
/// Staff whose contract status does not block scheduling.
int activeStaffCount(const QList<EmployeeModel> &staff);

/// Blue grey without active staff; red from 30 % off, orange from 15 %, else a lighter blue grey.
QColor badgeColor(int off, int active);

bool isSick(const TimeOffRequestModel &request);
/// Purple for sickness, amber for every other kind.
QColor leaveColor(const TimeOffRequestModel &request);
/// "Sick", "Unpaid", "Family / parental", "Other", else "Holiday".
QString leaveLabel(const QString &leaveType);

/// The requests of the shown month's days, each once, in the order the grid first meets them.
QList<TimeOffRequestModel> requestsOfMonth(const QList<TimeOffRequestModel> &requests, const QDate &month);

/// One printed row: "Employee", "Leave Type", "Start", "End", "Days", "Paid", "Status", "Requested",
/// "Decided", "Reason given", "Decision note".
QStringList leaveReportRow(const TimeOffRequestModel &request, const std::function<QString(const QString &)> &nameOf);
/// "MMMM yyyy · n absence(s)".
QString leaveReportSubtitle(const QDate &month, qsizetype count);

} // namespace leavecalendar
