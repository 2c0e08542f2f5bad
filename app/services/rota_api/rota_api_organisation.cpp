/*
 * Reads and changes the organisation's profile, settings, travel times and compliance reports on
 * the rota server. Most calls make one request and parse the answer under a short label; the
 * updates that return a value return what the server answered, not what was sent. getOrganisation
 * does more: it also pushes the profile into process-wide singletons, so reading it has side
 * effects, and streamOrganisation repeats them on its polls. Changing the profile does not touch
 * those singletons until it is read again.
 */
#include "app/services/rota_api/rota_api_organisation.h"

#include "app/services/core/child_entity_label.h"
#include "app/services/core/profile_pack_service.h"
#include "app/services/core/sector_vocabulary.h"
#include "app/models/compliance/compliance_evidence.h"
#include "app/models/organisation/organisation_settings.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_support.h"

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

RotaApiOrganisation &RotaApiOrganisation::instance()
{
    static RotaApiOrganisation api;
    return api;
}

namespace {

// Builds the date-range query that the minimum wage report and the narrative share, so both name
// their range from_date and to_date.
QString organisationRange(const QDate &from, const QDate &to)
{
    return rotaapi::queryString({{u"from_date"_s, rotaapi::formatDate(from)}, {u"to_date"_s, rotaapi::formatDate(to)}});
}

} // namespace

QCoro::Task<OrganisationModel> RotaApiOrganisation::getOrganisation()
{
    const Json answer = co_await client().get(u"/admin/organisation"_s);
    // Parsed in full before the adoptions below, so an exception here leaves the process-wide
    // state as it was.
    const OrganisationModel organisation =
        OrganisationModel::fromJson(rotaapi::asJsonObject(answer, u"organisation"_s));
    ChildEntityLabel::instance().adopt(organisation);
    // Mind the argument order: handover label, sector, then the plural worker label before the
    // singular one.
    SectorVocabulary::instance().adoptFromBroker(organisation.handoverLabel, organisation.sector,
                                                 organisation.workerLabelPlural, organisation.workerLabel);
    ProfilePackService::instance().adopt(organisation.profilePack);
    co_return organisation;
}

// The answer is not read and nothing is adopted here. Changed words and the profile pack reach the
// process with the next getOrganisation.
QCoro::Task<void> RotaApiOrganisation::updateOrganisation(OrganisationProfileUpdate update)
{
    co_await client().patch(u"/admin/organisation"_s, update.toJson());
}

QCoro::Task<void> RotaApiOrganisation::setSwapsRequireAdminApproval(bool on)
{
    Json body = Json::object();
    body["swaps_require_admin_approval"] = on;
    co_await client().patch(u"/admin/organisation"_s, std::move(body));
}

// This route uses the plural "organisations" and names the organisation by id, unlike the profile
// calls, which use the singular path without an id.
QCoro::Task<void> RotaApiOrganisation::deleteOrganisation(QString organisationId)
{
    co_await client().deleteResource(u"/admin/organisations/"_s + rotaapi::pathSegment(organisationId));
}

// Each poll runs getOrganisation, so the profile is adopted on a poll even when it equals the last
// one and the comparison finds no change.
std::unique_ptr<PollStream<OrganisationModel>> RotaApiOrganisation::streamOrganisation()
{
    return std::make_unique<PollStream<OrganisationModel>>(
        [this] { return getOrganisation(); },
        [](const OrganisationModel &last, const OrganisationModel &next) { return last == next; },
        PollStream<OrganisationModel>::defaultInterval, core().streamTimers());
}

QCoro::Task<OrgFeatureToggles> RotaApiOrganisation::getOrgFeatureToggles()
{
    const Json answer = co_await client().get(u"/admin/organisation/features"_s);
    co_return OrgFeatureToggles::fromJson(rotaapi::asJsonObject(answer, u"get org feature toggles"_s));
}

// Returns the toggles parsed from the answer, so a caller should show these rather than the ones
// it passed in.
QCoro::Task<OrgFeatureToggles> RotaApiOrganisation::updateOrgFeatureToggles(OrgFeatureToggles toggles)
{
    const Json answer = co_await client().patch(u"/admin/organisation/features"_s, toggles.toJson());
    co_return OrgFeatureToggles::fromJson(rotaapi::asJsonObject(answer, u"update org feature toggles"_s));
}

QCoro::Task<ComplianceSettings> RotaApiOrganisation::getComplianceSettings()
{
    const Json answer = co_await client().get(u"/admin/compliance/settings"_s);
    co_return ComplianceSettings::fromJson(rotaapi::asJsonObject(answer, u"compliance settings"_s));
}

