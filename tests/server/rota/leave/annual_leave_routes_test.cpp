// Statutory leave records over loopback, for the previous completed leave year: a regular worker's full
// year (entitlement from contracted hours, leave taken, holiday pay from the operative calculation), a
// part-year starter and a leaver pro rata, an irregular-hours worker with no timesheets (named as a gap)
// and one accruing 12.07% of the hours of approved timesheets, then save, the refusal of a second live record,
// correction and withdrawal.
#include "tests/server/rota/rota_routes_fixture.h"

#include "app/services/core/leave/leave_year.h"
#include "server/rota/timesheets/timesheet_store.h"

#include <QDate>

namespace {
namespace TAVRIN_UNIT {

using rotatest::Json;
using rotatest::Reply;

// Seeds staff terms, leave, holiday pay and timesheets, then asks the server to compose a leave
// record and compares its figures with hand-worked ones. A request for a record names the staff
// member and nothing else, so the sources must be stored before the preview or save that reads
// them. SetUp fixes the leave year that the expected dates and shares are derived from, and
// worker() supplies each person. The first test stays with previews; the second saves a record and
// follows it through correction and withdrawal.
class AnnualLeaveRoutesTest : public rotatest::RotaRoutesFixture
{
protected:
    // The base fixture goes first because it provides the organisation and server that the
    // requests use. The window must match the year the server picks by itself, as no request in
    // these tests names a year.
    void SetUp() override
    {
        RotaRoutesFixture::SetUp();
        m_year = previousCompletedLeaveYear(rotatest::fixedToday(), 1); // the organisation's default: January
    }

    /// A staff member starting on `start` (none: unknown), with the terms given.
    std::string worker(const std::string &employee, Json start, const Json &terms)
    {
        // Two steps: resolve creates the person with identity and start date, and the PATCH below
        // adds the terms that entitlement and pay are worked out from. The employee id doubles as
        // the full name, so a new id is enough to get a separate person.
        const Reply r = api("POST", QStringLiteral("/admin/staff/resolve"), m_org.token,
                            Json{{"authoritative_profile", false},
                                 {"employees", Json::array({Json{{"firestore_employee_id", employee},
                                                                 {"full_name", employee},
                                                                 {"username", nullptr},
                                                                 {"employment_type", "permanent"},
                                                                 {"start_date", start},
                                                                 {"date_of_birth", nullptr}}})}});
        // EXPECT rather than ASSERT, because GoogleTest's fatal assertions can only be used in
        // functions returning void.
        EXPECT_EQ(r.status, 200) << r.body.toStdString();
        const std::string id = r.json["resolved"][0].value("staff_id", std::string());
        const Reply patched = api("PATCH", QStringLiteral("/admin/staff/") + seg(id), m_org.token, terms);
        EXPECT_EQ(patched.status, 200) << patched.body.toStdString();
        return id;
    }

    // Taking the year from the window's start is enough because the window begins in January, so
    // every month falls in the same calendar year.
    QString yearDay(int month, int day) const { return QDate(m_year.start.year(), month, day).toString(Qt::ISODate); }

    Reply preview(const std::string &staff)
    {
        return api("POST", QStringLiteral("/admin/annual-leave-records/preview"), m_org.token,
                   Json{{"staff_id", staff}});
    }

    // Finds the coverage entry for one regulation. The result refers into `record`, so the reply
    // must outlive it. When nothing matches, a static null is returned; calling value() on a null
    // Json throws, so an entry that is absent altogether fails the test instead of passing for one
    // that is not evidenced.
    static const Json &item(const Json &record, const char *regulation)
    {
        for (const Json &i : record["coverage"])
            if (i["regulation"] == regulation)
                return i;
        static const Json none;
        return none;
    }

