// Accounts client: request shapes, error codes, token refresh and the kept sign-in.
#include "platform/cloud/rest_cloud_auth.h"
#include "platform/stores/memory_protected_store.h"

#include "platform/cloud/cloud_error.h"
#include "tests/platform/cloud/cloud_test_support.h"
#include "tests/platform/cloud/scripted_http_server.h"
#include "tests/support/qt_printers.h"
#include "tests/support/wait_until.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gmock/gmock.h>

using Json = nlohmann::ordered_json;
using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using cloudtest::ScriptedResponse;

// Builds a token of three dot-separated parts: a fixed first part, the given claims, and an empty
// signature after the last dot. It suits tests that need the client to read claims.
QString authTestJwt(const Json &claims)
{
    // Token parts use the URL-safe Base64 alphabet without "=" padding, so both options are
    // needed.
    const QByteArray payload = QByteArray::fromStdString(claims.dump())
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return u"eyJhbGciOiJub25lIn0."_s + QString::fromLatin1(payload) + u"."_s;
}

// The lifetime is a string of seconds, not a number. The default refresh token is the value that
// later refresh requests are expected to send back.
Json signInAnswer(const char *uid, const char *idToken, const char *refresh = "refresh-1")
{
    return {{"kind", "identitytoolkit#VerifyPasswordResponse"},
            {"localId", uid},
            {"email", "owner@example.org"},
            {"idToken", idToken},
            {"registered", true},
            {"refreshToken", refresh},
            {"expiresIn", "3600"}};
}

// The error code travels as the `message` text inside `error`, while the numeric `code` only
// repeats the HTTP status.
Json authError(const char *message)
{
    return {{"error", {{"code", 400}, {"message", message}}}};
}

class RestCloudAuthTest : public ::testing::Test
{
protected:
    RestCloudAuthTest()
        : options(CloudOptions::loopback(server.baseUrl(), u"key-1"_s, u"proj-1"_s, u"bucket-1"_s))
        , auth(options)
    {
        // The clock reads `now` at each call, so a test moves time just by assigning that field.
        // The hooks are installed in the constructor body because `now` and `changes` are declared
        // after `auth` and exist only by then.
        auth.setClock([this] { return now; });
        QObject::connect(&auth, &CloudAuth::userChanged, &auth,
                         [this](const std::optional<CloudUser> &u) { changes.push_back(u); });
    }

    // Leaves exactly one recorded request and one entry in `changes`; tests that count either
    // start from there.
    void signIn()
    {
        server.enqueue(ScriptedResponse::json(200, signInAnswer("org-1", "id-1")));
        cloudtest::run(auth.signInWithEmailAndPassword(u"owner@example.org"_s, u"secret1"_s));
    }

    cloudtest::ScriptedHttpServer server;
    CloudOptions options;
    RestCloudAuth auth;
    // A fixed UTC start keeps the expiry sums independent of the machine's clock and time zone.
    QDateTime now = QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC);
    // User changes in the order they were signalled; an empty entry means signed out.
    std::vector<std::optional<CloudUser>> changes;
};

TEST_F(RestCloudAuthTest, PasswordSignInSendsTheProtocolBodyAndReportsTheUser)
{
    // Without a store there is nothing to restore, so the user counts as known from the start,
    // even though nobody is signed in.
    EXPECT_TRUE(auth.isUserKnown());
    signIn();
    const auto &req = server.last();
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.rawPath(), "/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword");
    EXPECT_EQ(req.query().queryItemValue(u"key"_s), u"key-1"_s);
    EXPECT_EQ(req.json().dump(), R"({"email":"owner@example.org","password":"secret1","returnSecureToken":true})");
    const CloudUser expected{u"org-1"_s, u"owner@example.org"_s};
    EXPECT_EQ(auth.currentUser(), expected);
    // An assertion that stops the test, since the next line would read past the end of an empty
    // vector.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], expected);
    EXPECT_EQ(cloudtest::run(auth.idToken()), u"id-1"_s); // fresh: no refresh request
    EXPECT_EQ(cloudtest::run(auth.idToken()), u"id-1"_s); // and the kept token is still there
    EXPECT_EQ(server.requests().size(), 1);

    // No answer is queued and nothing is awaited: sign-out is local, and its change signal has
    // arrived by the time the call returns.
    auth.signOut();
    EXPECT_FALSE(auth.currentUser());
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_FALSE(changes[1]);
}

