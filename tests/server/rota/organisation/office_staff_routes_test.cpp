// The office-staff account routes: the account life cycle as the admin settings drive it, the refusals
// with their details, the guards that keep an organisation from losing its last admin, and where the
// passwords go.
#include "tests/server/rota/rota_routes_fixture.h"

#include <QFile>

namespace {
namespace TAVRIN_UNIT {

using rotatest::Json;
using rotatest::Reply;

// Each test talks to the routes over HTTP through api and staffLogin, acting as the seeded admin
// whose session is m_org.token, and judges a change by reading the account list back or by trying
// a sign-in. A sign-in is the only proof used for passwords, since no reply carries one. Where a
// rule depends on who is asking, a test makes a second admin called deputy and sends the request
// with that session instead. Accounts made by a test add to the seeded one, so expected list sizes
// count it too.
class OfficeStaffRoutesTest : public rotatest::RotaRoutesFixture
{
protected:
    // Asks the server afresh on each call, so a caller sees the state after its last change. It
    // needs m_org.token to be the session of an account that is still an admin.
    Reply listAccounts() { return api("GET", QStringLiteral("/admin/office-staff"), m_org.token); }

    // Returns a copy, or a null Json when no row has the name, so a test can check absence with
    // is_null. Indexing that null result by key and reading a string from it throws, which ends
    // the test if the account is missing.
    Json accountNamed(const std::string &username)
    {
        // The reply is a temporary, but the loop binds to its json data member, which keeps the
        // whole reply alive until the loop ends. Going through a function that returns a reference
        // would not.
        for (const Json &row : listAccounts().json)
            if (row["username"] == username)
                return row;
        return Json();
    }
};

// The steps build on one another: the same account is made, renamed, given a new password and
// deleted, so each sign-in below depends on the name and password left by the step before.
TEST_F(OfficeStaffRoutesTest, AccountLifeCycle)
{
    // The name is sent with spaces on both sides and is expected back as "jo.bloggs", so the
    // server trims it before storing. A null display_name is accepted as no name.
    const Reply created = api("POST", QStringLiteral("/admin/office-staff"), m_org.token,
                              Json{{"username", "  jo.bloggs "},
                                   {"password", "first-Pass1"},
                                   {"role", "Coordinator"},
                                   {"display_name", nullptr},
                                   {"is_admin", false},
                                   {"can_view_sensitive_hr", true}});
    // Stops here on a failure, because reading the id as a string from an error body would throw
    // and hide the server's message.
    ASSERT_EQ(created.status, 201) << created.body.toStdString();
    const std::string id = created.json["id"];
    // Compares the whole object, so an added key fails the test as well as a wrong value; a
    // password echoed in the reply would be caught here. must_change_password was not sent and is
    // set by the server.
    EXPECT_EQ(created.json, (Json{{"id", id},
                                  {"username", "jo.bloggs"},
                                  {"role", "Coordinator"},
                                  {"is_admin", false},
                                  {"display_name", nullptr},
                                  {"must_change_password", true},
                                  {"can_view_sensitive_hr", true}}));
    // An id has no underscore and, by the next check, at least one character that is not a digit,
    // so it cannot be read as a plain number.
    EXPECT_EQ(id.find('_'), std::string::npos);
    EXPECT_NE(id.find_first_not_of("0123456789"), std::string::npos);

    // Listed after the seeded admin, in the order made.
    const Reply list = listAccounts();
    ASSERT_EQ(list.status, 200);
    ASSERT_EQ(list.json.size(), 2u);
    EXPECT_EQ(list.json[0]["username"], "admin");
    // The list row and the creation reply must have the same shape and values, so a client can use
    // either.
    EXPECT_EQ(list.json[1], created.json);

    // The new account signs in and is asked to change the password an admin chose for it.
    const Reply login = staffLogin(m_org.orgCode, "jo.bloggs", "first-Pass1");
    ASSERT_EQ(login.status, 200) << login.body.toStdString();
    EXPECT_EQ(login.json["must_change_password"], true);

    // An update without a password keeps it; display_name untouched when not sent.
    const Reply renamed =
        api("PATCH", QStringLiteral("/admin/office-staff/") + seg(id), m_org.token,
            Json{{"username", "jo"}, {"role", "Lead"}, {"is_admin", true}, {"can_view_sensitive_hr", false}});
    ASSERT_EQ(renamed.status, 200) << renamed.body.toStdString();
    EXPECT_EQ(renamed.json["username"], "jo");
    EXPECT_EQ(renamed.json["role"], "Lead");
    EXPECT_EQ(renamed.json["is_admin"], true);
    EXPECT_EQ(renamed.json["can_view_sensitive_hr"], false);
    // The old password with the new name signs in, which shows the rename left the password alone;
    // the old name stops working at once.
    EXPECT_EQ(staffLogin(m_org.orgCode, "jo", "first-Pass1").status, 200);
    EXPECT_EQ(staffLogin(m_org.orgCode, "jo.bloggs", "first-Pass1").status, 401);

    // A new password from an admin replaces the old one and must be changed again.
    const Reply reset = api("PATCH", QStringLiteral("/admin/office-staff/") + seg(id), m_org.token,
                            Json{{"username", "jo"},
                                 {"password", "second-Pass2"},
                                 {"role", "Lead"},
                                 {"is_admin", true},
                                 {"can_view_sensitive_hr", false}});
    ASSERT_EQ(reset.status, 200);
    EXPECT_EQ(reset.json["must_change_password"], true);
    // The replaced password is tried under the current name, so the 401 can come only from the
    // password.
    EXPECT_EQ(staffLogin(m_org.orgCode, "jo", "first-Pass1").status, 401);
    EXPECT_EQ(staffLogin(m_org.orgCode, "jo", "second-Pass2").status, 200);

    // Deleted: gone from the list, the sign-in and the open session; the name can be given again.
    const QString joSession = sessionToken(m_org.orgCode, "jo", "second-Pass2");
    // The session has to be opened before the deletion, since the check further down is that a
    // token already handed out stops working.
    ASSERT_FALSE(joSession.isEmpty());
    const Reply deleted = api("DELETE", QStringLiteral("/admin/office-staff/") + seg(id), m_org.token);
    EXPECT_EQ(deleted.status, 204);
    EXPECT_TRUE(accountNamed("jo").is_null());
    const Reply gone = staffLogin(m_org.orgCode, "jo", "second-Pass2");
    EXPECT_EQ(gone.status, 401);
    // The refusal does not say that the account is gone: the wording covers a wrong code, name or
    // password alike.
    EXPECT_EQ(gone.json["detail"], "Invalid organisation code, user name or password.");
    // The token was valid a moment ago and jo was an admin, so 401 here means the session ended
    // with the account; a mere lack of rights would not show that.
    EXPECT_EQ(api("GET", QStringLiteral("/admin/staff"), joSession).status, 401);
    // A second deletion of the same id finds nothing and answers 404, not 204.
    EXPECT_EQ(api("DELETE", QStringLiteral("/admin/office-staff/") + seg(id), m_org.token).status, 404);
    // Reuses the name with a third password, which the search of the database file below also
    // looks for.
    addAccount(m_org, "jo", "third-Pass3", false);

    // No password, chosen or seeded, is in the rota tables.
    QFile file(backend::rota::RotaStore::databasePath(m_backend->dataDir()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Searches the raw bytes and not the tables, so a password would be found in whatever column
    // it was written to.
    const QByteArray bytes = file.readAll();
    for (const char *password : {"first-Pass1", "second-Pass2", "third-Pass3"})
        EXPECT_FALSE(bytes.contains(password)) << password;
}

// Runs one table of bad requests against two existing accounts: "taken" supplies the name to
// collide with, and "editable" is the target of the updates.
TEST_F(OfficeStaffRoutesTest, RefusedChangesNameTheirReason)
{
    addAccount(m_org, "taken", "taken-pass-1", false);
    const std::string id = addAccount(m_org, "editable", "edit-pass-1", false);
    const QString create = QStringLiteral("/admin/office-staff");
    const QString update = QStringLiteral("/admin/office-staff/") + seg(id);
    struct Case
    {
        const char *name;
        const char *method;
        QString path;
        Json body;
        int status;
        std::string detail;
    };
    const Json valid = Json{{"username", "new.one"}, {"password", "pw-123456"}, {"role", "Staff"}, {"is_admin", false}};
    // Copies the valid body and replaces one key, so each creation case differs from an accepted
    // request in that key alone and the refusal can be put down to it.
    const auto with = [&](const char *key, const Json &value) {
        Json b = valid;
        b[key] = value;
        return b;
    };
    // Lengths sit one step outside the limit: 5 characters against a minimum of 6, 65 against 64,
    // 101 against 100. The name with a NUL is built with an explicit length of 7, because a plain
    // C string would end at "ann" and pass as a good name. The updates send one key each, so the
    // check has to work on a partial body.
    const std::vector<Case> cases = {
        {"empty user name", "POST", create, with("username", ""), 400, "A username is required."},
        {"blank user name", "POST", create, with("username", "   "), 400, "A username is required."},
        {"no user name", "POST", create, Json{{"password", "pw"}, {"role", "Staff"}}, 400, "A username is required."},
        {"empty password", "POST", create, with("password", ""), 400, "A password is required."},
        {"password of 5 characters", "POST", create, with("password", "12345"), 400,
         "A password must be at least 6 characters long."},
        {"user name with NUL", "POST", create, with("username", std::string("ann\0lee", 7)), 400,
         "A username can hold only printable characters."},
        {"user name with a control character", "POST", create, with("username", "ann\x1b[2Jlee"), 400,
         "A username can hold only printable characters."},
        {"user name with a line break", "POST", create, with("username", "ann\nlee"), 400,
         "A username can hold only printable characters."},
        {"user name of 65 characters", "POST", create, with("username", std::string(65, 'a')), 400,
         "A username must be at most 64 characters long."},
        {"role of 101 characters", "POST", create, with("role", std::string(101, 'r')), 400,
         "A role must be at most 100 characters long."},
        {"display name with a control character", "POST", create, with("display_name", "Ann\x07"), 400,
         "A display name can hold only printable characters."},
        {"rename to a control character", "PATCH", update, Json{{"username", "\x01"}}, 400,
         "A username can hold only printable characters."},
        {"new password of 1 character", "PATCH", update, Json{{"password", "x"}}, 400,
         "A password must be at least 6 characters long."},
        {"blank role", "POST", create, with("role", "  "), 400, "A role is required."},
        {"taken user name", "POST", create, with("username", "taken"), 409,
         "An account with the username \"taken\" already exists."},
        {"flag of the wrong type", "POST", create, with("is_admin", "true"), 400,
         "\"is_admin\" must be true or false."},
        {"not an object", "POST", create, Json::array({1}), 400, "The request body must be a JSON object."},
        {"rename onto a taken name", "PATCH", update, Json{{"username", "taken"}}, 409,
         "An account with the username \"taken\" already exists."},
        {"empty new password", "PATCH", update, Json{{"password", ""}}, 400, "A password is required."},
        {"unknown account", "PATCH", QStringLiteral("/admin/office-staff/nosuchid"), Json{{"role", "Staff"}}, 404,
         "Office staff account not found."},
        {"wrong verb", "PUT", update, valid, 405, "Method not allowed."},
    };
    for (const Case &c : cases) {
        const Reply r = api(c.method, c.path, m_org.token, c.body);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body.toStdString();
        // A reply without a detail yields an empty string, which fails the comparison instead of
        // throwing.
        EXPECT_EQ(r.json.value("detail", std::string()), c.detail) << c.name;
    }
    // None of them changed anything.
    EXPECT_EQ(listAccounts().json.size(), 3u);
    // Name and password still work together, so neither the refused renames nor the refused
    // password changes were partly applied.
    EXPECT_EQ(staffLogin(m_org.orgCode, "editable", "edit-pass-1").status, 200);
}

// The order matters: the rules are tried first with one admin, then with two, then with the first
// admin demoted, and each stage relies on the one before.
TEST_F(OfficeStaffRoutesTest, OrganisationKeepsAnAdminAndNobodyDeletesThemselves)
{
    const std::string adminId = accountNamed("admin")["id"];
    const QString self = QStringLiteral("/admin/office-staff/") + seg(adminId);
    const std::string lastAdmin = "This is the organisation's only admin account. Make another account an admin first.";

    // Both rules would refuse this request, as the account is the caller's own and also the last
    // admin. The detail shows that the rule on one's own account answers first.
    EXPECT_EQ(api("DELETE", self, m_org.token).json.value("detail", std::string()),
              "You cannot delete the account you are signed in with.");
    const Reply demote = api("PATCH", self, m_org.token, Json{{"is_admin", false}});
    EXPECT_EQ(demote.status, 409);
    EXPECT_EQ(demote.json.value("detail", std::string()), lastAdmin);
    EXPECT_TRUE(accountNamed("admin")["is_admin"].get<bool>());

    // With a second admin the first may step down, and the second may then not be removed.
    const std::string deputyId = addAccount(m_org, "deputy", "deputy-pass-1", true);
    // This succeeds with the same body that was refused above; the only difference is that deputy
    // is now an admin too. From here on m_org.token belongs to an account without admin rights.
    EXPECT_EQ(api("PATCH", self, m_org.token, Json{{"is_admin", false}}).status, 200);
    const QString deputy = sessionToken(m_org.orgCode, "deputy", "deputy-pass-1");
    ASSERT_FALSE(deputy.isEmpty());
    // The deputy is now the one admin left, so the rule protects whichever account holds that
    // place and not just the seeded one.
    EXPECT_EQ(
        api("PATCH", QStringLiteral("/admin/office-staff/") + seg(deputyId), deputy, Json{{"is_admin", false}}).status,
        409);
    // Deletion is allowed here because the target is neither the caller nor an admin any more.
    EXPECT_EQ(api("DELETE", self, deputy).status, 204);
}

// The password made for the first admin is kept in a document the owner can read. Once another
// admin sets a new one, the stored copy must go, as it no longer opens the account.
TEST_F(OfficeStaffRoutesTest, ResettingTheSeededAdminSpendsTheBootstrapPassword)
{
    const QString bootstrap = QStringLiteral("organizations/") + m_org.owner.uid + QStringLiteral("/private/bootstrap");
    // The password must be there to begin with, otherwise the check that it is gone afterwards
    // would pass without proving anything.
    ASSERT_FALSE(docText(getDoc(m_org.owner.idToken, bootstrap).json, "seededAdminPassword").empty());
    addAccount(m_org, "deputy", "deputy-pass-1", true);
    const QString deputy = sessionToken(m_org.orgCode, "deputy", "deputy-pass-1");
    const std::string adminId = accountNamed("admin")["id"];

    const Reply reset =
        api("PATCH", QStringLiteral("/admin/office-staff/") + seg(adminId), deputy,
            Json{{"username", "admin"}, {"password", "Fresh-pass-9"}, {"role", "Admin"}, {"is_admin", true}});
    ASSERT_EQ(reset.status, 200) << reset.body.toStdString();
    const Reply doc = getDoc(m_org.owner.idToken, bootstrap);
    EXPECT_EQ(docText(doc.json, "seededAdminUsername"), "admin");
    // The field itself is removed, not blanked, while the user name beside it stays.
    EXPECT_FALSE(doc.json["fields"].contains("seededAdminPassword")) << doc.body.toStdString();
    EXPECT_EQ(staffLogin(m_org.orgCode, "admin", m_org.adminPassword).status, 401);
    EXPECT_EQ(staffLogin(m_org.orgCode, "admin", "Fresh-pass-9").status, 200);
}

} // namespace TAVRIN_UNIT
} // namespace
