/*
 * Gives access to staff, clients, the organisation and its sites by forwarding to the document
 * store and the rota server. Records come from the store, while the id pairs are kept behind
 * RotaApiService, so an id lookup works only after a resolve call has covered that record. The
 * fetchResolved methods do both in that order, and the OrNull methods turn a missing pair into an
 * empty optional. They are built on the virtual calls, so a replacement directory gets them
 * without writing them again.
 */
#include "app/services/org_directory/org_directory.h"

#include "app/models/employee_model.h"
#include "app/models/organization_model.h"
#include "app/models/service_user_model.h"
#include "app/models/site_model.h"
#include "app/models/staff_client_results.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/live/live_sources.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_sites.h"

#include <qcoro/qcorotask.h>

namespace {

/// Reads the shared services at every call, so a replaced service is followed.
class SharedOrgDirectory final : public OrgDirectory
{
public:
    LiveValue<QList<EmployeeModel>> *liveEmployees(QObject *owner) override
    {
        // The same owner goes to the stream and to the live value built on it, which ties both to
        // one object.
        return liveFromStore(FirestoreService::instance().streamEmployees(owner), owner);
    }
    LiveValue<QList<ServiceUserModel>> *liveClients(QObject *owner) override
    {
        return liveFromStore(FirestoreService::instance().streamServiceUsers(owner), owner);
    }
    QCoro::Task<QList<EmployeeModel>> fetchEmployees() override
    {
        return FirestoreService::instance().fetchEmployees();
    }
    QCoro::Task<QList<ServiceUserModel>> fetchClients() override
    {
        return FirestoreService::instance().fetchServiceUsers();
    }

    QCoro::Task<OrganizationModel> fetchOrganization() override
    {
        return FirestoreService::instance().fetchOrganization();
    }
    QCoro::Task<QList<SiteModel>> fetchSites() override { return RotaApiSites::instance().getSites(); }

    // The default for the flag is declared on the base class, as is the one for the geofence set
    // below, so callers get them by going through OrgDirectory.
    QCoro::Task<void> resolveStaffIds(QList<EmployeeModel> employees, bool carryContactDetails) override
    {
        return RotaApiService::instance().resolveStaffIds(std::move(employees), carryContactDetails);
    }
    QCoro::Task<QList<ClientResolveWarning>> resolveClientIds(QList<ServiceUserModel> clients,
                                                              QSet<QString> withGeofenceForClientIds) override
    {
        return RotaApiService::instance().resolveClientIds(std::move(clients), std::move(withGeofenceForClientIds));
    }
    QString brokerStaffId(const QString &employeeId) const override
    {
        return RotaApiService::instance().brokerStaffId(employeeId);
    }
    QString brokerClientId(const QString &clientId) const override
    {
        return RotaApiService::instance().brokerClientId(clientId);
    }
    QString firestoreEmployeeId(const QString &staffId) const override
    {
        return RotaApiService::instance().firestoreEmployeeId(staffId);
    }
    QString firestoreClientId(const QString &siteId) const override
    {
        return RotaApiService::instance().firestoreClientId(siteId);
    }
    QHash<QString, QString> staffBranchIds() const override { return RotaApiService::instance().staffBranchIds(); }
};

} // namespace

ServiceHolder<OrgDirectory> &OrgDirectory::holder()
{
    // Built on the first call, and C++ makes that initialisation happen once even when threads
    // race. The holder receives a factory rather than a finished directory.
    static ServiceHolder<OrgDirectory> h(AppServices::Tier::services,
                                         [] { return std::make_unique<SharedOrgDirectory>(); });
    return h;
}

OrgDirectory &OrgDirectory::instance()
{
    return holder().instance();
}

QCoro::Task<QList<EmployeeModel>> OrgDirectory::fetchResolvedEmployees()
{
    QList<EmployeeModel> staff = co_await fetchEmployees();
    // The call gets its own copy of the list, and the answer is the list as fetched. The server
    // ids are not in it; they are read afterwards with brokerStaffId().
    co_await resolveStaffIds(staff, false);
    co_return staff;
}

QCoro::Task<QList<ServiceUserModel>> OrgDirectory::fetchResolvedClients()
{
    QList<ServiceUserModel> clients = co_await fetchClients();
    // With no clients there is nothing to pair, so the bridge is not called. The warnings it
    // answers are not handed on: a caller that needs them has to call resolveClientIds() itself.
    if (!clients.isEmpty())
        co_await resolveClientIds(clients, QSet<QString>());
    co_return clients;
}

// Folds two cases into one empty answer: a client never resolved, which the bridge reports by
// throwing, and one resolved to an empty id. Only RotaApiStateError is caught; any other exception
// passes on.
std::optional<QString> OrgDirectory::brokerClientIdOrNull(const QString &clientId) const
{
    try {
        QString id = brokerClientId(clientId);
        if (id.isEmpty())
            return std::nullopt;
        return id;
    } catch (const RotaApiStateError &) {
        return std::nullopt; // never resolved
    }
}

std::optional<QString> OrgDirectory::brokerStaffIdOrNull(const QString &employeeId) const
{
    try {
        QString id = brokerStaffId(employeeId);
        // An empty id would otherwise look like a usable one to a caller that only tests whether
        // the optional is set.
        if (id.isEmpty())
            return std::nullopt;
        return id;
    } catch (const RotaApiStateError &) {
        return std::nullopt; // never resolved
    }
}
