// Where the clients register and the client record dialog read: the clients part of the shared document
// store service and the rota-server client, replaceable by tests. The save's steps (and the staff list)
// come from StaffRecordsService.
#pragma once

#include "app/base/service_holder.h"
#include "app/models/staff_client_results.h"
#include "app/services/firestore_service/firestore_service_base.h"
#include "app/services/staff_records/staff_records_service.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>

class BulkDeleteBackend;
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

class ClientsSource : public StaffRecordsService
{
public:
    ~ClientsSource() override = default;

    /// Every client, live; a child of `owner`. Throws when no organisation is signed in.
    virtual StoreValueStream<QList<ServiceUserModel>> *streamServiceUsers(QObject *owner) = 0;
    virtual QCoro::Task<QList<ShiftPattern>> getShiftPatterns() = 0;
    virtual QCoro::Task<QList<SiteModel>> getSites() = 0;

    virtual QCoro::Task<void> deleteServiceUser(QString id) = 0;

    virtual QCoro::Task<BulkDeleteResult> deleteBrokerClients(QList<ServiceUserModel> clients) = 0;
    /// The delete of one client through this source's calls, for BulkDeleteJob::startOne; the source outlives
    /// the job (it is the process-wide one, or a test's).
    std::shared_ptr<BulkDeleteBackend> deleteBackendFor(const ServiceUserModel &client);
    /// Server client id -> server site id.
    virtual QCoro::Task<QHash<QString, QString>> getClientBranchIds() = 0;

    /// Lays the report out off the window's thread and opens the print preview.
    virtual QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) = 0;

    /// The process-wide source: the shared services unless a test installed another.
    static ClientsSource &instance();
    static ServiceHolder<ClientsSource> &holder();
};
