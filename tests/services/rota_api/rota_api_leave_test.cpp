// Leave operations against the scripted server: the list query (staff bridged, one "status" each, no
// "?" without parameters), the bodies of add, change and decline, approval's released shifts, the
// conflicts answer and its failures, approved leave turned into calendar days (a clock change inside
// the range), applied to staff, and the pending count that emits only on change.
#include "app/models/employee_model.h"
#include "app/models/record_error.h"
#include "app/services/rota_api/poll_stream.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_leave.h"
#include "app/services/rota_api/rota_api_service.h"
#include "platform/stores/memory_protected_store.h"
#include "tests/services/rota_api/subsystem_test.h"
#include "tests/support/qt_printers.h"
#include "tests/support/record_builders.h"
#include "tests/support/wait_until.h"

#include <nlohmann/json.hpp>

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using rotaapitest::jsonAnswer;
using rotaapitest::RecordedRequest;
using rotaapitest::runTask;
using rotaapitest::runVoidTask;
using rotaapitest::ScriptedHttpServer;

using Json = nlohmann::ordered_json;

// Exercises leave requests, holiday pay and annual leave records against a scripted HTTP server,
// from query and body building to the reading of answers. Most tests script their answers, resolve
// the staff they need, run a call and check the result or the last recorded request. Approved
// requests are expanded into calendar days per employee, and those days then replace the holidays
// held by each staff model. The pending count is polled through a timer the test ticks by hand, so
// the number of polls is under its control.
Json leaveRequestJson(const char *id, const char *staff, const char *from, const char *to, const char *status)
{
    return Json{{"id", id},
                {"staff_id", staff},
                {"start_date", from},
                {"end_date", to},
                {"status", status},
                {"requested_at", "2025-03-01T09:00:00Z"},
                {"leave_type", "annual"},
                {"paid_days", nullptr}};
}

// Both ends are local midnights, the form in which the day expansion receives them. The staff id
// is used as given, with no bridge involved, and the fields not set here keep their defaults.
TimeOffRequestModel leaveModelOf(const char *staff, QDate from, QDate to, TimeOffRequestStatus status)
{
    TimeOffRequestModel r;
    r.staffId = QString::fromLatin1(staff);
    r.startDate = QDateTime(from, QTime(0, 0));
    r.endDate = QDateTime(to, QTime(0, 0));
    r.status = status;
    return r;
}

// A poll timer ticked by the test.
struct LeaveTimerState
{
    // Null while no timer is running, so callers check it before calling.
    std::function<void()> tick;
};

// Stands in for the real poll timer: start() ignores the interval and hands the callback to the
// shared state, where the test can call it. The destructor clears the callback, so a tick cannot
// reach a stream whose timer is gone.
class LeaveManualTimer final : public PollTimer
{
public:
    explicit LeaveManualTimer(LeaveTimerState *state) : m_state(state) {}
    ~LeaveManualTimer() override { stop(); }
    // The state has room for one callback; a second start() replaces the first.
    void start(std::chrono::milliseconds, std::function<void()> tick) override { m_state->tick = std::move(tick); }
    void stop() override { m_state->tick = nullptr; }

private:
    // Not owned. It has to outlive the timer, because the destructor still writes to it through
    // stop().
    LeaveTimerState *m_state;
};

class RotaApiLeaveTest : public rotaapitest::SubsystemTest<RotaApiLeave>
{
protected:
    Json lastBody() const { return Json::parse(last().body.toStdString()); }
};

