// Check-in lists and the accounting connection's calls against the scripted server: the paths, queries and
// bodies as sent, the answers read into records, a list that fails as a whole on one bad element, and the
// shape errors of the accounts answer.
#include "app/models/attendance/accounting_status.h"
#include "app/models/attendance/checkin_records.h"
#include "app/models/record_error.h"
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

// Runs the timesheet calls against scripted replies and checks both directions: the request that
// went out and the records or errors that came back. A test first hands answer() a table of paths
// and replies, then runs a call to its end with runTask(), then looks at last() for the request
// just sent. Paths in the table leave out the "/v1/ostrail" prefix that the recorded targets
// carry. Errors fall into kinds that the tests keep apart: a wrong container, a wrong field, an
// unreadable text and a refusal by status. The two dates span a year's end.
const QDate kFrom(2025, 12, 28), kTo(2026, 1, 3);

// One row without list brackets, which the tests add themselves. The lateness agrees with the
// times: start 08:00, check-in 08:12, so 12 minutes. Later tests swap parts of this text by
// searching for "Ann Lee", "Rose House" and the check-in time; QByteArray::replace does nothing
// when the text is not found, so change those spellings in both places.
const QByteArray kCheckin = R"({"id":"c1","shift_id":"sh1","staff_id":"s1","staff_name":"Ann Lee","site_id":"k1",
    "site_name":"Rose House","shift_starts_at":"2026-01-02T08:00:00Z","shift_ends_at":"2026-01-02T16:00:00Z",
    "checked_in_at":"2026-01-02T08:12:00Z","check_in_within_geofence":false,"check_in_distance_meters":148.5,
    "check_in_geofence_source":"client","check_in_minutes_late":12,"worked_hours":8})";

const QByteArray kStatus = R"({"connected":false,"provider":null,"mapping_complete":false,"unmapped_staff":[]})";

class RotaApiAttendanceTest : public rotaapitest::SubsystemTest<RotaApiTimesheets>
{
protected:
    // Parsing throws on an empty body, so call this only after a request that carries one. Json
    // keeps the order of keys and compares objects in that order, so an expected body must list
    // its keys as they are sent.
    Json lastBody() const { return Json::parse(last().body.toStdString()); }
};

