// The document database over loopback HTTP refusing what the cloud service refuses: wrong JSON types
// (naming the key), integers beyond 64 bits, oversized documents, field names and ids, ids that are not
// UTF-8; and list pages that follow each other whatever the page size.
#include "tests/server/cloud/backend_fixture.h"

#include <limits>

namespace backendtest {
namespace {
namespace TAVRIN_UNIT {

// Sends malformed, oversized and borderline requests to the back end over HTTP and checks the
// status, the error and what is stored afterwards. SetUp makes one organization, and all requests
// carry its owner's token and work below its path. Requests whose exact bytes matter go through
// patchRaw, list or send, with paths already percent-encoded; the others use the fixture's commit
// and runQuery. Refusals are judged by expectInvalid, which wants status 400, INVALID_ARGUMENT and
// a given piece of text in the message.
class FirestoreInputTest : public BackendFixture
{
protected:
    void SetUp() override
    {
        // The base fixture has to be set up first, since makeOrg already talks to the back end it
        // provides.
        BackendFixture::SetUp();
        m_org = makeOrg(QStringLiteral("owner@example.org"));
        m_base = QStringLiteral("organizations/") + m_org.uid;
    }

    QList<QPair<QByteArray, QByteArray>> headers() const
    {
        return {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + m_org.idToken.toLatin1()}};
    }

    // The path must arrive percent-encoded and is passed on as it is. That lets a test send byte
    // sequences such as %FF, which a QString could not carry as decoded text.
    Reply patchRaw(const QString &encodedRelative, const Json &fields)
    {
        return send("PATCH", docsPath() + QLatin1Char('/') + encodedRelative,
                    QByteArray::fromStdString(Json{{"fields", fields}}.dump()), headers());
    }

    Reply list(const QString &query)
    {
        return send("GET", docsPath() + QLatin1Char('/') + m_base + QStringLiteral("/items") + query, {}, headers());
    }

    // The text is looked for anywhere in the message, so a case may give only the end of a key's
    // path. An empty text would match every message.
    static void expectInvalid(const Reply &r, const std::string &mentions)
    {
        EXPECT_EQ(r.status, 400) << r.body.toStdString();
        EXPECT_EQ(r.errorStatus(), "INVALID_ARGUMENT");
        EXPECT_NE(r.json["error"].value("message", std::string()).find(mentions), std::string::npos)
            << r.body.toStdString();
    }

