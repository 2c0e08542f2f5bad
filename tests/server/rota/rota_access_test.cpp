// Who may call the rota routes. The rows walk the server's own route table, so a route added to it is
// covered without a line here: no or a forged session token, a non-admin on an admin route, an account
// without sensitive-HR access and a feature switched off, another organisation's ids, and the
// dispatcher's own 404 and 405.
#include "tests/server/rota/rota_routes_fixture.h"

#include "server/rota/record_store.h"
#include "server/rota/rota/rota_shift_store.h"
#include "server/rota/shift_changes/shift_change_store.h"
#include "server/rota/timesheets/timesheet_store.h"

#include <QMap>
#include <QRegularExpression>

#include <set>
#include <string_view>
#include <tuple>

namespace {
namespace TAVRIN_UNIT {

using backend::rota::Access;
using backend::rota::FieldType;
using backend::rota::RecordKind;
using backend::rota::RotaRoute;
using rotatest::Json;
using rotatest::Reply;

// A record kind served the way the record store serves every plain kind, so the rows reach that path
// even before the server has kinds of its own.
const RecordKind &accessNoteKind()
{
    // A function-local static gives the kind one address for the whole run, so routes registered
    // in SetUp() can refer to it for as long as they exist. Only the title is required, so
    // recordOf() fills in the title and leaves the date out.
    static const RecordKind kind{
        .table = "access_notes",
        .notFound = "Note not found.",
        .fields = {{.key = "title", .type = FieldType::Text, .required = true},
                   {.key = "due_on", .type = FieldType::Date}},
    };
    return kind;
}

// A computed report says when it was worked out; that time is not a change to our records.
Json withoutComputedTimes(Json answer)
{
    // Works on its own copy of the answer and removes top-level keys only. Arrays, and times
    // nested deeper, stay as they are and still count as a difference when snapshots are compared.
    if (answer.is_object())
        for (const char *key : {"as_of", "as_at", "generated_at"})
            answer.erase(key);
    return answer;
}

std::string routeName(const RotaRoute &route)
{
    // Gives the verb and the unfilled pattern, such as "PATCH /admin/sites/{siteId}". The
    // admin-only test compares this text with names it joins itself, so both must keep the single
    // space.
    return route.verb.toStdString() + " " + route.pattern.toStdString();
}

// Each test fills the ids with seedIds(), walks table() and turns each pattern into a real path
// with concretePath(). Ids of the organisation's records and keys shared by all organisations are
// kept apart, because only the first kind can prove that another organisation is kept out.
class RotaAccessTest : public rotatest::RotaRoutesFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, because the next statement already uses the m_rota it
        // prepares.
        RotaRoutesFixture::SetUp();
        backend::rota::addRecordRoutes(m_rota->routes(), *m_rota, accessNoteKind(),
                                       QStringLiteral("/admin/access-notes"), "noteId", Access::Session);
    }

    // A reference to the live table, so the access-note routes added in SetUp() are walked along
    // with the server's own.
    const std::vector<RotaRoute> &table() { return m_rota->routes().routes(); }

