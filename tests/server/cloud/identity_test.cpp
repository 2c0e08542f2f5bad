// Accounts over real loopback HTTP: sign-in and its protocol errors, tokens, refresh, custom tokens,
// lookup, delete and password-reset requests.
#include "tests/server/cloud/backend_fixture.h"

#include "server/core/crypto.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <sys/stat.h>

namespace backendtest {
namespace {
namespace TAVRIN_UNIT {

// Drives sign-in, token refresh, lookup, deletion and reset requests over HTTP, and calls the
// backend directly to disable accounts, mint custom tokens or work on a data folder. A test
// usually takes a session from makeOrg, changes the account, the clock or the token text, and then
// checks how the routes judge the same token. Expiry is tested by moving m_clockMicros, not by
// waiting. This prefix ends in a colon, so a method name such as "lookup" is appended to it
// directly.
const QString kAccounts = QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:");

class IdentityTest : public BackendFixture
{
protected:
    // Splits the token into header, payload and signature and decodes only the middle part; the
    // signature is not checked here. parts.value(1) yields an empty array when there are too few
    // parts, and the parser is told not to throw, so a bad token shows up as failed expectations
    // rather than a crash.
    Json claimsOf(const QString &token)
    {
        const QList<QByteArray> parts = token.toLatin1().split('.');
        EXPECT_EQ(parts.size(), 3);
        QByteArray payload;
        EXPECT_TRUE(backend::crypto::fromBase64Url(parts.value(1), &payload));
        return Json::parse(payload.constData(), payload.constData() + payload.size(), nullptr, false);
    }
    Reply lookup(const QString &idToken)
    {
        return postJson(kAccounts + QStringLiteral("lookup?key=local"), Json{{"idToken", idToken.toStdString()}});
    }
    // Takes the form body as raw bytes so that tests can leave out or spoil parameters. Callers
    // must percent-encode token values themselves.
    Reply refresh(const QByteArray &formBody)
    {
        return send("POST", QStringLiteral("/securetoken.googleapis.com/v1/token?key=local"), formBody,
                    {{"Content-Type", "application/x-www-form-urlencoded"}});
    }
};

// Follows one account through sign-in, a look inside its token, a lookup and a refresh.
TEST_F(IdentityTest, PasswordSignInIssuesAVerifiableOneHourIdTokenAndAWorkingRefreshToken)
{
    // Registered in mixed case and signed in with in lower case: both must reach the same account,
    // and replies show the lower-case form.
    const Session org = makeOrg(QStringLiteral("Owner@Example.org"));
    const Reply r = signIn(QStringLiteral("owner@example.org"), QStringLiteral("correct-horse"));
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.json["localId"], org.uid.toStdString());
    EXPECT_EQ(r.json["email"], "owner@example.org");
    // The lifetime is a string in the replies, while the token's own exp and iat are numbers whose
    // difference is the same 3600 seconds.
    EXPECT_EQ(r.json["expiresIn"], "3600");
    EXPECT_EQ(r.json["registered"], true);

    const Json claims = claimsOf(org.idToken);
    EXPECT_EQ(claims["sub"], org.uid.toStdString());
    EXPECT_EQ(claims["aud"], m_backend->projectId().toStdString());
    EXPECT_EQ(claims["iss"], "https://securetoken.google.com/" + m_backend->projectId().toStdString());
    EXPECT_EQ(claims["exp"].get<qint64>() - claims["iat"].get<qint64>(), 3600);
    EXPECT_EQ(claims["firebase"]["sign_in_provider"], "password");

    const Reply info = lookup(org.idToken);
    ASSERT_EQ(info.status, 200);
    EXPECT_EQ(info.json["users"][0]["localId"], org.uid.toStdString());
    EXPECT_EQ(info.json["users"][0]["email"], "owner@example.org");

