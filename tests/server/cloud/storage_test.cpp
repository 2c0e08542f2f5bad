// File storage over real loopback HTTP: uploads, metadata, token downloads, listing, delete and access.
#include "tests/server/cloud/backend_fixture.h"

#include <QDir>
#include <QFile>

namespace backendtest {
namespace {
namespace TAVRIN_UNIT {

// Exercises the storage routes end to end: each test sends HTTP requests to a running back end,
// then checks the status, the JSON or bytes that come back and, in two tests, the files left under
// data/storage. SetUp makes one organisation, and its uid names the folder that its token may use.
// The upload() and objectPath() helpers build the two address forms, a name in the query for
// writing and a name in the path for reading and deleting. Every object a test relies on is
// uploaded first, because nothing is carried over from another test.
class StorageTest : public BackendFixture
{
protected:
    // The base SetUp has to run first, because the bucket path is built from m_backend. The path
    // holds no host or port, so it stays usable after a test stops the back end and starts it
    // again.
    void SetUp() override
    {
        BackendFixture::SetUp();
        m_org = makeOrg(QStringLiteral("owner@example.org"));
        m_bucket = QStringLiteral("/v0/b/") + m_backend->defaultBucket() + QStringLiteral("/o");
    }

    // The scheme carries its own trailing space. An empty token still gives a header, "Firebase "
    // with nothing behind it, and the signed-out upload case relies on that.
    QByteArray auth(const QString &token, const char *scheme = "Firebase ") const { return scheme + token.toLatin1(); }

    // Percent-encoding turns each "/" into %2F and a line break into %0A, so even a malformed name
    // reaches the server as one query value and is judged there, not by the client's URL parsing.
    Reply upload(const QString &name, const QByteArray &bytes, const QString &token,
                 const QByteArray &type = "image/jpeg")
    {
        return send("POST", m_bucket + QStringLiteral("?name=") + QString::fromLatin1(QUrl::toPercentEncoding(name)),
                    bytes, {{"Content-Type", type}, {"Authorization", auth(token)}});
    }

    // The whole object name must fill a single path segment, so its slashes are encoded too:
    // "a/b.jpg" becomes "a%2Fb.jpg" after the bucket path.
    QString objectPath(const QString &name) const
    {
        return m_bucket + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(name));
    }