TEST_F(RotaApiAttendanceTest, CallsGoOutAsTheServerReadsThem)
{
    // The query is part of the path that selects a reply, so a call with wrong dates would not
    // meet its answer. The staff id "s/1" appears as "s%2F1", because a bare slash would split it
    // into two path segments.
    answer({{"/admin/shift-checkins?from=2025-12-28&to=2026-01-03", jsonAnswer(200, "[" + kCheckin + "]")},
            {"/admin/shift-checkins/missed?from=2025-12-28&to=2026-01-03",
             jsonAnswer(200, R"([{"shift_id":"sh2","staff_id":"s2","site_id":"k1",
                 "shift_starts_at":"2026-01-03T07:00:00Z","shift_ends_at":"2026-01-03T15:00:00Z"}])")},
            {"/admin/billing/accounting/xero/authorize",
             jsonAnswer(200, R"({"authorize_url":"https://login.xero.com/identity/connect/authorize?x=1"})")},
            {"/admin/billing/accounting/sage/accounts",
             jsonAnswer(200, R"({"accounts":[{"external_id":"477","name":"Wages","code":"477","type":null}]})")},
            {"/admin/billing/accounting/accounts", jsonAnswer(200, kStatus)},
            {"/admin/billing/accounting/mappings/s%2F1", jsonAnswer(200, "{}")},
            {"/admin/billing/accounting/export", jsonAnswer(200, R"({"external_journal_id":"J-9","journal":{}})")},
            {"/admin/billing/accounting/disconnect", jsonAnswer(200, kStatus)}});

    const QList<ShiftCheckinRecord> checks = runTask(m_api->getShiftCheckins(kFrom, kTo));
    // Stops the test on a wrong count, since the next lines index into the list.
    ASSERT_EQ(checks.size(), 1);
    EXPECT_EQ(checks[0].checkInMinutesLate, 12);
    EXPECT_EQ(checks[0].workedHours, 8.0);
    EXPECT_EQ(last().target, "/v1/ostrail/admin/shift-checkins?from=2025-12-28&to=2026-01-03");
    const QList<MissedCheckinRecord> missed = runTask(m_api->getMissedCheckins(kFrom, kTo));
    ASSERT_EQ(missed.size(), 1);
    // The scripted row has no staff_name, which leaves the field empty and does not fail the row.
    EXPECT_EQ(missed[0].staffName, std::nullopt);

    struct Case
    {
        const char *what;
        std::function<void()> call;
        QByteArray method;
        QByteArray target;
        // A null value means the body is not checked, as in the GET rows. An empty object is a
        // real expectation: the disconnect must send {}.
        Json body;
    };
    // The argument order shows in the expected values. For the staff mapping, "C-1" comes first
    // and goes into the body, while "s/1" comes second and goes into the path. For the account
    // mapping, "477" is the expense account and "814" the payable one.
    const std::vector<Case> cases = {
        {"the sign-in address",
         [&] {
             EXPECT_EQ(runTask(m_api->getAccountingAuthorizeUrl(u"xero"_s)),
                       u"https://login.xero.com/identity/connect/authorize?x=1"_s);
         },
         "GET", "/admin/billing/accounting/xero/authorize", Json()},
        {"the accounts",
         [&] {
             const auto accounts = runTask(m_api->getAccountingAccounts(u"sage"_s));
             ASSERT_EQ(accounts.size(), 1);
             EXPECT_EQ(accounts[0], (AccountingAccount{u"477"_s, u"Wages"_s}));
         },
         "GET", "/admin/billing/accounting/sage/accounts", Json()},
        {"the account mapping", [&] { runTask(m_api->setAccountingAccountMapping(u"477"_s, u"814"_s)); }, "POST",
         "/admin/billing/accounting/accounts",
         Json{{"wages_expense_account_id", "477"}, {"wages_payable_account_id", "814"}}},
        {"a staff mapping", [&] { runVoidTask(m_api->setStaffAccountingMapping(u"C-1"_s, u"s/1"_s)); }, "POST",
         "/admin/billing/accounting/mappings/s%2F1", Json{{"external_contact_id", "C-1"}}},
        {"an export",
         [&] { EXPECT_EQ(runTask(m_api->exportAccountingPeriod(kFrom, kTo)), std::optional<QString>(u"J-9"_s)); },
         "POST", "/admin/billing/accounting/export",
         Json{{"period_start", "2025-12-28"}, {"period_end", "2026-01-03"}}},
        {"the disconnect", [&] { EXPECT_FALSE(runTask(m_api->disconnectAccounting()).connected); }, "POST",
         "/admin/billing/accounting/disconnect", Json::object()},
    };
    for (const Case &c : cases) {
        // Must run before the checks, which read the latest request. A failed ASSERT inside a call
        // leaves only that lambda, so the method, target and body are still compared.
        c.call();
        EXPECT_EQ(last().method, c.method) << c.what;
        EXPECT_EQ(last().target, "/v1/ostrail" + c.target) << c.what;
        if (!c.body.is_null()) {
            EXPECT_EQ(lastBody(), c.body) << c.what;
        }
    }
}

TEST_F(RotaApiAttendanceTest, BadAnswersFailTheWholeCall)
{
    Json fiveOh = Json::parse(kCheckin.toStdString());
    // The value is dumped as 5.0, a floating-point number, and this minutes field refuses it even
    // though it is whole. The reverse is allowed: worked_hours is sent as 8 and read as 8.0.
    fiveOh["check_in_minutes_early"] = 5.0;
    // The check-in list holds a good row followed by the bad one, so a reader that skipped bad
    // rows would return one record and fail the test.
    answer({{"/admin/shift-checkins?from=2025-12-28&to=2026-01-03",
             jsonAnswer(200, "[" + kCheckin + "," + QByteArray::fromStdString(fiveOh.dump()) + "]")},
            {"/admin/billing/accounting/xero/accounts", jsonAnswer(200, R"({"accounts":{"a":1}})")},
            {"/admin/billing/accounting/quickbooks/accounts", jsonAnswer(200, R"({"accounts":[{"external_id":"1",
                "name":"Wages","code":4}]})")},
            {"/admin/billing/accounting/sage/authorize", jsonAnswer(200, R"({"authorize_url":7})")},
            {"/admin/billing/accounting/export", jsonAnswer(409, R"({"detail":{"error":"ALREADY_EXPORTED"}})")}});
    EXPECT_THROW(runTask(m_api->getShiftCheckins(kFrom, kTo)), RecordTypeError);
    // Caught by hand because the message matters too: it names the answer and the kind of value
    // found. The next two calls have the right container but a wrong field, a number where text
    // belongs, and so give a record error instead.
    try {
        runTask(m_api->getAccountingAccounts(u"xero"_s));
        ADD_FAILURE() << "an object of accounts was read";
    } catch (const RotaApiStateError &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  u"Expected a JSON array in the broker's \"accounting accounts\" response, got: object"_s);
    }
    EXPECT_THROW(runTask(m_api->getAccountingAccounts(u"quickbooks"_s)), RecordTypeError);
    EXPECT_THROW(runTask(m_api->getAccountingAuthorizeUrl(u"sage"_s)), RecordTypeError);
    try {
        runTask(m_api->exportAccountingPeriod(kFrom, kTo));
        ADD_FAILURE() << "a refused export was taken";
    } catch (const RotaApiException &e) {
        // The status survives into the exception, so a caller can tell this conflict from other
        // refusals.
        EXPECT_EQ(e.statusCode(), 409);
    }
}

