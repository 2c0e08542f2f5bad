// Leave requests over loopback: office leave stored pending and listed by staff and status, the
// refusals (bad dates, end before start, unknown type, a negative amount, another organisation's staff or
// request), the shift conflicts with their releasable flag, approval releasing the unstarted clashes in
// the published rota and its copy in one go, repeats and declines, and a change adding days to approved
// leave releasing the shifts on them.
#include "tests/server/rota/rota_routes_fixture.h"

#include "app/services/core/leave/leave_year.h"
#include "server/rota/leave/leave_store.h"
#include "server/rota/record_store.h"
#include "server/rota/rota_http.h"
#include "server/rota/rota/rota_shift_store.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include <optional>

namespace {
namespace TAVRIN_UNIT {

using backend::rota::RotaShift;
using backend::rota::RotaShiftStore;
using backend::rota::ShiftSet;
using rotatest::Json;
using rotatest::Reply;

// The helpers build leave over HTTP but write and read shifts straight through the store. A test
// can therefore place a shift in the past and look at the published row and its copy without going
// through the rota routes.
class LeaveRoutesTest : public rotatest::RotaRoutesFixture
{
protected:
    void SetUp() override
    {
        RotaRoutesFixture::SetUp();
        m_ann = resolveStaff(m_org, "emp-a", "Ann");
        m_bob = resolveStaff(m_org, "emp-b", "Bob");
        m_house = resolveClient(m_org, "client-1", "Rose House");
    }

    // type and paid are Json rather than text and number, so a case can send null or a value of
    // the wrong kind. The dates go out exactly as given, even when they are malformed.
    static Json leave(const std::string &staff, const QString &from, const QString &to, Json type = "annual",
                      Json paid = 2.0)
    {
        return Json{{"staff_id", staff},
                    {"start_date", from.toStdString()},
                    {"end_date", to.toStdString()},
                    {"leave_type", type},
                    {"paid_days", paid},
                    {"note", "Away"}};
    }

    // A failed add is reported without stopping the test, and a reply object without an id gives
    // an empty string.
    std::string addLeave(const std::string &staff, const QString &from, const QString &to)
    {
        const Reply r = api("POST", QStringLiteral("/admin/leave"), m_org.token, leave(staff, from, to));
        EXPECT_EQ(r.status, 201) << r.body.toStdString();
        return r.json.value("id", std::string());
    }

    static QString day(int fromToday) { return rotatest::fixedDay(fromToday); }

    /// A published shift (and its copy) of `staff` at the house starting `hoursFromNow` hours from now, 8 hours
    /// long, dated on its UK day.
    std::string publish(const std::string &staff, int hoursFromNow)
    {
        // Negative hours give a shift that has already started: -2 with a length of 8 hours is
        // still running for another 6.
        const QDateTime start = rotatest::fixedNow().addSecs(qint64(hoursFromNow) * 3600);
        RotaShift s;
        s.clientId = QString::fromStdString(m_house);
        // The UK day can differ from the UTC one. In summer a start at 23:30 UTC is 00:30 the next
        // day in London, and the shift belongs to that next day.
        s.date = start.toTimeZone(QTimeZone("Europe/London")).date().toString(Qt::ISODate);
        s.shiftPatternId = QStringLiteral("pattern-1");
        s.staffId = QString::fromStdString(staff);
        s.shiftType = QStringLiteral("standard");
        // These clock times stay the same whatever hoursFromNow is. Tests place a shift by its
        // date and its two instants, so nothing here should be read from startTime or endTime.
        s.startTime = QStringLiteral("08:00");
        s.endTime = QStringLiteral("16:00");
        // The Z is literal text and start is not converted here, so the instant is right only as
        // long as fixedNow returns UTC.
        s.startsAt = start.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
        s.endsAt = start.addSecs(8 * 3600).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
        s.netMinutes = 480;
        s.publishedAt = backend::rota::rotaNowText();
        // This is the id of the published row; holders finds the copy from it through copyOf.
        return shifts().insertPublished(m_org.owner.uid, s).id.toStdString();
    }

