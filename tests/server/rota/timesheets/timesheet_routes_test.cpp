// Timesheets and pay over loopback: generation by each shift type's pay model (both clock-change nights,
// sleep-ins with their allowance, call-outs, live-in days), regeneration that keeps what the office did,
// the decisions and their refusals, pricing with weekly overtime and whole pence, and the list bounds.
#include "tests/server/rota/rota_routes_fixture.h"

#include "server/rota/compliance/live_in_store.h"
#include "server/rota/people/people_store.h"
#include "server/rota/record_store.h"
#include "server/rota/rota/rota_shift_store.h"
#include "server/rota/rota_http.h"
#include "server/rota/shift_changes/shift_change_store.h"
#include "server/rota/timesheets/timesheet_store.h"

#include <QDateTime>

namespace {
namespace TAVRIN_UNIT {

using rotatest::Json;
using rotatest::Reply;

// Tests run in two layers: shifts, clock records, awake periods and staff terms are written
// straight through the stores, while generation, decisions and pay go through the HTTP routes.
// Both sides work on one database, so rows written by a helper are there for the next request. The
// usual order is shift, clock or awake, generate, approve, then pay records, because a pay record
// is made from an approved timesheet.
class TimesheetRoutesTest : public rotatest::RotaRoutesFixture
{
protected:
    // The base fixture must be set up first, since the session in m_org and the api() helper come
    // from it. Timesheets and pay are then switched on, because the list routes answer 409 while
    // they are off.
    void SetUp() override
    {
        RotaRoutesFixture::SetUp();
        features(true, true);
        m_client = resolveClient(m_org, "client-1", "Rose House");
    }

    // Both flags travel in one PATCH, so a test states the whole wanted state in one call and can
    // put it back with features(true, true).
    void features(bool timesheets, bool pay)
    {
        const Reply r = api("PATCH", QStringLiteral("/admin/organisation/features"), m_org.token,
                            Json{{"timesheets_enabled", timesheets}, {"pay_records_enabled", pay}});
        ASSERT_EQ(r.status, 200) << r.body.toStdString();
    }

    // The database behind the fixture's own rota store. Stores built on it write the rows that the
    // routes then read.
    backend::SqlDatabase &db() { return m_rota->store().database(); }

    /// A published shift; times are UTC instants. Gives its id.
    QString shift(const std::string &staffId, const char *ukDate, const char *startsAt, const char *endsAt,
                  const char *type = "standard", qint64 breakMinutes = 0)
    {
        // Written through the store rather than a route, so a test can place a shift in the past,
        // on a clock-change night or under any type without the rota's own steps.
        backend::rota::RotaShift s;
        s.clientId = QString::fromStdString(m_client);
        s.date = QString::fromLatin1(ukDate);
        s.shiftPatternId = QStringLiteral("pattern");
        s.staffId = QString::fromStdString(staffId);
        s.shiftType = QString::fromLatin1(type);
        s.breakMinutes = breakMinutes;
        // The wall-clock times are placeholders. Scheduled minutes are expected to come from
        // startsAt and endsAt less the break, which is why a shift from 08:00 to 16:00 UTC with a
        // 30 minute break counts 450 although both of these read 00:00.
        s.startTime = QStringLiteral("00:00");
        s.endTime = QStringLiteral("00:00");
        s.startsAt = QString::fromLatin1(startsAt);
        s.endsAt = QString::fromLatin1(endsAt);
        s.publishedAt = QStringLiteral("2025-01-01T00:00:00.000Z");
        return backend::rota::RotaShiftStore(db()).insertPublished(m_org.owner.uid, s).id;
    }

    // A null in or out leaves that half unrecorded, which is how tests make a shift with missing
    // hours. The times need their trailing Z so that they parse as UTC and match the shift's
    // instants.
    void clock(const QString &shiftId, const char *in, const char *out)
    {
        backend::rota::TimesheetStore store(db());
        if (in) {
            ASSERT_TRUE(store.recordCheckin(m_org.owner.uid, shiftId, true,
                                            QDateTime::fromString(QString::fromLatin1(in), Qt::ISODate),
                                            backend::rota::CheckinPosition{51.5, -0.1}));
        }
        // The check-out carries no position, unlike the check-in, so both forms pass through
        // recordCheckin.
        if (out) {
            ASSERT_TRUE(store.recordCheckin(m_org.owner.uid, shiftId, false,
                                            QDateTime::fromString(QString::fromLatin1(out), Qt::ISODate),
                                            std::nullopt));
        }
    }

    // Stores a working awake period for sleep-ins and call-outs, whose payable minutes come from
    // these periods and not from the clock. A null end is stored as JSON null, leaving the period
    // open.
    void awake(const QString &shiftId, const std::string &staffId, const char *from, const char *to)
    {
        const backend::rota::StaffCaller app{m_org.owner.uid, QString(), false, QString()};
        backend::rota::ShiftChangeStore(db()).addAwakePeriod(app, shiftId,
                                                             Json{{"staff_id", staffId},
                                                                  {"started_at", from},
                                                                  {"ended_at", to ? Json(to) : Json()},
                                                                  {"is_working", true},
                                                                  {"source", "carer"}});
    }

    // Sets the pay terms held on the staff member. Keys left out stay unset, so an empty object
    // leaves the person on the organisation's default rate.
    void terms(const std::string &staffId, const Json &values)
    {
        backend::rota::PeopleStore(db()).updateStaff(m_org.owner.uid, QString::fromStdString(staffId), std::nullopt,
                                                     std::nullopt, values);
    }

