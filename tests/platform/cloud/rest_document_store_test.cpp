// Request shapes of the document database client against a scripted loopback server.
#include "platform/cloud/rest_document_store.h"

#include "platform/cloud/cloud_error.h"
#include "platform/cloud/document_query.h"
#include "platform/cloud/document_watch.h"
#include "platform/cloud/write_batch.h"
#include "tests/platform/cloud/cloud_test_support.h"
#include "tests/platform/cloud/scripted_http_server.h"
#include "tests/support/qt_printers.h"
#include "tests/support/wait_until.h"

#include <QPointer>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <gmock/gmock.h>

using Json = nlohmann::ordered_json;
using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using cloudtest::ScriptedResponse;

// Resource names inside request and answer bodies start with this. Request addresses put "/v1/" in
// front of it, so the two forms are checked separately. "proj-1" must match the project id given
// to the options in the fixture.
const char *const docRoot = "projects/proj-1/databases/(default)/documents";

// Builds a stored document as the service would return it. The path goes into the name unencoded
// ("rooms/a b"), although the request address carries "a%20b".
Json docJson(const QString &path, const Json &fields)
{
    Json d = Json::object();
    d["name"] = std::string(docRoot) + "/" + path.toStdString();
    d["fields"] = fields;
    // The two times differ so that a test can tell which one was read. Both carry a single
    // microsecond, which QDateTime cannot hold, so 09:31:02.000001 compares equal to 09:31:02.
    d["createTime"] = "2024-05-01T09:30:00.000001Z";
    d["updateTime"] = "2024-05-01T09:31:02.000001Z";
    return d;
}

// Answer for a commit with one write result. The batch test also uses it for three writes, so the
// number of results need not match the number of writes there.
Json commitOk()
{
    return Json::parse(
        R"({"writeResults":[{"updateTime":"2024-05-01T09:31:02Z"}],"commitTime":"2024-05-01T09:31:02Z"})");
}

// GoogleTest builds a new fixture object for each test, so queued answers, recorded requests and
// the sign-in state never carry over from one test to the next.
class RestDocumentStoreTest : public ::testing::Test
{
protected:
    // The members are already constructed when this body runs, so the server is listening and its
    // port is known before the base address is read.
    RestDocumentStoreTest()
    {
        CloudOptions options = CloudOptions::loopback(server.baseUrl(), u"key-1"_s, u"proj-1"_s, u"bucket-1"_s);
        // Live watches ask again after this interval. Keeping it at 20 ms lets the watch tests see
        // several rounds quickly: their 150 ms wait spans about seven.
        options.snapshotIntervalMs = 20;
        store = std::make_unique<RestDocumentStore>(options, &auth);
    }

    /// The single write of the last commit request.
    Json lastWrite() const
    {
        const Json body = server.last().json();
        // EXPECT is used because the ASSERT macros return without a value, which does not compile
        // in a function returning Json.
        EXPECT_EQ(body["writes"].size(), 1u);
        return body["writes"][0];
    }

    // The order matters: the store keeps a pointer to auth, so it is declared last and destroyed
    // first.
    cloudtest::ScriptedHttpServer server;
    cloudtest::SignedInCloudAuth auth;
    std::unique_ptr<RestDocumentStore> store;
};

TEST_F(RestDocumentStoreTest, ReadsADocumentWithEncodedIdsAndTheBearerToken)
{
    // The service sends integers as strings, so "3" has to come back as the 64-bit number 3.
    server.enqueue(ScriptedResponse::json(200, docJson(u"rooms/a b"_s, Json::parse(R"({"n":{"integerValue":"3"}})"))));
    const auto snap = cloudtest::run(store->getDocument(StorePath::parse(u"rooms"_s).child(u"a b"_s), 10000));

    // The project key travels in the query and the token in a header, so the path is compared
    // without its query.
    const auto &req = server.last();
    EXPECT_EQ(req.method, "GET");
    EXPECT_EQ(req.rawPath(), "/v1/projects/proj-1/databases/(default)/documents/rooms/a%20b");
    EXPECT_EQ(req.query().queryItemValue(u"key"_s), u"key-1"_s);
    EXPECT_EQ(req.headers.value("authorization"), "Bearer token-org-1");
    EXPECT_TRUE(snap.exists);
    EXPECT_EQ(snap.id(), u"a b"_s);
    EXPECT_EQ(snap.data.value(u"n"_s), DocValue(qint64(3)));
    EXPECT_EQ(snap.updateTime, QDateTime(QDate(2024, 5, 1), QTime(9, 31, 2), Qt::UTC));
}

