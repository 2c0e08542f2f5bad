// The cloud clients against the real local back end over loopback: what the application relies on.
#include "server/local_backend.h"

#include "platform/cloud/cloud_error.h"
#include "platform/cloud/cloud_http.h"
#include "platform/cloud/document_query.h"
#include "platform/cloud/document_watch.h"
#include "platform/cloud/rest_callable_functions.h"
#include "platform/cloud/rest_cloud_auth.h"
#include "platform/cloud/rest_document_store.h"
#include "platform/cloud/rest_file_storage.h"
#include "platform/cloud/write_batch.h"
#include "tests/platform/cloud/cloud_test_support.h"
#include "tests/support/qt_printers.h"
#include "tests/support/wait_until.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;
using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Runs the REST clients against a LocalBackend in the same process, reached over its loopback
// address, so both ends of each call are real. The fixture gives each test a fresh data folder,
// two organisation accounts and a store signed in as the first; the second account serves for
// refusals and separate sign-ins. Tasks are driven by cloudtest::run, whose nested event loop also
// lets the back end on the same thread answer. Expected failures are compared by code, with a
// fixed text when nothing was thrown. The last test puts the back end on a second thread, so that
// it can be blocked while the client waits.
template<typename Error, typename Task>
QString contractErrorCode(Task &&task)
{
    try {
        cloudtest::run(std::forward<Task>(task));
    } catch (const Error &e) {
        // Only the named error type is caught. Another type passes through and fails the test, so
        // the class is checked along with the code.
        return e.code();
    }
    return u"(no error)"_s;
}

class LocalBackendContract : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        backend::BackendOptions o;
        o.dataDir = dir.filePath(u"data"_s);
        o.passwordIterations = 1000;
        server = std::make_unique<backend::LocalBackend>(o);
        QString error;
        ASSERT_TRUE(server->start(&error)) << error.toStdString();
        orgA = server->createOrganisationAccount(u"a@example.org"_s, u"secret-a"_s);
        orgB = server->createOrganisationAccount(u"b@example.org"_s, u"secret-b"_s);
        // Built only after the start, because the address, project and bucket are read from the
        // running server.
        options =
            CloudOptions::loopback(server->baseUrl(), u"local-key"_s, server->projectId(), server->defaultBucket());
        // The live-query test waits 300 ms to see that nothing more arrives, which is six of these
        // intervals.
        options.snapshotIntervalMs = 50;
        auth = std::make_unique<RestCloudAuth>(options);
        cloudtest::run(auth->signInWithEmailAndPassword(u"a@example.org"_s, u"secret-a"_s));
        store = std::make_unique<RestDocumentStore>(options, auth.get());
    }

    StorePath orgDoc() const { return StorePath({u"organizations"_s, orgA}); }

    // Members are destroyed in reverse order: the store goes before the auth it points to, and the
    // server before the folder that holds its data.
    QTemporaryDir dir;
    std::unique_ptr<backend::LocalBackend> server;
    QString orgA, orgB;
    CloudOptions options;
    std::unique_ptr<RestCloudAuth> auth;
    std::unique_ptr<RestDocumentStore> store;
};

TEST_F(LocalBackendContract, MergeKeepsUntouchedKeysAndNestedFields)
{
    cloudtest::run(store->setDocument(
        orgDoc(),
        DocMap{
            {u"name"_s, DocValue(u"Acme Care"_s)},
            {u"settings"_s, DocValue(DocMap{{u"theme"_s, DocValue(u"light"_s)}, {u"breaks"_s, DocValue(qint64(30))}})},
        }));
    // Only theme is given inside settings. The merge goes down into the map, so breaks must
    // survive, while a merge of top-level keys alone would lose it.
    cloudtest::run(
        store->mergeDocument(orgDoc(), DocMap{
                                           {u"settings"_s, DocValue(DocMap{{u"theme"_s, DocValue(u"dark"_s)}})},
                                           {u"rate"_s, DocValue(1.0)},
                                       }));
    const auto snap = cloudtest::run(store->getDocument(orgDoc(), 10000));
    ASSERT_TRUE(snap.exists);
    EXPECT_EQ(snap.data.value(u"name"_s), DocValue(u"Acme Care"_s));
    EXPECT_EQ(snap.data.value(u"settings"_s),
              DocValue(DocMap{{u"theme"_s, DocValue(u"dark"_s)}, {u"breaks"_s, DocValue(qint64(30))}}));
    EXPECT_EQ(snap.data.value(u"rate"_s).kind(), DocValue::Kind::Double); // 1.0 stays a real
    // The kind is checked as well as the value, so that 30 does not come back as 30.0.
    EXPECT_EQ(snap.data.value(u"settings"_s).toMap().value(u"breaks"_s).kind(), DocValue::Kind::Integer);
}

