// The staff and client routes: resolve as the identity bridge reads it, the pushes, the bulk deletes,
// link codes, the recorded (never sent) messages with their log, and photos.
#include "tests/server/rota/rota_routes_fixture.h"

#include <QDateTime>
#include <QFile>

namespace {
namespace TAVRIN_UNIT {

using rotatest::ConcurrentCall;
using rotatest::Json;
using rotatest::Reply;

// Drives the staff and client routes over HTTP and checks both the reply and what a later read
// shows. A test usually makes its people with resolve, changes them with PATCH or POST, then reads
// the lists back, for staff through staffRow, because a good status alone does not show what was
// stored. The organisation under test is the fixture's m_org. Tests that count rows or take the
// first client need it to hold no people when they start, and several steps build on the records
// left by the step before, so their order matters.
class PeopleRoutesTest : public rotatest::RotaRoutesFixture
{
protected:
    // Sends the rows unchecked, so tests can pass malformed ones. The flag changes what the server
    // does with a row: with true it takes contact details and refuses a start date before birth,
    // with false it leaves the details alone and accepts such dates.
    Reply resolveEmployees(const Json &employees, bool authoritative)
    {
        return api("POST", QStringLiteral("/admin/staff/resolve"), m_org.token,
                   Json{{"authoritative_profile", authoritative}, {"employees", employees}});
    }

