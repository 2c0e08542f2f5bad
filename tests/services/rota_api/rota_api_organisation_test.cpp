// The organisation and site operations on the wire (scripted server): verbs, paths, bodies with their key
// order and presence, answer guards, the adoption of the profile's words and pack, the profile stream,
// the built-in AM/PM pair, and the records' readers.
#include "app/models/location_model.h"
#include "app/models/record_error.h"
#include "app/models/shift_pattern.h"
#include "app/models/site_model.h"
#include "app/services/core/child_entity_label.h"
#include "app/services/core/org_signals.h"
#include "app/services/core/profile_pack_service.h"
#include "app/services/core/sector_vocabulary.h"
#include "app/services/core/text_notifier.h"
#include "app/models/compliance/compliance_evidence.h"
#include "app/models/organisation/organisation_settings.h"
#include "app/services/rota_api/rota_api.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_service.h"
#include "platform/stores/memory_protected_store.h"
#include "tests/services/rota_api/rota_api_test_support.h"
#include "tests/support/qt_printers.h"
#include "tests/support/wait_until.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using rotaapitest::jsonAnswer;
using rotaapitest::RecordedRequest;
using rotaapitest::runTask;
using rotaapitest::runVoidTask;

using Json = nlohmann::ordered_json;

// Drives organisation, site and shift-pattern calls against a scripted server, then compares the
// recorded request and the value read back. A fixture test sets the server's answer, runs the call
// to its end, and looks at the newest recorded request after that. Reading a profile also changes
// process-wide objects that hold words and the pack, so the fixture emits the sign-out signal
// before and after each of its tests. The plain tests further down need no server and hand JSON or
// values straight to the readers, patch builders and formatters. Bodies are mostly compared as
// dumped text from an ordered JSON type, so a moved key fails as surely as a wrong value.
const char *const organisationProfileJson = R"({"id":"org-1","name":"Rose Care","org_code":"ABC","sector":"care",
    "currency":"GBP","holiday_unit":"days","leave_year_start":"2026-01-01","holiday_carry_over":false,
    "swaps_require_admin_approval":true,"child_entity_label":"Residents","child_entity_label_singular":"Resident",
    "worker_label":"Carer","worker_label_plural":null,"handover_label":"","profile_pack":{"role_suggestions":["Nurse"]}})";

// Owns the server, the service and the API object for one test. The API object holds a raw pointer
// to the service, so the service has to be built before it and released after it.
class RotaApiOrganisationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The in-memory store goes in before the service is constructed and comes out after it is
        // destroyed, so the service runs with this store in place for its whole life.
        ProtectedStore::install(std::make_unique<MemoryProtectedStore>());
        m_service = std::make_unique<RotaApiService>(m_server.baseUrl());
        m_api = std::make_unique<RotaApi>(m_service.get());
        // The words and the pack live in singletons that outlast a fixture, so values adopted by
        // an earlier test in the same process would otherwise be seen here.
        Q_EMIT OrgSignals::instance().organisationSignedOut();
    }
    void TearDown() override
    {
        // Emitted a second time so that tests outside this fixture also start from the default
        // words and no pack.
        Q_EMIT OrgSignals::instance().organisationSignedOut();
        // The API object goes first because it still points at the service that the next line
        // destroys.
        m_api.reset();
        m_service.reset();
        ProtectedStore::install(nullptr);
    }

    /// Every request is answered with `answer` (status 200 unless given).
    void answerAll(const QByteArray &body, int status = 200)
    {
        // The lambda copies the body and the status: it runs when a request arrives, long after
        // this function's arguments are gone. It stays in force until another responder is set, so
        // one call can serve a whole loop.
        m_server.setResponder([=](const RecordedRequest &) { return jsonAnswer(status, body); });
    }
    // Needs at least one recorded request, so call it after the operation under test has run.
    const RecordedRequest &last() const { return m_server.requests().last(); }
    // An empty body becomes a JSON null, since the parser throws on empty input. Objects keep the
    // key order in which they were sent.
    Json lastBody() const { return last().body.isEmpty() ? Json() : Json::parse(last().body.toStdString()); }

    RotaApi &api() { return *m_api; }

    // Declared before the service and the API object, so it is destroyed after both and the
    // address they use stays served.
    rotaapitest::ScriptedHttpServer m_server;
    std::unique_ptr<RotaApiService> m_service;
    std::unique_ptr<RotaApi> m_api;
};

