// Compliance registers, reports and data-protection documents against the scripted server: exact paths
// and bodies, the answer guards, staff ids of the Fair Work Agency pack bridged (unknown ones kept), and
// the records' readers on the edge cases their answers allow.
#include "app/models/compliance/compliance_centre_records.h"
#include "app/models/compliance/data_protection_models.h"
#include "app/models/compliance/evidence_pack_records.h"
#include "app/models/compliance/fair_work_agency_pack.h"
#include "app/models/employee_model.h"
#include "app/models/record_error.h"
#include "app/services/rota_api/rota_api_compliance.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_service.h"
#include "platform/stores/memory_protected_store.h"
#include "tests/services/rota_api/subsystem_test.h"
#include "tests/support/qt_printers.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using rotaapitest::jsonAnswer;
using rotaapitest::RecordedRequest;
using rotaapitest::runTask;
using rotaapitest::ScriptedHttpServer;

using Json = nlohmann::ordered_json;

// 23:30 UTC on 31 March 2026 is already 00:30 on 1 April in British summer time, so a reader that
// converted the time to UK local time would move the date. The counts by reason, the rate and the
// retention rows are left out here; the reader's own test adds them.
const char *const kDashboard = R"({"as_of":"2026-03-31T23:30:00Z","wtr_breach_count_today":1,
    "guaranteed_hours_qualifying_count":2})";
// The staff id is the bridged form of "e1", which lets the opt-out test tell the server's id from
// the app's.
const char *const kOptOut = R"({"staff_id":"s-e1","full_name":"Ann","employment_type":"","wtr_opt_out":true,
    "wtr_opt_out_date":"2026-01-05","wtr_opt_out_end_date":null})";
// The version is written as 2.0 on purpose: it arrives as a floating-point number, and both tests
// that use this text expect the whole number 2.
const char *const kPolicy = R"({"id":"p1","version":2.0,"template_version":1,"content":"text",
    "adopted_at":"2026-03-31T23:30:00Z","adopted_by_name":"Ann","review_due_on":"2027-03-31"})";
// A fragment, not a JSON document: it has no outer braces, and each user puts it between a
// report's leading keys and a closing "}". The coverage and compliance rates are left out so that
// the reader's test can see them come back as no value.
const char *const kSections = R"("compliance_records":{"as_of":"2026-03-01"},
    "staffing_coverage":{"from_date":"2026-03-01","to_date":"2026-03-31","total_shift_offers":1,
      "timesheet_periods_count":0,"scheduled_minutes":60,"payable_minutes":0,"entries_needing_attention":0},
    "notice_and_cancellations":{"from_date":"2026-03-01","to_date":"2026-03-31","total_shift_offers":1,
      "met_notice_threshold_count":1,"notice_breach_count":0,"total_cancellations":0},
    "handover_notes":{"from_date":"2026-03-01","to_date":"2026-03-31","total":0})";

// Takes the object by value, so the caller's document stays as it was and can serve the next case.
// An existing key is replaced and a new one is added.
Json with(Json object, const char *key, const Json &value)
{
    object[key] = value;
    return object;
}

// Parsing into ordered JSON keeps the members in the order they were sent, so comparing the dump
// with a literal checks the order too. Text that isn't JSON throws, so this suits requests that
// carry a body.
Json body(const RecordedRequest &r)
{
    return Json::parse(r.body.toStdString());
}

// Puts one canned answer behind the API under test while still serving the staff id lookup, so
// that a test can change the answer without losing the ability to resolve employees.
class RotaApiComplianceTest : public rotaapitest::SubsystemTest<RotaApiCompliance>
{
protected:
    // Replaces the responder, so each call overrides the answer set before it. The staff lookup
    // gets its own 200 answer whatever the status given here. Call this before resolveStaff, whose
    // request is answered by this responder.
    void answerAll(int status, const QByteArray &answer)
    {
        // Status and answer are captured by copy because the server calls the lambda later, after
        // this function has returned and its arguments are gone.
        m_server.setResponder([status, answer](const RecordedRequest &r) -> std::optional<QByteArray> {
            if (r.target.endsWith("/admin/staff/resolve")) {
                Json resolved = Json::array();
                const Json request = body(r);
                // Each requested employee gets "s-" before the id, so "e1" becomes "s-e1". The
                // rule is fixed, which lets the tests write the expected server ids by hand.
                for (const Json &e : request["employees"]) {
                    const std::string id = e["firestore_employee_id"];
                    resolved.push_back({{"firestore_employee_id", id}, {"staff_id", "s-" + id}, {"site", nullptr}});
                }
                return jsonAnswer(200, QByteArray::fromStdString(Json{{"resolved", resolved}}.dump()));
            }
            return jsonAnswer(status, answer);
        });
    }
};

