// The rota operations on the wire (scripted server): rows grouped into slot ids by publication, the draft
// items a save sends (and the refusals raised before sending), the checks' paths and guards, the live-in
// agreements, and the readers of the pre-publish records with the report built from them.
#include "app/models/employee_model.h"
#include "app/models/organisation/organisation_settings.h"
#include "app/models/record_error.h"
#include "app/models/rota/live_in_agreement.h"
#include "app/models/rota/pre_publish_checks.h"
#include "app/models/service_user_model.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_rota.h"
#include "app/services/rota_api/rota_api_service.h"
#include "platform/stores/memory_protected_store.h"
#include "tests/services/rota_api/rota_api_test_support.h"
#include "tests/support/record_builders.h"
#include "tests/support/qt_printers.h"

#include <QTimeZone>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using rotaapitest::jsonAnswer;
using rotaapitest::RecordedRequest;
using rotaapitest::runTask;
using rotaapitest::runVoidTask;

using Json = nlohmann::ordered_json;

// Answers staff resolves with "s-<employee id>" and client resolves with "site-<client id>".
std::optional<QByteArray> rotaResolve(const RecordedRequest &r)
{
    // A request without a body, such as a GET, yields a null value here, because parsing an empty
    // text would throw. The null is harmless: only the two resolve branches look inside the body.
    const Json body = r.body.isEmpty() ? Json() : Json::parse(r.body.toStdString());
    if (r.target.endsWith("/admin/staff/resolve")) {
        Json resolved = Json::array();
        // Each answer entry is built from the id in the request, so any employee a test asks for
        // resolves. The prefix keeps the two kinds of id apart: "e1" becomes "s-e1", and an
        // expectation that shows "s-e1" proves the mapping was applied.
        for (const Json &e : body["employees"])
            resolved.push_back({{"firestore_employee_id", e["firestore_employee_id"]},
                                {"staff_id", "s-" + e["firestore_employee_id"].get<std::string>()},
                                {"site", nullptr}});
        return jsonAnswer(200, QByteArray::fromStdString(Json{{"resolved", resolved}}.dump()));
    }
    if (r.target.endsWith("/admin/clients/resolve")) {
        Json resolved = Json::array();
        for (const Json &c : body["clients"])
            resolved.push_back({{"firestore_client_id", c["firestore_client_id"]},
                                {"site_id", "site-" + c["firestore_client_id"].get<std::string>()},
                                {"warnings", Json::array()}});
        return jsonAnswer(200, QByteArray::fromStdString(Json{{"resolved", resolved}}.dump()));
    }
    // An empty result means that this was not a resolve call, and the calling responder must
    // supply the answer itself.
    return std::nullopt;
}

EmployeeModel employee(const QString &id)
{
    return testsupport::employee(id);
}

// Builds one rota row as the server would list it. A null `publishedAt` stands for a row that was
// never published. The state, the hours and the integer break are fixed, so a test that needs a
// cancelled, incomplete or mistyped row changes its own copy afterwards.
Json row(const char *id, const char *date, const char *pattern, const char *staff, Json publishedAt = nullptr)
{
    return Json{{"id", id},
                {"date", date},
                {"shift_pattern_id", pattern},
                {"staff_id", staff},
                {"state", "scheduled"},
                {"published_at", publishedAt},
                {"start_time", "08:00"},
                {"end_time", "16:00"},
                {"break_minutes", 0}};
}

class RotaApiRotaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The store is installed through a static call, not handed to the service, so it goes in
        // before the service is built and has to be taken out again in TearDown; otherwise it
        // would outlive this test.
        ProtectedStore::install(std::make_unique<MemoryProtectedStore>());
        m_service = std::make_unique<RotaApiService>(m_server.baseUrl());
        m_api = std::make_unique<RotaApiRota>(m_service.get());
    }
    void TearDown() override
    {
        // The rota object was built on the raw service pointer, so it goes first, then the
        // service, and the store last, once neither of its possible users is left.
        m_api.reset();
        m_service.reset();
        ProtectedStore::install(nullptr);
    }

    /// Resolves as above; other requests get `body` (status 200 unless given).
    void answerAll(const Json &body, int status = 200)
    {
        // The text is made once and copied into the responder, which runs later, when the caller's
        // `body` may already be gone. Each call replaces the previous responder, so the newest
        // answer applies to all requests that follow.
        const QByteArray text = QByteArray::fromStdString(body.dump());
        m_server.setResponder([=](const RecordedRequest &r) -> std::optional<QByteArray> {
            if (auto resolved = rotaResolve(r))
                return resolved;
            return jsonAnswer(status, text);
        });
    }
    // Teaches the service the staff ids for these employees through a real request to the scripted
    // server. It leaves the server answering an empty object, so a test that needs other data must
    // call answerAll afterwards, and request counts are only meaningful when taken after this
    // call.
    void resolve(const QStringList &ids)
    {
        answerAll(Json::object());
        QList<EmployeeModel> staff;
        for (const QString &id : ids)
            staff << employee(id);
        runVoidTask(m_service->resolveStaffIds(staff));
    }
    // Counts every recorded request, resolve calls included. Tests compare it before and after a
    // call, which shows both how many requests went out and that a refused call sent none.
    qsizetype sentCount() const { return m_server.requests().size(); }
    // Needs at least one recorded request, since taking the last element of an empty list is not
    // allowed.
    const RecordedRequest &last() const { return m_server.requests().last(); }
    Json lastBody() const { return Json::parse(last().body.toStdString()); }

    RotaApiRota &api() { return *m_api; }

    // The declaration order matters: the service is built from the server's address and the rota
    // object from the service, and C++ destroys members in reverse, so each one outlives whatever
    // depends on it.
    rotaapitest::ScriptedHttpServer m_server;
    std::unique_ptr<RotaApiService> m_service;
    std::unique_ptr<RotaApiRota> m_api;
};

