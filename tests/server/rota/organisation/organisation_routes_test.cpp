// The organisation's settings, shift patterns and sites on the rota server: the defaults a new
// organisation reads, the changes and their confirmations, the refusals (nothing changes behind one),
// and deleting the organisation.
#include "tests/server/rota/rota_routes_fixture.h"

#include "server/rota/rota/rota_shift_store.h"
#include "server/rota/timesheets/timesheet_store.h"

#include <QDate>
#include <QDateTime>

#include <map>

#include <tuple>
#include <vector>

namespace {
namespace TAVRIN_UNIT {

using rotatest::Json;
using rotatest::Reply;

// The tests read and change an organisation through its HTTP routes as the seeded admin, mostly
// with the get and patch helpers, and compare what is read before and after a request to show
// whether it changed anything. The wage report test also writes shifts, periods and pay records
// straight into the rota database, then reads the result through the route. Tests about ownership
// make a second organisation and use its token or its records against the first. Replies are
// checked for status before their bodies are indexed wherever a wrong body would stop the test.
class OrganisationRoutesTest : public rotatest::RotaRoutesFixture
{
protected:
    // Uses the first organisation's token, so requests for another organisation go through api
    // with that one's token.
    Reply get(const char *path) { return api("GET", QString::fromLatin1(path), m_org.token); }
    Reply patch(const char *path, const Json &body)
    {
        return api("PATCH", QString::fromLatin1(path), m_org.token, body);
    }

    // Returns a copy of the first site flagged as default, or a null Json when there is none.
    Json defaultSite()
    {
        for (const Json &site : get("/admin/sites").json)
            if (site["is_default"] == true)
                return site;
        return Json();
    }

