/*
 * Supplies the clients register and client record dialog with their data by passing each request
 * on to a shared service. The concrete source keeps no data of its own and looks the service up on
 * each call, while printing goes through a static function. Callers reach it through instance(),
 * which asks the holder for whichever source is installed. Arguments taken by value are moved
 * onward, so the caller's copies are not touched.
 */
#include "app/ui/screens/staff_sites/clients_source.h"

#include "app/models/employee_model.h"
#include "app/models/organization_model.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/models/site_model.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/models/staff_client_results.h"
#include "app/services/bulk_data/bulk_delete_service.h"
#include "app/services/org_directory/org_directory.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_sites.h"
#include "app/services/rota_api/rota_api_staff_clients.h"

#include <qcoro/qcorotask.h>

namespace {

/// Reads the shared services at every call, so replaced services are followed.
class ServicesClientsSource final : public ClientsSource
{
public:
    StoreValueStream<QList<ServiceUserModel>> *streamServiceUsers(QObject *owner) override
    {
        return FirestoreService::instance().streamServiceUsers(owner);
    }
    QCoro::Task<QList<ShiftPattern>> getShiftPatterns() override { return RotaApiSites::instance().getShiftPatterns(); }
    QCoro::Task<QList<SiteModel>> getSites() override { return OrgDirectory::instance().fetchSites(); }
    QCoro::Task<void> deleteServiceUser(QString id) override
    {
        return FirestoreService::instance().deleteServiceUser(std::move(id));
    }
    QCoro::Task<BulkDeleteResult> deleteBrokerClients(QList<ServiceUserModel> clients) override
    {
        return RotaApiStaffClients::instance().deleteBrokerClients(std::move(clients));
    }
    QCoro::Task<QHash<QString, QString>> getClientBranchIds() override
    {
        return RotaApiService::instance().getClientBranchIds();
    }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        return PdfReportService::printReport(std::move(request), std::move(fileName));
    }
};

} // namespace

std::shared_ptr<BulkDeleteBackend> ClientsSource::deleteBackendFor(const ServiceUserModel &client)
{
    // The id and the client are captured by value, because the callbacks may run after the
    // caller's reference has ended. The source itself is captured as a bare pointer and must
    // outlive the backend. The server call takes a list, so one client goes as a list of one.
    const QString id = client.id();
    return recordDeleteBackend(id, {.onServer = [this, client] { return deleteBrokerClients({client}); },
                                    .removeDocument = [this, id] { return deleteServiceUser(id); }});
}

ServiceHolder<ClientsSource> &ClientsSource::holder()
{
    // The static local is built on the first call and shared by later ones. The lambda tells the
    // holder how to make the default source.
    static ServiceHolder<ClientsSource> h(AppServices::Tier::screens,
                                          [] { return std::make_unique<ServicesClientsSource>(); });
    return h;
}

ClientsSource &ClientsSource::instance()
{
    return holder().instance();
}
