// What no route should parse is refused on every route, over loopback HTTP: JSON nested deeper than
// the route allows (400 from the route's reader, also on the two routes that take no token) and request
// bodies over 10 MB (413 from the frame, before any handler runs), storage uploads excepted.
#include "tests/server/cloud/backend_fixture.h"

#include "server/rota/rota_server.h"
#include "tests/server/core/raw_http_client.h"

#include <QUrl>

namespace {
namespace TAVRIN_UNIT {

using backendtest::Json;
using backendtest::Reply;

class FrameLimitsTest : public backendtest::BackendFixture
{
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        m_rota = std::make_unique<backend::rota::RotaServer>(*m_backend, 1000);
        m_org = makeOrg(QStringLiteral("owner@example.org"));
    }

    void TearDown() override
    {
        m_backend->stop(); // no request runs while the rota routes go
        m_rota.reset();
        BackendFixture::TearDown();
    }

    /// Every family of routes, with and without a token.
    struct Target
    {
        const char *what;
        QString path;
        bool token;
        int depth = 64; ///< the deepest body the route reads
    };
    std::vector<Target> targets() const
    {
        return {
            {"staff-login", QStringLiteral("/v1/ostrail/admin/auth/staff-login"), false},
            {"session exchange", QStringLiteral("/v1/ostrail/auth/firebase"), false},
            {"password sign-in",
             QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=local"), false},
            {"token refresh", QStringLiteral("/securetoken.googleapis.com/v1/token?key=local"), false},
            {"document commit", docsPath() + QStringLiteral(":commit"), true, 80},
            {"query", docsPath() + QStringLiteral(":runQuery"), true, 80},
            {"callable", QLatin1Char('/') + m_backend->projectId() + QStringLiteral("/us-central1/changeOwnPassword"),
             true},
        };
    }

    Reply post(const Target &t, const QByteArray &body)
    {
        QList<QPair<QByteArray, QByteArray>> headers = {{"Content-Type", "application/json"}};
        if (t.token)
            headers.append({"Authorization", "Bearer " + m_org.idToken.toLatin1()});
        return send("POST", t.path, body, headers);
    }

    static QByteArray nested(int depth)
    {
        return "{\"a\":" + QByteArray(depth - 1, '[') + QByteArray(depth - 1, ']') + "}";
    }

    static bool refusedForDepth(const Reply &r) { return r.status == 400 && r.body.contains("nested deeper than"); }

    std::unique_ptr<backend::rota::RotaServer> m_rota;
    backendtest::Session m_org;
};

TEST_F(FrameLimitsTest, JsonNestedDeeperThanTheRoutesLimitIsRefusedOnEveryRouteAndTheServerLives)
{
    for (const Target &t : targets()) {
        EXPECT_TRUE(refusedForDepth(post(t, nested(t.depth + 1)))) << t.what;
        EXPECT_FALSE(refusedForDepth(post(t, nested(t.depth)))) << t.what; // the route's own answer
        // Deep enough to overflow the stack of any recursive reader.
        const Reply deep = post(t, QByteArray(200000, '[') + QByteArray(200000, ']'));
        EXPECT_TRUE(refusedForDepth(deep)) << t.what;
        // Brackets inside strings are text.
        const QByteArray text = "{\"a\":\"" + QByteArray(1000, '[') + "\"}";
        EXPECT_FALSE(refusedForDepth(post(t, text))) << t.what;
    }
    EXPECT_EQ(signIn(QStringLiteral("owner@example.org"), QStringLiteral("correct-horse")).status, 200);
}

TEST_F(FrameLimitsTest, BodiesOver10MegabytesAreRefusedButUploadsKeepTheirOwnCap)
{
    const QByteArray big = "{\"a\":\"" + QByteArray(10 * 1024 * 1024, 'x') + "\"}";
    for (const Target &t : targets()) {
        backendtest::RawClient client(m_backend->port());
        ASSERT_TRUE(client.connected());
        QByteArray headers = "Content-Type: application/json\r\n";
        if (t.token)
            headers += "Authorization: Bearer " + m_org.idToken.toLatin1() + "\r\n";
        client.send(backendtest::rawRequest("POST", t.path.toLatin1(), big, headers));
        const backendtest::RawAnswer r = client.next(20000);
        EXPECT_EQ(r.status, 413) << t.what;
        const Json body = Json::parse(r.body.toStdString(), nullptr, false);
        EXPECT_TRUE(body.is_object() && body["error"].value("code", 0) == 413) << t.what;
    }
    const QString upload = QStringLiteral("/v0/b/") + m_backend->defaultBucket() + QStringLiteral("/o?name=")
                           + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("organization_logos/")
                                                                         + m_org.uid + QStringLiteral("/big.bin")));
    const Reply stored =
        send("POST", upload, QByteArray(11 * 1024 * 1024, '['),
             {{"Content-Type", "application/octet-stream"}, {"Authorization", "Firebase " + m_org.idToken.toLatin1()}});
    // The storage route answers with its own cap; the frame's 10 MB limit is not what refused it.
    EXPECT_FALSE(stored.body.contains("Request payload size exceeds the limit")) << stored.body.toStdString();
    EXPECT_FALSE(refusedForDepth(stored)); // a file is not JSON, whatever its bytes
}

} // namespace TAVRIN_UNIT
} // namespace