    // Sends latitude and longitude together, as a site with just one of them is refused. Returns
    // the new id, or an empty string when the reply has none.
    std::string makeSite(const std::string &name)
    {
        const Reply r = api("POST", QStringLiteral("/admin/sites"), m_org.token,
                            Json{{"name", name},
                                 {"address", "2 Mill Lane"},
                                 {"timezone", "Europe/London"},
                                 {"latitude", 51.5},
                                 {"longitude", -0.12}});
        // EXPECT and not ASSERT, because ASSERT returns without a value and so does not compile in
        // a function that returns a string.
        EXPECT_EQ(r.status, 201) << r.body.toStdString();
        return r.json.value("id", std::string());
    }
};

// The regulators are compared by position, so their order in the pack is part of what is checked.
TEST_F(OrganisationRoutesTest, TheProfilePackOffersTheFourUkCareRegulators)
{
    const Json regulators = get("/admin/organisation").json["profile_pack"]["available_care_regulators"];
    // The size has to be right before the loop: indexing a const Json array past its end is
    // undefined, not an error that can be caught.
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
    // An empty list of locations goes with the status, so a screen that shows them has nothing
    // invented to display.
    EXPECT_TRUE(registration["locations"].empty());
}

TEST_F(OrganisationRoutesTest, TheProfilePackCarriesOnlyTheNightTheRulesEnforce)
{
    const Json pack = get("/admin/organisation").json["profile_pack"];
    ASSERT_EQ(pack["night_definitions"].size(), 1u) << pack.dump();
    // The night runs over midnight, from 23:00 to 06:00, so its end is a smaller clock time than
    // its start.
    const Json &night = pack["night_definitions"][0];
    EXPECT_EQ(night["regime"], "wtr_young_worker");
    EXPECT_EQ(night["start"], "23:00");
    EXPECT_EQ(night["end"], "06:00");
    EXPECT_EQ(night["may_refuse"], true);
    // No content is given for these, so the pack leaves them out and the readers fall back.
    EXPECT_FALSE(pack.contains("regimes"));
    // The keys must be absent, not null or empty, since contains is true for a key that holds
    // null.
    EXPECT_FALSE(pack.contains("coverage_standards"));
}

// Nothing is set before these reads, so each value is what the server supplies for an organisation
// that has made no choice.
TEST_F(OrganisationRoutesTest, ANewOrganisationReadsEveryDefault)
{
    const Json profile = get("/admin/organisation").json;
    EXPECT_EQ(profile["id"], m_org.owner.uid.toStdString());
    EXPECT_EQ(profile["org_code"], m_org.orgCode);
    EXPECT_EQ(profile["currency"], "GBP");
    EXPECT_EQ(profile["holiday_unit"], "days");
    // The year comes from the fixture's fixed date and not from the clock, so the expected value
    // does not change when the tests run in another year.
    EXPECT_EQ(profile["leave_year_start"], QString::number(rotatest::fixedToday().year()).toStdString() + "-01-01");
    EXPECT_EQ(profile["min_bookable_leave_hours"], 4);
    EXPECT_EQ(profile["swaps_require_admin_approval"], true);
    EXPECT_EQ(profile["holiday_carry_over"], false);

    const Json features = get("/admin/organisation/features").json;
    // The count makes a new feature key fail here until its default has been considered.
    EXPECT_EQ(features.size(), 15u);
    // Two switches start on and the other booleans start off. Values that are not booleans are
    // passed over by the loop; the minutes threshold is checked by name after it.
    for (auto it = features.begin(); it != features.end(); ++it) {
        const bool on = it.key() == "checkin_enabled" || it.key() == "notes_window_enforced";
        if (it->is_boolean()) {
            EXPECT_EQ(it->get<bool>(), on) << it.key();
        }
    }
    EXPECT_EQ(features["no_show_threshold_minutes"], 30);

    const Json compliance = get("/admin/compliance/settings").json;
    EXPECT_EQ(compliance["organisation_id"], m_org.owner.uid.toStdString());
    // 168 hours is seven days of notice. The amber threshold beside it stays null until one is
    // set.
    EXPECT_EQ(compliance["notice_threshold_hours"], 168);
    EXPECT_TRUE(compliance["notice_amber_threshold_hours"].is_null());
    EXPECT_EQ(compliance["gh_reference_period_weeks"], 12);
    EXPECT_EQ(compliance["wtr_reference_period_weeks"], 17);
    EXPECT_NE(compliance["defaults_basis"].get<std::string>().find("low-hours"), std::string::npos);

    EXPECT_EQ(get("/admin/travel-times/settings").json["travel_time_nmw_check_enabled"], false);
    const Json sites = get("/admin/sites").json;
    ASSERT_EQ(sites.size(), 1u);
    EXPECT_EQ(sites[0]["is_default"], true);
    // The default site exists from the start but has neither address nor coordinates, which is why
    // it is marked as needing setup.
    EXPECT_EQ(sites[0]["needs_setup"], true);
    EXPECT_EQ(sites[0]["address_set"], false);
    EXPECT_EQ(sites[0]["coordinates_set"], false);
    // The locations route gives the same site cut down to id and name; the exact comparison fails
    // if more is added.
    EXPECT_EQ(get("/admin/locations").json, Json::array({Json{{"id", sites[0]["id"]}, {"name", sites[0]["name"]}}}));
    EXPECT_EQ(get("/admin/shift-patterns").json, Json::array());
}

// Covers three meanings of a key in a change: left out keeps the value, null clears the regulator,
// and a new holiday unit or sector is held back until the request confirms it.
TEST_F(OrganisationRoutesTest, AProfileChangeKeepsWhatItLeavesOutAndAsksBeforeSwitchingUnitOrSector)
{
    ASSERT_EQ(
        patch("/admin/organisation", Json{{"name", "Rose Care"}, {"care_regulator", "cqc"}, {"sector", "care"}}).status,
        200);
    // Only the currency is sent, and the three values set just before must come back in the reply.
    Json profile = patch("/admin/organisation", Json{{"currency", "EUR"}}).json;
    EXPECT_EQ(profile["name"], "Rose Care");
    EXPECT_EQ(profile["care_regulator"], "cqc");
    EXPECT_EQ(profile["sector"], "care");
    // The two nulls in one body are treated differently: the regulator is cleared, while the
    // sector keeps its value.
    EXPECT_TRUE(patch("/admin/organisation", Json{{"care_regulator", nullptr}, {"sector", nullptr}})
                    .json["care_regulator"]
                    .is_null());
    EXPECT_EQ(get("/admin/organisation").json["sector"], "care"); // a null sector names no change

    const std::string ann = resolveStaff(m_org, "emp-1");
    // Requests read in the new unit: pending or approved ones ending in this leave year (2026) or later.
    for (const auto &[from, to] : std::vector<std::pair<const char *, const char *>>{
             {"2025-12-29", "2026-01-02"}, {"2026-08-03", "2026-08-05"}, {"2025-06-02", "2025-06-04"}}) {
        // Of the three requests, the first starts in 2025 but ends on 2 January 2026 and so
        // counts, the August one counts, and the one that ended on 4 June 2025 does not. That
        // gives two affected requests for one person.
        const Reply leave = api("POST", QStringLiteral("/admin/leave"), m_org.token,
                                Json{{"staff_id", ann},
                                     {"start_date", from},
                                     {"end_date", to},
                                     {"leave_type", "annual"},
                                     {"paid_days", 3},
                                     {"note", ""}});
        ASSERT_EQ(leave.status, 201) << leave.body.toStdString();
    }
    const Reply unit = patch("/admin/organisation", Json{{"holiday_unit", "hours"}});
    // The refusal carries an object with the counts, so the client can say what the switch touches
    // before asking again.
    ASSERT_EQ(unit.status, 409);
    EXPECT_EQ(unit.json["detail"]["error"], "HOLIDAY_UNIT_CHANGE_NEEDS_ACKNOWLEDGEMENT");
    EXPECT_EQ(unit.json["detail"]["to_unit"], "hours");
    EXPECT_EQ(unit.json["detail"]["affected_staff"], 1);
    EXPECT_EQ(unit.json["detail"]["affected_requests"], 2);
    // A refused switch leaves the unit as it was; only the same request with the acknowledgement
    // changes it.
    EXPECT_EQ(get("/admin/organisation").json["holiday_unit"], "days");
    EXPECT_EQ(patch("/admin/organisation", Json{{"holiday_unit", "hours"}, {"holiday_unit_change_acknowledged", true}})
                  .json["holiday_unit"],
              "hours");

    // Sending the confirmation as false counts as not confirmed. Here the detail is plain text,
    // unlike the object given for the holiday unit.
    const Reply sector = patch("/admin/organisation", Json{{"sector", "retail"}, {"sector_change_confirmed", false}});
    ASSERT_EQ(sector.status, 409);
    EXPECT_TRUE(sector.json["detail"].is_string());
    EXPECT_EQ(
        patch("/admin/organisation", Json{{"sector", "retail"}, {"sector_change_confirmed", true}}).json["sector"],
        "retail");
}

// Each case sends one bad value to a settings route, expects 422 with the key in the detail, and
// compares a full read before and after.
TEST_F(OrganisationRoutesTest, BadValuesAreRefusedNamingTheKeyAndChangeNothing)
{
    struct Case
    {
        const char *path;
        Json body;
        // The key is looked for inside the message, so the wording around it is free to change.
        const char *named;
    };
    // Several values are bad only in their place. An amber threshold of 100 is below the default
    // breach threshold of 168. A reference period of 12 weeks is the default for one setting but
    // refused for the other. 168.5 is more hours than a week has, and 1441 is one minute more than
    // a day. The number 1 is not taken as true.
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
        // Read again for each case, so a change that slipped through is reported against the case
        // that made it.
        const Json before = get(c.path).json;
        const Reply r = patch(c.path, c.body);
        EXPECT_EQ(r.status, 422) << c.path << " " << c.body.dump();
        EXPECT_NE(r.json.value("detail", std::string()).find(c.named), std::string::npos) << r.body.toStdString();
        EXPECT_EQ(get(c.path).json, before) << c.body.dump();
    }
    // Changed thresholds only; the amber band above the breach threshold.
    const Json changed = patch("/admin/compliance/settings", Json{{"notice_amber_threshold_hours", 336}}).json;
    // 336 lies above the breach threshold of 168 and is accepted, which shows the refusal of 100
    // was about its size. The threshold not sent keeps its default.
    EXPECT_EQ(changed["notice_amber_threshold_hours"], 336);
    EXPECT_EQ(changed["notice_threshold_hours"], 168);
}

// A pair of clients has one row whichever of the two is named first, so a lookup cannot find two
// different times for the same journey.
TEST_F(OrganisationRoutesTest, TravelTimesKeepOneRowPerPairOfTheOrganisationsClients)
{
    const std::string a = resolveClient(m_org, "c-a"), b = resolveClient(m_org, "c-b");
    const Reply first = api("PUT", QStringLiteral("/admin/travel-times"), m_org.token,
                            Json{{"site_a_id", a}, {"site_b_id", b}, {"travel_minutes", 20}});
    ASSERT_EQ(first.status, 200) << first.body.toStdString();
    // The same pair with its ends swapped: the id stays and the minutes go from 20 to 25, so this
    // is an update of the first row and not a second one.
    const Reply again = api("PUT", QStringLiteral("/admin/travel-times"), m_org.token,
                            Json{{"site_a_id", b}, {"site_b_id", a}, {"travel_minutes", 25}});
    EXPECT_EQ(again.json["id"], first.json["id"]);
    const Json rows = get("/admin/travel-times").json["rows"];
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["travel_minutes"], 25);

