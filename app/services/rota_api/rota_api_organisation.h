// The organisation's profile and settings on the rota server: the profile (adopted into the process-wide
// words and profile pack on every read), optional features, compliance thresholds, travel-time settings
// and the travel minutes between sites, the travel-time minimum wage report, the regulator registration
// and narrative, and deleting the organisation.
#pragma once

#include "app/models/organisation/organisation_model.h"
#include "app/services/rota_api/poll_stream.h"
#include "app/services/rota_api/rota_api_subsystem.h"

#include <QDate>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

struct ComplianceSettings;
class ComplianceSettingsPatch;
struct CqcNarrativeResponse;
struct CqcRegistration;
struct OrganisationProfileUpdate;
struct OrgFeatureToggles;
struct SiteTravelTime;
struct TravelTimeNmwReport;
struct TravelTimeSettings;
namespace QCoro {
template<typename T>
class Task;
}

class RotaApiOrganisation final : public RotaApiSubsystem
{
public:
    using RotaApiSubsystem::RotaApiSubsystem;
    static RotaApiOrganisation &instance();

    /// Reads the profile, then adopts the client words, the sector words and the profile pack, in that
    /// order; nothing is adopted when the answer does not read as a profile.
    QCoro::Task<OrganisationModel> getOrganisation();
    /// Refused with 409 when it switches the holiday unit unacknowledged (read the refusal with
    /// rotaapi::holidayUnitChangeNeedsAcknowledgement) or changes the sector unconfirmed.
    QCoro::Task<void> updateOrganisation(OrganisationProfileUpdate update);
    /// PATCHes the swap policy alone ({"swaps_require_admin_approval": on}), so no other value of the
    /// profile is sent back from a copy that may be out of date.
    QCoro::Task<void> setSwapsRequireAdminApproval(bool on);
    QCoro::Task<void> deleteOrganisation(QString organisationId);
    /// A new polling stream of `getOrganisation`; it emits when the profile changes.
    std::unique_ptr<PollStream<OrganisationModel>> streamOrganisation();

    QCoro::Task<OrgFeatureToggles> getOrgFeatureToggles();
    QCoro::Task<OrgFeatureToggles> updateOrgFeatureToggles(OrgFeatureToggles toggles);
    QCoro::Task<ComplianceSettings> getComplianceSettings();
    QCoro::Task<ComplianceSettings> updateComplianceSettings(ComplianceSettingsPatch patch);

    QCoro::Task<TravelTimeSettings> getTravelTimeSettings();
    /// Sends only what is given; `clearDefault` sends a null default whatever `minutes` says.
    QCoro::Task<TravelTimeSettings> updateTravelTimeSettings(std::optional<bool> enabled = std::nullopt,
                                                             std::optional<qint64> minutes = std::nullopt,
                                                             bool clearDefault = false);
    QCoro::Task<QList<SiteTravelTime>> getSiteTravelTimes();
    QCoro::Task<SiteTravelTime> upsertSiteTravelTime(QString siteAId, QString siteBId, qint64 minutes);
    QCoro::Task<void> deleteSiteTravelTime(QString travelTimeId);

    QCoro::Task<TravelTimeNmwReport> getTravelTimeNmwReport(QDate from, QDate to);
    QCoro::Task<CqcRegistration> getCqcRegistration();
    QCoro::Task<CqcNarrativeResponse> getCqcNarrative(QDate from, QDate to);
};
