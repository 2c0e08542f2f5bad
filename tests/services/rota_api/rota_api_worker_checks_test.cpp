// Right-to-work and driving licence operations against the scripted server: the exact bodies and
// queries, the staff ids bridged (right to work) or left alone (licences), unresolved ids stopping the
// call before anything is sent, and the answers' guards.
#include "app/models/employee_model.h"
#include "app/models/record_error.h"
#include "app/models/worker_checks/driving_licence_records.h"
#include "app/models/worker_checks/right_to_work_records.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_worker_checks.h"
#include "platform/stores/memory_protected_store.h"
#include "tests/services/rota_api/subsystem_test.h"
#include "tests/support/qt_printers.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using rotaapitest::jsonAnswer;
using rotaapitest::RecordedRequest;
using rotaapitest::runTask;
using rotaapitest::ScriptedHttpServer;

using Json = nlohmann::ordered_json;

// Json is the ordered kind, so dump() gives the members back in the order they were sent. The
// tests that compare whole dumps therefore pin member order as well as content.
Json checksBody(const RecordedRequest &r)
{
    return Json::parse(r.body.toStdString());
}

// The sample answers name the staff member by the server's id, "s-e1". After resolveStaff the
// app's id for the same person is "e1", so a test can tell from the prefix whether an id was
// bridged.
const QByteArray kRtwCheck =
    R"({"id":"c1","organisation_id":"o1","staff_id":"s-e1","check_type":"manual_document","checked_on":"2026-01-05","permission_type":"unlimited","outcome":"pass","statutory_excuse_established":true})";
const QByteArray kRtwOverride =
    R"({"id":"v1","staff_id":"s-e1","reason":"Awaiting","created_by_name":"Sam","effective_from":"2026-12-01","active":true})";
// This and the request below use the same "s-e1", which must come through unchanged in the licence
// calls.
const QByteArray kLicenceCheck =
    R"({"id":"l1","staff_id":"s-e1","check_type":"manual_photocard","checked_on":"2026-01-05","outcome":"verified","created_at":"2026-01-05T10:00:00Z"})";
const QByteArray kLicenceRequest =
    R"({"id":"q1","staff_id":"s-e1","requested_at":"2026-01-05T10:00:00Z","status":"requested"})";

class RotaApiWorkerChecksTest : public rotaapitest::SubsystemTest<RotaApiWorkerChecks>
{};

TEST_F(RotaApiWorkerChecksTest, CheckListQueriesInTheirOrder)
{
    // A filter appears in the query only when it is set: with no arguments there is no query at
    // all, and a false current_only is left out. When several are set, staff_id comes before
    // include_withdrawn.
    answer({{"/admin/right-to-work", jsonAnswer(200, "[" + kRtwCheck + "]")},
            {"/admin/right-to-work?current_only=true", jsonAnswer(200, "[]")},
            {"/admin/right-to-work?staff_id=s-e1&include_withdrawn=true", jsonAnswer(200, "[]")},
            {"/admin/right-to-work/overrides?staff_id=s-e1", jsonAnswer(200, "[" + kRtwOverride + "]")}});
    // The bridge has to know the employee before the filtered calls, since an id it has not
    // resolved makes them throw.
    resolveStaff({u"e1"_s});
    const QList<RightToWorkCheckModel> all = runTask(m_api->getRightToWorkChecks());
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].staffId, u"e1"_s); // bridged back
    // Without a staff filter there is nothing to bridge, and current_only stands alone in the
    // query.
    EXPECT_TRUE(runTask(m_api->getRightToWorkChecks(std::nullopt, true)).isEmpty());
    EXPECT_TRUE(runTask(m_api->getRightToWorkChecks(u"e1"_s, false, true)).isEmpty());
    const QList<RightToWorkOverrideRecord> overrides = runTask(m_api->getRightToWorkOverrides(u"e1"_s));
    ASSERT_EQ(overrides.size(), 1);
    EXPECT_EQ(overrides[0].staffId, u"e1"_s);

    // An employee the bridge never resolved stops the call before it is sent.
    const qsizetype before = sent();
    EXPECT_THROW(runTask(m_api->getRightToWorkChecks(u"never"_s)), RotaApiStateError);
    EXPECT_THROW(runTask(m_api->getRightToWorkOverrides(u"never"_s)), RotaApiStateError);
    EXPECT_EQ(sent(), before);
}