TEST_F(RotaApiLeaveTest, TheListQueryCarriesTheBridgedStaffAndOneStatusEach)
{
    answer({});
    // The space in the id is deliberate: the bridged "s-e 1" has to appear in the query as s-e+1.
    resolveStaff({u"e 1"_s});
    struct Case
    {
        RotaApiLeave::RequestFilter filter;
        QString query;
    };
    // A default filter and one with an empty status list both give an empty string. Where both are
    // set, the staff id comes before the statuses, and two statuses repeat the key instead of
    // sharing one value.
    const std::vector<Case> cases = {
        {{}, QString()},
        {{.staffId = std::nullopt, .statuses = {}}, QString()},
        {{.staffId = std::nullopt, .statuses = {u"pending"_s, u"approved"_s}}, u"?status=pending&status=approved"_s},
        {{.staffId = u"e 1"_s, .statuses = {u"pending"_s}}, u"?staff_id=s-e+1&status=pending"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(m_api->timeOffRequestsQuery(c.filter), c.query);
    // No task is run here: the unknown employee is already refused while the query is being built.
    EXPECT_THROW(m_api->timeOffRequestsQuery({.staffId = u"unknown"_s, .statuses = {}}), RotaApiStateError);

    // r2 is pending, yet the same list is also served for status=approved, so the code that
    // collects the days cannot rely on the server's filter alone.
    const Json list = {
        {"requests", Json::array({leaveRequestJson("r1", "s-e 1", "2025-03-28", "2025-03-31", "approved"),
                                  leaveRequestJson("r2", "s-zz", "2025-04-01", "2025-04-01", "pending")})}};
    // The pending target answers with a string where the list belongs, which the last check of
    // this test expects to be refused.
    answer({{"/admin/leave", jsonAnswer(200, QByteArray::fromStdString(list.dump()))},
            {"/admin/leave?status=approved", jsonAnswer(200, QByteArray::fromStdString(list.dump()))},
            {"/admin/leave?status=pending", jsonAnswer(200, R"({"requests":"none"})")}});
    const QList<TimeOffRequestModel> got = runTask(m_api->getTimeOffRequests());
    EXPECT_EQ(last().target, "/v1/ostrail/admin/leave");
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].staffId, u"e 1"_s) << "mapped back to the document-store id";
    EXPECT_EQ(got[1].staffId, u"s-zz"_s) << "an unknown server id stays as sent";

    // Approved days come from the approved list only; the request's own status decides.
    const LeaveDaysByStaff days = runTask(m_api->getApprovedLeaveDays());
    EXPECT_EQ(last().target, "/v1/ostrail/admin/leave?status=approved");
    EXPECT_EQ(days.keys(), QStringList{u"e 1"_s});
    // 28 to 31 March with both ends counted makes 4 days. The pending day of s-zz adds neither a
    // day nor a key.
    EXPECT_EQ(days.value(u"e 1"_s).size(), 4);

    EXPECT_THROW(runTask(m_api->getTimeOffRequests({.staffId = std::nullopt, .statuses = {u"pending"_s}})),
                 RecordTypeError);
}

TEST_F(RotaApiLeaveTest, BodiesOfAddChangeAndDecisionsKeepTheirKeysInOrder)
{
    // The slash in "r/1" is encoded in both targets, also where "/decide" follows the id.
    answer({{"/admin/leave", jsonAnswer(201, "{}")},
            {"/admin/leave/r%2F1", jsonAnswer(200, "{}")},
            {"/admin/leave/r%2F1/decide", jsonAnswer(200, R"({"id":"r/1"})")}});
    resolveStaff({u"e1"_s});

    // Without paid days the key stays in the body as null, so the server sees that none were
    // given.
    runVoidTask(m_api->createLeave(u"e1"_s, QDate(2026, 4, 6), QDate(2026, 4, 7), u"sick"_s, std::nullopt, u"Flu"_s));
    EXPECT_EQ(last().method, "POST");
    EXPECT_EQ(
        last().body.toStdString(),
        R"({"staff_id":"s-e1","start_date":"2026-04-06","end_date":"2026-04-07","leave_type":"sick","paid_days":null,"note":"Flu"})");
    // Adding leave needs a resolved employee; an id the bridge does not know is refused, not sent
    // as it is.
    EXPECT_THROW(
        runVoidTask(m_api->createLeave(u"nobody"_s, QDate(2026, 4, 6), QDate(2026, 4, 7), u"annual"_s, 1.0, QString())),
        RotaApiStateError);

    // The scripted answer is an empty object, and a missing "released_shifts" reads as an empty
    // list and not as an error.
    EXPECT_TRUE(
        runTask(m_api->amendLeave(u"r/1"_s, QDate(2026, 4, 6), QDate(2026, 4, 9), 2.5, u"Fine"_s, true)).isEmpty())
        << "an answer naming no released shifts";
    EXPECT_EQ(last().method, "PATCH");
    EXPECT_EQ(
        last().body.toStdString(),
        R"({"start_date":"2026-04-06","end_date":"2026-04-09","paid_days":2.5,"response_note":"Fine","suppress_notification":true})");

    // Declining without a note sends "response_note" as null, whereas the approval below leaves
    // the key out altogether.
    runVoidTask(m_api->declineLeave(u"r/1"_s, std::nullopt));
    EXPECT_EQ(last().body.toStdString(), R"({"decision":"decline","response_note":null})");

    EXPECT_TRUE(runTask(m_api->approveLeave(u"r/1"_s)).isEmpty()) << "no \"released_shifts\": none released";
    EXPECT_EQ(last().body.toStdString(), R"({"decision":"approve"})");
}