TEST_F(RestCloudAuthTest, ServiceErrorsCarryTheirCodeWithoutTheDetail)
{
    struct Case
    {
        ScriptedResponse answer;
        const char *code;
    };
    // The code is the part of the message before " : ", so "TOO_MANY_ATTEMPTS_TRY_LATER : Access
    // disabled for now" loses its tail. When the message is an ordinary sentence, as for the bad
    // API key, the `status` field supplies the code. A body that is not JSON gives INTERNAL_ERROR.
    const Case cases[] = {
        {ScriptedResponse::json(400, authError("EMAIL_NOT_FOUND")), "EMAIL_NOT_FOUND"},
        {ScriptedResponse::json(400, authError("INVALID_PASSWORD")), "INVALID_PASSWORD"},
        {ScriptedResponse::json(400, authError("INVALID_LOGIN_CREDENTIALS")), "INVALID_LOGIN_CREDENTIALS"},
        {ScriptedResponse::json(400, authError("USER_DISABLED")), "USER_DISABLED"},
        {ScriptedResponse::json(400, authError("TOO_MANY_ATTEMPTS_TRY_LATER : Access disabled for now")),
         "TOO_MANY_ATTEMPTS_TRY_LATER"},
        {ScriptedResponse::json(400, Json{{"error",
                                           {{"code", 400},
                                            {"message", "API key not valid. Please pass a valid API key."},
                                            {"status", "INVALID_ARGUMENT"}}}}),
         "INVALID_ARGUMENT"},
        {ScriptedResponse::text(502, "<html>bad gateway</html>", "text/html"), "INTERNAL_ERROR"},
    };
    for (const Case &c : cases) {
        server.enqueue(c.answer);
        try {
            cloudtest::run(auth.signInWithEmailAndPassword(u"a@b.c"_s, u"wrong-pw"_s));
            ADD_FAILURE() << c.code << ": no error";
        } catch (const CloudAuthError &e) {
            EXPECT_EQ(e.code(), QString::fromLatin1(c.code));
            // Error texts may end up in logs or on screen, so the password typed must not appear
            // in them.
            EXPECT_THAT(e.what(), ::testing::Not(::testing::HasSubstr("wrong-pw")));
        }
    }
    // Checked after the whole loop: no failed attempt may leave a user behind or signal a change.
    EXPECT_FALSE(auth.currentUser());
    EXPECT_TRUE(changes.empty());
}

TEST_F(RestCloudAuthTest, NoAnswerIsANetworkFailure)
{
    // Listening on port 0 lets the system pick a free port. Closing the server again leaves a port
    // where connections are refused; the number has to be read before `close()`.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 port = closed.serverPort();
    closed.close();
    RestCloudAuth offline(CloudOptions::loopback(QUrl(u"http://127.0.0.1:%1"_s.arg(port)), u"k"_s, u"p"_s, u"b"_s));
    try {
        cloudtest::run(offline.sendPasswordResetEmail(u"a@b.c"_s));
        ADD_FAILURE() << "no error";
    } catch (const CloudAuthError &e) {
        EXPECT_EQ(e.code(), u"NETWORK_REQUEST_FAILED"_s);
    }
}

TEST_F(RestCloudAuthTest, TooManyAttemptsCarriesATextForTheSignInScreen)
{
    server.enqueue(
        ScriptedResponse::json(400, authError("TOO_MANY_ATTEMPTS_TRY_LATER : Access to this account has been "
                                              "temporarily disabled due to many failed login attempts.")));
    try {
        cloudtest::run(auth.signInWithEmailAndPassword(u"a@b.c"_s, u"wrong-pw"_s));
        ADD_FAILURE() << "no error";
    } catch (const CloudAuthError &e) {
        // The server's long explanation is dropped: the code is cut at the separator and the
        // message is the client's own wording.
        EXPECT_EQ(e.code(), u"TOO_MANY_ATTEMPTS_TRY_LATER"_s);
        EXPECT_EQ(e.message(), u"Too many unsuccessful sign-in attempts. Please wait a few minutes and try again, "
                               "or reset your password."_s);
    }
}

