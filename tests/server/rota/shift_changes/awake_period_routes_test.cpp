// Awake periods over loopback: only the shift's worker within its window, overlaps counted once, open
// and non-working periods left out of the minutes, and the office's changes and removals.
#include "tests/server/rota/rota_routes_fixture.h"

#include "server/rota/rota_http.h"
#include "server/rota/rota/rota_shift_store.h"
#include "server/rota/shift_changes/shift_change_store.h"

namespace {
namespace TAVRIN_UNIT {

using rotatest::Json;
using rotatest::Reply;

// Gives each test one published sleep-in shift, 22:00 to 07:00, with a single worker, and the path
// of its awake periods. The dates are fixed, so the expected minutes can be worked out by hand.
class AwakePeriodRoutesTest : public rotatest::RotaRoutesFixture
{
protected:
    void SetUp() override
    {
        RotaRoutesFixture::SetUp();
        m_staff = resolveStaff(m_org, "emp-1");
        backend::rota::RotaShift s;
        s.clientId = QStringLiteral("client");
        s.date = QStringLiteral("2026-01-05");
        s.shiftPatternId = QStringLiteral("night");
        s.staffId = QString::fromStdString(m_staff);
        s.shiftType = QStringLiteral("sleep_in");
        s.startTime = QStringLiteral("22:00");
        s.endTime = QStringLiteral("07:00");
        // The shift runs over midnight: its date is the day it starts, while the end falls on 6
        // January. UK clocks are on UTC in January, so these instants agree with the local times
        // above.
        s.startsAt = QStringLiteral("2026-01-05T22:00:00.000Z");
        s.endsAt = QStringLiteral("2026-01-06T07:00:00.000Z");
        s.publishedAt = backend::rota::rotaNowText();
        // The id comes from the inserted shift, so the path below can only be built after this.
        m_shift = backend::rota::RotaShiftStore(m_rota->store().database())
                      .insertPublished(m_org.owner.uid, s)
                      .id.toStdString();
        m_path = QStringLiteral("/admin/shifts/%1/awake-periods").arg(seg(m_shift));
    }

    // The end is a Json and not a string so that a test can pass nullptr for a period still open.
    // The worker is always the shift's own; cases about someone else build their body by hand.
    Json period(const char *start, const Json &end, bool working = true)
    {
        return Json{{"staff_id", m_staff}, {"started_at", start}, {"ended_at", end}, {"is_working", working}};
    }

