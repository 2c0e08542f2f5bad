// Who may call the rota routes: a missing or forged session token, a non-admin on the admin-only routes,
// and ids that belong to another organisation.
#include "tests/server/rota/rota_routes_fixture.h"

namespace {

using rotatest::Json;
using rotatest::Reply;

struct AccessRoute
{
    const char *method;
    const char *path;
};

// One route of every family the server serves behind the session token.
const std::vector<AccessRoute> kAccessRoutes = {
    {"GET", "/admin/office-staff"},
    {"POST", "/admin/office-staff"},
    {"PATCH", "/admin/office-staff/someid"},
    {"DELETE", "/admin/office-staff/someid"},
    {"GET", "/admin/staff"},
    {"POST", "/admin/staff/resolve"},
    {"PATCH", "/admin/staff/someid"},
    {"POST", "/admin/staff/bulk-delete"},
    {"POST", "/admin/staff/someid/link-code"},
    {"POST", "/admin/staff/someid/link-code/whatsapp"},
    {"POST", "/admin/staff/someid/send-connect-instructions"},
    {"POST", "/admin/staff/bulk-send-connect-instructions"},
    {"POST", "/admin/staff/someid/photo"},
    {"GET", "/admin/staff/someid/photo/file"},
    {"GET", "/admin/whatsapp/delivery-log?window_days=60"},
    {"GET", "/admin/clients"},
    {"POST", "/admin/clients/resolve"},
    {"PATCH", "/admin/clients/someid"},
    {"POST", "/admin/clients/bulk-delete"},
    {"GET", "/admin/shift-type-allowances"},
    {"PUT", "/admin/shift-type-allowances/sleep_in"},
    {"DELETE", "/admin/shift-type-allowances/sleep_in"},
    {"GET", "/taxonomy"},
};

class RotaAccessTest : public rotatest::RotaRoutesFixture
{
};

TEST_F(RotaAccessTest, EveryRouteRefusesAMissingOrForgedSessionToken)
{
    QString forged = m_org.token;
    forged[forged.size() - 3] = forged[forged.size() - 3] == QLatin1Char('x') ? QLatin1Char('y') : QLatin1Char('x');
    // The cloud ID token of the organisation account is no rota session either.
    const std::vector<std::pair<const char *, QString>> tokens = {
        {"no token", QString()}, {"forged", forged}, {"cloud ID token", m_org.owner.idToken}, {"garbage", QStringLiteral("abc")}};
    for (const AccessRoute &route : kAccessRoutes) {
        for (const auto &[what, token] : tokens) {
            const Reply r = api(route.method, QString::fromLatin1(route.path), token, Json::object());
            EXPECT_EQ(r.status, 401) << route.method << " " << route.path << " with " << what;
            EXPECT_EQ(r.json.value("detail", std::string()), "Your session has expired. Please sign in again.")
                << route.path;
        }
    }
    // The real token passes the gate on the same table (whatever the route then answers).
    for (const AccessRoute &route : kAccessRoutes)
        EXPECT_NE(api(route.method, QString::fromLatin1(route.path), m_org.token, Json::object()).status, 401) << route.path;
}

TEST_F(RotaAccessTest, OfficeStaffRoutesAreForAdminsOnly)
{
    addAccount(m_org, "clerk", "clerk-pass-1", false);
    const QString clerk = sessionToken(m_org.orgCode, "clerk", "clerk-pass-1");
    ASSERT_FALSE(clerk.isEmpty());
    const std::string adminId = m_rota->store().staffByUsername(m_org.owner.uid, QStringLiteral("admin"))->id.toStdString();
    const std::vector<AccessRoute> adminOnly = {
        {"GET", "/admin/office-staff"}, {"POST", "/admin/office-staff"}, {"PATCH", "/admin/office-staff/ID"},
        {"DELETE", "/admin/office-staff/ID"}};
    for (const AccessRoute &route : adminOnly) {
        const QString path = QString::fromLatin1(route.path).replace(QStringLiteral("ID"), QString::fromStdString(adminId));
        const Reply r = api(route.method, path, clerk,
                            Json{{"username", "x"}, {"password", "y"}, {"role", "Staff"}, {"is_admin", true}});
        EXPECT_EQ(r.status, 403) << route.method << " " << route.path;
    }
    // Nothing changed behind the refusals: the clerk did not make itself or anyone else an admin.
    EXPECT_FALSE(m_rota->store().staffByUsername(m_org.owner.uid, QStringLiteral("clerk"))->isAdmin);
    EXPECT_FALSE(m_rota->store().staffByUsername(m_org.owner.uid, QStringLiteral("x")).has_value());
    // The other families serve every office-staff member.
    EXPECT_EQ(api("GET", QStringLiteral("/admin/staff"), clerk).status, 200);
    EXPECT_EQ(api("GET", QStringLiteral("/admin/shift-type-allowances"), clerk).status, 200);

    // A demotion takes effect on the next request of a session already open.
    const std::string bossId = addAccount(m_org, "boss", "boss-pass-1", true);
    const QString boss = sessionToken(m_org.orgCode, "boss", "boss-pass-1");
    ASSERT_EQ(api("GET", QStringLiteral("/admin/office-staff"), boss).status, 200);
    ASSERT_EQ(api("PATCH", QStringLiteral("/admin/office-staff/") + seg(bossId), m_org.token, Json{{"is_admin", false}}).status, 200);
    EXPECT_EQ(api("GET", QStringLiteral("/admin/office-staff"), boss).status, 403);
}

TEST_F(RotaAccessTest, AnotherOrganisationsIdsAreNotFound)
{
    const rotatest::OrgSession other = makeRotaOrg(QStringLiteral("other@example.org"));
    const std::string staffId = resolveStaff(m_org, "emp-1");
    const std::string clientId = resolveClient(m_org, "client-1");
    const std::string accountId = addAccount(m_org, "clerk", "clerk-pass-1", false);
    ASSERT_EQ(api("PUT", QStringLiteral("/admin/shift-type-allowances/sleep_in"), m_org.token,
                  Json{{"allowance_pence", 4500}, {"effective_from", "2000-01-01"}}).status, 200);

    struct Case
    {
        const char *method;
        QString path;
        Json body;
        int status;
    };
    const std::vector<Case> cases = {
        {"PATCH", QStringLiteral("/admin/office-staff/") + seg(accountId), Json{{"password", "taken-over"}}, 404},
        {"DELETE", QStringLiteral("/admin/office-staff/") + seg(accountId), Json(), 404},
        {"PATCH", QStringLiteral("/admin/staff/") + seg(staffId), Json{{"site_id", "branch-x"}}, 404},
        {"POST", QStringLiteral("/admin/staff/") + seg(staffId) + QStringLiteral("/link-code"), Json(), 404},
        {"POST", QStringLiteral("/admin/staff/") + seg(staffId) + QStringLiteral("/send-connect-instructions"), Json(), 404},
        {"POST", QStringLiteral("/admin/staff/") + seg(staffId) + QStringLiteral("/link-code/whatsapp"), Json(), 404},
        {"GET", QStringLiteral("/admin/staff/") + seg(staffId) + QStringLiteral("/photo/file"), Json(), 404},
        {"PATCH", QStringLiteral("/admin/clients/") + seg(clientId), Json{{"site_id", "branch-x"}}, 404},
        // Naming the first organisation's staff member as team leader of the second's client.
        {"PATCH", QStringLiteral("/admin/clients/") + seg(resolveClient(other, "client-1")),
         Json{{"team_leader_staff_id", staffId}}, 404},
    };
    for (const Case &c : cases)
        EXPECT_EQ(api(c.method, c.path, other.token, c.body).status, c.status) << c.method << " " << c.path.toStdString();

    // Bulk deletes of foreign ids find nothing and delete nothing.
    const Reply staffDelete = api("POST", QStringLiteral("/admin/staff/bulk-delete"), other.token,
                                  Json{{"staff_ids", Json::array({staffId})}});
    EXPECT_EQ(staffDelete.json["results"][0]["status"], "not_found");
    const Reply clientDelete = api("POST", QStringLiteral("/admin/clients/bulk-delete"), other.token,
                                   Json{{"site_ids", Json::array({clientId})}});
    EXPECT_EQ(clientDelete.json["results"][0]["status"], "not_found");

    // The same document-store id in the second organisation is a record of its own.
    EXPECT_NE(resolveStaff(other, "emp-1"), staffId);
    // Lists hold the caller's organisation only.
    const Reply theirStaff = api("GET", QStringLiteral("/admin/staff"), other.token);
    ASSERT_EQ(theirStaff.json.size(), 1u);
    EXPECT_NE(theirStaff.json[0]["id"], staffId);
    const Reply theirAccounts = api("GET", QStringLiteral("/admin/office-staff"), other.token);
    ASSERT_EQ(theirAccounts.json.size(), 1u);
    EXPECT_EQ(theirAccounts.json[0]["username"], "admin");
    const Reply theirRates = api("GET", QStringLiteral("/admin/shift-type-allowances"), other.token);
    for (const Json &rate : theirRates.json)
        EXPECT_TRUE(rate["allowance_pence"].is_null()) << rate.dump();

    // And ours are all still there.
    EXPECT_EQ(api("GET", QStringLiteral("/admin/staff"), m_org.token).json.size(), 1u);
    EXPECT_EQ(api("GET", QStringLiteral("/admin/clients"), m_org.token).json.size(), 1u);
}

} // namespace