TEST_F(RotaApiWorkerChecksTest, CheckBodiesCarryTheDraftAndTheBridgedStaff)
{
    // The first and second replies use 201 and the third 200; the calls accept either. The id
    // "c/1" is escaped to "c%2F1" in the path.
    answer({{"/admin/right-to-work", jsonAnswer(201, kRtwCheck)},
            {"/admin/right-to-work/c%2F1/supersede", jsonAnswer(201, kRtwCheck)},
            {"/admin/right-to-work/c1/withdraw", jsonAnswer(200, kRtwCheck)}});
    resolveStaff({u"e1"_s});
    // Some fields are filled although they do not suit an online share code check with unlimited
    // permission. The body below shows which of them are held back.
    RightToWorkCheckDraft draft{.checkType = u"online_share_code"_s,
                                .outcome = u"pass"_s,
                                .permissionType = u"unlimited"_s,
                                .checkedOn = QDate(2026, 1, 5),
                                .shareCode = u"w12 345 678"_s,
                                .shareCodeGeneratedOn = QDate(2026, 1, 2),
                                .documentType = u"uk_passport"_s,         // not a manual check: sent as null
                                .permissionExpiresOn = QDate(2027, 1, 1), // unlimited: null
                                .idspName = u"ignored"_s,
                                .idspReference = std::nullopt,
                                .documentId = std::nullopt,
                                .notes = QString(),
                                .migratedFromComplianceRecordId = std::nullopt};
    const RightToWorkCheckModel recorded = runTask(m_api->recordRightToWorkCheck(draft, u"e1"_s));
    EXPECT_EQ(recorded.staffId, u"e1"_s);
    // The share code is stripped of spaces and put in capitals, so "w12 345 678" goes out as
    // "W12345678". Fields that do not apply are sent as null rather than dropped, empty notes go
    // as "", and the bridged staff id is added last.
    EXPECT_EQ(
        checksBody(last()).dump(),
        R"({"check_type":"online_share_code","outcome":"pass","permission_type":"unlimited","checked_on":"2026-01-05",)"
        R"("share_code":"W12345678","share_code_generated_on":"2026-01-02","document_type":null,"permission_expires_on":null,)"
        R"("idsp_name":null,"idsp_reference":null,"document_id":null,"notes":"","migrated_from_compliance_record_id":null,)"
        R"("staff_id":"s-e1"})");

    // With the check type and permission changed, the same draft now swaps what is sent: the share
    // code falls away, while the document type and expiry date that were null before go out.
    draft.checkType = u"manual_document"_s;
    draft.permissionType = u"time_limited"_s;
    draft.documentId = u"doc-7"_s;
    runTask(m_api->supersedeRightToWorkCheck(u"c/1"_s, draft));
    const Json superseding = checksBody(last());
    // Superseding names the earlier check in the path, so the body carries no staff id.
    EXPECT_FALSE(superseding.contains("staff_id"));
    // On a const Json, operator[] may be used only for a member that exists. The share code is
    // thus expected as an explicit null, not as a missing member.
    EXPECT_EQ(superseding["share_code"], nullptr);
    EXPECT_EQ(superseding["document_type"], "uk_passport");
    EXPECT_EQ(superseding["permission_expires_on"], "2027-01-01");
    EXPECT_EQ(superseding["document_id"], "doc-7");

    // The reason is sent exactly as typed, with its outer spaces.
    runTask(m_api->withdrawRightToWorkCheck(u"c1"_s, u"  typed as is "_s));
    EXPECT_EQ(checksBody(last()).dump(), R"({"reason":"  typed as is "})");

    // The draft itself is usable, having just been sent above, so the unresolved employee is what
    // stops this call.
    const qsizetype before = sent();
    EXPECT_THROW(runTask(m_api->recordRightToWorkCheck(draft, u"never"_s)), RotaApiStateError);
    EXPECT_EQ(sent(), before);
}