TEST_F(RestDocumentStoreTest, MissingDocumentIsASnapshotWithoutDataAndRefusalsAreTyped)
{
    // For a read, a 404 is an ordinary result and does not throw. The answer names no document, so
    // the id "x" has to come from the requested path.
    server.enqueue(
        ScriptedResponse::json(404, Json::parse(R"({"error":{"code":404,"message":"nope","status":"NOT_FOUND"}})")));
    const auto missing = cloudtest::run(store->getDocument(StorePath::parse(u"rooms/x"_s)));
    EXPECT_FALSE(missing.exists);
    EXPECT_EQ(missing.id(), u"x"_s);

    struct Case
    {
        ScriptedResponse answer;
        const char *code;
    };
    // The first case takes its code from the error body, the next two have no usable body and fall
    // back to the HTTP status, and the last shows that a 200 with an unreadable body is still an
    // error.
    const Case cases[] = {
        {ScriptedResponse::json(
             403,
             Json::parse(
                 R"({"error":{"code":403,"message":"Missing or insufficient permissions.","status":"PERMISSION_DENIED"}})")),
         "PERMISSION_DENIED"},
        {ScriptedResponse::text(429, "slow down"), "RESOURCE_EXHAUSTED"}, // no Google error body: by HTTP status
        {ScriptedResponse::text(503, ""), "UNAVAILABLE"},
        {ScriptedResponse::text(200, "not json"), "INTERNAL"},
    };
    for (const Case &c : cases) {
        // One answer is queued per request, so each case meets its own answer. ADD_FAILURE does
        // not leave the test, so the remaining cases still run after a miss.
        server.enqueue(c.answer);
        try {
            cloudtest::run(store->getDocument(StorePath::parse(u"rooms/x"_s)));
            ADD_FAILURE() << c.code << ": no error";
        } catch (const DocumentStoreError &e) {
            EXPECT_EQ(e.code(), QString::fromLatin1(c.code));
        }
    }
}

TEST_F(RestDocumentStoreTest, AReadThatOutlastsItsLimitFailsWithATimeOut)
{
    // The server records this request but writes nothing back, so the 150 ms limit passed below is
    // what ends the read.
    server.enqueue(ScriptedResponse::never());
    try {
        cloudtest::run(store->getDocument(StorePath::parse(u"rooms/slow"_s), 150));
        ADD_FAILURE() << "no time-out";
    } catch (const DocumentStoreError &e) {
        EXPECT_TRUE(e.isTimeout());
        EXPECT_EQ(e.code(), u"DEADLINE_EXCEEDED"_s);
    }
}

TEST_F(RestDocumentStoreTest, SignedOutRequestsCarryNoToken)
{
    // The store holds a pointer to auth, so signing out after construction still affects the next
    // request.
    auth.user.reset();
    server.enqueue(ScriptedResponse::json(200, docJson(u"rooms/r"_s, Json::object())));
    cloudtest::run(store->getDocument(StorePath::parse(u"rooms/r"_s)));
    EXPECT_FALSE(server.last().headers.contains("authorization"));
    // Beyond the missing header, no token may even be asked for while nobody is signed in.
    EXPECT_EQ(auth.tokenRequests, 0);
}