// Each case gives an answer its reader accepts, since the call reads the answer before it returns
// and a wrong shape would throw before the path could be checked.
TEST_F(RotaApiComplianceTest, PathsAndQueries)
{
    const QDate from(2025, 3, 1), to(2025, 3, 31);
    // The calls are stored as closures so that methods with different return types fit in one
    // table. They refer to the fixture and the local dates, so they must not outlive the test
    // body.
    struct Case
    {
        std::string answer;
        std::function<void()> call;
        QByteArray target;
    };
    // The organisation and the two dates are enough for both packs: lists that are absent are
    // accepted.
    const std::string pack = R"({"organisation_id":"o","from_date":"2025-03-01","to_date":"2025-03-31"})";
    const std::vector<Case> cases = {
        {kDashboard, [&] { runTask(m_api->getComplianceDashboard()); }, "/admin/compliance/dashboard"},
        {"{}", [&] { runTask(m_api->getSchedule3Status()); }, "/admin/schedule3/status"},
        {R"({"organisation_id":"o","from_date":"2025-03-01","to_date":"2025-03-31",
             "generated_at":"2025-04-01T10:00:00Z",)"
             + std::string(kSections) + "}",
         [&] { runTask(m_api->getCqcInspectionReport(from, to)); },
         "/admin/compliance/cqc-report?from_date=2025-03-01&to_date=2025-03-31"},
        {pack, [&] { runTask(m_api->getInspectionPack(from, to)); },
         "/admin/compliance/inspection-pack?from_date=2025-03-01&to_date=2025-03-31"},
        {pack, [&] { runTask(m_api->getFairWorkAgencyPack(from, to)); },
         "/admin/compliance/fair-work-agency-pack?from_date=2025-03-01&to_date=2025-03-31"},
        {R"({"as_of":"2025-03-31","reference_period_weeks":17,"breach_count":0})",
         [&] { runTask(m_api->getWtr48hReport()); }, "/admin/compliance/wtr/48h"},
        {"[]", [&] { runTask(m_api->getWtrOptOutRegister()); }, "/admin/compliance/wtr/opt-out-register"},
        {"[]", [&] { runTask(m_api->getPolicyHistory()); }, "/admin/data-protection/policy-document"},
        {R"({"organisation_id":"o","template_version":1,"content":"c","generated_on":"2025-03-31"})",
         [&] { runTask(m_api->getPolicyDraft()); }, "/admin/data-protection/policy-document/draft"},
    };
    // The answer changes with each case because some readers want an object and others a list.
    for (const Case &c : cases) {
        answerAll(200, QByteArray::fromStdString(c.answer));
        // Stops the test at the first throw, so the request checks below never judge a call that
        // failed.
        ASSERT_NO_THROW(c.call()) << c.target.toStdString();
        EXPECT_EQ(last().method, "GET");
        // The target is compared whole, with base path and query, so a changed parameter order or
        // date format fails. As it is the last request that is compared, a call that sent another
        // one afterwards would fail too.
        EXPECT_EQ(last().target, "/v1/ostrail" + c.target);
    }
}

