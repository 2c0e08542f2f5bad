// The organisation's directory as every screen reads it: staff, clients, the organisation document, the
// sites, and the bridge between document-store ids and rota-server ids. One seam for all screens, so a
// screen's own source keeps only the calls that belong to that screen, and tests fake the directory once
// (tests/support/fake_org_directory.h).
//
//     OrgDirectory &directory = OrgDirectory::instance();
//     const QList<EmployeeModel> staff = co_await directory.fetchResolvedEmployees();
//     const QString serverId = directory.brokerStaffId(staff.first().id());
#pragma once

#include "app/base/service_holder.h"
#include "app/models/staff_client_results.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
template<typename T>
class LiveValue;
class EmployeeModel;
class OrganizationModel;
class QObject;
class ServiceUserModel;
class SiteModel;

class OrgDirectory
{
public:
    virtual ~OrgDirectory() = default;

    // --- staff and clients (document store) -----------------------------------------------------
    /// Live lists, children of `owner`. Throw when no organisation is signed in.
    virtual LiveValue<QList<EmployeeModel>> *liveEmployees(QObject *owner) = 0;
    virtual LiveValue<QList<ServiceUserModel>> *liveClients(QObject *owner) = 0;
    virtual QCoro::Task<QList<EmployeeModel>> fetchEmployees() = 0;
    virtual QCoro::Task<QList<ServiceUserModel>> fetchClients() = 0;
    /// The staff, each taken across the id bridge (without contact details), so brokerStaffId() knows every
    /// one of them; either step's failure passes on.
    QCoro::Task<QList<EmployeeModel>> fetchResolvedEmployees();
    /// The clients, each taken across the id bridge (no geofence sent), so brokerClientId() knows every one
    /// of them; either step's failure passes on, and what the server refused to pair is logged by the bridge.
    QCoro::Task<QList<ServiceUserModel>> fetchResolvedClients();

    // --- organisation and sites -----------------------------------------------------------------
    virtual QCoro::Task<OrganizationModel> fetchOrganization() = 0;
    /// The sites the rota server holds.
    virtual QCoro::Task<QList<SiteModel>> fetchSites() = 0;

    // --- id bridge ------------------------------------------------------------------------------
    /// Finds or creates the server staff of `employees` and keeps the id pairs; contact details travel
    /// only with `carryContactDetails`. An empty list sends nothing.
    virtual QCoro::Task<void> resolveStaffIds(QList<EmployeeModel> employees, bool carryContactDetails = false) = 0;
    /// The same for clients; the geofence goes only for the listed ids. Yields what the server refused.
    virtual QCoro::Task<QList<ClientResolveWarning>> resolveClientIds(QList<ServiceUserModel> clients,
                                                                      QSet<QString> withGeofenceForClientIds = {}) = 0;
    /// The server id of a resolved record; RotaApiStateError when it was never resolved.
    virtual QString brokerStaffId(const QString &employeeId) const = 0;
    /// The server id of a resolved record; none when it was never resolved (or resolved to nothing).
    std::optional<QString> brokerStaffIdOrNull(const QString &employeeId) const;
    virtual QString brokerClientId(const QString &clientId) const = 0;
    /// The same for a client: none when it was never resolved (or resolved to nothing).
    std::optional<QString> brokerClientIdOrNull(const QString &clientId) const;
    /// The document-store id of a server id, or the given id when it is not known.
    virtual QString firestoreEmployeeId(const QString &staffId) const = 0;
    virtual QString firestoreClientId(const QString &siteId) const = 0;
    /// Document-store employee id -> server site id of the employee's branch.
    virtual QHash<QString, QString> staffBranchIds() const = 0;

    static OrgDirectory &instance();
    static ServiceHolder<OrgDirectory> &holder();
};