    // Both dates are inclusive: 2025-03-03 to 2025-03-05 takes in the shifts of three days. The
    // answer is an object with the timesheets under "periods" beside its counts.
    Reply generate(const char *from, const char *to)
    {
        return api("POST", QStringLiteral("/admin/timesheets/generate"), m_org.token,
                   Json{{"period_start", from}, {"period_end", to}});
    }

    // Unlike generate(), this answers with a bare array of timesheets, so its json goes to
    // byName() directly.
    Reply list(const char *from, const char *to)
    {
        return api("GET", QStringLiteral("/admin/timesheets?from=%1&to=%2").arg(QLatin1String(from), QLatin1String(to)),
                   m_org.token);
    }

    // Returns a copy of the first match, or a null value when nobody has that name. Names must
    // therefore be unique within a test, and a caller unsure of a match checks is_object() before
    // reading fields.
    static Json byName(const Json &periods, const std::string &name)
    {
        for (const Json &p : periods)
            if (p.value("staff_name", std::string()) == name)
                return p;
        return Json();
    }

    // Only the id goes through seg(); the tail is added as it stands, so it can hold slashes such
    // as "/entries/". The period must be one the server returned, since its "id" is read without a
    // check.
    QString path(const Json &period, const char *tail = "")
    {
        return QStringLiteral("/admin/timesheets/") + seg(period["id"].get<std::string>()) + QLatin1String(tail);
    }

    // Works on the first entry, so the period must have at least one. The answer is the whole
    // timesheet with its totals worked out again, not just the entry.
    Reply adjust(const Json &period, const Json &body)
    {
        return api("PATCH", path(period, "/entries/") + seg(period["entries"][0]["id"].get<std::string>()), m_org.token,
                   body);
    }

