// Timesheet, pay-record and accounting-status calls against the scripted server: the truncation flags
// (copied before the answer's shape is checked, each list its own), the queries and bodies as sent, and
// the answers read into records.
#include "app/models/attendance/accounting_status.h"
#include "app/models/attendance/timesheet_records.h"
#include "app/models/record_error.h"
#include "app/services/rota_api/rota_api_argument_error.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_timesheets.h"
#include "tests/services/rota_api/subsystem_test.h"
#include "tests/support/qt_printers.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using rotaapitest::httpAnswer;
using rotaapitest::jsonAnswer;
using rotaapitest::runTask;
using rotaapitest::runVoidTask;

using Json = nlohmann::ordered_json;

// The period is spelled out again, as ISO dates, in the scripted targets and expected bodies
// below, so changing either date means changing those strings too.
const QDate kFrom(2024, 3, 4), kTo(2024, 3, 10);

// One timesheet in the shape the reader accepts. It is sent bare for a single sheet, in brackets
// for a list and inside "periods" for a generate answer. Its id is fixed at t1 whichever path was
// asked for.
QByteArray timesheetAnswer()
{
    return QByteArrayLiteral(
        R"({"id":"t1","staff_id":"s1","staff_name":"Ann Lee","period_start":"2024-03-04","period_end":"2024-03-10",
        "status":"draft","scheduled_minutes":480,"actual_minutes":480,"payable_minutes":480,"variance_minutes":0,
        "entries_needing_attention":0,"generated_at":"2024-03-11T08:00:00Z","entries":[]})");
}

// The header value is in capitals on purpose: the tests expect "TRUE" to set the flag, so reading
// it must not depend on lower case.
QByteArray truncatedAnswer(const QByteArray &body)
{
    return httpAnswer(200, body, {{"Content-Type", "application/json"}, {"X-Result-Truncated", "TRUE"}});
}

class RotaApiTimesheetsTest : public rotaapitest::SubsystemTest<RotaApiTimesheets>
{
protected:
    // Parsing throws on an empty body, so call this only after a request that is expected to carry
    // JSON.
    Json lastBody() const { return Json::parse(last().body.toStdString()); }
};

TEST_F(RotaApiTimesheetsTest, EachListKeepsItsOwnTruncationFlag)
{
    const QByteArray timesheets = "/admin/timesheets?from=2024-03-04&to=2024-03-10";
    const QByteArray pay = "/admin/pay-records?from=2024-03-04&to=2024-03-10";
    // One call and the state of both flags after it. The two flags are expected together so that a
    // call which disturbs the other list's flag is noticed.
    struct Step
    {
        const char *what;
        QByteArray target;
        QByteArray reply;
        bool failsShape;
        bool timesheetsTruncated;
        bool payTruncated;
    };
    // The steps share one m_api and build on each other, so their order matters. The timesheet and
    // pay flags run true/false, true/true, false/true, true/true, true/false. The failing fourth
    // step needs the third to have cleared the timesheet flag first, or its true would prove
    // nothing.
    const std::vector<Step> steps = {
        {"a cut-short timesheet list", timesheets, truncatedAnswer("[" + timesheetAnswer() + "]"), false, true, false},
        {"a cut-short pay list leaves the timesheet flag", pay, truncatedAnswer("[]"), false, true, true},
        {"a whole timesheet list clears its flag", timesheets, jsonAnswer(200, "[]"), false, false, true},
        {"an object is still counted before it fails", timesheets, truncatedAnswer(R"({"rows":[]})"), true, true, true},
        {"a whole pay list clears its flag", pay, jsonAnswer(200, "[]"), false, true, false},
    };
    for (const Step &s : steps) {
        // The script is set again for each step because the same target has to answer differently
        // from one step to the next.
        answer({{s.target, s.reply}});
        // The target's prefix picks the method, so a new step needs nothing but its row. The
        // returned records are dropped, as the flags are what is examined.
        const auto call = [&] {
            if (s.target.startsWith("/admin/pay"))
                runTask(m_api->getPayRecords(kFrom, kTo));
            else
                runTask(m_api->getTimesheets(kFrom, kTo));
        };
        if (s.failsShape) {
            try {
                call();
                // ADD_FAILURE records the failure without leaving the test, so the flags below are
                // still compared.
                ADD_FAILURE() << s.what << ": no failure";
            } catch (const RotaApiStateError &e) {
                // The fixed start of the message is compared, including the list's name; the text
                // after "got: " is left open.
                EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(
                    u"Expected a JSON array in the broker's \"timesheets\" response, got: "_s))
                    << e.what();
            }
        } else {
            call();
        }
        // This is reached after a caught failure as well, which is how the fourth step shows the
        // flag changing although the call threw.
        EXPECT_EQ(m_api->timesheetsTruncated(), s.timesheetsTruncated) << s.what;
        EXPECT_EQ(m_api->payRecordsTruncated(), s.payTruncated) << s.what;
    }
}

