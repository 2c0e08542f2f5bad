// File storage client: request shapes of upload, download address, listing and delete.
#include "platform/cloud/rest_file_storage.h"

#include "platform/cloud/cloud_error.h"
#include "tests/platform/cloud/cloud_test_support.h"
#include "tests/platform/cloud/scripted_http_server.h"
#include "tests/support/qt_printers.h"

#include <gmock/gmock.h>

using Json = nlohmann::ordered_json;
using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using cloudtest::ScriptedResponse;

class RestFileStorageTest : public ::testing::Test
{
protected:
    RestFileStorageTest()
        : storage(CloudOptions::loopback(server.baseUrl(), u"key-1"_s, u"proj-1"_s, u"bucket-1"_s), &auth)
    {
    }

    // Members are initialised in the order of declaration. The storage reads the server's address
    // and takes a pointer to auth, so both have to come first.
    cloudtest::ScriptedHttpServer server;
    cloudtest::SignedInCloudAuth auth;
    RestFileStorage storage;
};

TEST_F(RestFileStorageTest, UploadsRawBytesUnderTheNameWithTheContentType)
{
    // The size arrives as a string and the tokens as one comma-separated string. The checks at the
    // end expect the number 3 and a list of two.
    server.enqueue(ScriptedResponse::json(200, {{"name", "organization_logos/o1/logo_1.jpg"},
                                                {"bucket", "bucket-1"},
                                                {"contentType", "image/jpeg"},
                                                {"size", "3"},
                                                {"downloadTokens", "t1,t2"}}));
    const StoredFile file =
        cloudtest::run(storage.upload(u"organization_logos/o1/logo_1.jpg"_s, "abc", u"image/jpeg"_s));
    const auto &req = server.last();
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.rawPath(), "/v0/b/bucket-1/o");
    // The slashes in the name are encoded because it is a query value. The full comparison also
    // shows that no project key is sent, unlike in the document requests.
    EXPECT_EQ(req.target, "/v0/b/bucket-1/o?name=organization_logos%2Fo1%2Flogo_1.jpg");
    EXPECT_EQ(req.headers.value("content-type"), "image/jpeg");
    // The file service expects the scheme "Firebase" where the document service takes "Bearer",
    // with the same token.
    EXPECT_EQ(req.headers.value("authorization"), "Firebase token-org-1");
    EXPECT_EQ(req.body, "abc");
    EXPECT_EQ(file.size, 3);
    EXPECT_EQ(file.downloadTokens, (QStringList{u"t1"_s, u"t2"_s}));
}

TEST_F(RestFileStorageTest, DownloadAddressUsesTheFirstTokenAndNeedsOne)
{
    server.enqueue(ScriptedResponse::json(200, {{"name", "a/b c.png"}, {"downloadTokens", "tok-1,tok-2"}}));
    const QUrl url = cloudtest::run(storage.downloadUrl(u"a/b c.png"_s));
    EXPECT_EQ(server.last().method, "GET");
    // The whole object name is one path segment, so its slash has to be sent as %2F. A plain slash
    // would split the name into two segments.
    EXPECT_EQ(server.last().rawPath(), "/v0/b/bucket-1/o/a%2Fb%20c.png");
    // FullyEncoded keeps %2F and %20 visible in the text. Of the two tokens, the first one is
    // used.
    EXPECT_EQ(url.toString(QUrl::FullyEncoded),
              server.baseUrl().toString() + u"/v0/b/bucket-1/o/a%2Fb%20c.png?alt=media&token=tok-1"_s);

    // The request succeeds, but without a token no address can be built, so the client has to
    // report an error of its own.
    server.enqueue(ScriptedResponse::json(200, {{"name", "a/b"}}));
    try {
        cloudtest::run(storage.downloadUrl(u"a/b"_s));
        ADD_FAILURE() << "no error";
    } catch (const FileStorageError &e) {
        EXPECT_EQ(e.code(), u"no-download-url"_s);
    }
}

TEST_F(RestFileStorageTest, ListsOneFolderLevelAcrossPages)
{
    // The first page carries a token for the next one and the second does not, which is what ends
    // the listing. The second page also lacks "prefixes", which must count as no folders.
    server.enqueue(ScriptedResponse::json(
        200, {{"prefixes", {"logos/o1/old/"}}, {"items", {{{"name", "logos/o1/a.jpg"}}}}, {"nextPageToken", "p2"}}));
    server.enqueue(ScriptedResponse::json(200, {{"items", {{{"name", "logos/o1/b.jpg"}}}}}));
    const FolderListing listing = cloudtest::run(storage.list(u"logos/o1"_s));
    ASSERT_EQ(server.requests().size(), 2);
    // A slash is added to the folder name, so "logos/o1" does not also match "logos/o10". The
    // delimiter makes deeper levels come back as prefixes instead of files.
    EXPECT_EQ(server.requests()[0].target, "/v0/b/bucket-1/o?prefix=logos%2Fo1%2F&delimiter=%2F");
    EXPECT_EQ(server.requests()[1].target, "/v0/b/bucket-1/o?prefix=logos%2Fo1%2F&delimiter=%2F&pageToken=p2");
    EXPECT_EQ(listing.files, (QStringList{u"logos/o1/a.jpg"_s, u"logos/o1/b.jpg"_s}));
    EXPECT_EQ(listing.folders, (QStringList{u"logos/o1/old/"_s}));
}