// Two kinds of unset field are told apart. Most are written as null, while the care regulator, the
// logo URL and the swap policy are left out of the body altogether until they are given.
TEST_F(RotaApiOrganisationTest, ProfileUpdateSendsItsKeysInOrderAndOnlyWhatIsGiven)
{
    OrganisationProfileUpdate bare;
    bare.name = u"Rose Care"_s;
    // A year below 1000 shows that the date is padded to four digits: 987 has to leave as
    // "0987-04-06".
    bare.leaveYearStart = QDate(987, 4, 6);
    OrganisationProfileUpdate clearing = bare;
    // The regulator has three states. Not given omits the key, given but empty sends null, and
    // given with text sends the text. Assigning an empty inner optional selects the middle one;
    // assigning nullopt would mean not given.
    clearing.careRegulator = std::optional<QString>();
    clearing.sector = u"care"_s;
    clearing.holidayUnitChangeAcknowledged = true;
    OrganisationProfileUpdate full = bare;
    full.careRegulator = u"cqc"_s;
    full.logoUrl = u"https://x/logo.png"_s;
    full.swapsRequireAdminApproval = false;
    full.defaultHourlyRatePence = 1250;
    // The six keys that are the same in all three bodies. Apart from the leave year start, the
    // test sets none of them, so "GBP", "days", the false and the nulls are the update's own
    // defaults.
    const std::string always =
        R"("currency":"GBP","holiday_unit":"days","leave_year_start":"0987-04-06",)"
        R"("min_bookable_leave_hours":null,"holiday_carry_over":false,"holiday_carry_over_cap":null,)";
    const std::vector<std::pair<OrganisationProfileUpdate, std::string>> cases = {
        {bare,
         R"({"name":"Rose Care","sector":null,"sector_change_confirmed":null,"holiday_unit_change_acknowledged":null,)"
             + always
             + R"("default_hourly_rate_pence":null,"default_overtime_threshold_hours":null,)"
               R"("default_overtime_multiplier":null,"default_overtime_rate_pence":null})"},
        {clearing,
         R"({"name":"Rose Care","sector":"care","sector_change_confirmed":null,"holiday_unit_change_acknowledged":true,)"
         R"("care_regulator":null,)"
             + always
             + R"("default_hourly_rate_pence":null,"default_overtime_threshold_hours":null,)"
               R"("default_overtime_multiplier":null,"default_overtime_rate_pence":null})"},
        {full,
         R"({"name":"Rose Care","sector":null,"sector_change_confirmed":null,"holiday_unit_change_acknowledged":null,)"
         R"("care_regulator":"cqc",)"
             + always
             + R"("default_hourly_rate_pence":1250,"default_overtime_threshold_hours":null,)"
               R"("default_overtime_multiplier":null,"default_overtime_rate_pence":null,"logo_url":"https://x/logo.png",)"
               R"("swaps_require_admin_approval":false})"},
    };
    // The update returns nothing to the caller, so an empty object is enough of an answer.
    answerAll("{}");
    for (const auto &[update, expected] : cases) {
        runVoidTask(api().organisation.updateOrganisation(update));
        EXPECT_EQ(last().method, "PATCH");
        EXPECT_EQ(last().target, "/v1/ostrail/admin/organisation");
        // Comparing text instead of JSON values pins the position of "care_regulator" and the
        // difference between a null key and an absent one.
        EXPECT_EQ(lastBody().dump(), expected);
    }
}

// Here an unset value is left out instead of being sent as null, because null has its own meaning:
// it clears the default minutes.
TEST_F(RotaApiOrganisationTest, TravelTimeSettingsChangeSendsOnlyWhatIsGiven)
{
    struct Case
    {
        std::optional<bool> enabled;
        std::optional<qint64> minutes;
        bool clear;
        const char *body;
    };
    // The last row gives both 15 minutes and the clear flag. The flag wins and null is sent, so
    // the 15 is dropped.
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, false, "{}"},
        {true, std::nullopt, false, R"({"travel_time_nmw_check_enabled":true})"},
        {std::nullopt, 15, false, R"({"default_travel_time_minutes":15})"},
        {false, 15, true, R"({"travel_time_nmw_check_enabled":false,"default_travel_time_minutes":null})"},
    };
    // The same answer serves all the cases, so the 15 checked in the loop comes from the server's
    // reply. It is read even after the request that sent null.
    answerAll(R"({"travel_time_nmw_check_enabled":true,"default_travel_time_minutes":15,"disclaimer":null})");
    for (const Case &c : cases) {
        const TravelTimeSettings s =
            runTask(api().organisation.updateTravelTimeSettings(c.enabled, c.minutes, c.clear));
        EXPECT_EQ(lastBody().dump(), c.body);
        EXPECT_EQ(s.defaultTravelTimeMinutes, 15);
    }
}

TEST_F(RotaApiOrganisationTest, TheSwapPolicyIsPatchedAlone)
{
    answerAll("{}");
    for (const bool on : {true, false}) {
        runVoidTask(api().organisation.setSwapsRequireAdminApproval(on));
        EXPECT_EQ(last().method, "PATCH");
        EXPECT_EQ(last().target, "/v1/ostrail/admin/organisation");
        // The double braces build an object with one key. Equality covers the whole object, so an
        // extra key in the body fails the check.
        EXPECT_EQ(lastBody(), (Json{{"swaps_require_admin_approval", on}})) << "no other key of the profile";
    }
}

