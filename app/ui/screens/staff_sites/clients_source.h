// Where the clients register and the client record dialog read and write: the clients part of the
// shared document store service and the rota-server client, replaceable by tests.
#pragma once

#include "app/base/service_holder.h"
#include "app/models/doc_value.h"
#include "app/models/staff_client_results.h"
#include "app/services/firestore_service/firestore_service_base.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

class EmployeeModel;
class OrganizationModel;
class ServiceUserModel;
class ShiftPattern;
class SiteModel;
struct PdfReportRequest;
namespace QCoro {
template<typename T>
class Task;
}

class ClientsSource
{
public:
    virtual ~ClientsSource() = default;

    /// Every client, live; a child of `owner`. Throws when no organisation is signed in.
    virtual StoreValueStream<QList<ServiceUserModel>> *streamServiceUsers(QObject *owner) = 0;
    virtual QCoro::Task<QList<ShiftPattern>> getShiftPatterns() = 0;
    virtual QCoro::Task<QList<SiteModel>> getSites() = 0;
    virtual QCoro::Task<QList<EmployeeModel>> fetchEmployees() = 0;
    virtual QCoro::Task<OrganizationModel> fetchOrganization() = 0;

    /// The new client's document id.
    virtual QCoro::Task<QString> addServiceUser(ServiceUserModel client) = 0;
    /// Writes only the given keys of one client.
    virtual QCoro::Task<void> updateServiceUserFields(QString id, DocMap fields) = 0;
    virtual QCoro::Task<void> deleteServiceUser(QString id) = 0;

    virtual QCoro::Task<BulkDeleteResult> deleteBrokerClients(QList<ServiceUserModel> clients) = 0;
    virtual QCoro::Task<QList<ClientResolveWarning>> resolveClientIds(QList<ServiceUserModel> clients,
                                                                      QSet<QString> withGeofenceForClientIds) = 0;
    /// The server id of a resolved client; throws when it was never resolved.
    virtual QString brokerClientId(const QString &clientId) = 0;
    /// Server client id -> server site id.
    virtual QCoro::Task<QHash<QString, QString>> getClientBranchIds() = 0;
    virtual QCoro::Task<void> updateClientBranch(QString brokerClientId, QString siteId) = 0;

    /// Lays the report out off the window's thread and opens the print preview.
    virtual QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) = 0;

    /// The process-wide source: the shared services unless a test installed another.
    static ClientsSource &instance();
    static ServiceHolder<ClientsSource> &holder();
};
