// Leave on the rota server: leave requests (listed, added on a staff member's behalf, changed, approved or
// declined), the published shifts a request clashes with, and the helpers that turn approved leave into
// the day lists the rota planner and the leave screens use, with the polling count of pending requests
// the main layout shows as a badge. Staff ids cross the identity bridge: out through brokerStaffId (an
// unresolved employee stops the call before anything is sent), back through firestoreEmployeeId.
#pragma once

#include "app/models/leave/leave_shift_conflict.h"
#include "app/models/staff_request_models.h"
#include "app/services/rota_api/rota_api_subsystem.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class EmployeeModel;
template<typename T>
class PollStream;
namespace QCoro {
template<typename T>
class Task;
}

/// Document-store employee id to the ascending distinct calendar days of that employee's approved leave;
/// staff without approved leave have no entry.
using LeaveDaysByStaff = QMap<QString, QList<QDate>>;

class RotaApiLeave final : public RotaApiSubsystem
{
public:
    using RotaApiSubsystem::RotaApiSubsystem;
    static RotaApiLeave &instance();

    struct RequestFilter
    {
        std::optional<QString> staffId; ///< document-store employee id
        QStringList statuses;           ///< one "status" parameter each, in order
    };

    // --- leave requests ---
    QCoro::Task<QList<TimeOffRequestModel>> getTimeOffRequests(RequestFilter filter = {});
    /// Leave the office adds for an employee; the server keeps it pending.
    QCoro::Task<void> createLeave(QString employeeId, QDate startDate, QDate endDate, QString leaveType,
                                  std::optional<double> paidDays, QString note);
    QCoro::Task<void> amendLeave(QString requestId, QDate startDate, QDate endDate, std::optional<double> paidDays,
                                 QString responseNote, bool suppressNotification = false);
    /// The shifts the approval released, which now need cover.
    QCoro::Task<QList<LeaveShiftConflict>> approveLeave(QString requestId);
    QCoro::Task<void> declineLeave(QString requestId, std::optional<QString> note);
    QCoro::Task<LeaveShiftConflicts> getLeaveShiftConflicts(QString requestId);

    // --- approved leave as days ---
    QCoro::Task<LeaveDaysByStaff> getApprovedLeaveDays();
    /// Every calendar day of every approved request (other statuses skipped), stepping calendar days.
    static LeaveDaysByStaff expandApprovedLeaveToDays(const QList<TimeOffRequestModel> &requests);
    /// Each employee with their holidays replaced by their leave days (none: an empty list).
    static QList<EmployeeModel> applyApprovedLeave(const QList<EmployeeModel> &staff, const LeaveDaysByStaff &days);
    /// The staff with the server's approved leave as holidays; no request for an empty list.
    QCoro::Task<QList<EmployeeModel>> withBrokerApprovedLeave(QList<EmployeeModel> staff);

    /// The number of pending requests, polled; emits only when it changes.
    std::unique_ptr<PollStream<qint64>> streamPendingTimeOffCount();

    /// The query of getTimeOffRequests ("" with neither parameter).
    QString timeOffRequestsQuery(const RequestFilter &filter) const;
};