    Session m_org;
    QString m_base;
};

TEST_F(FirestoreInputTest, WrongTypedInputIsRefusedNamingTheKey)
{
    const std::string name = docName(m_base + QStringLiteral("/items/a")).toStdString();
    const Json from = Json::array({{{"collectionId", "items"}}});
    const Json orderA = Json::array({{{"field", {{"fieldPath", "a"}}}}});
    struct Case
    {
        const char *what;
        bool isCommit;
        Json body; ///< the writes of a commit, or the structured query
        std::string key;
    };
    // The requests use the camel-case keys of the JSON form, while the expected messages name the
    // path in snake case with list positions: updateMask in the first write is reported as
    // writes[0].update_mask.
    const Case cases[] = {
        {"geo point latitude as text", true,
         Json::array({{{"update",
                        {{"name", name},
                         {"fields", {{"g", {{"geoPointValue", {{"latitude", "north"}, {"longitude", 1.0}}}}}}}}}}}),
         "geo_point_value.latitude"},
        {"update as text", true, Json::array({{{"update", "x"}}}), "writes[0].update"},
        {"updateMask as text", true,
         Json::array({{{"update", {{"name", name}, {"fields", Json::object()}}}, {"updateMask", "a"}}}),
         "writes[0].update_mask"},
        {"startAt as a number",
         false,
         {{"from", from}, {"orderBy", orderA}, {"startAt", 5}},
         "structured_query.start_at"},
        {"compositeFilter as a number",
         false,
         {{"from", from}, {"where", {{"compositeFilter", 5}}}},
         "structured_query.where.composite_filter"},
        {"fieldFilter as a number",
         false,
         {{"from", from}, {"where", {{"fieldFilter", 5}}}},
         "structured_query.where.field_filter"},
        {"allDescendants as text",
         false,
         {{"from", Json::array({{{"collectionId", "items"}, {"allDescendants", "yes"}}})}},
         "structured_query.from[0].all_descendants"},
        {"orderBy direction as a number",
         false,
         {{"from", from}, {"orderBy", Json::array({{{"field", {{"fieldPath", "a"}}}, {"direction", 5}}})}},
         "structured_query.order_by[0].direction"},
        {"startAt.before as text",
         false,
         {{"from", from}, {"orderBy", orderA}, {"startAt", {{"values", Json::array({num(1)})}, {"before", "x"}}}},
         "structured_query.start_at.before"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        expectInvalid(c.isCommit ? commit(m_org.idToken, c.body) : runQuery(m_org.idToken, m_base, c.body), c.key);
    }
}

TEST_F(FirestoreInputTest, IntegersBeyondTheSignedRangeOrLooselyWrittenAreRefused)
{
    const std::string name = docName(m_base + QStringLiteral("/items/a")).toStdString();
    // The limits are one step outside the signed 64-bit range: 9223372036854775808 is 2^63 and
    // -9223372036854775809 is -2^63 - 1. The first two are JSON numbers, not text; a plain cast to
    // a signed integer would turn them into the lowest value and -1 instead of refusing them.
    const Json tooLarge[] = {Json(std::uint64_t(9223372036854775808ull)),
                             Json(std::numeric_limits<std::uint64_t>::max()), Json("9223372036854775808"),
                             Json("-9223372036854775809"),
                             // written as no integer text is: sign, blanks, leading zeros
                             Json(" +42 "), Json("+42"), Json("42 "), Json("042"), Json("-0"), Json("")};
    for (const Json &v : tooLarge) {
        SCOPED_TRACE(v.dump());
        expectInvalid(commit(m_org.idToken, Json::array({setWrite(m_base + QStringLiteral("/items/a"),
                                                                  {{"n", {{"integerValue", v}}}})})),
                      "integerValue");
    }
    // The largest allowed value is sent as a JSON number and must come back as text with every
    // digit, which a detour through a double would lose.
    ASSERT_EQ(
        commit(m_org.idToken, Json::array({setWrite(m_base + QStringLiteral("/items/a"),
                                                    {{"n", {{"integerValue", std::numeric_limits<qint64>::max()}}}})}))
            .status,
        200);
    EXPECT_EQ(getDoc(m_org.idToken, m_base + QStringLiteral("/items/a")).json["fields"]["n"]["integerValue"],
              "9223372036854775807");
    (void)name;
}

TEST_F(FirestoreInputTest, SizeLimitsOfTheCloudServiceAreKept)
{
    const QString item = m_base + QStringLiteral("/items/");
    struct Case
    {
        const char *what;
        QString encodedId;
        Json fields;
        bool accepted;
        std::string mentions;
    };
    // This text alone is 1,048,576 bytes, so the field name and document name push the document
    // over the limit. The other one, of 1,000,000 bytes, leaves 48,576 for them.
    const std::string big(1024 * 1024, 'x');
    const std::string nearlyBig(1000 * 1000, 'x');
    // The name and id limits are tried on both sides, at 1,500 and 1,501. All characters here are
    // ASCII, so characters and bytes count the same.
    const Case cases[] = {
        {"a document over 1 MiB",
         QStringLiteral("big"),
         {{"s", str(QString::fromStdString(big))}},
         false,
         "exceeds the maximum allowed size of 1,048,576 bytes"},
        {"a document just under 1 MiB",
         QStringLiteral("fits"),
         {{"s", str(QString::fromStdString(nearlyBig))}},
         true,
         ""},
        {"a field name of 1,501 bytes", QStringLiteral("f1"), {{std::string(1501, 'f'), num(1)}}, false, "1500 bytes"},
        {"a nested field name of 1,501 bytes",
         QStringLiteral("f2"),
         {{"m", {{"mapValue", {{"fields", {{std::string(1501, 'f'), num(1)}}}}}}}},
         false,
         "1500 bytes"},
        {"a field name of 1,500 bytes", QStringLiteral("f3"), {{std::string(1500, 'f'), num(1)}}, true, ""},
        {"an id of 1,501 bytes", QString(1501, u'i'), {{"n", num(1)}}, false, "1500 bytes"},
        {"an id of 1,500 bytes", QString(1500, u'i'), {{"n", num(1)}}, true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Reply r = patchRaw(item + c.encodedId, c.fields);
        if (c.accepted)
            EXPECT_EQ(r.status, 200) << r.body.left(300).toStdString();
        else
            expectInvalid(r, c.mentions);
    }
}

TEST_F(FirestoreInputTest, DeeplyNestedDocumentsAreRefusedQuickly)
{
    // Written as text: a tree this deep is not built (nor copied) here.
    const int levels = 5000;
    QByteArray body = "{\"writes\":[{\"update\":{\"name\":\"" + docName(m_base + QStringLiteral("/items/deep")).toUtf8()
                      + "\",\"fields\":{\"m\":";
    // Each level opens three braces with 27 bytes and closes them with 3, so 5,000 levels add
    // about 150,000 bytes. That is far below the document size limit, and the JSON is well formed,
    // so the nesting itself is what has to be refused.
    for (int i = 0; i < levels; ++i)
        body += "{\"mapValue\":{\"fields\":{\"m\":";
    body += "{\"integerValue\":\"1\"}";
    for (int i = 0; i < levels; ++i)
        body += "}}}";
    body += "}}}]}";
    const Reply r = send("POST", docsPath() + QStringLiteral(":commit"), body, headers());
    EXPECT_EQ(r.status, 400) << r.body.left(300).toStdString();
    EXPECT_EQ(getDoc(m_org.idToken, m_base + QStringLiteral("/items/deep")).status, 404);
}

TEST_F(FirestoreInputTest, IdsKeepEveryCharacterAndMustBeUtf8)
{
    const QString items = m_base + QStringLiteral("/items/");
    ASSERT_EQ(patchRaw(items + QStringLiteral("a"), {{"which", str(QStringLiteral("plain"))}}).status, 200);
    // %EF%BB%BF is the byte order mark in UTF-8. A decoder that strips it would make this the same
    // id as the plain a and overwrite the document just written; the two reads below would then
    // both give the second text.
    ASSERT_EQ(patchRaw(items + QStringLiteral("%EF%BB%BFa"), {{"which", str(QStringLiteral("bom"))}}).status, 200);
    const Reply plain = send("GET", docsPath() + QLatin1Char('/') + items + QStringLiteral("a"), {}, headers());
    const Reply bom = send("GET", docsPath() + QLatin1Char('/') + items + QStringLiteral("%EF%BB%BFa"), {}, headers());
    EXPECT_EQ(plain.json["fields"]["which"]["stringValue"], "plain");
    EXPECT_EQ(bom.json["fields"]["which"]["stringValue"], "bom");
    // The literal is split before the a because a hexadecimal escape takes in all hex digits that
    // follow, and a is one of them.
    EXPECT_EQ(bom.json["name"].get<std::string>(), docName(items).toStdString()
                                                       + "\xEF\xBB\xBF"
                                                         "a");

    // Three ways of not being UTF-8: a byte that never occurs in it, a two-byte character cut off
    // after its first byte, and an encoded surrogate. Both ways of giving an id are tried, in the
    // path and as documentId.
    for (const char *bad : {"%FF", "a%C3", "%ED%A0%80"}) {
        SCOPED_TRACE(bad);
        expectInvalid(patchRaw(items + QString::fromLatin1(bad), {{"n", num(1)}}), "UTF-8");
        expectInvalid(send("POST",
                           docsPath() + QLatin1Char('/') + m_base + QStringLiteral("/items?documentId=")
                               + QString::fromLatin1(bad),
                           QByteArrayLiteral("{}"), headers()),
                      "UTF-8");
    }
    // The replacement character itself is an ordinary id.
    EXPECT_EQ(patchRaw(items + QStringLiteral("%EF%BF%BD"), {{"n", num(1)}}).status, 200);
    // The document named by the replacement character now exists, so a decoder that swaps bad
    // bytes for that character would find it and answer 200.
    EXPECT_EQ(send("GET", docsPath() + QLatin1Char('/') + items + QStringLiteral("%FF"), {}, headers()).status, 400);
}

TEST_F(FirestoreInputTest, ListPagesFollowEachOtherWhateverThePageSize)
{
    // Written out of order, so the pages can come out right only if the listing sorts by id.
    Json writes = Json::array();
    for (const char *id : {"e", "a", "c", "b", "d"})
        writes.push_back(setWrite(m_base + QStringLiteral("/items/") + QString::fromLatin1(id), {{"n", num(1)}}));
    ASSERT_EQ(commit(m_org.idToken, writes).status, 200);
    const auto ids = [&](const Reply &r) {
        QStringList out;
        for (const Json &d : r.json.value("documents", Json::array()))
            out.append(QString::fromStdString(d["name"].get<std::string>()).section(u'/', -1));
        return out;
    };

    const Reply first = list(QStringLiteral("?pageSize=2"));
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(ids(first), (QStringList{u"a"_qs, u"b"_qs}));
    const std::string token = first.json.value("nextPageToken", std::string());
    ASSERT_FALSE(token.empty());
    // The page size is the largest signed 64-bit value. Asking for one more than the page to see
    // whether anything follows would overflow; the answer must still be the three remaining
    // documents and no further token.
    const Reply rest = list(QStringLiteral("?pageSize=9223372036854775807&pageToken=") + QString::fromStdString(token));
    ASSERT_EQ(rest.status, 200) << rest.body.toStdString();
    EXPECT_EQ(ids(rest), (QStringList{u"c"_qs, u"d"_qs, u"e"_qs}));
    EXPECT_FALSE(rest.json.contains("nextPageToken")) << rest.body.toStdString();

    QStringList walked;
    QString next;
    // Five documents at one a page take five requests, the last without a token. The bound of ten
    // stops a token that never runs out, and the comparison after the loop then fails. The token
    // goes into the address unescaped, so it has to consist of characters that are plain in a
    // query.
    for (int page = 0; page < 10; ++page) {
        const Reply r =
            list(QStringLiteral("?pageSize=1") + (next.isEmpty() ? QString() : QStringLiteral("&pageToken=") + next));
        ASSERT_EQ(r.status, 200);
        walked += ids(r);
        next = QString::fromStdString(r.json.value("nextPageToken", std::string()));
        if (next.isEmpty())
            break;
    }
    EXPECT_EQ(walked, (QStringList{u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs, u"e"_qs}));
    // Leaving pageSize out is allowed and gives all five, while the list below shows that giving
    // it with no value is refused.
    EXPECT_EQ(ids(list(QString())).size(), 5);
    // Plain digits only: no sign, blank or leading zero.
    for (const char *bad : {"?pageToken=-1", "?pageToken=%25%25", "?pageSize=-1", "?pageSize=%2B2", "?pageSize=%202",
                            "?pageSize=2%20", "?pageSize=02", "?pageSize="}) {
        SCOPED_TRACE(bad);
        expectInvalid(list(QString::fromLatin1(bad)), "page");
    }
}

} // namespace TAVRIN_UNIT

} // namespace
} // namespace backendtest