TEST_F(RotaApiLeaveTest, ReleasedShiftsAndConflictsAreReadStrictly)
{
    // A complete shift that serves as the base for the variants below, each of which changes one
    // thing so that a failure points to one rule. The site name is null here because it is
    // optional.
    const Json shift = {{"shift_id", "sh1"},
                        {"site_id", "site-1"},
                        {"site_name", nullptr},
                        {"starts_at", "2026-07-01T08:00:00Z"},
                        {"ends_at", "2026-07-01T16:00:00Z"},
                        {"state", "scheduled"},
                        {"releasable", true}};
    // A missing flag is allowed and means false, unlike the text flag further down, which is an
    // error.
    Json noFlag = shift;
    noFlag.erase("releasable");
    const Json conflicts = {{"request_id", "r1"},
                            {"staff_id", "s-e1"},
                            {"start_date", "2026-07-01"},
                            {"end_date", "2026-07-02"},
                            {"conflicts", Json::array({shift, noFlag})}};
    // Still a string, so it passes as a type and fails only as a date.
    Json badDate = conflicts;
    badDate["start_date"] = "1 July";
    Json notObject = conflicts;
    // Added after two valid shifts: one bad element has to fail the whole answer.
    notObject["conflicts"].push_back(1);
    Json textFlag = shift;
    textFlag["releasable"] = "true";
    // For approvals, r1 is valid, r2 has the flag as text and r3 answers with an array. For
    // conflicts, r1 is valid, r2 has the bad date, r3 the number among the shifts, and r4 lacks
    // the "conflicts" key.
    answer(
        {{"/admin/leave/r1/decide",
          jsonAnswer(200, QByteArray::fromStdString(Json{{"released_shifts", Json::array({shift})}}.dump()))},
         {"/admin/leave/r2/decide",
          jsonAnswer(200, QByteArray::fromStdString(Json{{"released_shifts", Json::array({textFlag})}}.dump()))},
         {"/admin/leave/r3/decide", jsonAnswer(200, "[]")},
         {"/admin/leave/r1/shift-conflicts", jsonAnswer(200, QByteArray::fromStdString(conflicts.dump()))},
         {"/admin/leave/r2/shift-conflicts", jsonAnswer(200, QByteArray::fromStdString(badDate.dump()))},
         {"/admin/leave/r3/shift-conflicts", jsonAnswer(200, QByteArray::fromStdString(notObject.dump()))},
         {"/admin/leave/r4/shift-conflicts",
          jsonAnswer(200, R"({"request_id":"r4","staff_id":"s","start_date":"2026-07-01","end_date":"2026-07-01"})")}});

    const QList<LeaveShiftConflict> released = runTask(m_api->approveLeave(u"r1"_s));
    ASSERT_EQ(released.size(), 1);
    EXPECT_FALSE(released[0].siteName.has_value());
    // The "Z" in the answer is honoured: 08:00 is compared as UTC, so the check holds in whatever
    // zone the machine runs.
    EXPECT_EQ(released[0].startsAt, QDateTime(QDate(2026, 7, 1), QTime(8, 0), QTimeZone::utc()));
    EXPECT_TRUE(released[0].releasable);
    // The text "true" is not converted to a flag. Reading it leniently could present a shift as
    // releasable on a malformed answer.
    EXPECT_THROW(runTask(m_api->approveLeave(u"r2"_s)), RecordTypeError);
    // Here the outermost value has the wrong shape, which is reported as a state error; a wrong
    // type inside a record gives RecordTypeError.
    EXPECT_THROW(runTask(m_api->approveLeave(u"r3"_s)), RotaApiStateError);

    const LeaveShiftConflicts read = runTask(m_api->getLeaveShiftConflicts(u"r1"_s));
    ASSERT_EQ(read.conflicts.size(), 2);
    EXPECT_FALSE(read.conflicts[1].releasable) << "no flag reads as not releasable";
    // Unreadable text in a date field raises the format error, and the number among the shifts in
    // the next check the type error.
    EXPECT_THROW(runTask(m_api->getLeaveShiftConflicts(u"r2"_s)), RecordFormatError);
    EXPECT_THROW(runTask(m_api->getLeaveShiftConflicts(u"r3"_s)), RecordTypeError);
    // A request whose answer has no "conflicts" key reads as having no conflicts.
    EXPECT_TRUE(runTask(m_api->getLeaveShiftConflicts(u"r4"_s)).conflicts.isEmpty());
}

