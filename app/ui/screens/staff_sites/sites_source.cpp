/*
 * Passes the sites screen's requests on to the application services. Site reads go through the
 * organisation directory, changes go to the rota server client, and printing goes to the PDF
 * report service. The forwarding methods are not coroutines: each hands back the service's own
 * task, so the caller is the one awaiting it. The forwarding object is made by the factory given
 * to the holder, and instance() takes it from there.
 */
#include "app/ui/screens/staff_sites/sites_source.h"

#include "app/models/organization_model.h"
#include "app/models/site_model.h"
#include "app/services/org_directory/org_directory.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_sites.h"

#include <qcoro/qcorotask.h>

namespace {

class ServicesSitesSource final : public SitesSource
{
public:
    QCoro::Task<QList<SiteModel>> getSites() override { return OrgDirectory::instance().fetchSites(); }
    QCoro::Task<SiteModel> createSite(QString name, QString address, QString timeZone, double latitude,
                                      double longitude, std::optional<int> radius,
                                      std::optional<QString> sector) override
    {
        return RotaApiSites::instance().createSite(std::move(name), std::move(address), std::move(timeZone), latitude,
                                                   longitude, radius, std::move(sector));
    }
    QCoro::Task<SiteModel> updateSite(QString siteId, SiteChange change) override
    {
        return RotaApiSites::instance().updateSite(std::move(siteId), std::move(change));
    }
    QCoro::Task<void> deleteSite(QString siteId) override
    {
        return RotaApiSites::instance().deleteSite(std::move(siteId));
    }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        return PdfReportService::printReport(std::move(request), std::move(fileName));
    }
};

} // namespace

ServiceHolder<SitesSource> &SitesSource::holder()
{
    // A function-local static is built on the first call, so code that runs during static
    // initialisation can't reach the holder before it exists.
    static ServiceHolder<SitesSource> h(AppServices::Tier::screens,
                                        [] { return std::make_unique<ServicesSitesSource>(); });
    return h;
}

SitesSource &SitesSource::instance()
{
    return holder().instance();
}
