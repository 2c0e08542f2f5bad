// Open shifts, swaps, cancellations, the registers, guaranteed hours and awake periods against the
// scripted server: paths and queries, bodies key by key, answer guards and the identity bridge.
#include "app/models/attendance/awake_period_records.h"
#include "app/models/compliance/evidence_register_records.h"
#include "app/models/employee_model.h"
#include "app/models/record_error.h"
#include "app/models/rota/pre_publish_checks.h"
#include "app/models/shift_change_requests.h"
#include "app/models/staff_request_models.h"
#include "app/services/rota_api/rota_api_awake_periods.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_shift_changes.h"
#include "platform/stores/memory_protected_store.h"
#include "tests/services/rota_api/rota_api_test_support.h"
#include "tests/support/qt_printers.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using rotaapitest::jsonAnswer;
using rotaapitest::RecordedRequest;
using rotaapitest::runTask;
using rotaapitest::runVoidTask;
using rotaapitest::ScriptedHttpServer;

using Json = nlohmann::ordered_json;

// Drives the rota API client classes against a loopback server and checks both directions: the
// request that went out, and the model or exception that came back. A test sets a canned answer
// with answerAll, runs a coroutine to its end with runTask or runVoidTask, then reads last() for
// the method, target and body. An answer stays in force until the next answerAll. Tests that pass
// employee ids call resolve first, so that the service can turn "e1" into "s-e1" and back. Bodies
// are parsed into ordered JSON and dumped again, so key order counts in the comparisons but
// whitespace does not.
Json shiftChangesBody(const RecordedRequest &r)
{
    return Json::parse(r.body.toStdString());
}

// Served bare as the answer to create and withdraw, and wrapped in brackets as the list answer.
// Its "s-e1" is the staff id that the fixture's resolve answer gives to employee "e1".
const QByteArray shiftChangesOffer =
    R"({"id":"o1","shift_id":"sh1","status":"open","note":"","offered_to_staff_ids":["s-e1"]})";

class RotaApiShiftChangesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The store goes in before the service is built, and each test gets a new one, so nothing
        // kept there carries over from the test before.
        ProtectedStore::install(std::make_unique<MemoryProtectedStore>());
        m_service = std::make_unique<RotaApiService>(m_server.baseUrl());
        // A default answer makes a call without a script fail at once. With no answer the server
        // stays silent, and runTask gives up only when its long wait runs out.
        answerAll(jsonAnswer(404, R"({"detail":"no script"})"));
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the service goes first, so it never outlives the store it was
        // built with.
        m_service.reset();
        ProtectedStore::install(nullptr);
    }

    /// Answers `answer` for every request but a staff resolve, which maps each employee e to "s-e".
    void answerAll(const QByteArray &answer)
    {
        // The lambda holds its own copy of the answer, and each call replaces the whole responder.
        m_server.setResponder([answer](const RecordedRequest &r) -> std::optional<QByteArray> {
            // Staff resolves are recognised by the end of the path and get their own answer, so
            // resolve works whichever canned answer is in force, even the 404 from SetUp.
            if (!r.target.endsWith("/admin/staff/resolve"))
                return answer;
            // Starts as an explicit array, because a default Json value is null and an empty
            // employee list would then be answered with null instead of [].
            Json resolved = Json::array();
            const Json body = shiftChangesBody(r);
            for (const Json &e : body["employees"]) {
                const std::string id = e["firestore_employee_id"];
                resolved.push_back({{"firestore_employee_id", id}, {"staff_id", "s-" + id}, {"site", nullptr}});
            }
            return jsonAnswer(200, QByteArray::fromStdString(Json{{"resolved", resolved}}.dump()));
        });
    }

    // Lets the service learn the staff ids of these employees. The scripted answer depends on the
    // id alone; name, role and hours are filler. The resolve request is recorded too, so take a
    // sent() count after this call, not before.
    void resolve(const QStringList &employeeIds)
    {
        QList<EmployeeModel> staff;
        for (const QString &id : employeeIds)
            staff << EmployeeModel(id, u"Name "_s + id, u"Carer"_s, 37.5);
        runVoidTask(m_service->resolveStaffIds(staff));
    }

    qsizetype sent() const { return m_server.requests().size(); }
    // Needs at least one recorded request. The reference points into the server's list, so read it
    // before the next call adds to that list.
    const RecordedRequest &last() const { return m_server.requests().last(); }

    // Declared before the service, so it is destroyed after it: the service is built on this
    // server's address.
    ScriptedHttpServer m_server;
    std::unique_ptr<RotaApiService> m_service;
};

