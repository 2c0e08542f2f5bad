// What the account and function routes refuse over loopback HTTP: too many failed sign-ins, calls
// without the API key or a JSON body, deleted accounts coming back, office staff calling destructive
// functions, oversized payloads, uploads and names; and the modes of stored files.
#include "tests/server/cloud/backend_fixture.h"

#include "server/cloud/callable_functions.h"
#include "server/cloud/storage_routes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QUrlQuery>

namespace backendtest {
namespace {
namespace TAVRIN_UNIT {

// Checks where the backend draws its limits, mostly in pairs: the request that must be refused and
// its nearest neighbour that must pass. Each test first makes its own organisation account, then
// goes through the fixture's helpers, which give back the status and the error, and compares both
// with what a client would see. Bodies of megabytes skip the socket and go to the backend's
// dispatch directly. Time comes from the fixture's clock, which stands still until a test moves
// it, so the sign-in waits are exact. The last test looks at the disk instead of at replies.
const QString kSignIn = QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=local");

class AccountLimitsTest : public BackendFixture
{
protected:
    /// A custom-token sign-in as an office-staff member of the organisation; gives the ID token.
    QString staffIdToken(const QString &orgUid)
    {
        // The claims name a staff member and mark them as an administrator, under the
        // organisation's own uid. Only the claims tell this session from the owner's, so a refusal
        // must rest on them and not on the uid.
        const QString custom = m_backend->mintCustomToken(
            orgUid, {{QStringLiteral("staffId"), QStringLiteral("st-1")}, {QStringLiteral("isAdmin"), true}});
        const Reply r =
            postJson(QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signInWithCustomToken?key=local"),
                     Json{{"token", custom.toStdString()}, {"returnSecureToken", true}});
        // An ASSERT cannot be used in a function that returns a value, so a failed sign-in is
        // recorded here and the caller goes on with an empty token.
        EXPECT_EQ(r.status, 200) << r.body.toStdString();
        return QString::fromStdString(r.json.value("idToken", std::string()));
    }

    // Cuts an error message down to its leading code: "TOO_MANY_ATTEMPTS_TRY_LATER : Too many..."
    // gives "TOO_MANY_ATTEMPTS_TRY_LATER". Without a separator find returns npos, and substr then
    // keeps the whole message.
    static std::string code(const Reply &r)
    {
        const std::string message = r.errorMessage();
        return message.substr(0, message.find(" : "));
    }
};

TEST_F(AccountLimitsTest, WrongPasswordsMakeOnlyThatAccountWaitThenLetItGo)
{
    makeOrg(QStringLiteral("owner@example.org"));
    makeOrg(QStringLiteral("other@example.org"));
    // Five failures are still answered as plain wrong passwords; the throttling checked below
    // begins with the sixth attempt.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(code(signIn(QStringLiteral("owner@example.org"), QStringLiteral("wrong-%1").arg(i))),
                  "INVALID_PASSWORD")
            << i;
    // A flood is throttled in any spelling of the address: checked one per turn, and once the turns
    // within reach are taken (this clock stands still) refused unchecked, right password included; the
    // text says for how long.
    for (int i = 0; i < 45; ++i) {
        // Odd turns use capitals and surrounding spaces, which must count against the same
        // account. The last turn, 44, sends the correct password and must get the same refusal, or
        // the reply would tell a guesser that it had hit.
        const Reply held = signIn(i % 2 ? QStringLiteral(" OWNER@example.org ") : QStringLiteral("owner@example.org"),
                                  i == 44 ? QStringLiteral("correct-horse") : QStringLiteral("wrong"));
        EXPECT_EQ(held.status, 400);
        // The full text is compared, waiting time included. ASSERT stops at the first mismatch, so
        // that one cause does not print up to 45 failures.
        ASSERT_EQ(held.errorMessage(), "TOO_MANY_ATTEMPTS_TRY_LATER : Too many failed sign-in attempts for this "
                                       "account. Please try again in 1 second.")
            << i;
    }
    // Another account signs in at once, and so does anyone after a flood of unknown addresses.
    EXPECT_EQ(signIn(QStringLiteral("other@example.org"), QStringLiteral("correct-horse")).status, 200);
    // Unknown addresses keep their own error through all 50 attempts, and the sign-in after them
    // shows that they use up no allowance shared with real accounts.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(code(signIn(QStringLiteral("guess-%1@example.org").arg(i), QStringLiteral("whatever"))),
                  "EMAIL_NOT_FOUND");
    EXPECT_EQ(signIn(QStringLiteral("other@example.org"), QStringLiteral("correct-horse")).status, 200);