// A merge sorts its input into three places: plain values go into fields and mask, deletions into
// the mask alone, and server-computed values into the transforms alone.
TEST_F(RestDocumentStoreTest, MergeMasksTheLeavesGivenAndTurnsSpecialValuesIntoTransforms)
{
    server.enqueue(ScriptedResponse::json(200, commitOk()));
    // The key order is part of the check. "theme" stands before "2024-01" here and in the expected
    // text, so a container that sorted its keys would fail.
    const DocMap data{
        {u"name"_s, DocValue(u"Ann"_s)},
        {u"settings"_s, DocValue(DocMap{{u"theme"_s, DocValue(u"dark"_s)}, {u"2024-01"_s, DocValue(true)}})},
        {u"empty"_s, DocValue(DocMap{})},
        {u"gone"_s, DocValue::deleteField()},
        {u"fcmTokens"_s, DocValue::arrayRemove({DocValue(u"t1"_s)})},
        {u"updatedAt"_s, DocValue::serverTimestamp()},
    };
    cloudtest::run(store->mergeDocument(StorePath::parse(u"organizations/o1/staff_users/s1"_s), data));

    const auto &req = server.last();
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.rawPath(), "/v1/projects/proj-1/databases/(default)/documents:commit");
    const Json w = lastWrite();
    EXPECT_EQ(w["update"]["name"], std::string(docRoot) + "/organizations/o1/staff_users/s1");
    // "gone" is absent here but present in the mask below, which is how the service is told to
    // delete a field. "fcmTokens" and "updatedAt" are in neither, because they are sent as
    // transforms.
    EXPECT_EQ(w["update"]["fields"].dump(),
              R"({"name":{"stringValue":"Ann"},"settings":{"mapValue":{"fields":{"theme":{"stringValue":"dark"},)"
              R"("2024-01":{"booleanValue":true}}}},"empty":{"mapValue":{}}})");
    // Nested maps are masked leaf by leaf, so other keys already under "settings" survive. An
    // empty map has no leaves and is masked by its own name. "2024-01" needs backquotes because it
    // starts with a digit and contains a hyphen.
    EXPECT_EQ(w["updateMask"]["fieldPaths"].dump(), R"(["name","settings.theme","settings.`2024-01`","empty","gone"])");
    EXPECT_EQ(w["updateTransforms"].dump(),
              R"([{"fieldPath":"fcmTokens","removeAllFromArray":{"values":[{"stringValue":"t1"}]}},)"
              R"({"fieldPath":"updatedAt","setToServerValue":"REQUEST_TIME"}])");
    // Without a precondition the merge also creates a document that does not exist yet.
    EXPECT_FALSE(w.contains("currentDocument"));
}

TEST_F(RestDocumentStoreTest, MergeOfNothingStillSendsAnEmptyMaskSoNothingIsReplaced)
{
    server.enqueue(ScriptedResponse::json(200, commitOk()));
    cloudtest::run(store->mergeDocument(StorePath::parse(u"a/b"_s), DocMap{}));
    const Json w = lastWrite();
    // An empty mask and a missing mask mean different things to the service: without one, the
    // write would replace the whole document with nothing.
    EXPECT_EQ(w["updateMask"].dump(), R"({"fieldPaths":[]})");
    EXPECT_FALSE(w["update"].contains("fields"));
}

TEST_F(RestDocumentStoreTest, UpdateNeedsTheDocumentAndReadsDottedKeysAsPaths)
{
    server.enqueue(ScriptedResponse::json(200, commitOk()));
    // The dotted key is split into "availability" and "2024-01": nested maps in the fields, a
    // quoted path in the mask. The mask stops at that path and does not descend to "mon", so the
    // stored map there is replaced as a whole, unlike in a merge.
    const DocMap fields{
        {u"read"_s, DocValue(true)},
        {u"availability.2024-01"_s, DocValue(DocMap{{u"mon"_s, DocValue(qint64(1))}})},
        {u"old"_s, DocValue::deleteField()},
    };
    cloudtest::run(store->updateDocument(StorePath::parse(u"n/1"_s), fields));
    const Json w = lastWrite();
    // This precondition makes the service refuse an update of a missing document instead of
    // creating it.
    EXPECT_EQ(w["currentDocument"].dump(), R"({"exists":true})");
    EXPECT_EQ(w["updateMask"]["fieldPaths"].dump(), R"(["read","availability.`2024-01`","old"])");
    EXPECT_EQ(w["update"]["fields"].dump(),
              R"({"read":{"booleanValue":true},"availability":{"mapValue":{"fields":{"2024-01":)"
              R"({"mapValue":{"fields":{"mon":{"integerValue":"1"}}}}}}}})");

    // The same 404 that gives a read an empty snapshot has to surface as an error for an update.
    server.enqueue(ScriptedResponse::json(
        404, Json::parse(R"({"error":{"code":404,"message":"No document to update","status":"NOT_FOUND"}})")));
    try {
        cloudtest::run(store->updateDocument(StorePath::parse(u"n/2"_s), fields));
        ADD_FAILURE() << "no error";
    } catch (const DocumentStoreError &e) {
        EXPECT_EQ(e.code(), u"NOT_FOUND"_s);
    }
}