TEST_F(RotaApiComplianceTest, OptOutAndAdoptionBodies)
{
    // The responder has to be in place first, since the next line sends a lookup that it answers.
    answerAll(200, kOptOut);
    resolveStaff({u"e1"_s});
    struct Case
    {
        bool optedOut;
        std::optional<QDate> signedDate;
        std::optional<QDate> endDate;
        const char *body;
    };
    // A date without a value is left out of the body instead of being sent as null, while the flag
    // is sent even when false. The last case sends both dates with the flag off, so withdrawing
    // doesn't drop the date of signing.
    const std::vector<Case> cases = {
        {true, std::nullopt, std::nullopt, R"({"opted_out":true})"},
        {true, QDate(2026, 1, 5), std::nullopt, R"({"opted_out":true,"signed_date":"2026-01-05"})"},
        {false, QDate(2026, 1, 5), QDate(2026, 6, 30),
         R"({"opted_out":false,"signed_date":"2026-01-05","end_date":"2026-06-30"})"},
    };
    for (const Case &c : cases) {
        const WtrOptOutEntry entry = runTask(m_api->setWtrOptOut(u"e1"_s, c.optedOut, c.signedDate, c.endDate));
        EXPECT_EQ(last().method, "PUT");
        EXPECT_EQ(last().target, "/v1/ostrail/admin/staff/s-e1/wtr-opt-out");
        // Compared as text, so key order, date format and the absence of further keys are all
        // checked.
        EXPECT_EQ(body(last()).dump(), c.body);
        EXPECT_EQ(entry.staffId, u"s-e1"_s); // the answer keeps the server's id
    }
    // An employee the bridge never resolved stops before any request.
    const qsizetype sent = m_server.requests().size();
    // The count is taken before the call and compared after it, as the exception alone wouldn't
    // show whether something had been sent first.
    EXPECT_THROW(runTask(m_api->setWtrOptOut(u"nobody"_s, true)), RotaApiStateError);
    EXPECT_EQ(m_server.requests().size(), sent);

    answerAll(201, kPolicy);
    // The role is trimmed and a blank one becomes null: "   " is sent as null and " Manager " as
    // "Manager". The name and the content keep their spaces and the final line break, as the
    // expected body below shows, so trimming must not be extended to them.
    for (const auto &[role, sentRole] :
         std::vector<std::pair<QString, Json>>{{u"   "_s, nullptr}, {u" Manager "_s, "Manager"}}) {
        const PolicyDocument adopted = runTask(m_api->adoptPolicyDocument(u" Ann "_s, role, u" text\n"_s));
        EXPECT_EQ(last().method, "POST");
        EXPECT_EQ(body(last()),
                  (Json{{"adopted_by_name", " Ann "}, {"adopted_by_role", sentRole}, {"content", " text\n"}}));
        EXPECT_EQ(adopted.version, 2);
    }
}

