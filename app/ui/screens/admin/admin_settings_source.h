// Where the admin settings page reads and writes: the rota server's office-staff calls and polling stream
// the optional features, compliance thresholds and travel times, the push-token clean-up after a deletion, the
// organisation document for the printed header, the printer and the session's admin flag. Replaceable by tests.
#pragma once

#include "app/base/service_holder.h"
#include "app/services/rota_api/poll_stream.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class IntegrityReport;
struct LegacyCleanupReport;
class OrganisationDeletionCalls;
class OrganizationModel;
struct OfficeStaffFields;
struct OrgFeatureToggles;
struct ComplianceSettings;
class ComplianceSettingsPatch;
struct SiteTravelTime;
struct TravelTimeSettings;
struct OfficeStaffModel;
struct PdfReportRequest;
struct WhatsAppDeliveryLog;
namespace QCoro {
template<typename T>
class Task;
}

class AdminSettingsSource
{
public:
    virtual ~AdminSettingsSource() = default;

    /// Whether the signed-in office-staff user is an admin of the organisation.
    virtual bool isAdmin() const = 0;
    /// A new polling stream of the organisation's office-staff accounts, in the server's order.
    virtual std::unique_ptr<PollStream<QList<OfficeStaffModel>>> streamOfficeStaff() = 0;
    virtual QCoro::Task<OfficeStaffModel> createOfficeStaff(OfficeStaffFields fields) = 0;
    virtual QCoro::Task<OfficeStaffModel> updateOfficeStaff(QString accountId, OfficeStaffFields fields) = 0;
    virtual QCoro::Task<void> deleteOfficeStaff(QString accountId) = 0;
    /// Removes the push-token documents of a deleted account; never fails.
    virtual QCoro::Task<void> cleanupOrphanedStaffPushDocs(QString accountId, QString username) = 0;
    virtual QCoro::Task<OrgFeatureToggles> getOrgFeatureToggles() = 0;
    /// Writes the whole record; answers it as the server stored it.
    virtual QCoro::Task<OrgFeatureToggles> updateOrgFeatureToggles(OrgFeatureToggles toggles) = 0;
    virtual QCoro::Task<ComplianceSettings> getComplianceSettings() = 0;
    /// Sends only the patch's keys; answers the settings as the server stored them.
    virtual QCoro::Task<ComplianceSettings> updateComplianceSettings(ComplianceSettingsPatch patch) = 0;
    virtual QCoro::Task<TravelTimeSettings> getTravelTimeSettings() = 0;
    /// Sends only what is given; `clearDefault` sends a null default.
    virtual QCoro::Task<TravelTimeSettings>
    updateTravelTimeSettings(std::optional<bool> enabled, std::optional<qint64> minutes, bool clearDefault) = 0;
    virtual QCoro::Task<QList<SiteTravelTime>> getSiteTravelTimes() = 0;
    virtual QCoro::Task<SiteTravelTime> upsertSiteTravelTime(QString siteAId, QString siteBId, qint64 minutes) = 0;
    virtual QCoro::Task<void> deleteSiteTravelTime(QString travelTimeId) = 0;
    /// Lays the report out off the window's thread and opens the print preview.
    virtual QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) = 0;
    /// The WhatsApp delivery log of the last days (the "Delivery" button).
    virtual QCoro::Task<WhatsAppDeliveryLog> whatsAppDeliveryLog() = 0;
    /// The read-only health check of the organisation's documents; never fails.
    virtual QCoro::Task<IntegrityReport> verifyDataIntegrity() = 0;
    /// One run of the clean-up of the old root collections; never fails.
    virtual QCoro::Task<LegacyCleanupReport> cleanupLegacyRootData() = 0;
    /// The calls the deletion of the organisation makes (and the password check the clean-up asks for);
    /// they live as long as the source.
    virtual OrganisationDeletionCalls &deletionCalls() = 0;
    /// Opens the publisher's privacy-policy page in the default browser; a failure is not reported.
    virtual void openPrivacyPolicy() = 0;

    static AdminSettingsSource &instance();
    static ServiceHolder<AdminSettingsSource> &holder();
};

/// The address of the publisher's privacy-policy page: the site address setting with "/privacy-policy".
QString privacyPolicyAddress();

/// The source over the process-wide services (tests derive from it to replace one call).
std::unique_ptr<AdminSettingsSource> makeServicesAdminSettingsSource();