    /// Ids of records of `org` for the named segments of the hand-written routes; a segment that names
    /// a key every organisation shares (a shift type) is marked shared.
    void seedIds(const rotatest::OrgSession &org)
    {
        // The order of seeding matters: the shift needs the staff member, client and pattern, the
        // awake period and timesheet need the shift, and the pay record needs the timesheet.
        m_ids[QStringLiteral("staffId")] = resolveStaff(org, "emp-1");
        m_ids[QStringLiteral("employeeId")] = "emp-1"; // the document-store id the staff member was resolved under
        m_ids[QStringLiteral("clientSiteId")] = resolveClient(org, "client-1");
        m_ids[QStringLiteral("accountId")] = addAccount(org, "keeper", "keeper-pass-1", false);
        m_shared[QStringLiteral("shiftType")] = "sleep_in";
        m_shared[QStringLiteral("monthKey")] = "2026-03";
        m_shared[QStringLiteral("provider")] = "xero";
        // A refused request has no id and yields an empty string here instead of an exception; the
        // loop further down reports it by name.
        m_ids[QStringLiteral("patternId")] = api("POST", QStringLiteral("/admin/shift-patterns"), org.token,
                                                 Json{{"name", "Early"},
                                                      {"start_time", "07:00"},
                                                      {"end_time", "15:00"},
                                                      {"color_value", 4292932337},
                                                      {"shift_type", "standard"}})
                                                 .json.value("id", std::string());
        m_ids[QStringLiteral("siteId")] = api("POST", QStringLiteral("/admin/sites"), org.token,
                                              Json{{"name", "North"},
                                                   {"address", "1 High Street"},
                                                   {"timezone", "Europe/London"},
                                                   {"latitude", 53.4},
                                                   {"longitude", -2.2}})
                                              .json.value("id", std::string());
        // A travel time joins two places, so a second client is needed. It fills no path segment
        // and is therefore not kept in the map.
        const std::string otherClient = resolveClient(org, "client-2");
        m_ids[QStringLiteral("travelTimeId")] = api("PUT", QStringLiteral("/admin/travel-times"), org.token,
                                                    Json{{"site_a_id", m_ids[QStringLiteral("clientSiteId")]},
                                                         {"site_b_id", otherClient},
                                                         {"travel_minutes", 15}})
                                                    .json.value("id", std::string());
        m_ids[QStringLiteral("organisationId")] = org.owner.uid.toStdString();
        for (const char *name : {"patternId", "siteId", "travelTimeId"})
            EXPECT_FALSE(m_ids[QString::fromLatin1(name)].empty()) << name;
        const Reply task = api("POST", QStringLiteral("/admin/tasks/templates"), org.token,
                               Json{{"name", "Task"},
                                    {"items", Json::array({"a"})},
                                    {"frequency", "daily"},
                                    {"anchor_date", "2026-01-01"}});
        // The template starts on 2026-01-01 and repeats daily, so that day is a valid occurrence
        // of it.
        m_ids[QStringLiteral("templateId")] = task.json.value("id", std::string());
        // An occurrence id is put together and not read back: the template id, the day and an
        // empty last part, separated by tildes.
        m_ids[QStringLiteral("occurrenceId")] = m_ids[QStringLiteral("templateId")] + "~2026-01-01~";
        m_ids[QStringLiteral("shiftId")] =
            publishedShiftOf(org, m_ids[QStringLiteral("staffId")], m_ids[QStringLiteral("clientSiteId")]);
        const backend::rota::StaffCaller staffApp{org.owner.uid, QString(), false, QString()};
        // Written through the store and not through a route, so the seeding does not depend on the
        // routes under test for this record.
        m_ids[QStringLiteral("periodId")] =
            backend::rota::ShiftChangeStore(m_rota->store().database())
                .addAwakePeriod(
                    staffApp, QString::fromStdString(m_ids[QStringLiteral("shiftId")]),
                    Json{{"staff_id", m_ids[QStringLiteral("staffId")]}, {"started_at", "2026-01-01T00:00:00Z"}})["id"];
        backend::rota::TimesheetStore timesheets(m_rota->store().database());
        const backend::rota::StaffCaller office{org.owner.uid, QStringLiteral("office"), true, QString()};
        // The period covers seven days, 5 to 11 January. Its one entry is given the id "entry-1"
        // by the test, so the entry segment can be filled without reading the timesheet back.
        const Json timesheet = timesheets.addPeriod(
            office,
            Json{{"staff_id", m_ids[QStringLiteral("staffId")]},
                 {"period_start", "2026-01-05"},
                 {"period_end", "2026-01-11"},
                 {"status", "draft"},
                 {"entries", Json::array({Json{{"id", "entry-1"}, {"shift_id", m_ids[QStringLiteral("shiftId")]}}})}});
        m_ids[QStringLiteral("timesheetId")] = timesheet["id"];
        m_ids[QStringLiteral("entryId")] = "entry-1";
        m_ids[QStringLiteral("payRecordId")] =
            timesheets.addPayRecord(office, Json{{"staff_id", m_ids[QStringLiteral("staffId")]},
                                                 {"timesheet_period_id", timesheet["id"]}})["id"];
    }

    /// A published shift (with its working copy) of the staff member at the client, tomorrow 08:00-16:00 UTC.
    std::string publishedShiftOf(const rotatest::OrgSession &org, const std::string &staffId,
                                 const std::string &clientId)
    {
        // Reads the pattern id from m_ids, so it may only run after the pattern has been seeded.
        const QDate day = rotatest::fixedToday(1);
        backend::rota::RotaShift shift;
        shift.clientId = QString::fromStdString(clientId);
        shift.date = day.toString(Qt::ISODate);
        shift.shiftPatternId = QString::fromStdString(m_ids[QStringLiteral("patternId")]);
        shift.staffId = QString::fromStdString(staffId);
        shift.shiftType = QStringLiteral("standard");
        shift.startTime = QStringLiteral("08:00");
        shift.endTime = QStringLiteral("16:00");
        shift.startsAt = day.toString(Qt::ISODate) + QStringLiteral("T08:00:00.000Z");
        shift.endsAt = day.toString(Qt::ISODate) + QStringLiteral("T16:00:00.000Z");
        shift.netMinutes = 480;
        shift.publishedAt = backend::rota::rotaNowText();
        // The id returned is that of the published row and not of its working copy.
        return backend::rota::RotaShiftStore(m_rota->store().database())
            .insertPublished(org.owner.uid, shift)
            .id.toStdString();
    }