// Gives the message of a RotaApiStateError so that a test can compare its exact text. If nothing
// is thrown, the marker text shows up in the failed comparison; an exception of another type
// passes through and fails the test.
template<typename Call>
QString shiftChangesStateError(const Call &call)
{
    try {
        call();
    } catch (const RotaApiStateError &e) {
        return QString::fromUtf8(e.what());
    }
    return u"(no state error)"_s;
}

TEST_F(RotaApiShiftChangesTest, OpenShiftOffersEncodeTheQueryAndBridgeStaff)
{
    RotaApiShiftChanges api(m_service.get());
    answerAll(jsonAnswer(200, "[" + shiftChangesOffer + "]"));
    const QList<OpenShiftModel> offers = runTask(api.getOpenShiftOffers(u"a b&c=d"_s));
    // Query values are form-encoded: the space becomes "+", "&" becomes %26 and "=" becomes %3D.
    // Unescaped, "c=d" would arrive as a second parameter.
    EXPECT_EQ(last().target, "/v1/ostrail/admin/open-shifts?status=all&shift_id=a+b%26c%3Dd");
    ASSERT_EQ(offers.size(), 1);
    EXPECT_EQ(offers[0].status, OpenShiftStatus::open);

    // This endpoint answers with a bare array; a list wrapped in an object is refused, not
    // unwrapped.
    answerAll(jsonAnswer(200, R"({"offers":[]})"));
    EXPECT_EQ(shiftChangesStateError([&] { runTask(api.getOpenShiftOffers(u"sh1"_s)); }),
              uR"(Expected a JSON array in the broker's "open-shifts" response, got: object)"_s);

    // An unresolved employee stops the offer before anything is sent.
    resolve({u"e1"_s, u"e2"_s});
    const qsizetype before = sent();
    // "e1" is known, so a single unknown id is enough to refuse the whole offer; it is not dropped
    // from the list.
    EXPECT_THROW(runTask(api.createOpenShiftOffer(u"Cover?"_s, {u"e1"_s, u"nobody"_s}, u"sh1"_s)), RotaApiStateError);
    EXPECT_EQ(sent(), before);

    answerAll(jsonAnswer(201, shiftChangesOffer));
    const OpenShiftModel created = runTask(api.createOpenShiftOffer(QString(), {u"e2"_s, u"e1"_s}, u"sh1"_s));
    EXPECT_EQ(last().target, "/v1/ostrail/admin/open-shifts");
    // Staff ids keep the caller's order (e2, e1 gives s-e2, s-e1), and an empty note is still sent
    // as "".
    EXPECT_EQ(shiftChangesBody(last()).dump(),
              R"({"shift_id":"sh1","note":"","offered_to_staff_ids":["s-e2","s-e1"]})");
    EXPECT_EQ(created.id, u"o1"_s);

    answerAll(jsonAnswer(200, shiftChangesOffer));
    runTask(api.withdrawOpenShiftOffer(u"o/1"_s));
    EXPECT_EQ(last().method, "POST");
    // The slash in the id is escaped, so "o/1" stays one path segment.
    EXPECT_EQ(last().target, "/v1/ostrail/admin/open-shifts/o%2F1/withdraw");
    EXPECT_EQ(last().body, "{}");
}