// Each row is one operation, answered on purpose with JSON of the wrong shape. One pass then shows
// both that the request was right and that the error names the operation.
TEST_F(RotaApiOrganisationTest, EachOperationGoesToItsPathAndGuardsItsAnswer)
{
    struct Case
    {
        const char *verb;
        const char *target;
        // The word the error message puts in quotes to say which answer was wrong.
        const char *guard;
        std::function<void(RotaApi &)> call;
    };
    // The rows that need the dates capture them by value. They appear in the query as 2026-01-05
    // and 2026-02-01, padded to two digits.
    const QDate from(2026, 1, 5), to(2026, 2, 1);
    // The site id "s/1" in the last row has to leave as "s%2F1". A bare slash would split the id
    // into two path segments.
    const std::vector<Case> cases = {
        {"GET", "/admin/organisation", "organisation", [](RotaApi &a) { runTask(a.organisation.getOrganisation()); }},
        {"GET", "/admin/organisation/features", "get org feature toggles",
         [](RotaApi &a) { runTask(a.organisation.getOrgFeatureToggles()); }},
        {"PATCH", "/admin/organisation/features", "update org feature toggles",
         [](RotaApi &a) { runTask(a.organisation.updateOrgFeatureToggles(OrgFeatureToggles())); }},
        {"GET", "/admin/compliance/settings", "compliance settings",
         [](RotaApi &a) { runTask(a.organisation.getComplianceSettings()); }},
        {"PATCH", "/admin/compliance/settings", "compliance settings update",
         [](RotaApi &a) { runTask(a.organisation.updateComplianceSettings(ComplianceSettingsPatch())); }},
        {"GET", "/admin/travel-times/settings", "get travel time settings",
         [](RotaApi &a) { runTask(a.organisation.getTravelTimeSettings()); }},
        {"GET", "/admin/travel-times", "get site travel times",
         [](RotaApi &a) { runTask(a.organisation.getSiteTravelTimes()); }},
        {"PUT", "/admin/travel-times", "upsert site travel time",
         [](RotaApi &a) { runTask(a.organisation.upsertSiteTravelTime(u"a"_s, u"b"_s, 12)); }},
        {"GET", "/admin/compliance/travel-time-nmw?from_date=2026-01-05&to_date=2026-02-01",
         "get travel time NMW report", [=](RotaApi &a) { runTask(a.organisation.getTravelTimeNmwReport(from, to)); }},
        {"GET", "/admin/cqc/registration", "CQC registration",
         [](RotaApi &a) { runTask(a.organisation.getCqcRegistration()); }},
        {"POST", "/admin/compliance/cqc-report/narrative?from_date=2026-01-05&to_date=2026-02-01", "CQC narrative",
         [=](RotaApi &a) { runTask(a.organisation.getCqcNarrative(from, to)); }},
        {"GET", "/admin/shift-patterns", "shift-patterns", [](RotaApi &a) { runTask(a.sites.getShiftPatterns()); }},
        {"GET", "/admin/sites", "sites", [](RotaApi &a) { runTask(a.sites.getSites()); }},
        {"GET", "/admin/locations", "locations", [](RotaApi &a) { runTask(a.sites.getLocations()); }},
        {"POST", "/admin/sites", "create site",
         [](RotaApi &a) { runTask(a.sites.createSite(u"N"_s, u"A"_s, u"Europe/London"_s, 1, 2)); }},
        {"PATCH", "/admin/sites/s%2F1", "update site", [](RotaApi &a) { runTask(a.sites.updateSite(u"s/1"_s, {})); }},
    };
    for (const Case &c : cases) {
        // An object where a list is expected and a list where an object is: both fail with the guard word.
        const bool wantsList = std::string(c.guard) == "shift-patterns" || std::string(c.guard) == "sites"
                               || std::string(c.guard) == "locations";
        // Three operations expect a list and get an object; the rest expect an object and get a
        // list.
        answerAll(wantsList ? "{}" : "[]");
        try {
            c.call(api());
            ADD_FAILURE() << c.target << " accepted a wrong shape";
        } catch (const RotaApiStateError &e) {
            // The quotes are part of the search, so "sites" cannot be satisfied by a longer phrase
            // that merely contains the word.
            EXPECT_NE(std::string(e.what()).find(std::string("\"") + c.guard + "\""), std::string::npos) << e.what();
        }
        // These checks hold although the call threw: the request was recorded before its answer
        // was refused.
        EXPECT_EQ(last().method, c.verb) << c.target;
        EXPECT_EQ(last().target, QByteArray("/v1/ostrail") + c.target);
        if (std::string(c.guard) == "CQC narrative") {
            // The narrative call has its dates in the query but is still a POST, and its body is
            // an empty JSON object, not an empty body. The raw bytes are checked to tell the two
            // apart.
            EXPECT_EQ(last().body, "{}");
        }
    }
    // A travel-time answer without its rows fails like the array guard.
    answerAll("{}");
    try {
        runTask(api().organisation.getSiteTravelTimes());
        ADD_FAILURE() << "no rows accepted";
    } catch (const RotaApiStateError &e) {
        // An object passes the outer shape check, so the message now has to name the missing key
        // instead of the operation.
        EXPECT_NE(std::string(e.what()).find("\"rows\""), std::string::npos) << e.what();
    }
    // Deletes: verb and encoded path, the answer not read.
    const std::vector<std::pair<std::function<void()>, const char *>> deletes = {
        {[&] { runVoidTask(api().organisation.deleteOrganisation(u"org 1"_s)); }, "/admin/organisations/org%201"},
        {[&] { runVoidTask(api().organisation.deleteSiteTravelTime(u"t1"_s)); }, "/admin/travel-times/t1"},
        {[&] { runVoidTask(api().sites.deleteShiftPattern(u"p1"_s)); }, "/admin/shift-patterns/p1"},
        {[&] { runVoidTask(api().sites.deleteSite(u"s1"_s)); }, "/admin/sites/s1"},
    };
    // A 204 answer has no body, so these calls must finish without any JSON to parse.
    m_server.setResponder([](const RecordedRequest &) { return rotaapitest::httpAnswer(204); });
    for (const auto &[call, target] : deletes) {
        call();
        EXPECT_EQ(last().method, "DELETE");
        // The space in "org 1" is encoded, giving "org%201".
        EXPECT_EQ(last().target, QByteArray("/v1/ostrail") + target);
    }
}