TEST_F(LocalBackendContract, ArrayRemoveTakesOutEveryEqualElementAndServerTimeIsAnInstant)
{
    const StorePath doc = orgDoc().child(u"staff_users"_s).child(u"s1"_s);
    // t1 is stored twice, so one removal has to take out both: t1, t2, t1 becomes t2.
    cloudtest::run(
        store->setDocument(doc, DocMap{{u"fcmTokens"_s, DocValue::fromStringList({u"t1"_s, u"t2"_s, u"t1"_s})},
                                       {u"keep"_s, DocValue(true)}}));
    cloudtest::run(store->mergeDocument(doc, DocMap{{u"fcmTokens"_s, DocValue::arrayRemove({DocValue(u"t1"_s)})},
                                                    {u"seenAt"_s, DocValue::serverTimestamp()}}));
    const auto snap = cloudtest::run(store->getDocument(doc));
    EXPECT_EQ(snap.data.value(u"fcmTokens"_s), DocValue::fromStringList({u"t2"_s}));
    EXPECT_EQ(snap.data.value(u"keep"_s), DocValue(true));
    ASSERT_TRUE(snap.data.value(u"seenAt"_s).isTimestamp());
    // The difference may have either sign, as the stamp is rounded and taken a little earlier. Two
    // minutes leave room for a slow run.
    EXPECT_LT(std::abs(snap.data.value(u"seenAt"_s).toTimestamp().secsTo(QDateTime::currentDateTimeUtc())), 120);

    // A missing document is created with an empty list.
    const StorePath fresh = orgDoc().child(u"staff_users"_s).child(u"s2"_s);
    // Removing from a field that does not exist leaves an empty list there and not a missing
    // field.
    cloudtest::run(store->mergeDocument(fresh, DocMap{{u"fcmTokens"_s, DocValue::arrayRemove({DocValue(u"t1"_s)})}}));
    EXPECT_EQ(cloudtest::run(store->getDocument(fresh)).data.value(u"fcmTokens"_s), DocValue(DocList{}));
}

TEST_F(LocalBackendContract, ABatchIsAllOrNothing)
{
    const StorePath employees = orgDoc().child(u"employees"_s);
    WriteBatch batch;
    // The first write is valid and the second must fail, because an update needs an existing
    // document. If e1 were found afterwards, the batch would have been applied in part.
    batch.set(employees.child(u"e1"_s), DocMap{{u"name"_s, DocValue(u"Ann"_s)}})
        .update(employees.child(u"missing"_s), DocMap{{u"name"_s, DocValue(u"Bo"_s)}});
    EXPECT_EQ(contractErrorCode<DocumentStoreError>(store->commit(batch)), u"NOT_FOUND"_s);
    EXPECT_FALSE(cloudtest::run(store->getDocument(employees.child(u"e1"_s))).exists);

    // The same write succeeds by itself, so the refusal above came from its neighbour in the
    // batch.
    cloudtest::run(store->commit(WriteBatch().set(employees.child(u"e1"_s), DocMap{{u"name"_s, DocValue(u"Ann"_s)}})));
    cloudtest::run(store->updateDocument(employees.child(u"e1"_s), DocMap{{u"name"_s, DocValue(u"Anne"_s)}}));
    EXPECT_EQ(cloudtest::run(store->getDocument(employees.child(u"e1"_s))).data.value(u"name"_s), DocValue(u"Anne"_s));
    cloudtest::run(store->deleteDocument(employees.child(u"e1"_s)));
    EXPECT_FALSE(cloudtest::run(store->getDocument(employees.child(u"e1"_s))).exists);
}