TEST_F(RotaApiLeaveTest, HolidayPayBodiesAndTheListQuery)
{
    // The body builder is static and needs no server. Unset amount and method are left out
    // entirely, in contrast to the null "paid_days" of added leave.
    EXPECT_EQ(
        RotaApiLeave::holidayPayBody(u"r1"_s, QDate(2026, 6, 1), QDate(2026, 6, 3), std::nullopt, std::nullopt).dump(),
        R"({"time_off_request_id":"r1","start_date":"2026-06-01","end_date":"2026-06-03"})");
    EXPECT_EQ(
        RotaApiLeave::holidayPayBody(u"r1"_s, QDate(2026, 6, 1), QDate(2026, 6, 3), 2.5,
                                     HolidayPayMethod::averaged52Week)
            .dump(),
        R"({"time_off_request_id":"r1","start_date":"2026-06-01","end_date":"2026-06-03","paid_amount":2.5,"method":"averaged_52_week"})");

    // The calls below do not ask for voided entries, yet include_voided=true is part of both
    // targets. The staff and request filters go between the dates and that flag.
    answer(
        {{"/admin/holiday-pay?from=2026-01-01&to=2026-12-31&include_voided=true", jsonAnswer(200, "[]")},
         {"/admin/holiday-pay?from=2026-01-01&to=2026-12-31&staff_id=s-e1&time_off_request_id=r1&include_voided=true",
          jsonAnswer(200, R"({"rows":[]})")},
         {"/admin/holiday-pay/c%2F1", jsonAnswer(204, "")}});
    resolveStaff({u"e1"_s});
    EXPECT_TRUE(runTask(m_api->getHolidayPayCalculations(QDate(2026, 1, 1), QDate(2026, 12, 31))).isEmpty());
    // Uses the filtered query, whose scripted answer wraps the rows in an object, so the same call
    // checks both the query and the guard.
    try {
        runTask(m_api->getHolidayPayCalculations(QDate(2026, 1, 1), QDate(2026, 12, 31),
                                                 {.staffId = u"e1"_s, .timeOffRequestId = u"r1"_s}));
        ADD_FAILURE() << "an object was read as the list";
    } catch (const RotaApiStateError &e) {
        EXPECT_EQ(e.message(), u"Expected a JSON array in the broker's \"holiday-pay\" response, got: object"_s);
    }
    // The scripted 204 has no content, so the call has to finish without parsing a body.
    runVoidTask(m_api->voidHolidayPayCalculation(u"c/1"_s));
    EXPECT_EQ(last().method, "DELETE");
}