// One read of the profile feeds three singletons besides returning the record. They must change
// together after a good read and stay as they were after a bad one.
TEST_F(RotaApiOrganisationTest, ReadingTheProfileAdoptsWordsAndPackAndNothingOnAFailedRead)
{
    // The sample profile covers a given label, a null one and an empty one, so a single read
    // reaches each rule for adopting words.
    answerAll(organisationProfileJson);
    const OrganisationModel organisation = runTask(api().organisation.getOrganisation());
    EXPECT_EQ(organisation.name, u"Rose Care"_s);
    EXPECT_EQ(ChildEntityLabel::instance().plural().value(), u"Residents"_s);
    EXPECT_EQ(ChildEntityLabel::instance().singular().value(), u"Resident"_s);
    EXPECT_EQ(SectorVocabulary::instance().worker().value(), u"Carer"_s);
    EXPECT_EQ(SectorVocabulary::instance().workerPlural().value(), u"Care Workers"_s); // null keeps the default
    EXPECT_EQ(SectorVocabulary::instance().handover().value(), u"Handover"_s);         // empty keeps the default
    // ASSERT stops the test here, because the next line dereferences the pack.
    ASSERT_TRUE(ProfilePackService::instance().pack());
    EXPECT_EQ(ProfilePackService::instance().pack()->roleSuggestions, QStringList{u"Nurse"_s});

    // A profile that does not read (no "org_code") changes none of them.
    Json broken = Json::parse(organisationProfileJson);
    broken.erase("org_code");
    // The label is changed as well as the key removed. Had the words been adopted before the
    // record was fully read, "Guests" would show up below.
    broken["child_entity_label"] = "Guests";
    answerAll(QByteArray::fromStdString(broken.dump()));
    // The failure reaches the caller as an exception, so there is no half-read organisation to
    // use.
    EXPECT_THROW(runTask(api().organisation.getOrganisation()), RecordTypeError);
    EXPECT_EQ(ChildEntityLabel::instance().plural().value(), u"Residents"_s);

    // Signing out resets every one of them.
    Q_EMIT OrgSignals::instance().organisationSignedOut();
    // The defaults come back, not the last good values: "Clients" instead of "Residents", and no
    // pack at all.
    EXPECT_EQ(ChildEntityLabel::instance().plural().value(), u"Clients"_s);
    EXPECT_EQ(SectorVocabulary::instance().worker().value(), u"Staff Member"_s);
    EXPECT_FALSE(ProfilePackService::instance().pack());
}