TEST_F(RestFileStorageTest, DeleteAndFailuresByStatus)
{
    // A 204 has no body, so success must not depend on parsing an answer.
    server.enqueue(ScriptedResponse::text(204, ""));
    cloudtest::run(storage.remove(u"logos/o1/a.jpg"_s));
    EXPECT_EQ(server.last().method, "DELETE");
    EXPECT_EQ(server.last().rawPath(), "/v0/b/bucket-1/o/logos%2Fo1%2Fa.jpg");

    struct Case
    {
        int status;
        const char *code;
    };
    // The body is the same for every case, so the code can come only from the HTTP status. A
    // status without a meaning of its own, such as 500, becomes "unknown".
    for (const Case c : {Case{404, "object-not-found"}, Case{403, "unauthorized"}, Case{401, "unauthenticated"},
                         Case{500, "unknown"}}) {
        server.enqueue(ScriptedResponse::text(c.status, "Not Found"));
        try {
            cloudtest::run(storage.remove(u"logos/o1/a.jpg"_s));
            ADD_FAILURE() << c.code;
        } catch (const FileStorageError &e) {
            EXPECT_EQ(e.code(), QString::fromLatin1(c.code));
            EXPECT_THAT(e.what(), ::testing::HasSubstr(c.code)); // callers look for the code in the text
        }
    }
}

