// Live-in agreements over loopback: made for a resolved staff member by its document-store id, the rules
// on minutes and dates, ending one, and the daily minutes of the agreements in force on a day.
#include "tests/server/rota/rota_routes_fixture.h"

namespace {
namespace TAVRIN_UNIT {

using rotatest::Json;
using rotatest::Reply;

// Tests live-in agreements by creating them for staff, ending them and asking which daily minutes
// hold on a given day. The helpers build a request body, post it under a staff member's path and
// read the minutes back as an object keyed by staff id. A staff member has to be resolved before
// an agreement can be made, and the agreements pile up within a test, so later answers depend on
// the earlier calls.
class LiveInRoutesTest : public rotatest::RotaRoutesFixture
{
protected:
    // Leaving out the last argument sends a null end date, which makes the agreement open-ended.
    Json agreement(const char *staff, qint64 minutes, const char *agreedOn, const char *from, Json to = nullptr)
    {
        return Json{{"staff_id", staff},     {"agreed_daily_minutes", minutes},
                    {"agreed_on", agreedOn}, {"effective_from", from},
                    {"effective_to", to},    {"notes", nullptr}};
    }
    // The staff id of the path is passed apart from the one in the body, so that a test can make
    // the two differ.
    Reply create(const char *staff, const Json &body)
    {
        return api("POST", QStringLiteral("/admin/staff/%1/live-in-agreements").arg(QLatin1String(staff)), m_org.token,
                   body);
    }
    Json minutesOn(const char *day)
    {
        const Reply r =
            api("GET", QStringLiteral("/admin/live-in-agreements/daily-minutes?on=%1").arg(QLatin1String(day)),
                m_org.token);
        // This is an EXPECT because an ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(r.status, 200) << r.body.toStdString();
        return r.json["agreed_daily_minutes"];
    }
};

TEST_F(LiveInRoutesTest, AgreementsAreMadeForResolvedStaffAndRefusedWhenTheyBreakTheRules)
{
    resolveStaff(m_org, "emp-1");
    const Reply made = create("emp-1", agreement("emp-1", 480, "2025-01-01", "2025-01-06"));
    ASSERT_EQ(made.status, 201) << made.body.toStdString();
    EXPECT_EQ(made.json["staff_id"], "emp-1");
    EXPECT_EQ(made.json["agreed_daily_minutes"], 480);
    EXPECT_TRUE(made.json["effective_to"].is_null());

    struct Case
    {
        const char *what;
        const char *path;
        Json body;
        int status;
        std::string detail;
    };
    // Each case breaks one rule and leaves the rest valid, so the detail text shows which rule
    // answered. The minutes are tried just outside both ends of the range, at 0 and at 1441, one
    // more than a day holds.
    const std::vector<Case> cases = {
        {"unresolved staff", "emp-9", agreement("emp-9", 480, "2025-01-01", "2025-01-06"), 404,
         "Staff member not found."},
        {"other staff in the body", "emp-1", agreement("emp-2", 480, "2025-01-01", "2025-01-06"), 422,
         "\"staff_id\" must be the staff member of the path."},
        {"no minutes", "emp-1", agreement("emp-1", 0, "2025-01-01", "2025-01-06"), 422,
         "\"agreed_daily_minutes\" must be a whole number of minutes from 1 to 1440."},
        {"too many minutes", "emp-1", agreement("emp-1", 1441, "2025-01-01", "2025-01-06"), 422,
         "\"agreed_daily_minutes\" must be a whole number of minutes from 1 to 1440."},
        {"in force before it was made", "emp-1", agreement("emp-1", 480, "2025-01-07", "2025-01-06"), 422,
         "An agreement cannot take effect before it was made. A daily average agreement must be entered into before "
         "the pay reference period it covers."},
        {"ends before it starts", "emp-1", agreement("emp-1", 480, "2025-01-01", "2025-01-06", "2025-01-05"), 422,
         "The end date cannot be before the start date."},
    };
    for (const Case &c : cases) {
        const Reply r = create(c.path, c.body);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.json.value("detail", std::string()), c.detail) << c.what;
    }
    Json decimal = agreement("emp-1", 480, "2025-01-01", "2025-01-06");
    // A fraction is the wrong type and gets 400, unlike a whole number out of range, which gets
    // 422.
    decimal["agreed_daily_minutes"] = 450.5;
    EXPECT_EQ(create("emp-1", decimal).status, 400);
    // Equal dates are fine.
    EXPECT_EQ(create("emp-1", agreement("emp-1", 300, "2025-02-01", "2025-02-01", "2025-02-01")).status, 201);
    // Only the first agreement and the one with equal dates are there, so none of the refused
    // bodies was stored.
    EXPECT_EQ(api("GET", QStringLiteral("/admin/staff/emp-1/live-in-agreements"), m_org.token).json.size(), 2u);
    EXPECT_EQ(api("GET", QStringLiteral("/admin/staff/emp-9/live-in-agreements"), m_org.token).status, 404);
}

TEST_F(LiveInRoutesTest, TheLatestAgreementInForceGivesTheDaysMinutesAndEndingOneTakesItOut)
{
    resolveStaff(m_org, "emp-1");
    resolveStaff(m_org, "emp-2", "Bo Ray");
    const Reply first = create("emp-1", agreement("emp-1", 480, "2025-01-01", "2025-01-06"));
    create("emp-1", agreement("emp-1", 420, "2025-02-01", "2025-03-01"));
    create("emp-2", agreement("emp-2", 600, "2025-01-01", "2025-01-10", "2025-01-20"));

    // The earliest agreement starts on 6 January, so the day before it gives an empty object, not
    // null.
    EXPECT_EQ(minutesOn("2025-01-05"), Json::object());
    EXPECT_EQ(minutesOn("2025-01-15"), (Json{{"emp-1", 480}, {"emp-2", 600}}));
    // The end date is inclusive: the agreement that ends on 20 January still counts on that day.
    EXPECT_EQ(minutesOn("2025-01-20"), (Json{{"emp-1", 480}, {"emp-2", 600}}));
    // Both of emp-1's agreements are open-ended and in force here, and the one that started later,
    // with 420 minutes, wins. The agreement of emp-2 ended in January.
    EXPECT_EQ(minutesOn("2025-03-01"), (Json{{"emp-1", 420}}));

    const QString one = QStringLiteral("/admin/live-in-agreements/") + seg(first.json["id"]);
    // The minutes cannot be changed afterwards: sending them is refused with 400. An end date
    // before the start on 6 January is well formed but breaks a rule, so it gets 422.
    EXPECT_EQ(api("PATCH", one, m_org.token, Json{{"agreed_daily_minutes", 10}}).status, 400);
    EXPECT_EQ(api("PATCH", one, m_org.token, Json{{"effective_to", "2025-01-05"}}).status, 422);
    const Reply ended = api("PATCH", one, m_org.token, Json{{"effective_to", "2025-01-10"}});
    ASSERT_EQ(ended.status, 200);
    EXPECT_EQ(ended.json["effective_to"], "2025-01-10");
    // With the first agreement ended on 10 January and the second not starting until March, emp-1
    // drops out for this day while emp-2 is unaffected.
    EXPECT_EQ(minutesOn("2025-01-15"), (Json{{"emp-2", 600}}));
    EXPECT_EQ(api("GET", QStringLiteral("/admin/live-in-agreements/daily-minutes?on=15-01-2025"), m_org.token).status,
              400);
}

} // namespace TAVRIN_UNIT
} // namespace
