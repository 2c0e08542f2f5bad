/*
 * Passes each call of the priority settings seam on to a shared service: rule configs to the
 * document store, feature toggles to the rota server's client and reports to the PDF service. The
 * forwarding object keeps no state of its own; callers reach it through instance(), which asks the
 * holder.
 */
#include "app/ui/screens/rota/priority_settings_source.h"

#include "app/models/organisation/organisation_settings.h"
#include "app/models/organization_model.h"
#include "app/models/priority_config.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_organisation.h"

#include <qcoro/qcorotask.h>

namespace {

/// Reads the shared services at every call, so a replaced service is followed.
class SharedPrioritySettingsSource final : public PrioritySettingsSource
{
public:
    QCoro::Task<QList<PriorityConfig>> fetchPriorityConfigs() override
    {
        // The service's task is handed back without a co_await here, so a failure reaches whoever
        // awaits it unchanged.
        return FirestoreService::instance().fetchPriorityConfigs();
    }
    QCoro::Task<void> saveRuleOrder(QList<PriorityConfig> configs) override
    {
        return FirestoreService::instance().saveRuleOrder(std::move(configs));
    }
    QCoro::Task<OrgFeatureToggles> getOrgFeatureToggles() override
    {
        return RotaApiOrganisation::instance().getOrgFeatureToggles();
    }
    QCoro::Task<OrgFeatureToggles> updateOrgFeatureToggles(OrgFeatureToggles toggles) override
    {
        return RotaApiOrganisation::instance().updateOrgFeatureToggles(std::move(toggles));
    }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        return PdfReportService::printReport(std::move(request), std::move(fileName));
    }
};

} // namespace

ServiceHolder<PrioritySettingsSource> &PrioritySettingsSource::holder()
{
    // Built on the first call rather than at program start, so the initialisation order of other
    // static objects does not matter.
    static ServiceHolder<PrioritySettingsSource> h(AppServices::Tier::screens,
                                                   [] { return std::make_unique<SharedPrioritySettingsSource>(); });
    return h;
}

PrioritySettingsSource &PrioritySettingsSource::instance()
{
    return holder().instance();
}
