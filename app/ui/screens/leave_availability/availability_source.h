// Where the availability screens read and write: unread notifications of the document store, the
// request callable, shift patterns, approved leave and availability of the rota server, and the print
// preview; replaceable by tests. Staff lists and the id bridge come from `OrgDirectory`.
#pragma once

#include "app/base/service_holder.h"
#include "app/models/availability/availability_records.h"
#include "app/services/firestore_service/availability_mixin.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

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
class ShiftPattern;
struct PdfReportRequest;
struct TimeOffRequestModel;

/// A shift of the published rota that one staff member holds.
struct HeldShift
{
    QDate day;
    QString patternId;
    QString clientName;
};

class AvailabilitySource
{
public:
    virtual ~AvailabilitySource() = default;

    /// The unread notifications, live; a child of `owner`.
    virtual LiveValue<QList<NotificationModel>> *liveUnreadNotifications(QObject *owner) = 0;
    /// Marks the staff member's unread "availability submitted" notifications read.
    virtual QCoro::Task<void> markAvailabilityNotificationsRead(QString employeeId) = 0;
    virtual QCoro::Task<AvailabilityRequestOutcome>
    requestAvailability(AvailabilityMixin::EmployeeSelection ids, QString periodKey, std::optional<QString> note) = 0;

    virtual QCoro::Task<QList<ShiftPattern>> getShiftPatterns() = 0;
    /// The staff member's approved leave, in the server's order.
    virtual QCoro::Task<QList<TimeOffRequestModel>> getApprovedLeave(QString employeeId) = 0;

    virtual QCoro::Task<OrgAvailability> getOrgAvailability(std::optional<QString> monthKey) = 0;
    virtual QCoro::Task<StaffAvailability> getStaffAvailability(QString staffId) = 0;
    virtual QCoro::Task<StaffAvailability> patchStaffAvailability(QString staffId, AvailabilityGrid months) = 0;
    /// The shifts `employee` holds in every client's published rota from..to, by day.
    virtual QCoro::Task<QList<HeldShift>> getPublishedShifts(EmployeeModel employee, QDate from, QDate to) = 0;
    virtual QCoro::Task<bool> setStaffAvailabilityLock(QString staffId, QString monthKey,
                                                       std::optional<bool> locked) = 0;
    virtual QCoro::Task<QStringList> getAvailabilityLocks() = 0;
    virtual QCoro::Task<QStringList> setGlobalAvailabilityLock(QString monthKey, bool locked) = 0;

    /// Lays the report out off the window's thread and opens the print preview.
    virtual QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) = 0;

    /// The process-wide source: the shared services unless a test installed another.
    static AvailabilitySource &instance();
    static ServiceHolder<AvailabilitySource> &holder();
};