    std::string m_staff, m_shift;
    QString m_path;
};

// Tries each way a period can fail to fit the shift before making one that does.
TEST_F(AwakePeriodRoutesTest, PeriodsBelongToTheWorkerInsideTheShift)
{
    struct Case
    {
        const char *what;
        Json body;
        int status;
    };
    // A readable request that breaks a rule gets 422; an unknown key or an unreadable time gets
    // 400. Two rows overlap the shift by half an hour, 22:00 to 22:30 and 06:30 to 07:00, and are
    // still refused, so a period must lie wholly inside.
    const std::vector<Case> refused = {
        {"another worker", Json{{"staff_id", "someone"}, {"started_at", "2026-01-06T01:00:00Z"}, {"ended_at", nullptr}},
         422},
        {"before the shift", period("2026-01-05T21:00:00Z", "2026-01-05T22:30:00Z"), 422},
        {"after the shift", period("2026-01-06T06:30:00Z", "2026-01-06T07:30:00Z"), 422},
        {"ends before it starts", period("2026-01-06T02:00:00Z", "2026-01-06T01:00:00Z"), 422},
        {"no start", Json{{"staff_id", m_staff}}, 422},
        {"unknown key", Json{{"staff_id", m_staff}, {"started_at", "2026-01-06T01:00:00Z"}, {"pay", 1}}, 400},
        {"not a time", period("tonight", nullptr), 400},
    };
    for (const Case &c : refused)
        EXPECT_EQ(api("POST", m_path, m_org.token, c.body).status, c.status) << c.what;
    // The body would be accepted for the real shift, so the 404 is about the shift id alone.
    EXPECT_EQ(api("POST", QStringLiteral("/admin/shifts/nope/awake-periods"), m_org.token,
                  period("2026-01-06T01:00:00Z", nullptr))
                  .status,
              404);

    const Reply made = api("POST", m_path, m_org.token, period("2026-01-06T01:00:00Z", "2026-01-06T01:45:00Z"));
    ASSERT_EQ(made.status, 201) << made.body.toStdString();
    // The body names no source; the route sets it. The start was sent without milliseconds and
    // comes back in the stored form with them.
    EXPECT_EQ(made.json["source"], "admin");
    EXPECT_EQ(made.json["started_at"], "2026-01-06T01:00:00.000Z");
}

TEST_F(AwakePeriodRoutesTest, AStaffAppPeriodThatDoesNotSayCountsAsWorking)
{
    // The staff app may leave "is_working" out; the shift's periods must still read, as one working period.
    const backend::rota::StaffCaller app{m_org.owner.uid, QString(), false, QString()};
    // Written through the store, as the admin route is not the staff app's way in. 01:00 to 01:40
    // is the 40 minutes expected; read as non-working, it would give 0 minutes and one excluded
    // period.
    backend::rota::ShiftChangeStore(m_rota->store().database())
        .addAwakePeriod(
            app, QString::fromStdString(m_shift),
            Json{{"staff_id", m_staff}, {"started_at", "2026-01-06T01:00:00Z"}, {"ended_at", "2026-01-06T01:40:00Z"}});
    const Reply summary = api("GET", m_path, m_org.token);
    ASSERT_EQ(summary.status, 200) << summary.body.toStdString();
    EXPECT_EQ(summary.json["awake_minutes"], 40);
    EXPECT_EQ(summary.json["excluded_non_working"], 0);
}

// Builds four periods of different kinds, checks the totals, then closes and removes the open one
// to see the totals follow.
TEST_F(AwakePeriodRoutesTest, TotalsCountOverlapsOnceAndLeaveOutOpenAndNonWorkingPeriods)
{
    // The staff app's own periods, made with the store.
    backend::rota::ShiftChangeStore store(m_rota->store().database());
    const backend::rota::StaffCaller app{m_org.owner.uid, QString(), false, QString()};
    // Added first although it starts second, so the order checked below cannot be just the order
    // of insertion.
    store.addAwakePeriod(app, QString::fromStdString(m_shift),
                         Json{{"staff_id", m_staff},
                              {"started_at", "2026-01-06T01:30:00Z"},
                              {"ended_at", "2026-01-06T02:30:00Z"},
                              {"is_working", true},
                              {"source", "carer"}});
    api("POST", m_path, m_org.token, period("2026-01-06T01:00:00Z", "2026-01-06T02:00:00Z")); // overlaps by 30 minutes
    api("POST", m_path, m_org.token, period("2026-01-06T04:00:00Z", "2026-01-06T04:20:00Z", false));
    const Reply open = api("POST", m_path, m_org.token, period("2026-01-06T05:00:00Z", nullptr));

    Reply summary = api("GET", m_path, m_org.token);
    ASSERT_EQ(summary.status, 200);
    EXPECT_EQ(summary.json["periods"].size(), 4u);
    EXPECT_EQ(summary.json["periods"][0]["started_at"], "2026-01-06T01:00:00.000Z"); // by start
    // 01:00 to 02:00 and 01:30 to 02:30 together cover 01:00 to 02:30, which is 90 minutes; adding
    // their lengths would give 120. The 20 non-working minutes and the open period add nothing.
    EXPECT_EQ(summary.json["awake_minutes"], 90);
    EXPECT_EQ(summary.json["open_periods"], 1);
    EXPECT_EQ(summary.json["excluded_non_working"], 1);
    // It is the open period that keeps the summary incomplete: closing it below turns this true
    // while the non-working one is still there.
    EXPECT_EQ(summary.json["is_complete"], false);
    EXPECT_EQ(summary.json["pay"]["is_settled"], false);

    const QString one = m_path + QLatin1Char('/') + seg(open.json["id"]);
    // The worker of a period is not among the keys that can be changed, even when the value is the
    // same.
    EXPECT_EQ(api("PATCH", one, m_org.token, Json{{"staff_id", m_staff}}).status, 400);
    // The period starts at 05:00, so an end at 04:00 lies before it, although it is inside the
    // shift.
    EXPECT_EQ(api("PATCH", one, m_org.token, Json{{"ended_at", "2026-01-06T04:00:00Z"}}).status, 422);
    // A change answers with the summary of the whole shift, not with the period. Closing at 05:30
    // adds 30 minutes to the 90.
    summary = api("PATCH", one, m_org.token, Json{{"ended_at", "2026-01-06T05:30:00Z"}, {"reason", "Call bell"}});
    ASSERT_EQ(summary.status, 200) << summary.body.toStdString();
    EXPECT_EQ(summary.json["awake_minutes"], 120);
    EXPECT_EQ(summary.json["is_complete"], true);
    // Removal also answers with the new summary, back at 90 minutes. A second removal finds
    // nothing.
    summary = api("DELETE", one, m_org.token);
    EXPECT_EQ(summary.json["awake_minutes"], 90);
    EXPECT_EQ(api("DELETE", one, m_org.token).status, 404);
}

} // namespace TAVRIN_UNIT
} // namespace