/// A server that takes connections and never answers.
TEST(RestCloudAuthStalled, EveryAccountRequestEndsAtItsTimeLimit)
{
    QTcpServer stalled;
    ASSERT_TRUE(stalled.listen(QHostAddress::LocalHost, 0));
    // The sockets stay open so that the client sees silence rather than a disconnect. They are
    // children of the server, which deletes them, so the list only refers to them.
    QList<QTcpSocket *> held;
    QObject::connect(&stalled, &QTcpServer::newConnection, &stalled, [&] {
        while (QTcpSocket *socket = stalled.nextPendingConnection())
            held.append(socket);
    });
    RestCloudAuth auth(
        CloudOptions::loopback(QUrl(u"http://127.0.0.1:%1"_s.arg(stalled.serverPort())), u"k"_s, u"p"_s, u"b"_s));
    // Three requests run into the limit one after another: about 0.6 seconds at 200 ms, but three
    // minutes at the default of 60000 ms.
    auth.setTimeoutMs(200);
    // Takes any task type and folds code and message into one string, so a single comparison
    // checks both and a missing error shows up as "(no error)".
    const auto timedOut = [](auto task) -> QString {
        try {
            cloudtest::run(std::move(task));
        } catch (const CloudAuthError &e) {
            return e.code() + u" / "_s + e.message();
        }
        return u"(no error)"_s;
    };
    const QString expected = u"NETWORK_REQUEST_FAILED / The request timed out"_s;
    EXPECT_EQ(timedOut(auth.signInWithEmailAndPassword(u"a@b.c"_s, u"secret1"_s)), expected);
    EXPECT_EQ(timedOut(auth.signInWithCustomToken(u"custom"_s)), expected);
    EXPECT_EQ(timedOut(auth.sendPasswordResetEmail(u"a@b.c"_s)), expected);
    EXPECT_FALSE(held.isEmpty()); // the requests did reach the stalled server
    // The default is checked as a constant because the client above runs with a shortened limit.
    EXPECT_EQ(RestCloudAuth::defaultTimeoutMs, 60000);
}

TEST_F(RestCloudAuthTest, CustomTokenSignInTakesTheUserFromTheIssuedToken)
{
    const QString idToken = authTestJwt({{"user_id", "org-7"}, {"sub", "org-7"}, {"email", "org7@example.org"}});
    // This answer has no `localId` or `email`, so the user can only come from the claims inside
    // the ID token.
    server.enqueue(ScriptedResponse::json(
        200, {{"idToken", idToken.toStdString()}, {"refreshToken", "r7"}, {"expiresIn", "3600"}}));
    const CloudUser user = cloudtest::run(auth.signInWithCustomToken(u"custom-token"_s));
    EXPECT_EQ(server.last().rawPath(), "/identitytoolkit.googleapis.com/v1/accounts:signInWithCustomToken");
    EXPECT_EQ(server.last().json().dump(), R"({"token":"custom-token","returnSecureToken":true})");
    EXPECT_EQ(user, (CloudUser{u"org-7"_s, u"org7@example.org"_s}));
    EXPECT_EQ(cloudtest::run(auth.idToken()), idToken);

    server.enqueue(ScriptedResponse::json(400, authError("INVALID_CUSTOM_TOKEN")));
    try {
        cloudtest::run(auth.signInWithCustomToken(u"garbage"_s));
        ADD_FAILURE() << "no error";
    } catch (const CloudAuthError &e) {
        EXPECT_EQ(e.code(), u"INVALID_CUSTOM_TOKEN"_s);
    }
    EXPECT_EQ(auth.currentUser()->uid, u"org-7"_s); // a failed sign-in keeps the signed-in user
}