TEST_F(RestDocumentStoreTest, SetReplacesWithoutAMaskAndRefusesFieldDeletes)
{
    server.enqueue(ScriptedResponse::json(200, commitOk()));
    // The value 0 must still be sent as a field, while the server time leaves the fields and
    // becomes the one transform.
    cloudtest::run(store->setDocument(StorePath::parse(u"p/c1"_s), DocMap{{u"level"_s, DocValue(qint64(0))},
                                                                          {u"at"_s, DocValue::serverTimestamp()}}));
    const Json w = lastWrite();
    // No mask means that the whole document is replaced, and no precondition means that it may be
    // created.
    EXPECT_FALSE(w.contains("updateMask"));
    EXPECT_FALSE(w.contains("currentDocument"));
    EXPECT_EQ(w["update"]["fields"].dump(), R"({"level":{"integerValue":"0"}})");
    EXPECT_EQ(w["updateTransforms"].size(), 1u);

    // The exception alone would not show that the refusal happened locally, because the server
    // answers an unscripted request with 500. The unchanged request count does.
    const qsizetype before = server.requests().size();
    EXPECT_THROW(
        cloudtest::run(store->setDocument(StorePath::parse(u"p/c1"_s), DocMap{{u"x"_s, DocValue::deleteField()}})),
        DocumentStoreError);
    EXPECT_EQ(server.requests().size(), before); // refused before any request
}

TEST_F(RestDocumentStoreTest, AddWritesUnderAFreshClientMadeId)
{
    server.enqueue(ScriptedResponse::json(200, commitOk()));
    // The commit answer contains no id, so the returned one has to be the id the client put into
    // the document name. The check further down compares the two.
    const QString id = cloudtest::run(store->addDocument(StorePath::parse(u"organizations/o1/service_users"_s),
                                                         DocMap{{u"name"_s, DocValue(u"C"_s)}}));
    EXPECT_EQ(id.size(), 20);
    const Json w = lastWrite();
    EXPECT_EQ(w["update"]["name"], std::string(docRoot) + "/organizations/o1/service_users/" + id.toStdString());
    EXPECT_FALSE(w.contains("updateMask"));
}

TEST_F(RestDocumentStoreTest, DeleteAndBatchesGoOutInOrderInOneCommit)
{
    server.enqueue(ScriptedResponse::json(200, commitOk()));
    cloudtest::run(store->deleteDocument(StorePath::parse(u"e/1"_s)));
    // Comparing the whole write shows that a delete carries no mask and no precondition.
    EXPECT_EQ(lastWrite().dump(), R"({"delete":")" + std::string(docRoot) + R"(/e/1"})");

    // Three different kinds of write make a changed order visible in the checks by index below.
    WriteBatch batch;
    batch.set(StorePath::parse(u"e/2"_s), DocMap{{u"a"_s, DocValue(qint64(1))}})
        .update(StorePath::parse(u"e/3"_s), DocMap{{u"b"_s, DocValue(qint64(2))}})
        .remove(StorePath::parse(u"e/4"_s));
    server.enqueue(ScriptedResponse::json(200, commitOk()));
    cloudtest::run(store->commit(batch));
    const Json writes = server.last().json()["writes"];
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_TRUE(writes[0].contains("update"));
    // Inside a batch an update keeps the same existence precondition as a single update.
    EXPECT_EQ(writes[1]["currentDocument"]["exists"], true);
    EXPECT_EQ(writes[2]["delete"], std::string(docRoot) + "/e/4");

    const qsizetype before = server.requests().size();
    cloudtest::run(store->commit(WriteBatch()));
    EXPECT_EQ(server.requests().size(), before); // an empty batch sends nothing
}