TEST_F(RotaApiShiftChangesTest, SwapsListAndDecide)
{
    RotaApiShiftChanges api(m_service.get());
    resolve({u"e1"_s, u"e2"_s});
    answerAll(jsonAnswer(200, R"({"swaps":[{"id":"w1","requester_employee_id":"s-e1","target_employee_id":"s-e2",
        "type":"direct","status":"peer_accepted"}]})"));
    const QList<SwapRequestModel> swaps = runTask(api.getOpenSwapRequests());
    ASSERT_EQ(swaps.size(), 1);
    // Staff ids in the answer are mapped back to employee ids, which is why resolve had to run
    // first: "s-e1" reads as "e1".
    EXPECT_EQ(swaps[0].requesterEmployeeId, u"e1"_s);
    EXPECT_EQ(swaps[0].directPartnerEmployeeId, u"e2"_s);

    // A missing list and a null list are both errors. Neither may pass for "no open swaps".
    for (const QByteArray &answer : {QByteArray("{}"), QByteArray(R"({"swaps":null})")}) {
        answerAll(jsonAnswer(200, answer));
        EXPECT_THROW(runTask(api.getOpenSwapRequests()), RecordTypeError) << answer.toStdString();
    }
    answerAll(jsonAnswer(200, R"({"swaps":[1]})"));
    EXPECT_THROW(runTask(api.getOpenSwapRequests()), RecordTypeError);

    // The decision call yields no value, and an answer with no swap fields in it still counts as
    // success.
    answerAll(jsonAnswer(200, R"({"anything":true})"));
    // An absent coverer or note leaves its key out, while a note that is present but empty is sent
    // as "". The coverer goes out as a staff id, after the note.
    const std::vector<std::tuple<std::optional<QString>, std::optional<QString>, std::string>> cases = {
        {std::nullopt, std::nullopt, R"({"decision":"approve"})"},
        {u"e2"_s, u"Fine"_s, R"({"decision":"approve","response_note":"Fine","coverer_staff_id":"s-e2"})"},
        {std::nullopt, u""_s, R"({"decision":"approve","response_note":""})"},
    };
    for (const auto &[coverer, note, body] : cases) {
        runVoidTask(api.decideSwap(u"w 1"_s, u"approve"_s, coverer, note));
        EXPECT_EQ(last().target, "/v1/ostrail/admin/swaps/w%201/decide");
        EXPECT_EQ(shiftChangesBody(last()).dump(), body);
    }
    const qsizetype before = sent();
    EXPECT_THROW(runVoidTask(api.decideSwap(u"w1"_s, u"approve"_s, u"nobody"_s, std::nullopt)), RotaApiStateError);
    EXPECT_EQ(sent(), before);
}

TEST_F(RotaApiShiftChangesTest, CancelShiftSendsTheRequestAndReadsTheResult)
{
    RotaApiShiftChanges api(m_service.get());
    answerAll(jsonAnswer(200, R"({"id":"c1","shift_id":"sh1","staff_id":"s1","kind":"moved","notice_hours":-2.5,
        "original_minutes":480,"revised_minutes":480,"reason":null,"recorded_at":"2026-01-05T09:30:00Z","recorded_by":null})"));
    // London is one hour ahead of UTC in July, so 09:00 goes out as 08:00Z, and the end eight
    // hours later, 17:00 local, as 16:00Z.
    const QDateTime start(QDate(2026, 7, 1), QTime(9, 0), QTimeZone("Europe/London"));
    const CancelShiftResult result =
        runTask(api.cancelShift(u"moved"_s, start, start.addSecs(8 * 3600), u"Client asked"_s, u"sh/1"_s));
    EXPECT_EQ(last().target, "/v1/ostrail/admin/shifts/sh%2F1/cancel");
    EXPECT_EQ(
        shiftChangesBody(last()).dump(),
        R"({"kind":"moved","new_starts_at":"2026-07-01T08:00:00.000Z","new_ends_at":"2026-07-01T16:00:00.000Z","reason":"Client asked"})");
    EXPECT_EQ(result.kind, u"moved"_s);
    // Negative notice must come through with its sign and fraction.
    EXPECT_DOUBLE_EQ(result.noticeHours, -2.5);

    // Absent times and an empty reason leave their keys out, so only the kind remains.
    EXPECT_EQ(CancelShiftRequest(u"cancelled"_s, std::nullopt, std::nullopt, QString()).toJson().dump(),
              R"({"kind":"cancelled"})");

    // The result's required keys.
    const Json good = Json::parse(R"({"id":"c1","shift_id":"sh1","staff_id":"s1","kind":"cancelled","notice_hours":3,
        "original_minutes":480,"recorded_at":"2026-01-05T09:30:00Z"})");
    // Passes without revised_minutes, reason and recorded_by, so those are optional. The whole
    // number 3 is accepted for notice_hours, as the fraction was above.
    EXPECT_NO_THROW(CancelShiftResult::fromJson(good));
    for (const char *key : {"id", "kind", "notice_hours", "original_minutes", "recorded_at"}) {
        // A fresh copy each round, so exactly one key is missing at a time.
        Json j = good;
        j.erase(key);
        EXPECT_THROW(CancelShiftResult::fromJson(j), RecordTypeError) << key;
    }
    // The reason may be missing or null, but a value of the wrong type is refused, not converted
    // to text.
    Json badReason = good;
    badReason["reason"] = 5;
    EXPECT_THROW(CancelShiftResult::fromJson(badReason), RecordTypeError);
}