TEST_F(RotaApiLeaveTest, AnnualLeaveRecordsCrossTheBridgeAndAreReadStrictly)
{
    // The two records differ only in their id and staff id, which leaves the bridge as the one
    // reason for different results.
    const QByteArray record =
        R"({"id":"a1","staff_id":"s-e1","leave_year_start":"2025-04-01","leave_year_end":"2026-03-31","worker_leave_type":"regular","accrual_method":"fixed","pay_method":"normal_pay"})";
    const QByteArray unknown =
        R"({"id":"a2","staff_id":"s-zz","leave_year_start":"2025-04-01","leave_year_end":"2026-03-31","worker_leave_type":"regular","accrual_method":"fixed","pay_method":"normal_pay"})";
    // include_voided appears in the query only when asked for, unlike in the holiday pay list. The
    // list of voided records for all staff answers with an object to trigger the array guard.
    answer({{"/admin/annual-leave-records", jsonAnswer(200, "[" + record + "," + unknown + "]")},
            {"/admin/annual-leave-records?include_voided=true", jsonAnswer(200, "{}")},
            {"/admin/annual-leave-records?staff_id=s-e1&include_voided=true", jsonAnswer(200, "[]")},
            {"/admin/annual-leave-records/preview", jsonAnswer(200, record)},
            {"/admin/annual-leave-records/a%2F1/correct", jsonAnswer(201, "[]")},
            {"/admin/annual-leave-records/a1", jsonAnswer(204, "")}});
    resolveStaff({u"e1"_s});

    const QList<AnnualLeaveRecordModel> all = runTask(m_api->getAnnualLeaveRecords());
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].staffId, u"e1"_s);
    EXPECT_EQ(all[1].staffId, u"s-zz"_s) << "an id the bridge does not know stays as sent";
    // The bridged s-e1 has to be in the query; the raw id would miss the scripted target.
    EXPECT_TRUE(runTask(m_api->getAnnualLeaveRecords(u"e1"_s, true)).isEmpty());
    EXPECT_THROW(runTask(m_api->getAnnualLeaveRecords(std::nullopt, true)), RotaApiStateError);

    // The employee's id is translated out in the body and back in the record, so the caller sees
    // e1 on both sides.
    EXPECT_EQ(runTask(m_api->previewAnnualLeaveRecord(u"e1"_s)).staffId, u"e1"_s);
    EXPECT_EQ(last().body.toStdString(), R"({"staff_id":"s-e1"})");
    EXPECT_THROW(runTask(m_api->previewAnnualLeaveRecord(u"nobody"_s)), RotaApiStateError);
    EXPECT_THROW(runTask(m_api->correctAnnualLeaveRecord(u"a/1"_s)), RecordTypeError) << "an answer that is no object";
    // The correction is given no changes and therefore sends an empty object. The body is on
    // record although the call threw, as the failure came from reading the answer.
    EXPECT_EQ(last().body.toStdString(), "{}");
    runVoidTask(m_api->voidAnnualLeaveRecord(u"a1"_s));
    EXPECT_EQ(last().method, "DELETE");
}

