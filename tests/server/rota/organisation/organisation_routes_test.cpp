// The organisation's settings, shift patterns and sites on the rota server: the defaults a new
// organisation reads, the changes and their confirmations, the refusals (nothing changes behind one),
// and deleting the organisation.
#include "tests/server/rota/rota_routes_fixture.h"

#include <QDate>

#include <tuple>
#include <vector>

namespace {
namespace TAVRIN_UNIT {

using rotatest::Json;
using rotatest::Reply;

class OrganisationRoutesTest : public rotatest::RotaRoutesFixture
{
protected:
    Reply get(const char *path) { return api("GET", QString::fromLatin1(path), m_org.token); }
    Reply patch(const char *path, const Json &body)
    {
        return api("PATCH", QString::fromLatin1(path), m_org.token, body);
    }

    Json defaultSite()
    {
        for (const Json &site : get("/admin/sites").json)
            if (site["is_default"] == true)
                return site;
        return Json();
    }

    std::string makeSite(const std::string &name)
    {
        const Reply r = api("POST", QStringLiteral("/admin/sites"), m_org.token,
                            Json{{"name", name},
                                 {"address", "2 Mill Lane"},
                                 {"timezone", "Europe/London"},
                                 {"latitude", 51.5},
                                 {"longitude", -0.12}});
        EXPECT_EQ(r.status, 201) << r.body.toStdString();
        return r.json.value("id", std::string());
    }
};

TEST_F(OrganisationRoutesTest, TheProfilePackOffersTheFourUkCareRegulators)
{
    const Json regulators = get("/admin/organisation").json["profile_pack"]["available_care_regulators"];
    ASSERT_EQ(regulators.size(), 4u) << regulators.dump();
    const std::vector<std::tuple<std::string, std::string, bool>> expected = {
        {"cqc", "England", true},
        {"care_inspectorate", "Scotland", false},
        {"ciw", "Wales", false},
        {"rqia", "Northern Ireland", false},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(regulators[i]["key"], std::get<0>(expected[i]));
        EXPECT_EQ(regulators[i]["nation"], std::get<1>(expected[i]));
        EXPECT_EQ(regulators[i]["schedule_3_applies"], std::get<2>(expected[i]));
    }
    EXPECT_EQ(regulators[0]["name"], "Care Quality Commission");
    EXPECT_EQ(regulators[1]["name"], "Care Inspectorate");
    EXPECT_EQ(regulators[2]["name"], "Care Inspectorate Wales");

    // The registration lookup is not set up here: it says so and fetches nothing.
    const Json registration = get("/admin/cqc/registration").json;
    EXPECT_EQ(registration["status"], "not_configured");
    EXPECT_TRUE(registration["locations"].empty());
}

TEST_F(OrganisationRoutesTest, TheProfilePackCarriesOnlyTheNightTheRulesEnforce)
{
    const Json pack = get("/admin/organisation").json["profile_pack"];
    ASSERT_EQ(pack["night_definitions"].size(), 1u) << pack.dump();
    const Json &night = pack["night_definitions"][0];
    EXPECT_EQ(night["regime"], "wtr_young_worker");
    EXPECT_EQ(night["start"], "23:00");
    EXPECT_EQ(night["end"], "06:00");
    EXPECT_EQ(night["may_refuse"], true);
    // No content is given for these, so the pack leaves them out and the readers fall back.
    EXPECT_FALSE(pack.contains("regimes"));
    EXPECT_FALSE(pack.contains("coverage_standards"));
}

TEST_F(OrganisationRoutesTest, ANewOrganisationReadsEveryDefault)
{
    const Json profile = get("/admin/organisation").json;
    EXPECT_EQ(profile["id"], m_org.owner.uid.toStdString());
    EXPECT_EQ(profile["org_code"], m_org.orgCode);
    EXPECT_EQ(profile["currency"], "GBP");
    EXPECT_EQ(profile["holiday_unit"], "days");
    EXPECT_EQ(profile["leave_year_start"], QString::number(rotatest::fixedToday().year()).toStdString() + "-01-01");
    EXPECT_EQ(profile["min_bookable_leave_hours"], 4);
    EXPECT_EQ(profile["swaps_require_admin_approval"], true);
    EXPECT_EQ(profile["holiday_carry_over"], false);

    const Json features = get("/admin/organisation/features").json;
    EXPECT_EQ(features.size(), 15u);
    for (auto it = features.begin(); it != features.end(); ++it) {
        const bool on = it.key() == "checkin_enabled" || it.key() == "notes_window_enforced";
        if (it->is_boolean()) {
            EXPECT_EQ(it->get<bool>(), on) << it.key();
        }
    }
    EXPECT_EQ(features["no_show_threshold_minutes"], 30);

    const Json compliance = get("/admin/compliance/settings").json;
    EXPECT_EQ(compliance["organisation_id"], m_org.owner.uid.toStdString());
    EXPECT_EQ(compliance["notice_threshold_hours"], 168);
    EXPECT_TRUE(compliance["notice_amber_threshold_hours"].is_null());
    EXPECT_EQ(compliance["gh_reference_period_weeks"], 12);
    EXPECT_EQ(compliance["wtr_reference_period_weeks"], 17);
    EXPECT_NE(compliance["defaults_basis"].get<std::string>().find("low-hours"), std::string::npos);

    EXPECT_EQ(get("/admin/travel-times/settings").json["travel_time_nmw_check_enabled"], false);
    const Json sites = get("/admin/sites").json;
    ASSERT_EQ(sites.size(), 1u);
    EXPECT_EQ(sites[0]["is_default"], true);
    EXPECT_EQ(sites[0]["needs_setup"], true);
    EXPECT_EQ(sites[0]["address_set"], false);
    EXPECT_EQ(sites[0]["coordinates_set"], false);
    EXPECT_EQ(get("/admin/locations").json, Json::array({Json{{"id", sites[0]["id"]}, {"name", sites[0]["name"]}}}));
    EXPECT_EQ(get("/admin/shift-patterns").json, Json::array());
}

TEST_F(OrganisationRoutesTest, AProfileChangeKeepsWhatItLeavesOutAndAsksBeforeSwitchingUnitOrSector)
{
    ASSERT_EQ(
        patch("/admin/organisation", Json{{"name", "Rose Care"}, {"care_regulator", "cqc"}, {"sector", "care"}}).status,
        200);
    Json profile = patch("/admin/organisation", Json{{"currency", "EUR"}}).json;
    EXPECT_EQ(profile["name"], "Rose Care");
    EXPECT_EQ(profile["care_regulator"], "cqc");
    EXPECT_EQ(profile["sector"], "care");
    EXPECT_TRUE(patch("/admin/organisation", Json{{"care_regulator", nullptr}, {"sector", nullptr}})
                    .json["care_regulator"]
                    .is_null());
    EXPECT_EQ(get("/admin/organisation").json["sector"], "care"); // a null sector names no change

    resolveStaff(m_org, "emp-1");
    const Reply unit = patch("/admin/organisation", Json{{"holiday_unit", "hours"}});
    ASSERT_EQ(unit.status, 409);
    EXPECT_EQ(unit.json["detail"]["error"], "HOLIDAY_UNIT_CHANGE_NEEDS_ACKNOWLEDGEMENT");
    EXPECT_EQ(unit.json["detail"]["to_unit"], "hours");
    EXPECT_EQ(unit.json["detail"]["affected_staff"], 1);
    EXPECT_EQ(get("/admin/organisation").json["holiday_unit"], "days");
    EXPECT_EQ(patch("/admin/organisation", Json{{"holiday_unit", "hours"}, {"holiday_unit_change_acknowledged", true}})
                  .json["holiday_unit"],
              "hours");

    const Reply sector = patch("/admin/organisation", Json{{"sector", "retail"}, {"sector_change_confirmed", false}});
    ASSERT_EQ(sector.status, 409);
    EXPECT_TRUE(sector.json["detail"].is_string());
    EXPECT_EQ(
        patch("/admin/organisation", Json{{"sector", "retail"}, {"sector_change_confirmed", true}}).json["sector"],
        "retail");
}

TEST_F(OrganisationRoutesTest, BadValuesAreRefusedNamingTheKeyAndChangeNothing)
{
    struct Case
    {
        const char *path;
        Json body;
        const char *named;
    };
    const std::vector<Case> cases = {
        {"/admin/organisation", Json{{"name", "  "}}, "name"},
        {"/admin/organisation", Json{{"sector", "farming"}}, "sector"},
        {"/admin/organisation", Json{{"currency", "pounds"}}, "currency"},
        {"/admin/organisation", Json{{"holiday_unit", "weeks"}}, "holiday_unit"},
        {"/admin/organisation", Json{{"leave_year_start", "2026-13-01"}}, "leave_year_start"},
        {"/admin/organisation", Json{{"default_hourly_rate_pence", 12.5}}, "default_hourly_rate_pence"},
        {"/admin/organisation", Json{{"org_code", "ABC"}}, "org_code"},
        {"/admin/organisation/features", Json{{"timesheets_enabled", "yes"}}, "timesheets_enabled"},
        {"/admin/organisation/features", Json{{"checkin_late_tolerance_minutes", 5.5}},
         "checkin_late_tolerance_minutes"},
        {"/admin/organisation/features", Json{{"no_show_threshold_minutes", 0}}, "no_show_threshold_minutes"},
        {"/admin/compliance/settings", Json{{"notice_threshold_hours", 0}}, "notice_threshold_hours"},
        {"/admin/compliance/settings", Json{{"notice_threshold_hours", 2161}}, "notice_threshold_hours"},
        {"/admin/compliance/settings", Json{{"notice_amber_threshold_hours", 100}}, "notice_amber_threshold_hours"},
        {"/admin/compliance/settings", Json{{"gh_reference_period_weeks", 13}}, "gh_reference_period_weeks"},
        {"/admin/compliance/settings", Json{{"gh_low_hours_threshold", 168.5}}, "gh_low_hours_threshold"},
        {"/admin/compliance/settings", Json{{"wtr_reference_period_weeks", 12}}, "wtr_reference_period_weeks"},
        {"/admin/travel-times/settings", Json{{"default_travel_time_minutes", 1441}}, "default_travel_time_minutes"},
        {"/admin/travel-times/settings", Json{{"travel_time_nmw_check_enabled", 1}}, "travel_time_nmw_check_enabled"},
    };
    for (const Case &c : cases) {
        const Json before = get(c.path).json;
        const Reply r = patch(c.path, c.body);
        EXPECT_EQ(r.status, 422) << c.path << " " << c.body.dump();
        EXPECT_NE(r.json.value("detail", std::string()).find(c.named), std::string::npos) << r.body.toStdString();
        EXPECT_EQ(get(c.path).json, before) << c.body.dump();
    }
    // Changed thresholds only; the amber band above the breach threshold.
    const Json changed = patch("/admin/compliance/settings", Json{{"notice_amber_threshold_hours", 336}}).json;
    EXPECT_EQ(changed["notice_amber_threshold_hours"], 336);
    EXPECT_EQ(changed["notice_threshold_hours"], 168);
}

TEST_F(OrganisationRoutesTest, TravelTimesKeepOneRowPerPairOfTheOrganisationsClients)
{
    const std::string a = resolveClient(m_org, "c-a"), b = resolveClient(m_org, "c-b");
    const Reply first = api("PUT", QStringLiteral("/admin/travel-times"), m_org.token,
                            Json{{"site_a_id", a}, {"site_b_id", b}, {"travel_minutes", 20}});
    ASSERT_EQ(first.status, 200) << first.body.toStdString();
    const Reply again = api("PUT", QStringLiteral("/admin/travel-times"), m_org.token,
                            Json{{"site_a_id", b}, {"site_b_id", a}, {"travel_minutes", 25}});
    EXPECT_EQ(again.json["id"], first.json["id"]);
    const Json rows = get("/admin/travel-times").json["rows"];
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["travel_minutes"], 25);