// The stream polls the profile, and a repeated answer must not reach the listener. The test
// replaces the timer with one it fires by hand, so the polls happen when it says.
TEST_F(RotaApiOrganisationTest, TheProfileStreamEmitsOnlyWhenTheProfileChanges)
{
    // Declared before the stream and the subscription, so it outlives them; a timer stopped while
    // they are torn down still writes to it.
    std::function<void()> tick;
    // A timer that never fires by itself. It parks its callback in the test's variable, and
    // calling that variable is one poll.
    struct HandTimer final : PollTimer
    {
        std::function<void()> *slot;
        explicit HandTimer(std::function<void()> *s) : slot(s) {}
        // The interval is ignored. A later start replaces the earlier callback, so the slot holds
        // the newest one.
        void start(std::chrono::milliseconds, std::function<void()> t) override { *slot = std::move(t); }
        // Empties the slot. Calling it after this would throw std::bad_function_call instead of
        // polling.
        void stop() override { *slot = nullptr; }
    };
    // Set before the stream is opened so that the stream's timers come from this factory. Each of
    // them shares the one slot.
    m_service->setStreamTimers([&] { return std::make_unique<HandTimer>(&tick); });
    QByteArray current = organisationProfileJson;
    // The answer is captured by reference, so assigning to it later changes what the next poll
    // receives.
    m_server.setResponder([&](const RecordedRequest &) { return jsonAnswer(200, current); });
    auto stream = api().organisation.streamOrganisation();
    QStringList names;
    auto sub = stream->listen(nullptr, [&](const OrganisationModel &o) { names << o.name; });
    // The first profile arrives without a tick. Waiting for it gives the later polls something to
    // be compared with.
    ASSERT_TRUE(testsupport::waitUntil([&] { return names.size() == 1; }));
    const auto tickAndSettle = [&] {
        // The count is taken before the tick, so the wait below can only be ended by a request
        // made after it.
        const qsizetype before = m_server.requests().size();
        tick();
        EXPECT_TRUE(testsupport::waitUntil([&] { return m_server.requests().size() > before; }));
        // The server has recorded the request before the client has handled the answer. The short
        // wait lets a wrong emission arrive before the caller checks.
        QTest::qWait(50);
    };
    tickAndSettle(); // the same answer: nothing
    EXPECT_EQ(names.size(), 1);
    Json renamed = Json::parse(organisationProfileJson);
    renamed["name"] = "Rose Care Ltd";
    current = QByteArray::fromStdString(renamed.dump());
    tickAndSettle();
    // Answers are read in order: once the renamed one has been heard, a wrongly heard repeat of the first
    // would stand between them, however late the machine got to it.
    EXPECT_TRUE(testsupport::waitUntil([&] { return names.size() >= 2; }));
    EXPECT_EQ(names, (QStringList{u"Rose Care"_s, u"Rose Care Ltd"_s}));
}

// The fallback is for an empty list from the server. As soon as one pattern is served, the
// built-in pair stays out.
TEST_F(RotaApiOrganisationTest, PatternsFallBackToTheBuiltInPairOnlyWhenTheServerHasNone)
{
    answerAll("[]");
    const QList<ShiftPattern> fallback = runTask(api().sites.getShiftPatternsWithFallback());
    ASSERT_EQ(fallback.size(), 2);
    // Each row is id, name, start and end. The first shift ends at 14:00, where the second begins.
    const std::vector<std::array<QString, 4>> expected = {{u"am"_s, u"AM"_s, u"08:00"_s, u"14:00"_s},
                                                          {u"pm"_s, u"PM"_s, u"14:00"_s, u"20:00"_s}};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(fallback[i].id(), expected[i][0]);
        EXPECT_EQ(fallback[i].name(), expected[i][1]);
        EXPECT_EQ(fallback[i].startTime(), expected[i][2]);
        EXPECT_EQ(fallback[i].endTime(), expected[i][3]);
        EXPECT_EQ(fallback[i].colorValue(), 0xFFE0F2F1);
        EXPECT_EQ(fallback[i].shiftType(), u"standard"_s);
    }
    // One request in total means the list was fetched and the pair was made locally, with no POST
    // to store it.
    EXPECT_EQ(m_server.requests().size(), 1); // nothing written

    const QByteArray one =
        R"([{"id":"p1","name":"Late","start_time":"14:00","end_time":"22:00","color_value":1,"shift_type":"standard"}])";
    answerAll(one);
    const QList<ShiftPattern> served = runTask(api().sites.getShiftPatternsWithFallback());
    // A single served pattern comes back alone, not joined by the built-in two.
    ASSERT_EQ(served.size(), 1);
    EXPECT_EQ(served[0].id(), u"p1"_s);

    // The reply says "sleep_in" while the pattern being sent says "standard", so the body check
    // below cannot pass by picking up the reply.
    answerAll(
        R"({"id":"p1","name":"Late","start_time":"14:00","end_time":"22:00","color_value":1,"shift_type":"sleep_in"})");
    runTask(api().sites.updateShiftPattern(served[0]));
    EXPECT_EQ(last().target, "/v1/ostrail/admin/shift-patterns/p1");
    // The id travels in the path and is left out of the body.
    EXPECT_EQ(lastBody().dump(),
              R"({"name":"Late","start_time":"14:00","end_time":"22:00","color_value":1,"shift_type":"standard"})");
}

