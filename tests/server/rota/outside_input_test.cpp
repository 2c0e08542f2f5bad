// What the back end refuses from outside, over loopback on the real back end: requests under a name that is
// not the loopback's (a page rebound to 127.0.0.1), a JSON body with a NUL byte and junk after it, unknown
// keys on the hold, bulk-delete and resolve routes, control characters in the organisation's profile
// texts, user names that only look like another, and a visa that runs out before its sponsorship starts.
#include "tests/server/rota/rota_routes_fixture.h"

#include "tests/server/core/raw_http_client.h"

namespace rotatest {
namespace {
namespace TAVRIN_UNIT {

class OutsideInputTest : public RotaRoutesFixture
{
protected:
    /// The status of a raw request for the organisation's profile, without a token, with this Host header
    /// (none when null).
    int statusWithHost(const char *host)
    {
        backendtest::RawClient client(m_backend->port());
        EXPECT_TRUE(client.connected());
        QByteArray head = "GET /v1/ostrail/admin/organisation HTTP/1.1\r\n";
        if (host)
            head += "Host: " + QByteArray(host).replace("{port}", QByteArray::number(m_backend->port())) + "\r\n";
        client.send(head + "\r\n");
        return client.next().status;
    }

    Reply profile() { return api("GET", QStringLiteral("/admin/organisation"), m_org.token); }
};

TEST_F(OutsideInputTest, OnlyTheLoopbackNamesAreServed)
{
    // The loopback names, with or without the port, in any case: the route itself answers (401: no token).
    for (const char *host : {"127.0.0.1:{port}", "127.0.0.1", "localhost:{port}", "LocalHost", "[::1]:{port}", "[::1]"})
        EXPECT_EQ(statusWithHost(host), 401) << host;
    // Any other name, none at all, or a port that is not one: 421 before any route runs.
    for (const char *host :
         {"evil.example", "evil.example:{port}", "127.0.0.1.evil.example", "localhost.evil.example", "127.0.0.2:{port}",
          "localhost:abc", "localhost:", "127.0.0.1:99999", "[::2]:{port}", "", "localhost:{port}, evil.example"})
        EXPECT_EQ(statusWithHost(host), 421) << host;
    EXPECT_EQ(statusWithHost(nullptr), 421);
    // The program's own client (as every other test here) names 127.0.0.1 with the port.
    EXPECT_EQ(profile().status, 200);
}

TEST_F(OutsideInputTest, AJsonBodyWithANulByteIsNotJson)
{
    const QByteArray login =
        QByteArray::fromStdString(Json{{"org_code", m_org.orgCode}, {"username", "admin"}, {"password", "x"}}.dump());
    const Reply staff = send("POST", QStringLiteral("/v1/ostrail/admin/auth/staff-login"),
                             login + QByteArray(1, '\0') + " not JSON {{{", {{"Content-Type", "application/json"}});
    EXPECT_EQ(staff.status, 400) << staff.body.toStdString();
    const Reply committed = send(
        "POST", docsPath() + QStringLiteral(":commit"), QByteArray(R"({"writes":[]})") + QByteArray(1, '\0') + "[[[",
        {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + m_org.owner.idToken.toLatin1()}});
    EXPECT_EQ(committed.status, 400) << committed.body.toStdString();
    // The same bodies without the NUL and what follows it are read.
    EXPECT_EQ(send("POST", QStringLiteral("/v1/ostrail/admin/auth/staff-login"), login,
                   {{"Content-Type", "application/json"}})
                  .status,
              401);
    EXPECT_EQ(commit(m_org.owner.idToken, Json::array()).status, 200);
}

TEST_F(OutsideInputTest, UnknownKeysAreRefusedNamingThem)
{
    const std::string staff = resolveStaff(m_org, "emp-1");
    const std::string client = resolveClient(m_org, "client-1");
    const struct
    {
        const char *path;
        Json body;
        const char *key;
    } cases[] = {
        {"/admin/documents/legal-hold", Json{{"legal_hold", true}, {"reason", "Claim"}, {"owner_id", staff}},
         "owner_id"},
        {"/admin/staff/bulk-delete", Json{{"staff_ids", Json::array({staff})}, {"dry_run", true}}, "dry_run"},
        {"/admin/clients/bulk-delete", Json{{"site_ids", Json::array({client})}, {"force", false}}, "force"},
        {"/admin/staff/resolve",
         Json{{"employees", Json::array({Json{{"firestore_employee_id", "emp-2"}, {"full_name", "Bo"}}})},
              {"authoritative", true}},
         "authoritative"},
        {"/admin/staff/resolve",
         Json{{"employees",
               Json::array({Json{{"firestore_employee_id", "emp-2"}, {"full_name", "Bo"}, {"nick", "B"}}})}},
         "nick"},
    };
    for (const auto &c : cases) {
        const Reply r = api("POST", QString::fromLatin1(c.path), m_org.token, c.body);
        EXPECT_TRUE(r.status == 400 || r.status == 422) << c.path << " " << r.body.toStdString();
        EXPECT_NE(r.body.indexOf(QByteArray(QByteArray("\\\"") + c.key + "\\\"")), -1)
            << c.path << " " << r.body.toStdString();
    }
    // Nothing was held, deleted or resolved.
    EXPECT_EQ(api("GET", QStringLiteral("/admin/documents/legal-hold"), m_org.token).json["legal_hold"], false);
    const Reply kept =
        api("POST", QStringLiteral("/admin/staff/bulk-delete"), m_org.token, Json{{"staff_ids", Json::array({staff})}});
    EXPECT_EQ(kept.json["results"][0]["status"], "deleted");
    const Reply stillThere = api("POST", QStringLiteral("/admin/clients/bulk-delete"), m_org.token,
                                 Json{{"site_ids", Json::array({client})}});
    EXPECT_EQ(stillThere.json["results"][0]["status"], "deleted");
    // A single document's hold refuses them too.
    const Reply doc = send(
        "POST", QStringLiteral("/v1/ostrail/admin/documents"),
        "--b\r\nContent-Disposition: form-data; name=\"owner_type\"\r\n\r\nstaff\r\n--b\r\nContent-Disposition: "
        "form-data; "
        "name=\"owner_id\"\r\n\r\n"
            + QByteArray::fromStdString(resolveStaff(m_org, "emp-3"))
            + "\r\n--b\r\nContent-Disposition: form-data; "
              "name=\"doc_type\"\r\n\r\ncontract\r\n--b\r\nContent-Disposition: "
              "form-data; name=\"retention_rule\"\r\n\r\ngeneral_hr\r\n--b\r\nContent-Disposition: form-data; "
              "name=\"file\"; filename=\"c.pdf\"\r\nContent-Type: application/pdf\r\n\r\n%PDF-1.4\r\n--b--\r\n",
        {{"Content-Type", "multipart/form-data; boundary=b"}, {"Authorization", "Bearer " + m_org.token.toLatin1()}});
    ASSERT_EQ(doc.status, 201) << doc.body.toStdString();
    const Reply held =
        api("POST", QStringLiteral("/admin/documents/") + seg(doc.json["id"]) + QStringLiteral("/legal-hold"),
            m_org.token, Json{{"legal_hold", true}, {"reason", "Claim"}, {"until", "2030-01-01"}});
    EXPECT_EQ(held.status, 400) << held.body.toStdString();
    EXPECT_NE(held.body.indexOf("until"), -1);
}

TEST_F(OutsideInputTest, ProfileTextsHoldNoControlCharacters)
{
    const Json before = profile().json;
    for (const char *name : {"Care\x07 Ltd", "Care\x1B[2J Ltd", "Care\x7F Ltd"}) {
        const Reply r = api("PATCH", QStringLiteral("/admin/organisation"), m_org.token, Json{{"name", name}});
        EXPECT_EQ(r.status, 400) << r.body.toStdString();
        EXPECT_EQ(r.json.value("detail", std::string()), "\"name\" must not hold control characters.");
    }
    const Reply nul =
        send("PATCH", QStringLiteral("/v1/ostrail/admin/organisation"), R"({"name":"Care\u0000 Ltd"})",
             {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + m_org.token.toLatin1()}});
    EXPECT_EQ(nul.status, 400) << nul.body.toStdString();
    EXPECT_EQ(profile().json, before);
    // Tabs and line breaks are texts' own, and a plain name is kept as it was typed.
    const Reply fine =
        api("PATCH", QStringLiteral("/admin/organisation"), m_org.token, Json{{"name", "Rose Care Ltd"}});
    EXPECT_EQ(fine.status, 200) << fine.body.toStdString();
    EXPECT_EQ(profile().json["name"], "Rose Care Ltd");
}

TEST_F(OutsideInputTest, UserNamesThatOnlyLookLikeAnotherAreTaken)
{
    for (const char *name : {"adm\xC4\xB1n", "admi\xCC\x81n", "adm\xC3\xADn",
                             "\xC3\x80"
                             "dmin",
                             "ADM\xC4\xB0N"}) {
        const Reply r = api("POST", QStringLiteral("/admin/office-staff"), m_org.token,
                            Json{{"username", name},
                                 {"password", "long-enough-password"},
                                 {"role", "Staff"},
                                 {"display_name", nullptr},
                                 {"is_admin", false},
                                 {"can_view_sensitive_hr", false}});
        EXPECT_EQ(r.status, 409) << name << " " << r.body.toStdString();
    }
    // A name of its own is still made.
    addAccount(m_org, "adminton", "long-enough-password", false);
}

TEST_F(OutsideInputTest, AVisaCannotRunOutBeforeTheSponsorshipStarts)
{
    const std::string staff = resolveStaff(m_org, "emp-1");
    // Sponsorships are sensitive HR records: an account that may see them.
    addAccount(m_org, "hr", "hr-pass-123", true);
    backend::rota::OfficeStaffRow row = *m_rota->store().staffByUsername(m_org.owner.uid, QStringLiteral("hr"));
    row.canViewSensitiveHr = true;
    m_rota->store().updateStaff(row);
    const QString hr = sessionToken(m_org.orgCode, "hr", "hr-pass-123");
    ASSERT_FALSE(hr.isEmpty());
    const auto sponsorship = [&](const char *visaStart, const char *visaEnd) {
        return Json{{"staff_id", staff},          {"route", "skilled_worker"},
                    {"cos_number", "C1234567"},   {"visa_start_on", visaStart},
                    {"visa_expires_on", visaEnd}, {"sponsorship_started_on", "2026-02-01"}};
    };
    const struct
    {
        const char *visaStart;
        const char *visaEnd;
        const char *other;
    } refused[] = {{"2025-01-01", "2026-01-31", "sponsorship_started_on"},
                   {"2026-03-01", "2026-02-28", "visa_start_on"}};
    for (const auto &c : refused) {
        const Reply r = api("POST", QStringLiteral("/admin/sponsorships"), hr, sponsorship(c.visaStart, c.visaEnd));
        EXPECT_EQ(r.status, 422) << r.body.toStdString();
        const std::string message = r.json["detail"][0].value("msg", std::string());
        EXPECT_NE(message.find("visa_expires_on"), std::string::npos) << message;
        EXPECT_NE(message.find(c.other), std::string::npos) << message;
    }
    const Reply made = api("POST", QStringLiteral("/admin/sponsorships"), hr, sponsorship("2026-01-01", "2028-01-31"));
    ASSERT_EQ(made.status, 201) << made.body.toStdString();
    // A change of one date is checked against the other kept.
    const QString one = QStringLiteral("/admin/sponsorships/") + seg(made.json["id"]);
    EXPECT_EQ(api("PATCH", one, hr, Json{{"visa_expires_on", "2026-01-15"}}).status, 422);
    EXPECT_EQ(api("PATCH", one, hr, Json{{"sponsorship_started_on", "2029-01-01"}}).status, 422);
    EXPECT_EQ(api("PATCH", one, hr, Json{{"visa_expires_on", "2027-01-15"}}).status, 200);
}

} // namespace TAVRIN_UNIT
} // namespace
} // namespace rotatest