QCoro::Task<ComplianceSettings> RotaApiOrganisation::updateComplianceSettings(ComplianceSettingsPatch patch)
{
    const Json answer = co_await client().patch(u"/admin/compliance/settings"_s, patch.toJson());
    co_return ComplianceSettings::fromJson(rotaapi::asJsonObject(answer, u"compliance settings update"_s));
}

QCoro::Task<TravelTimeSettings> RotaApiOrganisation::getTravelTimeSettings()
{
    const Json answer = co_await client().get(u"/admin/travel-times/settings"_s);
    co_return TravelTimeSettings::fromJson(rotaapi::asJsonObject(answer, u"get travel time settings"_s));
}

// Presence decides what is sent, not value: minutes of 0 goes out as 0, and enabled false goes out
// as false. With no argument given, the PATCH still goes out, with an empty object as its body.
QCoro::Task<TravelTimeSettings> RotaApiOrganisation::updateTravelTimeSettings(std::optional<bool> enabled,
                                                                              std::optional<qint64> minutes,
                                                                              bool clearDefault)
{
    Json body = Json::object();
    if (enabled)
        body["travel_time_nmw_check_enabled"] = *enabled;
    if (minutes)
        body["default_travel_time_minutes"] = *minutes;
    // Must come after the minutes, because it overwrites the same key: minutes 30 with
    // clearDefault true sends {"default_travel_time_minutes": null}.
    if (clearDefault)
        body["default_travel_time_minutes"] = nullptr;
    const Json answer = co_await client().patch(u"/admin/travel-times/settings"_s, std::move(body));
    co_return TravelTimeSettings::fromJson(rotaapi::asJsonObject(answer, u"update travel time settings"_s));
}

QCoro::Task<QList<SiteTravelTime>> RotaApiOrganisation::getSiteTravelTimes()
{
    const Json answer = co_await client().get(u"/admin/travel-times"_s);
    const Json &object = rotaapi::asJsonObject(answer, u"get site travel times"_s);
    // Stands in for an absent "rows", so that asJsonArray handles it just as it handles a null
    // instead of the end iterator being dereferenced. It is static because the reference taken
    // below must refer to an object that stays alive.
    static const Json missing;
    const auto rows = object.find("rows");
    const Json &list = rotaapi::asJsonArray(rows == object.end() ? missing : *rows, u"rows"_s);
    QList<SiteTravelTime> out;
    for (const Json &row : list)
        out << SiteTravelTime::fromJson(row);
    co_return out;
}

// Sends the two sites in the order given and no row id; the id that deleteSiteTravelTime needs is
// that of a travel-time row, not of a site.
QCoro::Task<SiteTravelTime> RotaApiOrganisation::upsertSiteTravelTime(QString siteAId, QString siteBId, qint64 minutes)
{
    Json body = Json::object();
    body["site_a_id"] = siteAId.toStdString();
    body["site_b_id"] = siteBId.toStdString();
    body["travel_minutes"] = minutes;
    const Json answer = co_await client().put(u"/admin/travel-times"_s, std::move(body));
    co_return SiteTravelTime::fromJson(rotaapi::asJsonObject(answer, u"upsert site travel time"_s));
}

QCoro::Task<void> RotaApiOrganisation::deleteSiteTravelTime(QString travelTimeId)
{
    co_await client().deleteResource(u"/admin/travel-times/"_s + rotaapi::pathSegment(travelTimeId));
}

QCoro::Task<TravelTimeNmwReport> RotaApiOrganisation::getTravelTimeNmwReport(QDate from, QDate to)
{
    const Json answer = co_await client().get(u"/admin/compliance/travel-time-nmw"_s + organisationRange(from, to));
    co_return TravelTimeNmwReport::fromJson(rotaapi::asJsonObject(answer, u"get travel time NMW report"_s));
}

QCoro::Task<CqcRegistration> RotaApiOrganisation::getCqcRegistration()
{
    const Json answer = co_await client().get(u"/admin/cqc/registration"_s);
    co_return CqcRegistration::fromJson(rotaapi::asJsonObject(answer, u"CQC registration"_s));
}

// A POST although it returns a document: the range travels in the query, as for the wage report,
// and no body is passed.
QCoro::Task<CqcNarrativeResponse> RotaApiOrganisation::getCqcNarrative(QDate from, QDate to)
{
    const Json answer =
        co_await client().post(u"/admin/compliance/cqc-report/narrative"_s + organisationRange(from, to));
    co_return CqcNarrativeResponse::fromJson(rotaapi::asJsonObject(answer, u"CQC narrative"_s));
}