    /// Routes whose success ends the organisation under test: probed with a refusal only.
    static bool endsTheOrganisation(const RotaRoute &route)
    {
        // Compares the pattern alone, whatever the verb. If such a route were called with the real
        // token, the session and records that later routes in the walk depend on would be gone.
        return route.pattern == QLatin1String("/admin/organisations/{organisationId}");
    }

    /// A record of the route's kind, made for `org` from the kind's own required keys.
    std::string recordOf(const RecordKind &kind, const rotatest::OrgSession &org)
    {
        // Makes the smallest body the kind should accept, then creates the record straight through
        // the store. Each call adds another record, so a delete probed on one path cannot use up
        // the record of the next.
        Json body = Json::object();
        for (const auto &field : kind.fields) {
            // Optional fields are left out, so the body does not depend on their rules.
            if (!field.required)
                continue;
            // There is no default case: a required field of a newly added type would be missing
            // from the body until a value is given for it here.
            switch (field.type) {
            case FieldType::Integer:
                body[field.key] = 1;
                break;
            case FieldType::Number:
                body[field.key] = 1.5;
                break;
            case FieldType::Flag:
                body[field.key] = true;
                break;
            case FieldType::Date:
                body[field.key] = "2026-01-01";
                break;
            case FieldType::Instant:
                body[field.key] = "2026-01-01T00:00:00Z";
                break;
            case FieldType::Document:
                body[field.key] = Json::object();
                break;
            case FieldType::List:
                body[field.key] = Json::array();
                break;
            case FieldType::Text:
                body[field.key] = "x";
                break;
            }
        }
        // The caller carries the seeded organisation's uid, which is what makes the new record
        // belong to that organisation.
        const backend::rota::StaffCaller caller{org.owner.uid, QStringLiteral("seeder"), true, QStringLiteral("Admin")};
        return backend::rota::RecordStore(m_rota->store().database(), kind).create(caller, body)["id"];
    }

    /// The route's path with its named segments filled; `owned` tells whether every one named a record
    /// of the seeded organisation (false when one is a shared key or the route has none).
    QString concretePath(const RotaRoute &route, const rotatest::OrgSession &org, bool *owned = nullptr)
    {
        QStringList out;
        bool anyOwned = false, anyShared = false;
        // Literal segments are copied as they are, and a segment in braces is replaced by an id.
        // For example /admin/sites/{siteId} becomes /admin/sites/ followed by the id of the seeded
        // site.
        for (const QString &segment : route.segments) {
            if (!segment.startsWith(QLatin1Char('{'))) {
                out << segment;
                continue;
            }
            // Strips the two braces: "{siteId}" has 8 characters, so 6 are taken from position 1.
            const QString name = segment.mid(1, segment.size() - 2);
            std::string id;
            // Checked before the maps, so a route of a record kind gets a fresh record whatever
            // its segment is called, and a new kind needs no entry in seedIds().
            if (route.kind) {
                id = recordOf(*route.kind, org);
                anyOwned = true;
            } else if (m_ids.contains(name)) {
                id = m_ids[name];
                anyOwned = true;
            } else if (m_shared.contains(name)) {
                id = m_shared[name];
                anyShared = true;
            } else {
                // Fails the test but carries on with an empty id, so one run names each route that
                // lacks a seed. This is what makes a new hand-written route with a new segment
                // name show up.
                ADD_FAILURE() << routeName(route) << ": seed an id for {" << name.toStdString() << "} in seedIds()";
            }
            out << seg(id);
        }
        // A path with both an own id and a shared key does not count as owned: another
        // organisation may rightly get an answer for a key such as "sleep_in", so a 404 cannot be
        // expected there.
        if (owned)
            *owned = anyOwned && !anyShared;
        return QLatin1Char('/') + out.join(QLatin1Char('/'));
    }

    // Segment name without braces to the id of a record of the seeded organisation. seedIds() must
    // run before concretePath() reads it.
    QMap<QString, std::string> m_ids;
    // Segment name to a key that means the same in each organisation, such as a month.
    QMap<QString, std::string> m_shared;
};