// Slot ids carry no server row id, so rows that share a date and pattern are told apart only by
// position. The test feeds rows in a mixed order and checks which position each one gets, then
// reads the same rows through the shift id and slot time readers.
TEST_F(RotaApiRotaTest, RowsTakePositionsNewestPublishedFirstThenById)
{
    // e4 is resolved too, so the cancelled row further down is dropped because of its state and
    // not because its worker is unknown to the service.
    resolve({u"e1"_s, u"e2"_s, u"e3"_s, u"e4"_s});
    // This row has the newest publication time of its day, 13:00. If cancelled rows were counted
    // it would take the unsuffixed slot and push e3 to "_1", so the expected ids below also prove
    // that it holds no position.
    Json cancelled = row("x0", "2025-03-03", "p", "s-e4", "2025-03-01T13:00:00Z");
    cancelled["state"] = "cancelled";
    // Here the key is missing altogether, not null. The read must still succeed and give the row
    // no entry.
    Json noStaff = row("x1", "2025-03-03", "p", "s-e4");
    noStaff.erase("staff_id");
    // On 3 March the order is r12 (12:00), r10 (10:00), then rnone, since unpublished rows come
    // last. On 4 March b2 and a1 share 09:00, so the id decides and a1 goes first although b2 is
    // listed first; the unpublished u1 follows them.
    const Json rows = Json::array(
        {row("r10", "2025-03-03", "p", "s-e1", "2025-03-01T10:00:00Z"), row("rnone", "2025-03-03", "p", "s-e2"),
         cancelled, noStaff, row("r12", "2025-03-03", "p", "s-e3", "2025-03-01T12:00:00Z"),
         row("b2", "2025-03-04", "p_x", "s-e1", "2025-03-01T09:00:00Z"),
         row("a1", "2025-03-04", "p_x", "s-e2", "2025-03-01T09:00:00Z"), row("u1", "2025-03-04", "p_x", "s-unknown")});
    answerAll(rows);
    const auto rota = runTask(api().getRota(u"c1"_s, u"site 1"_s, QDate(2025, 3, 3), QDate(2025, 3, 4),
                                            {employee(u"e1"_s), employee(u"e2"_s), employee(u"e3"_s)}, true));
    // The space in the site id must be percent-encoded, as it is part of the path. The last
    // argument of getRota turns up as the draft flag.
    EXPECT_EQ(last().target, "/v1/ostrail/admin/rota/site%201?from_date=2025-03-03&to_date=2025-03-04&draft=true");
    // The first position has no suffix and the second is "_1", so three rows end at "_2". The
    // pattern "p_x" contains an underscore itself, which makes "p_x_1" mean pattern "p_x" at
    // position 1.
    const std::vector<std::pair<QString, QString>> expected = {{u"c1_2025-03-03_p"_s, u"e3"_s},
                                                               {u"c1_2025-03-03_p_1"_s, u"e1"_s},
                                                               {u"c1_2025-03-03_p_2"_s, u"e2"_s},
                                                               {u"c1_2025-03-04_p_x"_s, u"e2"_s},
                                                               {u"c1_2025-03-04_p_x_1"_s, u"e1"_s}};
    // Eight rows go in and five come out: the cancelled row, the one without staff and the one for
    // "s-unknown" have no entry.
    ASSERT_EQ(rota.size(), static_cast<qsizetype>(expected.size())) << "the unknown worker's slot is left out";
    // Entries are compared by index, so the order of the result is checked along with its content.
    for (qsizetype i = 0; i < rota.size(); ++i) {
        EXPECT_EQ(rota.entries()[i].first, expected[static_cast<size_t>(i)].first);
        EXPECT_EQ(rota.entries()[i].second.id(), expected[static_cast<size_t>(i)].second);
    }

    // This reader takes neither employees nor a draft flag. It asks for the published rota and
    // maps each slot id to the server's row id, which is why a row with an unknown worker can
    // still appear in it.
    const auto ids = runTask(api().getRotaShiftIds(u"c1"_s, u"site-1"_s, QDate(2025, 3, 3), QDate(2025, 3, 4)));
    EXPECT_TRUE(last().target.endsWith("&draft=false"));
    EXPECT_EQ(*ids.find(u"c1_2025-03-04_p_x_2"_s), u"u1"_s) << "the unknown worker still holds a position";
    const auto times =
        runTask(api().getRotaSlotTimes(u"c1"_s, u"site-1"_s, QDate(2025, 3, 3), QDate(2025, 3, 4), false));
    EXPECT_EQ(*times.find(u"c1_2025-03-03_p"_s), (RotaSlotTimes{u"08:00"_s, u"16:00"_s}));

    // Shapes: an object is refused by the rota readers and empties the slot times; a mistyped row fails.
    answerAll(Json::object());
    // Without the failure line inside the block, a call that throws nothing would pass unnoticed.
    // The message must name both the kind of response and the JSON type that arrived.
    try {
        runTask(api().getRota(u"c1"_s, u"site-1"_s, QDate(2025, 3, 3), QDate(2025, 3, 3), {}, false));
        ADD_FAILURE() << "no error";
    } catch (const RotaApiStateError &e) {
        EXPECT_STREQ(e.what(), "Expected a JSON array in the broker's \"rota\" response, got: object");
    }
    // The same object that getRota refuses counts as "no times" here, so callers of the slot times
    // cannot tell a wrongly shaped answer from an empty rota.
    EXPECT_TRUE(
        runTask(api().getRotaSlotTimes(u"c1"_s, u"site-1"_s, QDate(2025, 3, 3), QDate(2025, 3, 3), true)).isEmpty());
    // A text "30" is not converted to a number. The slot times expected above hold only a start
    // and an end, yet a mistyped break still fails the whole read, so the row is checked beyond
    // the fields that are returned.
    Json badBreak = row("r", "2025-03-03", "p", "s-e1");
    badBreak["break_minutes"] = "30";
    answerAll(Json::array({badBreak}));
    EXPECT_THROW(runTask(api().getRotaSlotTimes(u"c1"_s, u"site-1"_s, QDate(2025, 3, 3), QDate(2025, 3, 3), true)),
                 RecordTypeError);
}

