// Office-staff sign-in over loopback HTTP: the seeded organisation, staff-login, the custom-token sign-in,
// the session-token exchange, the refusals, and the forced password change.
#include "tests/server/cloud/backend_fixture.h"

#include "server/core/crypto.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"

#include <QFile>
#include <QFileInfo>

namespace {
namespace TAVRIN_UNIT {

using backendtest::Json;
using backendtest::Reply;

// The iteration count given to the rota server, to createOrganisation and to the hash made by hand
// in RefusedSignIns. Hashing cost grows with it, and these tests sign in many times.
constexpr int kRotaTestIterations = 1000;

// Reads the middle part of a token so that a test can look at its claims. The signature is not
// checked here; that is left to verifySession. A wrong number of parts or bad base64 gives a null
// Json, and text that is not JSON gives a discarded one, so is_object() is false for every failure
// and callers need only that one test.
Json rotaTestJwtPayload(const QString &token)
{
    const QStringList pieces = token.split(QLatin1Char('.'));
    // A signed token is header, payload and signature joined by dots. split keeps empty pieces, so
    // "a..c" still counts as three and is left to the decoding and parsing below.
    if (pieces.size() != 3)
        return Json();
    QByteArray bytes;
    if (!backend::crypto::fromBase64Url(pieces[1].toLatin1(), &bytes))
        return Json();
    // The last argument turns exceptions off, so malformed text comes back as a discarded value
    // instead of throwing out of the test.
    return Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
}

// Runs a rota server on the base fixture's backend and gives each test a fresh organisation, with
// the seeded administrator's name, password and organisation code already read back over HTTP as
// the organisation account.
class RotaSignInTest : public backendtest::BackendFixture
{
protected:
    // The base set-up comes first because the rota server is built on *m_backend. The credentials
    // are fetched rather than assumed, so the tests hold whatever password and code the seeding
    // chose.
    void SetUp() override
    {
        BackendFixture::SetUp();
        m_rota = std::make_unique<backend::rota::RotaServer>(*m_backend, kRotaTestIterations);
        m_owner = makeOrg(QStringLiteral("owner@example.org"));
        const Reply bootstrap = getDoc(m_owner.idToken, QStringLiteral("organizations/") + m_owner.uid
                                                            + QStringLiteral("/private/bootstrap"));
        // A fatal failure in SetUp makes googletest skip the test body but still run TearDown, so
        // no test goes on with empty credentials.
        ASSERT_EQ(bootstrap.status, 200) << bootstrap.body.toStdString();
        m_adminUser = fieldText(bootstrap.json, "seededAdminUsername");
        m_adminPassword = fieldText(bootstrap.json, "seededAdminPassword");
        const Reply org = getDoc(m_owner.idToken, QStringLiteral("organizations/") + m_owner.uid);
        ASSERT_EQ(org.status, 200) << org.body.toStdString();
        m_orgCode = fieldText(org.json, "orgCode");
    }

    // The rota server was constructed from a reference to the backend, so it is destroyed before
    // the base class's own teardown. reset() on a null pointer is harmless when SetUp stopped
    // early.
    void TearDown() override
    {
        m_rota.reset();
        BackendFixture::TearDown();
    }

    // Reads one string out of a document whose values are wrapped by type, as in {"fields":
    // {"orgCode": {"stringValue": "..."}}}. A missing document, field or stringValue gives an
    // empty string, so a caller that needs the field must check for that.
    static std::string fieldText(const Json &document, const char *key)
    {
        // The contains() checks have to come before the lookups: operator[] with an absent key on
        // a const Json is undefined, not a null value.
        if (!document.is_object() || !document.contains("fields") || !document["fields"].contains(key))
            return {};
        return document["fields"][key].value("stringValue", std::string());
    }

    // Hands back the reply unjudged, because the tests use it for refusals as much as for
    // successes. No token is sent; the three values are all that identifies the caller.
    Reply staffLogin(const std::string &code, const std::string &user, const std::string &password)
    {
        return postJson(QStringLiteral("/v1/ostrail/admin/auth/staff-login"),
                        Json{{"org_code", code}, {"username", user}, {"password", password}});
    }