    // The account whose idToken signs most requests; its uid is the folder under
    // organization_logos that it may write to.
    Session m_org;
    QString m_bucket;
};

TEST_F(StorageTest, UploadGivesMetadataWithADownloadTokenThatServesTheBytesWithoutSignIn)
{
    const QString name = QStringLiteral("organization_logos/") + m_org.uid + QStringLiteral("/logo_1714550000000.jpg");
    // The explicit length keeps the zero byte and the one after it: 4 marker bytes, 12 of text and
    // 2 at the end make 18. Without it the array would stop at the zero, after 16 bytes.
    const QByteArray jpeg("\xff\xd8\xff\xe0 logo bytes \x00\x01", 18);
    const Reply up = upload(name, jpeg, m_org.idToken);
    ASSERT_EQ(up.status, 200) << up.body.toStdString();
    EXPECT_EQ(up.json["name"], name.toStdString());
    EXPECT_EQ(up.json["contentType"], "image/jpeg");
    // The size is a JSON string, not a number, so the comparison is with "18" in quotes.
    EXPECT_EQ(up.json["size"], "18");
    const QString token = QString::fromStdString(up.json["downloadTokens"].get<std::string>());
    ASSERT_FALSE(token.isEmpty());

    // Without alt=media the same address answers with metadata. The token must equal the one from
    // the upload, so reading metadata may not mint a new one. This request also uses the "Bearer "
    // scheme where the upload used "Firebase ".
    const Reply meta = send("GET", objectPath(name), {}, {{"Authorization", auth(m_org.idToken, "Bearer ")}});
    EXPECT_EQ(meta.json["downloadTokens"], up.json["downloadTokens"]);

    // No Authorization header is sent, so the token in the query is the only thing that grants
    // this read.
    const Reply byToken = send("GET", objectPath(name) + QStringLiteral("?alt=media&token=") + token);
    EXPECT_EQ(byToken.status, 200);
    EXPECT_EQ(byToken.body, jpeg);
    EXPECT_EQ(byToken.contentType, "image/jpeg");

    // With neither a sign-in nor a token the bytes are refused, and a wrong token counts the same
    // as none: both give 401.
    EXPECT_EQ(send("GET", objectPath(name) + QStringLiteral("?alt=media")).status, 401);
    EXPECT_EQ(send("GET", objectPath(name) + QStringLiteral("?alt=media&token=wrong")).status, 401);
    // The object's name is nowhere on disk: files are kept by minted keys.
    const QStringList files = QDir(m_dir->filePath(QStringLiteral("data/storage"))).entryList(QDir::Files);
    // This has to be an ASSERT, since first() on the next line needs a list that is not empty.
    ASSERT_EQ(files.size(), 1);
    EXPECT_FALSE(files.first().contains(QStringLiteral("logo")));
}

TEST_F(StorageTest, MultipartUploadTakesTheMetadataPart)
{
    const QString name = QStringLiteral("organization_logos/") + m_org.uid + QStringLiteral("/logo_2.jpg");
    // The body is built by hand: a JSON part, then the bytes. The line break before each boundary
    // belongs to the boundary and not to the part, so the stored object must be exactly
    // "JPEGDATA".
    const QByteArray body = "--BOUNDARY\r\nContent-Type: application/json; charset=utf-8\r\n\r\n"
                            "{\"name\":\""
                            + name.toUtf8()
                            + "\",\"contentType\":\"image/jpeg\",\"metadata\":{\"by\":\"test\"}}\r\n"
                              "--BOUNDARY\r\nContent-Type: image/jpeg\r\n\r\nJPEGDATA\r\n--BOUNDARY--";
    const Reply up =
        send("POST", m_bucket + QStringLiteral("?name=") + QString::fromLatin1(QUrl::toPercentEncoding(name)), body,
             {{"Content-Type", "multipart/related; boundary=BOUNDARY"},
              {"X-Goog-Upload-Protocol", "multipart"},
              {"Authorization", auth(m_org.idToken)}});
    ASSERT_EQ(up.status, 200) << up.body.toStdString();
    // Eight bytes are the letters of JPEGDATA alone; a parser that kept the closing line break
    // would report 10.
    EXPECT_EQ(up.json["size"], "8");
    EXPECT_EQ(up.json["metadata"]["by"], "test");
    const Reply data =
        send("GET", objectPath(name) + QStringLiteral("?alt=media"), {}, {{"Authorization", auth(m_org.idToken)}});
    EXPECT_EQ(data.body, QByteArray("JPEGDATA"));
}

TEST_F(StorageTest, ListingShowsOneLevelAndDeleteRemovesTheObject)
{
    const QString folder = QStringLiteral("organization_logos/") + m_org.uid + QLatin1Char('/');
    // The third name lies one level deeper. With "/" as delimiter it must not appear among the
    // items but be folded into the prefix "old/".
    for (const char *leaf : {"logo_1.jpg", "logo_2.jpg", "old/logo_0.jpg"})
        ASSERT_EQ(upload(folder + QString::fromLatin1(leaf), "x", m_org.idToken).status, 200);
    const QString list = m_bucket + QStringLiteral("?prefix=") + QString::fromLatin1(QUrl::toPercentEncoding(folder))
                         + QStringLiteral("&delimiter=%2F");
    const Reply r = send("GET", list, {}, {{"Authorization", auth(m_org.idToken)}});
    ASSERT_EQ(r.status, 200) << r.body.toStdString();
    // The count is asserted because the next line indexes the first item.
    ASSERT_EQ(r.json["items"].size(), 2u);
    EXPECT_EQ(r.json["items"][0]["name"], QString(folder + QStringLiteral("logo_1.jpg")).toStdString());
    EXPECT_EQ(r.json["prefixes"], Json::array({QString(folder + QStringLiteral("old/")).toStdString()}));

    // Deleting answers 204 the first time. After that both a read and a second delete give 404, so
    // a repeated delete is reported and not passed over as a success.
    EXPECT_EQ(
        send("DELETE", objectPath(folder + QStringLiteral("logo_1.jpg")), {}, {{"Authorization", auth(m_org.idToken)}})
            .status,
        204);
    EXPECT_EQ(
        send("GET", objectPath(folder + QStringLiteral("logo_1.jpg")), {}, {{"Authorization", auth(m_org.idToken)}})
            .status,
        404);
    EXPECT_EQ(
        send("DELETE", objectPath(folder + QStringLiteral("logo_1.jpg")), {}, {{"Authorization", auth(m_org.idToken)}})
            .status,
        404);
    // This prefix has no closing slash and no uid, so it names no account's folder. The expected
    // answer is 400, not an empty listing.
    EXPECT_EQ(send("GET", m_bucket + QStringLiteral("?prefix=organization_logos"), {},
                   {{"Authorization", auth(m_org.idToken)}})
                  .status,
              400);
}

TEST_F(StorageTest, ListingPagesCountFoldersAndFilesAndFollowTheirTokens)
{
    const QString folder = QStringLiteral("organization_logos/") + m_org.uid + QLatin1Char('/');
    // Entries in name order: a.jpg, b.jpg, b/ (two files), c/, d.jpg ("." sorts before "/").
    for (const char *leaf : {"a.jpg", "b/1.jpg", "b/2.jpg", "b.jpg", "c/1.jpg", "d.jpg"})
        ASSERT_EQ(upload(folder + QString::fromLatin1(leaf), "x", m_org.idToken).status, 200);
    const QString list = m_bucket + QStringLiteral("?prefix=") + QString::fromLatin1(QUrl::toPercentEncoding(folder))
                         + QStringLiteral("&delimiter=%2F");
    // Gives one page's entries as names relative to the folder. Folders and files arrive in two
    // separate arrays, so their common order is lost and sorting restores it: "b.jpg" comes before
    // "b/" because "." sorts before "/". The lookups on a const page need both keys to be present,
    // even when an array is empty.
    const auto entries = [&](const Json &page) {
        QStringList out;
        for (const Json &p : page["prefixes"])
            out.append(QString::fromStdString(p.get<std::string>()).mid(folder.size()));
        for (const Json &i : page["items"])
            out.append(QString::fromStdString(i["name"].get<std::string>()).mid(folder.size()));
        out.sort();
        return out;
    };
    QStringList seen;
    QString token;
    int pages = 0;
    // Five entries at two a page make three pages: a.jpg and b.jpg, then b/ and c/, then d.jpg
    // alone without a further token. The folder b/ counts once although it holds two files.
    do {
        // The first request leaves pageToken out altogether, because an empty one is refused with
        // 400, as the cases below check.
        const QString target =
            list + QStringLiteral("&maxResults=2")
            + (token.isEmpty() ? QString()
                               : QStringLiteral("&pageToken=") + QString::fromLatin1(QUrl::toPercentEncoding(token)));
        const Reply r = send("GET", target, {}, {{"Authorization", auth(m_org.idToken)}});
        ASSERT_EQ(r.status, 200) << r.body.toStdString();
        const QStringList got = entries(r.json);
        EXPECT_LE(got.size(), 2);
        seen += got;
        token = r.json.contains("nextPageToken") ? QString::fromStdString(r.json["nextPageToken"].get<std::string>())
                                                 : QString();
        // The cap ends the test if the server keeps handing out tokens; otherwise the loop would
        // never finish.
        ASSERT_LT(++pages, 10);
    } while (!token.isEmpty());
    EXPECT_EQ(pages, 3);
    // The pages are joined in the order received, so this catches an entry that is skipped or
    // repeated at a page border as well as a wrong order.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("b/"),
                                 QStringLiteral("c/"), QStringLiteral("d.jpg")}));
    // Without a delimiter every name below the folder is an entry of its own.
    const Reply flat = send("GET",
                            m_bucket + QStringLiteral("?prefix=") + QString::fromLatin1(QUrl::toPercentEncoding(folder))
                                + QStringLiteral("&maxResults=4"),
                            {}, {{"Authorization", auth(m_org.idToken)}});
    // Six names lie below the folder, so a page of four leaves two over and must come with a
    // token.
    EXPECT_EQ(flat.json["items"].size(), 4u);
    EXPECT_TRUE(flat.json.contains("nextPageToken"));

    // This token is valid base64url, but it decodes to a name outside the listed folder, so only a
    // check of its content can refuse it.
    const QByteArray otherFolder = QByteArray("organization_logos/elsewhere/x")
                                       .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    // Each ending is added to a listing address that is valid by itself, so the 400 can come only
    // from the added parameter. Zero, negative, non-numeric and empty values are refused and not
    // replaced by a default.
    for (const QString &bad :
         {QStringLiteral("&maxResults=0"), QStringLiteral("&maxResults=-1"), QStringLiteral("&maxResults=ten"),
          QStringLiteral("&maxResults="), QStringLiteral("&pageToken=not*base64"), QStringLiteral("&pageToken="),
          QString(QStringLiteral("&pageToken=") + QString::fromLatin1(otherFolder))})
        EXPECT_EQ(send("GET", list + bad, {}, {{"Authorization", auth(m_org.idToken)}}).status, 400)
            << bad.toStdString();
    // A delimiter of two characters is refused.
    EXPECT_EQ(send("GET",
                   m_bucket + QStringLiteral("?prefix=") + QString::fromLatin1(QUrl::toPercentEncoding(folder))
                       + QStringLiteral("&delimiter=ab"),
                   {}, {{"Authorization", auth(m_org.idToken)}})
                  .status,
              400);
    // A page larger than the service's largest is cut to it.
    EXPECT_EQ(send("GET", list + QStringLiteral("&maxResults=5000"), {}, {{"Authorization", auth(m_org.idToken)}})
                  .json["items"]
                  .size(),
              3u);
}