// The first half follows a mixed set of assignments into the request body. The second half checks
// that a bad break, pattern, date or employee raises an error while the request count stays the
// same.
TEST_F(RotaApiRotaTest, ASaveSendsTheClientsAssignmentsInRangeOrRefusesBeforeSending)
{
    resolve({u"e1"_s, u"e2"_s});
    // Only two of these six reach the server for client c1 on 3 March: "p" and "night_shift_2".
    // The others drop out without an error, for an empty slot, another client, a day outside the
    // range, and an id with too few pieces to hold a date.
    RotaApiRota::Assignments assignments;
    assignments.insert(u"c1_2025-03-03_p"_s, employee(u"e1"_s));
    assignments.insert(u"c1_2025-03-03_p_1"_s, std::nullopt);
    assignments.insert(u"c2_2025-03-03_p"_s, employee(u"e2"_s));
    assignments.insert(u"c1_2025-03-03_night_shift_2"_s, employee(u"e2"_s));
    assignments.insert(u"c1_2025-03-04_p"_s, employee(u"e2"_s));
    assignments.insert(u"c1_bad"_s, employee(u"e2"_s));
    RotaSlotMap<QString> overrides;
    // Overrides are keyed by the full slot id, position included, whereas breaks are keyed by
    // pattern and so apply to every position of it.
    overrides.insert(u"c1_2025-03-03_night_shift_2"_s, u"sleep_in"_s);
    // 1440 minutes is the highest break accepted; the refusals below start at 1441.
    const QHash<QString, int> breaks = {{u"p"_s, 30}, {u"night_shift"_s, 1440}};

    answerAll(Json::object());
    const qsizetype before = sentCount();
    runVoidTask(
        api().saveRota(u"c1"_s, u"site-1"_s, QDate(2025, 3, 3), QDate(2025, 3, 3), assignments, breaks, overrides));
    // One request only: the employees were resolved beforehand, so the save has no need to ask for
    // their ids.
    ASSERT_EQ(sentCount(), before + 1);
    EXPECT_EQ(last().method, "PUT");
    EXPECT_EQ(last().target, "/v1/ostrail/admin/rota/site-1?from_date=2025-03-03&to_date=2025-03-03");
    // The comparison is on the exact text, so key order counts. "c1_2025-03-03_night_shift_2" is
    // split into the date and "night_shift", with the position removed, and "shift_type" is added
    // only to the item that has an override. Role and notes are sent as null, not left out.
    EXPECT_EQ(
        last().body.toStdString(),
        R"({"shifts":[{"date":"2025-03-03","shift_pattern_id":"p","staff_id":"s-e1","role":null,"notes":null,"break_minutes":30},)"
        R"({"date":"2025-03-03","shift_pattern_id":"night_shift","staff_id":"s-e2","role":null,"notes":null,"break_minutes":1440,"shift_type":"sleep_in"}]})");

    // A range before the slot's day sends an empty list; the day itself is inside a one-day range.
    runVoidTask(
        api().saveRota(u"c1"_s, u"site-1"_s, QDate(2025, 3, 1), QDate(2025, 3, 2), assignments, breaks, overrides));
    // An empty list is still sent as a save and not skipped, because the slots of 3 and 4 March
    // both lie after this range.
    EXPECT_EQ(lastBody(), (Json{{"shifts", Json::array()}}));

    // One refused save: the breaks and the slot that provoke it, and the full text the user is
    // shown.
    struct Refusal
    {
        const char *what;
        QHash<QString, int> breaks;
        QString slot;
        QString detail;
    };
    // The first two cases sit just outside the limits, at 1441 and -1. The third uses the pattern
    // "am" with no breaks at all. Missing breaks are not the cause there, since the day-by-day
    // test saves pattern "p" with an empty break map.
    const std::vector<Refusal> refusals = {
        {"break over a day",
         {{u"p"_s, 1441}},
         u"c1_2025-03-03_p"_s,
         u"A shift break of 1441 minutes is not allowed — it must be between 0 and 1440 minutes (24 hours). Fix the "
         u"break on the shift in Settings > Configure Shifts."_s},
        {"negative break",
         {{u"p"_s, -1}},
         u"c1_2025-03-03_p"_s,
         u"A shift break of -1 minutes is not allowed — it must be between 0 and 1440 minutes (24 hours). Fix the "
         u"break on the shift in Settings > Configure Shifts."_s},
        {"built-in pattern",
         {},
         u"c1_2025-03-03_am"_s,
         u"This organisation has no shift patterns configured yet, so the rota cannot be saved. Add at least one shift "
         u"(for example AM and PM) in Settings > Configure Shifts, then rebuild and save the rota."_s},
    };
    for (const Refusal &r : refusals) {
        RotaApiRota::Assignments one;
        // A second slot with the pattern "p" travels with the refused one. In the "am" case this
        // slot would be acceptable by itself, so the unchanged request count shows that one bad
        // item stops the whole save.
        one.insert(u"c1_2025-03-03_p_1"_s, employee(u"e2"_s));
        one.insert(r.slot, employee(u"e1"_s));
        const qsizetype sent = sentCount();
        try {
            runVoidTask(api().saveRota(u"c1"_s, u"site-1"_s, QDate(2025, 3, 3), QDate(2025, 3, 3), one, r.breaks));
            ADD_FAILURE() << r.what;
        } catch (const RotaApiException &e) {
            // The error is raised locally, but it carries status 400 and a detail like a refusal
            // from the server, so callers can handle both in one place.
            EXPECT_EQ(e.statusCode(), 400) << r.what;
            EXPECT_EQ(e.detail(), r.detail) << r.what;
        }
        EXPECT_EQ(sentCount(), sent) << r.what << ": nothing sent";
    }
    // A date piece that is no date is a format error; an unresolved employee stops the save too.
    RotaApiRota::Assignments badDate;
    // This id has enough pieces, so "Mon" is read as a date and fails. Compare "c1_bad" above,
    // which is too short to be a slot id and is passed over silently.
    badDate.insert(u"c1_Mon_p"_s, employee(u"e1"_s));
    EXPECT_THROW(runVoidTask(api().saveRota(u"c1"_s, u"site-1"_s, QDate(2025, 3, 3), QDate(2025, 3, 3), badDate, {})),
                 RecordFormatError);
    RotaApiRota::Assignments stranger;
    // e9 was never resolved in this test, so there is no staff id to send. Dropping the slot
    // instead would save a rota with a worker missing.
    stranger.insert(u"c1_2025-03-03_p"_s, employee(u"e9"_s));
    EXPECT_THROW(runVoidTask(api().saveRota(u"c1"_s, u"site-1"_s, QDate(2025, 3, 3), QDate(2025, 3, 3), stranger, {})),
                 RotaApiStateError);
}