// Creating and changing a site both leave out what was not given. Coordinates are a pair, and a
// change with just one of them is refused on the client.
TEST_F(RotaApiOrganisationTest, SiteBodiesCarryOnlyWhatIsGivenAndAHalfPairNeverLeaves)
{
    // Create and update both read a site from the reply, so it has to be a complete record. Its
    // coordinates differ from those sent, which keeps the request checks independent of it.
    const QByteArray site =
        R"({"id":"s1","name":"N","address":"A","timezone":"Europe/London","latitude":1,"longitude":2,
        "geofence_radius_meters":null,"sector":null,"is_default":false,"address_set":true,"coordinates_set":true,"needs_setup":false})";
    answerAll(site);
    runTask(api().sites.createSite(u"N"_s, u"A"_s, u"Europe/London"_s, 1.5, 2.5));
    // Without a radius and a sector, their keys are absent, not null.
    EXPECT_EQ(lastBody().dump(),
              R"({"name":"N","address":"A","timezone":"Europe/London","latitude":1.5,"longitude":2.5})");
    runTask(api().sites.createSite(u"N"_s, u"A"_s, u"Europe/London"_s, 1.5, 2.5, 50, u"care"_s));
    EXPECT_EQ(lastBody().dump(),
              R"({"name":"N","address":"A","timezone":"Europe/London","latitude":1.5,"longitude":2.5,)"
              R"("geofence_radius_meters":50,"sector":"care"})");

    struct Case
    {
        SiteChange change;
        const char *body;
    };
    // Values and clear flags are set together to show that the flag wins. The two clears differ on
    // the wire: the radius goes out as null, the sector as an empty string.
    SiteChange clearing;
    clearing.geofenceRadiusMeters = 50;
    clearing.clearRadius = true;
    clearing.sector = u"retail"_s;
    clearing.clearSector = true;
    // Coordinates are floating point, so 3 and 4 are written as 3.0 and 4.0 in the expected text.
    SiteChange moved;
    moved.name = u"North"_s;
    moved.latitude = 3;
    moved.longitude = 4;
    const std::vector<Case> cases = {
        {SiteChange{}, "{}"},
        {clearing, R"({"geofence_radius_meters":null,"sector":""})"},
        {moved, R"({"name":"North","latitude":3.0,"longitude":4.0})"},
    };
    for (const Case &c : cases) {
        runTask(api().sites.updateSite(u"s1"_s, c.change));
        EXPECT_EQ(lastBody().dump(), c.body);
    }
    // Taken before the refused call, so an equal count afterwards proves that no request went out.
    const qsizetype sent = m_server.requests().size();
    SiteChange half;
    half.latitude = 3;
    // The exception is std::invalid_argument, not one of the API's own errors, because no answer
    // is involved.
    EXPECT_THROW(runTask(api().sites.updateSite(u"s1"_s, half)), std::invalid_argument);
    EXPECT_EQ(m_server.requests().size(), sent);
}

// The check returns no message when the value is accepted. Both ends count as valid: 0 and 1440
// pass, -1 and 1441 do not. A missing number gets a message of its own.
TEST(RotaApiSitesChecks, BreakMinutes)
{
    const std::vector<std::pair<std::optional<qint64>, std::optional<QString>>> cases = {
        {0, std::nullopt},
        {1440, std::nullopt},
        {-1, breakMinutesRangeError(-1)},
        {1441, breakMinutesRangeError(1441)},
        {std::nullopt, u"Enter a whole number of minutes, or leave blank for no break."_s},
    };
    for (const auto &[minutes, message] : cases)
        EXPECT_EQ(RotaApiSites::validateBreakMinutes(minutes), message);
    // The table builds its expected texts with the same function the check may use, so the wording
    // is pinned here separately. Just the start is compared, leaving the end of the sentence free.
    EXPECT_TRUE(breakMinutesRangeError(1441).startsWith(
        u"A shift break of 1441 minutes is not allowed — it must be between 0 and 1440"_s));
}