TEST_F(RotaAccessTest, EveryRouteRefusesAMissingOrForgedSessionToken)
{
    seedIds(m_org);
    QString forged = m_org.token;
    // Changes one character near the end of a real token. The choice between x and y makes sure it
    // differs even when the character was already an x.
    forged[forged.size() - 3] = forged[forged.size() - 3] == QLatin1Char('x') ? QLatin1Char('y') : QLatin1Char('x');
    // The cloud ID token of the organisation account is no rota session either.
    const std::vector<std::pair<const char *, QString>> tokens = {{"no token", QString()},
                                                                  {"forged", forged},
                                                                  {"cloud ID token", m_org.owner.idToken},
                                                                  {"garbage", QStringLiteral("abc")}};
    // Counted so that an empty or badly shortened route table cannot pass by giving the loop
    // nothing to check.
    int gated = 0;
    for (const RotaRoute &route : table()) {
        if (route.access == Access::Public)
            continue;
        ++gated;
        // Built from records that exist, so the expected 401 cannot be confused with the answer
        // for an unknown id.
        const QString path = concretePath(route, m_org);
        for (const auto &[what, token] : tokens) {
            // The body is empty and mostly invalid for the route, so a 401 also shows that the
            // session is checked before the body.
            const Reply r = api(route.verb, path, token, Json::object());
            EXPECT_EQ(r.status, 401) << routeName(route) << " with " << what;
            EXPECT_EQ(r.json.value("detail", std::string()), "Your session has expired. Please sign in again.")
                << routeName(route);
        }
        // The real token passes the gate (whatever the route then answers).
        if (!endsTheOrganisation(route)) {
            // Asks only for something other than 401. This call can really act, for instance
            // delete a seeded record, so it comes after the refusals, and a later route that then
            // answers 404 still passes.
            EXPECT_NE(api(route.verb, path, m_org.token, Json::object()).status, 401) << routeName(route);
        }
    }
    EXPECT_GE(gated, 25);
    // Only the two sign-in steps are open.
    for (const RotaRoute &route : table()) {
        // Looks at the table itself, so a route newly marked public fails here until it is added
        // to these two on purpose.
        if (route.access == Access::Public) {
            EXPECT_TRUE(route.pattern == QLatin1String("/admin/auth/staff-login")
                        || route.pattern == QLatin1String("/auth/firebase"))
                << routeName(route);
        }
    }
}

TEST_F(RotaAccessTest, OnlyTheOperationsKeptForAdminsAreAdminOnly)
{
    // Every admin-only route, with why it is one; every other route serves any office-staff member.
    const struct
    {
        const char *verb;
        const char *pattern;
        // More than a remark: rows whose text begins with "sensitive HR" form the expected set of
        // sensitive routes below, so rewording a reason can change what is tested.
        const char *why;
    } adminOnly[] = {
        {"GET", "/admin/office-staff", "the office-staff accounts of the admin settings"},
        {"POST", "/admin/office-staff", "the office-staff accounts of the admin settings"},
        {"PATCH", "/admin/office-staff/{accountId}", "the office-staff accounts of the admin settings"},
        {"DELETE", "/admin/office-staff/{accountId}", "the office-staff accounts of the admin settings"},
        {"GET", "/admin/compliance/settings", "compliance settings"},
        {"PATCH", "/admin/compliance/settings", "compliance settings"},
        {"GET", "/admin/travel-times/settings", "travel-time settings"},
        {"PATCH", "/admin/travel-times/settings", "travel-time settings"},
        {"GET", "/admin/travel-times", "site travel times"},
        {"PUT", "/admin/travel-times", "site travel times"},
        {"DELETE", "/admin/travel-times/{travelTimeId}", "site travel times"},
        {"GET", "/admin/cqc/registration", "the regulator registration"},
        {"DELETE", "/admin/organisations/{organisationId}", "deleting the organisation"},
        {"POST", "/admin/sites", "the sites screen is for admins"},
        {"PATCH", "/admin/sites/{siteId}", "the sites screen is for admins"},
        {"DELETE", "/admin/sites/{siteId}", "the sites screen is for admins"},
        {"POST", "/admin/note-types", "note types are chosen on a page of the admin settings"},
        {"POST", "/admin/checklists/completions/{completionId}/reopen", "only an admin reopens a submitted record"},
        {"POST", "/admin/tasks/occurrences/{occurrenceId}/reopen", "only an admin reopens a submitted record"},
        {"GET", "/admin/documents/legal-hold", "the retention page of the admin settings"},
        {"POST", "/admin/documents/legal-hold", "the retention page of the admin settings"},
        {"GET", "/admin/retention/schedule", "the retention page of the admin settings"},
        {"GET", "/admin/data-protection/care-record-disposals", "the data protection page of the admin settings"},
        {"GET", "/admin/data-protection/policy-document", "the data protection page of the admin settings"},
        {"POST", "/admin/data-protection/policy-document", "the data protection page of the admin settings"},
        {"GET", "/admin/data-protection/policy-document/draft", "the data protection page of the admin settings"},
        {"GET", "/admin/data-protection/dpia-facts", "the data protection page of the admin settings"},
        {"GET", "/admin/sponsorships", "sensitive HR access, which counts only for admins"},
        {"POST", "/admin/sponsorships", "sensitive HR access, which counts only for admins"},
        {"GET", "/admin/sponsorships/mock-audit", "sensitive HR access, which counts only for admins"},
        {"PATCH", "/admin/sponsorships/{sponsorshipId}", "sensitive HR access, which counts only for admins"},
        {"GET", "/admin/sponsorships/{sponsorshipId}/salary-evidence",
         "sensitive HR access, which counts only for admins"},
        {"GET", "/admin/sponsorships/{sponsorshipId}/appendix-d", "sensitive HR access, which counts only for admins"},
        {"GET", "/admin/sponsor-events", "sensitive HR access, which counts only for admins"},
        {"POST", "/admin/sponsor-events/{eventId}/dismiss", "sensitive HR access, which counts only for admins"},
        {"POST", "/admin/sponsor-events/{eventId}/reported", "sensitive HR access, which counts only for admins"},
    };
    // Joined in the same form as routeName(), verb, space, pattern, so the two sets can be
    // compared directly.
    std::set<std::string> expected;
    for (const auto &route : adminOnly)
        expected.insert(std::string(route.verb) + " " + route.pattern);
    std::set<std::string> actual, expectedSensitive, sensitive;
    for (const auto &route : adminOnly)
        if (std::string_view(route.why).starts_with("sensitive HR"))
            expectedSensitive.insert(std::string(route.verb) + " " + route.pattern);
    for (const RotaRoute &route : table()) {
        // A sensitive-HR route counts as admin-only as well, so it lands in both sets, just as its
        // row in the list does.
        if (route.access == Access::Admin || route.access == Access::SensitiveHr)
            actual.insert(routeName(route));
        if (route.access == Access::SensitiveHr)
            sensitive.insert(routeName(route));
    }
    // Set equality works both ways: an admin route missing from the list fails, and so does a
    // listed route that is gone or has been opened to other staff.
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(sensitive, expectedSensitive);

    // The worker-check registers are not reserved for admins.
    for (const char *route :
         {"GET /admin/right-to-work", "POST /admin/right-to-work/overrides", "POST /admin/driving-licence/checks",
          "GET /admin/asc-wds/completeness", "POST /admin/extended-liability",
          "POST /admin/workplace-adjustments/{adjustmentId}/decide", "POST /admin/adjustment-breaches"})
        EXPECT_EQ(actual.count(route), 0u) << route;
}

