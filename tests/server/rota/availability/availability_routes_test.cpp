// Availability over loopback: months replaced whole and answered with everything stored, the refusals
// (nothing stored), submitted months, the lock rules (a member's override over the organisation's lock,
// null removing it, locking for everyone clearing the month's overrides), other organisations' staff,
// and staff-app submissions refused for a locked month.
#include "tests/server/rota/rota_routes_fixture.h"

#include "server/rota/availability/availability_store.h"
#include "server/rota/rota_http.h"

namespace {

using rotatest::Json;
using rotatest::Reply;

// Wraps the admin routes so the tests read as steps: `patch` stores months, `lock` sets one
// member's override, `lockAll` sets the organisation's lock, and `monthLocked` reads back what
// results for each member. All of them act as m_org; checks on another organisation call `api`
// directly with its token.
class AvailabilityRoutesTest : public rotatest::RotaRoutesFixture
{
protected:
    static QString of(const std::string &staffId, const char *rest = "")
    {
        // Both values go into a single arg() call, so a "%2" that turns up inside the id's text is
        // not taken for the second placeholder.
        return QStringLiteral("/admin/staff/%1/availability%2").arg(seg(staffId), QLatin1String(rest));
    }
    Reply patch(const std::string &staffId, const Json &months)
    {
        return api("PATCH", of(staffId), m_org.token, Json{{"months", months}});
    }
    // `locked` is Json rather than bool so that a test can also send null, which removes the
    // override, or a value of the wrong type.
    Reply lock(const std::string &staffId, const char *month, const Json &locked)
    {
        return api("PUT", of(staffId, "/lock/") + QLatin1String(month), m_org.token, Json{{"locked", locked}});
    }
    Reply lockAll(const char *month, const Json &locked)
    {
        return api("PUT", QStringLiteral("/admin/availability/locks/") + QLatin1String(month), m_org.token,
                   Json{{"locked", locked}});
    }
    /// month_locked of each staff member in the organisation's answer for the month, in staff order.
    std::vector<Json> monthLocked(const char *month)
    {
        const Reply r =
            api("GET", QStringLiteral("/admin/availability?month_key=") + QLatin1String(month), m_org.token);
        // EXPECT and not ASSERT: a fatal assertion can only be used in a function returning void.
        EXPECT_EQ(r.status, 200) << r.body.toStdString();
        std::vector<Json> out;
        for (const Json &s : r.json["staff"])
            out.push_back(s["month_locked"]);
        return out;
    }
};

TEST_F(AvailabilityRoutesTest, EachNamedMonthIsReplacedWholeAndEverythingStoredAnswered)
{
    const std::string ann = resolveStaff(m_org, "emp-a", "Ann Lee");
    const std::string bob = resolveStaff(m_org, "emp-b", "Bob Roy");
    // A false cell is stored as an answer of its own, not dropped as if nothing had been said for
    // that shift.
    Reply r = patch(ann, Json{{"2026-03", {{"2026-03-05_am", true}, {"2026-03-06_pm", false}}},
                              {"2026-04", {{"2026-04-01_am", true}}}});
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
    // Names March and May only. March loses both earlier cells and keeps just the 7th, April is
    // left alone because it is not named, and May is stored with no cells.
    r = patch(ann, Json{{"2026-03", {{"2026-03-07_am", false}}}, {"2026-05", Json::object()}});
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
    EXPECT_EQ(r.json["staff_id"], ann);
    EXPECT_EQ(r.json["full_name"], "Ann Lee");
    EXPECT_EQ(r.json["availability"], Json::parse(R"({"2026-03":{"2026-03-07_am":false},
        "2026-04":{"2026-04-01_am":true},"2026-05":{}})"))
        << "March replaced, April kept, May stored empty";
    // The PATCH answer and a later GET must be the same document, so a client need not read again
    // after saving.
    EXPECT_EQ(api("GET", of(ann), m_org.token).json, r.json);

    const Reply all = api("GET", QStringLiteral("/admin/availability"), m_org.token);
    ASSERT_EQ(all.status, 200) << all.body.toStdString();
    EXPECT_TRUE(all.json["month_key"].is_null());
    ASSERT_EQ(all.json["staff"].size(), 2u);
    EXPECT_EQ(all.json["staff"][0]["staff_id"], ann);
    // May is stored but empty, so it is missing here although the member's own answer lists it.
    EXPECT_EQ(all.json["staff"][0]["submitted_months"], Json::parse(R"(["2026-03","2026-04"])"))
        << "months holding cells only";
    EXPECT_EQ(all.json["staff"][1]["submitted_months"], Json::array());
    // With a month_key each member carries that month's cells under "month", and null there tells
    // nothing stored apart from a stored empty month.
    const Reply april = api("GET", QStringLiteral("/admin/availability?month_key=2026-04"), m_org.token);
    EXPECT_EQ(april.json["month_key"], "2026-04");
    EXPECT_EQ(april.json["staff"][0]["month"], Json::parse(R"({"2026-04-01_am":true})"));
    EXPECT_TRUE(april.json["staff"][1]["month"].is_null()) << "nothing stored for Bob";
    // A member who has stored nothing gets an empty object, not a 404.
    EXPECT_EQ(api("GET", of(bob), m_org.token).json["availability"], Json::object());
}

TEST_F(AvailabilityRoutesTest, MalformedInputIsRefusedNamingTheKeyAndNothingStored)
{
    const std::string ann = resolveStaff(m_org, "emp-a");
    ASSERT_EQ(patch(ann, Json{{"2026-03", {{"2026-03-05_am", true}}}}).status, 200);
    // Taken before the bad requests and compared after them, so a partial write by any of them
    // would show.
    const Json stored = api("GET", of(ann), m_org.token).json["availability"];
    struct Case
    {
        const char *what;
        Json body;
        // The key that the error text must quote.
        const char *named;
    };
    // Covers the month key, the cell key, the cell's value and the shape of the body in turn.
    // "2026-02-30_am" has the right form and month, so only a calendar check can refuse it.
    const Case cases[] = {
        {"month 13", Json{{"months", {{"2026-13", Json::object()}}}}, "2026-13"},
        {"month 0", Json{{"months", {{"2026-00", Json::object()}}}}, "2026-00"},
        {"not yyyy-MM", Json{{"months", {{"2026-3", Json::object()}}}}, "2026-3"},
        {"a day of another month", Json{{"months", {{"2026-03", {{"2026-04-01_am", true}}}}}}, "2026-04-01_am"},
        {"no such day", Json{{"months", {{"2026-02", {{"2026-02-30_am", true}}}}}}, "2026-02-30_am"},
        {"no pattern id", Json{{"months", {{"2026-03", {{"2026-03-05_", true}}}}}}, "2026-03-05_"},
        {"no day", Json{{"months", {{"2026-03", {{"am", true}}}}}}, "am"},
        {"a flag that is a text", Json{{"months", {{"2026-03", {{"2026-03-05_am", "true"}}}}}}, "2026-03-05_am"},
        {"a month that is a list", Json{{"months", {{"2026-03", Json::array()}}}}, "2026-03"},
        {"months missing", Json::object(), "months"},
        {"months a list", Json{{"months", Json::array()}}, "months"},
        {"an unknown key", Json{{"months", Json::object()}, {"month", 1}}, "month"},
    };
    for (const Case &c : cases) {
        // A good month beside the bad one is not stored either.
        Json body = c.body;
        // Skipped where "months" is missing or a list, since adding a month would change the fault
        // being tested.
        if (body.contains("months") && body["months"].is_object())
            body["months"]["2026-06"] = {{"2026-06-01_am", true}};
        // Goes past the `patch` helper, which would wrap the body in "months" and make the missing
        // and unknown key cases impossible to send.
        const Reply r = api("PATCH", of(ann), m_org.token, body);
        EXPECT_EQ(r.status, 400) << c.what << ": " << r.body.toStdString();
        // The quotes are part of the search: without them the unknown key "month" would also be
        // found in a message about "months". A missing detail reads as an empty text and fails the
        // check.
        EXPECT_NE(r.json.value("detail", std::string()).find(std::string("\"") + c.named + "\""), std::string::npos)
            << c.what << ": " << r.body.toStdString();
    }
    EXPECT_EQ(api("GET", of(ann), m_org.token).json["availability"], stored);

    const Reply badFlag = lock(ann, "2026-03", "yes");
    EXPECT_EQ(badFlag.status, 400);
    EXPECT_EQ(badFlag.json.value("detail", std::string()), "\"locked\" must be true, false or null.");
    // null is refused here though a member's lock accepts it, because the organisation's lock has
    // nothing beneath it to fall back to.
    EXPECT_EQ(lockAll("2026-03", nullptr).json.value("detail", std::string()), "\"locked\" must be true or false.");
    EXPECT_EQ(lock(ann, "2026-13", true).status, 400);
    EXPECT_EQ(lockAll("26-03", true).status, 400);
    EXPECT_EQ(api("GET", QStringLiteral("/admin/availability?month_key=2026-13"), m_org.token).status, 400);
    // None of the refused lock requests above may have left a lock behind.
    EXPECT_EQ(api("GET", QStringLiteral("/admin/availability/locks"), m_org.token).json["locked_months"],
              Json::array());

    // Another organisation's staff member is not found; their own list does not hold ours.
    const rotatest::OrgSession other = makeRotaOrg(QStringLiteral("other@example.com"));
    EXPECT_EQ(api("GET", of(ann), other.token).status, 404);
    // The body is valid, so the 404 comes from whose staff member it is and not from the input.
    EXPECT_EQ(api("PATCH", of(ann), other.token, Json{{"months", Json::object()}}).status, 404);
    EXPECT_EQ(api("PUT", of(ann, "/lock/2026-03"), other.token, Json{{"locked", true}}).status, 404);
    EXPECT_EQ(api("GET", QStringLiteral("/admin/availability"), other.token).json["staff"], Json::array());
}

TEST_F(AvailabilityRoutesTest, AMembersOverrideWinsOverTheOrganisationsLockUntilEveryoneIsLocked)
{
    const std::string ann = resolveStaff(m_org, "emp-a");
    const std::string bob = resolveStaff(m_org, "emp-b");
    // The values are in staff order, Ann first and then Bob, here and below.
    EXPECT_EQ(monthLocked("2026-03"), (std::vector<Json>{false, false}));

    Reply r = lockAll("2026-03", true);
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
    EXPECT_EQ(r.json["locked_months"], Json::parse(R"(["2026-03"])"));
    // January is locked after March yet listed before it.
    EXPECT_EQ(lockAll("2026-01", true).json["locked_months"], Json::parse(R"(["2026-01","2026-03"])")) << "month order";
    r = lock(ann, "2026-03", false);
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
    // "locked" is the member's own override, while "month_locked" is the result once the
    // organisation's lock is taken into account.
    EXPECT_EQ(r.json["locked"], false);
    EXPECT_EQ(r.json["month_locked"], false);
    // An override works without any organisation lock: April is locked for Bob alone.
    EXPECT_EQ(lock(bob, "2026-04", true).json["month_locked"], true);
    // The organisation has March locked. Ann's false override opens it for her, and Bob, who has
    // no override for March, follows the organisation.
    EXPECT_EQ(monthLocked("2026-03"), (std::vector<Json>{false, true}));
    EXPECT_EQ(monthLocked("2026-04"), (std::vector<Json>{false, true}));
    EXPECT_EQ(api("GET", of(ann), m_org.token).json["lock_overrides"], Json::parse(R"({"2026-03":false})"));

    // null takes the override away: the organisation's lock holds again.
    r = lock(ann, "2026-03", nullptr);
    EXPECT_TRUE(r.json["locked"].is_null());
    EXPECT_EQ(r.json["month_locked"], true);
    EXPECT_EQ(api("GET", of(ann), m_org.token).json["lock_overrides"], Json::object());

    // Locking a month for everyone clears its overrides, and only that month's.
    ASSERT_EQ(lock(ann, "2026-03", false).status, 200);
    ASSERT_EQ(lock(ann, "2026-04", false).status, 200);
    // March is already locked for the organisation at this point; locking it again must still
    // clear the overrides.
    ASSERT_EQ(lockAll("2026-03", true).status, 200);
    EXPECT_EQ(api("GET", of(ann), m_org.token).json["lock_overrides"], Json::parse(R"({"2026-04":false})"));
    EXPECT_EQ(monthLocked("2026-03"), (std::vector<Json>{true, true}));

    // Unlocking keeps the overrides; unlocking an unlocked month is no error.
    ASSERT_EQ(lock(bob, "2026-03", true).status, 200);
    EXPECT_EQ(lockAll("2026-03", false).json["locked_months"], Json::parse(R"(["2026-01"])"));
    EXPECT_EQ(lockAll("2026-03", false).status, 200);
    // Ann's override went with the second lock, so she follows the organisation and is open. Bob's
    // was set after it and outlives the unlocking.
    EXPECT_EQ(monthLocked("2026-03"), (std::vector<Json>{false, true}));
    EXPECT_EQ(api("GET", QStringLiteral("/admin/availability/locks"), m_org.token).json["locked_months"],
              Json::parse(R"(["2026-01"])"));
}

TEST_F(AvailabilityRoutesTest, StaffAppSubmissionsAreRefusedForALockedMonth)
{
    const std::string ann = resolveStaff(m_org, "emp-a");
    // Built on the same database the routes use, so locks set over HTTP apply to submissions made
    // here directly.
    backend::rota::AvailabilityStore store(m_rota->store().database());
    const QString org = m_org.owner.uid;
    const QString staff = QString::fromStdString(ann);
    // Accepted while March is still open. This shows that the refusal two steps on comes from the
    // lock and not from the cells.
    store.submitFromStaffApp(org, staff, QStringLiteral("2026-03"), Json{{"2026-03-02_am", true}});
    ASSERT_EQ(lockAll("2026-03", true).status, 200);
    EXPECT_THROW(store.submitFromStaffApp(org, staff, QStringLiteral("2026-03"), Json{{"2026-03-03_am", true}}),
                 backend::rota::RotaRefusal);
    // Ann's own override reopens March for her while the organisation's lock stays in place.
    ASSERT_EQ(lock(ann, "2026-03", false).status, 200);
    store.submitFromStaffApp(org, staff, QStringLiteral("2026-03"), Json{{"2026-03-04_am", false}});
    // The opposite case: no organisation lock on April, only the member's own.
    ASSERT_EQ(lock(ann, "2026-04", true).status, 200);
    EXPECT_THROW(store.submitFromStaffApp(org, staff, QStringLiteral("2026-04"), Json{{"2026-04-01_am", true}}),
                 backend::rota::RotaRefusal);
    // May is not locked, so only the April cell filed under it can cause this refusal.
    EXPECT_THROW(store.submitFromStaffApp(org, staff, QStringLiteral("2026-05"), Json{{"2026-04-01_am", true}}),
                 backend::rota::RotaRefusal)
        << "cells are checked as the route checks them";
    // Only the 4th is left: the last accepted submission replaced the whole of March, including
    // the cell for the 2nd. The refused April and May submissions did not even leave an empty
    // month.
    EXPECT_EQ(api("GET", of(ann), m_org.token).json["availability"],
              Json::parse(R"({"2026-03":{"2026-03-04_am":false}})"));
}

} // namespace
