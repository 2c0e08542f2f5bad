// The dashboard's list computations: this week's slots nobody fills, pending leave by request time, client
// important dates in the next two weeks with nobody assigned, and staff whose service ends in that window.
// Pure functions of their arguments; nothing is read or kept.
#pragma once

#include "app/models/employee_model.h"
#include "app/models/important_date_model.h"
#include "app/models/service_user_model.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class ShiftPattern;
struct TimeOffRequestModel;

/// One rota slot of the week nobody fills.
struct UnfilledShift
{
    QString clientName; ///< "Unknown Client" when no loaded client has the slot's client id
    QDateTime date;     ///< the slot's day, local midnight
    QString shiftName;  ///< the pattern's name, or the pattern id when no pattern of that id is known
};

/// A client important date in the window that has nobody assigned.
struct UnassignedImportantDate
{
    ServiceUserModel client;
    ImportantDateModel importantDate;
};

/// A staff member whose service ends in the window.
struct ExpiringEmployee
{
    EmployeeModel employee;
    QDateTime endDate; ///< as stored
};

class DashboardService
{
public:
    /// Slot id -> the staff member assigned, none for an entry that holds nobody.
    using Assignments = QHash<QString, std::optional<EmployeeModel>>;

    /// Days of the two upcoming-date windows after today's day (both ends included).
    static constexpr int windowDays = 14;

    /// Every slot of the clients, patterns and days (`days` as calendar dates) that the assignments do not
    /// fill, by date (equal dates keep the order of clients, days and patterns). With `now`, only the slots
    /// whose start (the pattern's start on the day's UK wall clock) is still to come: one already under way
    /// or over cannot be filled any more.
    static QList<UnfilledShift> computeUnfilledShifts(const QList<ServiceUserModel> &clients,
                                                      const Assignments &assignments,
                                                      const QList<ShiftPattern> &shiftPatterns,
                                                      const QList<QDate> &days,
                                                      const std::optional<QDateTime> &now = std::nullopt);

    /// A new list of the requests, oldest "requested_at" first (stable for equal times).
    static QList<TimeOffRequestModel> computePendingTimeOffRequests(const QList<TimeOffRequestModel> &requests);

    /// Important dates with no assigned staff whose start day falls from today's day to 14 calendar days
    /// later, by their date-time.
    static QList<UnassignedImportantDate>
    computeUpcomingImportantDatesNeedingStaff(const QList<ServiceUserModel> &clients, const QDateTime &today);

    /// Staff whose service end date's day falls from today's day to 14 calendar days later, by end date.
    static QList<ExpiringEmployee> computeUpcomingServiceEndDates(const QList<EmployeeModel> &staff,
                                                                  const QDateTime &today);

    /// Local midnight of the calendar date 14 days after the day of `dateTime` (local time).
    static QDateTime calendarDaysAfter(const QDateTime &dateTime);
};