TEST_F(RotaAccessTest, AdminRoutesRefuseOtherStaffBeforeAnythingHappens)
{
    seedIds(m_org);
    addAccount(m_org, "clerk", "clerk-pass-1", false);
    const QString clerk = sessionToken(m_org.orgCode, "clerk", "clerk-pass-1");
    ASSERT_FALSE(clerk.isEmpty());
    // Taken after the clerk was added, so that any later difference comes from the requests in the
    // loop.
    const Json accountsBefore = api("GET", QStringLiteral("/admin/office-staff"), m_org.token).json;
    // A body an admin route would act on, had the gate let it through.
    const Json body = Json{{"username", "x"}, {"password", "y-123456"}, {"role", "Staff"}, {"is_admin", true}};
    for (const RotaRoute &route : table()) {
        if (route.access == Access::Public)
            continue;
        // The ids are real and the session is valid, which leaves the caller's lack of admin
        // rights as the reason for a refusal.
        const Reply r = api(route.verb, concretePath(route, m_org), clerk, body);
        // Sensitive routes give the clerk the same admin text and not the sensitive-HR one, so the
        // admin check has to come first.
        if (route.access == Access::Admin || route.access == Access::SensitiveHr) {
            EXPECT_EQ(r.status, 403) << routeName(route);
            EXPECT_EQ(r.json.value("detail", std::string()), "Only an admin can do this.") << routeName(route);
        } else {
            // The clerk's session itself must be accepted. Other outcomes are allowed, since the
            // body was written for the account routes and may be invalid elsewhere.
            EXPECT_NE(r.status, 401) << routeName(route);
            // A route may refuse for its own reason (a feature switched off), never as the admin gate.
            EXPECT_FALSE(r.status == 403 && r.json.value("detail", std::string()) == "Only an admin can do this.")
                << routeName(route);
        }
    }
    // Nothing changed behind the refusals: the clerk did not make itself or anyone else an admin.
    EXPECT_EQ(api("GET", QStringLiteral("/admin/office-staff"), m_org.token).json, accountsBefore);

    // A demotion takes effect on the next request of a session already open.
    const std::string bossId = addAccount(m_org, "boss", "boss-pass-1", true);
    // Signed in while still an admin; the same token is used before and after the demotion.
    const QString boss = sessionToken(m_org.orgCode, "boss", "boss-pass-1");
    ASSERT_EQ(api("GET", QStringLiteral("/admin/office-staff"), boss).status, 200);
    // Asserted, because if the demotion failed, the last check would say nothing about open
    // sessions.
    ASSERT_EQ(api("PATCH", QStringLiteral("/admin/office-staff/") + seg(bossId), m_org.token, Json{{"is_admin", false}})
                  .status,
              200);
    // No new sign-in took place, so admin rights must be looked up for each request and not fixed
    // when the session opens.
    EXPECT_EQ(api("GET", QStringLiteral("/admin/office-staff"), boss).status, 403);
}

