// The organisation's own routes below "/v1/ostrail/admin": the profile (GET/PATCH "/organisation", with
// the confirmations a sector change and a holiday-unit switch need), the optional features, the
// compliance thresholds, the travel-time settings and the travel minutes between pairs of clients, the
// travel-time minimum wage report, the regulator registration and narrative (neither is available on this
// machine: nothing leaves it) and the deletion of the caller's own organisation. Each section starts from
// its defaults on first use.
#pragma once

#include "server/core/http_frame.h"
#include "server/rota/rota_http.h"
#include "server/rota/statutory_rules.h"

#include <optional>

namespace backend::rota {

class OrganisationStore;
class RotaServer;
class RouteTable;
struct RotaCall;
struct RouteFeature;

/// The organisation's compliance thresholds as GET "/admin/compliance/settings" answers them (with
/// "defaults_basis" and "disclaimer"), for the families that measure against them.
RotaJson complianceSettings(OrganisationStore &store, const QString &orgUid);
/// The organisation's profile and features as kept, each from its defaults on first use: what other
/// families read (the sector, a feature flag) without a route of their own.
RotaJson organisationProfile(RotaServer &server, const QString &orgUid);
RotaJson organisationFeatures(RotaServer &server, const QString &orgUid);
/// The route feature of the organisation's feature `key` (on while it is true), refused while off with
/// `status` and {"detail": refusal}.
RouteFeature organisationFeature(RotaServer &server, const char *key, int status, const char *refusal);
/// The bank holiday calendar of the organisation's care regulator's nation (England and Wales without one).
BankHolidayNation organisationBankHolidayNation(RotaServer &server, const QString &orgUid);
/// The travel-time settings as kept, and the default minutes they give a pair of clients without its own.
RotaJson travelTimeSettings(RotaServer &server, const QString &orgUid);
std::optional<qint64> defaultTravelMinutes(const RotaJson &travelSettings);

class OrganisationRoutes
{
public:
    explicit OrganisationRoutes(RotaServer &server) : m_server(server) {}

    void addRoutes(RouteTable &routes);

private:
    HttpResponse getProfile(const RotaCall &call);
    HttpResponse patchProfile(const RotaCall &call);
    HttpResponse deleteOrganisation(const RotaCall &call, const QString &organisationId);
    HttpResponse getFeatures(const RotaCall &call);
    HttpResponse patchFeatures(const RotaCall &call);
    HttpResponse getCompliance(const RotaCall &call);
    HttpResponse patchCompliance(const RotaCall &call);
    HttpResponse getTravelSettings(const RotaCall &call);
    HttpResponse patchTravelSettings(const RotaCall &call);
    HttpResponse listTravelTimes(const RotaCall &call);
    HttpResponse putTravelTime(const RotaCall &call);
    HttpResponse deleteTravelTime(const RotaCall &call, const QString &travelTimeId);
    HttpResponse travelTimeNmwReport(const RotaCall &call);
    HttpResponse cqcRegistration(const RotaCall &call);
    HttpResponse cqcNarrative(const RotaCall &call);

    RotaServer &m_server;
};

} // namespace backend::rota