TEST_F(StorageTest, ReplacingAnObjectIssuesANewDownloadToken)
{
    const QString name = QStringLiteral("organization_logos/") + m_org.uid + QStringLiteral("/logo.jpg");
    const Reply first = upload(name, "first", m_org.idToken);
    const Reply second = upload(name, "second", m_org.idToken);
    ASSERT_EQ(second.status, 200);
    const QString before = QString::fromStdString(first.json["downloadTokens"].get<std::string>());
    const QString after = QString::fromStdString(second.json["downloadTokens"].get<std::string>());
    // Checked separately because an empty token would also differ from the old one and pass the
    // next line.
    EXPECT_FALSE(after.isEmpty());
    EXPECT_NE(after, before);
    // The new token serves the new bytes and the old one gives 401, so a link handed out before a
    // replacement stops working.
    EXPECT_EQ(send("GET", objectPath(name) + QStringLiteral("?alt=media&token=") + after).body, "second");
    EXPECT_EQ(send("GET", objectPath(name) + QStringLiteral("?alt=media&token=") + before).status, 401);
}

TEST_F(StorageTest, AccessStaysInsideTheAccountsOwnFolderAndUnsafeNamesAreRefused)
{
    const Session other = makeOrg(QStringLiteral("other@example.org"));
    const QString theirs = QStringLiteral("organization_logos/") + other.uid + QStringLiteral("/logo.jpg");
    ASSERT_EQ(upload(theirs, "theirs", other.idToken).status, 200);

    struct Case
    {
        QString name;
        int status;
    };
    // A well-formed name outside the account's own folder gives 403. That includes the bare folder
    // name without a slash, which is not below the folder. A name with "..", an empty segment or a
    // line break gives 400, even where ".." would lead into the other account's folder.
    const Case uploads[] = {
        {theirs, 403},
        {QStringLiteral("organization_logos/") + m_org.uid, 403},
        {QStringLiteral("elsewhere/file.jpg"), 403},
        {QStringLiteral("organization_logos/") + m_org.uid + QStringLiteral("/../") + other.uid
             + QStringLiteral("/logo.jpg"),
         400},
        {QStringLiteral("organization_logos/") + m_org.uid + QStringLiteral("//x.jpg"), 400},
        {QStringLiteral("organization_logos/") + m_org.uid + QStringLiteral("/a\nb.jpg"), 400},
    };
    for (const Case &c : uploads) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(upload(c.name, "mine", m_org.idToken).status, c.status);
    }
    // The caller is signed in but not entitled, hence 403; the 401 further down is for a request
    // that carries no usable sign-in.
    EXPECT_EQ(
        send("GET", objectPath(theirs) + QStringLiteral("?alt=media"), {}, {{"Authorization", auth(m_org.idToken)}})
            .status,
        403);
    EXPECT_EQ(send("DELETE", objectPath(theirs), {}, {{"Authorization", auth(m_org.idToken)}}).status, 403);
    // The name is inside the first account's folder, so the missing token is the only reason for
    // the refusal.
    EXPECT_EQ(
        upload(QStringLiteral("organization_logos/") + m_org.uid + QStringLiteral("/x.jpg"), "x", QString()).status,
        401);
    // Their object is untouched.
    const Reply still =
        send("GET", objectPath(theirs) + QStringLiteral("?alt=media"), {}, {{"Authorization", auth(other.idToken)}});
    EXPECT_EQ(still.body, QByteArray("theirs"));
}