// Saving by days sends one request per listed day, each with that day as both ends of its range.
// The overrides for all days are passed in together and must reach only the day they belong to.
TEST_F(RotaApiRotaTest, SavingDayByDayKeepsTheOverridesAndFanOutsStartNothingForNoClients)
{
    resolve({u"e1"_s});
    RotaApiRota::Assignments assignments;
    assignments.insert(u"c1_2025-03-03_p"_s, employee(u"e1"_s));
    assignments.insert(u"c1_2025-03-04_p"_s, employee(u"e1"_s));
    RotaSlotMap<QString> overrides;
    overrides.insert(u"c1_2025-03-04_p"_s, u"live_in"_s);
    answerAll(Json::object());
    const qsizetype before = sentCount();
    // The days are given out of order, and the first request is for 4 March, so the given order is
    // kept and the days are not sorted.
    runVoidTask(api().saveRotaDaysViaApi(u"c1"_s, u"site-1"_s, {QDate(2025, 3, 4), QDate(2025, 3, 3)}, assignments, {},
                                         overrides));
    ASSERT_EQ(sentCount(), before + 2);
    const Json first = Json::parse(m_server.requests()[before].body.toStdString());
    EXPECT_EQ(m_server.requests()[before].target,
              "/v1/ostrail/admin/rota/site-1?from_date=2025-03-04&to_date=2025-03-04");
    EXPECT_EQ(first["shifts"][0]["shift_type"], "live_in");
    // The last request is for 3 March, whose slot has no override, so the key must be absent and
    // not null.
    EXPECT_FALSE(lastBody()["shifts"][0].contains("shift_type"));

    // With no clients there is nothing to read, and not even the employee passed in may cause a
    // resolve request.
    const qsizetype sent = sentCount();
    EXPECT_TRUE(
        runTask(api().getRotaForAllSites({}, QDate(2025, 3, 3), {employee(u"e1"_s)}, QDate(2025, 3, 9))).isEmpty());
    EXPECT_EQ(sentCount(), sent);
}

// Nothing is resolved beforehand here: the fan-out has to obtain the staff and site ids itself,
// which is why both responders try the resolve answer first.
TEST_F(RotaApiRotaTest, TheFanOutReadsEveryClientAndMergesInClientOrder)
{
    // Counts rota reads only, since resolve requests return before the increment. The responder
    // captures it by reference, so it must stay alive for as long as that responder is in use.
    int reads = 0;
    m_server.setResponder([&](const RecordedRequest &r) -> std::optional<QByteArray> {
        if (auto resolved = rotaResolve(r))
            return resolved;
        ++reads;
        EXPECT_TRUE(r.target.endsWith("&draft=false"));
        // Every client gets the same row, so the client id at the front of the slot id is all that
        // keeps the twenty entries apart in the merged result.
        return jsonAnswer(200, QByteArray::fromStdString(Json::array({row("id", "2025-03-03", "p", "s-e1")}).dump()));
    });
    QList<ServiceUserModel> clients;
    for (int i = 0; i < 20; ++i)
        clients << ServiceUserModel({.id = u"c"_s + QString::number(i), .name = u"Client"_s});
    const auto rota =
        runTask(api().getRotaForAllSites(clients, QDate(2025, 3, 3), {employee(u"e1"_s)}, QDate(2025, 3, 3)));
    EXPECT_EQ(reads, 20);
    ASSERT_EQ(rota.size(), 20);
    // Client order is the order of the list, not of the text: sorted as text, c10 would come
    // before c2 and this loop would fail.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(rota.entries()[i].first, u"c"_s + QString::number(i) + u"_2025-03-03_p"_s) << "client order";

    // One failing client fails the whole read.
    m_server.setResponder([&](const RecordedRequest &r) -> std::optional<QByteArray> {
        if (auto resolved = rotaResolve(r))
            return resolved;
        // "site-c7" matches exactly one of the twenty, because "site-c17" does not contain it. A
        // match on "site-c1" would also have hit c10 to c19.
        if (r.target.contains("site-c7"))
            return jsonAnswer(500, R"({"detail":"boom"})");
        return jsonAnswer(200, "[]");
    });
    EXPECT_THROW(runTask(api().getRotaForAllSites(clients, QDate(2025, 3, 3), {employee(u"e1"_s)}, QDate(2025, 3, 3))),
                 RotaApiException);
}

