// The repository's nginx configuration (cloud/nginx/tavrin-server.conf) in front of the back end: nginx on
// loopback with a throw-away certificate, and one sign-in over HTTPS through it.
#include "tests/server/cloud/backend_fixture.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

#include <unistd.h>

namespace backendtest {
namespace {
namespace TAVRIN_UNIT {

// Proves that the shipped proxy settings work by changing only their addresses and certificate
// paths, then signing in through the result. The test finds its tools, mints a certificate,
// rewrites the site text, wraps it in a small main configuration, starts nginx and waits for its
// port before it sends the request. The helper functions report failure by an empty string or a
// zero, and the test turns these into a skip or a failed assertion. The back end from the fixture
// must already be running, because its port is written into the site text.
QString proxyRepoFile(const QString &relative)
{
    // The environment variable wins. Otherwise the search climbs from the program's folder until a
    // parent contains the file. If none does, root stays empty and the path is taken relative to
    // the working directory.
    QString root = qEnvironmentVariable("TAVRIN_SOURCE_ROOT");
    if (root.isEmpty()) {
        QDir dir(QCoreApplication::applicationDirPath());
        do {
            if (dir.exists(relative)) {
                root = dir.path();
                break;
            }
        } while (dir.cdUp());
    }
    QFile file(QDir(root).filePath(relative));
    // An unreadable file and an empty one both give an empty string, which the caller asserts
    // against.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The second search covers the sbin folders, which an ordinary user's PATH often leaves out. An
// empty result means the tool was found in neither place.
QString proxyFindTool(const QString &name)
{
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")});
    return path;
}

/// A loopback port that was free a moment ago.
quint16 proxyFreePort()
{
    // Listening on port 0 lets the system choose a port. The probe closes when the function
    // returns, which frees the port for nginx; 0 means that listening failed.
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

/// Replaces every `from` in `text`, counting them.
int proxyReplace(QString &text, const QString &from, const QString &to)
{
    // Counted before replacing, since the new text could itself contain the old one.
    const int n = int(text.count(from));
    text.replace(from, to);
    return n;
}

// The process is a member and not a local of the test, so TearDown can still stop nginx when an
// ASSERT leaves the test early.
class TlsProxyTest : public BackendFixture
{
protected:
    // Asks nginx to end, allows it five seconds and then kills it. This comes before the base
    // TearDown, so the proxy is gone before the back end it forwards to.
    void TearDown() override
    {
        if (m_nginx.state() != QProcess::NotRunning) {
            m_nginx.terminate();
            if (!m_nginx.waitForFinished(5000)) {
                m_nginx.kill();
                m_nginx.waitForFinished(5000);
            }
        }
        BackendFixture::TearDown();
    }

    QProcess m_nginx;
};

TEST_F(TlsProxyTest, ASignInReachesTheBackEndThroughTheShippedNginxConfiguration)
{
    const QString nginx = proxyFindTool(QStringLiteral("nginx"));
    const QString openssl = proxyFindTool(QStringLiteral("openssl"));
    // A machine without these tools skips the test, whereas a missing configuration file below is
    // a failure.
    if (nginx.isEmpty() || openssl.isEmpty())
        GTEST_SKIP() << "nginx or openssl is not installed";
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "this Qt has no TLS backend";

    QString site = proxyRepoFile(QStringLiteral("cloud/nginx/tavrin-server.conf"));
    ASSERT_FALSE(site.isEmpty()) << "cloud/nginx/tavrin-server.conf not found";
    // What the README tells an organisation to keep: the loopback Host the back end expects.
    EXPECT_TRUE(site.contains(QStringLiteral("proxy_set_header Host 127.0.0.1:8480;")));

    const QDir work(m_dir->filePath(QStringLiteral("nginx")));
    ASSERT_TRUE(QDir().mkpath(work.path()));
    const QString cert = work.filePath(QStringLiteral("cert.pem"));
    const QString key = work.filePath(QStringLiteral("key.pem"));
    QProcess mint;
    mint.start(openssl,
               {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"),
                key, QStringLiteral("-out"), cert});
    ASSERT_TRUE(mint.waitForFinished(30000));
    ASSERT_EQ(mint.exitCode(), 0) << mint.readAllStandardError().toStdString();

    // The shipped site, moved onto loopback ports and the throw-away certificate.
    const quint16 port = proxyFreePort();
    ASSERT_NE(port, 0);
    const QString backendAddress = QStringLiteral("127.0.0.1:%1").arg(m_backend->port());
    // The expected counts tie the test to the wording of the shipped file: if a line there
    // changes, the count is off and the test fails instead of running with a setting it did not
    // replace.
    EXPECT_EQ(
        proxyReplace(site, QStringLiteral("listen 443 ssl;"), QStringLiteral("listen 127.0.0.1:%1 ssl;").arg(port)), 1);
    EXPECT_EQ(proxyReplace(site, QStringLiteral("listen [::]:443 ssl;"), QString()), 1);
    // One of the two places is the Host header checked above, so the back end is sent its own
    // actual address and port as Host.
    EXPECT_EQ(proxyReplace(site, QStringLiteral("127.0.0.1:8480"), backendAddress), 2);
    EXPECT_EQ(proxyReplace(site, QStringLiteral("/etc/ssl/tavrin/fullchain.pem"), cert), 1);
    EXPECT_EQ(proxyReplace(site, QStringLiteral("/etc/ssl/tavrin/privkey.pem"), key), 1);
    QFile siteFile(work.filePath(QStringLiteral("tavrin-server.conf")));
    ASSERT_TRUE(siteFile.open(QIODevice::WriteOnly));
    siteFile.write(site.toUtf8());
    // Closing flushes the text to disk before nginx reads it.
    siteFile.close();

    // The rest of what the distribution's nginx.conf would give, inside the temporary folder.
    QString main;
    // When started as root, nginx would run its workers as an unprivileged user, who may have no
    // access to the temporary folder.
    if (::geteuid() == 0)
        main += QStringLiteral("user root;\n");
    // Each %1 becomes the work folder. The pid file, the log and the temporary paths are all set
    // because nginx's built-in locations may not be writable for the user running the test.
    main += QStringLiteral("worker_processes 1;\n"
                           "pid %1/nginx.pid;\n"
                           "error_log %1/error.log;\n"
                           "events { worker_connections 64; }\n"
                           "http {\n"
                           "  access_log off;\n"
                           "  client_body_temp_path %1/body;\n"
                           "  proxy_temp_path %1/proxy;\n"
                           "  fastcgi_temp_path %1/fastcgi;\n"
                           "  uwsgi_temp_path %1/uwsgi;\n"
                           "  scgi_temp_path %1/scgi;\n"
                           "  include %1/tavrin-server.conf;\n"
                           "}\n")
                .arg(work.path());
    QFile mainFile(work.filePath(QStringLiteral("nginx.conf")));
    ASSERT_TRUE(mainFile.open(QIODevice::WriteOnly));
    mainFile.write(main.toUtf8());
    mainFile.close();

    m_nginx.setProcessChannelMode(QProcess::MergedChannels);
    // With "daemon off;" nginx stays a direct child, so state() and terminate() act on the real
    // server. The -e option sends even messages from before the configuration is read to the log
    // in the work folder.
    m_nginx.start(nginx,
                  {QStringLiteral("-p"), work.path(), QStringLiteral("-e"), work.filePath(QStringLiteral("error.log")),
                   QStringLiteral("-c"), mainFile.fileName(), QStringLiteral("-g"), QStringLiteral("daemon off;")});
    ASSERT_TRUE(m_nginx.waitForStarted(10000));
    // Reading the process output empties it, so a later call gives only what is new there, while
    // the log file is read in full each time.
    const auto errorLog = [&] {
        QFile log(work.filePath(QStringLiteral("error.log")));
        QByteArray text = m_nginx.readAll();
        if (log.open(QIODevice::ReadOnly))
            text += log.readAll();
        return text.toStdString();
    };
    const bool listening = testsupport::waitUntil(
        [&] {
            // An nginx that has already exited ends the wait at once instead of using up the ten
            // seconds; the assertion below checks the state again to tell the two outcomes apart.
            if (m_nginx.state() == QProcess::NotRunning)
                return true;
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port);
            return probe.waitForConnected(50);
        },
        10000);
    ASSERT_TRUE(listening && m_nginx.state() == QProcess::Running) << errorLog();

    const Session org = makeOrg(QStringLiteral("owner@example.org"));
    QNetworkRequest request(QUrl(
        QStringLiteral("https://127.0.0.1:%1/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=local")
            .arg(port)));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // The self-signed certificate becomes the only accepted authority, so certificate checking
    // stays on and no TLS error has to be ignored.
    tls.setCaCertificates(QSslCertificate::fromPath(cert));
    request.setSslConfiguration(tls);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const QByteArray body =
        QByteArrayLiteral(R"({"email":"owner@example.org","password":"correct-horse","returnSecureToken":true})");
    QNetworkReply *reply = m_net->post(request, body);
    ASSERT_TRUE(testsupport::waitUntil([&] { return reply->isFinished(); }, 15000)) << errorLog();
    // Without an HTTP answer the attribute is empty and becomes 0, which fails the check for 200.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray answer = reply->readAll();
    EXPECT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString() << "\n" << errorLog();
    reply->deleteLater();
    ASSERT_EQ(status, 200) << answer.toStdString() << "\n" << errorLog();
    // With exceptions turned off, text that is not JSON gives a discarded value, and the
    // is_object() check catches it.
    const Json json = Json::parse(answer.toStdString(), nullptr, false);
    ASSERT_TRUE(json.is_object());
    // The matching uid shows that the answer came from this test's back end and for the account
    // just made.
    EXPECT_EQ(json.value("localId", std::string()), org.uid.toStdString());
    EXPECT_FALSE(json.value("idToken", std::string()).empty());
}

} // namespace TAVRIN_UNIT
} // namespace
} // namespace backendtest