TEST_F(RestDocumentStoreTest, QueriesCarryFiltersOrderingAndLimitUnderTheParentDocument)
{
    // A query answer is an array of results, and a result may hold a read time without a document.
    // Both kinds are scripted here.
    Json answer = Json::array();
    answer.push_back({{"document", docJson(u"organizations/o1/notifications/n1"_s,
                                           Json::parse(R"({"read":{"booleanValue":false}})"))},
                      {"readTime", "2024-05-01T09:31:02Z"}});
    answer.push_back({{"readTime", "2024-05-01T09:31:02Z"}});
    server.enqueue(ScriptedResponse::json(200, answer));

    // The collection path is split for the request: the parent "organizations/o1" goes into the
    // address and the last part, "notifications", into the query body.
    DocumentQuery q(StorePath::parse(u"organizations/o1/notifications"_s));
    q.where(u"read"_s, DocumentQuery::Op::Equal, DocValue(false))
        .where(u"createdAt"_s, DocumentQuery::Op::GreaterThanOrEqual,
               DocValue(QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC)))
        .whereDocumentIdIn({u"n1"_s, u"n2"_s})
        .orderBy(u"createdAt"_s, true)
        .limit(200);
    const auto docs = cloudtest::run(store->runQuery(q, 10000));

    const auto &req = server.last();
    EXPECT_EQ(req.rawPath(), "/v1/projects/proj-1/databases/(default)/documents/organizations/o1:runQuery");
    const std::string refBase = std::string(docRoot) + "/organizations/o1/notifications/";
    // Several conditions become one AND filter in the order they were added. Document ids are
    // compared through "__name__" and need full resource names, so "n1" becomes refBase + "n1". A
    // braced list made up of name and value pairs turns into an object, so Json::array marks the
    // places that must be arrays.
    const Json expected = {
        {"structuredQuery",
         {
             {"from", Json::array({{{"collectionId", "notifications"}}})},
             {"where",
              {{"compositeFilter",
                {{"op", "AND"},
                 {"filters",
                  Json::array({
                      {{"fieldFilter",
                        {{"field", {{"fieldPath", "read"}}}, {"op", "EQUAL"}, {"value", {{"booleanValue", false}}}}}},
                      {{"fieldFilter",
                        {{"field", {{"fieldPath", "createdAt"}}},
                         {"op", "GREATER_THAN_OR_EQUAL"},
                         {"value", {{"timestampValue", "2024-01-01T00:00:00.000Z"}}}}}},
                      {{"fieldFilter",
                        {{"field", {{"fieldPath", "__name__"}}},
                         {"op", "IN"},
                         {"value",
                          {{"arrayValue",
                            {{"values", Json::array({{{"referenceValue", refBase + "n1"}},
                                                     {{"referenceValue", refBase + "n2"}}})}}}}}}}},
                  })}}}}},
             {"orderBy", Json::array({{{"field", {{"fieldPath", "createdAt"}}}, {"direction", "DESCENDING"}}})},
             {"limit", 200},
         }}};
    // Comparing the text also checks the order of the keys, which ordered_json preserves.
    EXPECT_EQ(req.json().dump(), expected.dump());
    ASSERT_EQ(docs.size(), 1u); // the element with only a read time is no document
    EXPECT_EQ(docs[0].id(), u"n1"_s);
}

TEST_F(RestDocumentStoreTest, RootCollectionQueryAndDocumentIdRangeAndStreamedError)
{
    server.enqueue(ScriptedResponse::json(200, Json::parse(R"([{"readTime":"2024-05-01T09:31:02Z"}])")));
    DocumentQuery q(StorePath::parse(u"rota_days"_s));
    // A single condition is sent as a bare fieldFilter without the AND wrapper, as the lookup
    // below shows. A root collection has no parent, so the address ends right after "documents".
    q.whereDocumentId(DocumentQuery::Op::GreaterThanOrEqual, u"2024-04-01"_s).limit(10);
    EXPECT_TRUE(cloudtest::run(store->runQuery(q)).empty());
    EXPECT_EQ(server.last().rawPath(), "/v1/projects/proj-1/databases/(default)/documents:runQuery");
    EXPECT_EQ(server.last().json()["structuredQuery"]["where"]["fieldFilter"]["value"]["referenceValue"],
              std::string(docRoot) + "/rota_days/2024-04-01");

    // The HTTP status is 200 here, so the error can be found only by looking into the array
    // elements.
    server.enqueue(ScriptedResponse::json(
        200, Json::parse(R"([{"error":{"code":403,"message":"denied","status":"PERMISSION_DENIED"}}])")));
    try {
        cloudtest::run(store->runQuery(q));
        ADD_FAILURE() << "no error";
    } catch (const DocumentStoreError &e) {
        EXPECT_EQ(e.code(), u"PERMISSION_DENIED"_s);
    }
}