// A guard names the kind of answer it got, so each case compares the full message as well as the
// exception type. Object answers are tested with an array or a number, list answers with an
// object.
TEST_F(RotaApiComplianceTest, AnswerGuards)
{
    struct Case
    {
        QByteArray answer;
        std::function<void()> call;
        QString message;
    };
    const QDate day(2026, 3, 1);
    // Builds the expected text from the guard's word and the JSON type name, for instance
    // "inspection pack" and "array".
    const auto object = [](const char *word, const char *got) -> QString {
        return u"Expected a JSON object in the broker's \""_s + QString::fromLatin1(word) + u"\" response, got: "_s
               + QString::fromLatin1(got);
    };
    const auto array = [](const char *word) -> QString {
        return u"Expected a JSON array in the broker's \""_s + QString::fromLatin1(word)
               + u"\" response, got: object"_s;
    };
    // The opt-out case needs "e1" resolved beforehand. An unresolved employee raises the same
    // exception type before the request, so the case would then meet the wrong error and fail on
    // its message.
    answerAll(200, "{}");
    resolveStaff({u"e1"_s});
    const std::vector<Case> cases = {
        {"[]", [&] { runTask(m_api->getComplianceDashboard()); }, object("compliance dashboard", "array")},
        {"[]", [&] { runTask(m_api->getSchedule3Status()); }, object("Schedule 3 status", "array")},
        {"7", [&] { runTask(m_api->getCqcInspectionReport(day, day)); }, object("CQC inspection report", "number")},
        {"[]", [&] { runTask(m_api->getInspectionPack(day, day)); }, object("inspection pack", "array")},
        {"[]", [&] { runTask(m_api->getFairWorkAgencyPack(day, day)); }, object("Fair Work Agency pack", "array")},
        {"[]", [&] { runTask(m_api->getWtr48hReport()); }, object("WTR 48h report", "array")},
        {"[]", [&] { runTask(m_api->setWtrOptOut(u"e1"_s, true)); }, object("WTR opt-out", "array")},
        {"{}", [&] { runTask(m_api->getWtrOptOutRegister()); }, array("wtr/opt-out-register")},
        {"{}", [&] { runTask(m_api->getPolicyHistory()); }, array("policy-document")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        answerAll(200, c.answer);
        // A try block is used because the message has to be read. An exception of another type
        // isn't caught here and fails the test through the framework.
        try {
            c.call();
            ADD_FAILURE() << "no guard: " << c.message.toStdString();
        } catch (const RotaApiStateError &e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
    // The draft, the facts and an adoption have no guard word: a wrong answer is a type error.
    for (const std::function<void()> &call : std::vector<std::function<void()>>{
             [&] { runTask(m_api->getPolicyDraft()); }, [&] { runTask(m_api->getDpiaFacts()); },
             [&] { runTask(m_api->adoptPolicyDocument(u"A"_s, {}, u"t"_s)); }}) {
        // An empty array has none of the members these records need, so it is the reader that
        // refuses it. The expected type differs from the guards' one, so adding a guard to one of
        // these calls would make this check fail.
        answerAll(200, "[]");
        EXPECT_THROW(call(), RecordTypeError);
    }
}

// Two ids run through the lists: "s-e1", which the bridge knows, and "s-zz", which it was never
// given. Together they show which lists are mapped and what happens to a row that can't be.
TEST_F(RotaApiComplianceTest, TheFairWorkAgencyPackMapsItsStaffRowsOnly)
{
    answerAll(200, R"({"organisation_id":"o","from_date":"2026-01-01","to_date":"2026-03-31",
        "annual_leave_records":[{"id":"l1","staff_id":"s-e1","unevidenced_weeks":2},{"id":"l2","staff_id":"s-zz"}],
        "right_to_work_checks":[{"staff_id":"s-e1","checked_on":"2026-01-02","statutory_excuse_established":true}],
        "working_time_opt_outs":[{"staff_id":"s-zz","opted_out":true}],
        "offer_ledger":[{"id":"o1","shift_id":"sh","staff_id":"s-e1","outcome":"offered","notice_hours":10,
          "met_threshold":false,"channel":"not_delivered","payload_hash":"ab","recorded_at":"2026-01-03T09:00:00Z"}],
        "coverage_notes":["No timesheets."],"disclaimer":"D"})");
    // This must come before the pack is fetched: without it the bridge would have no entry that
    // leads from "s-e1" back to "e1".
    resolveStaff({u"e1"_s});
    const FairWorkAgencyPack pack = runTask(m_api->getFairWorkAgencyPack(QDate(2026, 1, 1), QDate(2026, 3, 31)));
    // The size is asserted first because the indexing below would be out of range on a shorter
    // list.
    ASSERT_EQ(pack.annualLeaveRecords.size(), 2);
    EXPECT_EQ(pack.annualLeaveRecords[0].staffId, u"e1"_s);
    EXPECT_EQ(pack.annualLeaveRecords[0].id, u"l1"_s);
    EXPECT_EQ(pack.annualLeaveRecords[1].staffId, u"s-zz"_s); // unknown to the bridge: kept
    // Row l1 brings 2 weeks and row l2 has no such key, so it adds nothing: the sum is 2 and the
    // missing value is no error.
    EXPECT_EQ(pack.unevidencedWeeks(), 2);
    ASSERT_EQ(pack.rightToWorkChecks.size(), 1);
    EXPECT_EQ(pack.rightToWorkChecks[0].staffId, u"e1"_s);
    EXPECT_TRUE(pack.rightToWorkChecks[0].statutoryExcuseEstablished);
    EXPECT_EQ(pack.workingTimeOptOuts[0].staffId, u"s-zz"_s);
    ASSERT_EQ(pack.offerLedger.size(), 1);
    EXPECT_EQ(pack.offerLedger[0].staffId, u"s-e1"_s); // the ledger passes untouched
    EXPECT_EQ(pack.coverageNotes, QStringList{u"No timesheets."_s});
    EXPECT_EQ(pack.disclaimer, u"D"_s);
}

// --- the records' readers ---

TEST(ComplianceCentreRecords, DashboardReadsItsMapsAndDefaults)
{
    // Starts from the short dashboard and adds one odd value at a time, to separate what the
    // reader repairs or drops from what it refuses.
    Json answer = Json::parse(kDashboard);
    // Three kinds of count: 2 is kept, the text "x" drops its entry, and 1.9 is cut to 1, not
    // rounded to 2. The total is therefore 2 + 1 = 3. The pairs are compared as a list, so the
    // server's order must survive.
    answer["cancellation_counts_last_30_days"] = Json::parse(R"({"cancelled":2,"moved":"x","curtailed":1.9})");
    // A null rate must read as no value; a zero would claim that no notice had complied.
    answer["notice_compliance_rate_last_30_days"] = nullptr;
    answer["retention_status"] = Json::parse(R"([{"table":"t","row_count":3,"earliest_record_at":null}])");
    const ComplianceDashboard d = ComplianceDashboard::fromJson(answer);
    EXPECT_EQ(d.cancellationCountsLast30Days,
              (QList<QPair<QString, qint64>>{{u"cancelled"_s, 2}, {u"curtailed"_s, 1}}));
    EXPECT_EQ(d.totalCancellationsLast30Days(), 3);
    EXPECT_EQ(d.noticeComplianceRateLast30Days, std::nullopt);
    EXPECT_EQ(d.retentionStatus, (QList<RetentionStatusRow>{{u"t"_s, 3, std::nullopt}}));
    // The answer has no disclaimer yet, so the reader's own text stands in. Further down an empty
    // one is sent, and that stays empty: the default replaces a missing key, not an empty text.
    EXPECT_TRUE(d.disclaimer.startsWith(u"This is a record-keeping and calculation tool."_s));
    EXPECT_EQ(d.asOf.date(), QDate(2026, 3, 31)); // kept as sent, in any zone

    answer["disclaimer"] = "";
    // An array where a map belongs reads as no counts, so the total is 0 and nothing throws.
    answer["cancellation_counts_last_30_days"] = Json::array();
    EXPECT_EQ(ComplianceDashboard::fromJson(answer).disclaimer, QString());
    EXPECT_EQ(ComplianceDashboard::fromJson(answer).totalCancellationsLast30Days(), 0);
    // A retention row isn't repaired like the counts: this one has a table name but no row count,
    // and it makes the whole dashboard fail.
    answer["retention_status"] = Json::parse(R"([{"table":"t"}])");
    EXPECT_THROW(ComplianceDashboard::fromJson(answer), RecordTypeError);
}

TEST(ComplianceCentreRecords, WorkingTimeRecordsFailOnlyWhereTheyMust)
{
    // The row agrees with itself: 889 hours over 17 weeks are about 52.3 a week, above the limit
    // of 48, hence the breach flag.
    const Json report = Json::parse(R"({"as_of":"2026-03-31","reference_period_weeks":17,"breach_count":0,
        "staff":[{"staff_id":"s","full_name":"Ann","employment_type":"","average_weekly_hours":52.3,
          "total_working_hours":889,"carried_forward_hours":0,"excluded_days":0,"limit_hours":48,
          "breach":true,"opted_out":false}]})");
    const Wtr48hReport read = Wtr48hReport::fromJson(report);
    ASSERT_EQ(read.staff.size(), 1);
    // The keys for unmeasured shifts and the rationale are absent from the row above, so these two
    // lines pin their defaults.
    EXPECT_EQ(read.staff[0].unmeasuredShifts, 0);
    EXPECT_EQ(read.staff[0].rationale, QString());
    struct Case
    {
        const char *key;
        Json value;
        bool fails;
    };
    // The start of the period may be unreadable text but not a number, a staff entry must be an
    // object, and the number of weeks is required. Caveats of the wrong kind are tolerated.
    const std::vector<Case> cases = {
        {"period_start", "not a date", false},     {"period_start", 7, true},  {"staff", Json::array({1}), true},
        {"reference_period_weeks", nullptr, true}, {"caveats", "text", false},
    };
    for (const Case &c : cases) {
        Json changed = report;
        changed[c.key] = c.value;
        // The failing cases need not share one exception type, so this asks only that something is
        // thrown. The key and value are printed because the loop would otherwise hide which case
        // failed.
        if (c.fails)
            EXPECT_ANY_THROW(Wtr48hReport::fromJson(changed)) << c.key << " " << c.value.dump();
        else
            EXPECT_NO_THROW(Wtr48hReport::fromJson(changed)) << c.key << " " << c.value.dump();
    }
    // Unreadable text must end as no date at all, so that callers can test for a value and never
    // meet an invalid date.
    EXPECT_EQ(Wtr48hReport::fromJson(with(report, "period_start", "x")).periodStart, std::nullopt);

    Json entry = Json::parse(kOptOut);
    EXPECT_EQ(WtrOptOutEntry::fromJson(entry).wtrOptOutDate, QDate(2026, 1, 5));
    // The opt-out date is stricter than the report's period start: text that isn't a date is an
    // error here, so a damaged record can't pass for one without a date.
    entry["wtr_opt_out_date"] = "5 January";
    EXPECT_THROW(WtrOptOutEntry::fromJson(entry), RecordFormatError);
}

TEST(ComplianceCentreRecords, Schedule3IsLenient)
{
    // An empty object is a valid answer. The default to watch is that the schedule applies: a
    // server that omits the flag gets the stricter reading.
    const Schedule3Status empty = Schedule3Status::fromJson(Json::object());
    EXPECT_TRUE(empty.applies);
    EXPECT_EQ(empty.regulatorName, std::nullopt);
    EXPECT_EQ(empty.staffCount, 0);
    EXPECT_TRUE(empty.gapsByItem.isEmpty() && empty.staff.isEmpty() && empty.limitsNotice.isEmpty());
    // A missing time falls back to the current one. The clock moves on between the read and this
    // line, so a gap of up to 60 seconds either way is accepted instead of equality.
    EXPECT_LE(qAbs(empty.asAt.secsTo(QDateTime::currentDateTime())), 60);

    // Entries of the wrong kind are skipped one by one: of four staff entries one is an object, of
    // four missing items two are texts, and of two items one is an object. The staff count 2.9 is
    // cut to 2.
    const Schedule3Status s = Schedule3Status::fromJson(Json::parse(R"({"applies":false,"staff_count":2.9,
        "gaps_by_item":{"references":3,"dbs":5},
        "staff":[1,null,"x",{"staff_id":"s","full_name":"Ann","missing_items":["Photo",2,null,"References"],
          "items":[{"key":"dbs","paragraph":2,"label":"DBS certificate"},7]}]})"));
    EXPECT_FALSE(s.applies);
    EXPECT_EQ(s.staffCount, 2);
    EXPECT_EQ(s.gapsByItem, (QList<QPair<QString, qint64>>{{u"references"_s, 3}, {u"dbs"_s, 5}}));
    ASSERT_EQ(s.staff.size(), 1);
    EXPECT_EQ(s.staff[0].missingItems, (QStringList{u"Photo"_s, u"References"_s}));
    EXPECT_EQ(s.staff[0].items, (QList<Schedule3ItemStatus>{{u"dbs"_s, u"DBS certificate"_s}}));
    // Where the leniency ends: a staff value that isn't a list, a null count, a staff row with
    // nothing but its id, and a number where the reason should be text. Unlike the dashboard's
    // counts, a bad gap count is not dropped.
    for (const char *bad :
         {R"({"staff":"x"})", R"({"gaps_by_item":{"dbs":null}})", R"({"staff":[{"staff_id":"s"}]})", R"({"reason":5})"})
        EXPECT_ANY_THROW(Schedule3Status::fromJson(Json::parse(bad))) << bad;
}

TEST(EvidencePackRecords, PackListsAndWallClockTimes)
{
    // Mixes an object in place of a list, two unreadable times, one good time and a flag sent as
    // text, so one read covers the fallbacks of the pack and its rows.
    Json pack = Json::parse(R"({"organisation_id":"o","from_date":"2026-03-01","to_date":"2026-03-31",
        "offer_ledger":{},"travel_time_nmw_rate_basis":"basis","disclaimer":"D",
        "regulatory_notifications":[{"id":"n1","identified_at":"not a date","event_at":"nope",
          "submitted_at":"2026-07-01T09:15:00Z"}],
        "duty_of_candour_records":[{"id":"c1","notifiable_safety_incident":"true"}]})");
    const InspectionPack read = InspectionPack::fromJson(pack);
    EXPECT_TRUE(read.offerLedger.isEmpty());
    ASSERT_EQ(read.regulatoryNotifications.size(), 1);
    // The time of identification has no empty state, so unreadable text becomes midnight on 1
    // January 1970. The event time is optional and becomes no value. Code that shows the first one
    // should expect that date.
    EXPECT_EQ(read.regulatoryNotifications[0].identifiedAt, UkWallClock::at(QDate(1970, 1, 1), QTime(0, 0)));
    EXPECT_EQ(read.regulatoryNotifications[0].eventAt, std::nullopt);
    // British summer time is one hour ahead of UTC in July, so 09:15Z is 10:15 on a UK clock.
    EXPECT_EQ(read.regulatoryNotifications[0].submittedAt, UkWallClock::at(QDate(2026, 7, 1), QTime(10, 15)));
    // The text "true" is not the JSON value true and reads as false.
    EXPECT_FALSE(read.dutyOfCandourRecords[0].notifiableSafetyIncident);
    EXPECT_FALSE(read.isEmpty());
    // With both lists emptied, one by an empty array and one by null, the pack counts as empty
    // although it still has a disclaimer and a rate basis: those texts don't count as evidence.
    pack["regulatory_notifications"] = Json::array();
    pack["duty_of_candour_records"] = nullptr;
    EXPECT_TRUE(InspectionPack::fromJson(pack).isEmpty());
    EXPECT_EQ(InspectionPack::fromJson(pack).disclaimer, u"D"_s);
    // An object in place of the list reads as empty, but a list with an entry that isn't an object
    // is refused, so a ledger can't lose rows unnoticed.
    pack["offer_ledger"] = Json::array({1});
    EXPECT_THROW(InspectionPack::fromJson(pack), RecordTypeError);
}

