// The compliance registers on the rota server: 48-hour opt-outs recorded and withdrawn (and read by the
// rota's working-time check), the 48-hour report worked out from published shifts, the period guard of
// the reports and packs, and whether Schedule 3 applies.
#include "tests/server/rota/rota_routes_fixture.h"

#include "server/rota/rota_http.h"
#include "server/rota/rota/rota_shift_store.h"
#include "server/rota/rota_server.h"
#include "server/rota/timesheets/timesheet_store.h"

#include <nlohmann/json.hpp>

#include <map>

namespace {
namespace TAVRIN_UNIT {

using rotatest::Json;
using rotatest::Reply;

// Tests the compliance registers, reports and packs by laying down data and reading the figures
// back over the admin routes. Staff, opt-outs and leave go in through the API, while shifts,
// offers and timesheets are written straight into the stores on the server's own database, under
// the organisation owner's uid that the routes then read. Most dates are counted back from one day
// fixed in SetUp, so the expected windows move with the calendar. Within a test the requests build
// on each other, so their order is part of the case.
class ComplianceRoutesTest : public rotatest::RotaRoutesFixture
{
protected:
    // The base set-up has to run before anything uses m_org or m_rota. Today is read once here, so
    // the dates a test sends and the dates it expects come from the same day.
    void SetUp() override
    {
        RotaRoutesFixture::SetUp();
        m_today = QDate::fromString(backend::rota::rotaTodayUk(), Qt::ISODate);
    }

    Reply call(const char *verb, const QString &path, const Json &body = Json())
    {
        return api(verb, path, m_org.token, body);
    }

    Reply optOut(const std::string &staffId, const Json &body)
    {
        return call("PUT", QStringLiteral("/admin/staff/") + seg(staffId) + QStringLiteral("/wtr-opt-out"), body);
    }

    // A negative count gives a day in the future: day(1) is yesterday and day(-5) is five days
    // from now. The text is an ISO date, the form the routes take and return.
    std::string day(qint64 daysAgo) const { return m_today.addDays(-daysAgo).toString(Qt::ISODate).toStdString(); }

    /// Published shifts of `minutes` each on `perWeek` days of every week of the 17-week window ending today.
    void publishWeeks(const std::string &staffId, const std::string &clientId, int perWeek, qint64 minutes)
    {
        backend::rota::RotaShiftStore store(m_rota->store().database());
        // k counts back from today, 0 to 118, which makes 119 days. The test on k % 7 keeps the
        // first perWeek days of each block of seven: with perWeek 4 these are k = 0 to 3, 7 to 10
        // and so on, 68 shifts in all. The other days stay empty, and the leave test relies on
        // those gaps.
        for (int k = 0; k < 17 * 7; ++k) {
            if (k % 7 >= perWeek)
                continue;
            const QDate date = m_today.addDays(-k);
            backend::rota::RotaShift shift;
            shift.clientId = QString::fromStdString(clientId);
            shift.date = date.toString(Qt::ISODate);
            shift.shiftPatternId = QStringLiteral("pattern");
            shift.staffId = QString::fromStdString(staffId);
            shift.shiftType = QStringLiteral("standard");
            shift.startTime = QStringLiteral("07:00");
            shift.endTime = QStringLiteral("20:00");
            shift.startsAt = date.toString(Qt::ISODate) + QStringLiteral("T07:00:00.000Z");
            shift.endsAt = date.toString(Qt::ISODate) + QStringLiteral("T20:00:00.000Z");
            // The working time is set apart from the clock times, which always span 13 hours. The
            // report counts this field: with 600 minutes, four shifts a week come out as 40 hours
            // and not 52.
            shift.netMinutes = minutes;
            shift.publishedAt = backend::rota::rotaNowText();
            store.insertPublished(m_org.owner.uid, shift);
        }
    }