TEST_F(RotaApiTimesheetsTest, QueriesAndBodiesGoOutAsTheServerReadsThem)
{
    const QByteArray one = timesheetAnswer();
    // Targets include the query, so the two accounting status entries stand for different
    // requests. The id "t/1" must arrive as "t%2F1", because a bare slash would split it into two
    // path segments. One reply serves several cases where they share a target, as the three entry
    // adjustments do.
    answer({{"/admin/timesheets?from=2024-03-04&to=2024-03-10&status=approved", jsonAnswer(200, "[" + one + "]")},
            {"/admin/timesheets/t%2F1", jsonAnswer(200, one)},
            {"/admin/timesheets/t1/approve", jsonAnswer(200, one)},
            {"/admin/timesheets/t1/reject", jsonAnswer(200, one)},
            {"/admin/timesheets/t1/entries/e1", jsonAnswer(200, one)},
            {"/admin/timesheets/generate",
             jsonAnswer(200, R"({"created":1,"regenerated":0,"skipped_approved":2,"periods":[)" + one + "]}")},
            {"/admin/pay-records/generate",
             jsonAnswer(200, R"({"created":4,"skipped_existing":0,"missing_rate":2,"records":[]})")},
            {"/admin/pay-records/p1", httpAnswer(204)},
            {"/admin/billing/accounting/status", jsonAnswer(200, R"({"connected":false,"mapping_complete":false})")},
            {"/admin/billing/accounting/status?period_start=2024-03-04&period_end=2024-03-10",
             jsonAnswer(200, R"({"connected":true,"provider":"xero","mapping_complete":true,
                 "period_export":{"exported":true,"exported_at":"2024-03-05T10:00:00Z","external_journal_id":"J1"}})")}});

    EXPECT_EQ(runTask(m_api->getTimesheets(kFrom, kTo, TimesheetStatus::approved)).size(), 1);
    // The id asked for and the id read differ because the reply is the fixed t1 sheet; the
    // escaping shows in the scripted target.
    EXPECT_EQ(runTask(m_api->getTimesheet(u"t/1"_s)).id, u"t1"_s);

    struct Case
    {
        const char *what;
        // std::function lets calls with different result types share one table. The lambdas
        // capture by reference and so must run inside this test.
        std::function<void()> call;
        QByteArray method;
        QByteArray target;
        // A null value means the body is not compared, whereas Json::object() demands an actual
        // empty object.
        Json body;
    };
    // Absent and null are different here: a missing note or reason is left out of the body, but
    // removing an adjustment sends "adjusted_minutes" as an explicit null. Zero minutes is a real
    // adjustment and goes out as 0. The period's member names also differ by endpoint: from/to,
    // period_start/period_end and from_date/to_date.
    const std::vector<Case> cases = {
        {"approve without a note", [&] { runTask(m_api->approveTimesheet(u"t1"_s, std::nullopt)); }, "POST",
         "/admin/timesheets/t1/approve", Json::object()},
        {"approve with a note", [&] { runTask(m_api->approveTimesheet(u"t1"_s, u"Checked"_s)); }, "POST",
         "/admin/timesheets/t1/approve", Json{{"note", "Checked"}}},
        {"reject", [&] { runTask(m_api->rejectTimesheet(u"t1"_s, u"Wrong site"_s)); }, "POST",
         "/admin/timesheets/t1/reject", Json{{"note", "Wrong site"}}},
        {"adjust without a reason", [&] { runTask(m_api->adjustTimesheetEntry(90, u"e1"_s, u"t1"_s, std::nullopt)); },
         "PATCH", "/admin/timesheets/t1/entries/e1", Json{{"adjusted_minutes", 90}}},
        {"adjust with a reason", [&] { runTask(m_api->adjustTimesheetEntry(0, u"e1"_s, u"t1"_s, u"Off sick"_s)); },
         "PATCH", "/admin/timesheets/t1/entries/e1", Json{{"adjusted_minutes", 0}, {"reason", "Off sick"}}},
        {"remove an adjustment",
         [&] { runTask(m_api->adjustTimesheetEntry(std::nullopt, u"e1"_s, u"t1"_s, std::nullopt)); }, "PATCH",
         "/admin/timesheets/t1/entries/e1", Json{{"adjusted_minutes", nullptr}}},
        {"generate timesheets",
         [&] {
             const auto r = runTask(m_api->generateTimesheets(kFrom, kTo));
             EXPECT_EQ(r.skippedApproved, 2);
             // The scripted answer has no count for paid periods, so this pins that a missing one
             // reads as 0.
             EXPECT_EQ(r.skippedPaid, 0);
         },
         "POST", "/admin/timesheets/generate", Json{{"period_start", "2024-03-04"}, {"period_end", "2024-03-10"}}},
        {"generate pay records", [&] { EXPECT_EQ(runTask(m_api->generatePayRecords(kFrom, kTo)).missingRate, 2); },
         "POST", "/admin/pay-records/generate", Json{{"from_date", "2024-03-04"}, {"to_date", "2024-03-10"}}},
        {"discard a pay record", [&] { runVoidTask(m_api->deletePayRecord(u"p1"_s)); }, "DELETE",
         "/admin/pay-records/p1", Json()},
        {"the connection alone", [&] { EXPECT_FALSE(runTask(m_api->getAccountingStatus()).exported); }, "GET",
         "/admin/billing/accounting/status", Json()},
        {"a period's export state",
         [&] {
             const AccountingStatus s = runTask(m_api->getAccountingStatus(kFrom, kTo));
             EXPECT_EQ(s.exported, true);
             // The connection is up and the mapping complete, yet a period already exported cannot
             // be exported again.
             EXPECT_FALSE(s.canExport());
         },
         "GET", "/admin/billing/accounting/status?period_start=2024-03-04&period_end=2024-03-10", Json()},
    };
    for (const Case &c : cases) {
        c.call();
        // last() is the most recent request, so these checks must directly follow the call. The
        // recorded target carries the "/v1/ostrail" prefix that the scripted targets leave out.
        EXPECT_EQ(last().method, c.method) << c.what;
        EXPECT_EQ(last().target, "/v1/ostrail" + c.target) << c.what;
        if (!c.body.is_null()) {
            EXPECT_EQ(lastBody(), c.body) << c.what;
        }
    }

    // A period needs both dates or neither. The count is taken just before the call, so it does
    // not depend on how many cases ran above.
    const qsizetype before = sent();
    EXPECT_THROW(runTask(m_api->getAccountingStatus(kFrom, std::nullopt)), RotaApiArgumentError);
    EXPECT_EQ(sent(), before); // refused before anything is sent
}

TEST_F(RotaApiTimesheetsTest, ARefusalCarriesTheServersDetail)
{
    answer({{"/admin/timesheets/t1/approve",
             jsonAnswer(409, R"({"detail":"1 shift(s) still need hours before this timesheet can be approved."})")}});
    // The status and the server's "detail" text must both survive into the exception, with the
    // sentence taken out of its JSON wrapper.
    try {
        runTask(m_api->approveTimesheet(u"t1"_s, std::nullopt));
        ADD_FAILURE() << "no refusal";
    } catch (const RotaApiException &e) {
        EXPECT_EQ(e.statusCode(), 409);
        EXPECT_EQ(e.detail(), u"1 shift(s) still need hours before this timesheet can be approved."_s);
    }
}

} // namespace TAVRIN_UNIT
} // namespace