    const rotatest::OrgSession other = makeRotaOrg(QStringLiteral("other@example.org"));
    const std::string theirs = resolveClient(other, "c-x");
    // The first three bodies are malformed in themselves: one client twice, zero minutes, and a
    // fraction. The last is well formed but names a client of the other organisation, which is
    // answered as not found.
    const std::vector<std::pair<Json, int>> refused = {
        {Json{{"site_a_id", a}, {"site_b_id", a}, {"travel_minutes", 5}}, 422},
        {Json{{"site_a_id", a}, {"site_b_id", b}, {"travel_minutes", 0}}, 422},
        {Json{{"site_a_id", a}, {"site_b_id", b}, {"travel_minutes", 7.5}}, 422},
        {Json{{"site_a_id", a}, {"site_b_id", theirs}, {"travel_minutes", 5}}, 404},
    };
    for (const auto &[body, status] : refused)
        EXPECT_EQ(api("PUT", QStringLiteral("/admin/travel-times"), m_org.token, body).status, status) << body.dump();
    // The row still holds 25 minutes, though the second and third refused bodies named this very
    // pair.
    EXPECT_EQ(get("/admin/travel-times").json["rows"], rows);
    EXPECT_EQ(api("DELETE", QStringLiteral("/admin/travel-times/") + seg(first.json["id"]), m_org.token).status, 204);
    EXPECT_EQ(get("/admin/travel-times").json["rows"], Json::array());
}