TEST_F(RotaAccessTest, EveryGatedRouteRefusesWhileItsGateIsShutAndServesOnceItIsOpen)
{
    seedIds(m_org);
    // Two admins: the organisation's own, whose account may not see sensitive HR records, and one that may.
    addAccount(m_org, "hr", "hr-pass-123", true);
    // The access is set directly in the store and before signing in, so the session opened below
    // belongs to an account that already has it.
    backend::rota::OfficeStaffRow hrRow = *m_rota->store().staffByUsername(m_org.owner.uid, QStringLiteral("hr"));
    hrRow.canViewSensitiveHr = true;
    m_rota->store().updateStaff(hrRow);
    const QString hr = sessionToken(m_org.orgCode, "hr", "hr-pass-123");
    ASSERT_FALSE(hr.isEmpty());
    // Where the organisation keeps each switch: its features, or the travel-time settings.
    const auto setSwitch = [&](const char *key, bool on) {
        // The key decides which settings route is called, since this one switch is kept with the
        // travel-time settings and the others with the organisation's features.
        const bool travel = std::string_view(key) == "travel_time_nmw_check_enabled";
        const Reply r = api("PATCH",
                            travel ? QStringLiteral("/admin/travel-times/settings")
                                   : QStringLiteral("/admin/organisation/features"),
                            m_org.token, Json{{key, on}});
        // A switch that was not saved is reported here by key, where the cause is clearer than in
        // the gate checks that follow.
        EXPECT_EQ(r.status, 200) << key << ": " << r.body.toStdString();
    };
    const std::string sensitiveRefusal = "SENSITIVE_HR_NOT_PERMITTED: your account cannot see sensitive HR records. "
                                         "An admin can give it that access.";
    int featured = 0, sensitive = 0;
    for (const RotaRoute &route : table()) {
        // Keeps a route that has either gate; a route may also have both.
        if (!route.feature && route.access != Access::SensitiveHr)
            continue;
        const std::string name = routeName(route);
        // The gate shut, one at a time: the route's own status and text, before its body is looked at.
        std::vector<std::tuple<QString, int, std::string>> shut; // token, status, detail
        if (route.access == Access::SensitiveHr) {
            ++sensitive;
            // The organisation's own account is an admin, so it passes the admin check and is
            // stopped only by the missing sensitive access.
            shut.emplace_back(m_org.token, 403, sensitiveRefusal);
        }
        if (route.feature) {
            ++featured;
            // Switched off before any of the collected requests is sent. On a route with both
            // gates the first account therefore meets both shut, and is still expected to get the
            // sensitive-HR refusal.
            setSwitch(route.feature->key, false);
            // Uses the account with sensitive access, so that the feature switch is the only gate
            // left to refuse it. Status and text come from the feature itself, as they may differ
            // between features.
            shut.emplace_back(hr, route.feature->status, route.feature->refusal);
        }
        for (const auto &[token, status, detail] : shut) {
            // The path is built anew for each request, so a route of a record kind always gets a
            // record that still exists.
            const Reply r = api(route.verb, concretePath(route, m_org), token, Json::object());
            EXPECT_EQ(r.status, status) << name;
            EXPECT_EQ(r.json.value("detail", std::string()), detail) << name;
            // An id the organisation does not hold is not found, whatever the gate says.
            if (route.pattern.contains(QLatin1Char('{'))) {
                QString unknown = route.pattern;
                // Replaces each named segment, so /admin/sponsorships/{sponsorshipId}/appendix-d
                // becomes /admin/sponsorships/no-such-id/appendix-d.
                unknown.replace(QRegularExpression(QStringLiteral("\\{[^}]+\\}")), QStringLiteral("no-such-id"));
                // The lookup has to come before the gate: the same account that was just refused
                // for a real id gets 404 for an unknown one.
                EXPECT_EQ(api(route.verb, unknown, token, Json::object()).status, 404) << name;
            }
        }
        // The gate open: the route serves (it may still refuse the empty body for its own reasons).
        if (route.feature)
            setSwitch(route.feature->key, true);
        // Sent by the account with sensitive access after the switch is back on, so neither gate
        // should stop it.
        const Reply open = api(route.verb, concretePath(route, m_org), hr, Json::object());
        // Status and text are compared together, because an open route may use the same status for
        // a reason of its own.
        for (const auto &[token, status, detail] : shut)
            EXPECT_FALSE(open.status == status && open.json.value("detail", std::string()) == detail) << name;
        // A 404 would mean the seeded record was not found, and then the route would not have been
        // shown to serve.
        EXPECT_NE(open.status, 404) << name << ": " << open.body.toStdString();
        EXPECT_NE(open.status, 401) << name;
    }
    // Lower bounds, so the test fails if routes lose their gates in the table and the loop skips
    // them.
    EXPECT_GE(featured, 11);
    EXPECT_GE(sensitive, 9);
}