TEST_F(RotaApiWorkerChecksTest, OverrideBodiesAndRevocation)
{
    answer({{"/admin/right-to-work/overrides", jsonAnswer(201, kRtwOverride)},
            {"/admin/right-to-work/overrides/v1/revoke", jsonAnswer(200, kRtwOverride)}});
    resolveStaff({u"e1"_s});
    // With no end date, "effective_to" is left out of the body entirely rather than sent as null.
    runTask(m_api->createRightToWorkOverride(u"e1"_s, u"Awaiting"_s, u"Sam"_s, QDate(2026, 12, 1)));
    EXPECT_EQ(checksBody(last()).dump(),
              R"({"staff_id":"s-e1","reason":"Awaiting","created_by_name":"Sam","effective_from":"2026-12-01"})");
    runTask(
        m_api->createRightToWorkOverride(u"e1"_s, u"Awaiting"_s, u"Sam"_s, QDate(2026, 12, 1), QDate(2026, 12, 31)));
    EXPECT_EQ(checksBody(last())["effective_to"], "2026-12-31");
    // The path takes the override's own id, so nothing is bridged on the way out, but the staff id
    // in the answer still is.
    const RightToWorkOverrideRecord revoked = runTask(m_api->revokeRightToWorkOverride(u"v1"_s, u"Done"_s));
    EXPECT_EQ(revoked.staffId, u"e1"_s);
    EXPECT_EQ(checksBody(last()).dump(), R"({"reason":"Done"})");
    // A blank reason goes as null: the server stores "no reason", not an empty one.
    runTask(m_api->revokeRightToWorkOverride(u"v1"_s, QString()));
    EXPECT_EQ(checksBody(last()).dump(), R"({"reason":null})");
}

TEST_F(RotaApiWorkerChecksTest, AnswersAreGuarded)
{
    struct Case
    {
        QByteArray answer;
        const char *failure; // "state", "type" or ""
    };
    // A wrong outer shape is a state error raised by the call, while a wrong row inside a proper
    // array is a record error raised by the reader. The last row is the accepted answer, which
    // shows that the guards let good data through.
    const Case cases[] = {
        {R"({"rows":[]})", "state"},
        {R"([{"id":"c1","staff_id":7}])", "type"}, // "staff_id" must be a text
        {R"([3])", "type"},
        {"[" + kRtwCheck + "]", ""},
    };
    for (const Case &c : cases) {
        answer({{"/admin/right-to-work", jsonAnswer(200, c.answer)}});
        // Starts empty for each case, so a call that returns normally matches the "" row. An
        // exception of another kind is not caught here and fails the test.
        std::string failure;
        try {
            runTask(m_api->getRightToWorkChecks());
        } catch (const RotaApiStateError &e) {
            failure = "state";
            // The message has to name the list, so that a maintainer can tell which call got the
            // bad answer.
            EXPECT_NE(std::string(e.what()).find("\"right to work\""), std::string::npos) << e.what();
        } catch (const RecordError &) {
            failure = "type";
        }
        EXPECT_EQ(failure, c.failure) << c.answer.toStdString();
    }
    // Each reply has the wrong outer shape for its call: an array where the gaps call wants an
    // object, an object where a list is wanted, and an array where a single check is wanted.
    answer({{"/admin/right-to-work/gaps", jsonAnswer(200, "[]")},
            {"/admin/driving-licence/checks?staff_id=s1", jsonAnswer(200, R"({"x":1})")},
            {"/admin/driving-licence/checks", jsonAnswer(201, "[]")}});
    // The gaps answer fails with RecordTypeError, unlike the two licence calls below, which raise
    // RotaApiStateError with a name in the message.
    EXPECT_THROW(runTask(m_api->getRightToWorkGaps()), RecordTypeError);
    try {
        runTask(m_api->listDrivingLicenceChecks(u"s1"_s));
        ADD_FAILURE() << "no guard";
    } catch (const RotaApiStateError &e) {
        // The closing quote is part of the search, which keeps the plural name of the list apart
        // from the singular "driving licence check" looked for further down.
        EXPECT_NE(std::string(e.what()).find("\"driving licence checks\""), std::string::npos) << e.what();
    }
    try {
        // The fields not named here keep their defaults; the failure comes from the answer, after
        // the request has been made.
        runTask(m_api->recordDrivingLicenceCheck({.staffId = u"s1"_s,
                                                  .checkType = u"manual_photocard"_s,
                                                  .checkedOn = QDate(2026, 1, 5),
                                                  .outcome = u"verified"_s}));
        ADD_FAILURE() << "no guard";
    } catch (const RotaApiStateError &e) {
        EXPECT_NE(std::string(e.what()).find("\"driving licence check\""), std::string::npos) << e.what();
    }
}