    // The client that shift() books against, set once in SetUp; its name is what entries show as
    // site_name.
    std::string m_client;
};

// Each case gets a staff member of its own, named after the case, so one generate call yields one
// timesheet with one entry per case and byName() can pair results with expectations.
TEST_F(TimesheetRoutesTest, EachShiftTypeIsCountedByItsPayModel)
{
    // One shift with its clock records and the figures expected on its entry. The minute columns
    // that can be unknown are Json, so that null (no figure) stays distinct from 0 (a figure of
    // nothing).
    struct Case
    {
        const char *name;
        const char *type;
        const char *day;
        const char *startsAt;
        const char *endsAt;
        qint64 breakMinutes;
        const char *in;
        const char *out;
        // For a standard or waking shift this is end minus start minus the break. Sleep-ins and
        // call-outs schedule 0, and live-in days take the agreed daily minutes.
        qint64 scheduled;
        // Check-out minus check-in before any break comes off, and null unless both were recorded.
        Json actual;
        // For clocked work, actual minus the break: 07:58 to 16:05 is 487 minutes, less 30 gives
        // 457.
        Json payable;
        const char *reason; // nullptr: hours are there
        qint64 allowance;
    };
    // Durations are taken between UTC instants, so the same 20:00 to 08:00 night is 11 hours (660)
    // in spring and 13 hours (780) in autumn. The sleep-in is clocked for 544 minutes but pays the
    // 45 awake ones plus its allowance. The call-out has no clock records and still needs no
    // manual entry, because its 50 minutes come from awake periods. A live-in day pays 480 from
    // the agreement, and without one it has no payable figure at all.
    const std::vector<Case> cases = {
        {"Day worked", "standard", "2025-01-06", "2025-01-06T08:00:00.000Z", "2025-01-06T16:00:00.000Z", 30,
         "2025-01-06T07:58:00Z", "2025-01-06T16:05:00Z", 450, 487, 457, nullptr, 0},
        // UK 20:00 GMT to 08:00 BST: the clocks go forward inside the night.
        {"Spring night", "waking_night", "2025-03-29", "2025-03-29T20:00:00.000Z", "2025-03-30T07:00:00.000Z", 0,
         "2025-03-29T19:55:00Z", nullptr, 660, nullptr, nullptr, "No check-out was recorded for this shift.", 0},
        // UK 20:00 BST to 08:00 GMT: the clocks go back.
        {"Autumn night", "waking_night", "2025-10-25", "2025-10-25T19:00:00.000Z", "2025-10-26T08:00:00.000Z", 0,
         "2025-10-25T19:00:00Z", "2025-10-26T08:00:00Z", 780, 780, 780, nullptr, 0},
        {"Never came", "standard", "2025-01-07", "2025-01-07T08:00:00.000Z", "2025-01-07T12:00:00.000Z", 0, nullptr,
         nullptr, 240, nullptr, nullptr, "No check-in or check-out was recorded for this shift.", 0},
        {"Sleep in", "sleep_in", "2025-01-08", "2025-01-08T22:00:00.000Z", "2025-01-09T07:00:00.000Z", 0,
         "2025-01-08T21:58:00Z", "2025-01-09T07:02:00Z", 0, 544, 45, nullptr, 3500},
        {"On call", "on_call", "2025-01-09", "2025-01-09T18:00:00.000Z", "2025-01-10T06:00:00.000Z", 0, nullptr,
         nullptr, 0, nullptr, 50, nullptr, 1500},
        {"Live in", "live_in", "2025-01-10", "2025-01-10T09:00:00.000Z", "2025-01-10T21:00:00.000Z", 0, nullptr,
         nullptr, 480, nullptr, 480, nullptr, 0},
        {"Live in unagreed", "live_in", "2024-12-20", "2024-12-20T09:00:00.000Z", "2024-12-20T21:00:00.000Z", 0,
         nullptr, nullptr, 0, nullptr, nullptr, "No live-in agreement covers this day.", 0},
    };
    // Two sleep-in allowances overlap in time on purpose. The shift on 8 January 2025 must take
    // the later one, 3500 from 1 January, and not the 3000 in force since 2024. The call-out finds
    // its 1500 from June 2024 still in force.
    for (const auto &[type, pence, from] : std::vector<std::tuple<const char *, int, const char *>>{
             {"sleep_in", 3000, "2024-01-01"}, {"sleep_in", 3500, "2025-01-01"}, {"on_call", 1500, "2024-06-01"}})
        ASSERT_EQ(api("PUT", QStringLiteral("/admin/shift-type-allowances/") + QLatin1String(type), m_org.token,
                      Json{{"allowance_pence", pence}, {"effective_from", from}})
                      .status,
                  200);
    int n = 0;
    for (const Case &c : cases) {
        const std::string employee = "emp-" + std::to_string(++n);
        // The case name becomes the staff name, which is the key used to find the timesheet again
        // after generation.
        const std::string staffId = resolveStaff(m_org, employee, c.name);
        const QString id = shift(staffId, c.day, c.startsAt, c.endsAt, c.type, c.breakMinutes);
        clock(id, c.in, c.out);
        // 02:00 to 02:30 and 02:20 to 02:45 join into 02:00 to 02:45, which is 45 minutes; adding
        // the two lengths would give 55.
        if (QLatin1String(c.type) == QLatin1String("sleep_in")) {
            awake(id, staffId, "2025-01-09T02:00:00Z", "2025-01-09T02:30:00Z");
            awake(id, staffId, "2025-01-09T02:20:00Z", "2025-01-09T02:45:00Z"); // overlaps: counted once
        }
        // Two separate call-outs, 30 and 20 minutes, make the 50 payable. The second falls on the
        // next calendar day and still belongs to the shift that began the evening before.
        if (QLatin1String(c.type) == QLatin1String("on_call")) {
            awake(id, staffId, "2025-01-09T20:00:00Z", "2025-01-09T20:30:00Z");
            awake(id, staffId, "2025-01-10T03:00:00Z", "2025-01-10T03:20:00Z");
        }
        // Chosen by name and not by type, because the other live-in case has the same type and
        // must stay without an agreement.
        if (std::string(c.name) == "Live in") {
            const backend::rota::StaffCaller caller{m_org.owner.uid, QStringLiteral("office"), true, QString()};
            // The agreement is filed under the employee reference given to resolveStaff, not under
            // the staff id it returned, which is what the shift itself carries.
            backend::rota::RecordStore(db(), backend::rota::LiveInStore::agreementKind())
                .within("staff_id", QString::fromStdString(employee))
                .create(
                    caller,
                    Json{{"agreed_daily_minutes", 480}, {"agreed_on", "2025-01-01"}, {"effective_from", "2025-01-01"}});
        }
    }
    // One range spans all the cases, from the unagreed day in December 2024 to the autumn night in
    // October 2025.
    const Reply made = generate("2024-12-01", "2025-10-31");
    ASSERT_EQ(made.status, 200) << made.body.toStdString();
    EXPECT_EQ(made.json["created"], cases.size());
    for (const Case &c : cases) {
        const Json period = byName(made.json["periods"], c.name);
        ASSERT_TRUE(period.is_object()) << c.name;
        ASSERT_EQ(period["entries"].size(), 1u) << c.name;
        const Json &e = period["entries"][0];
        EXPECT_EQ(e["scheduled_minutes"], c.scheduled) << c.name;
        EXPECT_EQ(e["actual_minutes"], c.actual) << c.name;
        EXPECT_EQ(e["payable_minutes"], c.payable) << c.name;
        // Nothing has been adjusted yet, so the computed figure and the payable one must agree,
        // including when both are null.
        EXPECT_EQ(e["computed_payable_minutes"], c.payable) << c.name;
        EXPECT_EQ(e["needs_manual_entry"], c.reason != nullptr) << c.name;
        EXPECT_EQ(e["unavailable_reason"], c.reason ? Json(c.reason) : Json()) << c.name;
        EXPECT_EQ(e["allowance_pence"], c.allowance) << c.name;
        EXPECT_EQ(e["shift_type"], c.type) << c.name;
        EXPECT_EQ(e["site_name"], "Rose House") << c.name;
        EXPECT_EQ(period["entries_needing_attention"], c.reason ? 1 : 0) << c.name;
        // Variance is payable minus scheduled, so the day shift gives 457 - 450 = 7. An entry
        // without payable minutes adds nothing: the spring night shows 0, not -660.
        EXPECT_EQ(period["variance_minutes"], c.payable.is_null() ? 0 : c.payable.get<qint64>() - c.scheduled)
            << c.name;
        // The organisation has set no currency here, so this is the default.
        EXPECT_EQ(period["currency"], "GBP");
        EXPECT_EQ(period["status"], "draft");
    }
}

// A week not yet worked: only the shifts that have ended go on a timesheet, and the answer counts the rest.
TEST_F(TimesheetRoutesTest, ShiftsNotYetEndedAreLeftOutAndCounted)
{
    // Ann has one ended shift and one under way; Bob has only a future one. That separates leaving
    // out a shift from leaving out a person.
    const std::string ann = resolveStaff(m_org, "emp-a", "Ann Lee"), bob = resolveStaff(m_org, "emp-b", "Bob Ray");
    // The clock reads 11:00 UTC on Wednesday 1 July 2026.
    const QString ended = shift(ann, "2026-06-30", "2026-06-30T07:00:00.000Z", "2026-06-30T15:00:00.000Z");
    shift(ann, "2026-07-01", "2026-07-01T07:00:00.000Z", "2026-07-01T15:00:00.000Z"); // under way
    shift(bob, "2026-07-03", "2026-07-03T07:00:00.000Z", "2026-07-03T15:00:00.000Z"); // to come
    const Reply r = generate("2026-06-29", "2026-07-05");
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
    EXPECT_EQ(r.json["created"], 1) << "Bob has worked nothing yet";
    // Counts shifts, not people: Ann's shift under way and Bob's on Friday.
    EXPECT_EQ(r.json["skipped_not_ended"], 2);
    ASSERT_EQ(r.json["periods"].size(), 1u);
    ASSERT_EQ(r.json["periods"][0]["entries"].size(), 1u);
    EXPECT_EQ(r.json["periods"][0]["entries"][0]["shift_id"], ended.toStdString());
}

// Three people reach three different states before generation is run again: Ann has a draft with
// an adjustment, while Bob and Cat have approved timesheets with pay records.
TEST_F(TimesheetRoutesTest, RegenerationKeepsAdjustmentsAndLeavesDecidedTimesheetsAlone)
{
    const std::string ann = resolveStaff(m_org, "emp-a", "Ann Lee"), bob = resolveStaff(m_org, "emp-b", "Bob Ray"),
                      cat = resolveStaff(m_org, "emp-c", "Cat Poe");
    for (const std::string &who : {ann, bob, cat}) {
        const QString id = shift(who, "2025-03-03", "2025-03-03T08:00:00.000Z", "2025-03-03T16:00:00.000Z");
        // Ann gets no check-out, so her entry starts without payable minutes and depends wholly on
        // the adjustment that regeneration has to keep.
        clock(id, "2025-03-03T08:00:00Z", who == ann ? nullptr : "2025-03-03T16:00:00Z");
    }
    Reply r = generate("2025-03-03", "2025-03-09");
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
    EXPECT_EQ(r.json["created"], 3);

    const Json annSheet = byName(r.json["periods"], "Ann Lee");
    // 08:00 to 15:30 is 450 minutes. The adjusted figure stands in for the missing one, so the
    // entry no longer needs attention.
    r = adjust(annSheet, Json{{"adjusted_minutes", 450}, {"reason", "Left at 15:30"}});
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
    EXPECT_EQ(r.json["payable_minutes"], 450);
    EXPECT_EQ(r.json["entries_needing_attention"], 0);
    ASSERT_EQ(api("POST", path(byName(list("2025-03-03", "2025-03-09").json, "Bob Ray"), "/approve"), m_org.token,
                  Json::object())
                  .status,
              200);
    const Json catSheet = byName(list("2025-03-03", "2025-03-09").json, "Cat Poe");
    ASSERT_EQ(api("POST", path(catSheet, "/approve"), m_org.token, Json::object()).status, 200);
    // Only Bob's and Cat's timesheets are approved, hence two records; Ann's draft is passed over.
    ASSERT_EQ(api("POST", QStringLiteral("/admin/pay-records/generate"), m_org.token,
                  Json{{"from_date", "2025-03-03"}, {"to_date", "2025-03-09"}})
                  .json["created"],
              2);

    for (int round = 0; round < 2; ++round) { // the same answer every time
        r = generate("2025-03-03", "2025-03-09");
        ASSERT_EQ(r.status, 200);
        EXPECT_EQ(r.json["created"], 0);
        // Ann's draft is the one rebuilt. Bob's and Cat's count as paid and not also as approved,
        // so each timesheet falls under a single heading.
        EXPECT_EQ(r.json["regenerated"], 1);
        EXPECT_EQ(r.json["skipped_approved"], 0);
        EXPECT_EQ(r.json["skipped_paid"], 2);
        const Json again = byName(r.json["periods"], "Ann Lee");
        // Timesheet and entry ids survive regeneration, so a path built from an earlier answer
        // still reaches the same entry.
        EXPECT_EQ(again["id"], annSheet["id"]);
        EXPECT_EQ(again["entries"][0]["id"], annSheet["entries"][0]["id"]);
        EXPECT_EQ(again["entries"][0]["adjusted_minutes"], 450);
        EXPECT_EQ(again["entries"][0]["adjustment_reason"], "Left at 15:30");
        EXPECT_EQ(again["payable_minutes"], 450);
    }
    // Discarding Cat's pay record leaves her approved timesheet standing, so it is then skipped as approved.
    const Json pay = api("GET", QStringLiteral("/admin/pay-records?from=2025-03-03&to=2025-03-09"), m_org.token).json;
    const Json catPay = byName(pay, "Cat Poe");
    ASSERT_EQ(
        api("DELETE", QStringLiteral("/admin/pay-records/") + seg(catPay["id"].get<std::string>()), m_org.token).status,
        204);
    r = generate("2025-03-03", "2025-03-09");
    // Bob still has his pay record and stays under paid; Cat has moved from one count to the
    // other, and neither timesheet was rebuilt.
    EXPECT_EQ(r.json["skipped_approved"], 1);
    EXPECT_EQ(r.json["skipped_paid"], 1);

    // A shift already on the week's timesheet is not put on the month's as well.
    const QString later = shift(ann, "2025-03-20", "2025-03-20T08:00:00.000Z", "2025-03-20T12:00:00.000Z");
    // The month overlaps the week already generated. Ann's 3 March shift stays on the weekly
    // timesheet, so her new monthly one holds just the 20 March shift, and Bob and Cat, with no
    // other shifts, get none.
    r = generate("2025-03-01", "2025-03-31");
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.json["created"], 1);
    const Json month = byName(r.json["periods"], "Ann Lee");
    ASSERT_EQ(month["entries"].size(), 1u);
    EXPECT_EQ(month["entries"][0]["shift_id"], later.toStdString());
}

// Refused requests are compared against a full copy of the timesheet, so a partial write shows up
// even when the status code is right. The same timesheet then moves from draft to approved to
// paid.
TEST_F(TimesheetRoutesTest, DecisionsAreRefusedWithoutChangingAnything)
{
    const std::string ann = resolveStaff(m_org, "emp-a", "Ann Lee");
    const QString id = shift(ann, "2025-03-03", "2025-03-03T08:00:00.000Z", "2025-03-03T16:00:00.000Z");
    // With no check-out the entry has no payable minutes, which is what blocks the first approval.
    clock(id, "2025-03-03T08:00:00Z", nullptr);
    const Json sheet = generate("2025-03-03", "2025-03-09").json["periods"][0];

    struct Case
    {
        const char *what;
        QByteArray verb;
        QString path;
        Json body;
        int status;
    };
    const QString entry = path(sheet, "/entries/") + seg(sheet["entries"][0]["id"].get<std::string>());
    // 409 means the timesheet's state forbids the step. For an entry, a value of the wrong type
    // (1.5 or "60") is 400, while a number out of range, a missing key or a blank reason is 422. A
    // decision's missing or blank note and an unknown key are 400.
    const std::vector<Case> refused = {
        {"approve while hours are missing", "POST", path(sheet, "/approve"), Json::object(), 409},
        {"reject with a blank note", "POST", path(sheet, "/reject"), Json{{"note", "   "}}, 400},
        {"reject without a note", "POST", path(sheet, "/reject"), Json::object(), 400},
        {"approve with an unknown key", "POST", path(sheet, "/approve"), Json{{"status", "approved"}}, 400},
        {"a day and a minute", "PATCH", entry, Json{{"adjusted_minutes", 1441}, {"reason", "r"}}, 422},
        {"negative minutes", "PATCH", entry, Json{{"adjusted_minutes", -1}, {"reason", "r"}}, 422},
        {"a fraction", "PATCH", entry, Json{{"adjusted_minutes", 1.5}, {"reason", "r"}}, 400},
        {"minutes as text", "PATCH", entry, Json{{"adjusted_minutes", "60"}, {"reason", "r"}}, 400},
        {"no reason", "PATCH", entry, Json{{"adjusted_minutes", 60}}, 422},
        {"a blank reason", "PATCH", entry, Json{{"adjusted_minutes", 60}, {"reason", " "}}, 422},
        {"no minutes key", "PATCH", entry, Json{{"reason", "r"}}, 422},
        {"an unknown entry", "PATCH", path(sheet, "/entries/nope"), Json{{"adjusted_minutes", 60}, {"reason", "r"}},
         404},
        {"another organisation's timesheet", "GET", QStringLiteral("/admin/timesheets/nope"), Json(), 404},
    };
    for (const Case &c : refused) {
        const Reply r = api(c.verb, c.path, m_org.token, c.body);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body.toStdString();
        // The copy came from the generate answer, so this also requires the single GET to return
        // the very same JSON as generation did.
        EXPECT_EQ(api("GET", path(sheet), m_org.token).json, sheet) << c.what;
    }

    // A whole day is accepted; removing the adjustment brings the missing hours back.
    Reply r = api("PATCH", entry, m_org.token, Json{{"adjusted_minutes", 1440}, {"reason", "Stayed on"}});
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
    EXPECT_EQ(r.json["entries"][0]["adjusted_by_office_staff_id"].is_string(), true);
    // Null minutes remove the adjustment and, unlike a number, need no reason. The old reason goes
    // with it and the entry needs attention again.
    r = api("PATCH", entry, m_org.token, Json{{"adjusted_minutes", nullptr}});
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
    EXPECT_EQ(r.json["entries_needing_attention"], 1);
    EXPECT_EQ(r.json["entries"][0]["adjustment_reason"], nullptr);
    // Zero is a real figure, not an absent one: payable becomes 0 and variance 0 - 480 = -480. It
    // also fills the gap left by the missing check-out, so the approval below goes through.
    r = api("PATCH", entry, m_org.token, Json{{"adjusted_minutes", 0}, {"reason", "Did not work"}});
    EXPECT_EQ(r.json["payable_minutes"], 0);
    EXPECT_EQ(r.json["variance_minutes"], -480);

    r = api("POST", path(sheet, "/approve"), m_org.token, Json::object());
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
    EXPECT_EQ(r.json["status"], "approved");
    EXPECT_EQ(r.json["decision_note"], nullptr);
    EXPECT_TRUE(r.json["decided_at"].is_string());
    const Json approved = r.json;
    // Once approved, requests that are well formed are refused for the timesheet's state, and the
    // approved copy must stay as it was.
    for (const Case &c : std::vector<Case>{
             {"approve twice", "POST", path(sheet, "/approve"), Json::object(), 409},
             {"adjust an approved timesheet", "PATCH", entry, Json{{"adjusted_minutes", 60}, {"reason", "r"}}, 409}}) {
        EXPECT_EQ(api(c.verb, c.path, m_org.token, c.body).status, c.status) << c.what;
        EXPECT_EQ(api("GET", path(sheet), m_org.token).json, approved) << c.what;
    }
    api("POST", QStringLiteral("/admin/pay-records/generate"), m_org.token,
        Json{{"from_date", "2025-03-03"}, {"to_date", "2025-03-09"}});
    // The note is valid, so the 409 comes from the timesheet's state, which by now includes a pay
    // record. The comparison after it also shows that making the record did not alter the
    // timesheet.
    EXPECT_EQ(api("POST", path(sheet, "/reject"), m_org.token, Json{{"note", "Wrong week"}}).status, 409);
    EXPECT_EQ(api("GET", path(sheet), m_org.token).json, approved);
}

// Every person works within the one week of Monday 3 March 2025, so a weekly threshold applies to
// a single timesheet and the expected figures can be worked out by hand.
TEST_F(TimesheetRoutesTest, PayIsPricedByTheWeekInWholePence)
{
    // EUR differs from the GBP default, so the currency check on the records proves that the
    // setting was read. The 1100 rate matters just for the case that has no terms of its own.
    ASSERT_EQ(api("PATCH", QStringLiteral("/admin/organisation"), m_org.token,
                  Json{{"default_hourly_rate_pence", 1100}, {"currency", "EUR"}})
                  .status,
              200);
    struct Case
    {
        const char *name;
        Json terms;
        int shifts;         // Monday onwards, 08:00-16:30 with a 0 break (510 minutes each)
        qint64 lastMinutes; // the length of the last shift, when it differs
        // Gross pay in whole pence. The products are added before the division by 60, and those
        // written as expressions in the table divide exactly.
        Json gross;
        qint64 standard;
        qint64 overtime;
        // Where the hourly rate came from: the person's own terms, or the organisation's default
        // when they have none.
        const char *source;
    };
    // Five shifts of 510 minutes make 2550; the threshold of 37.5 hours is 2250, leaving 300 of
    // overtime. At 1200 times 1.5, or 1800, gross is 54000; an explicit rate of 2000 gives 55000.
    // With a threshold but neither a multiplier nor an overtime rate, all 2550 minutes are
    // standard and gross is 51000.
    const std::vector<Case> cases = {
        // 42.5 h against 37.5 h: 5 h at 1.5 times.
        {"Over the threshold",
         Json{{"hourly_rate_pence", 1200}, {"overtime_threshold_hours", 37.5}, {"overtime_multiplier", 1.5}}, 5, 510,
         (2250 * 1200 + 300 * 1800) / 60, 2250, 300, "staff"},
        {"An explicit overtime rate",
         Json{{"hourly_rate_pence", 1200}, {"overtime_threshold_hours", 37.5}, {"overtime_rate_pence", 2000}}, 5, 510,
         (2250 * 1200 + 300 * 2000) / 60, 2250, 300, "staff"},
        {"A threshold alone is no overtime", Json{{"hourly_rate_pence", 1200}, {"overtime_threshold_hours", 37.5}}, 5,
         510, 2550 * 1200 / 60, 2550, 0, "staff"},
        // 30 minutes at 1001 pence an hour is 500.5 pence: rounded once, away from zero.
        {"A half penny", Json{{"hourly_rate_pence", 1001}}, 1, 30, 501, 30, 0, "staff"},
        {"The organisation's rate", Json::object(), 1, 60, 1100, 60, 0, "organisation"},
    };
    int n = 0;
    for (const Case &c : cases) {
        const std::string staff = resolveStaff(m_org, "emp-" + std::to_string(++n), c.name);
        terms(staff, c.terms);
        for (int d = 0; d < c.shifts; ++d) {
            // Padded to two digits, so d = 0 gives 2025-03-03 and d = 4 gives 2025-03-07.
            const QString day = QStringLiteral("2025-03-%1").arg(3 + d, 2, 10, QLatin1Char('0'));
            // The last shift takes its own length, and for a person with one shift that is the
            // only one, which is how the 30 and 60 minute cases arise.
            const qint64 minutes = d == c.shifts - 1 ? c.lastMinutes : 510;
            const QDateTime start = QDateTime::fromString(day + QStringLiteral("T08:00:00Z"), Qt::ISODate);
            // The toLatin1() temporaries live until the end of the full call, long enough for
            // shift() to copy them into strings. Their pointers must not be kept in variables.
            const QString id =
                shift(staff, day.toLatin1().constData(), start.toString(Qt::ISODateWithMs).toLatin1().constData(),
                      start.addSecs(minutes * 60).toString(Qt::ISODateWithMs).toLatin1().constData());
            // Clocked at exactly the scheduled instants and with no break, so payable minutes
            // equal the planned length.
            clock(id, start.toString(Qt::ISODate).toLatin1().constData(),
                  start.addSecs(minutes * 60).toString(Qt::ISODate).toLatin1().constData());
        }
    }
    const Reply generated = generate("2025-03-03", "2025-03-09");
    // Pay is made from approved timesheets, so each one has to be approved before records are
    // generated.
    for (const Json &sheet : generated.json["periods"])
        ASSERT_EQ(api("POST", path(sheet, "/approve"), m_org.token, Json::object()).status, 200);
    const Reply r = api("POST", QStringLiteral("/admin/pay-records/generate"), m_org.token,
                        Json{{"from_date", "2025-03-03"}, {"to_date", "2025-03-09"}});
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
    EXPECT_EQ(r.json["created"], cases.size());
    EXPECT_EQ(r.json["missing_rate"], 0);
    for (const Case &c : cases) {
        const Json record = byName(r.json["records"], c.name);
        ASSERT_TRUE(record.is_object()) << c.name;
        EXPECT_EQ(record["gross_pay_pence"], c.gross) << c.name;
        EXPECT_EQ(record["standard_minutes"], c.standard) << c.name;
        EXPECT_EQ(record["overtime_minutes"], c.overtime) << c.name;
        EXPECT_EQ(record["rate_source"], c.source) << c.name;
        EXPECT_EQ(record["currency"], "EUR") << c.name;
        EXPECT_EQ(record["overtime_provisional"], false) << c.name;
    }
    // A wider range finds the same timesheets again. They are counted as existing and not paid a
    // second time.
    const Reply again = api("POST", QStringLiteral("/admin/pay-records/generate"), m_org.token,
                            Json{{"from_date", "2025-03-01"}, {"to_date", "2025-03-31"}});
    EXPECT_EQ(again.json["created"], 0);
    EXPECT_EQ(again.json["skipped_existing"], cases.size());
}

// One working week is split over two timesheets and only the first is approved. Overtime is then
// priced on what is approved so far and marked as open to change.
TEST_F(TimesheetRoutesTest, OvertimeIsProvisionalWhileTheWeekHoldsAnUnapprovedTimesheet)
{
    const std::string ann = resolveStaff(m_org, "emp-a", "Ann Lee");
    // Ten hours is 600 minutes. No hourly rate is set here, so the multiplier has to work on the
    // organisation's default set further down.
    terms(ann, Json{{"overtime_threshold_hours", 10}, {"overtime_multiplier", 2}});
    // Monday to Wednesday on one timesheet, Thursday and Friday on the next (the same week).
    for (int d = 0; d < 5; ++d) {
        const QString day = QStringLiteral("2025-03-%1").arg(3 + d, 2, 10, QLatin1Char('0'));
        const QString id = shift(ann, day.toLatin1().constData(), (day + QStringLiteral("T08:00:00.000Z")).toLatin1(),
                                 (day + QStringLiteral("T12:00:00.000Z")).toLatin1());
        clock(id, (day + QStringLiteral("T08:00:00Z")).toLatin1(), (day + QStringLiteral("T12:00:00Z")).toLatin1());
    }
    const Json first = generate("2025-03-03", "2025-03-05").json["periods"][0];
    // The second timesheet must exist and stay a draft: it is what makes the first one's overtime
    // provisional.
    ASSERT_EQ(generate("2025-03-06", "2025-03-07").json["created"], 1);
    ASSERT_EQ(api("POST", path(first, "/approve"), m_org.token, Json::object()).status, 200);
    ASSERT_EQ(
        api("PATCH", QStringLiteral("/admin/organisation"), m_org.token, Json{{"default_hourly_rate_pence", 1000}})
            .status,
        200);
    const Reply r = api("POST", QStringLiteral("/admin/pay-records/generate"), m_org.token,
                        Json{{"from_date", "2025-03-03"}, {"to_date", "2025-03-09"}});
    ASSERT_EQ(r.json["created"], 1) << r.body.toStdString();
    const Json record = r.json["records"][0];
    // Three approved shifts of 240 minutes make 720: 600 up to the threshold and 120 above it. The
    // draft's 480 minutes are not counted.
    EXPECT_EQ(record["standard_minutes"], 600);
    EXPECT_EQ(record["overtime_minutes"], 120);
    EXPECT_EQ(record["overtime_provisional"], true);
    EXPECT_EQ(record["overtime_hourly_rate_pence"], 2000);
    // 600 minutes at 1000 is 10000 pence and 120 at the doubled 2000 is 4000, so 14000 together.
    EXPECT_EQ(record["gross_pay_pence"], 600 * 1000 / 60 + 120 * 2000 / 60);
}

// Neither Ann nor the organisation has a rate. The record is still made, with a null gross and not
// 0, and it is enough to settle the awake minutes of the night.
TEST_F(TimesheetRoutesTest, APersonWithoutARateGetsNoGrossAndTheNightIsSettled)
{
    const std::string ann = resolveStaff(m_org, "emp-a", "Ann Lee");
    const QString night = shift(ann, "2025-03-04", "2025-03-04T22:00:00.000Z", "2025-03-05T07:00:00.000Z", "sleep_in");
    awake(night, ann, "2025-03-05T01:00:00Z", "2025-03-05T01:40:00Z");
    const Json sheet = generate("2025-03-03", "2025-03-09").json["periods"][0];
    // Approval succeeds with no clock records, because a sleep-in's payable minutes come from its
    // awake period of 40 minutes.
    ASSERT_EQ(api("POST", path(sheet, "/approve"), m_org.token, Json::object()).status, 200);
    const Reply r = api("POST", QStringLiteral("/admin/pay-records/generate"), m_org.token,
                        Json{{"from_date", "2025-03-03"}, {"to_date", "2025-03-09"}});
    EXPECT_EQ(r.json["missing_rate"], 1);
    EXPECT_EQ(r.json["records"][0]["gross_pay_pence"], nullptr);
    EXPECT_EQ(r.json["records"][0]["rate_source"], "unset");

    const QString awakePath =
        QStringLiteral("/admin/shifts/") + seg(night.toStdString()) + QStringLiteral("/awake-periods");
    Json summary = api("GET", awakePath, m_org.token).json;
    // Compared as a whole object, so a key added to the summary's "pay" fails here too. The 40 is
    // 01:00 to 01:40.
    EXPECT_EQ(
        summary["pay"],
        (Json{{"is_settled", true}, {"differs_from_record", false}, {"paid_minutes", 40}, {"has_pay_record", true}}));
    // Ten more minutes recorded after the pay record bring the night to 50 against 40 paid, and
    // the summary has to report the difference.
    api("POST", awakePath, m_org.token,
        Json{{"staff_id", ann}, {"started_at", "2025-03-05T04:00:00Z"}, {"ended_at", "2025-03-05T04:10:00Z"}});
    summary = api("GET", awakePath, m_org.token).json;
    EXPECT_EQ(summary["pay"]["differs_from_record"], true);
}

// Covers range refusals, the accounting status, separation between organisations, the feature
// switches and the list cap. The cap comes last because it floods the week with rows.
TEST_F(TimesheetRoutesTest, RangesFeaturesAndTheListCap)
{
    struct Case
    {
        QByteArray verb;
        QString path;
        Json body;
        int status;
        const char *names; // the key the refusal names
    };
    // A reversed range or one that is too long is blamed on its end date. 2025-02-30 has the right
    // form but is no real day, so it is refused like "3-March". A number where a date belongs is a
    // type error, 400 and not 422. The quotes around a key matter, since a bare "to" could match
    // ordinary words in the message.
    const std::vector<Case> cases = {
        {"GET", QStringLiteral("/admin/timesheets?from=2025-03-03"), Json(), 422, "\"to\""},
        {"GET", QStringLiteral("/admin/timesheets?from=3-March&to=2025-03-09"), Json(), 422, "\"from\""},
        {"GET", QStringLiteral("/admin/timesheets?from=2025-03-09&to=2025-03-03"), Json(), 422, "\"to\""},
        {"GET", QStringLiteral("/admin/timesheets?from=2025-03-03&to=2025-03-09&status=paid"), Json(), 422,
         "\"status\""},
        {"GET", QStringLiteral("/admin/pay-records?from=2025-02-30&to=2025-03-09"), Json(), 422, "\"from\""},
        {"POST", QStringLiteral("/admin/timesheets/generate"), Json{{"period_start", "2025-03-03"}}, 422,
         "\"period_end\""},
        {"POST", QStringLiteral("/admin/timesheets/generate"),
         Json{{"period_start", "2024-01-01"}, {"period_end", "2025-03-09"}}, 422, "\"period_end\""},
        {"POST", QStringLiteral("/admin/pay-records/generate"), Json{{"from_date", "2025-03-03"}, {"to_date", 7}}, 400,
         "\"to_date\""},
        {"GET", QStringLiteral("/admin/billing/accounting/status?period_start=2025-03-03"), Json(), 422,
         "\"period_end\""},
        {"DELETE", QStringLiteral("/admin/pay-records/nope"), Json(), 404, "Pay record not found."},
    };
    for (const Case &c : cases) {
        const Reply r = api(c.verb, c.path, m_org.token, c.body);
        EXPECT_EQ(r.status, c.status) << c.path.toStdString() << ": " << r.body.toStdString();
        // A reply without "detail" falls back to an empty string, so the search fails as a normal
        // expectation instead of throwing.
        EXPECT_NE(r.json.value("detail", std::string()).find(c.names), std::string::npos)
            << c.path.toStdString() << ": " << r.body.toStdString();
    }

    const Reply status = api("GET",
                             QStringLiteral("/admin/billing/accounting/status?period_start=2025-03-03&"
                                            "period_end=2025-03-09"),
                             m_org.token);
    ASSERT_EQ(status.status, 200);
    EXPECT_EQ(status.json["connected"], false);
    EXPECT_EQ(status.json["mapping_complete"], false);
    // With a period given, "period_export" is an object saying whether it was exported; without
    // one, as in the next request, it is null.
    EXPECT_EQ(status.json["period_export"]["exported"], false);
    EXPECT_EQ(api("GET", QStringLiteral("/admin/billing/accounting/status"), m_org.token).json["period_export"],
              nullptr);

    // Another organisation sees none of these timesheets.
    const std::string ann = resolveStaff(m_org, "emp-a", "Ann Lee");
    shift(ann, "2025-03-03", "2025-03-03T08:00:00.000Z", "2025-03-03T16:00:00.000Z");
    const Json sheet = generate("2025-03-03", "2025-03-09").json["periods"][0];
    const rotatest::OrgSession other = makeRotaOrg(QStringLiteral("other@example.org"));
    const QString otherList = QStringLiteral("/admin/timesheets?from=2025-03-03&to=2025-03-09");
    EXPECT_EQ(api("GET", otherList, other.token).status, 409);   // its timesheets are switched off
    EXPECT_EQ(api("GET", path(sheet), other.token).status, 404); // our id is not found, switched off or not
    ASSERT_EQ(
        api("PATCH", QStringLiteral("/admin/organisation/features"), other.token, Json{{"timesheets_enabled", true}})
            .status,
        200);
    EXPECT_EQ(api("GET", otherList, other.token).json, Json::array());
    EXPECT_EQ(api("GET", path(sheet), other.token).status, 404);
    // The body has a key that approval refuses with 400 on an organisation's own timesheet. Here
    // the answer is 404, so ownership is settled before the body is judged and nothing about the
    // timesheet leaks.
    EXPECT_EQ(api("POST", path(sheet, "/approve"), other.token, Json{{"status", "approved"}}).status, 404);

    features(false, false);
    EXPECT_EQ(list("2025-03-03", "2025-03-09").status, 409);
    EXPECT_EQ(api("GET", QStringLiteral("/admin/pay-records?from=2025-03-03&to=2025-03-09"), m_org.token).status, 409);
    // Switched back on for the cap test, whose list requests would otherwise answer 409.
    features(true, true);

    // A thousand and one timesheets: the list stops at a thousand and says so.
    Reply r = list("2025-03-03", "2025-03-09");
    // With one timesheet in the week the header is absent altogether, not present with "false".
    EXPECT_TRUE(r.header("x-result-truncated").isEmpty());
    backend::rota::TimesheetStore store(db());
    const backend::rota::StaffCaller caller{m_org.owner.uid, QStringLiteral("office"), true, QString()};
    // One transaction around the inserts, so the thousand rows are committed once and not one by
    // one.
    db().transaction([&] {
        // A thousand rows plus Ann's own timesheet make 1001, one above the cap. The staff ids are
        // made up and written through the store, so no staff records or shifts are needed.
        for (int i = 0; i < 1000; ++i)
            store.addPeriod(caller, Json{{"staff_id", "s" + std::to_string(i)},
                                         {"period_start", "2025-03-03"},
                                         {"period_end", "2025-03-09"},
                                         {"status", "draft"},
                                         {"entries", Json::array()}});
    });
    r = list("2025-03-03", "2025-03-09");
    ASSERT_EQ(r.status, 200);
    // Going over the cap is not an error: the status stays 200, the array is cut to 1000, and the
    // header is the sign that something was left out.
    EXPECT_EQ(r.json.size(), 1000u);
    EXPECT_EQ(r.header("x-result-truncated"), "true");
}

} // namespace TAVRIN_UNIT
} // namespace
