/*
 * Connects the admin settings page to the process-wide services: accounts, settings and travel
 * times go to the rota server clients, the clean-ups and the health check to Firestore, and
 * reports to the print service. The forwarding methods cache nothing and hand back the service's
 * own task, so a result or an exception reaches whoever awaits it. Callers get the source from
 * instance(), which asks holder(), whose factory builds the concrete class. The privacy page's
 * address is worked out separately from the application settings.
 */
#include "app/ui/screens/admin/admin_settings_source.h"

#include "app/models/office_staff_model.h"
#include "app/models/organisation/organisation_settings.h"
#include "app/models/organization_model.h"
#include "app/services/app_settings.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/org_admin/organisation_deletion.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_office_staff.h"
#include "app/models/staff_client_results.h"
#include "app/services/rota_api/rota_api_organisation.h"
#include "app/services/rota_api/rota_api_staff_clients.h"
#include "app/services/session_service.h"

#include <QDesktopServices>
#include <QUrl>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

// The methods are plain functions and not coroutines: they look the service up on each call and
// pass its task through. Arguments arrive by value and are moved on, so a caller's own strings
// need not outlive the request.
class ServicesAdminSettingsSource final : public AdminSettingsSource
{
public:
    bool isAdmin() const override { return SessionService::instance().isAdmin(); }
    QCoro::Task<WhatsAppDeliveryLog> whatsAppDeliveryLog() override
    {
        return RotaApiStaffClients::instance().getWhatsAppDeliveryLog();
    }
    // The caller owns the stream; this class keeps no reference to it.
    std::unique_ptr<PollStream<QList<OfficeStaffModel>>> streamOfficeStaff() override
    {
        return RotaApiOfficeStaff::instance().streamOfficeStaff();
    }
    QCoro::Task<OfficeStaffModel> createOfficeStaff(OfficeStaffFields fields) override
    {
        return RotaApiOfficeStaff::instance().createOfficeStaff(std::move(fields));
    }
    QCoro::Task<OfficeStaffModel> updateOfficeStaff(QString accountId, OfficeStaffFields fields) override
    {
        return RotaApiOfficeStaff::instance().updateOfficeStaff(std::move(accountId), std::move(fields));
    }
    QCoro::Task<void> deleteOfficeStaff(QString accountId) override
    {
        return RotaApiOfficeStaff::instance().deleteOfficeStaff(std::move(accountId));
    }
    // Nothing here ties this to deleteOfficeStaff(): the caller runs it as a step of its own and
    // must still hold the account's id and username.
    QCoro::Task<void> cleanupOrphanedStaffPushDocs(QString accountId, QString username) override
    {
        return FirestoreService::instance().cleanupOrphanedStaffPushDocs(std::move(accountId), std::move(username));
    }
    QCoro::Task<OrgFeatureToggles> getOrgFeatureToggles() override
    {
        return RotaApiOrganisation::instance().getOrgFeatureToggles();
    }
    QCoro::Task<OrgFeatureToggles> updateOrgFeatureToggles(OrgFeatureToggles toggles) override
    {
        return RotaApiOrganisation::instance().updateOrgFeatureToggles(std::move(toggles));
    }
    QCoro::Task<ComplianceSettings> getComplianceSettings() override
    {
        return RotaApiOrganisation::instance().getComplianceSettings();
    }
    QCoro::Task<ComplianceSettings> updateComplianceSettings(ComplianceSettingsPatch patch) override
    {
        return RotaApiOrganisation::instance().updateComplianceSettings(std::move(patch));
    }
    QCoro::Task<TravelTimeSettings> getTravelTimeSettings() override
    {
        return RotaApiOrganisation::instance().getTravelTimeSettings();
    }
    // An empty `minutes` means "leave the default alone", so it cannot also mean "remove it";
    // `clearDefault` carries that third case.
    QCoro::Task<TravelTimeSettings> updateTravelTimeSettings(std::optional<bool> enabled, std::optional<qint64> minutes,
                                                             bool clearDefault) override
    {
        return RotaApiOrganisation::instance().updateTravelTimeSettings(enabled, minutes, clearDefault);
    }
    QCoro::Task<QList<SiteTravelTime>> getSiteTravelTimes() override
    {
        return RotaApiOrganisation::instance().getSiteTravelTimes();
    }
    QCoro::Task<SiteTravelTime> upsertSiteTravelTime(QString siteAId, QString siteBId, qint64 minutes) override
    {
        return RotaApiOrganisation::instance().upsertSiteTravelTime(std::move(siteAId), std::move(siteBId), minutes);
    }
    QCoro::Task<void> deleteSiteTravelTime(QString travelTimeId) override
    {
        return RotaApiOrganisation::instance().deleteSiteTravelTime(std::move(travelTimeId));
    }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        return PdfReportService::printReport(std::move(request), std::move(fileName));
    }
    QCoro::Task<IntegrityReport> verifyDataIntegrity() override
    {
        return FirestoreService::instance().verifyDataIntegrity();
    }
    QCoro::Task<LegacyCleanupReport> cleanupLegacyRootData() override
    {
        return FirestoreService::instance().cleanupLegacyRootData();
    }
    // Hands out the same member on every call, so the reference must not be kept longer than this
    // source.
    OrganisationDeletionCalls &deletionCalls() override { return m_deletionCalls; }
    // The address is computed at each call, so a changed site setting counts from the next
    // opening.
    void openPrivacyPolicy() override { QDesktopServices::openUrl(QUrl(privacyPolicyAddress())); }

private:
    OrganisationDeletionCalls m_deletionCalls;
};

} // namespace

QString privacyPolicyAddress()
{
    // Only a web address is ever handed to the browser: a settings file that names anything else (a
    // local file, another program's scheme) gets the publisher's own site.
    QString site = AppSettings::publisherSite.valueOrDefault().trimmed();
    // Strict parsing refuses malformed text instead of repairing it, so the text that was checked
    // is the text used below. The host test catches addresses that have a web scheme but name no
    // server.
    const QUrl url(site, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"https"_s && url.scheme() != u"http"_s) || url.host().isEmpty())
        site = AppSettings::publisherSite.defaultValue();
    // Removes every trailing slash, so that exactly one stands before the page name: a site ending
    // in "/portal//" gives "/portal/privacy-policy".
    while (site.endsWith(u'/'))
        site.chop(1);
    return site + u"/privacy-policy"_s;
}

std::unique_ptr<AdminSettingsSource> makeServicesAdminSettingsSource()
{
    return std::make_unique<ServicesAdminSettingsSource>();
}

ServiceHolder<AdminSettingsSource> &AdminSettingsSource::holder()
{
    // A function-local static is built on the first call, so it does not depend on the order in
    // which other files' globals are initialised.
    static ServiceHolder<AdminSettingsSource> h(AppServices::Tier::screens,
                                                [] { return makeServicesAdminSettingsSource(); });
    return h;
}

AdminSettingsSource &AdminSettingsSource::instance()
{
    return holder().instance();
}