TEST_F(RotaApiWorkerChecksTest, ScopeFactsAreKeyedByEmployee)
{
    // The three rows are a complete one, one whose staff id the bridge does not know and whose
    // start date is a number, and one whose start date is text but no date.
    answer(
        {{"/admin/staff",
          jsonAnswer(200,
                     R"([{"id":"s-e1","employment_type":"agency","rtw_contract_basis":null,"start_date":"2026-10-05"},)"
                     R"({"id":"s-zz","employment_type":null,"start_date":20261005},)"
                     R"({"id":"s-e2","start_date":"soon"}])")}});
    resolveStaff({u"e1"_s, u"e2"_s});
    const QHash<QString, RightToWorkScopeFacts> facts = runTask(m_api->getStaffRightToWorkScopeFacts());
    // An unreadable start date must not lose its row. The size check matters because operator[] on
    // a const QHash returns a default value for an absent key, so the has_value() checks below
    // would also pass for a missing row.
    ASSERT_EQ(facts.size(), 3);
    EXPECT_EQ(facts[u"e1"_s].employmentType, u"agency"_s);
    EXPECT_EQ(facts[u"e1"_s].startDate->date(), QDate(2026, 10, 5));
    EXPECT_FALSE(facts[u"s-zz"_s].startDate.has_value()); // unknown to the bridge: keyed by the server id
    EXPECT_FALSE(facts[u"e2"_s].startDate.has_value());
    // The id is treated more strictly than the start date: since it keys the result, a number in
    // its place fails the whole call.
    answer({{"/admin/staff", jsonAnswer(200, R"([{"id":5}])")}});
    EXPECT_THROW(runTask(m_api->getStaffRightToWorkScopeFacts()), RecordTypeError);
}

TEST_F(RotaApiWorkerChecksTest, LicenceBodiesAndUnmappedIds)
{
    // Query values are form-encoded, so the staff id "s 1&x" goes out as "s+1%26x". A bare
    // ampersand would start a new parameter.
    answer({{"/admin/driving-licence/checks", jsonAnswer(201, kLicenceCheck)},
            {"/admin/driving-licence/checks?staff_id=s-e1", jsonAnswer(200, "[" + kLicenceCheck + "]")},
            {"/admin/driving-licence/checks/l1/withdraw", jsonAnswer(200, kLicenceCheck)},
            {"/admin/driving-licence/requests", jsonAnswer(201, kLicenceRequest)},
            {"/admin/driving-licence/requests?staff_id=s+1%26x", jsonAnswer(200, "[" + kLicenceRequest + "]")},
            {"/admin/driving-licence/requests/q1/cancel", jsonAnswer(200, kLicenceRequest)}});
    // The employee is resolved although the licence calls do not use the bridge: with "e1" known,
    // an id wrongly mapped back would show up as "e1" instead of "s-e1".
    resolveStaff({u"e1"_s});
    DrivingLicenceCheckInput input{.staffId = u"s-e1"_s,
                                   .checkType = u"online_check_code"_s,
                                   .checkedOn = QDate(2026, 1, 5),
                                   .outcome = u"verified"_s};
    input.checkCode = u"AB12"_s;
    input.checkCodeGeneratedOn = QDate(2026, 1, 1);
    input.licenceNumber = QString(); // empty: not sent
    input.penaltyPoints = u" 3"_s;
    // Empty notes are left out just like the null licence number above. This differs from the
    // right-to-work body, where empty notes go as "".
    input.notes = u""_s;
    input.requestId = u"q1"_s;
    const DrivingLicenceCheck check = runTask(m_api->recordDrivingLicenceCheck(input));
    EXPECT_EQ(check.staffId, u"s-e1"_s); // licences are not mapped back
    // Optional fields follow the four required ones. Penalty points travel as text and keep their
    // leading space, and neither "licence_number" nor "notes" appears.
    EXPECT_EQ(checksBody(last()).dump(),
              R"({"staff_id":"s-e1","check_type":"online_check_code","checked_on":"2026-01-05","outcome":"verified",)"
              R"("check_code":"AB12","check_code_generated_on":"2026-01-01","penalty_points":" 3","request_id":"q1"})");
    EXPECT_EQ(runTask(m_api->listDrivingLicenceChecks(u"s-e1"_s)).size(), 1);
    runTask(m_api->withdrawDrivingLicenceCheck(u"l1"_s, u" typo"_s));
    EXPECT_EQ(checksBody(last()).dump(), R"({"reason":" typo"})");

    // An empty note is omitted, while the one below is sent with its spaces untouched.
    runTask(m_api->requestDrivingLicenceCode(u"s-e1"_s, QString()));
    EXPECT_EQ(checksBody(last()).dump(), R"({"staff_id":"s-e1"})");
    runTask(m_api->requestDrivingLicenceCode(u"s-e1"_s, u" bring it "_s));
    EXPECT_EQ(checksBody(last()).dump(), R"({"staff_id":"s-e1","note":" bring it "})");
    EXPECT_EQ(runTask(m_api->listDrivingLicenceCodeRequests(u"s 1&x"_s)).size(), 1);
    runTask(m_api->cancelDrivingLicenceCodeRequest(u"q1"_s));
    // Cancelling has nothing to say beyond the path, but still sends an empty JSON object rather
    // than no body. The raw bytes are compared here.
    EXPECT_EQ(last().body, "{}");
}