TEST_F(RestCloudAuthTest, IdTokenIsRefreshedNearExpiryThroughTheSecureTokenService)
{
    signIn();
    // The token lasts 3600 seconds. After 3200 there are 400 left, above the 300-second margin, so
    // the kept token is returned. The next step brings the clock to 3400 with 200 left, which
    // triggers a refresh.
    now = now.addSecs(3600 - 400); // more than five minutes left
    EXPECT_EQ(cloudtest::run(auth.idToken()), u"id-1"_s);
    EXPECT_EQ(server.requests().size(), 1);

    now = now.addSecs(200); // within five minutes of expiry
    // The token service uses snake_case names such as `id_token` and `expires_in`, unlike the
    // camelCase names in sign-in answers.
    server.enqueue(ScriptedResponse::json(200, {{"expires_in", "3600"},
                                                {"token_type", "Bearer"},
                                                {"refresh_token", "refresh-2"},
                                                {"id_token", "id-2"},
                                                {"user_id", "org-1"},
                                                {"project_id", "123"}}));
    EXPECT_EQ(cloudtest::run(auth.idToken()), u"id-2"_s);
    const auto &req = server.last();
    EXPECT_EQ(req.rawPath(), "/securetoken.googleapis.com/v1/token");
    EXPECT_EQ(req.query().queryItemValue(u"key"_s), u"key-1"_s);
    EXPECT_EQ(req.headers.value("content-type"), "application/x-www-form-urlencoded");
    // This service takes a form body, not JSON.
    EXPECT_EQ(req.body, "grant_type=refresh_token&refresh_token=refresh-1");

    // The clock has not moved since `id-2` was issued, so only the `true` flag causes this
    // request. It must send `refresh-2`, the token from the previous answer, because each refresh
    // can replace the refresh token.
    server.enqueue(
        ScriptedResponse::json(200, {{"expires_in", "3600"}, {"refresh_token", "refresh-3"}, {"id_token", "id-3"}}));
    EXPECT_EQ(cloudtest::run(auth.idToken(true)), u"id-3"_s); // forced
    EXPECT_EQ(server.last().body, "grant_type=refresh_token&refresh_token=refresh-2");
}

TEST_F(RestCloudAuthTest, ARevokedSessionSignsOutOnRefresh)
{
    signIn();
    // Unlike a failed sign-in, which keeps the current user, a refresh refused with TOKEN_EXPIRED
    // both throws and ends the session.
    server.enqueue(ScriptedResponse::json(400, authError("TOKEN_EXPIRED")));
    EXPECT_THROW(cloudtest::run(auth.idToken(true)), CloudAuthError);
    EXPECT_FALSE(auth.currentUser());
    EXPECT_FALSE(changes.back());
}

TEST_F(RestCloudAuthTest, ReauthenticationAndDeletionNeedTheSameSignedInUser)
{
    // The unary plus turns each lambda into a plain function pointer. Two lambdas have different
    // types, and a braced list in a range `for` needs a single one.
    for (auto op : {+[](RestCloudAuth &a) { return a.reauthenticate(u"pw"_s); },
                    +[](RestCloudAuth &a) { return a.deleteCurrentUser(); }}) {
        try {
            cloudtest::run(op(auth));
            ADD_FAILURE() << "no error";
        } catch (const CloudAuthError &e) {
            EXPECT_EQ(e.code(), u"NO_CURRENT_USER"_s);
        }
    }
    EXPECT_TRUE(server.requests().isEmpty()); // refused without a request

    signIn();
    server.enqueue(ScriptedResponse::json(200, signInAnswer("org-1", "id-re", "refresh-re")));
    cloudtest::run(auth.reauthenticate(u"secret1"_s));
    // The caller passes only the password; the email is taken from the signed-in user.
    EXPECT_EQ(server.last().json()["email"], "owner@example.org");
    EXPECT_EQ(cloudtest::run(auth.idToken()), u"id-re"_s);

    // `signInAnswer` gives the same email for any uid, so only the differing `localId` can cause
    // the mismatch.
    server.enqueue(ScriptedResponse::json(200, signInAnswer("someone-else", "id-x")));
    try {
        cloudtest::run(auth.reauthenticate(u"other"_s));
        ADD_FAILURE() << "no error";
    } catch (const CloudAuthError &e) {
        EXPECT_EQ(e.code(), u"USER_MISMATCH"_s);
    }
    EXPECT_EQ(cloudtest::run(auth.idToken()), u"id-re"_s); // the other account's token was not taken

    server.enqueue(ScriptedResponse::json(200, {{"kind", "identitytoolkit#DeleteAccountResponse"}}));
    cloudtest::run(auth.deleteCurrentUser());
    EXPECT_EQ(server.last().rawPath(), "/identitytoolkit.googleapis.com/v1/accounts:delete");
    // Deletion sends the token from the successful reauthentication, not the original `id-1`.
    EXPECT_EQ(server.last().json().dump(), R"({"idToken":"id-re"})");
    EXPECT_FALSE(auth.currentUser());
}