// Unlike the rota fan-out, which fails as a whole, these two operations finish the remaining
// clients and report the failures beside the successes.
TEST_F(RotaApiRotaTest, ChecksAndPublishesOfManyClientsListWhatFailedAndCarryOn)
{
    // One body serves both checks: it holds the notice threshold for one reader and the reference
    // period for the other, along with the fields they share.
    const auto check = [](const std::string &site, qint64 breaches) {
        return Json{{"site_id", site},
                    {"from_date", "2025-03-03"},
                    {"to_date", "2025-03-09"},
                    {"checked_at", "2025-03-01T09:00:00Z"},
                    {"notice_threshold_hours", 168},
                    {"breach_count", breaches},
                    {"warning_count", 0},
                    {"reference_period_weeks", 17}};
    };
    m_server.setResponder([&](const RecordedRequest &r) -> std::optional<QByteArray> {
        if (auto resolved = rotaResolve(r))
            return resolved;
        const std::string target = r.target.toStdString();
        // For c2 only the WTR check and the publish fail, while its notice check is answered
        // normally. That makes c2 a client with half of its checks done.
        if (target.find("site-c2/wtr-check") != std::string::npos
            || target.find("site-c2/publish") != std::string::npos)
            return jsonAnswer(500, R"({"detail":"boom"})");
        if (target.find("/publish") != std::string::npos)
            return jsonAnswer(200, R"({"published_count":4})");
        // Only c1 has breaches, two in each check; the other clients that get an answer report
        // none.
        return jsonAnswer(
            200, QByteArray::fromStdString(check("s", target.find("site-c1") != std::string::npos ? 2 : 0).dump()));
    });
    QList<ServiceUserModel> clients;
    for (const char *id : {"c0", "c1", "c2", "c3"})
        clients << ServiceUserModel(
            {.id = QString::fromLatin1(id), .name = id == std::string("c2") ? u"Zed"_s : u"Ash"_s});
    runTask(m_service->resolveClientIds(clients.mid(0, 3))); // c3 has no server id
    // c0 and c1 are the only clients counted. c2 is listed as unchecked, and its successful notice
    // check is left out of the report as well, so the size is 2 and not 3. The breach sums are 0 +
    // 2 for both kinds.
    const PrePublishCheckReport report = runTask(api().prePublishChecks(clients, QDate(2025, 3, 3), QDate(2025, 3, 9)));
    EXPECT_EQ(report.noticeChecks().size(), 2);
    EXPECT_EQ(report.noticeBreachCount(), 2);
    EXPECT_EQ(report.wtrBreachCount(), 2) << "both clients named Ash count";
    // "Ash" is c3, which has no server id, and "Zed" is c2. The names come sorted, since in client
    // order Zed would be first.
    EXPECT_EQ(report.uncheckedClients(), (QStringList{u"Ash"_s, u"Zed"_s}));
    EXPECT_TRUE(report.hasAnything());

    const QList<PublishRotaOutcome> outcomes =
        runTask(api().publishRotas(clients, QDate(2025, 3, 3), QDate(2025, 3, 9)));
    // There is one outcome per client in the order of the list, so a caller can match them by
    // index. Each holds either a result or a failure.
    ASSERT_EQ(outcomes.size(), 4);
    EXPECT_TRUE(outcomes[0].result && outcomes[1].result);
    EXPECT_TRUE(outcomes[2].failure && !outcomes[2].result);
    EXPECT_TRUE(outcomes[3].failure) << "no server id";
    EXPECT_EQ(outcomes[2].clientName, u"Zed"_s);
}

TEST_F(RotaApiRotaTest, ChecksPublishAndPreviewGoToTheirPathsAndGuardTheirAnswers)
{
    // Needed for the preview at the end, which turns the employee id e1 into "s-e1".
    resolve({u"e1"_s});
    const Json notice = {{"site_id", "site-1"},
                         {"from_date", "2025-03-03"},
                         {"to_date", "2025-03-09"},
                         {"checked_at", "2025-03-01T09:00:00Z"},
                         {"notice_threshold_hours", 48.0},
                         {"notice_amber_threshold_hours", nullptr},
                         {"breach_count", 1},
                         {"warning_count", 0},
                         {"shifts", Json::array({{{"shift_id", "x"},
                                                  {"staff_id", "s-e1"},
                                                  {"starts_at", "2025-07-01T08:00:00Z"},
                                                  {"notice_hours", 10.5},
                                                  {"band", "red"}}})},
                         {"disclaimer", ""}};
    answerAll(notice);
    const NoticeCheckResult n = runTask(api().getNoticeCheck(u"site-1"_s, QDate(2025, 3, 3), QDate(2025, 3, 9)));
    EXPECT_EQ(last().target, "/v1/ostrail/admin/rota/site-1/notice-check?from_date=2025-03-03&to_date=2025-03-09");
    EXPECT_EQ(n.noticeThresholdHours, 48);
    ASSERT_EQ(n.shifts.size(), 1);
    EXPECT_TRUE(n.shifts[0].isRed());
    // The reader may return the time in any zone, so it is converted before the comparison. On a
    // July date, a time wrongly taken as local would be off by an hour in a zone with summer time.
    EXPECT_EQ(n.shifts[0].startsAt.toUTC(), QDateTime(QDate(2025, 7, 1), QTime(8, 0), Qt::UTC));
    // An empty disclaimer that was sent stays empty; the default text is only for one that is
    // absent or null.
    EXPECT_EQ(n.disclaimer, QString());

    answerAll(Json{{"published_count", 3}});
    // The answer holds no evidence count, which is read as 0 and not as an error.
    EXPECT_EQ(runTask(api().publishRota(u"site-1"_s, QDate(2025, 3, 3), QDate(2025, 3, 9))).evidenceMissingCount, 0);
    EXPECT_EQ(last().method, "POST");
    // The post carries an empty JSON object and not an empty body; the dates travel in the query.
    EXPECT_EQ(last().body, "{}");
    EXPECT_EQ(last().target, "/v1/ostrail/admin/rota/site-1/publish?from_date=2025-03-03&to_date=2025-03-09");

    // Each call is paired with the words its error message must contain. The preview is given no
    // proposals and still gets as far as the answer check, so an empty list is sent to the server
    // and not short-cut.
    const std::vector<std::pair<std::function<void()>, const char *>> guarded = {
        {[&] { runTask(api().getWtrCheck(u"s"_s, QDate(2025, 3, 3), QDate(2025, 3, 3))); }, "WTR check"},
        {[&] { runTask(api().getNoticeCheck(u"s"_s, QDate(2025, 3, 3), QDate(2025, 3, 3))); }, "notice check"},
        {[&] { runTask(api().publishRota(u"s"_s, QDate(2025, 3, 3), QDate(2025, 3, 3))); }, "publish rota"},
        {[&] { runTask(api().previewNoticePeriods(u"s"_s, {})); }, "notice preview"},
        {[&] { runTask(api().getLiveInDailyMinutes(QDate(2025, 3, 3))); }, "live-in daily minutes"},
    };
    answerAll(Json::array());
    for (const auto &[call, word] : guarded) {
        try {
            call();
            ADD_FAILURE() << word;
        } catch (const RotaApiStateError &e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("Expected a JSON object in the broker's \"") + word + "\" response, got: array");
        }
    }

    // The answer has no "defaults_basis", which the preview reader must take as an empty text.
    answerAll(Json{{"checked_at", "2025-03-01T09:00:00Z"},
                   {"notice_threshold_hours", 168},
                   {"breach_count", 0},
                   {"warning_count", 1},
                   {"shifts", Json::array({{{"ref", "c1_2025-03-03_p_1"},
                                            {"staff_id", "s-e1"},
                                            {"starts_at", "2025-03-03T08:00:00Z"},
                                            {"notice_hours", 100},
                                            {"band", "amber"}}})}});
    const auto preview = runTask(api().previewNoticePeriods(
        u"site-1"_s, {NoticePreviewProposal(u"c1_2025-03-03_p_1"_s, QDate(2025, 3, 3), u"p"_s, u"e1"_s)}));
    // The proposal names an employee, but the request carries the staff id. The reference is sent
    // as given and comes back in the answer, which lets the caller match each shift to its slot.
    EXPECT_EQ(
        last().body.toStdString(),
        R"({"shifts":[{"ref":"c1_2025-03-03_p_1","date":"2025-03-03","shift_pattern_id":"p","staff_id":"s-e1"}]})");
    ASSERT_EQ(preview.shifts.size(), 1);
    EXPECT_EQ(preview.shifts[0].ref, u"c1_2025-03-03_p_1"_s);
    EXPECT_TRUE(preview.shifts[0].isShortNotice());
    EXPECT_EQ(preview.defaultsBasis, QString());
    const qsizetype sent = sentCount();
    // An employee without a staff id stops the preview before any request, as it stops a save.
    EXPECT_THROW(runTask(api().previewNoticePeriods(
                     u"site-1"_s, {NoticePreviewProposal(u"r"_s, QDate(2025, 3, 3), u"p"_s, u"unknown"_s)})),
                 RotaApiStateError);
    EXPECT_EQ(sentCount(), sent);
}