TEST_F(RotaAccessTest, AnotherOrganisationReachesNoneOfOurRecords)
{
    // Only the first organisation is seeded; the second one has a valid session of its own, so its
    // refusals are not about signing in.
    const rotatest::OrgSession other = makeRotaOrg(QStringLiteral("other@example.org"));
    seedIds(m_org);
    // Puts an allowance among our records, so the snapshots have one to compare.
    ASSERT_EQ(api("PUT", QStringLiteral("/admin/shift-type-allowances/sleep_in"), m_org.token,
                  Json{{"allowance_pence", 4500}, {"effective_from", "2000-01-01"}})
                  .status,
              200);
    // Everything our organisation can list, before and after the other one tried every route on our ids.
    const auto snapshot = [&] {
        // Answers are kept in table order, which is the same in both snapshots, so comparing by
        // position is enough. Routes with named segments are left out, and a refusal is stored
        // like any other answer and must simply stay the same.
        std::vector<Json> seen;
        for (const RotaRoute &route : table())
            if (route.verb == "GET" && route.access != Access::Public && !route.pattern.contains(QLatin1Char('{')))
                seen.push_back(withoutComputedTimes(api("GET", route.pattern, m_org.token).json));
        return seen;
    };
    // Holds pointers into the route table, which stay valid because no route is added during the
    // test.
    std::vector<std::pair<const RotaRoute *, QString>> owned;
    for (const RotaRoute &route : table()) {
        bool ours = false;
        // The paths are all built before the first snapshot, because filling one in can create a
        // record. Done between the snapshots, that would look like a change made by the other
        // organisation.
        const QString path = concretePath(route, m_org, &ours);
        if (ours && route.access != Access::Public)
            owned.push_back({&route, path});
    }
    const std::vector<Json> before = snapshot();
    // Without a minimum, a fault in working out which paths are owned could leave nothing to try
    // and still pass.
    ASSERT_GE(owned.size(), 10u);
    for (const auto &[route, path] : owned) {
        // The body has values that would show up in our records if a route accepted them, so a
        // write that got through is caught by the second snapshot as well as by the status.
        const Reply r = api(route->verb, path, other.token, Json{{"site_id", "branch-x"}, {"title", "taken over"}});
        // Not found and not forbidden, so the answer does not tell the other organisation that the
        // id exists.
        EXPECT_EQ(r.status, 404) << routeName(*route) << ": " << r.body.toStdString();
    }
    EXPECT_EQ(snapshot(), before);
}