TEST_F(RotaApiAttendanceTest, ListAnswersAreReadRowByRowAndBadOnesRefusedAsBefore)
{
    const QByteArray path = "/admin/shift-checkins?from=2025-12-28&to=2026-01-03";
    // Puts a new reply on the same path each time and reads it through the real call; whatever
    // that call throws passes through to the check around it.
    const auto listOf = [&](const QByteArray &reply) {
        answer({{path, reply}});
        return runTask(m_api->getShiftCheckins(kFrom, kTo));
    };
    // A declared charset other than UTF-8 is decoded; a UTF-8 answer with a byte order mark is read as it is.
    QByteArray latin1 = "[" + kCheckin + "]";
    // The doubled backslash leaves a six-character ASCII escape in the JSON, which the charset
    // does not touch. The JSON reader turns it into the accented letter.
    latin1.replace("Ann Lee", "Ren\\u00e9e"); // an escape in the JSON text
    // The byte E9 followed by a quote is not valid UTF-8, so this name comes out right only if the
    // declared charset is applied before parsing.
    latin1.replace("Rose House", "Caf\xE9");  // one Latin-1 byte
    const QList<ShiftCheckinRecord> decoded =
        listOf(httpAnswer(200, latin1, {{"Content-Type", "application/json; charset=ISO-8859-1"}}));
    ASSERT_EQ(decoded.size(), 1);
    EXPECT_EQ(decoded[0].staffName, u"Ren\u00e9e"_s);
    EXPECT_EQ(decoded[0].siteName, u"Caf\u00e9"_s);
    // The three leading bytes are the UTF-8 mark and must not count as malformed JSON. The same
    // row is sent twice and both copies are kept.
    const QList<ShiftCheckinRecord> bom = listOf(jsonAnswer(200, "\xEF\xBB\xBF[" + kCheckin + "," + kCheckin + "]"));
    ASSERT_EQ(bom.size(), 2);
    EXPECT_EQ(bom[0], bom[1]);
    EXPECT_TRUE(listOf(jsonAnswer(200, "[]")).isEmpty());

    // Not a list: the same refusal the whole-tree reading gave, naming what came.
    for (const auto &[body, found] : std::vector<std::pair<QByteArray, QString>>{
             {R"({"rows":[]})", u"object"_s}, {"", u"null"_s}, {"\"x\"", u"string"_s}}) {
        try {
            listOf(jsonAnswer(200, body));
            ADD_FAILURE() << body.constData() << " was read as a list";
        } catch (const RotaApiStateError &e) {
            // The message ends with the kind of value found. The empty body counts as null here,
            // not as malformed text.
            EXPECT_EQ(QString::fromUtf8(e.what()),
                      u"Expected a JSON array in the broker's \"shift-checkins\" response, got: "_s + found);
        }
    }
    // Malformed, ill-formed UTF-8, nested too deep: refused as an answer the client cannot read.
    const QByteArray deep = "[" + QByteArray(70, '[') + QByteArray(70, ']') + "]";
    // The first text lacks its closing bracket. In the second, C3 opens a two-byte UTF-8
    // character, but the "(" after it cannot continue one.
    for (const QByteArray &body : {QByteArray("[" + kCheckin), QByteArray("[\"\xC3(\"]"), deep})
        EXPECT_THROW(listOf(jsonAnswer(200, body)), RotaApiUnknownException) << body.left(40).constData();
    // A row of the wrong kind or with a wrong value fails the whole call with the record's own error.
    EXPECT_THROW(listOf(jsonAnswer(200, "[" + kCheckin + ",7]")), RotaApiStateError);
    QByteArray badDate = kCheckin;
    // Drops the seconds from the check-in time. The value is still text, so the error is about its
    // format and not its type.
    badDate.replace("2026-01-02T08:12:00Z", "2026-01-02T08:12Z");
    EXPECT_THROW(listOf(jsonAnswer(200, "[" + badDate + "]")), RecordFormatError);
}

} // namespace TAVRIN_UNIT
} // namespace
