// Holiday pay over loopback: a preview computed from the worker's terms and pay records (none: the
// average has no data and every week is unknown; with them, the paid weeks' gross and allowances), saved, listed by
// range, staff and request, corrected (a new record, the old one withdrawn in the same step) and withdrawn; the
// refusals of the body and another organisation's calculations.
#include "tests/server/rota/rota_routes_fixture.h"

#include "server/rota/timesheets/timesheet_store.h"

#include <QDate>

namespace {
namespace TAVRIN_UNIT {

using rotatest::Json;
using rotatest::Reply;

// Works out holiday pay for one worker, Ann, and one three-day leave request, first with no pay
// history and then with a few paid weeks written straight to the timesheet store. SetUp stores her
// terms and the request, and body() builds the request body that the cases then vary. The first
// test covers the arithmetic and the refusals and checks that neither stores anything. The second
// saves a calculation and follows it through correction, listing and withdrawal.
class HolidayPayRoutesTest : public rotatest::RotaRoutesFixture
{
protected:
    void SetUp() override
    {
        RotaRoutesFixture::SetUp();
        m_ann = resolveStaff(m_org, "emp-a", "Ann");
        // The odd rate is deliberate in its effect: 37.5 x 1201 ends in half a penny, so the
        // expected figures below depend on how the server rounds.
        const Reply terms = api("PATCH", QStringLiteral("/admin/staff/") + seg(m_ann), m_org.token,
                                Json{{"contracted_hours", 37.5}, {"hourly_rate_pence", 1201}});
        EXPECT_EQ(terms.status, 200) << terms.body.toStdString();
        // Comes after Ann is resolved, since the request is made in her name; body() then refers
        // to it by id.
        m_request = addLeave("annual");
    }

    // One person's requests never share a day: a later one goes in a later month.
    std::string addLeave(const char *type, const char *from = "2026-06-01", const char *to = "2026-06-03")
    {
        // The paid amount is 3 days whatever dates are passed, which matches the three-day ranges
        // used here.
        const Reply r = api("POST", QStringLiteral("/admin/leave"), m_org.token,
                            Json{{"staff_id", m_ann},
                                 {"start_date", from},
                                 {"end_date", to},
                                 {"leave_type", type},
                                 {"paid_days", 3},
                                 {"note", ""}});
        EXPECT_EQ(r.status, 201) << r.body.toStdString();
        return r.json.value("id", std::string());
    }

    // A null argument leaves its key out of the body altogether, so the server falls back to the
    // request's paid amount and chooses the method itself. The dates match the request made in
    // SetUp.
    Json body(Json paid = nullptr, Json method = nullptr) const
    {
        Json b = {{"time_off_request_id", m_request}, {"start_date", "2026-06-01"}, {"end_date", "2026-06-03"}};
        if (!paid.is_null())
            b["paid_amount"] = paid;
        if (!method.is_null())
            b["method"] = method;
        return b;
    }