TEST_F(LocalBackendContract, QueriesFilterOrderAndLeaveOutDocumentsWithoutTheOrderField)
{
    const StorePath notes = orgDoc().child(u"notifications"_s);
    const QDateTime t0(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC);
    WriteBatch batch;
    // n4 has no createdAt, which decides whether the queries below return it.
    batch.set(notes.child(u"n1"_s), DocMap{{u"read"_s, DocValue(false)}, {u"createdAt"_s, DocValue(t0)}})
        .set(notes.child(u"n2"_s), DocMap{{u"read"_s, DocValue(true)}, {u"createdAt"_s, DocValue(t0.addSecs(60))}})
        .set(notes.child(u"n3"_s), DocMap{{u"read"_s, DocValue(false)}, {u"createdAt"_s, DocValue(t0.addSecs(120))}})
        .set(notes.child(u"n4"_s), DocMap{{u"read"_s, DocValue(false)}});
    cloudtest::run(store->commit(batch));

    // Keeps the order of the results, so each comparison checks the sorting as well as the
    // selection.
    auto ids = [](const std::vector<DocumentSnapshot> &docs) {
        QStringList out;
        for (const auto &d : docs)
            out.append(d.id());
        return out;
    };
    DocumentQuery newest(notes);
    // `true` sorts downwards, newest first. n4 is left out because it lacks the field, not because
    // of the limit.
    newest.orderBy(u"createdAt"_s, true).limit(200);
    EXPECT_EQ(ids(cloudtest::run(store->runQuery(newest, 10000))), (QStringList{u"n3"_s, u"n2"_s, u"n1"_s}));

    DocumentQuery unread(notes);
    unread.where(u"read"_s, DocumentQuery::Op::Equal, DocValue(false));
    // With no order given the results come by document id. n4 is here, since this filter does not
    // look at createdAt.
    EXPECT_EQ(ids(cloudtest::run(store->runQuery(unread))), (QStringList{u"n1"_s, u"n3"_s, u"n4"_s}));

    DocumentQuery range(notes);
    // Both bounds are inclusive: n2 at 60 seconds and n3 at 120 lie exactly on them, and n1 at 0
    // falls outside.
    range.where(u"createdAt"_s, DocumentQuery::Op::GreaterThanOrEqual, DocValue(t0.addSecs(60)))
        .where(u"createdAt"_s, DocumentQuery::Op::LessThanOrEqual, DocValue(t0.addSecs(120)));
    EXPECT_EQ(ids(cloudtest::run(store->runQuery(range))), (QStringList{u"n2"_s, u"n3"_s}));

    DocumentQuery byId(notes);
    // Asked for as n4, n1 and returned as n1, n4: the order is that of the ids and not of the
    // request.
    byId.whereDocumentIdIn({u"n4"_s, u"n1"_s});
    EXPECT_EQ(ids(cloudtest::run(store->runQuery(byId))), (QStringList{u"n1"_s, u"n4"_s}));

    DocumentQuery fromId(notes);
    // n3 itself counts as a match, and the limit of one then cuts off n4.
    fromId.whereDocumentId(DocumentQuery::Op::GreaterThanOrEqual, u"n3"_s).limit(1);
    EXPECT_EQ(ids(cloudtest::run(store->runQuery(fromId))), (QStringList{u"n3"_s}));
}