TEST_F(RotaApiShiftChangesTest, RegistersAskForTheirRanges)
{
    RotaApiShiftChanges api(m_service.get());
    const QDate from(2026, 1, 1), to(2026, 1, 31);
    // One answer serves the four calls below: each reader accepts it although it also carries keys
    // meant for the others.
    answerAll(jsonAnswer(200, R"({"rows":[],"from_date":"2026-01-01","to_date":"2026-01-31","total_offers":0,
        "met_threshold_count":0,"breach_count":0,"notice_compliance_rate":null,"delivered_count":0,"not_delivered_count":0})"));
    runTask(api.getCancellationRegister(from, to));
    EXPECT_EQ(last().target,
              "/v1/ostrail/admin/compliance/cancellation-register?from_date=2026-01-01&to_date=2026-01-31");
    runTask(api.getOfferLedger(from, to));
    EXPECT_EQ(last().target, "/v1/ostrail/admin/compliance/offer-ledger?from_date=2026-01-01&to_date=2026-01-31");
    const NoticeSummary summary = runTask(api.getNoticeSummary(from, to));
    EXPECT_EQ(last().target, "/v1/ostrail/admin/compliance/notice-summary?from_date=2026-01-01&to_date=2026-01-31");
    EXPECT_FALSE(summary.noticeComplianceRate);
    const GuaranteedHoursReport report = runTask(api.getGuaranteedHoursReport());
    EXPECT_EQ(last().target, "/v1/ostrail/admin/compliance/guaranteed-hours"); // no query at all
    // The answer has no disclaimer, so the report falls back to the default text.
    EXPECT_EQ(report.disclaimer, evidenceRegisterDefaultDisclaimer());

    // The same empty array is an error for the summary, which needs an object, and a valid empty
    // list for the offers.
    answerAll(jsonAnswer(200, "[]"));
    EXPECT_EQ(shiftChangesStateError([&] { runTask(api.getNoticeSummary(from, to)); }),
              uR"(Expected a JSON object in the broker's "notice summary" response, got: array)"_s);
    EXPECT_TRUE(runTask(api.getGuaranteedHoursOffers()).isEmpty());
    answerAll(jsonAnswer(200, R"({"rows":[]})"));
    EXPECT_EQ(shiftChangesStateError([&] { runTask(api.getGuaranteedHoursOffers()); }),
              u"Expected a JSON array in the broker's guaranteed-hours offers response, got: object"_s);
    answerAll(
        jsonAnswer(200, R"([{"id":"e1","staff_id":"s1","event":"offered","recorded_at":"2026-01-05T09:30:00Z"},"x"])"));
    // The first entry is valid, but one bad entry fails the whole list; it is not skipped.
    EXPECT_THROW(runTask(api.getGuaranteedHoursOffers()), RecordTypeError);
}

TEST_F(RotaApiShiftChangesTest, GuaranteedHoursUseTheServerStaffIdAndTrimTexts)
{
    RotaApiShiftChanges api(m_service.get());
    resolve({u"e1"_s});
    EXPECT_THROW(runTask(api.assessGuaranteedHours(u"nobody"_s)), RotaApiStateError);

    answerAll(jsonAnswer(201, R"({"id":"a1","staff_id":"s-e1","period_start":"2026-01-05","period_end":"2026-03-29",
        "reference_weeks":12,"avg_weekly_hours":21.5,"low_hours_threshold":10,"qualifies":true,"assessed_at":"2026-03-30T09:00:00Z"})"));
    const GuaranteedHoursAssessment a = runTask(api.assessGuaranteedHours(u"e1"_s));
    // The path carries the server's staff id "s-e1", not the employee id passed in.
    EXPECT_EQ(last().target, "/v1/ostrail/admin/staff/s-e1/guaranteed-hours/assess");
    EXPECT_EQ(last().body, "{}");
    EXPECT_TRUE(a.qualifies);

    answerAll(
        jsonAnswer(201, R"({"id":"g1","staff_id":"s-e1","event":"offered","recorded_at":"2026-03-30T09:00:00Z"})"));
    // Texts are trimmed at both ends, and one that ends up empty loses its key: the blank note
    // disappears and "  Ann Lee " becomes "Ann Lee". Absent hours are left out as well.
    const std::vector<std::tuple<QString, std::optional<double>, QString, std::string>> cases = {
        {u"   "_s, std::nullopt, u"  Ann Lee "_s,
         R"({"event":"offered","assessment_id":"a1","recorded_by_name":"Ann Lee"})"},
        {u" Agreed at review "_s, 21.5, QString(),
         R"({"event":"offered","assessment_id":"a1","offered_weekly_hours":21.5,"note":"Agreed at review"})"},
    };
    for (const auto &[note, hours, name, body] : cases) {
        runTask(api.recordGuaranteedHoursOffer(u"a1"_s, u"e1"_s, u"offered"_s, note, hours, name));
        EXPECT_EQ(last().target, "/v1/ostrail/admin/staff/s-e1/guaranteed-hours/offers");
        EXPECT_EQ(shiftChangesBody(last()).dump(), body);
    }
}