    LeaveYearWindow m_year;
};

// Ann is the fully evidenced case; the table after her removes one kind of evidence at a time, and
// Iris shows a gap being closed by timesheets.
TEST_F(AnnualLeaveRoutesTest, RecordsAreComposedFromTermsLeaveAndHolidayPayWithGapsNamed)
{
    // The null start date means unknown, and it does not reduce the entitlement: Ann gets the
    // whole year's 210 hours.
    const std::string ann = worker("ann", nullptr, Json{{"contracted_hours", 37.5}, {"hourly_rate_pence", 1200}});
    // Five days of approved leave in the year, with holiday pay recorded for it.
    const Reply leave = api("POST", QStringLiteral("/admin/leave"), m_org.token,
                            Json{{"staff_id", ann},
                                 {"start_date", yearDay(6, 1).toStdString()},
                                 {"end_date", yearDay(6, 5).toStdString()},
                                 {"leave_type", "annual"},
                                 {"paid_days", 5},
                                 {"note", ""}});
    ASSERT_EQ(leave.status, 201);
    // The record counts approved annual leave, so the request is decided before the preview is
    // taken.
    ASSERT_EQ(api("POST", QStringLiteral("/admin/leave/") + seg(leave.json["id"]) + QStringLiteral("/decide"),
                  m_org.token, Json{{"decision", "approve"}})
                  .status,
              200);
    // Saved, not previewed: the record's pay total is read from a stored calculation. No amount is
    // sent, so the request's own five paid days are used.
    ASSERT_EQ(api("POST", QStringLiteral("/admin/holiday-pay"), m_org.token,
                  Json{{"time_off_request_id", leave.json["id"]},
                       {"start_date", yearDay(6, 1).toStdString()},
                       {"end_date", yearDay(6, 5).toStdString()}})
                  .status,
              201);
    const Reply full = preview(ann);
    ASSERT_EQ(full.status, 200) << full.body.toStdString();
    const Json &r = full.json;
    // A preview is composed but not stored, so it has no id.
    EXPECT_TRUE(r["id"].is_null());
    EXPECT_EQ(r["leave_year_start"], m_year.start.toString(Qt::ISODate).toStdString());
    EXPECT_EQ(r["leave_year_end"], m_year.end.toString(Qt::ISODate).toStdString());
    EXPECT_EQ(r["worker_leave_type"], "regular");
    EXPECT_EQ(r["accrual_method"], "fixed");
    EXPECT_DOUBLE_EQ(r["entitlement_total_hours"].get<double>(), 210.0); // 5.6 x 37.5
    EXPECT_DOUBLE_EQ(r["taken_hours"].get<double>(), 37.5);              // 5 days of 7.5 hours
    // 210 - 37.5 hours.
    EXPECT_DOUBLE_EQ(r["remaining_hours"].get<double>(), 172.5);
    EXPECT_EQ(r["total_holiday_pay_pence"], 45000); // a contracted week: 37.5 x 1200
    EXPECT_EQ(r["pay_method"], "normal_pay");
    EXPECT_EQ(r["unevidenced_weeks"], 0);
    EXPECT_EQ(r["coverage"].size(), 7u);
    EXPECT_TRUE(r["fully_evidenced"].get<bool>()) << r.dump();
    EXPECT_EQ(r["retain_until"], m_year.end.addYears(6).toString(Qt::ISODate).toStdString());
    EXPECT_EQ(r["source_summary"]["approved_annual_leave_requests"], 1);

    struct Case
    {
        const char *what;
        Json start;
        Json terms;
        const char *type;
        // Held as Json so that a row can expect null, which is different from an entitlement of
        // zero hours.
        Json entitlement; ///< null: none
        const char *gap;  ///< a regulation named as not evidenced, or none
    };
    const QDate july = QDate(m_year.start.year(), 7, 1);
    // Both end days count, hence the + 1 above and below the line. In a 365-day year, 1 July to 31
    // December is 184 days, so the share is 184 / 365.
    const double starterShare = double(july.daysTo(m_year.end) + 1) / double(m_year.start.daysTo(m_year.end) + 1);
    const QDate march = QDate(m_year.start.year(), 3, 31);
    // The leaving day itself counts as employed: 1 January to 31 March is 90 days in a 365-day
    // year.
    const double leaverShare = double(m_year.start.daysTo(march) + 1) / double(m_year.start.daysTo(m_year.end) + 1);
    // Expected hours are rounded to two decimals as the record's are. In a 365-day year the
    // starter gets 112 x 184 / 365 = 56.46 hours and the leaver 112 x 90 / 365 = 27.62.
    const std::vector<Case> cases = {
        {"a part-year starter", july.toString(Qt::ISODate).toStdString(), Json{{"contracted_hours", 20}}, "regular",
         std::round(5.6 * 20 * starterShare * 100) / 100, "16"},
        {"a leaver", nullptr, Json{{"contracted_hours", 20}, {"end_date", march.toString(Qt::ISODate).toStdString()}},
         "regular", std::round(5.6 * 20 * leaverShare * 100) / 100, "14"},
        {"irregular hours", nullptr, Json{{"worker_leave_type", "irregular_hours"}}, "irregular_hours", nullptr, "15B"},
        {"no contracted hours", nullptr, Json{{"hourly_rate_pence", 1000}}, "regular", nullptr, "13"},
    };
    int n = 0;
    for (const Case &c : cases) {
        // A fresh employee id per row keeps one row's terms from landing on another row's person.
        const std::string id = worker("w" + std::to_string(++n), c.start, c.terms);
        const Reply got = preview(id);
        ASSERT_EQ(got.status, 200) << c.what << ": " << got.body.toStdString();
        EXPECT_EQ(got.json["worker_leave_type"], c.type) << c.what;
        // Null has to be tested first, since reading a null Json as a double throws.
        if (c.entitlement.is_null())
            EXPECT_TRUE(got.json["entitlement_total_hours"].is_null()) << c.what;
        else
            EXPECT_NEAR(got.json["entitlement_total_hours"].get<double>(), c.entitlement.get<double>(), 0.001)
                << c.what;
        // The default is true so that an entry without the flag fails here; the check on Iris
        // below defaults to false for the same reason.
        EXPECT_FALSE(item(got.json, c.gap).value("evidenced", true)) << c.what << ": " << got.body.toStdString();
        EXPECT_FALSE(got.json["fully_evidenced"].get<bool>()) << c.what;
        EXPECT_TRUE(got.json["total_holiday_pay_pence"].is_null()) << c.what << ": no leave, no pay worked out";
    }
    // A part-year worker with no timesheets still shows which methods the type selects, in
    // contrast to Ann's fixed accrual and normal pay.
    const Reply irregular = preview(worker("w9", nullptr, Json{{"worker_leave_type", "part_year"}}));
    EXPECT_EQ(irregular.json["accrual_method"], "percent_12_07");
    EXPECT_EQ(irregular.json["pay_method"], "brazel_52_week");

    // 12.07% of the hours of each approved timesheet that ends in the year, one accrual event each.
    const std::string iris = worker("iris", nullptr, Json{{"worker_leave_type", "irregular_hours"}});
    const backend::rota::StaffCaller caller{m_org.owner.uid, QString(), true, QString()};
    // Timesheets are written through a store opened on the running server's own database, so the
    // preview requested over HTTP sees them.
    backend::rota::TimesheetStore timesheets(m_rota->store().database());
    const int y = m_year.start.year();
    const auto day = [](int year, int month, int d) {
        return QDate(year, month, d).toString(Qt::ISODate).toStdString();
    };
    // The period's end date and its status decide whether it counts. The first two give 600 + 1200
    // minutes, which is 30 hours; adding the third would make 50 hours, and the draft another 10.
    const struct
    {
        std::string start, end;
        const char *status;
        qint64 minutes;
    } periods[] = {
        {day(y, 3, 3), day(y, 3, 9), "approved", 600},        // counts: 10 hours
        {day(y - 1, 12, 30), day(y, 1, 5), "approved", 1200}, // ends in the year: 20 hours
        {day(y, 12, 29), day(y + 1, 1, 4), "approved", 1200}, // ends in the next year
        {day(y, 6, 2), day(y, 6, 8), "draft", 600},           // not approved
    };
    for (const auto &p : periods)
        timesheets.addPeriod(caller, Json{{"staff_id", iris},
                                          {"period_start", p.start},
                                          {"period_end", p.end},
                                          {"status", p.status},
                                          {"payable_minutes", p.minutes},
                                          {"entries", Json::array()}});
    const Reply accrued = preview(iris);
    ASSERT_EQ(accrued.status, 200) << accrued.body.toStdString();
    // An exact comparison works because the server rounds the hours to two decimals.
    EXPECT_DOUBLE_EQ(accrued.json["accrued_hours"].get<double>(), 3.62); // 30 x 12.07% = 3.621
    EXPECT_EQ(accrued.json["source_summary"]["accrual_events"], 2);
    // The same regulation was the named gap for the irregular-hours worker above, who had no
    // timesheets. With accrual events present it is evidenced and carries no reason.
    EXPECT_TRUE(item(accrued.json, "15B").value("evidenced", false)) << accrued.body.toStdString();
    EXPECT_TRUE(item(accrued.json, "15B")["reason"].is_null());

    // An unknown person, a missing staff_id and an unexpected key: each must be refused, whichever
    // status is used.
    for (const Json &bad : {Json{{"staff_id", "nobody"}}, Json::object(), Json{{"staff_id", ann}, {"extra", 1}}})
        EXPECT_NE(api("POST", QStringLiteral("/admin/annual-leave-records/preview"), m_org.token, bad).status, 200)
            << bad.dump();
}

// Follows one chain: save, correct, withdraw, save again. The order matters, because each step's
// answer depends on which record is live at that point.
TEST_F(AnnualLeaveRoutesTest, SavedRecordsAreCorrectedByReplacementAndWithdrawnNeverDeleted)
{
    const std::string ann = worker("ann", nullptr, Json{{"contracted_hours", 30}});
    const QString base = QStringLiteral("/admin/annual-leave-records");
    const Reply made = api("POST", base, m_org.token, Json{{"staff_id", ann}});
    ASSERT_EQ(made.status, 201) << made.body.toStdString();
    const std::string first = made.json["id"];
    EXPECT_TRUE(made.json["computed_at"].is_string());
    // The second save sends the same body, so the live record for that person and year is what
    // causes the conflict.
    EXPECT_EQ(api("POST", base, m_org.token, Json{{"staff_id", ann}}).status, 409) << "one live record a year";

    // The terms change; the correction is composed afresh and replaces the record.
    api("PATCH", QStringLiteral("/admin/staff/") + seg(ann), m_org.token, Json{{"contracted_hours", 37.5}});
    const QString one = base + QStringLiteral("/") + seg(first);
    // No body is sent: the new figures come from the stored terms. At 30 hours the entitlement was
    // 5.6 x 30 = 168; after the change to 37.5 it is 210.
    const Reply corrected = api("POST", one + QStringLiteral("/correct"), m_org.token);
    ASSERT_EQ(corrected.status, 201) << corrected.body.toStdString();
    EXPECT_EQ(corrected.json["supersedes_id"], first);
    EXPECT_DOUBLE_EQ(corrected.json["entitlement_total_hours"].get<double>(), 210.0);
    // The first record has been replaced and is no longer live, so a second correction of it is
    // refused and it cannot gain two successors.
    EXPECT_EQ(api("POST", one + QStringLiteral("/correct"), m_org.token).status, 409);

    struct ListCase
    {
        QString query;
        size_t count;
    };
    // One correction leaves two rows, one of them live. Replaced records appear only when
    // include_voided is set, and the staff filter still applies then.
    for (const ListCase &c : std::vector<ListCase>{{QString(), 1},
                                                   {QStringLiteral("?include_voided=true"), 2},
                                                   {QStringLiteral("?staff_id=") + seg(ann), 1},
                                                   {QStringLiteral("?staff_id=other&include_voided=true"), 0}}) {
        const Reply r = api("GET", base + c.query, m_org.token);
        ASSERT_EQ(r.status, 200);
        EXPECT_EQ(r.json.size(), c.count) << c.query.toStdString();
    }

    const rotatest::OrgSession other = makeRotaOrg(QStringLiteral("other@example.org"));
    const QString two = base + QStringLiteral("/") + seg(corrected.json["id"]);
    // Tried while the record is still live, so the 404 comes from the caller's organisation and
    // not from an earlier withdrawal. The answer is the same as for an id that does not exist.
    EXPECT_EQ(api("DELETE", two, other.token).status, 404);
    EXPECT_EQ(api("POST", two + QStringLiteral("/correct"), other.token).status, 404);
    EXPECT_TRUE(api("GET", base + QStringLiteral("?include_voided=true"), other.token).json.empty());

    EXPECT_EQ(api("DELETE", two, m_org.token).status, 204);
    EXPECT_TRUE(api("GET", base, m_org.token).json.empty());
    const Reply kept = api("GET", base + QStringLiteral("?include_voided=true"), m_org.token);
    // Fatal on purpose: the next line indexes the list, which must not be empty.
    ASSERT_EQ(kept.json.size(), 2u) << "withdrawn records are kept";
    EXPECT_TRUE(kept.json[0]["voided_at"].is_string());
    // Withdrawn records do not block a new one; the conflict check looks at live records only.
    EXPECT_EQ(api("POST", base, m_org.token, Json{{"staff_id", ann}}).status, 201) << "a new record once none is live";
}

} // namespace TAVRIN_UNIT
} // namespace