TEST_F(RestFileStorageTest, NamesWithEmptyOrRelativeSegmentsAreRefusedBeforeAnyRequest)
{
    // The names cover an empty name, an empty middle segment, both relative segments and a
    // trailing slash, which leaves an empty last segment.
    for (const QString &bad : {u""_s, u"a//b"_s, u"a/../b"_s, u"./a"_s, u"a/"_s})
        EXPECT_THROW(cloudtest::run(storage.remove(bad)), FileStorageError) << bad.toStdString();
    // The check must also look inside a single part: this one contains slashes and would otherwise
    // bring a ".." into the joined name.
    EXPECT_THROW(FileStorage::objectName({u"organization_logos"_s, u"o1/../o2"_s}), FileStorageError);
    EXPECT_EQ(FileStorage::objectName({u"organization_logos"_s, u"o1"_s, u"logo_1.jpg"_s}),
              u"organization_logos/o1/logo_1.jpg"_s);
    // Checked last so that it covers all the calls above. No answer was scripted, so an exception
    // alone could also have come from the server's 500.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(RestFileStorageTest, EveryRequestEndsWithinItsTimeLimitWhenTheServiceNeverAnswers)
{
    // The fixture's own storage uses the default limits, with 10 s for reads. A second client with
    // short limits keeps the four waits below brief.
    StorageTimeouts quick;
    quick.readMs = 150;
    quick.uploadBaseMs = 150;
    quick.uploadBytesPerSecond = 1024 * 1024;
    RestFileStorage hurried(CloudOptions::loopback(server.baseUrl(), u"key-1"_s, u"proj-1"_s, u"bucket-1"_s), &auth,
                            quick);
    const QString name = u"organization_logos/o1/logo_1.jpg"_s;
    // Takes a function instead of a ready task, so that the silent answer is queued before the
    // request starts and anything thrown at the start is caught as well.
    const auto expectUnreachable = [&](auto start, const char *what) {
        server.enqueue(ScriptedResponse::never());
        try {
            cloudtest::run(start());
            ADD_FAILURE() << what << ": no error";
        } catch (const FileStorageError &e) {
            // A time-out is reported like an unreachable service, with the same code and message
            // for all four operations.
            EXPECT_EQ(e.code(), u"network-request-failed"_s) << what;
            EXPECT_EQ(e.message(), u"Could not reach the file storage"_s) << what;
        }
    };
    expectUnreachable([&] { return hurried.upload(name, "abc", u"image/jpeg"_s); }, "upload");
    expectUnreachable([&] { return hurried.downloadUrl(name); }, "downloadUrl");
    expectUnreachable([&] { return hurried.list(u"organization_logos/o1"_s); }, "list");
    expectUnreachable([&] { return hurried.remove(name); }, "remove");
    // One request per operation: a time-out must not lead to a silent second attempt.
    EXPECT_EQ(server.requests().size(), 4);

    // An upload's limit grows with its body; the defaults wait as long as a document read for the rest.
    EXPECT_EQ(quick.uploadMs(0), 150);
    // 2 MiB at 1 MiB per second takes 2000 ms, plus the base of 150 ms.
    EXPECT_EQ(quick.uploadMs(2 * 1024 * 1024), 2150);
    EXPECT_EQ(StorageTimeouts{}.readMs, 10000);
    EXPECT_GT(StorageTimeouts{}.uploadMs(5 * 1024 * 1024), StorageTimeouts{}.uploadMs(0));
}

TEST_F(RestFileStorageTest, AComputedContentTypeIsSentAndLeftToItsCaller)
{
    // A type built at run time lives on the heap: the upload must copy it, never release the caller's.
    for (int i = 0; i < 8; ++i) {
        server.enqueue(ScriptedResponse::json(200, {{"name", "organization_logos/o1/logo.png"}, {"size", "3"}}));
        QString type = u"image/"_s;
        // Even rounds give "image/png" and odd ones a type containing the number, such as
        // "image/x-3", so a value left over from the previous round would be noticed.
        type += (i % 2 == 0) ? u"png"_s : QString::number(i).prepend(u"x-"_s);
        const QString expected = type;
        const StoredFile file = cloudtest::run(storage.upload(u"organization_logos/o1/logo.png"_s, "abc", type));
        EXPECT_EQ(file.size, 3);
        EXPECT_EQ(server.last().headers.value("content-type"), expected.toUtf8());
        EXPECT_EQ(type, expected);
        type.append(u";charset=binary"_s); // the caller's text is still its own to change
        EXPECT_TRUE(type.startsWith(expected));
    }
    // A null type has to fall back to the general binary type instead of sending an empty header.
    server.enqueue(ScriptedResponse::json(200, {{"name", "a/b"}}));
    cloudtest::run(storage.upload(u"a/b"_s, "abc", QString()));
    EXPECT_EQ(server.last().headers.value("content-type"), "application/octet-stream");
}

TEST_F(RestFileStorageTest, SavedAddressesOfTheLocalBackEndAreRebasedOntoTheCurrentStorage)
{
    const QString base = server.baseUrl().toString();
    struct Case
    {
        QString saved;
        QString expected;
    };
    // An address is rewritten only if its host is the local machine and its path has the storage
    // form with the object name as one encoded segment. That is why the name with a plain slash
    // stays unchanged. Object name and query are kept, while host, port and bucket are replaced.
    const Case cases[] = {
        // the local back end on the port of an earlier start, under its own bucket
        {u"http://127.0.0.1:41234/v0/b/demo.appspot.com/o/organization_logos%2Fo1%2Flogo_1.jpg?alt=media&token=t-1"_s,
         base + u"/v0/b/bucket-1/o/organization_logos%2Fo1%2Flogo_1.jpg?alt=media&token=t-1"_s},
        {u"http://localhost:9199/v0/b/b/o/a%2Fb%20c.png?alt=media&token=t-2"_s,
         base + u"/v0/b/bucket-1/o/a%2Fb%20c.png?alt=media&token=t-2"_s},
        // already current
        {base + u"/v0/b/bucket-1/o/x.jpg?alt=media&token=t"_s, base + u"/v0/b/bucket-1/o/x.jpg?alt=media&token=t"_s},
        // anything else stays as it was saved
        {u"https://firebasestorage.googleapis.com/v0/b/p.appspot.com/o/x.jpg?alt=media&token=t"_s,
         u"https://firebasestorage.googleapis.com/v0/b/p.appspot.com/o/x.jpg?alt=media&token=t"_s},
        {u"http://192.0.2.7:8080/v0/b/b/o/x.jpg?alt=media&token=t"_s,
         u"http://192.0.2.7:8080/v0/b/b/o/x.jpg?alt=media&token=t"_s},
        {u"http://127.0.0.1:8080/images/logo.jpg"_s, u"http://127.0.0.1:8080/images/logo.jpg"_s},
        {u"http://127.0.0.1:8080/v0/b/b/o/a/b.jpg?alt=media"_s, u"http://127.0.0.1:8080/v0/b/b/o/a/b.jpg?alt=media"_s},
        {QString(), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(storage.currentDownloadUrl(QUrl(c.saved)).toString(QUrl::FullyEncoded), c.expected)
            << c.saved.toStdString();

    // After a move to a cloud project the same address reaches that project's bucket.
    CloudOptions cloud;
    // No base address is set, so the public service host is used. The missing auth object does not
    // matter, because rewriting an address needs no token.
    cloud.storageBucket = u"acme-care.firebasestorage.app"_s;
    RestFileStorage project(cloud, nullptr);
    EXPECT_EQ(project.currentDownloadUrl(QUrl(cases[0].saved)).toString(QUrl::FullyEncoded),
              u"https://firebasestorage.googleapis.com/v0/b/acme-care.firebasestorage.app/o/"
              "organization_logos%2Fo1%2Flogo_1.jpg?alt=media&token=t-1"_s);
}

} // namespace TAVRIN_UNIT
} // namespace