TEST_F(RotaApiRotaTest, LiveInAgreementsAndTheDailyMinutes)
{
    // Entries are judged one by one: "x" is not a number and is dropped, and 450.9 is cut to 450,
    // not rounded to 451.
    answerAll(Json{{"on", "2025-03-03"}, {"agreed_daily_minutes", {{"s1", 480}, {"s2", "x"}, {"s3", 450.9}}}});
    const auto minutes = runTask(api().getLiveInDailyMinutes(QDate(2025, 3, 3)));
    EXPECT_EQ(last().target, "/v1/ostrail/admin/live-in-agreements/daily-minutes?on=2025-03-03");
    EXPECT_EQ(minutes, (QHash<QString, qint64>{{u"s1"_s, 480}, {u"s3"_s, 450}}));
    // A map of the wrong shape inside a proper object gives an empty result, while an answer that
    // is itself an array raises an error, as the guarded calls in the previous test show.
    answerAll(Json{{"agreed_daily_minutes", Json::array()}});
    EXPECT_TRUE(runTask(api().getLiveInDailyMinutes(QDate(2025, 3, 3))).isEmpty());

    const Json agreement = {{"id", "a1"},
                            {"staff_id", "emp-1"},
                            {"agreed_daily_minutes", 450},
                            {"agreed_on", "2025-01-01"},
                            {"effective_from", "2025-01-06"},
                            {"effective_to", nullptr},
                            {"notes", nullptr}};
    answerAll(agreement);
    // The same id appears in two forms: encoded as "emp%201" in the path and unchanged in the
    // body. The missing end date and notes are sent as explicit nulls.
    const LiveInAgreement made = runTask(
        api().createLiveInAgreement(u"emp 1"_s, 450, QDate(2025, 1, 1), QDate(2025, 1, 6), std::nullopt, std::nullopt));
    EXPECT_EQ(last().target, "/v1/ostrail/admin/staff/emp%201/live-in-agreements");
    EXPECT_EQ(
        last().body.toStdString(),
        R"({"staff_id":"emp 1","agreed_daily_minutes":450,"agreed_on":"2025-01-01","effective_from":"2025-01-06","effective_to":null,"notes":null})");
    EXPECT_FALSE(made.effectiveTo);
    // Without an end date the agreement applies indefinitely. Its first day is 6 January, so the
    // 5th is outside, even though it was agreed on the 1st.
    EXPECT_TRUE(made.appliesOn(QDate(2030, 1, 1)));
    EXPECT_FALSE(made.appliesOn(QDate(2025, 1, 5)));

    // Amending sends the end date alone, so the other terms of the agreement are not part of the
    // request.
    runTask(api().amendLiveInAgreement(u"a1"_s, QDate(2025, 2, 1)));
    EXPECT_EQ(last().method, "PATCH");
    EXPECT_EQ(last().body, R"({"effective_to":"2025-02-01"})");

    // The text and the number in the list are skipped, leaving two agreements. Equal entries are
    // not merged, as both copies count.
    answerAll(Json::array({agreement, "text", 3, agreement}));
    EXPECT_EQ(runTask(api().getLiveInAgreements(u"emp-1"_s)).size(), 2);
    answerAll(Json::object());
    try {
        runTask(api().getLiveInAgreements(u"emp-1"_s));
        ADD_FAILURE();
    } catch (const RotaApiStateError &e) {
        EXPECT_STREQ(e.what(), "Expected a JSON array in the broker's \"live-in agreements\" response, got: object");
    }

    // The agreement record demands a true integer and refuses 450.0, although the daily minutes
    // map above accepts a fraction and cuts it.
    Json decimal = agreement;
    decimal["agreed_daily_minutes"] = 450.0;
    EXPECT_THROW(LiveInAgreement::fromJson(decimal), RecordTypeError);
    Json noStaff = agreement;
    noStaff.erase("staff_id");
    EXPECT_THROW(LiveInAgreement::fromJson(noStaff), RecordTypeError);

    // The check returns the message to show, or nothing when the dates are in order. Here the
    // agreement is made on 2 January but starts on the 1st; the next case ends on the 2nd after
    // starting on the 3rd. All three dates may fall on the same day.
    EXPECT_EQ(validateAgreementDates(QDate(2025, 1, 2), QDate(2025, 1, 1), std::nullopt),
              u"An agreement cannot take effect before it was made. A daily average agreement must be entered into "
              u"before the pay reference period it covers."_s);
    EXPECT_EQ(validateAgreementDates(QDate(2025, 1, 1), QDate(2025, 1, 3), QDate(2025, 1, 2)),
              u"The end date cannot be before the start date."_s);
    EXPECT_EQ(validateAgreementDates(QDate(2025, 1, 1), QDate(2025, 1, 1), QDate(2025, 1, 1)), std::nullopt);
}