TEST(OrganisationSettingsRecords, ComplianceSettingsAndTheirPatch)
{
    // The amber threshold, the disclaimer and the defaults basis are left out, which makes this
    // the base for showing what may be missing.
    const Json base = {{"organisation_id", "o"},
                       {"notice_threshold_hours", 167.9},
                       {"gh_reference_period_weeks", 12},
                       {"gh_low_hours_threshold", 10},
                       {"wtr_reference_period_weeks", 17}};
    const ComplianceSettings s = ComplianceSettings::fromJson(base);
    // The fraction is cut off, not rounded: 167.9 gives 167.
    EXPECT_EQ(s.noticeThresholdHours, 167);
    EXPECT_EQ(s.noticeAmberThresholdHours, std::nullopt);
    // An absent disclaimer takes the default text, whereas an empty one, tested next, is kept as
    // empty.
    EXPECT_EQ(s.disclaimer, ComplianceSettings::defaultDisclaimer());
    Json emptyDisclaimer = base;
    emptyDisclaimer["disclaimer"] = "";
    EXPECT_EQ(ComplianceSettings::fromJson(emptyDisclaimer).disclaimer, QString());
    // A fresh copy loses one key per round, so each failure is due to that key alone.
    for (const char *key : {"organisation_id", "notice_threshold_hours", "gh_low_hours_threshold"}) {
        Json missing = base;
        missing.erase(key);
        EXPECT_THROW(ComplianceSettings::fromJson(missing), RecordTypeError) << key;
    }
    Json wrong = base;
    // This key may be absent, but when it is present with the wrong type the whole record is
    // refused.
    wrong["defaults_basis"] = 3;
    EXPECT_THROW(ComplianceSettings::fromJson(wrong), RecordTypeError);

    // The starting point for the diffs: notice 168, amber 200, reference weeks 12, low hours 10,
    // and 17 weeks for the last argument.
    ComplianceSettings current = s;
    current.noticeThresholdHours = 168;
    current.noticeAmberThresholdHours = 200;
    // A diff holds just the values that differ from the current ones. Amber going from 200 to
    // nothing is a change and is sent as null, while 10.0 against 10 is none.
    const std::vector<std::pair<ComplianceSettingsPatch, std::string>> cases = {
        {ComplianceSettingsPatch::diff(current, 168, 200, 12, 10.0, 17), "{}"},
        {ComplianceSettingsPatch::diff(current, 168, std::nullopt, 12, 10, 17),
         R"({"notice_amber_threshold_hours":null})"},
        {ComplianceSettingsPatch::diff(current, 72, 200, 12, 10, 26),
         R"({"notice_threshold_hours":72,"wtr_reference_period_weeks":26})"},
        {ComplianceSettingsPatch::diff(current, 168, 200, 26, 7.5, 17),
         R"({"gh_reference_period_weeks":26,"gh_low_hours_threshold":7.5})"},
    };
    for (const auto &[patch, body] : cases)
        EXPECT_EQ(patch.toJson().dump(), body);
    EXPECT_TRUE(ComplianceSettingsPatch::diff(current, 168, 200, 12, 10, 17).isEmpty());
    // Setters can also fill a patch directly, without a diff against current settings. A key keeps
    // the place of its first set, so the 52 stays ahead of the 72 although it was set last.
    ComplianceSettingsPatch reset;
    reset.setWtrReferencePeriodWeeks(26);
    reset.setNoticeThresholdHours(72);
    reset.setWtrReferencePeriodWeeks(52); // replaced in place
    EXPECT_EQ(reset.toJson().dump(), R"({"wtr_reference_period_weeks":52,"notice_threshold_hours":72})");
}

// The keys differ in strictness: some take a default when absent or null, and others refuse null.
// Changing how one key is read therefore must not be copied to its neighbours.
TEST(OrganisationSettingsRecords, FeatureTogglesReadStrictlyAndWriteAllFifteenKeys)
{
    const OrgFeatureToggles defaults;
    const Json written = defaults.toJson();
    EXPECT_EQ(written.size(), 15u);
    EXPECT_EQ(written.begin().key(), "checkin_enabled");
    // Writing and reading back gives an equal record, so no toggle is lost on the way.
    EXPECT_EQ(OrgFeatureToggles::fromJson(written), defaults);
    // Four keys are removed and a fifth is set to null. Since the written values were the
    // defaults, an equal result shows that the gaps were filled with those.
    Json lenient = written;
    for (const char *key :
         {"checkin_enabled", "handover_enabled", "notes_window_enforced", "no_show_threshold_minutes"})
        lenient.erase(key);
    lenient["checkin_enforce_geofence"] = nullptr;
    EXPECT_EQ(OrgFeatureToggles::fromJson(lenient), defaults);
    Json truncated = written;
    // This number drops its fraction, 45.9 to 45, while the early tolerance below refuses 5.5.
    truncated["no_show_threshold_minutes"] = 45.9;
    EXPECT_EQ(OrgFeatureToggles::fromJson(truncated).noShowThresholdMinutes, 45);
    // Null, a fraction and text in place of a number or a switch. Each is put into an otherwise
    // good record, so the named key is the sole cause.
    const std::vector<std::pair<const char *, Json>> refused = {{"timesheets_enabled", nullptr},
                                                                {"checkin_early_tolerance_minutes", 5.5},
                                                                {"handover_enabled", "yes"},
                                                                {"geofence_checkin_enabled", Json()},
                                                                {"no_show_threshold_minutes", "30"}};
    for (const auto &[key, value] : refused) {
        Json bad = written;
        bad[key] = value;
        EXPECT_THROW(OrgFeatureToggles::fromJson(bad), RecordTypeError) << key;
    }
}

