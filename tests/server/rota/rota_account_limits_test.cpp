// Office-staff sign-in held back after too many failures (per account, never another's), what every
// refused sign-in costs, and a deleted organisation account taking its
// rota data with it, over loopback HTTP.
#include "tests/server/rota/rota_routes_fixture.h"

#include "server/rota/rota_store.h"

#include <QSqlQuery>

#include <functional>

namespace rotatest {
namespace {
namespace TAVRIN_UNIT {

class RotaAccountLimitsTest : public RotaRoutesFixture
{};

TEST_F(RotaAccountLimitsTest, AFloodOnOneAccountMakesOnlyThatAccountWait)
{
    addAccount(m_org, "carer", "carer-pass", false);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(staffLogin(m_org.orgCode, "admin", "wrong-" + std::to_string(i)).status, 401) << i;
    // Past the free failures attempts are checked one per turn, and once the turns within reach are taken
    // (this clock stands still) the rest are refused unchecked, right password included; each is told so.
    for (int i = 0; i < 45; ++i) {
        const Reply held = staffLogin(m_org.orgCode, "admin", i == 44 ? m_org.adminPassword : "wrong");
        ASSERT_EQ(held.status, 429) << i;
        EXPECT_EQ(held.json.value("detail", std::string()),
                  "Too many failed sign-in attempts for this account. Please try again in 1 second.");
    }
    // Another account of the organisation signs in at once, and so does another organisation's admin.
    EXPECT_EQ(staffLogin(m_org.orgCode, "carer", "carer-pass").status, 200);
    const OrgSession other = makeRotaOrg(QStringLiteral("other@example.org"));
    EXPECT_FALSE(other.token.isEmpty());
    // Once the turns taken have passed the right password is checked again, and clears the count.
    m_clockMicros += 1000 * 1000;
    EXPECT_EQ(staffLogin(m_org.orgCode, "admin", m_org.adminPassword).status, 200);
    EXPECT_EQ(staffLogin(m_org.orgCode, "admin", "wrong").status, 401);
}

TEST_F(RotaAccountLimitsTest, GuessedNamesAndCodesHoldBackNoAccount)
{
    addAccount(m_org, "carer", "carer-pass", false);
    const struct
    {
        const char *name;
        std::string code;
        const char *detail;
    } cases[] = {
        {"unknown names", m_org.orgCode,
         "Too many failed sign-in attempts with unknown user names for this organisation code. Please try again in "
         "1 second."},
        {"unknown codes", "NOCODE",
         "Too many failed sign-in attempts with unknown organisation codes. Please try again in 1 second."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 50; ++i) {
            const std::string code = c.code == "NOCODE" ? "NOCODE" + std::to_string(i) : c.code;
            const Reply r = staffLogin(code, "user" + std::to_string(i), "guess");
            EXPECT_EQ(r.status, i < 5 ? 401 : 429) << i;
            if (i >= 5) {
                EXPECT_EQ(r.json.value("detail", std::string()), c.detail);
            }
        }
        EXPECT_EQ(staffLogin(m_org.orgCode, "carer", "carer-pass").status, 200);
        EXPECT_EQ(staffLogin(m_org.orgCode, "admin", m_org.adminPassword).status, 200);
        m_clockMicros += 60LL * 60 * 1000 * 1000;
    }
}

TEST_F(RotaAccountLimitsTest, EveryRefusedSignInCostsOneFullPasswordCheck)
{
    addAccount(m_org, "carer", "carer-pass", false);
    const auto cost = [](const std::function<Reply()> &attempt, int status) {
        const quint64 before = backend::crypto::PasswordHash::verifiedIterations();
        EXPECT_EQ(attempt().status, status);
        return backend::crypto::PasswordHash::verifiedIterations() - before;
    };
    // What a successful check costs, on either door.
    const quint64 staffCost = cost([&] { return staffLogin(m_org.orgCode, "carer", "carer-pass"); }, 200);
    const quint64 ownerCost =
        cost([&] { return signIn(QStringLiteral("owner@example.org"), QStringLiteral("correct-horse")); }, 200);
    ASSERT_GT(staffCost, 0u);
    ASSERT_GT(ownerCost, 0u);
    const struct
    {
        const char *name;
        std::function<Reply()> attempt;
        int status;
        quint64 expected;
    } cases[] = {
        {"staff: wrong password", [&] { return staffLogin(m_org.orgCode, "carer", "wrong"); }, 401, staffCost},
        {"staff: unknown name", [&] { return staffLogin(m_org.orgCode, "nobody", "wrong"); }, 401, staffCost},
        {"staff: unknown code", [&] { return staffLogin("NOCODE", "carer", "wrong"); }, 401, staffCost},
        {"identity: wrong password",
         [&] { return signIn(QStringLiteral("owner@example.org"), QStringLiteral("wrong")); }, 400, ownerCost},
        {"identity: unknown address",
         [&] { return signIn(QStringLiteral("nobody@example.org"), QStringLiteral("wrong")); }, 400, ownerCost},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cost(c.attempt, c.status), c.expected) << c.name;
}

TEST_F(RotaAccountLimitsTest, DeletingTheOrganisationAccountEndsItsRotaSignInsAndData)
{
    const OrgSession other = makeRotaOrg(QStringLiteral("other@example.org"));
    addAccount(m_org, "carer", "carer-pass", false);
    resolveStaff(m_org, "emp-1");
    ASSERT_EQ(api("GET", QStringLiteral("/admin/office-staff"), m_org.token).status, 200);

    const Reply del = postJson(QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:delete?key=local"),
                               Json{{"idToken", m_org.owner.idToken.toStdString()}});
    ASSERT_EQ(del.status, 200) << del.body.toStdString();

    // No sign-in, no session, and no row of the organisation left in the rota tables.
    EXPECT_EQ(staffLogin(m_org.orgCode, "admin", m_org.adminPassword).status, 401);
    EXPECT_EQ(staffLogin(m_org.orgCode, "carer", "carer-pass").status, 401);
    EXPECT_EQ(api("GET", QStringLiteral("/admin/office-staff"), m_org.token).status, 401);
    backend::rota::RotaStore store(m_dir->filePath(QStringLiteral("data")), QStringLiteral("rota-check"));
    EXPECT_FALSE(store.orgUidForCode(QString::fromStdString(m_org.orgCode)));
    for (const char *table : {"office_staff", "staff", "organisations"}) {
        QSqlQuery q = store.database().exec(
            QStringLiteral("SELECT COUNT(*) FROM %1 WHERE org_uid = ?").arg(QLatin1String(table)), {m_org.owner.uid});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 0) << table;
    }
    // The other organisation is untouched.
    EXPECT_EQ(api("GET", QStringLiteral("/admin/office-staff"), other.token).status, 200);
    EXPECT_FALSE(sessionToken(other.orgCode, "admin", other.adminPassword).isEmpty());
}

} // namespace TAVRIN_UNIT

} // namespace
} // namespace rotatest