    // The clock counts microseconds, so this moves it 30 seconds on, well within the hour, before
    // the refresh.
    m_clockMicros += 30 * 1000000LL;
    // Percent-encoding matters because characters such as "+" and "&" have their own meaning in a
    // form body and would change the token.
    const Reply fresh = refresh("grant_type=refresh_token&refresh_token=" + QUrl::toPercentEncoding(org.refreshToken));
    ASSERT_EQ(fresh.status, 200) << fresh.body.toStdString();
    EXPECT_EQ(fresh.json["user_id"], org.uid.toStdString());
    EXPECT_EQ(fresh.json["expires_in"], "3600");
    EXPECT_EQ(fresh.json["token_type"], "Bearer");
    // The refreshed token is put to use at once, as a well-formed reply alone would not prove that
    // the server accepts it.
    EXPECT_EQ(lookup(QString::fromStdString(fresh.json["id_token"].get<std::string>())).status, 200);
}

TEST_F(IdentityTest, SignInFailuresGiveTheProtocolsOwnCodes)
{
    const Session org = makeOrg(QStringLiteral("owner@example.org"));
    makeOrg(QStringLiteral("off@example.org"));
    // Creating returns the account's uid, which is passed straight on to disable it. The sign-in
    // below uses this account's right password, so its refusal can only come from the disabled
    // state.
    m_backend->setAccountDisabled(
        m_backend->createOrganisationAccount(QStringLiteral("gone@example.org"), QStringLiteral("secret-1")), true);
    struct Case
    {
        const char *email;
        const char *password;
        const char *code;
    };
    // Each row has one thing wrong. An empty password for an existing address must give
    // MISSING_PASSWORD and not INVALID_PASSWORD, so missing input is told apart from wrong input.
    const Case cases[] = {
        {"owner@example.org", "wrong-horse", "INVALID_PASSWORD"},
        {"nobody@example.org", "correct-horse", "EMAIL_NOT_FOUND"},
        {"gone@example.org", "secret-1", "USER_DISABLED"},
        {"owner@example.org", "", "MISSING_PASSWORD"},
        {"", "correct-horse", "MISSING_EMAIL"},
        {"not-an-address", "correct-horse", "INVALID_EMAIL"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        const Reply r = signIn(QString::fromLatin1(c.email), QString::fromLatin1(c.password));
        EXPECT_EQ(r.status, 400);
        EXPECT_EQ(r.errorMessage(), c.code);
        // The error appears in several places of one reply: the HTTP status, the numeric code
        // inside the body, and the message both at the top and in the first entry of the errors
        // list.
        EXPECT_EQ(r.json["error"]["code"], 400);
        EXPECT_EQ(r.json["error"]["errors"][0]["message"], c.code);
    }
    // A disabled account's refresh token stops working too.
    m_backend->setAccountDisabled(org.uid, true);
    EXPECT_EQ(
        refresh("grant_type=refresh_token&refresh_token=" + QUrl::toPercentEncoding(org.refreshToken)).errorMessage(),
        "USER_DISABLED");
    // The ID token is still within its hour and correctly signed, so the refusal shows that the
    // account's state is looked up as well.
    EXPECT_EQ(lookup(org.idToken).errorMessage(), "USER_DISABLED");
}

// Tries tokens that are broken in different ways on both a lookup and a document read, then lets a
// good one expire.
TEST_F(IdentityTest, MalformedForgedAndExpiredIdTokensAreRefused)
{
    const Session org = makeOrg(QStringLiteral("owner@example.org"));
    QList<QByteArray> parts = org.idToken.toLatin1().split('.');
    QByteArray payload;
    ASSERT_TRUE(backend::crypto::fromBase64Url(parts[1], &payload));
    // Changes the uid inside the payload but keeps the old signature, which covers the earlier
    // text and so no longer matches.
    payload.replace(org.uid.toLatin1(), "someone-else");
    const QString forged = QString::fromLatin1(parts[0] + '.' + backend::crypto::base64Url(payload) + '.' + parts[2]);
    // The trailing dot keeps the three-part form with an empty signature, so the token cannot be
    // refused merely for its number of parts.
    const QString unsignedToken = QString::fromLatin1(parts[0] + '.' + parts[1] + '.');

    for (const QString &bad : {QStringLiteral("not-a-token"), forged, unsignedToken}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_EQ(lookup(bad).errorMessage(), "INVALID_ID_TOKEN");
        const Reply doc = getDoc(bad, QStringLiteral("organizations/") + org.uid);
        // The two services word the same refusal differently: a lookup names INVALID_ID_TOKEN,
        // while the document route answers 401 with UNAUTHENTICATED.
        EXPECT_EQ(doc.status, 401);
        EXPECT_EQ(doc.errorStatus(), "UNAUTHENTICATED");
    }

    // One second past the 3600-second lifetime. The LL suffix is needed because 3,601,000,000 does
    // not fit in a 32-bit int.
    m_clockMicros += 3601 * 1000000LL;
    EXPECT_EQ(lookup(org.idToken).errorMessage(), "INVALID_ID_TOKEN");
    EXPECT_EQ(getDoc(org.idToken, QStringLiteral("organizations/") + org.uid).status, 401);
}

// Sends one token again and again while the account and the clock change around it, so an answer
// remembered from an earlier request would show up as a wrong status.
TEST_F(IdentityTest, ATokenSentBeforeIsCheckedAgainstItsAccountAndTheClockEveryTime)
{
    const Session org = makeOrg(QStringLiteral("owner@example.org"));
    // The document is not there: a caller the routes accept is told so (404), one they refuse gets 401.
    const QString path = QStringLiteral("organizations/") + org.uid + QStringLiteral("/private/none");
    ASSERT_EQ(getDoc(org.idToken, path).status, 404);
    // Repeated on purpose: from here on the server has already accepted this exact token.
    ASSERT_EQ(getDoc(org.idToken, path).status, 404);
    // Nothing about the token changes, only the account, yet the next request must be refused.
    m_backend->setAccountDisabled(org.uid, true);
    EXPECT_EQ(getDoc(org.idToken, path).status, 401);
    EXPECT_EQ(lookup(org.idToken).errorMessage(), "USER_DISABLED");
    m_backend->setAccountDisabled(org.uid, false);
    // Disabling does not spoil the token for good; once the account is enabled again the same
    // token is accepted.
    EXPECT_EQ(getDoc(org.idToken, path).status, 404);
    EXPECT_EQ(lookup(org.idToken).status, 200);
    m_clockMicros += 3601 * 1000000LL;
    EXPECT_EQ(getDoc(org.idToken, path).status, 401);
    EXPECT_EQ(lookup(org.idToken).errorMessage(), "INVALID_ID_TOKEN");
    // Takes the clock back inside the token's hour, so that the check below fails for the altered
    // text alone and not for expiry.
    m_clockMicros -= 3601 * 1000000LL;
    // A token changed by one character is not taken for the one seen before.
    QString altered = org.idToken;
    // Swaps the second-last character, because the last one of a base64url text can carry unused
    // bits and might decode to the same bytes. Choosing B for an A, and A for anything else,
    // guarantees a real change.
    altered[altered.size() - 2] = altered[altered.size() - 2] == u'A' ? u'B' : u'A';
    // The genuine token goes first, so the altered one arrives just after its near twin was
    // accepted.
    EXPECT_EQ(getDoc(org.idToken, path).status, 404);
    EXPECT_EQ(getDoc(altered, path).status, 401);
}

TEST_F(IdentityTest, RefreshRefusesBadGrants)
{
    const Session org = makeOrg(QStringLiteral("owner@example.org"));
    // The refresh token "x" is invalid too, so this also shows that the grant type is reported
    // first.
    EXPECT_EQ(refresh("grant_type=password&refresh_token=x").errorMessage(), "INVALID_GRANT_TYPE");
    EXPECT_EQ(refresh("grant_type=refresh_token").errorMessage(), "MISSING_REFRESH_TOKEN");
    // Adds one character to a working token, which makes it well-filled but unknown, unlike the
    // missing parameter in the line above.
    EXPECT_EQ(refresh("grant_type=refresh_token&refresh_token=" + QUrl::toPercentEncoding(org.refreshToken + u'x'))
                  .errorMessage(),
              "INVALID_REFRESH_TOKEN");
    // The JSON form of the same request is accepted.
    const Reply json =
        postJson(QStringLiteral("/securetoken.googleapis.com/v1/token?key=local"),
                 Json{{"grant_type", "refresh_token"}, {"refresh_token", org.refreshToken.toStdString()}});
    EXPECT_EQ(json.status, 200);
}

// A custom token stands for a staff member who acts under the organisation's uid, with extra
// claims telling who it is.
TEST_F(IdentityTest, CustomTokenSignInCarriesTheOrganisationUidAndStaffClaims)
{
    const Session org = makeOrg(QStringLiteral("owner@example.org"));
    // The claims include a "sub" of their own. The resulting ID token must still carry the
    // organisation's uid there, while staffId and isAdmin pass through.
    const QString custom = m_backend->mintCustomToken(org.uid, {{QStringLiteral("staffId"), QStringLiteral("st1")},
                                                                {QStringLiteral("isAdmin"), true},
                                                                {QStringLiteral("sub"), QStringLiteral("spoofed")}});
    const Reply r = postJson(kAccounts + QStringLiteral("signInWithCustomToken?key=local"),
                             Json{{"token", custom.toStdString()}, {"returnSecureToken", true}});
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
    // The uid belongs to an account that already exists, so signing in with the custom token does
    // not count as creating a user.
    EXPECT_EQ(r.json["isNewUser"], false);
    const QString idToken = QString::fromStdString(r.json["idToken"].get<std::string>());
    const Json claims = claimsOf(idToken);
    EXPECT_EQ(claims["sub"], org.uid.toStdString());
    EXPECT_EQ(claims["staffId"], "st1");
    EXPECT_EQ(claims["isAdmin"], true);
    EXPECT_EQ(claims["firebase"]["sign_in_provider"], "custom");

    // The staff session reaches the organisation's own documents.
    const Reply write = commit(idToken, Json::array({setWrite(QStringLiteral("organizations/") + org.uid,
                                                              {{"name", str(QStringLiteral("Care Co"))}})}));
    EXPECT_EQ(write.status, 200) << write.body.toStdString();

    // A refreshed token keeps the staff claims.
    const Reply fresh = postJson(QStringLiteral("/securetoken.googleapis.com/v1/token?key=local"),
                                 Json{{"grant_type", "refresh_token"}, {"refresh_token", r.json["refreshToken"]}});
    ASSERT_EQ(fresh.status, 200);
    // The refresh request holds nothing but the grant type and the refresh token, so the staff
    // claims have to be recovered from what the server ties to that token.
    EXPECT_EQ(claimsOf(QString::fromStdString(fresh.json["id_token"].get<std::string>()))["staffId"], "st1");

    // An ID token is not a custom token, and a tampered custom token fails its signature.
    for (const QString &bad : {org.idToken, custom.left(custom.size() - 2), QStringLiteral("{\"uid\":\"x\"}")}) {
        const Reply refused =
            postJson(kAccounts + QStringLiteral("signInWithCustomToken?key=local"), Json{{"token", bad.toStdString()}});
        // The third input is plain JSON and no token at all; it gets the same code as the other
        // two.
        EXPECT_EQ(refused.errorMessage(), "INVALID_CUSTOM_TOKEN");
    }
}

// Requests a reset over HTTP, then stops the backend and reads its database and key file directly.
TEST_F(IdentityTest, PasswordResetIsRecordedWithoutSendingAndUnknownAddressesAreReported)
{
    const Session org = makeOrg(QStringLiteral("owner@example.org"));
    const Reply r = postJson(kAccounts + QStringLiteral("sendOobCode?key=local"),
                             Json{{"requestType", "PASSWORD_RESET"}, {"email", "OWNER@example.org"}});
    ASSERT_EQ(r.status, 200);
    // The request gave the address in capitals, and the reply returns it in lower case.
    EXPECT_EQ(r.json["email"], "owner@example.org");
    EXPECT_EQ(postJson(kAccounts + QStringLiteral("sendOobCode?key=local"),
                       Json{{"requestType", "PASSWORD_RESET"}, {"email", "nobody@example.org"}})
                  .errorMessage(),
              "EMAIL_NOT_FOUND");

    // The backend is stopped first so that the file is read while the server does not have it
    // open.
    stopBackend();
    {
        // Uses a connection name of its own to stay apart from others in the process. The
        // enclosing block matters: Qt wants the database handle and its queries destroyed before
        // removeDatabase is called on that name.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("identity-test"));
        db.setDatabaseName(m_dir->filePath(QStringLiteral("data/backend.sqlite")));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM password_reset_requests WHERE uid = ?"));
        q.addBindValue(org.uid);
        // exec only runs the statement; next must also succeed before value can be read, and a
        // COUNT query gives exactly one row.
        ASSERT_TRUE(q.exec() && q.next());
        EXPECT_EQ(q.value(0).toInt(), 1);
        // The password is only there as a salted PBKDF2 hash.
        QSqlQuery h(db);
        ASSERT_TRUE(h.exec(QStringLiteral("SELECT password_hash FROM accounts")) && h.next());
        EXPECT_TRUE(h.value(0).toString().startsWith(QStringLiteral("pbkdf2-sha256$")));
        EXPECT_FALSE(h.value(0).toString().contains(QStringLiteral("correct-horse")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("identity-test"));
    struct stat keyStat
    {};
    ASSERT_EQ(::stat(QFile::encodeName(m_dir->filePath(QStringLiteral("data/token.key"))).constData(), &keyStat), 0);
    // The mask drops the file-type bits and leaves the permissions; 0600 means that only the owner
    // can read and write the key.
    EXPECT_EQ(keyStat.st_mode & 0777, 0600u);
    // Puts the backend back in the running state in which the test began.
    startBackend();
}

TEST_F(IdentityTest, DeletedAccountsTokensStopWorking)
{
    const Session org = makeOrg(QStringLiteral("owner@example.org"));
    // The ID token alone names the account to delete; no uid is sent.
    const Reply del =
        postJson(kAccounts + QStringLiteral("delete?key=local"), Json{{"idToken", org.idToken.toStdString()}});
    ASSERT_EQ(del.status, 200);
    // The token is still correctly signed and in date, so the answer is USER_NOT_FOUND and not
    // INVALID_ID_TOKEN. The document route gives its plain 401 for the same case.
    EXPECT_EQ(lookup(org.idToken).errorMessage(), "USER_NOT_FOUND");
    EXPECT_EQ(getDoc(org.idToken, QStringLiteral("organizations/") + org.uid).status, 401);
    EXPECT_EQ(signIn(QStringLiteral("owner@example.org"), QStringLiteral("correct-horse")).errorMessage(),
              "EMAIL_NOT_FOUND");
}

TEST_F(IdentityTest, CreateOrganisationWorksOnAFolderWithoutAServerAndRefusesDuplicates)
{
    // A folder apart from the one the running backend uses, so the accounts made here do not mix
    // with the fixture's.
    const QString dir = m_dir->filePath(QStringLiteral("other"));
    const backend::CreateOrgResult made =
        backend::createOrganisation(dir, QStringLiteral("a@example.org"), QStringLiteral("secret-1"), 1000);
    ASSERT_TRUE(made.ok) << made.error.toStdString();
    EXPECT_FALSE(made.uid.isEmpty());
    // Differs from the first address only in the case of one letter, and must count as the same
    // account.
    EXPECT_EQ(backend::createOrganisation(dir, QStringLiteral("A@example.org"), QStringLiteral("secret-2"), 1000).error,
              QStringLiteral("EMAIL_EXISTS"));
    // The address is new here, so the password is the only reason left for the refusal.
    EXPECT_EQ(backend::createOrganisation(dir, QStringLiteral("b@example.org"), QStringLiteral("123"), 1000).error,
              QStringLiteral("WEAK_PASSWORD"));
}

TEST_F(IdentityTest, AnOrganisationPasswordIsSetOnThisComputerInPlaceOfAnEmailedReset)
{
    const Session org = makeOrg(QStringLiteral("owner@example.org"));
    // This is the folder of the backend that is still running, so the sign-ins at the end check
    // that the server picks up a password changed outside its HTTP routes.
    const QString dir = m_dir->filePath(QStringLiteral("data"));
    // The order matters: the two refused rows come first and must change nothing. The last row
    // adds spaces and capitals to the address and must still find the account.
    const struct
    {
        QString email;
        QString password;
        QString error; ///< empty: changed
    } cases[] = {
        {QStringLiteral("nobody@example.org"), QStringLiteral("new-horse-1"), QStringLiteral("EMAIL_NOT_FOUND")},
        {QStringLiteral("owner@example.org"), QStringLiteral("12345"), QStringLiteral("WEAK_PASSWORD")},
        {QStringLiteral(" Owner@Example.org "), QStringLiteral("new-horse-1"), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.email.toStdString());
        const backend::CreateOrgResult r = backend::setOrganisationPassword(dir, c.email, c.password, 1000);
        // Success and an empty error must go together, so one column of the table covers both.
        EXPECT_EQ(r.ok, c.error.isEmpty());
        EXPECT_EQ(r.error, c.error);
        if (r.ok) {
            EXPECT_EQ(r.uid, org.uid);
        }
    }
    // The password from makeOrg is now refused as wrong, which shows that the new one replaced it
    // rather than being added beside it.
    EXPECT_EQ(signIn(QStringLiteral("owner@example.org"), QStringLiteral("correct-horse")).errorMessage(),
              "INVALID_PASSWORD");
    const Reply fresh = signIn(QStringLiteral("owner@example.org"), QStringLiteral("new-horse-1"));
    EXPECT_EQ(fresh.status, 200) << fresh.body.toStdString();
    EXPECT_EQ(refresh("grant_type=refresh_token&refresh_token=" + QUrl::toPercentEncoding(org.refreshToken)).status,
              400)
        << "the sign-in from before the change ends";
}

} // namespace TAVRIN_UNIT

} // namespace
} // namespace backendtest