    /// Signs in with a staff-login answer's custom token; gives the ID token.
    QString customSignIn(const Reply &login)
    {
        const Reply r = postJson(
            QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signInWithCustomToken?key=local"),
            Json{{"token", login.json.value("firebase_custom_token", std::string())}, {"returnSecureToken", true}});
        // EXPECT and not ASSERT, since googletest's fatal assertions only compile in functions
        // returning void. A failure is recorded and the caller goes on with an empty token, so a
        // test that depends on it should assert that it is not empty.
        EXPECT_EQ(r.status, 200) << r.body.toStdString();
        return QString::fromStdString(r.json.value("idToken", std::string()));
    }

    // The first two steps of the sign-in, staff-login and then the custom-token exchange, for
    // tests that need a staff ID token but are not about getting one. It works only while the
    // seeded password is still in force.
    QString adminIdToken()
    {
        const Reply login = staffLogin(m_orgCode, m_adminUser, m_adminPassword);
        EXPECT_EQ(login.status, 200) << login.body.toStdString();
        return customSignIn(login);
    }

    std::unique_ptr<backend::rota::RotaServer> m_rota;
    // The organisation account's own session. Its uid is also the organisation's id, which is why
    // it appears in document paths and in store calls.
    backendtest::Session m_owner;
    std::string m_adminUser, m_adminPassword, m_orgCode;
};

// Looks at what a new organisation is given. Only the user name is fixed; the password and code
// are checked by length and, for the code, by differing between two organisations.
TEST_F(RotaSignInTest, NewOrganisationIsSeededWithCodeAndOneTimeAdmin)
{
    EXPECT_EQ(m_adminUser, "admin");
    EXPECT_GE(m_adminPassword.size(), 12u);
    EXPECT_GE(m_orgCode.size(), 6u);
    // A second organisation gets a different code and password.
    const backendtest::Session other = makeOrg(QStringLiteral("other@example.org"));
    const Reply org = getDoc(other.idToken, QStringLiteral("organizations/") + other.uid);
    EXPECT_NE(fieldText(org.json, "orgCode"), m_orgCode);
    // The rota tables never hold the password itself.
    QFile file(backend::rota::RotaStore::databasePath(m_backend->dataDir()));
    // Without this stop an unopened file would read as empty, and the search below would succeed
    // without having looked at anything.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Searches the raw bytes of the database file, so the check does not depend on which table or
    // column might hold the password.
    EXPECT_FALSE(file.readAll().contains(QByteArray::fromStdString(m_adminPassword)));
}

// Creates the organisation directly in a data directory, with no server object at all, then opens
// a store on the same directory to find the code and the administrator.
TEST(RotaSeeding, OrganisationMadeWithoutAServerIsSeededToo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const backend::CreateOrgResult made = backend::createOrganisation(
        dir.path(), QStringLiteral("first@example.org"), QStringLiteral("correct-horse"), kRotaTestIterations);
    ASSERT_TRUE(made.ok) << made.error.toStdString();
    backend::rota::RotaStore store(dir.path(), QStringLiteral("rota-test"));
    EXPECT_TRUE(store.orgCodeFor(made.uid).has_value());
    const auto admin = store.staffByUsername(made.uid, QStringLiteral("admin"));
    // The optional must hold a row before the flags below are read through it.
    ASSERT_TRUE(admin.has_value());
    EXPECT_TRUE(admin->isAdmin && admin->mustChangePassword && admin->seeded);
}

// Follows one sign-in through its whole chain: staff-login gives a custom token, that gives an ID
// token, and that gives the session token. The session token is then checked as issued, altered by
// one character, and after its account is locked.
TEST_F(RotaSignInTest, FullFlowYieldsSessionTokenWithStaffClaims)
{
    // The code as typed in any case, with blanks around it, is the code shown.
    const std::string typed = " " + QString::fromStdString(m_orgCode).toLower().toStdString() + " ";
    EXPECT_EQ(staffLogin(typed, m_adminUser, m_adminPassword).status, 200);
    const Reply login = staffLogin(m_orgCode, m_adminUser, m_adminPassword);
    ASSERT_EQ(login.status, 200) << login.body.toStdString();
    // The default is false, so an answer that leaves the flag out fails here instead of passing.
    EXPECT_EQ(login.json.value("must_change_password", false), true);
    const QString idToken = customSignIn(login);
    // customSignIn reports its failures without stopping, so the test stops here before it sends
    // an empty token on.
    ASSERT_FALSE(idToken.isEmpty());

    // The staff ID token still addresses the organisation's documents.
    EXPECT_EQ(getDoc(idToken, QStringLiteral("organizations/") + m_owner.uid).status, 200);

    // The ID token travels in the body here. What comes back is a different token, and the admin
    // routes below accept only that one.
    const Reply session =
        postJson(QStringLiteral("/v1/ostrail/auth/firebase"), Json{{"id_token", idToken.toStdString()}});
    ASSERT_EQ(session.status, 200) << session.body.toStdString();
    const QString token = QString::fromStdString(session.json.value("token", std::string()));
    const Json claims = rotaTestJwtPayload(token);
    ASSERT_TRUE(claims.is_object());
    // Must hold before get<std::string>() below, which throws for any other JSON type.
    ASSERT_TRUE(claims["staffId"].is_string());
    EXPECT_EQ(claims["isAdmin"], true);
    EXPECT_EQ(claims["role"], "Admin");
    const QString staffId = QString::fromStdString(claims["staffId"].get<std::string>());
    EXPECT_FALSE(staffId.contains(QLatin1Char('_')));
    bool allDigits = false;
    // toLongLong sets the flag only if the whole text reads as a number: "12345" would fail the
    // check below and "12a" would pass. Digits too many for 64 bits also leave it false.
    staffId.toLongLong(&allDigits);
    EXPECT_FALSE(allDigits);

    // Admin routes take the session token and nothing else.
    backend::HttpRequest request;
    // verifySession is called directly with a request that carries nothing but this header, so it
    // must find the caller from the token and the server's own data.
    request.headers.append({"Authorization", "Bearer " + token.toLatin1()});
    const auto caller = m_rota->verifySession(request);
    ASSERT_TRUE(caller.has_value());
    EXPECT_EQ(caller->orgUid, m_owner.uid);
    EXPECT_EQ(caller->staffId, staffId);
    EXPECT_TRUE(caller->isAdmin);
    EXPECT_EQ(send("GET", QStringLiteral("/v1/ostrail/admin/office-staff")).status, 401);
    // The ID token is genuine and has just been exchanged successfully, yet as a bearer token on
    // this route it is answered like no token at all.
    EXPECT_EQ(send("GET", QStringLiteral("/v1/ostrail/admin/office-staff"), {},
                   {{"Authorization", "Bearer " + idToken.toLatin1()}})
                  .status,
              401);
    QString tampered = token;
    // Alters the last character but one. In unpadded base64url the final character can carry spare
    // bits that decoding drops, so changing it might leave the signature's bytes as they were.
    // Choosing B when the character is already A makes sure that the text does change.
    tampered[tampered.size() - 2] =
        tampered[tampered.size() - 2] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    // Assigned, not appended, so that the good header from before does not stay in the request
    // beside the altered one.
    request.headers = {{"Authorization", "Bearer " + tampered.toLatin1()}};
    EXPECT_FALSE(m_rota->verifySession(request).has_value());

    // The session key file is private to the owner.
    const QFileInfo key(m_backend->dataDir() + QStringLiteral("/rota_session.key"));
    // A missing file reports no permissions, so the mask test below would pass without this check.
    ASSERT_TRUE(key.exists());
    // Masks out the bits that must be clear and compares with an empty set; the owner's own bits
    // are not looked at.
    EXPECT_EQ(key.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
              QFileDevice::Permissions());

    // A locked account loses its session at once.
    m_rota->store().setLocked(m_owner.uid, staffId, true);
    // This is the same token that was accepted above, with signature and claims unchanged, so the
    // refusal must come from the account's present state and not from the token.
    request.headers = {{"Authorization", "Bearer " + token.toLatin1()}};
    EXPECT_FALSE(m_rota->verifySession(request).has_value());
}

// Runs staff-login through a table of refusals, comparing status, wording and the absence of a
// token, then tries two tokens that the session exchange must turn down.
TEST_F(RotaSignInTest, RefusedSignIns)
{
    // Both special accounts are written straight to the store from one row, which keeps its
    // organisation, role and password hash between the two inserts.
    backend::rota::OfficeStaffRow row;
    row.orgUid = m_owner.uid;
    row.passwordHash = backend::crypto::PasswordHash::make(QStringLiteral("pa55word!"), kRotaTestIterations);
    row.role = QStringLiteral("Staff");
    row.username = QStringLiteral("locked.user");
    row.locked = true;
    m_rota->store().addStaff(row);
    row.username = QStringLiteral("gone.user");
    // Cleared again so that the second account is refused for being removed and not for being
    // locked.
    row.locked = false;
    row.removed = true;
    m_rota->store().addStaff(row);

    // Shared by the wrong password, unknown user and removed account cases, so the answer does not
    // tell them apart.
    const std::string generic = "Invalid organisation code, user name or password.";
    struct Case
    {
        const char *name;
        std::string code, user, password;
        int status;
        std::string detail;
    };
    // The pairs matter as much as the rows. A locked account is named as locked only when the
    // password is right; with a wrong one it gets the generic 401. The lower-case code with a
    // wrong password gets the generic text and not the unknown-code text, which shows that the
    // code itself was matched.
    const std::vector<Case> cases = {
        {"wrong password", m_orgCode, m_adminUser, m_adminPassword + "x", 401, generic},
        {"unknown code", "NOSUCH", m_adminUser, m_adminPassword, 401,
         "No organisation has this code. Check the organisation code shown on your organisation's sign-in screen."},
        {"code in lower case, wrong password", QString::fromStdString(m_orgCode).toLower().toStdString(), m_adminUser,
         m_adminPassword + "x", 401, generic},
        {"unknown user", m_orgCode, "nobody", m_adminPassword, 401, generic},
        {"removed account", m_orgCode, "gone.user", "pa55word!", 401, generic},
        {"locked account", m_orgCode, "locked.user", "pa55word!", 403,
         "This account is locked. Please contact your administrator."},
        {"locked account, wrong password", m_orgCode, "locked.user", "nope", 401, generic},
        {"empty password", m_orgCode, m_adminUser, "", 400, "Organisation code, user name and password are required."},
    };
    for (const Case &c : cases) {
        const Reply r = staffLogin(c.code, c.user, c.password);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.json.value("detail", std::string()), c.detail) << c.name;
        EXPECT_FALSE(r.json.contains("firebase_custom_token")) << c.name;
    }