    const rotatest::OrgSession other = makeRotaOrg(QStringLiteral("other@example.org"));
    const std::string theirs = resolveClient(other, "c-x");
    const std::vector<std::pair<Json, int>> refused = {
        {Json{{"site_a_id", a}, {"site_b_id", a}, {"travel_minutes", 5}}, 422},
        {Json{{"site_a_id", a}, {"site_b_id", b}, {"travel_minutes", 0}}, 422},
        {Json{{"site_a_id", a}, {"site_b_id", b}, {"travel_minutes", 7.5}}, 422},
        {Json{{"site_a_id", a}, {"site_b_id", theirs}, {"travel_minutes", 5}}, 404},
    };
    for (const auto &[body, status] : refused)
        EXPECT_EQ(api("PUT", QStringLiteral("/admin/travel-times"), m_org.token, body).status, status) << body.dump();
    EXPECT_EQ(get("/admin/travel-times").json["rows"], rows);
    EXPECT_EQ(api("DELETE", QStringLiteral("/admin/travel-times/") + seg(first.json["id"]), m_org.token).status, 204);
    EXPECT_EQ(get("/admin/travel-times").json["rows"], Json::array());
}

TEST_F(OrganisationRoutesTest, TheWageReportWaitsForTheCheckAndNothingIsMadeUpForTheRegulator)
{
    const QString report = QStringLiteral("/admin/compliance/travel-time-nmw?from_date=2026-01-01&to_date=2026-01-31");
    EXPECT_EQ(api("GET", report, m_org.token).status, 403);
    resolveStaff(m_org, "emp-1", "Ann Lee");
    ASSERT_EQ(patch("/admin/travel-times/settings", Json{{"travel_time_nmw_check_enabled", true}}).status, 200);
    const Reply r = api("GET", report, m_org.token);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.json["rows"], Json::array());
    ASSERT_EQ(r.json["staff_missing_date_of_birth"].size(), 1u);
    EXPECT_EQ(r.json["staff_missing_date_of_birth"][0]["full_name"], "Ann Lee");
    EXPECT_FALSE(r.json["rate_basis"].get<std::string>().empty());
    EXPECT_EQ(
        api("GET", QStringLiteral("/admin/compliance/travel-time-nmw?from_date=x&to_date=2026-01-31"), m_org.token)
            .status,
        400);