TEST_F(RestCloudAuthTest, PasswordResetAsksForTheResetMail)
{
    server.enqueue(ScriptedResponse::json(200, {{"email", "a@b.c"}}));
    cloudtest::run(auth.sendPasswordResetEmail(u"a@b.c"_s));
    EXPECT_EQ(server.last().rawPath(), "/identitytoolkit.googleapis.com/v1/accounts:sendOobCode");
    EXPECT_EQ(server.last().json().dump(), R"({"requestType":"PASSWORD_RESET","email":"a@b.c"})");
    // Every account call names the API key and sends JSON, as the real service requires.
    EXPECT_EQ(server.last().query().queryItemValue(u"key"_s), u"key-1"_s);
    EXPECT_EQ(server.last().headers.value("content-type"), "application/json");
}

TEST(RestCloudAuthPersistence, TheSignInSurvivesARestartThroughTheProtectedStore)
{
    cloudtest::ScriptedHttpServer server;
    const CloudOptions options = CloudOptions::loopback(server.baseUrl(), u"key-1"_s, u"proj-1"_s, u"b"_s);
    // Declared before both clients, which hold its address, and outside the inner scope, so its
    // content outlives the first client as it would a restart.
    MemoryProtectedStore store;
    {
        RestCloudAuth first(options, &store);
        // With a store the user stays unknown until `restore()` has run. An empty store then
        // settles the question as known, with nobody signed in.
        EXPECT_FALSE(first.isUserKnown());
        cloudtest::run(first.restore());
        EXPECT_TRUE(first.isUserKnown());
        EXPECT_FALSE(first.currentUser());
        server.enqueue(ScriptedResponse::json(200, signInAnswer("org-1", "id-1", "refresh-1")));
        cloudtest::run(first.signInWithEmailAndPassword(u"owner@example.org"_s, u"secret1"_s));
        // The write may finish after the sign-in task does, so the test polls for it while the
        // first client is still alive.
        ASSERT_TRUE(testsupport::waitUntil([&] { return store.value(first.persistenceKey()).has_value(); }));
        const QString kept = store.value(first.persistenceKey()).value_or(QString());
        // Neither the password nor the short-lived ID token may be stored; the refresh token is
        // enough to resume the session.
        EXPECT_THAT(kept.toStdString(), ::testing::Not(::testing::HasSubstr("secret1")));
        EXPECT_THAT(kept.toStdString(), ::testing::Not(::testing::HasSubstr("id-1")));
    }
    RestCloudAuth second(options, &store);
    std::vector<std::optional<CloudUser>> changes;
    // Connected before `restore()`, which is what signals the restored user; a later connection
    // would miss it.
    QObject::connect(&second, &CloudAuth::userChanged, &second, [&](const auto &u) { changes.push_back(u); });
    cloudtest::run(second.restore());
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], (CloudUser{u"org-1"_s, u"owner@example.org"_s}));
    // The ID token was not kept, so the first `idToken()` call after a restart has to refresh and
    // needs this answer queued.
    server.enqueue(
        ScriptedResponse::json(200, {{"expires_in", "3600"}, {"refresh_token", "refresh-1"}, {"id_token", "id-9"}}));
    EXPECT_EQ(cloudtest::run(second.idToken()), u"id-9"_s); // the kept refresh token works
    EXPECT_EQ(server.last().body, "grant_type=refresh_token&refresh_token=refresh-1");

    // Signing out must also erase the kept entry, or the next start would sign the user in again.
    // The removal is polled for, like the write.
    second.signOut();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !store.value(second.persistenceKey()).has_value(); }));
}

} // namespace TAVRIN_UNIT
} // namespace