    // Once the turns taken have passed the right password is checked again, and a success clears the
    // count: four more failures cost no wait.
    m_clockMicros += 1000 * 1000;
    // The clock counts in microseconds, so it has just moved by one second, exactly the wait the
    // message promised.
    EXPECT_EQ(signIn(QStringLiteral("owner@example.org"), QStringLiteral("correct-horse")).status, 200);
    // Had the success not cleared the count, these four would come on top of the earlier five and
    // the correct password below would be held back. Four stays under the five that are free.
    for (int i = 0; i < 4; ++i)
        signIn(QStringLiteral("owner@example.org"), QStringLiteral("wrong"));
    EXPECT_EQ(signIn(QStringLiteral("owner@example.org"), QStringLiteral("correct-horse")).status, 200);
}

TEST_F(AccountLimitsTest, IdentityCallsNeedTheApiKeyAndAJsonBody)
{
    const Session org = makeOrg(QStringLiteral("owner@example.org"));
    const QByteArray signInBody =
        R"({"email":"owner@example.org","password":"correct-horse","returnSecureToken":true})";
    // The token is percent-encoded because it travels in a form body, where characters such as +
    // or & would change its meaning.
    const QByteArray refreshForm =
        "grant_type=refresh_token&refresh_token=" + QUrl::toPercentEncoding(org.refreshToken);
    // Both paths stand without a key, so each case decides whether and how to pass one.
    const QString accounts = QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword");
    const QString token = QStringLiteral("/securetoken.googleapis.com/v1/token");
    struct Case
    {
        const char *name;
        QString path;
        QByteArray contentType;
        QByteArray body;
        // Sent as X-Goog-Api-Key; empty means that the header is left out, just as an empty
        // contentType leaves out Content-Type.
        QByteArray keyHeader;
        int status;
        const char *error; ///< "error.status", empty on success
    };
    // Nearly every case reuses a body that would succeed, so the key or the content type alone
    // decides the outcome. The keys "local" and "k" both pass while an empty one does not: a key
    // has to be present, but no particular value is asked for. A charset parameter is accepted
    // after application/json, yet "application/jsonx" is not, so matching a mere prefix would fail
    // here.
    const Case cases[] = {
        {"no key", accounts, "application/json", signInBody, {}, 403, "PERMISSION_DENIED"},
        {"empty key", accounts + QStringLiteral("?key="), "application/json", signInBody, {}, 403, "PERMISSION_DENIED"},
        {"key in the header", accounts, "application/json", signInBody, "local", 200, ""},
        {"key and charset",
         accounts + QStringLiteral("?key=k"),
         "application/json; charset=utf-8",
         signInBody,
         {},
         200,
         ""},
        {"no content type", accounts + QStringLiteral("?key=k"), {}, signInBody, {}, 400, "INVALID_ARGUMENT"},
        {"text body", accounts + QStringLiteral("?key=k"), "text/plain", signInBody, {}, 400, "INVALID_ARGUMENT"},
        {"form to accounts",
         accounts + QStringLiteral("?key=k"),
         "application/x-www-form-urlencoded",
         "email=owner%40example.org&password=correct-horse",
         {},
         400,
         "INVALID_ARGUMENT"},
        {"json-ish type",
         accounts + QStringLiteral("?key=k"),
         "application/jsonx",
         signInBody,
         {},
         400,
         "INVALID_ARGUMENT"},
        {"refresh without key", token, "application/x-www-form-urlencoded", refreshForm, {}, 403, "PERMISSION_DENIED"},
        {"refresh form",
         token + QStringLiteral("?key=k"),
         "application/x-www-form-urlencoded",
         refreshForm,
         {},
         200,
         ""},
        {"refresh text", token + QStringLiteral("?key=k"), "text/plain", refreshForm, {}, 400, "INVALID_ARGUMENT"},
    };
    for (const Case &c : cases) {
        // Adds the case's name to any failure inside the loop, which otherwise would show just the
        // shared line.
        SCOPED_TRACE(c.name);
        QList<QPair<QByteArray, QByteArray>> headers;
        if (!c.contentType.isEmpty())
            headers.append({"Content-Type", c.contentType});
        if (!c.keyHeader.isEmpty())
            headers.append({"X-Goog-Api-Key", c.keyHeader});
        const Reply r = send("POST", c.path, c.body, headers);
        EXPECT_EQ(r.status, c.status) << r.body.toStdString();
        EXPECT_EQ(r.errorStatus(), c.error);
        if (c.status == 403) {
            EXPECT_EQ(r.errorMessage(), "The request is missing a valid API key.");
        }
    }
}

TEST_F(AccountLimitsTest, ADeletedAccountDoesNotComeBackThroughACustomToken)
{
    const Session org = makeOrg(QStringLiteral("owner@example.org"));
    // Minted while the account still exists, so the token itself is genuine and the later refusal
    // can come only from the deletion.
    const QString custom = m_backend->mintCustomToken(org.uid, {{QStringLiteral("staffId"), QStringLiteral("st-1")}});
    const Reply del = postJson(QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:delete?key=local"),
                               Json{{"idToken", org.idToken.toStdString()}});
    // The rest makes sense only for a deleted account, so the test stops here if the deletion
    // failed.
    ASSERT_EQ(del.status, 200) << del.body.toStdString();

    const Reply again =
        postJson(QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signInWithCustomToken?key=local"),
                 Json{{"token", custom.toStdString()}, {"returnSecureToken", true}});
    EXPECT_EQ(again.errorMessage(), "USER_NOT_FOUND");
    // The address is reported as unknown, not the password as wrong: the e-mail entry went
    // together with the account.
    EXPECT_EQ(signIn(QStringLiteral("owner@example.org"), QStringLiteral("correct-horse")).errorMessage(),
              "EMAIL_NOT_FOUND");
    // A uid never seen before is made, as the real service does.
    const QString fresh = m_backend->mintCustomToken(QStringLiteral("brand-new-uid"), {});
    const Reply made =
        postJson(QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signInWithCustomToken?key=local"),
                 Json{{"token", fresh.toStdString()}, {"returnSecureToken", true}});
    EXPECT_EQ(made.status, 200);
    EXPECT_EQ(made.json["isNewUser"], true);
}

TEST_F(AccountLimitsTest, DestructiveFunctionsAreTheOrganisationAccountsAlone)
{
    const Session org = makeOrg(QStringLiteral("owner@example.org"));
    // Puts one staff document in place as a witness: it must survive the refused calls and be gone
    // after the permitted ones.
    ASSERT_EQ(commit(org.idToken, Json::array({setWrite(QStringLiteral("organizations/") + org.uid
                                                            + QStringLiteral("/staff_users/st-9"),
                                                        {{"name", str(QStringLiteral("Ann"))}})}))
                  .status,
              200);
    // This session carries isAdmin, so the refusals below hold even for an administrator among the
    // staff.
    const QString staff = staffIdToken(org.uid);
    // One table serves both rounds, so staff and owner send the same payloads and differ only in
    // their token.
    const struct
    {
        const char *function;
        Json data;
    } cases[] = {
        {"deleteOrganizationFirestoreData", Json::object()},
        {"cleanupOrphanedStaffPushDocs", Json{{"staffId", "st-9"}, {"username", "ann"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.function);
        const Reply refused = call(QString::fromLatin1(c.function), c.data, staff);
        EXPECT_EQ(refused.status, 403) << refused.body.toStdString();
        EXPECT_EQ(refused.errorStatus(), "PERMISSION_DENIED");
    }
    // Nothing was deleted by the refused calls; the organisation account itself may.
    EXPECT_EQ(
        getDoc(org.idToken, QStringLiteral("organizations/") + org.uid + QStringLiteral("/staff_users/st-9")).status,
        200);
    // The two calls run in table order, so the second must also succeed on data the first has
    // already cleared. The 404 below is the result of both together.
    for (const auto &c : cases)
        EXPECT_EQ(call(QString::fromLatin1(c.function), c.data, org.idToken).status, 200) << c.function;
    EXPECT_EQ(
        getDoc(org.idToken, QStringLiteral("organizations/") + org.uid + QStringLiteral("/staff_users/st-9")).status,
        404);
    // Office staff keep the functions that write nothing away.
    EXPECT_EQ(call(QStringLiteral("createEmployee"), Json{{"employee", {{"name", "Bo"}}}}, staff).status, 200);
}

TEST_F(AccountLimitsTest, OversizedCallsUploadsAndNamesAreRefused)
{
    const Session org = makeOrg(QStringLiteral("owner@example.org"));
    // The large bodies go straight to the routes: what is measured here is the route's limit, not how
    // fast a socket carries megabytes.
    const auto direct = [&](const QString &path, const QByteArray &type, const QByteArray &body) {
        backend::HttpRequest request;
        request.method = "POST";
        const QUrl url(path);
        // Skipping empty parts drops the one before the leading slash: "/v0/b/x/o" becomes v0, b,
        // x, o.
        request.segments = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
        // The query is taken still encoded, so that an escaped & or = inside a value is not
        // mistaken for a separator; QUrlQuery splits first and decodes afterwards.
        request.query = QUrlQuery(url.query(QUrl::FullyEncoded));
        request.headers = {{"Content-Type", type}, {"Authorization", "Bearer " + org.idToken.toLatin1()}};
        request.body = body;
        return m_backend->dispatch(request).status;
    };
    // A call body past 10 MB.
    const std::string filler(backend::CallableFunctions::maxBodyBytes, 'x');
    const QString function = QLatin1Char('/') + m_backend->projectId() + QStringLiteral("/us-central1/createEmployee");
    EXPECT_EQ(direct(function, "application/json",
                     QByteArray::fromStdString(Json{{"data", {{"employee", {{"notes", filler}}}}}}.dump())),
              413);
    // Names of a staff member.
    EXPECT_EQ(call(QStringLiteral("createEmployee"), Json{{"employee", {{"name", std::string(201, 'n')}}}}, org.idToken)
                  .status,
              400);
    EXPECT_EQ(call(QStringLiteral("createEmployee"), Json{{"employee", {{"name", std::string(200, 'n')}}}}, org.idToken)
                  .status,
              200);
    // One valid name beside one of 300 characters: a single bad entry is enough to refuse the
    // whole list.
    const Json many = Json::array({Json{{"name", "Al"}}, Json{{"name", std::string(300, 'n')}}});
    EXPECT_EQ(call(QStringLiteral("bulkCreateEmployees"), Json{{"employees", many}}, org.idToken).status, 400);

    // Uploads: up to the cap is stored, one byte more is refused (plain and multipart).
    const QString bucket = QStringLiteral("/v0/b/") + m_backend->defaultBucket() + QStringLiteral("/o?name=");
    // Encoding turns the slashes into %2F, so the object's full path travels as a single query
    // value.
    const QString name = QString::fromLatin1(
        QUrl::toPercentEncoding(QStringLiteral("organization_logos/") + org.uid + QStringLiteral("/logo.jpg")));
    const auto upload = [&](const QByteArray &bytes, const QByteArray &type) {
        return direct(bucket + name, type, bytes);
    };
    // Exactly the cap must pass, which catches a comparison that is off by one; the next call adds
    // the single byte that must fail.
    EXPECT_EQ(upload(QByteArray(backend::StorageRoutes::maxUploadBytes, 'j'), "image/jpeg"), 200);
    EXPECT_EQ(upload(QByteArray(backend::StorageRoutes::maxUploadBytes + 1, 'j'), "image/jpeg"), 413);
    // The image part by itself is one byte over the cap, with boundaries and the JSON part on top,
    // so wrapping an upload does not get it past the limit.
    const QByteArray multipart =
        "--B\r\nContent-Type: application/json\r\n\r\n{\"contentType\":\"image/jpeg\"}\r\n--B\r\n"
        "Content-Type: image/jpeg\r\n\r\n"
        + QByteArray(backend::StorageRoutes::maxUploadBytes + 1, 'j') + "\r\n--B--\r\n";
    EXPECT_EQ(upload(multipart, "multipart/related; boundary=B"), 413);
}

TEST_F(AccountLimitsTest, StoredFilesAndTheirFolderAreTheOwnersAlone)
{
    const Session org = makeOrg(QStringLiteral("owner@example.org"));
    const QString name = QString::fromLatin1(
        QUrl::toPercentEncoding(QStringLiteral("organization_logos/") + org.uid + QStringLiteral("/logo.jpg")));
    // Four bytes are enough: the upload is there to make the backend create its storage folder and
    // one file in it.
    const Reply up =
        send("POST", QStringLiteral("/v0/b/") + m_backend->defaultBucket() + QStringLiteral("/o?name=") + name, "jpeg",
             {{"Content-Type", "image/jpeg"}, {"Authorization", "Bearer " + org.idToken.toLatin1()}});
    ASSERT_EQ(up.status, 200) << up.body.toStdString();
    const QString data = m_dir->filePath(QStringLiteral("data"));
    const QDir storage(QDir(data).filePath(QStringLiteral("storage")));
    // Qt reports the current user's rights next to the owner's, and these User bits are masked out
    // so that the Owner bits can be compared exactly. Group and Other bits are kept, so any right
    // given to them breaks the equality.
    const auto mode = [](const QString &path) {
        return QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    };
    // Mode 0700: on a folder the execute bit is what lets the owner reach the files inside.
    EXPECT_EQ(mode(storage.path()), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QStringList files = storage.entryList(QDir::Files);
    // Must hold before files[0] is read; it also shows that the upload left no second file, such
    // as a temporary one.
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(mode(storage.filePath(files[0])), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The write-ahead log holds recent database content as well, so it needs the same 0600 mode. A
    // missing file has no permissions at all and would fail the comparison too.
    for (const char *file : {"backend.sqlite", "backend.sqlite-wal"})
        EXPECT_EQ(mode(QDir(data).filePath(QString::fromLatin1(file))),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner)
            << file;
}

} // namespace TAVRIN_UNIT

} // namespace
} // namespace backendtest