// --- the records ------------------------------------------------------------------------------------

Json wtrJson()
{
    // The smallest WTR answer the reader accepts here. The 12.9 weeks show that fractions are cut
    // to 12, and the disclaimer is left out so that the default applies.
    return Json{{"site_id", "s"},          {"from_date", "2025-03-03"},
                {"to_date", "2025-03-09"}, {"reference_period_weeks", 12.9},
                {"breach_count", 0},       {"staff", nullptr}};
}

Json noticeJson(qint64 breaches, qint64 warnings, Json disclaimer)
{
    Json n = {{"site_id", "s"},
              {"from_date", "2025-03-03"},
              {"to_date", "2025-03-09"},
              {"checked_at", "2025-03-01T09:00:00Z"},
              {"notice_threshold_hours", 168},
              {"breach_count", breaches},
              {"warning_count", warnings}};
    // A discarded value leaves the key out, while null writes the key with a null in it. The tests
    // below pass null or a text.
    if (!disclaimer.is_discarded())
        n["disclaimer"] = disclaimer;
    return n;
}

TEST(PrePublishRecords, ReadersKeepOnlyWhatTheyMayAndFailOnWrongTypes)
{
    // Anything but an array counts as an empty staff list, and so does a missing key. Only the
    // elements of a real array are checked strictly.
    for (const Json &staff : {Json(nullptr), Json::object(), Json(3)}) {
        Json w = wtrJson();
        w["staff"] = staff;
        const WtrCheckResult r = WtrCheckResult::fromJson(w);
        EXPECT_TRUE(r.staff.isEmpty());
        EXPECT_EQ(r.referencePeriodWeeks, 12);
        EXPECT_EQ(r.disclaimer, ComplianceSettings::defaultDisclaimer());
    }
    Json missingStaff = wtrJson();
    missingStaff.erase("staff");
    EXPECT_TRUE(WtrCheckResult::fromJson(missingStaff).staff.isEmpty());

    const Json staffRow = {{"staff_id", "s1"},
                           {"full_name", "Ann"},
                           {"current_average_weekly_hours", 40},
                           {"projected_average_weekly_hours", 50.5},
                           {"limit_hours", 48},
                           {"projected_breach", true},
                           {"opted_out", false},
                           {"rationale", nullptr}};
    Json listed = wtrJson();
    listed["staff"] = Json::array({staffRow});
    EXPECT_DOUBLE_EQ(WtrCheckResult::fromJson(listed).staff[0].projectedAverageWeeklyHours, 50.5);

    struct Broken
    {
        const char *what;
        std::function<void()> read;
    };
    // Each reader works on its own copy of a valid record with a single thing wrong, so the error
    // can only come from that change. A number among the staff fails the whole result, unlike the
    // agreements list, which skips such entries.
    const std::vector<Broken> broken = {
        {"a number among the staff",
         [&] {
             Json w = listed;
             w["staff"].push_back(5);
             WtrCheckResult::fromJson(w);
         }},
        {"caveat not a text",
         [&] {
             Json w = wtrJson();
             w["caveats"] = {{"single_employer", 1}};
             WtrCheckResult::fromJson(w);
         }},
        {"amber as a text",
         [&] {
             Json n = noticeJson(0, 0, nullptr);
             n["notice_amber_threshold_hours"] = "12";
             NoticeCheckResult::fromJson(n);
         }},
        {"no published count",
         [&] {
             PublishRotaResult::fromJson(Json{{"evidence_missing_count", 1}});
         }},
        {"rationale a number",
         [&] {
             Json s = staffRow;
             s["rationale"] = 3;
             WtrCheckStaff::fromJson(s);
         }},
        {"no site id",
         [&] {
             Json w = wtrJson();
             w.erase("site_id");
             WtrCheckResult::fromJson(w);
         }},
    };
    for (const Broken &b : broken)
        EXPECT_THROW(b.read(), RecordError) << b.what;
    // The field has the right type here but unreadable content, which is reported as a format
    // error and not a type error.
    EXPECT_THROW(NoticeCheckResult::fromJson([] {
                     Json n = noticeJson(0, 0, nullptr);
                     n["checked_at"] = "soon";
                     return n;
                 }()),
                 RecordFormatError);

    // Caveats that are no object are ignored as a whole, yet a mistyped member inside a caveats
    // object fails, as the table above shows.
    Json otherCaveats = wtrJson();
    otherCaveats["caveats"] = "ignored";
    EXPECT_NO_THROW(WtrCheckResult::fromJson(otherCaveats));
    Json threshold = noticeJson(0, 0, nullptr);
    threshold["notice_threshold_hours"] = 48.0;
    EXPECT_EQ(NoticeCheckResult::fromJson(threshold).noticeThresholdHours, 48);
    EXPECT_EQ(NoticeCheckResult::fromJson(noticeJson(0, 0, nullptr)).disclaimer,
              ComplianceSettings::defaultDisclaimer());
    EXPECT_EQ(NoticeCheckResult::fromJson(noticeJson(0, 0, "")).disclaimer, QString());
    // The evidence count is cut like the reference weeks: 2.7 becomes 2.
    EXPECT_EQ(
        PublishRotaResult::fromJson(Json{{"published_count", 2}, {"evidence_missing_count", 2.7}}).evidenceMissingCount,
        2);
    EXPECT_EQ(PublishRotaResult::fromJson(Json{{"published_count", 2}}).evidenceMissingCount, 0);

    // The columns are the band, whether a checked shift is red, and whether a previewed shift is
    // short notice. Amber is short notice without being red, and the match is case-sensitive, so
    // "RED" is neither.
    const std::vector<std::tuple<const char *, bool, bool>> bands = {
        {"red", true, true}, {"amber", false, true}, {"RED", false, false}, {"green", false, false}};
    for (const auto &[band, red, shortNotice] : bands) {
        const NoticeCheckShift check = NoticeCheckShift::fromJson(Json{{"shift_id", "x"},
                                                                       {"staff_id", "s"},
                                                                       {"starts_at", "2025-07-01T08:00:00Z"},
                                                                       {"notice_hours", 1},
                                                                       {"band", band}});
        const NoticePreviewShift preview = NoticePreviewShift::fromJson(Json{{"ref", "r"},
                                                                             {"staff_id", "s"},
                                                                             {"starts_at", "2025-07-01T08:00:00Z"},
                                                                             {"notice_hours", 1},
                                                                             {"band", band}});
        EXPECT_EQ(check.isRed(), red) << band;
        EXPECT_EQ(preview.isShortNotice(), shortNotice) << band;
    }

    // Values that are not given are left out of the request, unlike in a new live-in agreement,
    // where they are sent as null.
    EXPECT_EQ(CancelShiftRequest(u"cancelled"_s, std::nullopt, std::nullopt, QString()).toJson(),
              (Json{{"kind", "cancelled"}}));
    const QDateTime start(QDate(2025, 3, 3), QTime(8, 0), Qt::UTC);
    // Times are written in UTC with milliseconds and a "Z"; adding 3600 seconds to 08:00 gives the
    // 09:00 end.
    EXPECT_EQ(
        CancelShiftRequest(u"moved"_s, start, start.addSecs(3600), u"Late bus"_s).toJson().dump(),
        R"({"kind":"moved","new_starts_at":"2025-03-03T08:00:00.000Z","new_ends_at":"2025-03-03T09:00:00.000Z","reason":"Late bus"})");
    // The fields that may be null are all null here, and the read must still succeed.
    const CancelShiftResult cancelled = CancelShiftResult::fromJson(Json{{"id", "c"},
                                                                         {"shift_id", "x"},
                                                                         {"staff_id", "s"},
                                                                         {"kind", "curtailed"},
                                                                         {"notice_hours", 30.5},
                                                                         {"original_minutes", 480},
                                                                         {"revised_minutes", nullptr},
                                                                         {"reason", nullptr},
                                                                         {"recorded_at", "2025-03-01T09:00:00Z"},
                                                                         {"recorded_by", nullptr}});
    EXPECT_EQ(cancelled.kind, u"curtailed"_s);
    EXPECT_DOUBLE_EQ(cancelled.noticeHours, 30.5);
}