TEST_F(OrganisationRoutesTest, TheWageReportWaitsForTheCheckAndNothingIsMadeUpForTheRegulator)
{
    const QString report = QStringLiteral("/admin/compliance/travel-time-nmw?from_date=2026-01-01&to_date=2026-01-31");
    // The report is closed while the check is switched off, which is the default, even to an
    // admin.
    EXPECT_EQ(api("GET", report, m_org.token).status, 403);
    // Ann has no date of birth on record, and is listed for that even though she has no timesheet
    // in the period.
    resolveStaff(m_org, "emp-1", "Ann Lee");
    ASSERT_EQ(patch("/admin/travel-times/settings", Json{{"travel_time_nmw_check_enabled", true}}).status, 200);
    const Reply r = api("GET", report, m_org.token);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.json["rows"], Json::array()); // no timesheet in January
    ASSERT_EQ(r.json["staff_missing_date_of_birth"].size(), 1u);
    EXPECT_EQ(r.json["staff_missing_date_of_birth"][0]["full_name"], "Ann Lee");
    EXPECT_NE(r.json["rate_basis"].get<std::string>().find("reg 4B"), std::string::npos);
    // The check is on by now, so the 400 comes from the unreadable date and not from the switch.
    EXPECT_EQ(
        api("GET", QStringLiteral("/admin/compliance/travel-time-nmw?from_date=x&to_date=2026-01-31"), m_org.token)
            .status,
        400);

    const Json registration = get("/admin/cqc/registration").json;
    EXPECT_EQ(registration["status"], "not_configured");
    EXPECT_NE(registration["message"].get<std::string>().find("does not fetch"), std::string::npos);
    // With no text service to write it, the route answers 503 and sends no narrative key that
    // could be mistaken for a report.
    const Reply narrative =
        api("POST", QStringLiteral("/admin/compliance/cqc-report/narrative?from_date=2026-01-01&to_date=2026-01-31"),
            m_org.token, Json::object());
    EXPECT_EQ(narrative.status, 503);
    EXPECT_FALSE(narrative.json.contains("narrative"));
}

