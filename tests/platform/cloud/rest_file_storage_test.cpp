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

    cloudtest::ScriptedHttpServer server;
    cloudtest::SignedInCloudAuth auth;
    RestFileStorage storage;
};

TEST_F(RestFileStorageTest, UploadsRawBytesUnderTheNameWithTheContentType)
{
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
    EXPECT_EQ(req.target, "/v0/b/bucket-1/o?name=organization_logos%2Fo1%2Flogo_1.jpg");
    EXPECT_EQ(req.headers.value("content-type"), "image/jpeg");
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
    EXPECT_EQ(server.last().rawPath(), "/v0/b/bucket-1/o/a%2Fb%20c.png");
    EXPECT_EQ(url.toString(QUrl::FullyEncoded),
              server.baseUrl().toString() + u"/v0/b/bucket-1/o/a%2Fb%20c.png?alt=media&token=tok-1"_s);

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
    server.enqueue(ScriptedResponse::json(
        200, {{"prefixes", {"logos/o1/old/"}}, {"items", {{{"name", "logos/o1/a.jpg"}}}}, {"nextPageToken", "p2"}}));
    server.enqueue(ScriptedResponse::json(200, {{"items", {{{"name", "logos/o1/b.jpg"}}}}}));
    const FolderListing listing = cloudtest::run(storage.list(u"logos/o1"_s));
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[0].target, "/v0/b/bucket-1/o?prefix=logos%2Fo1%2F&delimiter=%2F");
    EXPECT_EQ(server.requests()[1].target, "/v0/b/bucket-1/o?prefix=logos%2Fo1%2F&delimiter=%2F&pageToken=p2");
    EXPECT_EQ(listing.files, (QStringList{u"logos/o1/a.jpg"_s, u"logos/o1/b.jpg"_s}));
    EXPECT_EQ(listing.folders, (QStringList{u"logos/o1/old/"_s}));
}

TEST_F(RestFileStorageTest, DeleteAndFailuresByStatus)
{
    server.enqueue(ScriptedResponse::text(204, ""));
    cloudtest::run(storage.remove(u"logos/o1/a.jpg"_s));
    EXPECT_EQ(server.last().method, "DELETE");
    EXPECT_EQ(server.last().rawPath(), "/v0/b/bucket-1/o/logos%2Fo1%2Fa.jpg");

    struct Case
    {
        int status;
        const char *code;
    };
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
    for (const QString &bad : {u""_s, u"a//b"_s, u"a/../b"_s, u"./a"_s, u"a/"_s})
        EXPECT_THROW(cloudtest::run(storage.remove(bad)), FileStorageError) << bad.toStdString();
    EXPECT_THROW(FileStorage::objectName({u"organization_logos"_s, u"o1/../o2"_s}), FileStorageError);
    EXPECT_EQ(FileStorage::objectName({u"organization_logos"_s, u"o1"_s, u"logo_1.jpg"_s}),
              u"organization_logos/o1/logo_1.jpg"_s);
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace TAVRIN_UNIT
} // namespace