    // A new store over the server's own database on each call, so reads after a request see what
    // the server wrote.
    RotaShiftStore shifts() { return RotaShiftStore(m_rota->store().database()); }

    /// The staff member of the published shift and of its copy.
    std::pair<QString, QString> holders(const std::string &shiftId)
    {
        const QString id = QString::fromStdString(shiftId);
        const auto published = shifts().publishedShift(m_org.owner.uid, id);
        const auto copy = shifts().copyOf(m_org.owner.uid, id);
        // A question mark stands for a missing row, while an empty string is a shift that exists
        // with nobody on it. Without the difference, a deleted shift would pass for a released
        // one.
        return {published ? published->staffId : QStringLiteral("?"), copy ? copy->staffId : QStringLiteral("?")};
    }

    // Without a tail this is the address a change is sent to with PATCH; the tail selects the
    // decision or the conflicts.
    QString leavePath(const std::string &id, const char *tail = "")
    {
        return QStringLiteral("/admin/leave/") + seg(id) + QLatin1String(tail);
    }

    std::string m_ann, m_bob, m_house;
};

TEST_F(LeaveRoutesTest, OfficeLeaveIsStoredPendingListedByStaffAndStatusAndRefusedWhenMalformed)
{
    // Four calendar days with 2.0 paid: the amount comes back as it was sent and is not worked out
    // from the dates.
    const Reply made = api("POST", QStringLiteral("/admin/leave"), m_org.token,
                           leave(m_ann, QStringLiteral("2026-03-28"), QStringLiteral("2026-03-31")));
    ASSERT_EQ(made.status, 201) << made.body.toStdString();
    EXPECT_EQ(made.json["status"], "pending");
    EXPECT_EQ(made.json["start_date"], "2026-03-28");
    EXPECT_EQ(made.json["paid_days"], 2.0);
    EXPECT_TRUE(made.json["requested_at"].is_string());
    EXPECT_TRUE(made.json["decided_at"].is_null());
    // A single day, with start and end equal, is valid leave.
    addLeave(m_bob, QStringLiteral("2026-04-01"), QStringLiteral("2026-04-01"));
    backend::rota::StaffLeaveRequest phone;
    phone.staffId = QString::fromStdString(m_bob);
    phone.startDate = QStringLiteral("2026-05-01");
    phone.endDate = QStringLiteral("2026-05-02");
    // Goes straight to the store instead of the office route, and the stored request must be
    // marked with its different source yet start out pending like the others.
    const Json fromApp = backend::rota::LeaveStore(*m_rota).addStaffAppRequest(m_org.owner.uid, phone);
    EXPECT_EQ(fromApp["source"], "staff_app");
    EXPECT_EQ(fromApp["status"], "pending");

    struct ListCase
    {
        QString query;
        size_t count;
    };
    // Ann has one request and Bob two, all pending. A repeated status means either of them, and
    // the staff filter then narrows the result, so approved or pending for Ann gives 1.
    const std::vector<ListCase> lists = {
        {QString(), 3},
        {QStringLiteral("?staff_id=") + seg(m_bob), 2},
        {QStringLiteral("?status=pending"), 3},
        {QStringLiteral("?status=approved"), 0},
        {QStringLiteral("?status=approved&status=pending&staff_id=") + seg(m_ann), 1},
    };
    for (const ListCase &c : lists) {
        const Reply r = api("GET", QStringLiteral("/admin/leave") + c.query, m_org.token);
        ASSERT_EQ(r.status, 200) << c.query.toStdString();
        EXPECT_EQ(r.json["requests"].size(), c.count) << c.query.toStdString();
    }

    struct Case
    {
        const char *what;
        Json body;
        int status;
        // The name of the field that the refusal must mention, searched for in the raw body, so
        // the wording around it can change freely.
        const char *key;
    };
    Json noStaff = leave(m_ann, QStringLiteral("2026-03-01"), QStringLiteral("2026-03-02"));
    noStaff.erase("staff_id");
    // The two refusal codes follow a pattern. 400 is for a body of the wrong shape: a missing
    // field, a date that cannot be read or does not exist, text for a number, or a field that is
    // not accepted. 422 is for a well-formed value that cannot be used, such as an end before its
    // start.
    const std::vector<Case> cases = {
        {"no staff", noStaff, 400, "staff_id"},
        {"someone else's staff", leave("nobody", QStringLiteral("2026-03-01"), QStringLiteral("2026-03-02")), 422,
         "staff_id"},
        {"date not yyyy-MM-dd", leave(m_ann, QStringLiteral("01/03/2026"), QStringLiteral("2026-03-02")), 400,
         "start_date"},
        {"no such day", leave(m_ann, QStringLiteral("2026-03-01"), QStringLiteral("2026-02-30")), 400, "end_date"},
        {"end before start", leave(m_ann, QStringLiteral("2026-03-02"), QStringLiteral("2026-03-01")), 422, "end_date"},
        {"unknown type", leave(m_ann, QStringLiteral("2026-03-01"), QStringLiteral("2026-03-02"), "holiday"), 422,
         "leave_type"},
        {"negative amount", leave(m_ann, QStringLiteral("2026-03-01"), QStringLiteral("2026-03-02"), "annual", -1), 422,
         "paid_days"},
        {"amount as text", leave(m_ann, QStringLiteral("2026-03-01"), QStringLiteral("2026-03-02"), "annual", "2"), 400,
         "paid_days"},
        {"status from the body",
         [&] {
             Json b = leave(m_ann, QStringLiteral("2026-03-01"), QStringLiteral("2026-03-02"));
             // A new request cannot bring its own status, otherwise leave could be stored as
             // approved without a decision and without releasing any shift.
             b["status"] = "approved";
             return b;
         }(),
         400, "status"},
    };
    for (const Case &c : cases) {
        const Reply r = api("POST", QStringLiteral("/admin/leave"), m_org.token, c.body);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body.toStdString();
        EXPECT_NE(r.body.indexOf(c.key), -1) << c.what << ": " << r.body.toStdString();
    }
    // The same three as before the refusals.
    EXPECT_EQ(api("GET", QStringLiteral("/admin/leave"), m_org.token).json["requests"].size(), 3u) << "nothing stored";

    // Another organisation neither sees nor reaches these requests.
    const rotatest::OrgSession other = makeRotaOrg(QStringLiteral("other@example.org"));
    EXPECT_TRUE(api("GET", QStringLiteral("/admin/leave"), other.token).json["requests"].empty());
    const std::string id = made.json["id"];
    // The answer is 404, the same as for an id that does not exist, so the other organisation does
    // not learn that the request is there.
    EXPECT_EQ(api("GET", leavePath(id, "/shift-conflicts"), other.token).status, 404);
    EXPECT_EQ(api("POST", leavePath(id, "/decide"), other.token, Json{{"decision", "approve"}}).status, 404);
    EXPECT_EQ(api("PATCH", leavePath(id), other.token, Json{{"start_date", "2026-03-29"}}).status, 404);
    // Here the foreign id is in the body and not in the path, so it gets the same 422 as an
    // unknown staff member.
    EXPECT_EQ(api("POST", QStringLiteral("/admin/leave"), other.token,
                  leave(m_ann, QStringLiteral("2026-03-01"), QStringLiteral("2026-03-02")))
                  .status,
              422);
}

TEST_F(LeaveRoutesTest, ApprovalReleasesUnstartedClashesInRotaAndCopyOnceAndLeavesStartedOnesAlone)
{
    const std::string started = publish(m_ann, -2); // started two hours ago
    const std::string later = publish(m_ann, 30);
    const std::string bobs = publish(m_bob, 30);
    const std::string farOff = publish(m_ann, 24 * 10); // outside the leave
    // Runs from yesterday to three days ahead, so it covers the shift that started two hours ago
    // and the one in 30 hours, but not the one in ten days.
    const std::string request = addLeave(m_ann, day(-1), day(3));

    const Reply conflicts = api("GET", leavePath(request, "/shift-conflicts"), m_org.token);
    ASSERT_EQ(conflicts.status, 200) << conflicts.body.toStdString();
    EXPECT_EQ(conflicts.json["request_id"], request);
    EXPECT_EQ(conflicts.json["staff_id"], m_ann);
    // Bob's shift overlaps the same days but is not Ann's, and the far one lies outside the leave,
    // which leaves two.
    ASSERT_EQ(conflicts.json["conflicts"].size(), 2u) << conflicts.body.toStdString();
    EXPECT_EQ(conflicts.json["conflicts"][0]["shift_id"], started);
    // A started shift is still listed as a clash, so the office sees it, but approval will not
    // take it from her.
    EXPECT_EQ(conflicts.json["conflicts"][0]["releasable"], false);
    EXPECT_EQ(conflicts.json["conflicts"][0]["site_name"], "Rose House");
    EXPECT_EQ(conflicts.json["conflicts"][1]["shift_id"], later);
    EXPECT_EQ(conflicts.json["conflicts"][1]["releasable"], true);
    // Asking for conflicts must be a pure read: Ann still holds the shift that approval would
    // release.
    EXPECT_EQ(holders(later).first, QString::fromStdString(m_ann)) << "asking changes nothing";

    const Reply approved = api("POST", leavePath(request, "/decide"), m_org.token, Json{{"decision", "approve"}});
    ASSERT_EQ(approved.status, 200) << approved.body.toStdString();
    EXPECT_EQ(approved.json["status"], "approved");
    EXPECT_TRUE(approved.json["decided_at"].is_string());
    // Only the releasable one of the two conflicts is reported as released.
    ASSERT_EQ(approved.json["released_shifts"].size(), 1u);
    EXPECT_EQ(approved.json["released_shifts"][0]["shift_id"], later);
    // Both rows must be open. If the copy kept Ann, the draft would disagree with the published
    // rota.
    EXPECT_EQ(holders(later), std::make_pair(QString(), QString())) << "open in the rota and its copy";
    EXPECT_EQ(holders(started).first, QString::fromStdString(m_ann));
    EXPECT_EQ(holders(bobs).first, QString::fromStdString(m_bob));
    EXPECT_EQ(holders(farOff).first, QString::fromStdString(m_ann));
    // The released shift reads as nobody's in the rota the planner loads.
    const Reply rota =
        api("GET", QStringLiteral("/admin/rota/%1?from_date=%2&to_date=%3").arg(seg(m_house), day(-1), day(3)),
            m_org.token);
    // Stays false when the shift is missing from the reply, so a released shift that vanished from
    // the planner fails as well.
    bool sawOpen = false;
    // Accepts the rows either as a bare array or under a shifts key.
    for (const Json &row : rota.json.is_array() ? rota.json : rota.json.value("shifts", Json::array()))
        if (row.value("id", std::string()) == later)
            sawOpen = row["staff_id"].is_null();
    EXPECT_TRUE(sawOpen) << rota.body.toStdString();

    const Reply again = api("POST", leavePath(request, "/decide"), m_org.token, Json{{"decision", "approve"}});
    // Approving twice is answered as a success, so a client can repeat the call after losing the
    // first reply.
    EXPECT_EQ(again.status, 200);
    EXPECT_TRUE(again.json["released_shifts"].empty()) << "a repeat releases nothing";

    // Days added to approved leave release the clashes on them too.
    const Reply amended = api("PATCH", leavePath(request), m_org.token,
                              Json{{"start_date", day(-1).toStdString()},
                                   {"end_date", day(12).toStdString()},
                                   {"paid_days", 5},
                                   {"response_note", "Longer"},
                                   {"suppress_notification", true}});
    ASSERT_EQ(amended.status, 200) << amended.body.toStdString();
    EXPECT_EQ(amended.json["status"], "approved");
    EXPECT_EQ(amended.json["response_note"], "Longer");
    // Moving the end from day 3 to day 12 takes in the shift ten days ahead. The started one still
    // clashes but is again left out of the list.
    ASSERT_EQ(amended.json["released_shifts"].size(), 1u);
    EXPECT_EQ(amended.json["released_shifts"][0]["shift_id"], farOff);
    EXPECT_EQ(holders(farOff).first, QString());

    // What the person would have been told is kept, marked not sent; a suppressed change adds nothing.
    const Json notices =
        backend::rota::RecordStore(m_rota->store().database(), backend::rota::leaveNoticeKind()).list(m_org.owner.uid);
    // One notice for two approvals and a change: the repeated approval does not add a second, and
    // the change was sent with suppress_notification.
    ASSERT_EQ(notices.size(), 1u) << notices.dump();
    EXPECT_EQ(notices[0]["event"], "leave_approved");
    EXPECT_EQ(notices[0]["staff_id"], m_ann);
    EXPECT_EQ(notices[0]["sent"], false);
}

// One request is taken through a fixed list of decisions, then used to check that a declined
// request refuses changes and still counts as a record of the person.
TEST_F(LeaveRoutesTest, DecisionsFollowTheRequestsStatus)
{
    const std::string shift = publish(m_ann, 30);
    const std::string request = addLeave(m_ann, day(0), day(2));
    struct Step
    {
        const char *what;
        Json body;
        int status;
        // The status the request must show in the list after the step, whether the step was
        // accepted or refused.
        const char *then;
    };
    // The order matters, because each step starts from the status the one before left. The two bad
    // decisions must leave the request pending for the decline to work, and the approval must meet
    // a request already declined.
    const std::vector<Step> steps = {
        {"no decision", Json::object(), 422, "pending"},
        {"an unknown decision", Json{{"decision", "maybe"}}, 422, "pending"},
        {"decline", Json{{"decision", "decline"}, {"response_note", "Short staffed"}}, 200, "declined"},
        {"decline again", Json{{"decision", "decline"}, {"response_note", nullptr}}, 200, "declined"},
        {"approve a declined request", Json{{"decision", "approve"}}, 409, "declined"},
    };
    for (const Step &s : steps) {
        const Reply r = api("POST", leavePath(request, "/decide"), m_org.token, s.body);
        EXPECT_EQ(r.status, s.status) << s.what << ": " << r.body.toStdString();
        const Reply list = api("GET", QStringLiteral("/admin/leave"), m_org.token);
        // Index 0 is enough, since this test adds a single request.
        EXPECT_EQ(list.json["requests"][0]["status"], s.then) << s.what;
    }
    EXPECT_EQ(holders(shift).first, QString::fromStdString(m_ann)) << "a decline releases nothing";
    // A declined request is closed to changes of its dates as well as to approval.
    EXPECT_EQ(api("PATCH", leavePath(request), m_org.token, Json{{"end_date", day(3).toStdString()}}).status, 409);
    EXPECT_EQ(api("POST", leavePath("no-such", "/decide"), m_org.token, Json{{"decision", "approve"}}).status, 404);

    // Leave kept for someone keeps them from being deleted; a person without any can go.
    const Reply deleted = api("POST", QStringLiteral("/admin/staff/bulk-delete"), m_org.token,
                              Json{{"staff_ids", Json::array({m_ann, m_bob})}});
    // The call as a whole succeeds even though one person is blocked; each outcome has its own
    // entry, in the order the ids were sent.
    ASSERT_EQ(deleted.status, 200) << deleted.body.toStdString();
    // The only leave Ann has is declined, so a request blocks deletion whatever its status.
    EXPECT_EQ(deleted.json["results"][0]["status"], "blocked");
    EXPECT_NE(deleted.body.indexOf("leave requests"), -1) << deleted.body.toStdString();
    EXPECT_EQ(deleted.json["results"][1]["status"], "deleted");
}

// Keeps a running total of Ann's holidayTaken and checks it after each decision or change. Every
// expected figure builds on the one before, so inserting a step means working out all the later
// ones again.
TEST_F(LeaveRoutesTest, TheHolidayTakenOnTheStaffRecordFollowsEveryDecisionAndChange)
{
    // The document id emp-a is the one Ann was resolved with in SetUp, which is how her leave
    // reaches this record.
    const QString annDoc = QStringLiteral("organizations/") + m_org.owner.uid + QStringLiteral("/employees/emp-a");
    ASSERT_EQ(commit(m_org.owner.idToken,
                     Json::array({setWrite(annDoc, Json{{"name", str(QStringLiteral("Ann"))},
                                                        {"annualLeaveEntitlement", Json{{"integerValue", "28"}}}})}))
                  .status,
              200);
    // Tells apart a field that was never written, which gives nullopt, from one stored as
    // something other than a double, which gives -1 and fails any comparison here.
    const auto taken = [&]() -> std::optional<double> {
        const Json doc = getDoc(m_org.owner.idToken, annDoc).json;
        if (!doc.contains("fields") || !doc["fields"].contains("holidayTaken"))
            return std::nullopt;
        return doc["fields"]["holidayTaken"].value("doubleValue", -1.0);
    };
    // Unlike addLeave, this takes the type and the amount, including a null amount.
    const auto add = [&](const std::string &staff, const QDate &from, const QDate &to, Json type, Json paid) {
        const Reply r = api("POST", QStringLiteral("/admin/leave"), m_org.token,
                            leave(staff, from.toString(Qt::ISODate), to.toString(Qt::ISODate), type, paid));
        EXPECT_EQ(r.status, 201) << r.body.toStdString();
        return r.json.value("id", std::string());
    };
    const auto decide = [&](const std::string &id, const char *decision) {
        const Reply r = api("POST", leavePath(id, "/decide"), m_org.token, Json{{"decision", decision}});
        EXPECT_EQ(r.status, 200) << r.body.toStdString();
    };

    // The leave year that holds today (it starts in January unless the profile says otherwise).
    const LeaveYearWindow year = leaveYearContaining(QDate::fromString(backend::rota::rotaTodayUk(), Qt::ISODate), 1);
    const std::string week = add(m_ann, year.start, year.start.addDays(4), "annual", 5.0);
    EXPECT_EQ(taken(), std::nullopt) << "a pending request takes nothing";
    decide(week, "approve");
    // The first approval creates the field with the 5 paid days.
    EXPECT_EQ(taken(), 5.0);

    const std::string oneDay = add(m_ann, year.start.addDays(10), year.start.addDays(10), "annual", 1.0);
    decide(oneDay, "approve");
    // 5 from the first week and 1 from the single day.
    EXPECT_EQ(taken(), 6.0);
    decide(add(m_ann, year.start.addDays(20), year.start.addDays(22), "unpaid", nullptr), "approve");
    EXPECT_EQ(taken(), 6.0) << "unpaid leave is tracked only";
    decide(add(m_ann, year.start.addDays(30), year.start.addDays(31), "annual", nullptr), "approve");
    // Two calendar days with no amount add 2 to the 6 already there.
    EXPECT_EQ(taken(), 8.0) << "in days, an annual request without an amount takes its days";

    const Reply amended = api("PATCH", leavePath(week), m_org.token, Json{{"paid_days", 3.0}});
    ASSERT_EQ(amended.status, 200) << amended.body.toStdString();
    // The week drops from 5 paid days to 3, so 8 - 5 + 3 = 6. The old amount has to come off
    // before the new one counts.
    EXPECT_EQ(taken(), 6.0);
    // Declining approved leave is accepted and gives its day back, unlike approving a declined
    // request, which is refused.
    decide(oneDay, "decline"); // revoked
    EXPECT_EQ(taken(), 5.0);

    // Four days over the year's end, four paid: the two inside this year count here.
    decide(add(m_ann, year.end.addDays(-1), year.end.addDays(2), "annual", 4.0), "approve");
    // The leave covers the last two days of this year and the first two of the next, so half of
    // its 4 paid days count here: 5 + 2 = 7.
    EXPECT_EQ(taken(), 7.0);

    // Someone without a staff document: decided as ever, nothing written anywhere.
    const std::string bobs = add(m_bob, year.start, year.start, "annual", 1.0);
    decide(bobs, "approve");
    // The decision must not create a staff document as a side effect of recording the holiday
    // taken.
    EXPECT_EQ(getDoc(m_org.owner.idToken,
                     QStringLiteral("organizations/") + m_org.owner.uid + QStringLiteral("/employees/emp-b"))
                  .status,
              404);
}

} // namespace TAVRIN_UNIT
} // namespace