TEST(EvidencePackRecords, ReportSections)
{
    const Json report = Json::parse(R"({"organisation_id":"o","from_date":"2026-03-01","to_date":"2026-03-31",
        "generated_at":"2026-04-01T10:00:00Z",)"
                                    + std::string(kSections) + "}");
    const CqcInspectionReport read = CqcInspectionReport::fromJson(report);
    // The notice is absent from the report, so the default text stands in; the empty one sent
    // further down is kept as empty.
    EXPECT_EQ(read.notCqcAccreditedNotice, CqcInspectionReport::defaultNotCqcAccreditedNotice());
    // Neither rate is in the sections, and both must read as unknown, not as 0.
    EXPECT_EQ(read.staffingCoverage.coverageRate, std::nullopt);
    EXPECT_EQ(read.noticeAndCancellations.noticeComplianceRate, std::nullopt);

    Json changed = report;
    changed["not_cqc_accredited_notice"] = "";
    // Counts are cut to whole numbers, so 3.7 gives 3. The array set on the next line in place of
    // a map gives no counts.
    changed["compliance_records"]["counts_by_status"] = Json::parse(R"({"valid":3.7})");
    changed["handover_notes"]["counts_by_type"] = Json::array();
    const CqcInspectionReport again = CqcInspectionReport::fromJson(changed);
    EXPECT_EQ(again.notCqcAccreditedNotice, QString());
    EXPECT_EQ(again.complianceRecords.countsByStatus, (CountList{{u"valid"_s, 3}}));
    EXPECT_TRUE(again.handoverNotes.countsByType.isEmpty());
    for (const auto &[section, key] : std::vector<std::pair<const char *, const char *>>{
             {"staffing_coverage", "scheduled_minutes"}, {"notice_and_cancellations", "total_cancellations"}}) {
        // A fresh copy for each key, so that just one is missing and the error can be put down to
        // it. Figures are required, since a default of 0 would look like a measured result.
        Json missing = report;
        missing[section].erase(key);
        EXPECT_THROW(CqcInspectionReport::fromJson(missing), RecordTypeError) << key;
    }
    // A whole section can't be left out either, even though its own map of counts can.
    Json noSection = report;
    noSection.erase("handover_notes");
    EXPECT_THROW(CqcInspectionReport::fromJson(noSection), RecordTypeError);
}