// Travel between two clients' visits counts as working time; the rate is the row in force on the
// period's first day for the worker's age that day; only basic pay counts.
TEST_F(OrganisationRoutesTest, TheWageReportMeasuresEachPeriodWithItsTravelAgainstTheRateOfItsFirstDay)
{
    // The server's own database, so rows written here through the stores are what the report route
    // reads later.
    backend::SqlDatabase &db = m_rota->store().database();
    const backend::rota::StaffCaller caller{m_org.owner.uid, QString(), true, QString()};
    const std::string rose = resolveClient(m_org, "c-rose", "Rose House");
    const std::string elm = resolveClient(m_org, "c-elm", "Elm Court");
    const std::string oak = resolveClient(m_org, "c-oak", "Oak Lodge");
    // Rose and Elm get 20 minutes, Rose and Oak 45. Oak and Elm are left without a row on purpose,
    // so the default of 15 set below applies to them.
    ASSERT_EQ(api("PUT", QStringLiteral("/admin/travel-times"), m_org.token,
                  Json{{"site_a_id", rose}, {"site_b_id", elm}, {"travel_minutes", 20}})
                  .status,
              200);
    ASSERT_EQ(api("PUT", QStringLiteral("/admin/travel-times"), m_org.token,
                  Json{{"site_a_id", rose}, {"site_b_id", oak}, {"travel_minutes", 45}})
                  .status,
              200);
    ASSERT_EQ(patch("/admin/travel-times/settings",
                    Json{{"travel_time_nmw_check_enabled", true}, {"default_travel_time_minutes", 15}})
                  .status,
              200);

    // The day and the two instants are string literals, so the pointers stay valid for the whole
    // test.
    struct Visit
    {
        std::string client;
        const char *day, *starts, *ends;
    };
    // One worker with one timesheet period, and the figures the report must give for it.
    struct Case
    {
        const char *what;
        Json dateOfBirth;
        const char *start, *end, *status;
        std::vector<Visit> visits;
        Json pay; // the pay record's figures, null for none
        qint64 travel;
        // Json and not numbers, so that a case can expect null where the report cannot decide.
        Json rate, required, gross, shortfall, under;
    };
    // Gross pay leaves the allowance out: 240 minutes at 1300 pence gives 5200, with the 1000
    // beside it. A gross figure of null stands for pay that has no price.
    const auto pay = [](qint64 rate, qint64 standard, qint64 overtime, Json gross) {
        return Json{{"hourly_rate_pence", rate},
                    {"standard_minutes", standard},
                    {"overtime_minutes", overtime},
                    {"gross_pay_pence", gross},
                    {"allowance_pence", 1000}};
    };
    // In the first case 240 minutes of visits and 20 of travel make 260, and 260 / 60 x 1271 is
    // 5507.67, rounded to 5508; pay of 5200 falls 308 short. In the second, Rose to Oak is 45
    // minutes but the gap is 30, so 30 count; Oak to Elm takes the default of 15. The visit on the
    // next day adds no travel. 405 minutes then need 8579.25, rounded to 8579, against 8400 paid.
    const std::vector<Case> cases = {
        {"travel tips it under",
         "1990-01-01",
         "2026-05-04",
         "2026-05-10",
         "approved",
         {{rose, "2026-05-05", "2026-05-05T08:00:00Z", "2026-05-05T10:00:00Z"},
          {elm, "2026-05-05", "2026-05-05T10:30:00Z", "2026-05-05T12:30:00Z"}},
         pay(1300, 240, 0, 5200),
         20,
         1271,
         5508,
         5200,
         308,
         true},
        {"travel at most the gap; the default for a pair without minutes",
         "1990-01-01",
         "2026-05-11",
         "2026-05-17",
         "draft",
         {{rose, "2026-05-12", "2026-05-12T08:00:00Z", "2026-05-12T10:00:00Z"},
          {oak, "2026-05-12", "2026-05-12T10:30:00Z", "2026-05-12T12:30:00Z"},
          {elm, "2026-05-12", "2026-05-12T13:00:00Z", "2026-05-12T14:00:00Z"},
          {elm, "2026-05-13", "2026-05-13T08:00:00Z", "2026-05-13T09:00:00Z"}},
         pay(1400, 360, 0, 8400),
         30 + 15,
         1271,
         8579,
         8400,
         179,
         true},
        {"31 March takes the old rate",
         "1990-01-01",
         "2026-03-31",
         "2026-04-05",
         "approved",
         {{rose, "2026-03-31", "2026-03-31T08:00:00Z", "2026-03-31T12:00:00Z"}},
         pay(1250, 240, 0, 5000),
         0,
         1221,
         4884,
         5000,
         0,
         false},
        {"1 April takes the new one",
         "1990-01-01",
         "2026-04-01",
         "2026-04-05",
         "approved",
         {{rose, "2026-04-01", "2026-04-01T08:00:00Z", "2026-04-01T12:00:00Z"}},
         pay(1250, 240, 0, 5000),
         0,
         1271,
         5084,
         5000,
         84,
         true},
        {"a 21st birthday mid-period keeps the 18 to 20 rate",
         "2005-04-08",
         "2026-04-06",
         "2026-04-12",
         "approved",
         {{rose, "2026-04-09", "2026-04-09T08:00:00Z", "2026-04-09T12:00:00Z"}},
         pay(1100, 240, 0, 4400),
         0,
         1085,
         4340,
         4400,
         0,
         false},
        {"overtime premium and allowances are not pay for the minimum wage",
         "1990-01-01",
         "2026-06-01",
         "2026-06-07",
         "approved",
         {{rose, "2026-06-02", "2026-06-02T06:00:00Z", "2026-06-02T10:00:00Z"}},
         Json{{"hourly_rate_pence", 1200},
              {"standard_minutes", 180},
              {"overtime_minutes", 60},
              {"overtime_hourly_rate_pence", 1800},
              {"gross_pay_pence", 5400},
              {"allowance_pence", 1000}},
         0,
         1271,
         5084,
         4800,
         284,
         true},
        {"no pay record: not decided",
         nullptr,
         "2026-06-08",
         "2026-06-14",
         "draft",
         {{rose, "2026-06-09", "2026-06-09T08:00:00Z", "2026-06-09T12:00:00Z"}},
         nullptr,
         0,
         1271,
         5084,
         nullptr,
         nullptr,
         nullptr},
        {"unpriced pay: not decided",
         "1990-01-01",
         "2026-06-15",
         "2026-06-21",
         "approved",
         {{rose, "2026-06-16", "2026-06-16T08:00:00Z", "2026-06-16T12:00:00Z"}},
         pay(0, 240, 0, nullptr),
         0,
         1271,
         5084,
         nullptr,
         nullptr,
         nullptr},
    };
    // Holds pointers into cases, which stays valid because the vector is const and outlives the
    // map. Keyed by period id, so the report's rows can be matched in whatever order they come.
    std::map<std::string, const Case *> byPeriod;
    int n = 0;
    for (const Case &c : cases) {
        // A worker of their own for each case, so visits and travel of one case cannot run into
        // another's, and each can have their own date of birth.
        const std::string emp = "nmw-" + std::to_string(++n);
        const Reply resolved = api("POST", QStringLiteral("/admin/staff/resolve"), m_org.token,
                                   Json{{"authoritative_profile", false},
                                        {"employees", Json::array({Json{{"firestore_employee_id", emp},
                                                                        {"full_name", c.what},
                                                                        {"username", nullptr},
                                                                        {"employment_type", nullptr},
                                                                        {"date_of_birth", c.dateOfBirth}}})}});
        ASSERT_EQ(resolved.status, 200) << resolved.body.toStdString();
        const std::string staffId = resolved.json["resolved"][0]["staff_id"];
        Json entries = Json::array();
        qint64 payable = 0;
        for (const Visit &v : c.visits) {
            // The clock fields are the same 00:00 for each shift; the real times are in startsAt
            // and endsAt, and the expected minutes follow from those.
            backend::rota::RotaShift s;
            s.clientId = QString::fromStdString(v.client);
            s.date = QString::fromLatin1(v.day);
            s.shiftPatternId = QStringLiteral("pattern");
            s.staffId = QString::fromStdString(staffId);
            s.shiftType = QStringLiteral("standard");
            s.startTime = QStringLiteral("00:00");
            s.endTime = QStringLiteral("00:00");
            s.startsAt = QString::fromLatin1(v.starts);
            s.endsAt = QString::fromLatin1(v.ends);
            s.publishedAt = QStringLiteral("2026-01-01T00:00:00.000Z");
            const QString id = backend::rota::RotaShiftStore(db).insertPublished(m_org.owner.uid, s).id;
            // From 08:00 to 10:00 is 7200 seconds, so 120 minutes. Both instants end in Z, so no
            // local clock change can alter the difference.
            const qint64 minutes = QDateTime::fromString(QString::fromLatin1(v.starts), Qt::ISODate)
                                       .secsTo(QDateTime::fromString(QString::fromLatin1(v.ends), Qt::ISODate))
                                   / 60;
            payable += minutes;
            // The entry repeats the shift's id and times, so the timesheet and the rota agree on
            // what was worked.
            entries.push_back(Json{{"shift_id", id.toStdString()},
                                   {"shift_date", v.day},
                                   {"shift_starts_at", v.starts},
                                   {"shift_ends_at", v.ends},
                                   {"payable_minutes", minutes}});
        }
        backend::rota::TimesheetStore timesheets(db);
        // The period is stored before the pay record, which needs its id. The total is the sum of
        // the entries, without travel: 240 in the first case.
        const Json period = timesheets.addPeriod(caller, Json{{"staff_id", staffId},
                                                              {"staff_name", c.what},
                                                              {"period_start", c.start},
                                                              {"period_end", c.end},
                                                              {"status", c.status},
                                                              {"payable_minutes", payable},
                                                              {"entries", entries}});
        // A case with null pay gets no pay record at all, which is a different state from a record
        // without a price.
        if (!c.pay.is_null()) {
            Json record = c.pay;
            // The pay helper takes whole numbers and cannot pass null, so a rate of 0 in the table
            // is turned into a null rate here.
            if (record["hourly_rate_pence"] == 0)
                record["hourly_rate_pence"] = nullptr;
            // Adds the keys that tie the figures to this worker and period; the figures from the
            // case are kept, as none of these keys is among them.
            record.update(Json{{"staff_id", staffId},
                               {"staff_name", c.what},
                               {"timesheet_period_id", period["id"]},
                               {"period_start", c.start},
                               {"period_end", c.end},
                               {"currency", "GBP"},
                               {"payable_minutes", payable}});
            timesheets.addPayRecord(caller, record);
        }
        byPeriod[period["id"].get<std::string>()] = &c;
    }
    // A rejected period is not checked.
    {
        // Its dates lie inside both ranges asked for below, so only its status can keep it out of
        // the rows.
        const Json rejected = backend::rota::TimesheetStore(db).addPeriod(caller, Json{{"staff_id", "nobody"},
                                                                                       {"period_start", "2026-05-04"},
                                                                                       {"period_end", "2026-05-10"},
                                                                                       {"status", "rejected"},
                                                                                       {"payable_minutes", 600},
                                                                                       {"entries", Json::array()}});
        // Shows that the period was really stored; without that, its absence from the report would
        // prove nothing.
        EXPECT_FALSE(rejected["id"].get<std::string>().empty());
    }

    // The range reaches from the day before the first period to after the last, so all the cases
    // fall within it.
    const Reply r =
        api("GET", QStringLiteral("/admin/compliance/travel-time-nmw?from_date=2026-03-30&to_date=2026-06-30"),
            m_org.token);
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
    // One row for each case and no more, which also shows that the rejected period was left out.
    ASSERT_EQ(r.json["rows"].size(), cases.size()) << r.body.toStdString();
    for (const Json &row : r.json["rows"]) {
        // A row for a period not made from the table makes at throw, which fails the test.
        const Case &c = *byPeriod.at(row["timesheet_period_id"].get<std::string>());
        // Travel is kept apart from the timesheet's own minutes and joined to them only in the
        // total: 240 and 20 give 260 in the first case.
        EXPECT_EQ(row["travel_minutes"], c.travel) << c.what;
        EXPECT_EQ(row["total_minutes"], row["payable_minutes"].get<qint64>() + c.travel) << c.what;
        // The period's first day decides both the rate and the age. 31 March 2026 gives 1221 and 1
        // April gives 1271. The worker born on 8 April 2005 is still 20 on 6 April, so 1085 holds
        // for the whole week. Without a date of birth the rate is 1271.
        EXPECT_EQ(row["nmw_rate_pence_per_hour"], c.rate) << c.what;
        // Rate times total minutes: four hours at 1221 need 4884, and at 1271 they need 5084.
        EXPECT_EQ(row["required_pay_pence"], c.required) << c.what;
        // This is the pay that counts, not always the recorded gross. In the overtime case 180
        // minutes at 1200 and 60 at 1800 make 5400, but all 240 are counted at 1200, which gives
        // 4800.
        EXPECT_EQ(row["gross_pay_pence"], c.gross) << c.what;
        // Never below zero in these cases: 5000 paid against 4884 needed gives 0, not a negative
        // figure. With no pay to compare it is null.
        EXPECT_EQ(row["shortfall_pence"], c.shortfall) << c.what;
        // Null means not decided. It must not turn into false, which would say that the worker was
        // paid enough.
        EXPECT_EQ(row["under_nmw"], c.under) << c.what;
        EXPECT_EQ(row["staff_has_date_of_birth"], !c.dateOfBirth.is_null()) << c.what;
    }
    const std::string basis = r.json["rate_basis"];
    // The text shown with the figures must name both rate dates, the age band and the rules used,
    // so that a reader can check them.
    for (const char *named : {"2026-04-01", "2025-04-01", "18 to 20", "reg 34", "reg 10(j)", "without a date of birth"})
        EXPECT_NE(basis.find(named), std::string::npos) << named << ": " << basis;

    // The inspection pack carries the same rows for its period.
    const Reply pack =
        api("GET", QStringLiteral("/admin/compliance/inspection-pack?from_date=2026-05-01&to_date=2026-05-31"),
            m_org.token);
    ASSERT_EQ(pack.status, 200) << pack.body.toStdString();
    // Of the periods stored, two checked ones fall in May; the rejected one does too and is again
    // left out.
    ASSERT_EQ(pack.json["travel_time_nmw"].size(), 2u);
    EXPECT_EQ(pack.json["travel_time_nmw"][0]["under_nmw"], true);
    EXPECT_EQ(pack.json["coverage_notes"], Json::array());
}