TEST_F(RestDocumentStoreTest, LiveQueryEmitsOnlyChangesAndStopsWhenCancelled)
{
    Json current = Json::array({Json{{"document", docJson(u"c/a"_s, Json::parse(R"({"v":{"integerValue":"1"}})"))}}});
    // The handler captures current by reference, so assigning to it later changes what the next
    // poll receives.
    server.setHandler([&](const cloudtest::RecordedRequest &) { return ScriptedResponse::json(200, current); });

    QObject owner;
    std::vector<std::vector<DocumentSnapshot>> seen;
    DocumentWatch *watch = store->watchQuery(DocumentQuery(StorePath::parse(u"c"_s)), &owner);
    // The first result must arrive after this connection is made. A signal emitted inside
    // watchQuery would be lost, and the first wait would fail.
    QObject::connect(watch, &DocumentWatch::queryChanged, &owner, [&](const auto &docs) { seen.push_back(docs); });

    ASSERT_TRUE(testsupport::waitUntil([&] { return seen.size() == 1; }));
    // Waiting for three more requests, not for a fixed time, makes sure that the watch really
    // polled again before silence is taken as "no change".
    const qsizetype polled = server.requests().size();
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.requests().size() >= polled + 3; }));
    EXPECT_EQ(seen.size(), 1u); // same answer again: nothing new

    // docJson gives this version the same update time as before, so the change has to be noticed
    // in the data itself.
    current = Json::array({Json{{"document", docJson(u"c/a"_s, Json::parse(R"({"v":{"integerValue":"2"}})"))}}});
    ASSERT_TRUE(testsupport::waitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen[1][0].data.value(u"v"_s), DocValue(qint64(2)));

    // The guard becomes null when the watch is destroyed, so the raw pointer is not used after
    // cancel().
    QPointer<DocumentWatch> guard(watch);
    watch->cancel();
    ASSERT_TRUE(testsupport::waitUntil([&] { return guard.isNull(); }));
    const qsizetype afterCancel = server.requests().size();
    // The answer changes once more, so a watch that was still running would report a third result
    // as well as send requests.
    current = Json::array();
    QTest::qWait(150); // several intervals: a live watch would have asked again by now
    EXPECT_LE(server.requests().size(), afterCancel + 1); // at most the read already on its way
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(RestDocumentStoreTest, LiveDocumentStopsWithItsOwnerAndReportsRefusals)
{
    server.setHandler([](const cloudtest::RecordedRequest &) {
        return ScriptedResponse::json(404, Json::parse(R"({"error":{"code":404,"status":"NOT_FOUND"}})"));
    });
    // Both variables are declared outside the inner block: seen is written by the slot, and watch
    // is examined after its owner is gone.
    std::vector<DocumentSnapshot> seen;
    QPointer<DocumentWatch> watch;
    {
        QObject owner;
        watch = store->watchDocument(StorePath::parse(u"organizations/o1"_s), &owner);
        QObject::connect(watch, &DocumentWatch::documentChanged, &owner,
                         [&](const DocumentSnapshot &s) { seen.push_back(s); });
        ASSERT_TRUE(testsupport::waitUntil([&] { return seen.size() == 1; }));
        // A missing document counts as a first result with exists false, not as a failure.
        EXPECT_FALSE(seen[0].exists);
    }
    // No waiting is needed here, unlike after cancel(): the watch must already be gone when the
    // owner's destructor has finished.
    EXPECT_TRUE(watch.isNull()); // gone with its owner

    server.setHandler([](const cloudtest::RecordedRequest &) {
        return ScriptedResponse::json(
            403, Json::parse(R"({"error":{"code":403,"message":"denied","status":"PERMISSION_DENIED"}})"));
    });
    QObject owner;
    QString failure;
    DocumentWatch *refused = store->watchDocument(StorePath::parse(u"organizations/o2"_s), &owner);
    // A watch has no caller to throw to, so a refusal arrives through this signal with the same
    // code that a single read would throw.
    QObject::connect(refused, &DocumentWatch::failed, &owner,
                     [&](const QString &code, const QString &) { failure = code; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return !failure.isEmpty(); }));
    EXPECT_EQ(failure, u"PERMISSION_DENIED"_s);
}

} // namespace TAVRIN_UNIT
} // namespace