    std::string m_ann, m_request;
};

// The order matters: the empty-history figures are checked before pay records are added, and the
// refusals come last so that the final listing covers them too.
TEST_F(HolidayPayRoutesTest, APreviewIsComputedFromTheWorkersTermsAndPayRecords)
{
    const Reply preview = api("POST", QStringLiteral("/admin/holiday-pay/preview"), m_org.token, body());
    ASSERT_EQ(preview.status, 200) << preview.body.toStdString();
    const Json &p = preview.json;
    EXPECT_TRUE(p["id"].is_null());
    EXPECT_EQ(p["staff_id"], m_ann);
    EXPECT_EQ(p["leave_unit"], "days");
    EXPECT_EQ(p["leave_amount"], 3.0) << "the request's paid amount when none is sent";
    // 3 days of a 5-day week.
    EXPECT_DOUBLE_EQ(p["leave_weeks"].get<double>(), 0.6);
    EXPECT_EQ(p["status"], "no_data");
    EXPECT_EQ(p["reference_weeks_target"], 52);
    EXPECT_EQ(p["reference_weeks_used"], 0);
    // With no pay records each week looked at is unknown, so this is also the length of the
    // search: 104 weeks, twice the target of 52.
    EXPECT_EQ(p["reference_weeks_unknown"], 104);
    // The window closes on the day before the leave starts. Counting both end days, 3 June 2024 to
    // 31 May 2026 is 728 days, or 104 weeks.
    EXPECT_EQ(p["reference_window_end"], "2026-05-31");
    EXPECT_EQ(p["reference_window_start"], "2024-06-03");
    EXPECT_TRUE(p["averaged_holiday_pay_pence"].is_null());
    EXPECT_EQ(p["contracted_weekly_pay_pence"], 45038);  // 37.5 x 1201 = 45037.5, half away from zero
    EXPECT_EQ(p["contracted_holiday_pay_pence"], 27023); // 45037.5 x 0.6 = 27022.5, rounded once
    // No method was sent and there is nothing to average, so the contracted figure is chosen and
    // marked as derived.
    EXPECT_EQ(p["method"], "contracted");
    EXPECT_EQ(p["method_source"], "derived");
    EXPECT_EQ(p["holiday_pay_pence"], 27023);
    EXPECT_EQ(p["currency"], "GBP");

    // Asking for the average explicitly is honoured even without data: the payable figure is null
    // and does not fall back to the contracted one. Five days is one full week, so the contracted
    // figure beside it is 45038.
    const Reply averaged =
        api("POST", QStringLiteral("/admin/holiday-pay/preview"), m_org.token, body(5, "averaged_52_week"));
    ASSERT_EQ(averaged.status, 200);
    EXPECT_EQ(averaged.json["method_source"], "requested");
    EXPECT_TRUE(averaged.json["holiday_pay_pence"].is_null()) << "no history to average: no figure";
    EXPECT_EQ(averaged.json["contracted_holiday_pay_pence"], 45038);
    EXPECT_TRUE(
        api("GET", QStringLiteral("/admin/holiday-pay?from=2026-01-01&to=2026-12-31"), m_org.token).json.empty())
        << "a preview stores nothing";

    // Pay records of the weeks before the leave: gross with allowances counts, an unpriced week does not,
    // and another worker's record is not hers.
    const backend::rota::StaffCaller caller{m_org.owner.uid, QString(), true, QString()};
    backend::rota::TimesheetStore timesheets(m_rota->store().database());
    const std::string bea = resolveStaff(m_org, "emp-b", "Bea");
    // Stores one approved timesheet and the pay record that points at it. Entries run on
    // consecutive days from `start`, 450 minutes each, and give the average its days per week; a
    // null `gross` makes a week with no price.
    const auto paid = [&](const std::string &staff, const char *start, const char *end, Json gross, qint64 allowance,
                          int days) {
        Json entries = Json::array();
        const QDate first = QDate::fromString(QString::fromLatin1(start), Qt::ISODate);
        for (int d = 0; d < days; ++d)
            entries.push_back(
                Json{{"shift_date", first.addDays(d).toString(Qt::ISODate).toStdString()}, {"payable_minutes", 450}});
        // The period is added first because the pay record needs its id.
        const Json period = timesheets.addPeriod(caller, Json{{"staff_id", staff},
                                                              {"period_start", start},
                                                              {"period_end", end},
                                                              {"status", "approved"},
                                                              {"entries", entries}});
        timesheets.addPayRecord(caller, Json{{"staff_id", staff},
                                             {"timesheet_period_id", period["id"]},
                                             {"period_start", start},
                                             {"period_end", end},
                                             {"currency", "GBP"},
                                             {"payable_minutes", 450 * days},
                                             {"gross_pay_pence", gross},
                                             {"allowance_pence", allowance}});
    };
    // Five rows, of which two count: 40000 + 2000 and 30000.
    paid(m_ann, "2026-05-25", "2026-05-31", 40000, 2000, 5);
    paid(m_ann, "2026-05-18", "2026-05-24", 30000, 0, 5);
    paid(m_ann, "2026-05-11", "2026-05-17", nullptr, 0, 5);
    paid(bea, "2026-05-04", "2026-05-10", 99999, 0, 5);
    paid(m_ann, "2026-06-01", "2026-06-07", 50000, 0, 5); // the leave's own week is not looked at
    const Reply withPay =
        api("POST", QStringLiteral("/admin/holiday-pay/preview"), m_org.token, body(nullptr, "averaged_52_week"));
    ASSERT_EQ(withPay.status, 200) << withPay.body.toStdString();
    const Json &w = withPay.json;
    EXPECT_EQ(w["reference_weeks_used"], 2);
    // The three counts share out the same 104 weeks: 2 used, 1 without a rate, 101 unknown. The
    // week of Bea's record stays unknown for Ann.
    EXPECT_EQ(w["reference_weeks_no_rate"], 1);
    EXPECT_EQ(w["reference_weeks_unknown"], 101);
    // Some weeks were found, but fewer than the target of 52.
    EXPECT_EQ(w["status"], "partial");
    EXPECT_EQ(w["total_reference_pay_pence"], 72000);
    // 72000 / 2: the divisor is the weeks used, so unpriced and unknown weeks do not pull the
    // average down.
    EXPECT_EQ(w["average_weekly_pay_pence"], 36000);
    EXPECT_DOUBLE_EQ(w["average_weekly_days"].get<double>(), 5.0);
    // 36000 x 3 / 5, using the average of 5 days worked a week.
    EXPECT_EQ(w["averaged_holiday_pay_pence"], 21600); // 3 days of a 5-day week
    EXPECT_EQ(w["holiday_pay_pence"], 21600);
    // Only the records behind the average are listed; the unpriced one is left out.
    EXPECT_EQ(w["source_pay_record_ids"].size(), 2u);

    const std::string sick = addLeave("sick", "2026-07-01", "2026-07-03");
    struct Case
    {
        const char *what;
        Json body;
        int status;
        // The name that must appear in the refusal, so that the caller can tell which field was
        // refused.
        const char *key;
    };
    Json noRequest = body();
    noRequest.erase("time_off_request_id");
    Json sickBody = body();
    sickBody["time_off_request_id"] = sick;
    Json extra = body();
    extra["holiday_pay_pence"] = 1;
    // Two kinds of refusal: 400 for a value that cannot be read or a key that is not accepted, 422
    // for a missing request or a readable value that breaks a rule. So "3 June" gets 400, while a
    // valid date before the start gets 422.
    const std::vector<Case> cases = {
        {"no request", noRequest, 422, "time_off_request_id"},
        {"someone else's request",
         [&] {
             Json b = body();
             b["time_off_request_id"] = "nope";
             return b;
         }(),
         422, "time_off_request_id"},
        {"leave that carries no pay", sickBody, 422, "time_off_request_id"},
        {"amount as the text nan", body("nan"), 400, "paid_amount"},
        {"negative amount", body(-1), 422, "paid_amount"},
        {"unknown method", body(nullptr, "best"), 422, "method"},
        {"date not yyyy-MM-dd",
         [&] {
             Json b = body();
             b["end_date"] = "3 June";
             return b;
         }(),
         400, "end_date"},
        {"end before start",
         [&] {
             Json b = body();
             b["end_date"] = "2026-05-01";
             return b;
         }(),
         422, "end_date"},
        {"a figure from the body", extra, 400, "holiday_pay_pence"},
    };
    // Preview and save must refuse alike, so each body goes to both routes.
    for (const Case &c : cases)
        for (const char *path : {"/admin/holiday-pay/preview", "/admin/holiday-pay"}) {
            const Reply r = api("POST", QLatin1String(path), m_org.token, c.body);
            EXPECT_EQ(r.status, c.status) << c.what << " " << path << ": " << r.body.toStdString();
            EXPECT_NE(r.body.indexOf(c.key), -1) << c.what << ": " << r.body.toStdString();
        }
    // Withdrawn rows are included in this listing, so a calculation stored and then voided would
    // show up as well.
    EXPECT_TRUE(
        api("GET", QStringLiteral("/admin/holiday-pay?from=2026-01-01&to=2026-12-31&include_voided=true"), m_org.token)
            .json.empty())
        << "nothing stored by a refusal";
}

// Saves one calculation, replaces it, and then checks what each listing and each further action
// makes of the pair.
TEST_F(HolidayPayRoutesTest, ACorrectionReplacesTheFigureAndWithdrawsTheOldOneTogether)
{
    const Reply saved = api("POST", QStringLiteral("/admin/holiday-pay"), m_org.token, body(3));
    ASSERT_EQ(saved.status, 201) << saved.body.toStdString();
    const std::string first = saved.json["id"];
    EXPECT_TRUE(saved.json["generated_at"].is_string());
    EXPECT_TRUE(saved.json["voided_at"].is_null());

    const QString one = QStringLiteral("/admin/holiday-pay/") + seg(first);
    const Reply corrected = api("POST", one + QStringLiteral("/correct"), m_org.token, body(2, "contracted"));
    ASSERT_EQ(corrected.status, 201) << corrected.body.toStdString();
    EXPECT_EQ(corrected.json["supersedes_id"], first);
    // Two days of a 5-day week is 0.4, and the product is a whole number of pence, so no rounding
    // is involved.
    EXPECT_EQ(corrected.json["holiday_pay_pence"], 18015); // 45037.5 x 0.4
    const std::string second = corrected.json["id"];
    // Only a live calculation can be corrected; a later change has to be made to `second`.
    EXPECT_EQ(api("POST", one + QStringLiteral("/correct"), m_org.token, body(2)).status, 409)
        << "a withdrawn calculation is not corrected again";

    struct ListCase
    {
        QString query;
        std::vector<std::string> ids;
    };
    // The range matches on the days of the leave, 1 to 3 June, not on when the figure was saved: a
    // range of 3 June alone finds it and one from 4 June does not. The correction is listed before
    // the record it replaced.
    const std::vector<ListCase> lists = {
        {QStringLiteral("from=2026-06-01&to=2026-06-30"), {second}},
        {QStringLiteral("from=2026-06-01&to=2026-06-30&include_voided=true"), {second, first}},
        {QStringLiteral("from=2026-06-03&to=2026-06-03&include_voided=true"), {second, first}},
        {QStringLiteral("from=2026-06-04&to=2026-12-31&include_voided=true"), {}},
        {QStringLiteral("from=2026-01-01&to=2026-12-31&include_voided=true&staff_id=") + seg(m_ann), {second, first}},
        {QStringLiteral("from=2026-01-01&to=2026-12-31&include_voided=true&staff_id=other"), {}},
        {QStringLiteral("from=2026-01-01&to=2026-12-31&include_voided=true&time_off_request_id=") + seg(m_request),
         {second, first}},
    };
    for (const ListCase &c : lists) {
        const Reply r = api("GET", QStringLiteral("/admin/holiday-pay?") + c.query, m_org.token);
        ASSERT_EQ(r.status, 200) << c.query.toStdString();
        std::vector<std::string> ids;
        for (const Json &row : r.json)
            ids.push_back(row["id"]);
        // Vectors are compared element by element, so this checks the order as well as the
        // contents.
        EXPECT_EQ(ids, c.ids) << c.query.toStdString();
    }
    EXPECT_EQ(api("GET", QStringLiteral("/admin/holiday-pay?from=June"), m_org.token).status, 400);

    const rotatest::OrgSession other = makeRotaOrg(QStringLiteral("other@example.org"));
    const QString two = QStringLiteral("/admin/holiday-pay/") + seg(second);
    // Done before the owner withdraws it, so the 404 can only come from the organisation being a
    // different one.
    EXPECT_EQ(api("DELETE", two, other.token).status, 404);
    EXPECT_EQ(api("POST", two + QStringLiteral("/correct"), other.token, body(2)).status, 404);
    EXPECT_TRUE(
        api("GET", QStringLiteral("/admin/holiday-pay?from=2026-01-01&to=2026-12-31&include_voided=true"), other.token)
            .json.empty());

    // The record is marked as withdrawn, not removed. Repeating the call gives the same 204,
    // unlike a repeated correction, which is a conflict.
    EXPECT_EQ(api("DELETE", two, m_org.token).status, 204);
    EXPECT_EQ(api("DELETE", two, m_org.token).status, 204) << "withdrawing twice changes nothing";
    const Reply all =
        api("GET", QStringLiteral("/admin/holiday-pay?from=2026-01-01&to=2026-12-31&include_voided=true"), m_org.token);
    // Fatal, because the next two lines index both rows. The first was voided by the correction,
    // the second by the DELETE.
    ASSERT_EQ(all.json.size(), 2u);
    EXPECT_TRUE(all.json[0]["voided_at"].is_string());
    EXPECT_TRUE(all.json[1]["voided_at"].is_string());
    EXPECT_TRUE(
        api("GET", QStringLiteral("/admin/holiday-pay?from=2026-01-01&to=2026-12-31"), m_org.token).json.empty());
}

} // namespace TAVRIN_UNIT
} // namespace