// Starts with bad patterns and bad sites, each made from a good body with one value replaced, then
// follows one site from creation through use by a client to deletion.
TEST_F(OrganisationRoutesTest, PatternsAndSitesAreCheckedAndASiteInUseStays)
{
    // The colour is larger than a signed 32-bit number can hold but fits an unsigned one, so it
    // must not pass through a plain int.
    const Json pattern = {{"name", "Late"},
                          {"start_time", "14:00"},
                          {"end_time", "22:00"},
                          {"color_value", 4292932337},
                          {"shift_type", "waking_night"}};
    // A list of pairs and not a map, as color_value comes twice. 4294967296 is one more than 32
    // bits can hold, and "9:00" lacks the leading zero that the time format asks for.
    for (const auto &[key, bad] : std::vector<std::pair<const char *, Json>>{{"name", " "},
                                                                             {"start_time", "25:00"},
                                                                             {"end_time", "9:00"},
                                                                             {"color_value", 4294967296LL},
                                                                             {"shift_type", "night"},
                                                                             {"color_value", "red"}}) {
        Json body = pattern;
        body[key] = bad;
        const Reply r = api("POST", QStringLiteral("/admin/shift-patterns"), m_org.token, body);
        // Any status from 400 to 499 will do: the rule is that the request is blamed and the
        // server does not fail.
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
    // 91 and -181 lie one degree beyond what a latitude and a longitude can be. The two radius
    // values are one too small and one too large, and a sector has to be one the server knows.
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
    // A latitude without a longitude gives no place, so the pair is accepted together or not at
    // all.
    half.erase("longitude");
    EXPECT_EQ(api("POST", QStringLiteral("/admin/sites"), m_org.token, half).json["detail"]["error"],
              "SITE_COORDINATES_INCOMPLETE");
    const std::string south = makeSite("South");
    // South already has both coordinates, yet moving one alone is refused too: the rule looks at
    // the request and not at what is stored.
    EXPECT_EQ(api("PATCH", QStringLiteral("/admin/sites/") + seg(south), m_org.token, Json{{"latitude", 50.2}})
                  .json["detail"]["error"],
              "SITE_COORDINATES_INCOMPLETE");
    // A null radius is accepted, and an empty sector is stored as none and read back as null.
    const Json cleared = api("PATCH", QStringLiteral("/admin/sites/") + seg(south), m_org.token,
                             Json{{"geofence_radius_meters", nullptr}, {"sector", ""}})
                             .json;
    EXPECT_TRUE(cleared["sector"].is_null());
    EXPECT_EQ(cleared["needs_setup"], false);

    // Nothing uses the default site yet, so the refusal is due to its being the default, as the
    // message has to say.
    const Reply keepDefault = api("DELETE", QStringLiteral("/admin/sites/") + seg(defaultSite()["id"]), m_org.token);
    EXPECT_EQ(keepDefault.status, 409);
    EXPECT_NE(keepDefault.json["detail"]["message"].get<std::string>().find("default"), std::string::npos);
    const std::string client = resolveClient(m_org, "c-1");
    ASSERT_EQ(
        api("PATCH", QStringLiteral("/admin/clients/") + seg(client), m_org.token, Json{{"site_id", south}}).status,
        200);
    // The message gives the number of clients that hold the site, so an admin knows what to move
    // first.
    const Reply inUse = api("DELETE", QStringLiteral("/admin/sites/") + seg(south), m_org.token);
    EXPECT_EQ(inUse.status, 409);
    EXPECT_NE(inUse.json["detail"]["message"].get<std::string>().find("1 client"), std::string::npos);
    // The default and South: the refused creations left no site behind, and the refused deletions
    // took none away.
    EXPECT_EQ(get("/admin/sites").json.size(), 2u);
    // A null site_id lets go of the site, and the deletion that was refused a moment ago then
    // succeeds.
    ASSERT_EQ(
        api("PATCH", QStringLiteral("/admin/clients/") + seg(client), m_org.token, Json{{"site_id", nullptr}}).status,
        200);
    EXPECT_EQ(api("DELETE", QStringLiteral("/admin/sites/") + seg(south), m_org.token).status, 204);
}

// The id in the path has to match the caller's own organisation; being an admin somewhere is not
// enough.
TEST_F(OrganisationRoutesTest, DeletingTheOrganisationTakesOnlyTheCallersOwn)
{
    const rotatest::OrgSession other = makeRotaOrg(QStringLiteral("other@example.org"));
    // Adds a site beyond the default, so the comparison after the refused deletion covers data the
    // organisation made itself.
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
    // 401 and not 404: the session went with the organisation, so the request does not get as far
    // as the lookup.
    EXPECT_EQ(get("/admin/organisation").status, 401);
    EXPECT_EQ(staffLogin(m_org.orgCode, "admin", m_org.adminPassword).status, 401);
    // Looks in the store directly, since no token is left with which to ask through the routes.
    EXPECT_EQ(m_rota->store().listStaff(m_org.owner.uid).size(), 0);
    // The other organisation is untouched.
    EXPECT_EQ(api("GET", QStringLiteral("/admin/organisation"), other.token).status, 200);
}

// The hold is set, tested and lifted in turn, so the same request is seen refused and then
// accepted with nothing else changed.
TEST_F(OrganisationRoutesTest, TheOrganisationWideHoldKeepsTheOrganisationFromDeletion)
{
    const QString hold = QStringLiteral("/admin/documents/legal-hold");
    const QString self = QStringLiteral("/admin/organisations/") + seg(m_org.owner.uid.toStdString());
    ASSERT_EQ(api("POST", hold, m_org.token, Json{{"legal_hold", true}, {"reason", "Claim received"}}).status, 200);
    const Reply refused = api("DELETE", self, m_org.token);
    EXPECT_EQ(refused.status, 409);
    // Searches the whole reply as text, so the test does not depend on which key carries the
    // message.
    EXPECT_NE(refused.json.dump().find("legal hold"), std::string::npos) << refused.json.dump();
    EXPECT_EQ(get("/admin/organisation").status, 200); // nothing was deleted
    // The accounts are checked as well as the profile, so a deletion that stopped halfway would be
    // noticed.
    EXPECT_NE(m_rota->store().listStaff(m_org.owner.uid).size(), 0);

    // Lifting the hold needs no reason, and the deletion works straight after it.
    ASSERT_EQ(api("POST", hold, m_org.token, Json{{"legal_hold", false}, {"reason", nullptr}}).status, 200);
    EXPECT_EQ(api("DELETE", self, m_org.token).status, 204);
}

} // namespace TAVRIN_UNIT
} // namespace