    const Json registration = get("/admin/cqc/registration").json;
    EXPECT_EQ(registration["status"], "not_configured");
    EXPECT_NE(registration["message"].get<std::string>().find("does not fetch"), std::string::npos);
    const Reply narrative =
        api("POST", QStringLiteral("/admin/compliance/cqc-report/narrative?from_date=2026-01-01&to_date=2026-01-31"),
            m_org.token, Json::object());
    EXPECT_EQ(narrative.status, 503);
    EXPECT_FALSE(narrative.json.contains("narrative"));
}

TEST_F(OrganisationRoutesTest, PatternsAndSitesAreCheckedAndASiteInUseStays)
{
    const Json pattern = {{"name", "Late"},
                          {"start_time", "14:00"},
                          {"end_time", "22:00"},
                          {"color_value", 4292932337},
                          {"shift_type", "waking_night"}};
    for (const auto &[key, bad] : std::vector<std::pair<const char *, Json>>{{"name", " "},
                                                                             {"start_time", "25:00"},
                                                                             {"end_time", "9:00"},
                                                                             {"color_value", 4294967296LL},
                                                                             {"shift_type", "night"},
                                                                             {"color_value", "red"}}) {
        Json body = pattern;
        body[key] = bad;
        const Reply r = api("POST", QStringLiteral("/admin/shift-patterns"), m_org.token, body);
        EXPECT_GE(r.status, 400) << key;
        EXPECT_LT(r.status, 500) << key;
    }
    EXPECT_EQ(get("/admin/shift-patterns").json, Json::array());
    const Reply made = api("POST", QStringLiteral("/admin/shift-patterns"), m_org.token, pattern);
    ASSERT_EQ(made.status, 201);
    EXPECT_NE(made.json["id"], "am");
    EXPECT_EQ(api("PATCH", QStringLiteral("/admin/shift-patterns/") + seg(made.json["id"]), m_org.token,
                  Json{{"name", "Late shift"}})
                  .json["name"],
              "Late shift");

    const Json site = {{"name", "South"},
                       {"address", "3 Quay"},
                       {"timezone", "Europe/London"},
                       {"latitude", 50.1},
                       {"longitude", -5.0}};
    for (const auto &[key, bad] : std::vector<std::pair<const char *, Json>>{{"name", ""},
                                                                             {"timezone", "Mars/Base"},
                                                                             {"latitude", 91},
                                                                             {"longitude", -181},
                                                                             {"geofence_radius_meters", 9},
                                                                             {"geofence_radius_meters", 2001},
                                                                             {"sector", "farming"}}) {
        Json body = site;
        body[key] = bad;
        EXPECT_EQ(api("POST", QStringLiteral("/admin/sites"), m_org.token, body).status, 422) << key;
    }
    Json half = site;
    half.erase("longitude");
    EXPECT_EQ(api("POST", QStringLiteral("/admin/sites"), m_org.token, half).json["detail"]["error"],
              "SITE_COORDINATES_INCOMPLETE");
    const std::string south = makeSite("South");
    EXPECT_EQ(api("PATCH", QStringLiteral("/admin/sites/") + seg(south), m_org.token, Json{{"latitude", 50.2}})
                  .json["detail"]["error"],
              "SITE_COORDINATES_INCOMPLETE");
    const Json cleared = api("PATCH", QStringLiteral("/admin/sites/") + seg(south), m_org.token,
                             Json{{"geofence_radius_meters", nullptr}, {"sector", ""}})
                             .json;
    EXPECT_TRUE(cleared["sector"].is_null());
    EXPECT_EQ(cleared["needs_setup"], false);

    const Reply keepDefault = api("DELETE", QStringLiteral("/admin/sites/") + seg(defaultSite()["id"]), m_org.token);
    EXPECT_EQ(keepDefault.status, 409);
    EXPECT_NE(keepDefault.json["detail"]["message"].get<std::string>().find("default"), std::string::npos);
    const std::string client = resolveClient(m_org, "c-1");
    ASSERT_EQ(
        api("PATCH", QStringLiteral("/admin/clients/") + seg(client), m_org.token, Json{{"site_id", south}}).status,
        200);
    const Reply inUse = api("DELETE", QStringLiteral("/admin/sites/") + seg(south), m_org.token);
    EXPECT_EQ(inUse.status, 409);
    EXPECT_NE(inUse.json["detail"]["message"].get<std::string>().find("1 client"), std::string::npos);
    EXPECT_EQ(get("/admin/sites").json.size(), 2u);
    ASSERT_EQ(
        api("PATCH", QStringLiteral("/admin/clients/") + seg(client), m_org.token, Json{{"site_id", nullptr}}).status,
        200);
    EXPECT_EQ(api("DELETE", QStringLiteral("/admin/sites/") + seg(south), m_org.token).status, 204);
}

