// Where the leave screens read and write: notifications and single staff records of the document store,
// the rota server's leave, holiday-pay and statutory-record operations, the feature toggles, the staff
// app's booking request and the print preview. Replaceable by tests. Staff lists and the id bridge come
// from `OrgDirectory`.
#pragma once

#include "app/base/service_holder.h"
#include "app/ui/screens/leave_availability/leave_records.h"

#include <QDate>
#include <QMap>
#include <QList>
#include <QString>

#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
template<typename T>
class LiveValue;
class EmployeeModel;
class NotificationModel;
class QObject;
enum class NotificationType;
struct OrgFeatureToggles;
struct PdfReportRequest;
struct TimeOffRequestModel;

class LeaveSource
{
public:
    virtual ~LeaveSource() = default;

    // --- document store ---
    /// The unread notifications, live; a child of `owner`.
    virtual LiveValue<QList<NotificationModel>> *liveUnreadNotifications(QObject *owner) = 0;
    virtual QCoro::Task<void> markNotificationsReadForEmployee(QString employeeId, NotificationType type) = 0;
    virtual QCoro::Task<std::optional<EmployeeModel>> fetchEmployeeById(QString id) = 0;
    /// True when the staff phone app was reached; false when the request stays queued.
    virtual QCoro::Task<bool> requestBookHolidays(QString employeeId) = 0;

    // --- rota server ---
    virtual QCoro::Task<OrgFeatureToggles> getOrgFeatureToggles() = 0;
    /// Document-store staff id -> the sorted distinct days of their approved leave of every type.
    virtual QCoro::Task<QMap<QString, QList<QDate>>> getApprovedLeaveDays() = 0;
    /// The requests of every staff member still waiting for a decision.
    virtual QCoro::Task<QList<TimeOffRequestModel>> getPendingRequests() = 0;
    /// Every request of one staff member, every status, in the server's order.
    virtual QCoro::Task<QList<TimeOffRequestModel>> getTimeOffRequests(QString staffId) = 0;
    /// Copies whose `holidays` are their approved leave days.
    virtual QCoro::Task<QList<EmployeeModel>> withBrokerApprovedLeave(QList<EmployeeModel> staff) = 0;
    virtual QCoro::Task<void> createLeave(QString staffId, QDate start, QDate end, QString leaveType,
                                          std::optional<double> paidDays, QString note) = 0;
    virtual QCoro::Task<void> declineLeave(QString requestId, QString responseNote) = 0;
    /// The shifts the server released because the change added days to approved leave.
    virtual QCoro::Task<QList<LeaveShiftConflict>> amendLeave(QString requestId, QDate start, QDate end,
                                                              std::optional<double> paidDays, QString responseNote,
                                                              bool suppressNotification) = 0;
    /// The shifts the server released.
    virtual QCoro::Task<QList<LeaveShiftConflict>> approveLeave(QString requestId) = 0;
    virtual QCoro::Task<LeaveShiftConflicts> getLeaveShiftConflicts(QString requestId) = 0;

    virtual QCoro::Task<QList<HolidayPayCalculation>>
    getHolidayPayCalculations(QDate from, QDate to, std::optional<QString> staffId,
                              std::optional<QString> timeOffRequestId) = 0;
    virtual QCoro::Task<HolidayPayCalculation> previewHolidayPay(QString requestId, QDate first, QDate last,
                                                                 std::optional<double> paidAmount,
                                                                 std::optional<HolidayPayMethod> method) = 0;
    virtual QCoro::Task<HolidayPayCalculation> saveHolidayPayCalculation(QString requestId, QDate first, QDate last,
                                                                         std::optional<double> paidAmount,
                                                                         std::optional<HolidayPayMethod> method) = 0;
    virtual QCoro::Task<HolidayPayCalculation> correctHolidayPayCalculation(QString calculationId, QString requestId,
                                                                            QDate first, QDate last,
                                                                            std::optional<double> paidAmount,
                                                                            std::optional<HolidayPayMethod> method) = 0;
    virtual QCoro::Task<void> voidHolidayPayCalculation(QString calculationId) = 0;

    virtual QCoro::Task<QList<AnnualLeaveRecordModel>> getAnnualLeaveRecords(std::optional<QString> employeeId,
                                                                             bool includeVoided) = 0;
    virtual QCoro::Task<AnnualLeaveRecordModel> previewAnnualLeaveRecord(QString employeeId) = 0;
    virtual QCoro::Task<AnnualLeaveRecordModel> createAnnualLeaveRecord(QString employeeId) = 0;
    virtual QCoro::Task<AnnualLeaveRecordModel> correctAnnualLeaveRecord(QString recordId) = 0;
    virtual QCoro::Task<void> voidAnnualLeaveRecord(QString recordId) = 0;

    // --- printing ---
    /// Lays the report out off the window's thread and opens the print preview.
    virtual QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) = 0;

    /// The process-wide source: the shared services unless a test installed another.
    static LeaveSource &instance();
    static ServiceHolder<LeaveSource> &holder();
};