TEST_F(RotaApiShiftChangesTest, AwakePeriodsSendUtcAndGuardTheirAnswers)
{
    RotaApiAwakePeriods api(m_service.get());
    // Amend, delete and get are answered with this summary, while create is answered with a single
    // period. Staff id "s1" is passed as it stands, so this test needs no resolve.
    const QByteArray summary = R"({"shift_id":"sh1","periods":[],"awake_minutes":0,"is_complete":true})";
    answerAll(jsonAnswer(
        201, R"({"id":"p1","started_at":"2026-01-05T22:30:00Z","ended_at":"2026-01-05T23:00:00Z","source":"admin"})"));
    // UK wall-clock 22:30 goes out as 22:30Z in winter and 21:30Z in summer.
    const QTimeZone uk("Europe/London");
    const std::vector<std::pair<QDate, std::string>> starts = {{QDate(2026, 1, 5), "2026-01-05T22:30:00.000Z"},
                                                               {QDate(2026, 7, 5), "2026-07-05T21:30:00.000Z"}};
    for (const auto &[day, text] : starts) {
        // Same instant, expressed in the test machine's own zone, so the expected UTC text must
        // hold wherever the test runs.
        const QDateTime start = QDateTime(day, QTime(22, 30), uk).toLocalTime();
        const AwakePeriod p =
            runTask(api.createAwakePeriod(u"sh1"_s, u"s1"_s, start, start.addSecs(1800), true, std::nullopt));
        EXPECT_TRUE(p.isAdminEntered());
        const Json body = shiftChangesBody(last());
        EXPECT_EQ(last().target, "/v1/ostrail/admin/shifts/sh1/awake-periods");
        // The end time is spliced in from the sent body, so this pins the start, the other values,
        // the key order and the absence of a reason key. The amend case below pins an end time in
        // full.
        EXPECT_EQ(body.dump(), R"({"staff_id":"s1","started_at":")" + text + R"(","ended_at":")"
                                   + body["ended_at"].get<std::string>() + R"(","is_working":true})");
    }

    answerAll(jsonAnswer(200, summary));
    const QDateTime start(QDate(2026, 1, 5), QTime(1, 0), Qt::UTC);
    runTask(api.amendAwakePeriod(u"sh1"_s, u"p 1"_s, start, start.addSecs(600), false, u"Call bell"_s));
    EXPECT_EQ(last().method, "PATCH");
    EXPECT_EQ(last().target, "/v1/ostrail/admin/shifts/sh1/awake-periods/p%201");
    // The times are already UTC and go out unchanged, with 600 seconds making 01:10. A false
    // is_working is sent, not left out, and there is no staff id.
    EXPECT_EQ(
        shiftChangesBody(last()).dump(),
        R"({"started_at":"2026-01-05T01:00:00.000Z","ended_at":"2026-01-05T01:10:00.000Z","is_working":false,"reason":"Call bell"})");
    EXPECT_TRUE(runTask(api.deleteAwakePeriod(u"sh1"_s, u"p1"_s)).isComplete);
    EXPECT_EQ(last().method, "DELETE");
    EXPECT_TRUE(runTask(api.getAwakePeriods(u"sh1"_s)).periods.isEmpty());

    // A well-formed object is not enough: without a shift_id the summary is refused, even with an
    // empty period list.
    answerAll(jsonAnswer(200, R"({"periods":[]})"));
    EXPECT_EQ(shiftChangesStateError([&] { runTask(api.getAwakePeriods(u"sh1"_s)); }),
              u"The broker returned an awake-period summary with no shift."_s);
    answerAll(jsonAnswer(201, R"({"started_at":"2026-01-05T01:00:00Z"})"));
    EXPECT_EQ(shiftChangesStateError([&] {
                  runTask(api.createAwakePeriod(u"sh1"_s, u"s1"_s, start, start.addSecs(60), true, std::nullopt));
              }),
              u"The broker returned an awake period with no id."_s);
    answerAll(jsonAnswer(200, "[]"));
    EXPECT_EQ(shiftChangesStateError([&] { runTask(api.deleteAwakePeriod(u"sh1"_s, u"p1"_s)); }),
              uR"(Expected a JSON object in the broker's "delete awake period" response, got: array)"_s);
}

} // namespace TAVRIN_UNIT
} // namespace