TEST(PrePublishRecords, TheReportSumsByClientIdSoSameNamedClientsStayApart)
{
    // A report with no checks gives zeros and an empty disclaimer, not the default text.
    const PrePublishCheckReport empty;
    EXPECT_EQ(empty.noticeBreachCount(), 0);
    EXPECT_EQ(empty.wtrBreachCount(), 0);
    EXPECT_FALSE(empty.hasAnything());
    EXPECT_EQ(empty.disclaimer(), QString());

    // Clients that could not be checked are enough to make the report worth showing, even with no
    // breaches. Sorting is a separate call after the last addition. Capitals come first: "B" was
    // added second but sorts ahead of "b".
    PrePublishCheckReport unchecked;
    unchecked.addUncheckedClient(u"b"_s);
    unchecked.addUncheckedClient(u"B"_s);
    unchecked.sortUncheckedClients();
    EXPECT_TRUE(unchecked.hasAnything());
    EXPECT_EQ(unchecked.uncheckedClients(), (QStringList{u"B"_s, u"b"_s}));

    // An opted-out worker over the limit with no breach counted is nothing to show.
    Json optedOut = wtrJson();
    // The projected 60 hours are above the limit of 48, but the breach flag is false and the
    // breach count is 0, so the report must not judge the hours for itself.
    optedOut["staff"] = Json::array({{{"staff_id", "s1"},
                                      {"full_name", "Ann"},
                                      {"current_average_weekly_hours", 50},
                                      {"projected_average_weekly_hours", 60},
                                      {"limit_hours", 48},
                                      {"projected_breach", false},
                                      {"opted_out", true}}});
    PrePublishCheckReport quiet;
    quiet.addWtrCheck(u"c1"_s, u"Rose House"_s, WtrCheckResult::fromJson(optedOut));
    EXPECT_FALSE(quiet.hasAnything());

    // Two clients both called "Rose House": both results count.
    PrePublishCheckReport twins;
    twins.addNoticeCheck(u"c1"_s, u"Rose House"_s, NoticeCheckResult::fromJson(noticeJson(2, 0, "")));
    twins.addNoticeCheck(u"c2"_s, u"Rose House"_s, NoticeCheckResult::fromJson(noticeJson(1, 3, "Second")));
    Json breach = wtrJson();
    breach["breach_count"] = 1;
    twins.addWtrCheck(u"c1"_s, u"Rose House"_s, WtrCheckResult::fromJson(breach));
    twins.addWtrCheck(u"c2"_s, u"Rose House"_s, WtrCheckResult::fromJson(breach));
    // Notice breaches are 2 + 1, warnings 0 + 3, and WTR breaches 1 + 1. Keyed by name, the second
    // client would have replaced the first, leaving 1, 3 and 1.
    EXPECT_EQ(twins.noticeBreachCount(), 3);
    EXPECT_EQ(twins.noticeWarningCount(), 3);
    EXPECT_EQ(twins.wtrBreachCount(), 2);
    EXPECT_EQ(twins.disclaimer(), u"Second"_s) << "an empty disclaimer is passed over";
    // A later result for the same client replaces its earlier one.
    twins.addNoticeCheck(u"c1"_s, u"Rose House"_s, NoticeCheckResult::fromJson(noticeJson(0, 0, "")));
    // c1 now contributes 0 in place of 2, so only c2's single breach is left. The size stays at 2
    // because the entry was replaced, not added.
    EXPECT_EQ(twins.noticeBreachCount(), 1);
    EXPECT_EQ(twins.noticeChecks().size(), 2);
}

} // namespace TAVRIN_UNIT
} // namespace
