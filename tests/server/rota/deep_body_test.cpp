// Bodies built to overflow a recursive reader, sent over loopback exactly as a client on this machine
// could: whatever their declared type and first bytes, every route family refuses them without
// building a tree, and the server keeps serving. A multipart upload's metadata part is read by the same
// bounded reader, and a record's kept-whole values are bounded before they are written out.
#include "tests/server/core/raw_http_client.h"
#include "tests/server/rota/rota_routes_fixture.h"

#include <QUrl>

namespace {
namespace TAVRIN_UNIT {

using backendtest::Json;
using backendtest::RawAnswer;
using backendtest::Reply;

class DeepBodyTest : public rotatest::RotaRoutesFixture
{
protected:
    /// {"a":[[[…]]],"b":1} with `levels` nested lists, after `before`.
    static QByteArray deepBody(const QByteArray &before, int levels = 100000)
    {
        return before + R"({"a":)" + QByteArray(levels, '[') + QByteArray(levels, ']') + R"(,"b":1})";
    }

    /// A record body whose member `key` holds `levels` nested lists.
    static QByteArray deepMember(const QByteArray &before, const char *fields, const char *key, int levels)
    {
        return before + "{" + fields + ",\"" + key + "\":" + QByteArray(levels, '[') + QByteArray(levels, ']') + "}";
    }

    /// The exact bytes of one request on a connection of its own; no Content-Type when `type` is empty.
    RawAnswer sendRaw(const QByteArray &path, const QByteArray &body, const QByteArray &type,
                      const QByteArray &authorization)
    {
        backendtest::RawClient client(m_backend->port());
        EXPECT_TRUE(client.connected());
        QByteArray headers;
        if (!type.isEmpty())
            headers += "Content-Type: " + type + "\r\n";
        if (!authorization.isEmpty())
            headers += "Authorization: " + authorization + "\r\n";
        client.send(backendtest::rawRequest("POST", path, body, headers));
        return client.next(20000);
    }

    /// The organisation still signs in, through every stage.
    void expectServing()
    {
        EXPECT_EQ(signIn(QStringLiteral("owner@example.org"), QStringLiteral("correct-horse")).status, 200);
        EXPECT_FALSE(sessionToken(m_org.orgCode, "admin", m_org.adminPassword).isEmpty());
    }