// This uses plain TEST, since the records are read straight from JSON with no server involved.
TEST(DrivingLicenceRecordsTest, ReadersAndDerivedFacts)
{
    struct Case
    {
        const char *json;
        bool reads;
    };
    // The first row holds just the fields that must be there. The others each spoil one thing: a
    // null date, penalty points as a number instead of text, and a date that is not in ISO form.
    const Case checks[] = {
        {R"({"id":"l","staff_id":"s","check_type":"x","checked_on":"2026-01-05","outcome":"y","created_at":"2026-01-05T10:00:00Z"})",
         true},
        {R"({"id":"l","staff_id":"s","check_type":"x","checked_on":null,"outcome":"y","created_at":"2026-01-05T10:00:00Z"})",
         false},
        {R"({"id":"l","staff_id":"s","check_type":"x","checked_on":"2026-01-05","outcome":"y","created_at":"2026-01-05T10:00:00Z","penalty_points":3})",
         false},
        {R"({"id":"l","staff_id":"s","check_type":"x","checked_on":"5/1/2026","outcome":"y","created_at":"2026-01-05T10:00:00Z"})",
         false},
    };
    for (const Case &c : checks) {
        bool read = true;
        try {
            const DrivingLicenceCheck check = DrivingLicenceCheck::fromJson(Json::parse(c.json));
            EXPECT_EQ(check.checkTypeLabel(), u"x"_s); // an unknown value is its own label
        } catch (const RecordError &) {
            read = false;
        }
        EXPECT_EQ(read, c.reads) << c.json;
    }
    struct RequestCase
    {
        // This is joined onto a fixed head that already ends in a comma, so it must begin with a
        // member and leave the closing brace to the loop.
        const char *extra;
        bool open;
        bool usable;
        // Left unset, a row expects the notification state to be absent, which is distinct from
        // false.
        std::optional<bool> notified = std::nullopt;
    };
    // A request is open while its status is "requested" and no check has fulfilled it. Its code is
    // usable when it is not empty and "code_expired" is present and false, so a missing flag
    // counts as unusable. The two facts are independent: the cancelled request is closed, yet its
    // code still counts as usable.
    const RequestCase requests[] = {
        {R"("status":"cancelled","provided_code":"C","code_expired":false)", false, true},
        {R"("status":"requested","fulfilled_by_check_id":"l1")", false, false},
        {R"("status":"requested","provided_code":"C","code_expired":false)", true, true},
        {R"("status":"requested","provided_code":"C")", true, false},
        {R"("status":"requested","provided_code":"C","code_expired":true)", true, false},
        {R"("status":"requested","provided_code":"","code_expired":false)", true, false},
        // "notification_sent" is read leniently: a value of another type reads as absent, never fails the row.
        {R"("status":"requested","notification_sent":false)", true, false, false},
        {R"("status":"requested","notification_sent":true)", true, false, true},
        {R"("status":"requested","notification_sent":"no")", true, false},
    };
    for (const RequestCase &c : requests) {
        const DrivingLicenceCodeRequest r = DrivingLicenceCodeRequest::fromJson(Json::parse(
            std::string(R"({"id":"q","staff_id":"s","requested_at":"2026-01-05T10:00:00Z",)") + c.extra + "}"));
        EXPECT_EQ(r.isOpen(), c.open) << c.extra;
        EXPECT_EQ(r.hasUsableCode(), c.usable) << c.extra;
        EXPECT_EQ(r.notificationSent, c.notified) << c.extra;
    }
    // Known values get readable labels, in contrast to the "x" above.
    const DrivingLicenceCheck known = DrivingLicenceCheck::fromJson(Json::parse(
        R"({"id":"l","staff_id":"s","check_type":"manual_photocard","checked_on":"2026-01-05","outcome":"not_verified","created_at":"2026-01-05T10:00:00Z"})"));
    EXPECT_EQ(known.checkTypeLabel(), u"Photocard seen in person"_s);
    EXPECT_EQ(known.outcomeLabel(), u"Could not verify"_s);
}

} // namespace TAVRIN_UNIT
} // namespace