TEST_F(LocalBackendContract, ALiveQueryFollowsAddChangeAndRemoveUntilUnsubscribed)
{
    const StorePath clients = orgDoc().child(u"service_users"_s);
    QObject owner;
    // One entry for each signal, each holding the full result at that moment and not just the
    // difference.
    std::vector<std::vector<DocumentSnapshot>> seen;
    DocumentWatch *watch = store->watchQuery(DocumentQuery(clients), &owner);
    QObject::connect(watch, &DocumentWatch::queryChanged, &owner, [&](const auto &docs) { seen.push_back(docs); });
    // The first result arrives even for an empty collection, so a listener can tell empty from not
    // yet loaded.
    ASSERT_TRUE(testsupport::waitUntil([&] { return seen.size() == 1; }));
    EXPECT_TRUE(seen[0].empty());

    const QString id = cloudtest::run(store->addDocument(clients, DocMap{{u"name"_s, DocValue(u"C1"_s)}}));
    // Each change is awaited before the next write; otherwise two writes could fall into one
    // interval and arrive as a single result.
    ASSERT_TRUE(testsupport::waitUntil([&] { return seen.size() == 2; }));
    ASSERT_EQ(seen[1].size(), 1u);
    EXPECT_EQ(seen[1][0].id(), id);

    cloudtest::run(store->updateDocument(clients.child(id), DocMap{{u"name"_s, DocValue(u"C1b"_s)}}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen[2][0].data.value(u"name"_s), DocValue(u"C1b"_s));

    cloudtest::run(store->deleteDocument(clients.child(id)));
    ASSERT_TRUE(testsupport::waitUntil([&] { return seen.size() == 4; }));
    EXPECT_TRUE(seen[3].empty());

    // Turns null when the watch is deleted. The test polls for that, so the deletion may come
    // after cancel() has returned.
    QPointer<DocumentWatch> guard(watch);
    watch->cancel();
    ASSERT_TRUE(testsupport::waitUntil([&] { return guard.isNull(); }));
    cloudtest::run(store->addDocument(clients, DocMap{{u"name"_s, DocValue(u"C2"_s)}}));
    QTest::qWait(300); // several intervals: a live watch would have seen the new client by now
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(LocalBackendContract, AnotherOrganisationsTreeAndRequestsWithoutTokenAreRefused)
{
    const StorePath other({u"organizations"_s, orgB});
    EXPECT_EQ(contractErrorCode<DocumentStoreError>(store->getDocument(other)), u"PERMISSION_DENIED"_s);
    EXPECT_EQ(contractErrorCode<DocumentStoreError>(store->mergeDocument(other, DocMap{{u"x"_s, DocValue(true)}})),
              u"PERMISSION_DENIED"_s);

    // Without an auth object there is no token to send, so this checks a caller who is not signed
    // in, unlike the wrong organisation above.
    RestDocumentStore anonymous(options, nullptr);
    const QString code = contractErrorCode<DocumentStoreError>(anonymous.getDocument(orgDoc()));
    EXPECT_THAT(code.toStdString(), ::testing::AnyOf("UNAUTHENTICATED", "PERMISSION_DENIED"));

    RestFileStorage files(options, nullptr);
    const QString name = FileStorage::objectName({u"organization_logos"_s, orgA, u"logo_1.jpg"_s});
    // File storage has its own lower-case codes, so these differ from the document store's for the
    // same kind of refusal.
    EXPECT_THAT(contractErrorCode<FileStorageError>(files.upload(name, "x", u"image/jpeg"_s)).toStdString(),
                ::testing::AnyOf("unauthenticated", "unauthorized"));
}

TEST_F(LocalBackendContract, SignInFailuresGiveTheirCodes)
{
    // A separate client, so that the failed sign-ins leave the fixture's own session alone.
    RestCloudAuth other(options);
    EXPECT_THAT(contractErrorCode<CloudAuthError>(other.signInWithEmailAndPassword(u"a@example.org"_s, u"wrong-pw"_s))
                    .toStdString(),
                ::testing::AnyOf("INVALID_PASSWORD", "INVALID_LOGIN_CREDENTIALS"));
    EXPECT_THAT(
        contractErrorCode<CloudAuthError>(other.signInWithEmailAndPassword(u"nobody@example.org"_s, u"whatever"_s))
            .toStdString(),
        ::testing::AnyOf("EMAIL_NOT_FOUND", "INVALID_LOGIN_CREDENTIALS"));
    EXPECT_EQ(contractErrorCode<CloudAuthError>(other.signInWithCustomToken(u"not.a.token"_s)),
              u"INVALID_CUSTOM_TOKEN"_s);
    // The password below is the right one, so only the disabled account can be the reason for the
    // refusal.
    server->setAccountDisabled(orgB, true);
    EXPECT_EQ(contractErrorCode<CloudAuthError>(other.signInWithEmailAndPassword(u"b@example.org"_s, u"secret-b"_s)),
              u"USER_DISABLED"_s);
    // None of the failed attempts may leave a user behind.
    EXPECT_FALSE(other.currentUser());
}

TEST_F(LocalBackendContract, EveryAccountCallPassesTheServicesKeyAndBodyChecks)
{
    // The back end refuses calls without an API key or a JSON body as the real service does, so a client
    // that dropped either would fail here, not first on a real project.
    RestCloudAuth other(options);
    cloudtest::run(other.signInWithEmailAndPassword(u"b@example.org"_s, u"secret-b"_s));
    cloudtest::run(other.reauthenticate(u"secret-b"_s));
    // `true` asks for a new token instead of the one already held, so the refresh call is checked
    // too.
    EXPECT_FALSE(cloudtest::run(other.idToken(true)).isEmpty());
    cloudtest::run(other.sendPasswordResetEmail(u"b@example.org"_s));
    cloudtest::run(other.signInWithCustomToken(server->mintCustomToken(orgB, {{u"staffId"_s, u"st-1"_s}})));
    // Signs in by password again, so the deletion runs in that session and not in the one from the
    // custom token.
    cloudtest::run(other.signInWithEmailAndPassword(u"b@example.org"_s, u"secret-b"_s));
    // Removes the account for good, which does not touch other tests because each has its own
    // server and folder.
    cloudtest::run(other.deleteCurrentUser());
    EXPECT_FALSE(other.currentUser());

    // Address and password stay correct, so the empty key alone causes the refusal.
    CloudOptions keyless = options;
    keyless.apiKey.clear();
    RestCloudAuth noKey(keyless);
    EXPECT_EQ(contractErrorCode<CloudAuthError>(noKey.signInWithEmailAndPassword(u"a@example.org"_s, u"secret-a"_s)),
              u"PERMISSION_DENIED"_s);
}

TEST_F(LocalBackendContract, RepeatedWrongPasswordsEndInTooManyAttempts)
{
    RestCloudAuth other(options);
    // The first five results are ignored, as they only use up the allowance. The sixth attempt is
    // the one whose code counts.
    for (int i = 0; i < 5; ++i)
        contractErrorCode<CloudAuthError>(other.signInWithEmailAndPassword(u"b@example.org"_s, u"wrong-pw"_s));
    EXPECT_EQ(contractErrorCode<CloudAuthError>(other.signInWithEmailAndPassword(u"b@example.org"_s, u"wrong-pw"_s)),
              u"TOO_MANY_ATTEMPTS_TRY_LATER"_s);
    // Someone else's wrong passwords never keep the right one out: it waits its turn and signs in.
    EXPECT_EQ(contractErrorCode<CloudAuthError>(other.signInWithEmailAndPassword(u"b@example.org"_s, u"secret-b"_s)),
              u"(no error)"_s);
}

TEST_F(LocalBackendContract, CustomTokenSignInReachesTheSameOrganisationAndRefreshes)
{
    // Written by the password session and read below by the custom-token one, which shows that
    // both reach the same data.
    cloudtest::run(store->setDocument(orgDoc(), DocMap{{u"orgCode"_s, DocValue(u"ACME"_s)}}));
    RestCloudAuth staff(options);
    const CloudUser user = cloudtest::run(
        staff.signInWithCustomToken(server->mintCustomToken(orgA, {{u"staffId"_s, u"st-1"_s}, {u"isAdmin"_s, true}})));
    // The staff claims do not change the identity: the user is still the organisation's account.
    EXPECT_EQ(user.uid, orgA);
    const QString first = cloudtest::run(staff.idToken());
    EXPECT_FALSE(cloudtest::run(staff.idToken(true)).isEmpty());
    EXPECT_FALSE(first.isEmpty());
    // Reads after the forced refresh, so the renewed token is shown to work and not merely to
    // exist.
    RestDocumentStore staffStore(options, &staff);
    EXPECT_EQ(cloudtest::run(staffStore.getDocument(orgDoc())).data.value(u"orgCode"_s), DocValue(u"ACME"_s));
}

TEST_F(LocalBackendContract, FilesUploadListAddressAndDelete)
{
    RestFileStorage files(options, auth.get());
    const QString name = FileStorage::objectName({u"organization_logos"_s, orgA, u"logo_1.jpg"_s});
    // The length is given because the first two bytes are not text: two bytes and the four letters
    // make 6.
    const StoredFile stored = cloudtest::run(files.upload(name, QByteArray("\xff\xd8jpeg", 6), u"image/jpeg"_s));
    EXPECT_EQ(stored.name, name);
    EXPECT_EQ(stored.contentType, u"image/jpeg"_s);
    const QUrl address = cloudtest::run(files.downloadUrl(name));
    EXPECT_EQ(QUrlQuery(address).queryItemValue(u"alt"_s), u"media"_s);
    EXPECT_EQ(cloudtest::run(files.list(u"organization_logos/"_s + orgA)).files, (QStringList{name}));
    cloudtest::run(files.remove(name));
    EXPECT_TRUE(cloudtest::run(files.list(u"organization_logos/"_s + orgA)).files.isEmpty());
    // Same folder layout and signed in, but under the other organisation's id, so the path alone
    // decides the refusal.
    const QString foreign = FileStorage::objectName({u"organization_logos"_s, orgB, u"logo_1.jpg"_s});
    EXPECT_EQ(contractErrorCode<FileStorageError>(files.upload(foreign, "x", u"image/jpeg"_s)), u"unauthorized"_s);
}

/// One plain GET over loopback, signed in with `idToken` when it is given.
cloudhttp::Answer contractGet(const QUrl &url, const QString &idToken = {})
{
    // The manager is local, which works because run() returns only once the answer has been read
    // in full.
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    // With no token the header is left out, so a download address has to work with what it carries
    // itself.
    if (!idToken.isEmpty())
        request.setRawHeader("Authorization", "Firebase " + idToken.toUtf8());
    // A refused request comes back as an answer with its status and does not throw, which the
    // check of an outdated address relies on.
    return cloudtest::run(cloudhttp::send(network, request, "GET", {}, 10000));
}

TEST_F(LocalBackendContract, AFolderOfMoreThanOnePageIsListedWhole)
{
    RestFileStorage files(options, auth.get());
    const QString folder = u"organization_logos/"_s + orgA;
    QStringList expected;
    // Padded to four digits so that text order equals number order: logo_0002 sorts before
    // logo_0010, and the listing can be compared directly.
    for (int i = 0; i < 1050; ++i)
        expected.append(folder + u"/logo_%1.jpg"_s.arg(i, 4, 10, QLatin1Char('0')));
    // Uploaded a few at a time: each one waits for its file to reach the disk.
    for (qsizetype from = 0; from < expected.size(); from += 30) {
        std::vector<QCoro::Task<StoredFile>> running;
        // An upload starts when it is called, so up to 30 run at once and the loop below collects
        // them. 1,050 files make 35 rounds.
        for (qsizetype i = from; i < std::min(from + 30, expected.size()); ++i)
            running.push_back(files.upload(expected[i], "x", u"image/jpeg"_s));
        for (auto &task : running)
            cloudtest::run(std::move(task));
    }
    // Lies one level deeper, so the listing must show its folder and not the file.
    cloudtest::run(files.upload(folder + u"/old/logo_0.jpg"_s, "x", u"image/jpeg"_s));

    const FolderListing listing = cloudtest::run(files.list(folder));
    EXPECT_EQ(listing.files, expected);
    EXPECT_EQ(listing.folders, (QStringList{folder + u"/old/"_s}));

    // The service's own page is 1,000 entries, then the rest after the token.
    const QString token = cloudtest::run(auth->idToken());
    cloudhttp::QueryBuilder query;
    // The closing slash keeps the prefix to this folder and off names that merely begin the same
    // way.
    query.add(u"prefix"_s, folder + u'/');
    query.add(u"delimiter"_s, u"/"_s);
    const QUrl bucketUrl(server->baseUrl().toString() + u"/v0/b/"_s + server->defaultBucket() + u"/o"_s);
    const cloudhttp::Answer first = contractGet(query.applyTo(bucketUrl), token);
    ASSERT_EQ(first.status, 200) << first.body.toStdString();
    const Json page = Json::parse(first.body.toStdString());
    // Folders count towards a page as files do: 1,050 files and one folder are 1,051 entries, so
    // 1,000 come first and 51 remain.
    EXPECT_EQ(page["items"].size() + page["prefixes"].size(), 1000u);
    ASSERT_TRUE(page.contains("nextPageToken"));
    // Added to the same query, since the second request must repeat the prefix and delimiter of
    // the first.
    query.add(u"pageToken"_s, QString::fromStdString(page["nextPageToken"].get<std::string>()));
    const Json rest = Json::parse(contractGet(query.applyTo(bucketUrl), token).body.toStdString());
    EXPECT_EQ(rest["items"].size() + rest["prefixes"].size(), 51u);
    EXPECT_FALSE(rest.contains("nextPageToken"));
}

TEST_F(LocalBackendContract, ReplacingAFileGivesItANewDownloadAddress)
{
    RestFileStorage files(options, auth.get());
    const QString name = FileStorage::objectName({u"organization_logos"_s, orgA, u"logo_1.jpg"_s});
    cloudtest::run(files.upload(name, "first bytes", u"image/jpeg"_s));
    const QUrl before = cloudtest::run(files.downloadUrl(name));
    // Fetched without a sign-in: the address alone opens the file.
    EXPECT_EQ(contractGet(before).body, "first bytes");

    const StoredFile replaced = cloudtest::run(files.upload(name, "second bytes", u"image/jpeg"_s));
    const QUrl after = cloudtest::run(files.downloadUrl(name));
    EXPECT_NE(after, before);
    // Exactly one token, so the old one was replaced and not kept beside the new one.
    ASSERT_EQ(replaced.downloadTokens.size(), 1);
    EXPECT_EQ(QUrlQuery(after).queryItemValue(u"token"_s), replaced.downloadTokens.first());
    EXPECT_EQ(contractGet(after).body, "second bytes");
    // The old address must fail outright and above all not serve the new content.
    const cloudhttp::Answer stale = contractGet(before);
    EXPECT_NE(stale.status, 200);
    EXPECT_NE(stale.body, "second bytes");
}

TEST_F(LocalBackendContract, CallablesRunAsTheSignedInOrganisation)
{
    RestCallableFunctions functions(options, auth.get());
    // Names an organisation other than the signed-in one. The call must be judged by the session
    // and not by this argument.
    const Json other = {{"orgId", orgB.toStdString()}, {"employeeId", "e1"}};
    EXPECT_EQ(contractErrorCode<CallableError>(
                  functions.call(u"requestBookHolidays"_s, other, CallableFunctions::Result::Anything)),
              u"permission-denied"_s);
    // An unknown name has a code of its own, so a misspelt function is not mistaken for a refusal.
    EXPECT_EQ(contractErrorCode<CallableError>(
                  functions.call(u"noSuchFunction"_s, Json(), CallableFunctions::Result::Anything)),
              u"not-found"_s);
}

/// A back end on its own thread, so the test can stall it while a read waits.
TEST(LocalBackendStalled, AReadThatOutlastsItsLimitFailsWithATimeOut)
{
    QTemporaryDir dir;
    QThread thread;
    thread.start();
    // Owned here but created and deleted on the other thread, where its network objects have to
    // live.
    std::unique_ptr<backend::LocalBackend> server;
    QString orgUid;
    QUrl base;
    QString project, bucket;
    // Does nothing itself: calls aimed at it run on the thread it was moved to.
    QObject anchor;
    anchor.moveToThread(&thread);
    // Blocks until the start is done, so the locals filled in there can be read here without a
    // lock.
    QMetaObject::invokeMethod(
        &anchor,
        [&] {
            backend::BackendOptions o;
            o.dataDir = dir.filePath(u"data"_s);
            o.passwordIterations = 1000;
            server = std::make_unique<backend::LocalBackend>(o);
            // If the start fails, orgUid stays empty and the assertion below reports it.
            if (server->start()) {
                orgUid = server->createOrganisationAccount(u"a@example.org"_s, u"secret-a"_s);
                base = server->baseUrl();
                project = server->projectId();
                bucket = server->defaultBucket();
            }
        },
        Qt::BlockingQueuedConnection);
    ASSERT_FALSE(orgUid.isEmpty());

    const CloudOptions options = CloudOptions::loopback(base, u"k"_s, project, bucket);
    RestCloudAuth auth(options);
    // Has to come before the stall, because the sign-in needs an answer from the back end.
    cloudtest::run(auth.signInWithEmailAndPassword(u"a@example.org"_s, u"secret-a"_s));
    RestDocumentStore store(options, &auth);

    // Starts with nothing to acquire, so the first acquire() blocks until release() is called.
    QSemaphore release;
    // Queued and not blocking: the test thread must go on to the read while the other one stands
    // still.
    QMetaObject::invokeMethod(
        &anchor, [&] { release.acquire(); }, Qt::QueuedConnection); // stall the back end
    // The back end cannot answer, so only the client's own limit of 200 ms can end the read.
    EXPECT_EQ(contractErrorCode<DocumentStoreError>(store.getDocument(StorePath({u"organizations"_s, orgUid}), 200)),
              u"DEADLINE_EXCEEDED"_s);
    // Must come before the blocking call below, which would otherwise wait for ever on the stalled
    // thread.
    release.release();

    // The server goes on its own thread and before quit(), since the call needs that thread's
    // event loop still running.
    QMetaObject::invokeMethod(
        &anchor, [&] { server.reset(); }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
}

} // namespace TAVRIN_UNIT
} // namespace
