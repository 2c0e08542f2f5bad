/*
 * Carries the leave screens' reads and writes to the shared Firestore, rota API and PDF services
 * behind the LeaveSource interface. A screen obtains the source from LeaveSource::instance(),
 * which asks one process-wide holder that builds the forwarding implementation through a factory.
 * That implementation has no fields, so it caches nothing between calls. Its overrides hand back
 * the service's own task without awaiting it, so results and failures reach the screen as the
 * service delivers them. The little shaping done here is filling in request filters.
 */
#include "app/ui/screens/leave_availability/leave_source.h"

#include "app/models/employee_model.h"
#include "app/models/notification_model.h"
#include "app/models/organisation/organisation_settings.h"
#include "app/models/staff_request_models.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/live/live_sources.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_leave.h"
#include "app/services/rota_api/rota_api_organisation.h"
#include "app/ui/screens/leave_availability/leave_records.h"

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

/// Reads the shared services at every call, so replaced services are followed.
class ServicesLeaveSource final : public LeaveSource
{
public:
    LiveValue<QList<NotificationModel>> *liveUnreadNotifications(QObject *owner) override
    {
        // The owner goes both to the stream and to the live value wrapped round it, so the two are
        // tied to the same object.
        return liveFromStore(FirestoreService::instance().streamUnreadNotifications(owner), owner);
    }
    QCoro::Task<void> markNotificationsReadForEmployee(QString employeeId, NotificationType type) override
    {
        return FirestoreService::instance().markNotificationsReadForEmployee(std::move(employeeId), type);
    }
    QCoro::Task<std::optional<EmployeeModel>> fetchEmployeeById(QString id) override
    {
        // This function is not a coroutine, so its parameters end when it returns, possibly before
        // the task finishes. Moving the id hands it over instead of lending it; the same holds for
        // the other moved arguments in this class.
        return FirestoreService::instance().fetchEmployeeById(std::move(id));
    }
    QCoro::Task<bool> requestBookHolidays(QString employeeId) override
    {
        return FirestoreService::instance().requestBookHolidays(std::move(employeeId));
    }
    QCoro::Task<OrgFeatureToggles> getOrgFeatureToggles() override
    {
        return RotaApiOrganisation::instance().getOrgFeatureToggles();
    }
    QCoro::Task<QMap<QString, QList<QDate>>> getApprovedLeaveDays() override
    {
        return RotaApiLeave::instance().getApprovedLeaveDays();
    }
    QCoro::Task<QList<TimeOffRequestModel>> getPendingRequests() override
    {
        RotaApiLeave::RequestFilter filter;
        // Only the status is narrowed. No staff id is set, so the request is not limited to one
        // person here.
        filter.statuses.append(u"pending"_s);
        return RotaApiLeave::instance().getTimeOffRequests(std::move(filter));
    }
    QCoro::Task<QList<TimeOffRequestModel>> getTimeOffRequests(QString staffId) override
    {
        RotaApiLeave::RequestFilter filter;
        // The reverse of getPendingRequests: one person is selected and no status is added, so
        // this call does not restrict itself to pending requests.
        filter.staffId = std::move(staffId);
        return RotaApiLeave::instance().getTimeOffRequests(std::move(filter));
    }
    QCoro::Task<QList<EmployeeModel>> withBrokerApprovedLeave(QList<EmployeeModel> staff) override
    {
        // The list is taken by value and a list comes back, so a caller must use the result; its
        // own copy is not updated.
        return RotaApiLeave::instance().withBrokerApprovedLeave(std::move(staff));
    }
    QCoro::Task<void> createLeave(QString staffId, QDate start, QDate end, QString leaveType,
                                  std::optional<double> paidDays, QString note) override
    {
        // An empty paidDays is passed on as empty, which keeps "no amount given" distinct from an
        // amount of 0. The order of start and end is not checked here.
        return RotaApiLeave::instance().createLeave(std::move(staffId), start, end, std::move(leaveType), paidDays,
                                                    std::move(note));
    }
    QCoro::Task<void> declineLeave(QString requestId, QString responseNote) override
    {
        return RotaApiLeave::instance().declineLeave(std::move(requestId), std::move(responseNote));
    }
    QCoro::Task<QList<LeaveShiftConflict>> amendLeave(QString requestId, QDate start, QDate end,
                                                      std::optional<double> paidDays, QString responseNote,
                                                      bool suppressNotification) override
    {
        // The suppressNotification choice is the caller's and has no default in this override.
        // Unlike declineLeave, the task yields a list of shifts, which the caller can report on.
        return RotaApiLeave::instance().amendLeave(std::move(requestId), start, end, paidDays, std::move(responseNote),
                                                   suppressNotification);
    }
    QCoro::Task<QList<LeaveShiftConflict>> approveLeave(QString requestId) override
    {
        return RotaApiLeave::instance().approveLeave(std::move(requestId));
    }
    QCoro::Task<LeaveShiftConflicts> getLeaveShiftConflicts(QString requestId) override
    {
        return RotaApiLeave::instance().getLeaveShiftConflicts(std::move(requestId));
    }
    QCoro::Task<QList<HolidayPayCalculation>> getHolidayPayCalculations(QDate from, QDate to,
                                                                        std::optional<QString> staffId,
                                                                        std::optional<QString> requestId) override
    {
        RotaApiLeave::HolidayPayFilter filter;
        // Each optional is moved in as it stands. With both empty, only the from and to dates
        // narrow the result; with both set, the person and the request are both part of the
        // filter.
        filter.staffId = std::move(staffId);
        filter.timeOffRequestId = std::move(requestId);
        return RotaApiLeave::instance().getHolidayPayCalculations(from, to, std::move(filter));
    }
    QCoro::Task<HolidayPayCalculation> previewHolidayPay(QString requestId, QDate first, QDate last,
                                                         std::optional<double> paid,
                                                         std::optional<HolidayPayMethod> method) override
    {
        // Takes the same arguments as saveHolidayPayCalculation, so a caller can save with exactly
        // the values it previewed. An empty paid or method is forwarded as empty, with no default
        // chosen here.
        return RotaApiLeave::instance().previewHolidayPay(std::move(requestId), first, last, paid, method);
    }
    QCoro::Task<HolidayPayCalculation> saveHolidayPayCalculation(QString requestId, QDate first, QDate last,
                                                                 std::optional<double> paid,
                                                                 std::optional<HolidayPayMethod> method) override
    {
        return RotaApiLeave::instance().saveHolidayPayCalculation(std::move(requestId), first, last, paid, method);
    }
    QCoro::Task<HolidayPayCalculation> correctHolidayPayCalculation(QString calculationId, QString requestId,
                                                                    QDate first, QDate last, std::optional<double> paid,
                                                                    std::optional<HolidayPayMethod> method) override
    {
        // Both ids are plain strings, so swapping them would still compile; the calculation id
        // comes first, then the request id.
        return RotaApiLeave::instance().correctHolidayPayCalculation(std::move(calculationId), std::move(requestId),
                                                                     first, last, paid, method);
    }
    QCoro::Task<void> voidHolidayPayCalculation(QString calculationId) override
    {
        return RotaApiLeave::instance().voidHolidayPayCalculation(std::move(calculationId));
    }
    QCoro::Task<QList<AnnualLeaveRecordModel>> getAnnualLeaveRecords(std::optional<QString> employeeId,
                                                                     bool includeVoided) override
    {
        // An absent employeeId is not the same as an empty string: the optional is forwarded
        // unchanged, so pass std::nullopt when no employee is meant.
        return RotaApiLeave::instance().getAnnualLeaveRecords(std::move(employeeId), includeVoided);
    }
    QCoro::Task<AnnualLeaveRecordModel> previewAnnualLeaveRecord(QString employeeId) override
    {
        return RotaApiLeave::instance().previewAnnualLeaveRecord(std::move(employeeId));
    }
    QCoro::Task<AnnualLeaveRecordModel> createAnnualLeaveRecord(QString employeeId) override
    {
        return RotaApiLeave::instance().createAnnualLeaveRecord(std::move(employeeId));
    }
    QCoro::Task<AnnualLeaveRecordModel> correctAnnualLeaveRecord(QString recordId) override
    {
        // Expects a record id, whereas preview and create take an employee id. Both are QString,
        // so the compiler will not catch a mix-up.
        return RotaApiLeave::instance().correctAnnualLeaveRecord(std::move(recordId));
    }
    QCoro::Task<void> voidAnnualLeaveRecord(QString recordId) override
    {
        return RotaApiLeave::instance().voidAnnualLeaveRecord(std::move(recordId));
    }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        // The one override that calls a static function instead of going through an instance().
        return PdfReportService::printReport(std::move(request), std::move(fileName));
    }
};

} // namespace

ServiceHolder<LeaveSource> &LeaveSource::holder()
{
    // A function-local static is built on the first call, with thread-safe initialisation, so it
    // does not depend on the order in which other files' globals are set up. The factory captures
    // nothing and so stays valid whenever the holder runs it.
    static ServiceHolder<LeaveSource> h(AppServices::Tier::screens,
                                        [] { return std::make_unique<ServicesLeaveSource>(); });
    return h;
}

LeaveSource &LeaveSource::instance()
{
    // Going through holder() means the holder exists before it is used, whichever caller comes
    // first.
    return holder().instance();
}
