// Leave on the rota server: leave requests (listed, added on a staff member's behalf, changed, approved or
// declined), the published shifts a request clashes with, and the helpers that turn approved leave into
// the day lists the rota planner and the leave screens use, with the polling count of pending requests
// the main layout shows as a badge. Staff ids cross the identity bridge: out through brokerStaffId (an
// unresolved employee stops the call before anything is sent), back through firestoreEmployeeId.
#pragma once

#include "app/models/leave/annual_leave_record.h"
#include "app/models/leave/holiday_pay_calculation.h"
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
    /// The shifts the change released (days added to approved leave), which now need cover; none for a
    /// pending request or an answer that names none.
    QCoro::Task<QList<LeaveShiftConflict>> amendLeave(QString requestId, QDate startDate, QDate endDate,
                                                      std::optional<double> paidDays, QString responseNote,
                                                      bool suppressNotification = false);
    /// The shifts the approval released, which now need cover.
    QCoro::Task<QList<LeaveShiftConflict>> approveLeave(QString requestId);
    QCoro::Task<void> declineLeave(QString requestId, std::optional<QString> note);
    QCoro::Task<LeaveShiftConflicts> getLeaveShiftConflicts(QString requestId);

    // --- holiday pay ---
    struct HolidayPayFilter
    {
        std::optional<QString> staffId; ///< document-store employee id
        std::optional<QString> timeOffRequestId;
    };
    /// Every calculation (withdrawn ones too) of leave touching from..to.
    QCoro::Task<QList<HolidayPayCalculation>> getHolidayPayCalculations(QDate from, QDate to,
                                                                        HolidayPayFilter filter = {});
    QCoro::Task<HolidayPayCalculation> previewHolidayPay(QString requestId, QDate startDate, QDate endDate,
                                                         std::optional<double> paidAmount,
                                                         std::optional<HolidayPayMethod> method);
    QCoro::Task<HolidayPayCalculation> saveHolidayPayCalculation(QString requestId, QDate startDate, QDate endDate,
                                                                 std::optional<double> paidAmount,
                                                                 std::optional<HolidayPayMethod> method);
    /// A new calculation that replaces `calculationId`, which the server withdraws.
    QCoro::Task<HolidayPayCalculation> correctHolidayPayCalculation(QString calculationId, QString requestId,
                                                                    QDate startDate, QDate endDate,
                                                                    std::optional<double> paidAmount,
                                                                    std::optional<HolidayPayMethod> method);
    QCoro::Task<void> voidHolidayPayCalculation(QString calculationId);

    /// The body of a preview, save or correction: "time_off_request_id", "start_date", "end_date", then
    /// "paid_amount" and "method" only when given.
    static Json holidayPayBody(const QString &requestId, const QDate &startDate, const QDate &endDate,
                               std::optional<double> paidAmount, std::optional<HolidayPayMethod> method);
    /// The query of getHolidayPayCalculations, values as they are.
    QString holidayPayQuery(const QDate &from, const QDate &to, const HolidayPayFilter &filter) const;

    // --- statutory leave records ---
    QCoro::Task<QList<AnnualLeaveRecordModel>> getAnnualLeaveRecords(std::optional<QString> employeeId = std::nullopt,
                                                                     bool includeVoided = false);
    /// The record the server would keep now for the employee's previous completed leave year.
    QCoro::Task<AnnualLeaveRecordModel> previewAnnualLeaveRecord(QString employeeId);
    QCoro::Task<AnnualLeaveRecordModel> createAnnualLeaveRecord(QString employeeId);
    /// The replacement record; the server withdraws the one corrected.
    QCoro::Task<AnnualLeaveRecordModel> correctAnnualLeaveRecord(QString recordId);
    QCoro::Task<void> voidAnnualLeaveRecord(QString recordId);

    /// The query of getAnnualLeaveRecords ("" with neither parameter).
    QString annualLeaveRecordsQuery(const std::optional<QString> &employeeId, bool includeVoided) const;
    /// A record with its server staff id mapped back (unchanged when the bridge does not know it).
    AnnualLeaveRecordModel annualLeaveRecordFromJson(const Json &answer) const;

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