    QDate m_today;
};

TEST_F(ComplianceRoutesTest, AnOptOutKeepsItsSignedDayThroughAWithdrawalAndAReturn)
{
    const std::string staff = resolveStaff(m_org, "emp-1", "Ann Lee");
    struct Step
    {
        Json body;
        bool standing;
        Json signedOn;
        Json endsOn;
    };
    // The steps run in order on one person, each starting from the state the last one left. With
    // no signed_date the opt-out is signed today, and with no end_date a withdrawal ends today. A
    // withdrawal keeps the signed day, even when its end lies three days ahead, and a return sets
    // a new signed day and clears the end.
    const std::vector<Step> steps = {
        {{{"opted_out", true}}, true, day(0), nullptr},
        {{{"opted_out", false}, {"end_date", day(-3)}}, false, day(0), day(-3)},
        {{{"opted_out", true}, {"signed_date", day(10)}}, true, day(10), nullptr},
        {{{"opted_out", false}}, false, day(10), day(0)},
    };
    for (const Step &step : steps) {
        const Reply r = optOut(staff, step.body);
        ASSERT_EQ(r.status, 200) << step.body.dump() << " " << r.body.toStdString();
        // The whole object is compared, so a field added to or dropped from the reply fails the
        // test as surely as a wrong value does.
        EXPECT_EQ(r.json, (Json{{"staff_id", staff},
                                {"full_name", "Ann Lee"},
                                {"employment_type", ""},
                                {"wtr_opt_out", step.standing},
                                {"wtr_opt_out_date", step.signedOn},
                                {"wtr_opt_out_end_date", step.endsOn}}))
            << step.body.dump();
    }
    const Reply reg = call("GET", QStringLiteral("/admin/compliance/wtr/opt-out-register"));
    ASSERT_EQ(reg.status, 200);
    // The register keeps one row per person, not one per change, and still lists someone who has
    // withdrawn.
    ASSERT_EQ(reg.json.size(), 1u);
    EXPECT_EQ(reg.json[0]["wtr_opt_out_end_date"], day(0));
}

TEST_F(ComplianceRoutesTest, RefusedOptOutsChangeNothing)
{
    const std::string staff = resolveStaff(m_org, "emp-1", "Ann Lee");
    // This opt-out, signed five days ago, is the state that every refusal below has to leave
    // untouched.
    ASSERT_EQ(optOut(staff, {{"opted_out", true}, {"signed_date", day(5)}}).status, 200);
    struct Case
    {
        Json body;
        int status;
    };
    // A wrong type, an unknown key or a date that is not ISO gets 400. A body that is well formed
    // but breaks a rule gets 422: no opted_out at all, an end date on an opt-in, or an end six
    // days ago when the signing was five days ago.
    const std::vector<Case> cases = {
        {Json::object(), 422},
        {{{"opted_out", "yes"}}, 400},
        {{{"opted_out", false}, {"reason", "x"}}, 400},
        {{{"opted_out", false}, {"end_date", "31/12/2026"}}, 400},
        {{{"opted_out", true}, {"end_date", day(0)}}, 422},
        {{{"opted_out", false}, {"end_date", day(6)}}, 422}, // before the signed day
    };
    for (const Case &c : cases)
        EXPECT_EQ(optOut(staff, c.body).status, c.status) << c.body.dump();
    EXPECT_EQ(optOut("no-such-staff", {{"opted_out", true}}).status, 404);
    const Reply reg = call("GET", QStringLiteral("/admin/compliance/wtr/opt-out-register"));
    ASSERT_EQ(reg.json.size(), 1u);
    // Had one of the refused withdrawals been applied, the flag would be false here. The signed
    // day must also still be the one set at the start.
    EXPECT_EQ(reg.json[0]["wtr_opt_out"], true);
    EXPECT_EQ(reg.json[0]["wtr_opt_out_date"], day(5));
}

TEST_F(ComplianceRoutesTest, TheFortyEightHourMeasureCountsPublishedShiftsAndStandingOptOuts)
{
    const std::string client = resolveClient(m_org, "client-1");
    const std::string over = resolveStaff(m_org, "emp-1", "Ann Over");
    const std::string optedOut = resolveStaff(m_org, "emp-2", "Bea Opted");
    const std::string under = resolveStaff(m_org, "emp-3", "Cal Under");
    publishWeeks(over, client, 4, 13 * 60);     // 52 h a week
    publishWeeks(optedOut, client, 5, 10 * 60); // 50 h a week
    publishWeeks(under, client, 4, 10 * 60);    // 40 h a week
    // Bea works 50 hours a week, over the limit, so this opt-out alone keeps her from being
    // counted as a breach.
    ASSERT_EQ(optOut(optedOut, {{"opted_out", true}}).status, 200);

    const Reply report = call("GET", QStringLiteral("/admin/compliance/wtr/48h"));
    ASSERT_EQ(report.status, 200) << report.body.toStdString();
    EXPECT_EQ(report.json["reference_period_weeks"], 17);
    // Both ends of the window count: 17 weeks are 119 days, so the first day lies 118 days before
    // today.
    EXPECT_EQ(report.json["period_start"], day(17 * 7 - 1));
    EXPECT_EQ(report.json["period_end"], day(0));
    EXPECT_EQ(report.json["breach_count"], 1);
    struct Row
    {
        const char *name;
        double average;
        bool breach;
        bool optedOut;
    };
    // The rows are matched by index, so the report has to list the staff in this order. Only Ann
    // is in breach: Bea is over 48 hours but opted out, and Cal is under the limit.
    const std::vector<Row> rows = {
        {"Ann Over", 52.0, true, false}, {"Bea Opted", 50.0, false, true}, {"Cal Under", 40.0, false, false}};
    ASSERT_EQ(report.json["staff"].size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const Json &row = report.json["staff"][i];
        EXPECT_EQ(row["full_name"], rows[i].name);
        EXPECT_DOUBLE_EQ(row["average_weekly_hours"].get<double>(), rows[i].average) << rows[i].name;
        // The total is the average times the 17 weeks, for Ann 52 * 17 = 884 hours, which is also
        // her 68 shifts of 13 hours.
        EXPECT_DOUBLE_EQ(row["total_working_hours"].get<double>(), rows[i].average * 17) << rows[i].name;
        EXPECT_EQ(row["breach"], rows[i].breach) << rows[i].name;
        EXPECT_EQ(row["opted_out"], rows[i].optedOut) << rows[i].name;
        EXPECT_EQ(row["carried_forward_hours"], 0);
        EXPECT_EQ(row["excluded_days"], 0);
        EXPECT_EQ(row["unmeasured_shifts"], 0);
        EXPECT_EQ(row["rationale"].get<std::string>().find("leave"), std::string::npos) << "no leave: none named";
    }
    EXPECT_EQ(call("GET", QStringLiteral("/admin/compliance/dashboard")).json["wtr_breach_count_today"], 1);

    // The rota's own check reads the same opt-out.
    const Reply check = call("GET", QStringLiteral("/admin/rota/") + seg(client)
                                        + QStringLiteral("/wtr-check?from_date=") + QString::fromStdString(day(6))
                                        + QStringLiteral("&to_date=") + QString::fromStdString(day(0)));
    ASSERT_EQ(check.status, 200) << check.body.toStdString();
    // The right-hand comparison yields a boolean: true is expected on Bea's row and false on the
    // others.
    for (const Json &row : check.json["staff"])
        EXPECT_EQ(row["opted_out"], row["staff_id"] == optedOut) << row.dump();
}

// Approved annual, sick and family leave is left out of the reference period and as many days worked
// after it are counted instead; unpaid leave and pending requests are not.
TEST_F(ComplianceRoutesTest, LeaveDaysAreLeftOutAndTheDaysWorkedAfterThePeriodCountInstead)
{
    const std::string client = resolveClient(m_org, "client-1");
    const std::string dee = resolveStaff(m_org, "emp-4", "Dee Leave");
    publishWeeks(dee, client, 4, 12 * 60); // 48 h a week: at the limit, not over it
    // Shifts after the period: 14 hours on each of the next five days.
    backend::rota::RotaShiftStore store(m_rota->store().database());
    // Five shifts are laid down although only three days are left out. Counting all five would
    // carry 70 hours forward instead of 42, so the expected figure also proves that the carrying
    // stops at the number of excluded days.
    for (int k = 1; k <= 5; ++k) {
        const QDate date = m_today.addDays(k);
        backend::rota::RotaShift shift;
        shift.clientId = QString::fromStdString(client);
        shift.date = date.toString(Qt::ISODate);
        shift.shiftPatternId = QStringLiteral("pattern");
        shift.staffId = QString::fromStdString(dee);
        shift.shiftType = QStringLiteral("standard");
        shift.startTime = QStringLiteral("06:00");
        shift.endTime = QStringLiteral("20:00");
        shift.startsAt = date.toString(Qt::ISODate) + QStringLiteral("T06:00:00.000Z");
        shift.endsAt = date.toString(Qt::ISODate) + QStringLiteral("T20:00:00.000Z");
        shift.netMinutes = 14 * 60;
        shift.publishedAt = backend::rota::rotaNowText();
        store.insertPublished(m_org.owner.uid, shift);
    }
    // Days without shifts in the period: 25 to 27 days ago (sick, approved), 32 to 34 (unpaid, approved),
    // 39 to 41 (family, still pending).
    const auto leave = [&](const char *type, qint64 from, qint64 to, bool approve) {
        // Both bounds are counted in days ago, so from is the larger number: 27 to 25 runs forward
        // in time over three days.
        const Reply r = call("POST", QStringLiteral("/admin/leave"),
                             Json{{"staff_id", dee},
                                  {"start_date", day(from)},
                                  {"end_date", day(to)},
                                  {"leave_type", type},
                                  {"paid_days", 0},
                                  {"note", ""}});
        // An ASSERT needs a function that returns void, which this lambda does. A failure here
        // returns from the lambda and not from the test body.
        ASSERT_EQ(r.status, 201) << r.body.toStdString();
        // A request that is not decided stays pending, which is the state the family leave needs.
        if (approve) {
            const Reply decided =
                call("POST", QStringLiteral("/admin/leave/") + seg(r.json["id"]) + QStringLiteral("/decide"),
                     Json{{"decision", "approve"}});
            ASSERT_EQ(decided.status, 200) << decided.body.toStdString();
        }
    };
    // Days 25 to 27 leave 4, 5 and 6 when divided by 7, which are the days publishWeeks leaves
    // empty at four shifts a week. The same holds for 32 to 34 and 39 to 41. Leaving out the sick
    // days therefore removes no worked hours, and the period keeps its 68 * 12 = 816.
    leave("sick", 27, 25, true);
    leave("unpaid", 34, 32, true);
    leave("family", 41, 39, false);

    const Reply report = call("GET", QStringLiteral("/admin/compliance/wtr/48h"));
    ASSERT_EQ(report.status, 200) << report.body.toStdString();
    ASSERT_EQ(report.json["staff"].size(), 1u);
    const Json &row = report.json["staff"][0];
    // Only the approved sick leave counts. Had the unpaid or the pending days been left out as
    // well, this would be 6 or 9.
    EXPECT_EQ(row["excluded_days"], 3);
    EXPECT_DOUBLE_EQ(row["carried_forward_hours"].get<double>(), 42.0); // the first three days after
    EXPECT_DOUBLE_EQ(row["average_weekly_hours"].get<double>(), 50.47); // (816 + 42) / 17
    // Without the carried hours the average is exactly 48 and no breach, so it is the 42 hours
    // from after the period that tip it over.
    EXPECT_EQ(row["breach"], true);
    EXPECT_NE(row["rationale"].get<std::string>().find("3 day(s) of approved"), std::string::npos);
}

// The staff-file check leaves leavers out, and qualifications are also evidenced by training: a training
// record or a course that has finished.
TEST_F(ComplianceRoutesTest, Schedule3LeavesOutLeaversAndCountsTrainingForQualifications)
{
    // The Schedule 3 check applies to a care organisation under this regulator. Otherwise the
    // status would report no staff and the counts below would mean nothing.
    ASSERT_EQ(call("PATCH", QStringLiteral("/admin/organisation"),
                   Json{{"sector", "care"}, {"care_regulator", "cqc"}, {"sector_change_confirmed", true}})
                  .status,
              200);
    const std::string ann = resolveStaff(m_org, "emp-1", "Ann Record");
    const std::string bea = resolveStaff(m_org, "emp-2", "Bea Course");
    const std::string cal = resolveStaff(m_org, "emp-3", "Cal Leaver");
    const std::string dan = resolveStaff(m_org, "emp-4", "Dan Soon");
    // Cal's last day was yesterday, so he has left. Dan's lies five days ahead, so he still counts
    // as staff.
    ASSERT_EQ(call("PATCH", QStringLiteral("/admin/staff/") + seg(cal), Json{{"end_date", day(1)}}).status, 200);
    ASSERT_EQ(call("PATCH", QStringLiteral("/admin/staff/") + seg(dan), Json{{"end_date", day(-5)}}).status, 200);
    // Ann's evidence is a training record. Bea and Dan get theirs from a course instead, so both
    // sources are covered.
    ASSERT_EQ(call("POST", QStringLiteral("/admin/compliance-records"),
                   Json{{"staff_id", ann}, {"type", "training"}, {"name", "Care Certificate"}, {"issue_date", day(90)}})
                  .status,
              201);
    // Each course lasts two days and ends on day(last). Moving and handling ended three days ago
    // and counts as evidence. First aid starts tomorrow and ends the day after, so it has not
    // finished. Bea and Dan are on both courses, so the finished one alone has to satisfy the
    // item.
    for (const auto &[name, last] :
         std::vector<std::pair<const char *, qint64>>{{"Moving and handling", 3}, {"First aid", -2}})
        ASSERT_EQ(call("POST", QStringLiteral("/admin/trainings"),
                       Json{{"name", name},
                            {"date", day(last + 1)},
                            {"end_date", day(last)},
                            {"assigned_staff_ids", Json::array({bea, dan})}})
                      .status,
                  201);

    const Reply status = call("GET", QStringLiteral("/admin/schedule3/status"));
    ASSERT_EQ(status.status, 200) << status.body.toStdString();
    EXPECT_EQ(status.json["staff_count"], 3); // Cal has left; Dan leaves in five days
    // Gathering the results by name makes the comparison strict: a person whose paragraph 5 item
    // is absent, or a leaver who should not be listed, fails the equality.
    std::map<std::string, bool> byTraining;
    for (const Json &person : status.json["staff"])
        for (const Json &item : person["items"])
            if (item["paragraph"] == 5) {
                byTraining[person["full_name"]] = item["satisfied_by_training"];
                EXPECT_EQ(item["satisfied"], item["satisfied_by_training"]) << person["full_name"];
            }
    EXPECT_EQ(byTraining,
              (std::map<std::string, bool>{{"Ann Record", true}, {"Bea Course", true}, {"Dan Soon", true}}));
    // Training closes the qualifications gap for all three. Nothing was recorded for the dbs item,
    // so it stays open once for each person counted, and the leaver does not make it four.
    EXPECT_EQ(status.json["gaps_by_item"]["qualifications"], 0);
    EXPECT_EQ(status.json["gaps_by_item"]["dbs"], 3);
}

TEST_F(ComplianceRoutesTest, APeriodNeedsBothDatesInOrder)
{
    // A missing date, a date written day first and a reversed period all get 422. A period of a
    // single day, with both dates equal, is valid.
    const std::vector<std::pair<const char *, int>> queries = {
        {"", 422},
        {"?from_date=2026-03-01", 422},
        {"?to_date=2026-03-31", 422},
        {"?from_date=2026-03-01&to_date=31-03-2026", 422},
        {"?from_date=2026-03-31&to_date=2026-03-01", 422},
        {"?from_date=2026-03-01&to_date=2026-03-01", 200},
        {"?from_date=2026-03-01&to_date=2026-03-31", 200},
    };
    // The three routes must share the same guard, so every query is sent to each of them, 21
    // requests in all.
    for (const char *route : {"cqc-report", "inspection-pack", "fair-work-agency-pack"})
        for (const auto &[query, status] : queries)
            EXPECT_EQ(
                call("GET", QStringLiteral("/admin/compliance/") + QLatin1String(route) + QLatin1String(query)).status,
                status)
                << route << query;
}

TEST_F(ComplianceRoutesTest, Schedule3AppliesOnlyToACareOrganisationUnderARegulatorItCovers)
{
    // One person is enough to tell the cases apart: the status counts 1 when Schedule 3 applies
    // and 0 when it does not.
    resolveStaff(m_org, "emp-1", "Ann Lee");
    struct Case
    {
        Json profile;
        bool applies;
        Json regulator;
        Json nation;
    };
    // The profiles are applied in turn to the same organisation. The third shows that a regulator
    // can be named, with its nation, while Schedule 3 still does not apply, so the name alone must
    // not be read as a yes.
    const std::vector<Case> cases = {
        {{{"sector", "security"}, {"care_regulator", nullptr}}, false, nullptr, nullptr},
        {{{"sector", "care"}, {"care_regulator", nullptr}}, false, nullptr, nullptr},
        {{{"sector", "care"}, {"care_regulator", "care_inspectorate"}}, false, "Care Inspectorate", "Scotland"},
        {{{"sector", "care"}, {"care_regulator", "cqc"}}, true, "Care Quality Commission", "England"},
    };
    for (const Case &c : cases) {
        Json change = c.profile;
        change["sector_change_confirmed"] = true;
        ASSERT_EQ(call("PATCH", QStringLiteral("/admin/organisation"), change).status, 200) << c.profile.dump();
        const Reply status = call("GET", QStringLiteral("/admin/schedule3/status"));
        ASSERT_EQ(status.status, 200) << status.body.toStdString();
        EXPECT_EQ(status.json["applies"], c.applies) << c.profile.dump();
        EXPECT_EQ(status.json["regulator_name"], c.regulator) << c.profile.dump();
        EXPECT_EQ(status.json["nation"], c.nation) << c.profile.dump();
        // A reason is given exactly when the schedule does not apply. Otherwise the field is not a
        // string.
        EXPECT_EQ(status.json["reason"].is_string(), !c.applies) << c.profile.dump();
        EXPECT_EQ(status.json["staff_count"], c.applies ? 1 : 0) << c.profile.dump();
    }
}

TEST_F(ComplianceRoutesTest, TheDashboardWindowAndThePackPeriodKeepToTheirDays)
{
    backend::rota::RotaShiftStore store(m_rota->store().database());
    // Offers recorded at noon UTC 0, 29 and 30 days ago: the last 30 days hold the first two.
    for (const auto &[daysAgo, met] : std::vector<std::pair<qint64, bool>>{{0, true}, {29, false}, {30, true}}) {
        backend::rota::OfferLedgerRow offer;
        offer.shiftId = QStringLiteral("s");
        offer.staffId = QStringLiteral("st");
        offer.clientId = QStringLiteral("c");
        offer.metThreshold = met;
        offer.payloadHash = QStringLiteral("ab");
        // Noon UTC falls on the same calendar day in the UK in winter and in summer, so the clock
        // change cannot move an offer over the edge of the window.
        offer.recordedAt = QString::fromStdString(day(daysAgo)) + QStringLiteral("T12:00:00.000Z");
        store.addOffer(m_org.owner.uid, offer);
    }
    const Reply dashboard = call("GET", QStringLiteral("/admin/compliance/dashboard"));
    ASSERT_EQ(dashboard.status, 200) << dashboard.body.toStdString();
    // Of the offers made today and 29 days ago, one met the threshold, which gives 50 percent. Had
    // the one from 30 days ago been counted, the rate would be two in three.
    EXPECT_DOUBLE_EQ(dashboard.json["notice_compliance_rate_last_30_days"].get<double>(), 50.0);
    EXPECT_EQ(dashboard.json["cancellation_counts_last_30_days"],
              (Json{{"cancelled", 0}, {"curtailed", 0}, {"moved", 0}}));

    // Opt-outs in the Fair Work Agency pack: those standing at some time in the period.
    const std::string signedLate = resolveStaff(m_org, "emp-1", "Ann Late");
    const std::string endedEarly = resolveStaff(m_org, "emp-2", "Bea Early");
    const std::string overlapping = resolveStaff(m_org, "emp-3", "Cal Over");
    // The pack asked for below runs from 20 to 10 days ago. Ann signed 2 days ago, after it
    // closed. Bea's opt-out ended 21 days ago, the day before it opened. Cal's ran from 40 to 15
    // days ago and overlaps it, so he alone is listed, although he has since withdrawn.
    ASSERT_EQ(optOut(signedLate, {{"opted_out", true}, {"signed_date", day(2)}}).status, 200);
    ASSERT_EQ(optOut(endedEarly, {{"opted_out", true}, {"signed_date", day(40)}}).status, 200);
    ASSERT_EQ(optOut(endedEarly, {{"opted_out", false}, {"end_date", day(21)}}).status, 200);
    ASSERT_EQ(optOut(overlapping, {{"opted_out", true}, {"signed_date", day(40)}}).status, 200);
    ASSERT_EQ(optOut(overlapping, {{"opted_out", false}, {"end_date", day(15)}}).status, 200);
    const Reply pack = call("GET", QStringLiteral("/admin/compliance/fair-work-agency-pack?from_date=")
                                       + QString::fromStdString(day(20)) + QStringLiteral("&to_date=")
                                       + QString::fromStdString(day(10)));
    ASSERT_EQ(pack.status, 200) << pack.body.toStdString();
    ASSERT_EQ(pack.json["working_time_opt_outs"].size(), 1u);
    EXPECT_EQ(pack.json["working_time_opt_outs"][0]["staff_id"], overlapping);
    EXPECT_EQ(pack.json["working_time_opt_outs"][0]["staff_name"], "Cal Over");
    // The offers recorded above are 0, 29 and 30 days old, all outside the pack's period, so the
    // ledger is empty.
    EXPECT_TRUE(pack.json["offer_ledger"].empty());
    EXPECT_EQ(pack.json["annual_leave_records"], Json::array());
    // Nobody has a saved leave record yet, so the note counts all three staff.
    EXPECT_EQ(pack.json["coverage_notes"],
              Json::array({"3 staff member(s) have no saved annual-leave record for a leave year in this period."}));

    // A saved leave record of the year before stands in a pack of that year; a withdrawn one does not.
    ASSERT_EQ(call("PATCH", QStringLiteral("/admin/staff/") + seg(signedLate), Json{{"contracted_hours", 30}}).status,
              200);
    const Reply saved = call("POST", QStringLiteral("/admin/annual-leave-records"), Json{{"staff_id", signedLate}});
    ASSERT_EQ(saved.status, 201) << saved.body.toStdString();
    const Reply withdrawn = call("POST", QStringLiteral("/admin/annual-leave-records"), Json{{"staff_id", endedEarly}});
    ASSERT_EQ(withdrawn.status, 201) << withdrawn.body.toStdString();
    // Bea's record is deleted again, so in the pack she has to count as someone who has none.
    ASSERT_EQ(call("DELETE", QStringLiteral("/admin/annual-leave-records/") + seg(withdrawn.json["id"])).status, 204);
    const Json lastYear =
        call("GET", QStringLiteral("/admin/compliance/fair-work-agency-pack?from_date=2025-06-01&to_date=2025-06-30"))
            .json;
    ASSERT_EQ(lastYear["annual_leave_records"].size(), 1u) << lastYear.dump();
    const Json &row = lastYear["annual_leave_records"][0];
    EXPECT_EQ(row["id"], saved.json["id"]);
    EXPECT_EQ(row["staff_name"], "Ann Late");
    EXPECT_EQ(row["leave_year_start"], "2025-01-01");
    EXPECT_DOUBLE_EQ(row["accrued_hours"].get<double>(), 168.0); // 5.6 weeks of 30 hours
    // The two are Bea, whose record was withdrawn, and Cal, who never had one.
    EXPECT_EQ(lastYear["coverage_notes"],
              Json::array({"2 staff member(s) have no saved annual-leave record for a leave year in this period."}))
        << lastYear.dump();
}

// The regulator report's staffing figures come from the timesheets of the period: approved payable
// minutes of the shifts dated in it, the shifts still needing hours, and coverage against the rota.
TEST_F(ComplianceRoutesTest, TheRegulatorReportCountsTheTimesheetsOfItsPeriod)
{
    // The same request is sent before and after the data is laid down, so the figures can be
    // compared with an empty period.
    const auto report = [&] {
        return call("GET", QStringLiteral("/admin/compliance/cqc-report?from_date=2026-06-01&to_date=2026-06-30"))
            .json["staffing_coverage"];
    };
    Json coverage = report();
    EXPECT_EQ(coverage["timesheet_periods_count"], 0);
    EXPECT_FALSE(coverage.contains("coverage_rate")) << "no period, no rate";

    const std::string client = resolveClient(m_org, "client-1");
    const std::string ann = resolveStaff(m_org, "emp-1", "Ann");
    backend::rota::RotaShiftStore shifts(m_rota->store().database());
    // Two shifts fall on the last days of June and the third on the first day after the period,
    // which tests the closing edge.
    for (const char *date : {"2026-06-29", "2026-06-30", "2026-07-01"}) {
        backend::rota::RotaShift shift;
        shift.clientId = QString::fromStdString(client);
        shift.date = QString::fromLatin1(date);
        shift.shiftPatternId = QStringLiteral("pattern");
        shift.staffId = QString::fromStdString(ann);
        shift.shiftType = QStringLiteral("standard");
        shift.startTime = QStringLiteral("08:00");
        shift.endTime = QStringLiteral("16:00");
        // The instants are in UTC, an hour behind the 08:00 to 16:00 of the local clock, because
        // British Summer Time is in force on these dates.
        shift.startsAt = QString::fromLatin1(date) + QStringLiteral("T07:00:00.000Z");
        shift.endsAt = QString::fromLatin1(date) + QStringLiteral("T15:00:00.000Z");
        shift.netMinutes = 480;
        shift.publishedAt = backend::rota::rotaNowText();
        shifts.insertPublished(m_org.owner.uid, shift);
    }
    const backend::rota::StaffCaller caller{m_org.owner.uid, QString(), true, QString()};
    backend::rota::TimesheetStore timesheets(m_rota->store().database());
    // A line with null minutes is marked as needing manual entry, so the flag and the missing
    // figure cannot disagree.
    const auto entry = [](const char *date, Json payable) {
        return Json{{"shift_date", date}, {"payable_minutes", payable}, {"needs_manual_entry", payable.is_null()}};
    };
    // The approved timesheet runs over the end of the month. Its June lines give 450 + 420 = 870
    // minutes, and the 480 of 1 July must stay out although they belong to the same approved
    // period.
    timesheets.addPeriod(
        caller,
        Json{{"staff_id", ann},
             {"period_start", "2026-06-29"},
             {"period_end", "2026-07-05"},
             {"status", "approved"},
             {"entries", Json::array({entry("2026-06-29", 450), entry("2026-06-30", 420), entry("2026-07-01", 480)})}});
    // The draft adds nothing to the payable minutes, so its 300 are left out, but its line without
    // minutes is the one entry needing attention.
    timesheets.addPeriod(caller,
                         Json{{"staff_id", ann},
                              {"period_start", "2026-06-22"},
                              {"period_end", "2026-06-28"},
                              {"status", "draft"},
                              {"entries", Json::array({entry("2026-06-23", 300), entry("2026-06-24", nullptr)})}});
    coverage = report();
    // Both timesheets count here, the draft as well as the one that ends in July.
    EXPECT_EQ(coverage["timesheet_periods_count"], 2);
    EXPECT_EQ(coverage["scheduled_minutes"], 960); // the two published shifts of June
    EXPECT_EQ(coverage["payable_minutes"], 870);   // approved lines dated in June only
    EXPECT_DOUBLE_EQ(coverage["payable_hours"].get<double>(), 14.5);
    EXPECT_EQ(coverage["entries_needing_attention"], 1);
    // The rate is a percentage rounded to two places: 870 / 960 = 0.90625 becomes 90.63.
    EXPECT_DOUBLE_EQ(coverage["coverage_rate"].get<double>(), 90.63); // 870 / 960
}

} // namespace TAVRIN_UNIT
} // namespace
