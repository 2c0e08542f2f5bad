/*
 * Runs a LocalBackend over a temporary folder and turns blocking HTTP exchanges with it into Reply
 * values. SetUp creates the folder, the clock value and the network manager before startBackend,
 * which reads them together with the sign-in limits. The request helpers build a path and a JSON
 * body and end in send(), mostly by way of postJson(), which adds the bearer token. A test can
 * stop and start the back end again, and the folder stays because it belongs to the fixture.
 */
#include "tests/server/cloud/backend_fixture.h"
#include "tests/support/wait_until.h"

#include "server/core/rfc3339.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTest>
#include <QUrl>

namespace backendtest {

std::string Reply::errorMessage() const
{
    // The type checks come first because json is null for a body that is not JSON and may be an
    // array for a query answer; both give an empty string here.
    if (json.is_object() && json.contains("error") && json["error"].is_object())
        return json["error"].value("message", std::string());
    return {};
}

std::string Reply::errorStatus() const
{
    if (json.is_object() && json.contains("error") && json["error"].is_object())
        return json["error"].value("status", std::string());
    return {};
}

void BackendFixture::SetUp()
{
    m_dir = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(m_dir->isValid());
    // Read once, so time stands still for the back end until a test changes the value.
    m_clockMicros = backend::systemMicros();
    m_net = std::make_unique<QNetworkAccessManager>();
    startBackend();
}

void BackendFixture::TearDown()
{
    // The back end goes first, while its data folder still exists; m_dir is released only with the
    // fixture.
    stopBackend();
    m_net.reset();
}

void BackendFixture::startBackend()
{
    backend::BackendOptions options;
    options.dataDir = m_dir->filePath(QStringLiteral("data"));
    // The lambda reads the member on each call, so a test can move time without a restart.
    // m_systemClock, in contrast, counts only at the moment of starting.
    if (!m_systemClock)
        options.clock = [this] { return m_clockMicros; };
    options.signInLimits = m_signInLimits;
    options.passwordIterations = 1000; // hashing cost is not under test here
    m_backend = std::make_unique<backend::LocalBackend>(options);
    QString error;
    ASSERT_TRUE(m_backend->start(&error)) << error.toStdString();
}

void BackendFixture::stopBackend()
{
    m_backend.reset();
}

Reply BackendFixture::send(const QByteArray &method, const QString &path, const QByteArray &body,
                           const QList<QPair<QByteArray, QByteArray>> &headers)
{
    // Strict parsing keeps QUrl from repairing a malformed percent escape, so the path a test
    // writes is the one requested.
    QNetworkRequest request(QUrl(m_backend->baseUrl().toString() + path, QUrl::StrictMode));
    for (const auto &h : headers)
        request.setRawHeader(h.first, h.second);
    QNetworkReply *reply = m_net->sendCustomRequest(request, method, body);
    const bool done = testsupport::waitUntil([&] { return reply->isFinished(); }, 10000);
    Reply out;
    // A timeout records a non-fatal failure and returns a default Reply, so the test goes on with
    // status 0 and null json.
    if (!done) {
        reply->abort();
        reply->deleteLater();
        ADD_FAILURE() << "no answer for " << method.toStdString() << " " << path.toStdString();
        return out;
    }
    // Without an HTTP answer, such as on a refused connection, the attribute is missing and the
    // status becomes 0.
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.body = reply->readAll();
    out.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    out.headers = reply->rawHeaderPairs();
    // Parsing with exceptions off marks bad or empty input as discarded; it is then replaced by
    // null so that the later type checks work on an ordinary value.
    out.json = Json::parse(out.body.constData(), out.body.constData() + out.body.size(), nullptr, false);
    if (out.json.is_discarded())
        out.json = Json();
    reply->deleteLater();
    return out;
}

Reply BackendFixture::postJson(const QString &path, const Json &body, const QString &idToken)
{
    QList<QPair<QByteArray, QByteArray>> headers = {{"Content-Type", "application/json"}};
    // An empty token leaves the header out altogether, which is how tests make an anonymous call.
    if (!idToken.isEmpty())
        headers.append({"Authorization", "Bearer " + idToken.toLatin1()});
    return send("POST", path, QByteArray::fromStdString(body.dump()), headers);
}

Reply BackendFixture::signIn(const QString &email, const QString &password)
{
    return postJson(
        QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=local"),
        Json{{"email", email.toStdString()}, {"password", password.toStdString()}, {"returnSecureToken", true}});
}

Session BackendFixture::makeOrg(const QString &email, const QString &password)
{
    Session s;
    s.uid = m_backend->createOrganisationAccount(email, password);
    const Reply r = signIn(email, password);
    // A failed sign-in is reported but does not stop the test; the session then keeps its uid with
    // empty tokens.
    EXPECT_EQ(r.status, 200) << r.body.toStdString();
    if (r.json.is_object()) {
        s.idToken = QString::fromStdString(r.json.value("idToken", std::string()));
        s.refreshToken = QString::fromStdString(r.json.value("refreshToken", std::string()));
    }
    return s;
}

QString BackendFixture::docsPath() const
{
    return QStringLiteral("/v1/projects/") + m_backend->projectId() + QStringLiteral("/databases/(default)/documents");
}

QString BackendFixture::docName(const QString &relative) const
{
    return QStringLiteral("projects/") + m_backend->projectId() + QStringLiteral("/databases/(default)/documents/")
           + relative;
}

Json BackendFixture::setWrite(const QString &relative, const Json &fields) const
{
    // The fields must already be typed values, as str() and num() build them; nothing is converted
    // here.
    return Json{{"update", {{"name", docName(relative).toStdString()}, {"fields", fields}}}};
}

Reply BackendFixture::commit(const QString &idToken, const Json &writes)
{
    return postJson(docsPath() + QStringLiteral(":commit"), Json{{"writes", writes}}, idToken);
}

Reply BackendFixture::getDoc(const QString &idToken, const QString &relative)
{
    return send("GET", docsPath() + QLatin1Char('/') + relative, {},
                {{"Authorization", "Bearer " + idToken.toLatin1()}});
}

Reply BackendFixture::runQuery(const QString &idToken, const QString &parentRelative, const Json &structuredQuery)
{
    const QString parent = parentRelative.isEmpty() ? docsPath() : docsPath() + QLatin1Char('/') + parentRelative;
    return postJson(parent + QStringLiteral(":runQuery"), Json{{"structuredQuery", structuredQuery}}, idToken);
}

QStringList BackendFixture::queryNames(const Reply &reply) const
{
    // With an empty relative name the root ends in a slash, so cutting its length from
    // ".../documents/a/b" leaves "a/b". Elements without a document are skipped.
    const QString root = docName(QString());
    QStringList names;
    if (!reply.json.is_array())
        return names;
    for (const Json &element : reply.json) {
        if (element.contains("document"))
            names.append(QString::fromStdString(element["document"]["name"].get<std::string>()).mid(root.size()));
    }
    return names;
}

Reply BackendFixture::call(const QString &function, const Json &data, const QString &idToken)
{
    return postJson(QLatin1Char('/') + m_backend->projectId() + QStringLiteral("/us-central1/") + function,
                    Json{{"data", data}}, idToken);
}

} // namespace backendtest