// Runs under every zone of the layer: the days are calendar days whatever the machine's clock does.
TEST(RotaApiLeaveDays, ApprovedRequestsBecomeDistinctCalendarDaysAndReplaceEachHolidayList)
{
    // For "a" the ranges give 4 and 3 days, 7 in all; 30 and 31 March occur in both, which leaves
    // 5. The range of "d" runs backwards and yields no days. Where clocks go forward on 30 March,
    // adding 24 hours to that midnight would land at 01:00 the next day, so the steps have to be
    // calendar days.
    const QList<TimeOffRequestModel> requests = {
        leaveModelOf("a", QDate(2025, 3, 28), QDate(2025, 3, 31), TimeOffRequestStatus::approved), // clocks change 30th
        leaveModelOf("a", QDate(2025, 3, 30), QDate(2025, 4, 1), TimeOffRequestStatus::approved),  // overlaps
        leaveModelOf("b", QDate(2025, 5, 1), QDate(2025, 5, 2), TimeOffRequestStatus::pending),
        leaveModelOf("c", QDate(2025, 5, 1), QDate(2025, 5, 2), TimeOffRequestStatus::denied),
        leaveModelOf("d", QDate(2025, 5, 3), QDate(2025, 5, 1), TimeOffRequestStatus::approved), // end before start
    };
    const LeaveDaysByStaff days = RotaApiLeave::expandApprovedLeaveToDays(requests);
    // Staff without a single approved day get no entry at all, not an entry with an empty list.
    EXPECT_EQ(days.keys(), QStringList{u"a"_s});
    EXPECT_EQ(days.value(u"a"_s), (QList<QDate>{QDate(2025, 3, 28), QDate(2025, 3, 29), QDate(2025, 3, 30),
                                                QDate(2025, 3, 31), QDate(2025, 4, 1)}));

    // Holds a holiday from 2024 while "b" has only a pending request, so it shows whether old
    // entries survive.
    const EmployeeModel withOld = testsupport::employee(u"b"_s, {}, u"Carer"_s, [](EmployeeModel::Fields &f) {
        f.holidays = {QDateTime(QDate(2024, 1, 1), QTime(0, 0))};
    });
    const QList<EmployeeModel> applied =
        RotaApiLeave::applyApprovedLeave({testsupport::employee(u"a"_s), withOld}, days);
    ASSERT_EQ(applied.size(), 2);
    ASSERT_EQ(applied[0].holidays().size(), 5);
    // Index 2 is the day of the clock change, the one most likely to slip to a neighbouring date.
    EXPECT_EQ(applied[0].holidays()[2].date(), QDate(2025, 3, 30));
    EXPECT_TRUE(applied[1].holidays().isEmpty()) << "no approved leave: an empty list, not the old one";
}

TEST_F(RotaApiLeaveTest, ThePendingCountEmitsOnlyWhenItChangesAndStaffWithoutLeaveNeedNoRequest)
{
    // Runs before a responder is set; an empty staff list has to return without asking the server.
    EXPECT_TRUE(runTask(m_api->withBrokerApprovedLeave({})).isEmpty());
    EXPECT_TRUE(m_server.requests().isEmpty()) << "no staff, no request";

    int served = 0;
    m_server.setResponder([&served](const RecordedRequest &) -> std::optional<QByteArray> {
        // The first two requests see one row and later ones two, so the counts are 1, 1, 2 and the
        // middle poll has nothing new to report.
        const int n = served++ < 2 ? 1 : 2; // one pending, one pending again, then two
        Json rows = Json::array();
        for (int i = 0; i < n; ++i)
            rows.push_back(leaveRequestJson(i == 0 ? "r1" : "r2", "s", "2026-01-01", "2026-01-01", "pending"));
        return jsonAnswer(200, QByteArray::fromStdString(Json{{"requests", rows}}.dump()));
    });
    // Declared before the stream so that it is destroyed after it; the timer writes to this state
    // when it stops.
    LeaveTimerState timer;
    // Installed before the stream is created, so the stream polls with the manual timer.
    m_service->setStreamTimers([&timer] { return std::make_unique<LeaveManualTimer>(&timer); });
    auto stream = m_api->streamPendingTimeOffCount();
    QList<qint64> seen;
    auto subscription = stream->listen(nullptr, [&](const qint64 &n) { seen.append(n); });
    // No tick has been given yet: the first count has to come from listening alone.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !seen.isEmpty(); }, 5000));
    for (int i = 0; i < 2; ++i) {
        // Taken before the tick, so a request that arrives at once is still counted as new.
        const qsizetype before = m_server.requests().size();
        if (timer.tick)
            timer.tick();
        ASSERT_TRUE(testsupport::waitUntil([&] { return m_server.requests().size() > before; }, 5000));
        // The server sees the request before the client has handled the answer. The wait runs the
        // event loop so the count can reach the listener, and gives a wrongly repeated value time
        // to show up.
        QTest::qWait(100);
    }
    // Three polls but two values: the repeated 1 was held back.
    EXPECT_EQ(seen, (QList<qint64>{1, 2}));
    EXPECT_EQ(m_server.requests().last().target, "/v1/ostrail/admin/leave?status=pending");
}

} // namespace TAVRIN_UNIT
} // namespace