    // The keys of extra are laid over the defaults, so a caller can replace as well as add: a
    // "date_of_birth" in extra takes the place of the null, an "email" becomes a new key.
    static Json employee(const std::string &id, const std::string &name, const Json &extra = Json::object())
    {
        Json e = Json{{"firestore_employee_id", id},
                      {"full_name", name},
                      {"username", nullptr},
                      {"employment_type", "permanent"},
                      {"date_of_birth", nullptr}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            e[it.key()] = it.value();
        return e;
    }

    // Gives a null Json when the id is not listed, which the delete tests use as proof that a
    // person is gone. Each call fetches the list anew, so a row taken earlier does not follow
    // later changes.
    Json staffRow(const std::string &staffId)
    {
        // The loop's range is a member of the temporary reply, which keeps that whole reply alive
        // until the loop ends; the matching row is copied out.
        for (const Json &row : api("GET", QStringLiteral("/admin/staff"), m_org.token).json)
            if (row["id"] == staffId)
                return row;
        return Json();
    }

    // The status check is an EXPECT because ASSERT cannot be used in a function that returns a
    // value. A failed creation therefore gives back an empty or absent id as an empty string and
    // the test runs on.
    std::string makeSite(const std::string &name)
    {
        const Reply r = api("POST", QStringLiteral("/admin/sites"), m_org.token,
                            Json{{"name", name},
                                 {"address", "2 Mill Lane"},
                                 {"timezone", "Europe/London"},
                                 {"latitude", 53.8},
                                 {"longitude", -1.5}});
        EXPECT_EQ(r.status, 201) << r.body.toStdString();
        return r.json.value("id", std::string());
    }

    // Only the id goes through seg(); rest is appended as it stands, so it must bring its own
    // leading slash and any encoding it needs.
    QString staffPath(const std::string &staffId, const QString &rest = {}) const
    {
        return QStringLiteral("/admin/staff/") + seg(staffId) + rest;
    }
};

TEST_F(PeopleRoutesTest, StaffResolveFindsOrCreatesAndKeepsContactDetailsUnlessAuthoritative)
{
    const Reply first = resolveEmployees(
        Json::array({employee("emp-a", "Ann Lee", Json{{"start_date", "2024-03-01"}, {"email", "ignored@example.org"}}),
                     employee("emp-b", "Ben Ray")}),
        false);
    ASSERT_EQ(first.status, 200) << first.body.toStdString();
    // The size is asserted first because the lines below index both entries, and indexing past the
    // end of a constant JSON array is undefined.
    ASSERT_EQ(first.json["resolved"].size(), 2u);
    const std::string a = first.json["resolved"][0]["staff_id"];
    const std::string b = first.json["resolved"][1]["staff_id"];
    EXPECT_EQ(first.json["resolved"][0]["firestore_employee_id"], "emp-a");
    EXPECT_TRUE(first.json["resolved"][0]["site"].is_null());
    EXPECT_NE(a, b);
    // The id must hold no underscore and at least one character that is not a digit. "123" fails
    // the second check, and so does an empty id, since find_first_not_of gives npos for both.
    for (const std::string &id : {a, b}) {
        EXPECT_EQ(id.find('_'), std::string::npos) << id;
        EXPECT_NE(id.find_first_not_of("0123456789"), std::string::npos) << id;
    }
    EXPECT_EQ(staffRow(a)["start_date"], "2024-03-01");
    EXPECT_TRUE(staffRow(a)["email"].is_null()) << "contact details travel only with an authoritative profile";

    // The same ids again: the same server records, updated; contact details taken now.
    const Reply again =
        resolveEmployees(Json::array({employee("emp-a", "Ann Lee-Smith",
                                               Json{{"email", "ann@example.org"}, {"phone", "07700 900001"}})}),
                         true);
    ASSERT_EQ(again.status, 200);
    EXPECT_EQ(again.json["resolved"][0]["staff_id"], a);
    // The second row carried no start date, so the 2024-03-01 stored by the first resolve is
    // expected to be gone: a key left out counts as no value here, not as "keep".
    const Json row = staffRow(a);
    EXPECT_EQ(row["full_name"], "Ann Lee-Smith");
    EXPECT_EQ(row["email"], "ann@example.org");
    EXPECT_EQ(row["phone"], "07700 900001");
    EXPECT_TRUE(row["start_date"].is_null()) << "the document store no longer holds a start date";
    EXPECT_EQ(api("GET", QStringLiteral("/admin/staff"), m_org.token).json.size(), 2u);

    // A branch pushed with the staff route shows in the next resolve, and null clears it; a branch
    // that is no site of the organisation is refused.
    const std::string branch = makeSite("North");
    ASSERT_EQ(api("PATCH", staffPath(a), m_org.token, Json{{"site_id", branch}}).status, 200);
    // The request says nothing of a branch, so the site in the reply must come from the stored
    // record. The extra parentheses keep the comma inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(resolveEmployees(Json::array({employee("emp-a", "Ann")}), false).json["resolved"][0]["site"],
              (Json{{"id", branch}}));
    const Reply foreign = api("PATCH", staffPath(a), m_org.token, Json{{"site_id", "branch-1"}});
    EXPECT_EQ(foreign.status, 404);
    EXPECT_EQ(foreign.json["detail"], "Site not found.");
    // A second organisation with a real site shows that the branch check looks at ownership and
    // not just at existence: its id gets the same 404 as the made-up "branch-1".
    const rotatest::OrgSession other = makeRotaOrg(QStringLiteral("other@example.org"));
    const Reply otherOrgs = api("POST", QStringLiteral("/admin/sites"), other.token,
                                Json{{"name", "Theirs"},
                                     {"address", "1 Quay"},
                                     {"timezone", "Europe/London"},
                                     {"latitude", 50.1},
                                     {"longitude", -5.0}});
    // The foreign site must really exist, or the 404 that follows would say nothing about
    // ownership.
    ASSERT_EQ(otherOrgs.status, 201) << otherOrgs.body.toStdString();
    EXPECT_EQ(api("PATCH", staffPath(a), m_org.token, Json{{"site_id", otherOrgs.json["id"]}}).status, 404);
    // Two refused moves later the member is still at North, so a refusal leaves the stored branch
    // alone.
    EXPECT_EQ(staffRow(a)["site"], (Json{{"id", branch}}));
    ASSERT_EQ(api("PATCH", staffPath(a), m_org.token, Json{{"site_id", nullptr}}).status, 200);
    EXPECT_TRUE(resolveEmployees(Json::array({employee("emp-a", "Ann")}), false).json["resolved"][0]["site"].is_null());
}

// A single bad row refuses the whole request. The "row without id" case puts the valid emp-ok in
// front of the bad row, and the empty staff list at the end shows that emp-ok was not stored
// either.
TEST_F(PeopleRoutesTest, MalformedResolveRowsChangeNothing)
{
    struct Case
    {
        const char *name;
        Json employees;
    };
    const std::vector<Case> cases = {
        {"not a list", Json::object()},
        {"row without id", Json::array({employee("emp-ok", "Ok"), Json{{"full_name", "No Id"}}})},
        {"empty id", Json::array({employee("", "Empty")})},
        {"number name", Json::array({Json{{"firestore_employee_id", "emp-n"}, {"full_name", 7}}})},
        {"bad date", Json::array({employee("emp-d", "Dee", Json{{"date_of_birth", "31/12/1990"}})})},
    };
    for (const Case &c : cases) {
        const Reply r = resolveEmployees(c.employees, false);
        EXPECT_EQ(r.status, 400) << c.name << ": " << r.body.toStdString();
        EXPECT_TRUE(r.json["detail"].is_string()) << c.name;
    }
    // One look after the loop covers the five cases, as nothing in between removes a row that one
    // of them might have left.
    EXPECT_TRUE(api("GET", QStringLiteral("/admin/staff"), m_org.token).json.empty());
}

TEST_F(PeopleRoutesTest, AProfileSavedWithAStartBeforeBirthIsRefused)
{
    const Json backwards = Json::array(
        {employee("emp-a", "Ann Lee", Json{{"date_of_birth", "1990-04-01"}, {"start_date", "1989-09-30"}})});
    // Saving as authoritative turns the date order into an error. The number in the message is the
    // row's place in the request, counted from zero.
    const Reply saved = resolveEmployees(backwards, true);
    EXPECT_EQ(saved.status, 400) << saved.body.toStdString();
    EXPECT_EQ(saved.json.value("detail", std::string()),
              "employees[0]: The start date 1989-09-30 is before the date of birth 1990-04-01.");
    EXPECT_TRUE(api("GET", QStringLiteral("/admin/staff"), m_org.token).json.empty());
    // The roster's own resolve still reads such a record, so screens keep working.
    EXPECT_EQ(resolveEmployees(backwards, false).status, 200);
    // Same id, same birth date and same flag as the refused save; only the start date moves to
    // 2012, so the earlier 400 came from the order of the two dates.
    const Json fine = Json::array(
        {employee("emp-a", "Ann Lee", Json{{"date_of_birth", "1990-04-01"}, {"start_date", "2012-09-30"}})});
    EXPECT_EQ(resolveEmployees(fine, true).status, 200);
}

TEST_F(PeopleRoutesTest, StaffPushesKeepWhatTheyAreSentAndRefuseTheRest)
{
    const std::string id = resolveStaff(m_org, "emp-a");
    const Reply terms = api("PATCH", staffPath(id), m_org.token,
                            Json{{"contracted_hours", 37.5},
                                 {"hourly_rate_pence", 1250},
                                 {"overtime_threshold_hours", nullptr},
                                 {"is_general_team_leader", false},
                                 {"place_of_service", "community"},
                                 {"end_date", nullptr},
                                 {"nationality_code", "826"},
                                 {"health_and_care_visa", true}});
    ASSERT_EQ(terms.status, 200) << terms.body.toStdString();
    EXPECT_EQ(terms.json["hourly_rate_pence"], 1250);
    EXPECT_EQ(terms.json["nationality_code"], "826");
    // Sends a single key on purpose: the 37.5 hours of the first push must still be in the row
    // read next, so a push merges into the stored terms and does not replace them.
    ASSERT_EQ(api("PATCH", staffPath(id), m_org.token, Json{{"rtw_contract_basis", "employee"}}).status, 200);
    const Json row = staffRow(id);
    EXPECT_EQ(row["contracted_hours"], 37.5);
    EXPECT_EQ(row["rtw_contract_basis"], "employee");
    EXPECT_FALSE(row.contains("overtime_threshold_hours")) << "a null leaves no value";

    // Each body breaks one rule, and the details are compared word for word, so a change to the
    // server's wording has to be made here too.
    const std::vector<std::pair<Json, std::string>> refused = {
        {Json{{"hourly_rate_pence", 12.5}}, "\"hourly_rate_pence\" must be a whole number or null."},
        {Json{{"end_date", "soon"}}, "\"end_date\" must be a date (yyyy-MM-dd) or null."},
        {Json{{"favourite_colour", "blue"}}, "Unknown field \"favourite_colour\"."},
        {Json{{"site_id", 3}}, "\"site_id\" must be a text or null."},
    };
    for (const auto &[body, detail] : refused) {
        const Reply r = api("PATCH", staffPath(id), m_org.token, body);
        EXPECT_EQ(r.status, 400) << body.dump();
        EXPECT_EQ(r.json.value("detail", std::string()), detail);
    }
    // The pay rate is still the 1250 from the first push, so the refused 12.5 was neither stored
    // nor rounded to a whole number.
    EXPECT_EQ(staffRow(id)["hourly_rate_pence"], 1250);
    // An id arrives percent-encoded and is decoded once: an encoded "/" stays part of the id.
    EXPECT_EQ(
        api("PATCH", QStringLiteral("/admin/staff/") + seg(id + "/x"), m_org.token, Json{{"site_id", nullptr}}).status,
        404);
}

TEST_F(PeopleRoutesTest, PushesOfOneMembersTermsSentAtOnceAllStay)
{
    // Each push reads the stored terms, changes its own keys and writes them back: pushes of different keys
    // that arrive together must not write over each other's.
    const std::vector<std::pair<std::string, Json>> keys = {{"contracted_hours", 30.0},
                                                            {"annual_leave_entitlement", 28.0},
                                                            {"overtime_multiplier", 1.5},
                                                            {"place_of_service", "community"},
                                                            {"hourly_rate_pence", 1100}};
    // A single round may happen to run its pushes one after another, so four are made, each with a
    // new member whose terms start without values from earlier rounds.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string id = resolveStaff(m_org, "together-" + std::to_string(round));
        std::vector<ConcurrentCall> pushes;
        // One push for each key and no key twice, so the end state is the same in whatever order
        // the server takes them: five values present.
        for (const auto &[key, value] : keys)
            pushes.push_back(ConcurrentCall{"PATCH", staffPath(id), m_org.token, Json{{key, value}}});
        for (const Reply &r : sendTogether(pushes))
            ASSERT_EQ(r.status, 200) << r.body.toStdString();
        const Json row = staffRow(id);
        // A lost key reads as null through value(), so an overwritten push shows up as a mismatch
        // under that key's name.
        for (const auto &[key, value] : keys)
            EXPECT_EQ(row.value(key, Json()), value) << key;
    }
}

TEST_F(PeopleRoutesTest, ClientResolveWarnsAboutWhatItDidNotKeep)
{
    struct Case
    {
        const char *name;
        Json geofence;
        std::vector<std::string> warnings;
        // What the client list should show afterwards, with null for a value the server did not
        // save; the same goes for radius.
        Json latitude;
        Json radius;
    };
    // Position and radius are judged apart, and a bad value costs a warning but not the request.
    // Latitude 95 drops the position yet keeps the radius of 100; radius 0 is dropped while
    // latitude 51 stays. In the half position, 51 is in range but is lost because the longitude is
    // null.
    const std::vector<Case> cases = {
        {"good position",
         Json{{"latitude", 51.5}, {"longitude", -0.12}, {"geofence_radius_meters", 150}},
         {},
         51.5,
         150.0},
        {"latitude out of range",
         Json{{"latitude", 95.0}, {"longitude", 1.0}, {"geofence_radius_meters", 100}},
         {"latitude must be between -90 and 90; the check-in position was not saved"},
         Json(),
         100.0},
        {"half a position",
         Json{{"latitude", 51.0}, {"longitude", nullptr}, {"geofence_radius_meters", nullptr}},
         {"a check-in position needs both latitude and longitude; it was not saved"},
         Json(),
         Json()},
        {"zero radius",
         Json{{"latitude", 51.0}, {"longitude", 0.5}, {"geofence_radius_meters", 0}},
         {"geofence_radius_meters must be above 0; the check-in radius was not saved"},
         51.0,
         Json()},
    };
    int n = 0;
    for (const Case &c : cases) {
        // The ids count up in the order of the cases, so client-1 is the one with the good
        // position, and the end of the test relies on that.
        Json client = Json{{"firestore_client_id", "client-" + std::to_string(++n)}, {"name", c.name}};
        // The geofence keys lie directly in the client object, next to its name, and not in an
        // object of their own.
        for (auto it = c.geofence.begin(); it != c.geofence.end(); ++it)
            client[it.key()] = it.value();
        const Reply r = api("POST", QStringLiteral("/admin/clients/resolve"), m_org.token,
                            Json{{"clients", Json::array({client})}});
        ASSERT_EQ(r.status, 200) << c.name << ": " << r.body.toStdString();
        ASSERT_EQ(r.json["resolved"].size(), 1u) << c.name;
        const Json &row = r.json["resolved"][0];
        // Compares the whole array, so the number and order of warnings count too, and no warnings
        // must come as an empty array and not as null.
        EXPECT_EQ(row["warnings"], Json(c.warnings)) << c.name;
        const std::string siteId = row["site_id"];
        // The list also holds the clients of earlier cases, so the row is picked by its id.
        for (const Json &listed : api("GET", QStringLiteral("/admin/clients"), m_org.token).json) {
            if (listed["id"] != siteId)
                continue;
            EXPECT_EQ(listed["latitude"], c.latitude) << c.name;
            EXPECT_EQ(listed["geofence_radius_meters"], c.radius) << c.name;
        }
    }
    // Without geofence keys a resolve keeps the stored position.
    const Reply plain =
        api("POST", QStringLiteral("/admin/clients/resolve"), m_org.token,
            Json{{"clients", Json::array({Json{{"firestore_client_id", "client-1"}, {"name", "Renamed"}}})}});
    EXPECT_TRUE(plain.json["resolved"][0]["warnings"].empty());
    // Four clients exist by now and client-1 is expected at the front; the name check confirms the
    // row, since no other client was called "Renamed".
    const Json first = api("GET", QStringLiteral("/admin/clients"), m_org.token).json[0];
    EXPECT_EQ(first["name"], "Renamed");
    EXPECT_EQ(first["latitude"], 51.5);
}

TEST_F(PeopleRoutesTest, ANewClientJoinsTheDefaultSiteAndAMoveSticksThroughResolves)
{
    const std::string house = resolveClient(m_org, "client-1", "Rose House");
    std::string defaultId;
    // The default site is found by its flag, not by its name. The test has made no site yet, so
    // the organisation must come with one.
    for (const Json &site : api("GET", QStringLiteral("/admin/sites"), m_org.token).json)
        if (site["is_default"] == true)
            defaultId = site["id"];
    ASSERT_FALSE(defaultId.empty());
    // Fetches the list on each call, so every use sees the current site. Taking entry 0 is enough
    // because Rose House is the only client in this test.
    const auto siteOf = [&] { return api("GET", QStringLiteral("/admin/clients"), m_org.token).json[0]["site"]; };
    EXPECT_EQ(siteOf(), (Json{{"id", defaultId}}));

    const std::string north = api("POST", QStringLiteral("/admin/sites"), m_org.token,
                                  Json{{"name", "North"},
                                       {"address", "2 Mill Lane"},
                                       {"timezone", "Europe/London"},
                                       {"latitude", 51.5},
                                       {"longitude", -0.12}})
                                  .json.value("id", std::string());
    ASSERT_EQ(
        api("PATCH", QStringLiteral("/admin/clients/") + seg(house), m_org.token, Json{{"site_id", north}}).status,
        200);
    // Resolving the known client again must give back the same id and leave it at North; the
    // default site applies when a client is first made, not on later resolves.
    EXPECT_EQ(resolveClient(m_org, "client-1", "Rose House"), house);
    EXPECT_EQ(siteOf(), (Json{{"id", north}}));
    // An unknown site is refused with 404, and the check after it shows that the client has not
    // fallen back to the default.
    const Reply missing =
        api("PATCH", QStringLiteral("/admin/clients/") + seg(house), m_org.token, Json{{"site_id", "gone"}});
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(siteOf(), (Json{{"id", north}}));
}

TEST_F(PeopleRoutesTest, BulkDeletesReportEachIdAndClearTeamLeaders)
{
    const std::string ann = resolveStaff(m_org, "emp-a", "Ann");
    const std::string ben = resolveStaff(m_org, "emp-b", "Ben");
    const std::string house = resolveClient(m_org, "client-1", "Rose House");
    const std::string branch = api("POST", QStringLiteral("/admin/sites"), m_org.token,
                                   Json{{"name", "North"},
                                        {"address", "2 Mill Lane"},
                                        {"timezone", "Europe/London"},
                                        {"latitude", 51.5},
                                        {"longitude", -0.12}})
                                   .json.value("id", std::string());
    // Makes Ann the team leader and moves the client in one push, so that after her delete the
    // first can be seen cleared and the second kept.
    ASSERT_EQ(api("PATCH", QStringLiteral("/admin/clients/") + seg(house), m_org.token,
                  Json{{"team_leader_staff_id", ann}, {"site_id", branch}})
                  .status,
              200);
    // An empty list is a valid request with an empty result, not an error.
    ASSERT_EQ(api("POST", QStringLiteral("/admin/staff/bulk-delete"), m_org.token, Json{{"staff_ids", Json::array()}})
                  .json["results"],
              Json::array());
    // Ann holds an issued link code when she is deleted, which shows that a code, unlike a
    // compliance record, does not keep a person.
    ASSERT_EQ(api("POST", staffPath(ann, QStringLiteral("/link-code")), m_org.token).status, 200);

    // An unknown id does not fail the batch. It gets its own entry, in the order of the request,
    // with a null name, and the counts add up to the ids sent: 1 deleted, 0 blocked and 1 not
    // found make 2.
    const Reply staff = api("POST", QStringLiteral("/admin/staff/bulk-delete"), m_org.token,
                            Json{{"staff_ids", Json::array({ann, "missing"})}});
    ASSERT_EQ(staff.status, 200) << staff.body.toStdString();
    EXPECT_EQ(
        staff.json["results"],
        Json::array(
            {Json{{"staff_id", ann}, {"full_name", "Ann"}, {"status", "deleted"}, {"error", nullptr}},
             Json{{"staff_id", "missing"}, {"full_name", nullptr}, {"status", "not_found"}, {"error", nullptr}}}));
    EXPECT_EQ(staff.json["deleted_count"], 1);
    EXPECT_EQ(staff.json["blocked_count"], 0);
    EXPECT_EQ(staff.json["not_found_count"], 1);
    EXPECT_TRUE(staffRow(ann).is_null());
    EXPECT_FALSE(staffRow(ben).is_null());
    // Leading a client's team does not block the delete either: the client loses its leader, while
    // the branch set in the same push stays.
    const Json client = api("GET", QStringLiteral("/admin/clients"), m_org.token).json[0];
    EXPECT_TRUE(client["team_leader_staff_id"].is_null());
    EXPECT_EQ(client["site"], (Json{{"id", branch}}));
    // A re-resolve of the deleted employee makes a new server record.
    EXPECT_NE(resolveStaff(m_org, "emp-a", "Ann"), ann);

    // The same id twice is worked through in order: the first entry deletes the client, and the
    // second finds nobody and says so.
    const Reply clients = api("POST", QStringLiteral("/admin/clients/bulk-delete"), m_org.token,
                              Json{{"site_ids", Json::array({house, house})}});
    EXPECT_EQ(clients.json["results"][0]["status"], "deleted");
    EXPECT_EQ(clients.json["results"][0]["name"], "Rose House");
    EXPECT_EQ(clients.json["results"][1]["status"], "not_found");
    EXPECT_TRUE(api("GET", QStringLiteral("/admin/clients"), m_org.token).json.empty());
    EXPECT_EQ(api("POST", QStringLiteral("/admin/clients/bulk-delete"), m_org.token, Json{{"site_ids", "x"}}).status,
              400);
}

TEST_F(PeopleRoutesTest, BulkDeletesKeepPeopleThatRecordsStillReferTo)
{
    const std::string ann = resolveStaff(m_org, "emp-a", "Ann");
    const std::string ben = resolveStaff(m_org, "emp-b", "Ben");
    const std::string cy = resolveStaff(m_org, "emp-c", "Cy");
    const std::string house = resolveClient(m_org, "client-1", "Rose House");
    const std::string flat = resolveClient(m_org, "client-2", "Flat 2");
    // Sets up three situations for one batch: Ann ends up with a compliance record and a training,
    // Cy with the training alone, and Ben with nothing.
    ASSERT_EQ(api("POST", QStringLiteral("/admin/compliance-records"), m_org.token,
                  Json{{"staff_id", ann}, {"type", "dbs"}, {"name", "DBS"}, {"issue_date", "2026-01-05"}})
                  .status,
              201);
    ASSERT_EQ(api("POST", QStringLiteral("/admin/trainings"), m_org.token,
                  Json{{"name", "Moving and handling"},
                       {"date", "2026-02-01"},
                       {"assigned_staff_ids", Json::array({ann, cy})}})
                  .status,
              201);
    // The status is not asserted here but looked at near the end, so the staff checks still run if
    // the note cannot be made.
    const Reply note = api(
        "POST", QStringLiteral("/admin/handover-notes"), m_org.token,
        Json{
            {"site_id", house},
            {"note_type", "incident"},
            {"details",
             Json::parse(
                 R"({"note_type":"incident","title":"Fall","incident_type":"fall","severity":"low","description":"d"})")}});

    const Reply staff = api("POST", QStringLiteral("/admin/staff/bulk-delete"), m_org.token,
                            Json{{"staff_ids", Json::array({ann, ben, cy})}});
    ASSERT_EQ(staff.status, 200) << staff.body.toStdString();
    // The reason lists each kind of record that refers to the person: two for Ann, joined by
    // "and", but one for Cy.
    EXPECT_EQ(staff.json["results"][0],
              (Json{{"staff_id", ann},
                    {"full_name", "Ann"},
                    {"status", "blocked"},
                    {"error", "Kept: compliance records and trainings on this server still refer to them."}}));
    // Ben stands between two people who are kept, so a blocked id does not stop the ones after it.
    EXPECT_EQ(staff.json["results"][1]["status"], "deleted");
    EXPECT_EQ(staff.json["results"][2]["error"], "Kept: trainings on this server still refer to them.");
    EXPECT_EQ(staff.json["deleted_count"], 1);
    EXPECT_EQ(staff.json["blocked_count"], 2);
    EXPECT_FALSE(staffRow(ann).is_null());
    EXPECT_TRUE(staffRow(ben).is_null());

    // A worker check is history too: its staff member stays.
    const std::string dee = resolveStaff(m_org, "emp-d", "Dee");
    ASSERT_EQ(api("POST", QStringLiteral("/admin/right-to-work"), m_org.token,
                  Json{{"staff_id", dee},
                       {"check_type", "manual_document"},
                       {"outcome", "pass"},
                       {"permission_type", "time_limited"},
                       {"checked_on", "2025-03-20"},
                       {"document_type", "brp"},
                       {"permission_expires_on", "2028-04-01"}})
                  .status,
              201);
    // Dee was made after the first batch, so that the counts checked above stay at one deleted and
    // two blocked.
    const Reply checked =
        api("POST", QStringLiteral("/admin/staff/bulk-delete"), m_org.token, Json{{"staff_ids", Json::array({dee})}});
    EXPECT_EQ(checked.json["results"][0]["status"], "blocked");
    EXPECT_EQ(checked.json["results"][0]["error"], "Kept: right-to-work checks on this server still refer to them.");
    EXPECT_FALSE(staffRow(dee).is_null());

    // A client with a note at it stays; one nothing refers to goes.
    if (note.status == 201) {
        // Both clients go in one request and differ only in the note, so the note alone explains
        // why house stays and flat goes.
        const Reply clients = api("POST", QStringLiteral("/admin/clients/bulk-delete"), m_org.token,
                                  Json{{"site_ids", Json::array({house, flat})}});
        EXPECT_EQ(clients.json["results"][0]["status"], "blocked");
        EXPECT_EQ(clients.json["results"][0]["error"], "Kept: handover notes on this server still refer to them.");
        EXPECT_EQ(clients.json["results"][1]["status"], "deleted");
        EXPECT_EQ(clients.json["blocked_count"], 1);
    } else {
        // Without this the test would pass with its client half skipped.
        ADD_FAILURE() << "note not made: " << note.body.toStdString();
    }
}

TEST_F(PeopleRoutesTest, LinkCodesAreIssuedAndKeptOnlyAsHashes)
{
    const std::string id = resolveStaff(m_org, "emp-a");
    const Reply first = api("POST", staffPath(id, QStringLiteral("/link-code")), m_org.token);
    ASSERT_EQ(first.status, 200) << first.body.toStdString();
    const std::string code = first.json["link_code"];
    EXPECT_EQ(code.size(), 8u);
    const QDateTime expires =
        QDateTime::fromString(QString::fromStdString(first.json["expires_at"]), Qt::ISODateWithMs);
    // Stops here because comparing a date that did not parse would tell nothing about the expiry.
    ASSERT_TRUE(expires.isValid());
    EXPECT_GT(expires, rotatest::fixedNow());
    // Asking again issues a new code and does not repeat the first one.
    EXPECT_NE(api("POST", staffPath(id, QStringLiteral("/link-code")), m_org.token).json["link_code"], code);
    // Searches the database file as plain bytes and not through the store, so the check need not
    // know which table or column would hold the code.
    QFile file(backend::rota::RotaStore::databasePath(m_backend->dataDir()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains(QByteArray::fromStdString(code)));
}

TEST_F(PeopleRoutesTest, MessagesAreRecordedAndAnsweredAsNotSent)
{
    // The authoritative flag is needed for Ann's address to be taken at all; Ben is the member
    // without one.
    const Reply resolved = resolveEmployees(Json::array({employee("emp-a", "Ann", Json{{"email", "ann@example.org"}}),
                                                         employee("emp-b", "Ben", Json{{"email", nullptr}})}),
                                            true);
    const std::string ann = resolved.json["resolved"][0]["staff_id"];
    const std::string ben = resolved.json["resolved"][1]["staff_id"];

    const Reply one = api("POST", staffPath(ann, QStringLiteral("/send-connect-instructions")), m_org.token);
    EXPECT_EQ(one.status, 503);
    EXPECT_EQ(one.json["detail"], "Email is not set up on this server, so the connect instructions were not sent.");
    // Ben lacks an address on a server that also has no email set up. The 422 shows that the
    // address is checked first.
    const Reply noEmail = api("POST", staffPath(ben, QStringLiteral("/send-connect-instructions")), m_org.token);
    EXPECT_EQ(noEmail.status, 422);
    EXPECT_EQ(noEmail.json["detail"], "This staff member has no email address.");

    // The bulk route answers 200 and puts the same outcomes into its entries. None was sent, and
    // one failed, one skipped and one not found account for the three ids. Ann is tried in spite
    // of skip_already_linked, as she has not linked.
    const Reply bulk = api("POST", QStringLiteral("/admin/staff/bulk-send-connect-instructions"), m_org.token,
                           Json{{"staff_ids", Json::array({ann, ben, "missing"})}, {"skip_already_linked", true}});
    ASSERT_EQ(bulk.status, 200) << bulk.body.toStdString();
    EXPECT_EQ(bulk.json["results"][0]["status"], "failed");
    EXPECT_EQ(bulk.json["results"][0]["error"], "Email is not set up on this server, so nothing was sent.");
    EXPECT_EQ(bulk.json["results"][1]["status"], "skipped_no_email");
    EXPECT_EQ(bulk.json["results"][2]["status"], "not_found");
    EXPECT_EQ(bulk.json["sent_count"], 0);
    EXPECT_EQ(bulk.json["failed_count"], 1);
    EXPECT_EQ(bulk.json["skipped_count"], 1);
    EXPECT_EQ(bulk.json["not_found_count"], 1);

    // Eleven ids are one more than a request may carry: refused, and nothing is recorded for anyone.
    Json eleven = Json::array();
    // The same id eleven times is still too many: the limit counts entries, not different people.
    for (int i = 0; i < 11; ++i)
        eleven.push_back(ann);
    const Reply tooMany = api("POST", QStringLiteral("/admin/staff/bulk-send-connect-instructions"), m_org.token,
                              Json{{"staff_ids", eleven}});
    EXPECT_EQ(tooMany.status, 422);
    EXPECT_EQ(tooMany.json["detail"], "At most 10 staff can be sent connect instructions at once.");

    // Refused with 503 and yet recorded: this attempt is the one entry the delivery log shows
    // below.
    const Reply whatsapp = api("POST", staffPath(ann, QStringLiteral("/link-code/whatsapp")), m_org.token);
    EXPECT_EQ(whatsapp.status, 503);
    EXPECT_EQ(whatsapp.json["detail"], "WhatsApp messaging is not set up on this server, so no invitation was sent.");

    const Reply log = api("GET", QStringLiteral("/admin/whatsapp/delivery-log?window_days=60"), m_org.token);
    ASSERT_EQ(log.status, 200) << log.body.toStdString();
    EXPECT_EQ(log.json["window_days"], 60);
    // A total of one also shows that the earlier attempts to send connect instructions by email
    // are not counted in this log.
    EXPECT_EQ(log.json["totals"], (Json{{"not_configured", 1}}));
    ASSERT_EQ(log.json["entries"].size(), 1u);
    const Json &entry = log.json["entries"][0];
    EXPECT_EQ(entry["staff_id"], ann);
    EXPECT_EQ(entry["staff_name"], "Ann");
    EXPECT_EQ(entry["outcome"], "not_configured");
    EXPECT_TRUE(entry["id"].is_string() && entry["template_name"].is_string() && entry["created_at"].is_string());
    // A window that is not a number is refused; the server does not fall back to a default length.
    EXPECT_EQ(api("GET", QStringLiteral("/admin/whatsapp/delivery-log?window_days=zero"), m_org.token).status, 400);
}

TEST_F(PeopleRoutesTest, PhotosRoundTripAndOddFilesAreRefusedAsValidation)
{
    const std::string id = resolveStaff(m_org, "emp-a");
    // The staff member exists but has no photo yet, and the file route answers that with 404.
    EXPECT_EQ(api("GET", staffPath(id, QStringLiteral("/photo/file")), m_org.token).status, 404);
    // Builds one part without the closing boundary, so callers can chain several or leave the form
    // cut off. The stated return type matters if Qt's string builder is on: the + would then give
    // a type that refers to its operands, and this turns it into a real QByteArray.
    const auto part = [](const QByteArray &type, const QByteArray &bytes, const QByteArray &disposition) -> QByteArray {
        return "--XyZ\r\nContent-Type: " + type + "\r\nContent-Disposition: form-data; " + disposition + "\r\n\r\n"
               + bytes + "\r\n";
    };
    // Uses send() with the full path and its own headers, as the body is a form and not JSON. The
    // boundary in the header must match the "XyZ" written into the parts.
    const auto sendForm = [&](const QByteArray &body) {
        return send("POST", QStringLiteral("/v1/ostrail") + staffPath(id, QStringLiteral("/photo")), body,
                    {{"Content-Type", "multipart/form-data; boundary=XyZ"},
                     {"Authorization", "Bearer " + m_org.token.toLatin1()}});
    };
    // A complete form with one part. The file name stays p.jpg whatever the type, so the text file
    // is refused although its name looks like a photo's.
    const auto upload = [&](const QByteArray &type, const QByteArray &bytes, const QByteArray &field = "file") {
        return sendForm(part(type, bytes, "name=\"" + field + "\"; filename=\"p.jpg\"") + "--XyZ--\r\n");
    };
    // The leading bytes are enough for the server to take this as a JPEG. The text holds a line
    // break followed by "--X", the start of the boundary: a reader that ended the part there would
    // lose the rest, and the comparison of the downloaded bytes would fail.
    const QByteArray jpeg = QByteArray("\xFF\xD8\xFF\xE0") + " not really a picture \r\n--X but bytes";
    ASSERT_EQ(upload("image/jpeg", jpeg).status, 200);
    const Reply got = api("GET", staffPath(id, QStringLiteral("/photo/file")), m_org.token);
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.body, jpeg);
    EXPECT_EQ(got.contentType, "image/jpeg");

    struct Case
    {
        const char *name;
        QByteArray type, bytes, field;
    };
    // These refusals carry a list of errors as detail, where the other staff routes give a text.
    // The location names "file" even when the part was called "picture", as it points to the field
    // the route expects.
    for (const Case &c : std::vector<Case>{{"text file", "text/plain", "hello", "file"},
                                           {"empty file", "image/png", "", "file"},
                                           {"other field", "image/jpeg", jpeg, "picture"}}) {
        const Reply r = upload(c.type, c.bytes, c.field);
        EXPECT_EQ(r.status, 422) << c.name;
        ASSERT_TRUE(r.json["detail"].is_array()) << c.name;
        EXPECT_EQ(r.json["detail"][0]["loc"], Json::array({"body", "file"})) << c.name;
    }
    // The photo is read by the uploads' one multipart reader: a file name is not the part's name, and a
    // form has at most ten parts.
    QByteArray eleven;
    // Ten filler parts and then a valid photo make eleven, one over the limit, so the refusal can
    // only come from the count.
    for (int i = 0; i < 10; ++i)
        eleven += part("text/plain", "x", "name=\"note\"");
    eleven += part("image/jpeg", jpeg, "name=\"file\"; filename=\"p.jpg\"") + "--XyZ--\r\n";
    struct Form
    {
        const char *name;
        QByteArray body;
        const char *message;
    };
    // Each form departs from a good upload in one way. A part counts as the photo only if its
    // field is called "file" and it has a file name, so a form that fails either condition is told
    // that a photo is required. The cut body gets the same answer, because its last part is never
    // closed by a boundary.
    for (const Form &f : std::vector<Form>{
             {"a file named \"file\" in another field",
              part("image/jpeg", jpeg, "name=\"picture\"; filename=\"file\"") + "--XyZ--\r\n",
              "A photo file is required."},
             {"eleven parts", eleven, "The upload holds too many parts."},
             {"GIF bytes declared a JPEG",
              part("image/jpeg", "GIF89a\x01\x00", "name=\"file\"; filename=\"p.jpg\"") + "--XyZ--\r\n",
              "The photo's content is not the JPEG or PNG image its part declares."},
             {"JPEG bytes declared a PNG", part("image/png", jpeg, "name=\"file\"; filename=\"p.png\"") + "--XyZ--\r\n",
              "The photo's content is not the JPEG or PNG image its part declares."},
             {"two file parts",
              part("image/jpeg", jpeg, "name=\"file\"; filename=\"a.jpg\"")
                  + part("image/jpeg", jpeg, "name=\"file\"; filename=\"b.jpg\"") + "--XyZ--\r\n",
              "Upload one photo at a time."},
             {"a plain field named \"file\"", part("image/jpeg", jpeg, "name=\"file\"") + "--XyZ--\r\n",
              "A photo file is required."},
             {"a cut body", part("image/jpeg", jpeg, "name=\"file\"; filename=\"p.jpg\""),
              "A photo file is required."}}) {
        const Reply r = sendForm(f.body);
        EXPECT_EQ(r.status, 422) << f.name;
        EXPECT_EQ(r.json["detail"][0].value("msg", std::string()), f.message) << f.name;
    }
    // Ten uploads have been refused since the first one, three in the first table and seven in the
    // second. The photo must still be there, and a stored text or GIF body would show up here.
    EXPECT_EQ(api("GET", staffPath(id, QStringLiteral("/photo/file")), m_org.token).body, jpeg);
}

} // namespace TAVRIN_UNIT
} // namespace