TEST(OrganisationSettingsRecords, TravelTimeReportAndPence)
{
    // Gross pay is null on purpose: it is the amount that may be unknown in an otherwise complete
    // row.
    const Json row = {{"timesheet_period_id", "t"},
                      {"staff_id", "s"},
                      {"staff_name", "Ann"},
                      {"staff_has_date_of_birth", true},
                      {"period_start", "2026-01-05"},
                      {"period_end", "2026-01-11"},
                      {"payable_minutes", 600},
                      {"travel_minutes", 60},
                      {"total_minutes", 660},
                      {"gross_pay_pence", nullptr},
                      {"average_hourly_rate_pence", 1150},
                      {"under_nmw", true}};
    const Json report = {{"from_date", "2026-01-01"},
                         {"to_date", "2026-01-31"},
                         {"rows", Json::array({row})},
                         {"staff_missing_date_of_birth", Json::array({{{"staff_id", "s2"}, {"full_name", "Bo"}}})},
                         {"rate_basis", nullptr}};
    const TravelTimeNmwReport read = TravelTimeNmwReport::fromJson(report);
    ASSERT_EQ(read.rows.size(), 1);
    EXPECT_EQ(read.rows[0].grossPayPence, std::nullopt);
    // The average is read as floating point, so the whole number 1150 in the JSON is accepted and
    // compared as 1150.0.
    EXPECT_EQ(read.rows[0].averageHourlyRatePence, 1150.0);
    // The single row has "under_nmw" set to true, so it is returned as a breach.
    EXPECT_EQ(read.breaches().size(), 1);
    EXPECT_EQ(read.staffMissingDateOfBirth[0].fullName, u"Bo"_s);
    EXPECT_EQ(read.rateBasis, QString());
    Json noRows = report;
    // A report without rows reads as an empty one. The site travel times answer is stricter and
    // fails when its rows are missing.
    noRows.erase("rows");
    EXPECT_TRUE(TravelTimeNmwReport::fromJson(noRows).rows.isEmpty());
    // Three ways to fail: a row that is not an object, minutes written as 30.0 where a JSON
    // integer is needed, and a missing end date. Each lambda is called at once and returns its own
    // altered copy of the report.
    const std::vector<Json> failing = {[&] {
                                           Json j = report;
                                           j["rows"] = Json::array({"text"});
                                           return j;
                                       }(),
                                       [&] {
                                           Json j = report;
                                           j["rows"][0]["payable_minutes"] = 30.0;
                                           return j;
                                       }(),
                                       [&] {
                                           Json j = report;
                                           j.erase("to_date");
                                           return j;
                                       }()};
    for (const Json &j : failing)
        EXPECT_ANY_THROW(TravelTimeNmwReport::fromJson(j)) << j.dump();

    // Pence are padded to two digits, so 5 gives £0.05. The minus sign goes before the pound sign,
    // thousands are not grouped, and an unknown amount is a dash, which keeps it distinct from
    // £0.00.
    const std::vector<std::pair<std::optional<qint64>, QString>> pence = {{0, u"£0.00"_s},     {5, u"£0.05"_s},
                                                                          {1050, u"£10.50"_s}, {123456, u"£1234.56"_s},
                                                                          {-250, u"-£2.50"_s}, {std::nullopt, u"—"_s}};
    for (const auto &[amount, text] : pence)
        EXPECT_EQ(formatPence(amount), text);
}

TEST(OrganisationSettingsRecords, RegistrationNeverFailsOnItsStatus)
{
    // Matching is by exact case, so "STALE" is not "stale". Unknown text, a number and null all
    // end as unavailable instead of throwing.
    const std::vector<std::pair<Json, CqcRegistrationStatus>> statuses = {
        {"available", CqcRegistrationStatus::available}, {"not_configured", CqcRegistrationStatus::notConfigured},
        {"stale", CqcRegistrationStatus::stale},         {"STALE", CqcRegistrationStatus::unavailable},
        {7, CqcRegistrationStatus::unavailable},         {nullptr, CqcRegistrationStatus::unavailable}};
    for (const auto &[status, expected] : statuses)
        EXPECT_EQ(CqcRegistration::fromJson(Json{{"status", status}}).status, expected) << status.dump();
    // The stray 3 among the locations is skipped and the object beside it is kept, leaving one
    // location.
    const CqcRegistration reg =
        CqcRegistration::fromJson(Json{{"status", "available"},
                                       {"locations", Json::array({3, {{"name", "Rose House"}}})},
                                       {"fetched_at", "2026-01-05T10:00:00+01:00"}});
    ASSERT_EQ(reg.locations.size(), 1);
    EXPECT_EQ(reg.locations[0].name, u"Rose House"_s);
    EXPECT_EQ(reg.fetchedAt->timeSpec(), Qt::UTC);
    // Times are converted to UTC on reading: 10:00 at +01:00 becomes 09:00.
    EXPECT_EQ(reg.fetchedAt->time().hour(), 9);
    // Leniency stops at the list itself. A bad entry is skipped, but text in place of the list is
    // an error.
    EXPECT_THROW(CqcRegistration::fromJson(Json{{"locations", "x"}}), RecordTypeError);
    // The narrative text alone is not enough for this record, so a partial answer is refused.
    EXPECT_THROW(CqcNarrativeResponse::fromJson(Json{{"narrative", "x"}}), RecordError);
}

} // namespace TAVRIN_UNIT
} // namespace
