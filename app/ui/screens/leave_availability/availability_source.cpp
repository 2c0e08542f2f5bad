/*
 * Supplies the availability screens by passing each call on to the store, rota-server, directory
 * or report service behind it. ServicesAvailabilitySource keeps no state, and nearly every method
 * is a plain forward that moves its arguments on and returns the service's own task. The exception
 * is getPublishedShifts(), which fetches the clients, then the rota for them, and leaves the
 * filtering to heldShiftsOf(). Screens reach the source through AvailabilitySource::instance(),
 * which asks one process-wide holder.
 */
#include "app/ui/screens/leave_availability/availability_source.h"

#include "app/models/employee_model.h"
#include "app/models/service_user_model.h"
#include "app/models/notification_model.h"
#include "app/models/shift_pattern.h"
#include "app/models/staff_request_models.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/live/live_sources.h"
#include "app/services/live/live_value.h"
#include "app/services/org_directory/org_directory.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_availability.h"
#include "app/services/core/rota/slot_id.h"
#include "app/services/rota_api/rota_api_leave.h"
#include "app/services/rota_api/rota_api_rota.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_sites.h"

#include <qcoro/qcorotask.h>

#include <algorithm>

namespace {

// The slots of `rota` that `employeeId` holds, by day, with their clients' names. Kept out of the
// coroutine that reads the rota: the compiler mishandles structured bindings in a coroutine frame.
QList<HeldShift> heldShiftsOf(const RotaSlotMap<EmployeeModel> &rota, const QString &employeeId,
                              const QList<ServiceUserModel> &clients)
{
    // Names are looked up by client id, so a slot whose client is not in `clients` still yields a
    // shift, with an empty name.
    QHash<QString, QString> clientNames;
    for (const ServiceUserModel &c : clients)
        clientNames.insert(c.id(), c.name());
    QList<HeldShift> held;
    for (const auto &entry : rota.entries()) {
        // The key of an entry carries day, pattern and client; the value is the staff member in
        // the slot. A key that does not parse, or gives no day, leaves `day` empty and the entry
        // is skipped, so `slot` needs no test of its own below.
        const std::optional<RotaSlotId> slot = RotaSlotId::tryParse(entry.first);
        const std::optional<QDate> day = slot ? slot->day() : std::nullopt;
        if (!day || entry.second.id() != employeeId)
            continue;
        held.append({*day, slot->shiftPatternId, clientNames.value(slot->clientId)});
    }
    // Only the day is compared, and the sort is stable, so shifts of one day stay in the order of
    // rota.entries(): A on the 3rd, B on the 1st, C on the 1st becomes B, C, A.
    std::stable_sort(held.begin(), held.end(), [](const HeldShift &a, const HeldShift &b) { return a.day < b.day; });
    return held;
}

/// Reads the shared services at every call, so replaced services are followed.
class ServicesAvailabilitySource final : public AvailabilitySource
{
public:
    LiveValue<QList<NotificationModel>> *liveUnreadNotifications(QObject *owner) override
    {
        return liveFromStore(FirestoreService::instance().streamUnreadNotifications(owner), owner);
    }
    QCoro::Task<void> markAvailabilityNotificationsRead(QString employeeId) override
    {
        return FirestoreService::instance().markNotificationsReadForEmployee(std::move(employeeId),
                                                                             NotificationType::availabilitySubmitted);
    }
    QCoro::Task<AvailabilityRequestOutcome> requestAvailability(AvailabilityMixin::EmployeeSelection ids,
                                                                QString periodKey, std::optional<QString> note) override
    {
        return FirestoreService::instance().requestAvailability(std::move(ids), std::move(periodKey), std::move(note));
    }
    QCoro::Task<QList<ShiftPattern>> getShiftPatterns() override { return RotaApiSites::instance().getShiftPatterns(); }
    QCoro::Task<QList<TimeOffRequestModel>> getApprovedLeave(QString employeeId) override
    {
        // The list goes back unsorted and unfiltered; approvedLeaveOn() takes the first match, so
        // its order matters.
        return RotaApiLeave::instance().getTimeOffRequests(
            {.staffId = std::move(employeeId), .statuses = {QStringLiteral("approved")}});
    }
    QCoro::Task<OrgAvailability> getOrgAvailability(std::optional<QString> monthKey) override
    {
        return RotaApiAvailability::instance().getOrgAvailability(std::move(monthKey));
    }
    QCoro::Task<StaffAvailability> getStaffAvailability(QString staffId) override
    {
        return RotaApiAvailability::instance().getStaffAvailability(std::move(staffId));
    }
    QCoro::Task<StaffAvailability> patchStaffAvailability(QString staffId, AvailabilityGrid months) override
    {
        return RotaApiAvailability::instance().patchStaffAvailability(std::move(staffId), std::move(months));
    }
    QCoro::Task<QList<HeldShift>> getPublishedShifts(EmployeeModel employee, QDate from, QDate to) override
    {
        // The clients serve twice: to ask for their rotas and, after the second wait, to name the
        // shifts.
        const QList<ServiceUserModel> clients = co_await OrgDirectory::instance().fetchClients();
        // The id is copied before `employee` is moved into the one-person staff list, since a
        // moved-from object could no longer be relied on for it.
        const QString who = employee.id();
        QList<EmployeeModel> staff;
        staff.append(std::move(employee));
        const RotaSlotMap<EmployeeModel> rota =
            co_await RotaApiRota::instance().getRotaForAllSites(clients, from, std::move(staff), to);
        co_return heldShiftsOf(rota, who, clients);
    }
    QCoro::Task<bool> setStaffAvailabilityLock(QString staffId, QString monthKey, std::optional<bool> locked) override
    {
        // `locked` stays optional all the way, so "no value" is kept apart from false.
        return RotaApiAvailability::instance().setStaffAvailabilityLock(std::move(staffId), std::move(monthKey),
                                                                        locked);
    }
    QCoro::Task<QStringList> getAvailabilityLocks() override
    {
        return RotaApiAvailability::instance().getAvailabilityLocks();
    }
    QCoro::Task<QStringList> setGlobalAvailabilityLock(QString monthKey, bool locked) override
    {
        return RotaApiAvailability::instance().setGlobalAvailabilityLock(std::move(monthKey), locked);
    }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        return PdfReportService::printReport(std::move(request), std::move(fileName));
    }
};

} // namespace

ServiceHolder<AvailabilitySource> &AvailabilitySource::holder()
{
    // Made on the first call and kept for the rest of the process. The holder gets a function that
    // builds the default source, not a finished one.
    static ServiceHolder<AvailabilitySource> h(AppServices::Tier::screens,
                                               [] { return std::make_unique<ServicesAvailabilitySource>(); });
    return h;
}

AvailabilitySource &AvailabilitySource::instance()
{
    return holder().instance();
}