TEST_F(RotaAccessTest, IdsInBodiesAreLookedUpInTheCallersOrganisation)
{
    const rotatest::OrgSession other = makeRotaOrg(QStringLiteral("other@example.org"));
    // Made in the first organisation; each request below that names these two ids is sent with the
    // second organisation's token.
    const std::string staffId = resolveStaff(m_org, "emp-1");
    const std::string clientId = resolveClient(m_org, "client-1");

    // Naming the first organisation's staff member as team leader of the second's client.
    EXPECT_EQ(api("PATCH", QStringLiteral("/admin/clients/") + seg(resolveClient(other, "client-1")), other.token,
                  Json{{"team_leader_staff_id", staffId}})
                  .status,
              404);
    // Moving one's own client to another organisation's site, or to a site that does not exist.
    std::string theirSite;
    // Any site of the first organisation will do, so the last one listed is kept.
    for (const Json &site : api("GET", QStringLiteral("/admin/sites"), m_org.token).json)
        theirSite = site["id"];
    // An empty id would test something else than a site of another organisation.
    ASSERT_FALSE(theirSite.empty());
    // Both ids must give the same 404, so a caller cannot tell a site of someone else from one
    // that does not exist.
    for (const std::string &siteId : {theirSite, std::string("no-such-site")})
        EXPECT_EQ(api("PATCH", QStringLiteral("/admin/clients/") + seg(resolveClient(other, "client-1")), other.token,
                      Json{{"site_id", siteId}})
                      .status,
                  404)
            << siteId;
    // Bulk deletes of foreign ids find nothing and delete nothing.
    const Reply staffDelete = api("POST", QStringLiteral("/admin/staff/bulk-delete"), other.token,
                                  Json{{"staff_ids", Json::array({staffId})}});
    // A bulk delete reports on each id in its results, so a foreign id shows up as one entry
    // there.
    EXPECT_EQ(staffDelete.json["results"][0]["status"], "not_found");
    const Reply clientDelete = api("POST", QStringLiteral("/admin/clients/bulk-delete"), other.token,
                                   Json{{"site_ids", Json::array({clientId})}});
    // This route takes the client ids under the key site_ids.
    EXPECT_EQ(clientDelete.json["results"][0]["status"], "not_found");

    // The same document-store id in the second organisation is a record of its own.
    EXPECT_NE(resolveStaff(other, "emp-1"), staffId);
    const Reply theirStaff = api("GET", QStringLiteral("/admin/staff"), other.token);
    // Exactly one: the staff member just resolved in the second organisation. It is asserted
    // because the next line reads the first element.
    ASSERT_EQ(theirStaff.json.size(), 1u);
    EXPECT_NE(theirStaff.json[0]["id"], staffId);
    // Still one staff member, and below one client, after the bulk deletes: the answer "not_found"
    // was true and nothing was removed.
    EXPECT_EQ(api("GET", QStringLiteral("/admin/staff"), m_org.token).json.size(), 1u);
    EXPECT_EQ(api("GET", QStringLiteral("/admin/clients"), m_org.token).json.size(), 1u);
}

TEST_F(RotaAccessTest, TheDispatcherAnswersUnknownPathsAndVerbsFirst)
{
    const std::vector<QByteArray> verbs = {"GET", "POST", "PUT", "PATCH", "DELETE"};
    // Grouped by pattern, so a path served under several verbs is probed once and not once for
    // each of its routes.
    QMap<QString, QList<QByteArray>> verbsOf;
    for (const RotaRoute &route : table())
        verbsOf[route.pattern].append(route.verb);
    // Whether some route of `verb` takes `path` (a literal segment of one pattern may be the id of another).
    const auto served = [&](const QByteArray &verb, const QStringList &path) {
        for (const RotaRoute &route : table()) {
            if (route.verb != verb || route.segments.size() != path.size())
                continue;
            bool all = true;
            // A named segment matches any text. DELETE on /admin/travel-times/settings, for
            // example, fits the route /admin/travel-times/{travelTimeId} with "settings" as the
            // id, so 405 must not be expected for it.
            for (qsizetype i = 0; i < path.size() && all; ++i)
                all = route.segments[i].startsWith(QLatin1Char('{')) || route.segments[i] == path[i];
            if (all)
                return true;
        }
        return false;
    };
    int checked = 0;
    for (auto it = verbsOf.cbegin(); it != verbsOf.cend(); ++it) {
        QString path = it.key();
        // The id need not exist, since the verb is to be refused before any record is looked up.
        path.replace(QRegularExpression(QStringLiteral("\\{[^}]+\\}")), QStringLiteral("someid"));
        for (const QByteArray &verb : verbs) {
            // The leading slash is cut off before splitting; otherwise an empty first part would
            // make the count differ from the route's segments. /admin/sites/someid gives three
            // parts.
            if (served(verb, path.mid(1).split(QLatin1Char('/'))))
                continue;
            // Before any session check: no token needed to learn that the verb is wrong.
            const Reply r = api(verb, path, QString());
            // 405 and not 401 although no token was sent, so the verb is checked ahead of the
            // session.
            EXPECT_EQ(r.status, 405) << verb.toStdString() << " " << path.toStdString();
            EXPECT_EQ(r.json.value("detail", std::string()), "Method not allowed.");
            ++checked;
        }
    }
    // Guards against served() matching too much, which would skip nearly each pair of path and
    // verb.
    EXPECT_GE(checked, 50);
    for (const QString &path :
         {QStringLiteral("/admin/nothing"), QStringLiteral("/admin/staff/a/b/c/d"), QStringLiteral("/admin")}) {
        // Sent with a valid token, so the 404 is about the path. The three cases are an unknown
        // name, a path with too many segments and one with too few.
        const Reply r = api("GET", path, m_org.token);
        EXPECT_EQ(r.status, 404) << path.toStdString();
        EXPECT_EQ(r.json.value("detail", std::string()), "Not found.");
    }
}

} // namespace TAVRIN_UNIT
} // namespace