    static bool refusedForDepth(const RawAnswer &r) { return r.status == 400 && r.body.contains("nested deeper than"); }
};

TEST_F(DeepBodyTest, DeepBodiesOfAnyTypeAndFirstBytesAreRefusedOnEveryRouteFamily)
{
    const QByteArray session = "Bearer " + m_org.token.toLatin1();
    const QByteArray idToken = "Bearer " + m_org.owner.idToken.toLatin1();
    struct Target
    {
        const char *what;
        QByteArray path;
        QByteArray authorization;
        int wrongTypeStatus; ///< the answer to a body not sent as JSON
    };
    const Target targets[] = {
        {"staff-login", "/v1/ostrail/admin/auth/staff-login", {}, 415},
        {"session exchange", "/v1/ostrail/auth/firebase", {}, 415},
        {"checklist template", "/v1/ostrail/admin/checklists/templates", session, 415},
        {"note type", "/v1/ostrail/admin/note-types", session, 415},
        {"password sign-in", "/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=local", {}, 400},
        {"token refresh", "/securetoken.googleapis.com/v1/token?key=local", {}, 400},
        {"document commit", docsPath().toLatin1() + ":commit", idToken, 400},
        {"callable", "/" + m_backend->projectId().toLatin1() + "/us-central1/changeOwnPassword", idToken, 400},
    };
    const QByteArray bom = "\xEF\xBB\xBF";
    const QByteArray blanks(64, ' ');
    const std::pair<const char *, QByteArray> starts[] = {
        {"64 blanks", blanks}, {"a byte order mark", bom}, {"a mark and blanks", bom + blanks}, {"nothing", {}}};
    for (const Target &t : targets) {
        for (const auto &[startName, start] : starts) {
            const QByteArray body = deepBody(start);
            for (const QByteArray &type : {QByteArray("text/plain"), QByteArray(), QByteArray("application/json")}) {
                SCOPED_TRACE(std::string(t.what) + ", after " + startName + ", as "
                             + (type.isEmpty() ? std::string("no type") : type.toStdString()));
                const RawAnswer r = sendRaw(t.path, body, type, t.authorization);
                if (type == "application/json")
                    EXPECT_TRUE(refusedForDepth(r)) << r.status << ' ' << r.body.left(200).toStdString();
                else
                    EXPECT_EQ(r.status, t.wrongTypeStatus) << r.body.left(200).toStdString();
            }
        }
    }
    expectServing();
}

TEST_F(DeepBodyTest, ListFieldsOfRecordsNestedBeyondTheReadersBoundAreRefused)
{
    const QByteArray session = "Bearer " + m_org.token.toLatin1();
    struct Case
    {
        const char *what;
        QByteArray path;
        const char *fields;
        const char *key;
    };
    const Case cases[] = {
        {"checklist items", "/v1/ostrail/admin/checklists/templates", R"("name":"Night round")", "items"},
        {"note type fields", "/v1/ostrail/admin/note-types", R"("key":"deep","label":"Deep")", "fields"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // What ended the server: 80,000 levels after 64 blanks, sent as text.
        const QByteArray deep = deepMember(QByteArray(64, ' '), c.fields, c.key, 80000);
        EXPECT_EQ(sendRaw(c.path, deep, "text/plain", session).status, 415);
        EXPECT_TRUE(refusedForDepth(sendRaw(c.path, deep, "application/json", session)));
        // Within the body's bound but deeper than a record keeps: refused naming the key, nothing stored.
        const RawAnswer record = sendRaw(c.path, deepMember({}, c.fields, c.key, 40), "application/json", session);
        EXPECT_EQ(record.status, 400) << record.body.toStdString();
        const QByteArray refusal = QByteArray("\\\"") + c.key + "\\\" must be nested at most 32 levels deep";
        EXPECT_TRUE(record.body.contains(refusal)) << record.body.toStdString();
    }
    EXPECT_EQ(api("GET", QStringLiteral("/admin/checklists/templates"), m_org.token).body.count("Night round"), 0);
    expectServing();
}

TEST_F(DeepBodyTest, TheMetadataPartOfAStorageUploadIsReadByTheBoundedReader)
{
    const QByteArray upload = "/v0/b/" + m_backend->defaultBucket().toLatin1() + "/o?name="
                              + QUrl::toPercentEncoding(QStringLiteral("organization_logos/") + m_org.owner.uid
                                                        + QStringLiteral("/logo.png"));
    const auto multipart = [](const QByteArray &metadata) -> QByteArray {
        return "--B\r\nContent-Type: application/json; charset=utf-8\r\n\r\n" + metadata
               + "\r\n--B\r\nContent-Type: image/png\r\n\r\npng bytes\r\n--B--";
    };
    const QByteArray authorization = "Firebase " + m_org.owner.idToken.toLatin1();
    const QByteArray type = "multipart/related; boundary=B";
    const RawAnswer deep = sendRaw(upload, multipart(deepBody(QByteArray(64, ' '))), type, authorization);
    EXPECT_TRUE(refusedForDepth(deep)) << deep.status << ' ' << deep.body.left(200).toStdString();
    const RawAnswer stored = sendRaw(upload, multipart(R"({"contentType":"image/png"})"), type, authorization);
    ASSERT_EQ(stored.status, 200) << stored.body.toStdString();
    EXPECT_EQ(Json::parse(stored.body.toStdString()).value("size", std::string()), "9");
    expectServing();
}

TEST_F(DeepBodyTest, RotaJsonRoutesTakeJsonOfAnyCharsetAndRefuseOtherTypes)
{
    const QByteArray session = "Bearer " + m_org.token.toLatin1();
    const QByteArray path = "/v1/ostrail/admin/checklists/templates";
    const QByteArray body = R"({"name":"Morning round","items":["Doors"]})";
    struct Case
    {
        QByteArray type;
        int status;
    };
    const Case cases[] = {
        {"application/x-www-form-urlencoded", 415},
        {"text/plain", 415},
        {"", 415},
        {"multipart/form-data; boundary=x", 415},
        {"application/json; charset=utf-8", 201},
        {"Application/JSON", 201},
    };
    for (const Case &c : cases) {
        const RawAnswer r = sendRaw(path, body, c.type, session);
        EXPECT_EQ(r.status, c.status) << c.type.toStdString() << ' ' << r.body.toStdString();
        if (c.status == 415) {
            EXPECT_EQ(Json::parse(r.body.toStdString()).value("detail", std::string()),
                      "The request body must be sent as application/json.");
        }
    }
    // A body of nothing but blanks is the empty object, whatever its type: the route's own answer.
    EXPECT_EQ(sendRaw("/v1/ostrail/admin/auth/staff-login", "   ", "text/plain", {}).status, 400);
}

} // namespace TAVRIN_UNIT
} // namespace