TEST(DataProtectionRecords, PolicyDraftFactsAndVersions)
{
    const PolicyDocument version = PolicyDocument::fromJson(Json::parse(kPolicy));
    EXPECT_EQ(version.version, 2);
    // The stored answer has no hash, no overdue flag and no superseding time; these lines pin what
    // each becomes. Qt treats a null and an empty string as equal, so the first check accepts
    // both.
    EXPECT_EQ(version.contentSha256, QString());
    EXPECT_FALSE(version.reviewOverdue);
    EXPECT_EQ(version.supersededAt, std::nullopt);
    EXPECT_EQ(version.reviewDueOn, QDate(2027, 3, 31));

    const Json draft = Json::parse(R"({"organisation_id":"o","template_version":2.7,"content":"c",
        "generated_on":"2026-03-31"})");
    EXPECT_EQ(PolicyDraft::fromJson(draft).templateVersion, 2);
    // Required fields aren't converted: null is not a text, "1" is not a number and 7 is not a
    // text. By contrast, the version 2.7 above is a number and is cut to 2.
    for (const auto &[key, value] : std::vector<std::pair<const char *, Json>>{
             {"content", nullptr}, {"template_version", "1"}, {"organisation_id", 7}})
        EXPECT_THROW(PolicyDraft::fromJson(with(draft, key, value)), RecordTypeError) << key;
    // Text of the right type that isn't a date raises the format error, not the type error, so the
    // two exceptions tell a wrong kind of value from an unreadable one.
    EXPECT_THROW(PolicyDraft::fromJson(with(draft, "generated_on", "soon")), RecordFormatError);

    const Json facts = Json::parse(R"({"organisation_id":"o","organisation_name":"Rose","as_of":"2026-03-31T10:00:00Z",
        "who_is_responsible":"w","lawful_basis_article_6":"a","lawful_basis_article_9":"b","dpa_condition":"c",
        "special_category_data_held":["Health"],"figures":[{"label":"Staff","value":"6"}],
        "safeguards":[],"known_gaps":[{"label":"L","value":"V","note":"N"}],"policy_document_in_place":false})");
    const DpiaFacts read = DpiaFacts::fromJson(facts);
    EXPECT_EQ(read.policyDocumentWarning, std::nullopt);
    EXPECT_EQ(read.figures, (QList<DpiaFact>{{u"Staff"_s, u"6"_s, std::nullopt}}));
    EXPECT_EQ(read.knownGaps[0].note, u"N"_s);
    // Null in this table means that the key is removed, not that null is sent. The last pair shows
    // that an optional text must still be a text when it is present.
    for (const auto &[key, value] : std::vector<std::pair<const char *, Json>>{{"figures", nullptr},
                                                                               {"safeguards", Json::array({"x"})},
                                                                               {"policy_document_in_place", "no"},
                                                                               {"special_category_data_held", "Health"},
                                                                               {"policy_document_warning", 3}}) {
        Json changed = facts;
        if (value.is_null())
            changed.erase(key);
        else
            changed[key] = value;
        EXPECT_THROW(DpiaFacts::fromJson(changed), RecordTypeError) << key;
    }
    // The time of the facts has no fallback, unlike the missing time of the Schedule 3 status.
    EXPECT_THROW(DpiaFacts::fromJson(with(facts, "as_of", "yesterday")), RecordFormatError);
}

} // namespace TAVRIN_UNIT
} // namespace
