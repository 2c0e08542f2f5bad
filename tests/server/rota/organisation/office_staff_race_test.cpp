// Office-staff writes sent side by side over loopback HTTP: the rules that keep an organisation with an
// active admin, and a user name given once, hold however two or more requests meet.
#include "tests/server/rota/rota_routes_fixture.h"

#include <vector>

namespace {
namespace TAVRIN_UNIT {

using rotatest::Json;
using rotatest::Reply;
using Call = rotatest::ConcurrentCall;

constexpr int kRounds = 40;

class OfficeStaffRaceTest : public rotatest::RotaRoutesFixture
{
protected:
    backend::rota::RotaStore &store() { return m_rota->store(); }
    int activeAdmins() { return store().activeAdminCount(m_org.owner.uid); }
    int accounts() { return static_cast<int>(store().listStaff(m_org.owner.uid).size()); }

    std::string idOf(const std::string &username)
    {
        const auto row = store().staffByUsername(m_org.owner.uid, QString::fromStdString(username));
        return row ? row->id.toStdString() : std::string();
    }

    /// Signs an account in; the password an admin chose serves for the session.
    QString signInAs(const std::string &user, const std::string &password)
    {
        const QString token = sessionToken(m_org.orgCode, user, password);
        EXPECT_FALSE(token.isEmpty()) << user;
        return token;
    }

    Reply setAdmin(const QString &token, const std::string &id, bool admin)
    {
        return api("PATCH", QStringLiteral("/admin/office-staff/") + seg(id), token, Json{{"is_admin", admin}});
    }
};

TEST_F(OfficeStaffRaceTest, TwoAdminsDemotingEachOtherLeaveOneAdmin)
{
    const std::string a = addAccount(m_org, "ann", "ann-pass1", true);
    const std::string b = addAccount(m_org, "bob", "bob-pass1", true);
    const QString annToken = signInAs("ann", "ann-pass1");
    const QString bobToken = signInAs("bob", "bob-pass1");
    ASSERT_EQ(setAdmin(annToken, idOf("admin"), false).status, 200);
    ASSERT_EQ(activeAdmins(), 2);

    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const std::vector<Reply> r = sendTogether({
            {"PATCH", QStringLiteral("/admin/office-staff/") + seg(b), annToken, Json{{"is_admin", false}}},
            {"PATCH", QStringLiteral("/admin/office-staff/") + seg(a), bobToken, Json{{"is_admin", false}}},
        });
        ASSERT_EQ(activeAdmins(), 1);
        // One demotion went through; the other was refused, as the last admin or as no longer an admin.
        const int passed = (r[0].status == 200) + (r[1].status == 200);
        ASSERT_EQ(passed, 1) << r[0].body.toStdString() << " / " << r[1].body.toStdString();
        for (const Reply &reply : r)
            if (reply.status != 200) {
                EXPECT_TRUE(reply.status == 409 || reply.status == 403) << reply.body.toStdString();
            }
        // The one still an admin promotes the other again for the next round.
        const bool annKept = r[0].status == 200;
        ASSERT_EQ(setAdmin(annKept ? annToken : bobToken, annKept ? b : a, true).status, 200);
        ASSERT_EQ(activeAdmins(), 2);
    }
}

TEST_F(OfficeStaffRaceTest, TwoAdminsDeletingEachOtherLeaveOneAccount)
{
    // Each round the one admin left makes a second, and the two delete each other at once.
    QString survivorToken = m_org.token;
    std::string survivorId = idOf("admin");
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const std::string user = "admin" + std::to_string(round);
        rotatest::OrgSession survivor = m_org;
        survivor.token = survivorToken;
        const std::string other = addAccount(survivor, user, "pass-" + user, true);
        const QString otherToken = signInAs(user, "pass-" + user);
        ASSERT_EQ(accounts(), 2);
        const std::vector<Reply> r = sendTogether({
            {"DELETE", QStringLiteral("/admin/office-staff/") + seg(other), survivorToken, Json()},
            {"DELETE", QStringLiteral("/admin/office-staff/") + seg(survivorId), otherToken, Json()},
        });
        ASSERT_EQ(accounts(), 1);
        ASSERT_EQ(activeAdmins(), 1);
        const int passed = (r[0].status == 204) + (r[1].status == 204);
        ASSERT_EQ(passed, 1) << r[0].body.toStdString() << " / " << r[1].body.toStdString();
        if (r[1].status == 204) {
            survivorToken = otherToken;
            survivorId = other;
        }
    }
}

TEST_F(OfficeStaffRaceTest, EightCreationsOfOneNameGiveOneAccountAndTheUsualRefusal)
{
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        const std::string user = "twin" + std::to_string(round);
        const Json body{{"username", user}, {"password", "twin-pass"}, {"role", "Staff"}, {"is_admin", false}};
        const std::vector<Call> calls(8, Call{"POST", QStringLiteral("/admin/office-staff"), m_org.token, body});
        const std::vector<Reply> r = sendTogether(calls);
        int created = 0;
        for (const Reply &reply : r) {
            if (reply.status == 201) {
                ++created;
                continue;
            }
            EXPECT_EQ(reply.status, 409) << reply.body.toStdString();
            EXPECT_EQ(reply.json.value("detail", std::string()),
                      "An account with the username \"" + user + "\" already exists.");
        }
        EXPECT_EQ(created, 1);
        // The same refusal as when the name is taken one request after another.
        const Reply again = api("POST", QStringLiteral("/admin/office-staff"), m_org.token, body);
        EXPECT_EQ(again.status, 409);
        EXPECT_EQ(again.json, r[created == 1 && r[0].status == 201 ? 1 : 0].json);
    }
}

} // namespace TAVRIN_UNIT
} // namespace