TEST_F(StorageTest, StartUpSweepsFilesNoRowNamesAndFinishesCommittedUploads)
{
    const QDir storage(QDir(m_dir->filePath(QStringLiteral("data"))).filePath(QStringLiteral("storage")));
    // Hidden files are included so that a leftover starting with a dot is counted too. The name
    // order lets the result be compared with a sorted list.
    const auto files = [&] { return storage.entryList(QDir::Files | QDir::Hidden, QDir::Name); };
    // The stated return type turns the concatenation into a real QString; with Qt's string builder
    // a deduced type could be a proxy that refers to temporaries.
    const auto name = [&](const char *file) -> QString {
        return QStringLiteral("organization_logos/") + m_org.uid + QLatin1Char('/') + QLatin1String(file);
    };
    const auto download = [&](const QString &object) {
        return send("GET", objectPath(object) + QStringLiteral("?alt=media"), {},
                    {{"Authorization", auth(m_org.idToken, "Bearer ")}});
    };

    // Each upload leaves exactly its own file under its key, nothing temporary.
    ASSERT_EQ(upload(name("kept.jpg"), "kept bytes", m_org.idToken).status, 200);
    const QStringList afterKept = files();
    ASSERT_EQ(afterKept.size(), 1);
    // The key is learned from the folder itself: after one upload, the only file there must belong
    // to kept.jpg.
    const QString keptKey = afterKept[0];
    ASSERT_EQ(upload(name("renaming.jpg"), "renaming bytes", m_org.idToken).status, 200);
    QStringList both = files();
    // Taking the known key out of the listing leaves the key of the second upload.
    both.removeOne(keptKey);
    ASSERT_EQ(both.size(), 1);
    const QString renamingKey = both[0];
    ASSERT_FALSE(renamingKey.endsWith(QLatin1String(".upload")));
    // The back end must be down before the folder is changed by hand, because the sweep under test
    // runs when it starts.
    stopBackend();

    // What a stop at each step of an upload or delete leaves behind.
    const auto plant = [&](const QString &file) {
        QFile f(storage.filePath(file));
        // A failed ASSERT inside a lambda leaves only the lambda, and it compiles only because the
        // lambda returns nothing.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("left behind");
    };
    plant(QStringLiteral("orphanKeyWithNoRow"));             // renamed, but its row never committed
    plant(QStringLiteral("uncommittedKey.upload"));          // written, its row never committed
    plant(QStringLiteral("uncommittedKey.upload.a1B2c3"));   // a save that never finished
    plant(QStringLiteral("orphanKeyWithNoRow.upload"));      // and its temporary too
    // The row for this key exists while its file still carries the ".upload" ending, so start-up
    // must rename the file back and not sweep it away.
    ASSERT_TRUE(QFile::rename(storage.filePath(renamingKey), // committed, not yet renamed
                              storage.filePath(renamingKey + QStringLiteral(".upload"))));

    startBackend();
    // The four planted files must be gone, and the renamed one must be back under its plain key.
    // The list is sorted because the order of the two keys is not known beforehand.
    QStringList expected{keptKey, renamingKey};
    expected.sort();
    EXPECT_EQ(files(), expected);
    const Reply kept = download(name("kept.jpg"));
    EXPECT_EQ(kept.status, 200);
    EXPECT_EQ(kept.body, "kept bytes");
    // The download shows that the row and the restored file still belong together, which the
    // folder listing alone cannot show.
    const Reply renamed = download(name("renaming.jpg"));
    EXPECT_EQ(renamed.status, 200);
    EXPECT_EQ(renamed.body, "renaming bytes");

    // A replaced or deleted object leaves no file behind.
    ASSERT_EQ(upload(name("kept.jpg"), "new bytes", m_org.idToken).status, 200);
    ASSERT_EQ(send("DELETE", objectPath(name("renaming.jpg")), {}, {{"Authorization", auth(m_org.idToken, "Bearer ")}})
                  .status,
              204);
    const QStringList left = files();
    ASSERT_EQ(left.size(), 1);
    // A replacement is stored under a new key and the old file is removed, so the one file left is
    // neither of the first two.
    EXPECT_NE(left[0], keptKey);
    EXPECT_EQ(download(name("kept.jpg")).body, "new bytes");
}

} // namespace TAVRIN_UNIT

} // namespace
} // namespace backendtest
