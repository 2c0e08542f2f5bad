// Office-staff sign-in held back after too many failures, and a deleted organisation account taking its
// rota data with it, over loopback HTTP.
#include "tests/server/rota/rota_routes_fixture.h"

#include "server/rota/rota_store.h"

#include <QSqlQuery>

namespace rotatest {
namespace {
namespace TAVRIN_UNIT {

class RotaAccountLimitsTest : public RotaRoutesFixture
{};

TEST_F(RotaAccountLimitsTest, WrongStaffPasswordsHoldTheAccountBackWithATooManyAnswer)
{
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(staffLogin(m_org.orgCode, "admin", "wrong-" + std::to_string(i)).status, 401) << i;
    // Held back even with the right password, and in another spelling of the name.
    for (const char *user : {"admin", " ADMIN "}) {
        const Reply held = staffLogin(m_org.orgCode, user, m_org.adminPassword);
        EXPECT_EQ(held.status, 429) << user;
        EXPECT_EQ(held.json.value("detail", std::string()),
                  "Too many failed sign-in attempts. Please wait a few minutes and try again.");
    }
    // Another account of the organisation still signs in.
    addAccount(m_org, "carer", "carer-pass", false);
    EXPECT_EQ(staffLogin(m_org.orgCode, "carer", "carer-pass").status, 200);
}

TEST_F(RotaAccountLimitsTest, APeerGuessingManyAccountsIsHeldBack)
{
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(staffLogin("NOCODE", "user" + std::to_string(i), "guess").status, 401) << i;
    EXPECT_EQ(staffLogin(m_org.orgCode, "admin", m_org.adminPassword).status, 429);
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