    // The exchange refuses tokens that are not a staff sign-in's.
    EXPECT_EQ(postJson(QStringLiteral("/v1/ostrail/auth/firebase"), Json{{"id_token", "not.a.token"}}).status, 401);
    // The owner's ID token is valid but belongs to the organisation account, not to office staff,
    // so it is forbidden with 403, where an unreadable token is unauthenticated with 401.
    EXPECT_EQ(
        postJson(QStringLiteral("/v1/ostrail/auth/firebase"), Json{{"id_token", m_owner.idToken.toStdString()}}).status,
        403);
}

// Reads the same paths with two tokens of one organisation. The owner's 200 on the bootstrap
// document shows that the staff token's 403 is about who asks and not about a missing document.
TEST_F(RotaSignInTest, OnlyTheOrganisationAccountReadsItsPrivateDocuments)
{
    // An office-staff sign-in carries the organisation's uid, yet the seeded admin's one-time password
    // stays the organisation account's alone.
    const QString staffToken = adminIdToken();
    const QString org = QStringLiteral("organizations/") + m_owner.uid;
    EXPECT_EQ(getDoc(staffToken, org).status, 200);
    EXPECT_EQ(getDoc(staffToken, org + QStringLiteral("/private/bootstrap")).status, 403);
    EXPECT_EQ(getDoc(m_owner.idToken, org + QStringLiteral("/private/bootstrap")).status, 200);
}

// The order counts: every refusal is tried while the one-time password still works, because the
// one successful change ends it. The same ID token is used for all the staff calls.
TEST_F(RotaSignInTest, ChangeOwnPasswordClearsFlagAndBootstrapPassword)
{
    const QString idToken = adminIdToken();
    const Reply wrong = call(QStringLiteral("changeOwnPassword"),
                             Json{{"currentPassword", "not-it"}, {"newPassword", "N3w-password"}}, idToken);
    EXPECT_EQ(wrong.errorStatus(), "PERMISSION_DENIED");
    // The current password given is the right one, so only the kind of account behind the token
    // can cause this refusal.
    const Reply owner =
        call(QStringLiteral("changeOwnPassword"),
             Json{{"currentPassword", m_adminPassword}, {"newPassword", "N3w-password"}}, m_owner.idToken);
    EXPECT_EQ(owner.errorStatus(), "PERMISSION_DENIED");
    // The organisation account's rule: at least 6 characters.
    const Reply tooShort = call(QStringLiteral("changeOwnPassword"),
                                Json{{"currentPassword", m_adminPassword}, {"newPassword", "12345"}}, idToken);
    EXPECT_EQ(tooShort.errorStatus(), "INVALID_ARGUMENT");
    // The refused password must not have been stored: signing in with it still fails.
    EXPECT_EQ(staffLogin(m_orgCode, m_adminUser, "12345").status, 401);
    // The one-time password again is no change: refused, and the change is still demanded.
    const Reply same = call(QStringLiteral("changeOwnPassword"),
                            Json{{"currentPassword", m_adminPassword}, {"newPassword", m_adminPassword}}, idToken);
    EXPECT_EQ(same.errorStatus(), "INVALID_ARGUMENT");
    // Too short and unchanged share the status INVALID_ARGUMENT, so the message is what shows
    // which rule refused the call.
    EXPECT_EQ(same.json.at("error").value("message", std::string()),
              "The new password must differ from the current one.")
        << same.body.toStdString();
    EXPECT_EQ(staffLogin(m_orgCode, m_adminUser, m_adminPassword).json.value("must_change_password", false), true);

    const Reply changed = call(QStringLiteral("changeOwnPassword"),
                               Json{{"currentPassword", m_adminPassword}, {"newPassword", "N3w-password"}}, idToken);
    ASSERT_EQ(changed.status, 200) << changed.body.toStdString();

    // Only the password field leaves the bootstrap document; the document itself and the user name
    // stay readable by the owner.
    const Reply bootstrap =
        getDoc(m_owner.idToken, QStringLiteral("organizations/") + m_owner.uid + QStringLiteral("/private/bootstrap"));
    EXPECT_EQ(fieldText(bootstrap.json, "seededAdminUsername"), "admin");
    EXPECT_FALSE(bootstrap.json["fields"].contains("seededAdminPassword")) << bootstrap.body.toStdString();

    EXPECT_EQ(staffLogin(m_orgCode, m_adminUser, m_adminPassword).status, 401);
    const Reply again = staffLogin(m_orgCode, m_adminUser, "N3w-password");
    ASSERT_EQ(again.status, 200) << again.body.toStdString();
    // The default is true here, the reverse of the earlier checks, so that a missing flag again
    // fails the test.
    EXPECT_EQ(again.json.value("must_change_password", true), false);
}

} // namespace TAVRIN_UNIT
} // namespace