TEST_F(OrganisationRoutesTest, DeletingTheOrganisationTakesOnlyTheCallersOwn)
{
    const rotatest::OrgSession other = makeRotaOrg(QStringLiteral("other@example.org"));
    makeSite("North");
    const Json before = get("/admin/sites").json;
    // Naming the first organisation from the second deletes nothing.
    EXPECT_EQ(
        api("DELETE", QStringLiteral("/admin/organisations/") + seg(m_org.owner.uid.toStdString()), other.token).status,
        404);
    EXPECT_EQ(get("/admin/sites").json, before);

    EXPECT_EQ(
        api("DELETE", QStringLiteral("/admin/organisations/") + seg(m_org.owner.uid.toStdString()), m_org.token).status,
        204);
    EXPECT_EQ(get("/admin/organisation").status, 401);
    EXPECT_EQ(staffLogin(m_org.orgCode, "admin", m_org.adminPassword).status, 401);
    EXPECT_EQ(m_rota->store().listStaff(m_org.owner.uid).size(), 0);
    // The other organisation is untouched.
    EXPECT_EQ(api("GET", QStringLiteral("/admin/organisation"), other.token).status, 200);
}

TEST_F(OrganisationRoutesTest, TheOrganisationWideHoldKeepsTheOrganisationFromDeletion)
{
    const QString hold = QStringLiteral("/admin/documents/legal-hold");
    const QString self = QStringLiteral("/admin/organisations/") + seg(m_org.owner.uid.toStdString());
    ASSERT_EQ(api("POST", hold, m_org.token, Json{{"legal_hold", true}, {"reason", "Claim received"}}).status, 200);
    const Reply refused = api("DELETE", self, m_org.token);
    EXPECT_EQ(refused.status, 409);
    EXPECT_NE(refused.json.dump().find("legal hold"), std::string::npos) << refused.json.dump();
    EXPECT_EQ(get("/admin/organisation").status, 200); // nothing was deleted
    EXPECT_NE(m_rota->store().listStaff(m_org.owner.uid).size(), 0);

    ASSERT_EQ(api("POST", hold, m_org.token, Json{{"legal_hold", false}, {"reason", nullptr}}).status, 200);
    EXPECT_EQ(api("DELETE", self, m_org.token).status, 204);
}

} // namespace TAVRIN_UNIT
} // namespace
