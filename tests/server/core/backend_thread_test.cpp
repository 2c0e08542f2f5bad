// The local back end on a thread of its own: the caller's event loop keeps running while the back end
// starts and while a full-cost password hash runs for a sign-in, and it stops cleanly mid-request; its
// port opens before its database, and requests that come meanwhile wait for it.
#include "server/backend_thread.h"
#include "tests/support/wait_until.h"

#include "server/local_backend.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <utility>
#include <vector>

namespace {
namespace TAVRIN_UNIT {

class BackendThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_options.dataDir = m_dir.filePath(QStringLiteral("data"));
        // The real cost: 310,000 rounds for the account's hash, so a sign-in takes a while.
        const backend::CreateOrgResult created = backend::createOrganisation(
            m_options.dataDir, QStringLiteral("owner@example.org"), QStringLiteral("correct-horse"));
        ASSERT_TRUE(created.ok) << created.error.toStdString();
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { ++m_ticks; });
        m_timer.start();
    }

    QNetworkReply *signIn(const backend::BackendThread &thread, const char *password)
    {
        return signIn(thread.baseUrl(), password);
    }
    QNetworkReply *signIn(const QUrl &base, const char *password)
    {
        QNetworkRequest request(
            QUrl(base.toString()
                 + QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=local")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        const nlohmann::json body = {
            {"email", "owner@example.org"}, {"password", password}, {"returnSecureToken", true}};
        return m_net.post(request, QByteArray::fromStdString(body.dump()));
    }

    QTemporaryDir m_dir;
    backend::BackendOptions m_options;
    QTimer m_timer;
    int m_ticks = 0;
    QNetworkAccessManager m_net;
};

TEST_F(BackendThreadTest, TheCallersEventLoopKeepsTickingWhileASignInHashRuns)
{
    backend::BackendThread thread(m_options);
    QString error;
    ASSERT_TRUE(thread.start(&error)) << error.toStdString();
    ASSERT_NE(thread.port(), 0);

    for (const char *password : {"correct-horse", "wrong-horse"}) {
        QNetworkReply *reply = signIn(thread, password);
        const int before = m_ticks;
        ASSERT_TRUE(testsupport::waitUntil([&] { return reply->isFinished(); }, 30000));
        // A 5 ms timer on this thread went on firing through the hash.
        EXPECT_GE(m_ticks - before, 3) << password;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        EXPECT_EQ(status, password[0] == 'c' ? 200 : 400) << reply->readAll().toStdString();
        reply->deleteLater();
    }
}

TEST_F(BackendThreadTest, StopsCleanlyWhileARequestIsRunningAndStartsAgainOverTheSameData)
{
    auto thread = std::make_unique<backend::BackendThread>(m_options);
    ASSERT_TRUE(thread->start());
    QNetworkReply *reply = signIn(*thread, "correct-horse");
    QTest::qWait(20); // the hash is under way
    thread.reset();   // waits for the running request; its answer is dropped
    EXPECT_TRUE(testsupport::waitUntil([&] { return reply->isFinished(); }, 10000));
    reply->deleteLater();

    backend::BackendThread again(m_options);
    ASSERT_TRUE(again.start());
    QNetworkReply *second = signIn(again, "correct-horse");
    ASSERT_TRUE(testsupport::waitUntil([&] { return second->isFinished(); }, 30000));
    EXPECT_EQ(second->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    second->deleteLater();
}

TEST_F(BackendThreadTest, AStartThatCannotListenSaysWhy)
{
    backend::BackendThread first(m_options);
    ASSERT_TRUE(first.start());
    backend::BackendOptions taken = m_options;
    taken.port = first.port();
    backend::BackendThread second(taken);
    QString error;
    EXPECT_FALSE(second.start(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(second.isRunning());
}

// The port opens before the database: what comes meanwhile waits for it, then goes to its own route.
TEST_F(BackendThreadTest, RequestsSentBeforeTheDatabaseIsOpenWaitAndThenGoToTheirRoutes)
{
    backend::LocalBackend backend(m_options);
    QString error;
    ASSERT_TRUE(backend.listen(&error)) << error.toStdString();
    ASSERT_NE(backend.port(), 0);
    EXPECT_FALSE(backend.isRunning());

    QNetworkReply *signedIn = signIn(backend.baseUrl(), "correct-horse");
    QNetworkReply *unknown =
        m_net.get(QNetworkRequest(QUrl(backend.baseUrl().toString() + QStringLiteral("/nowhere"))));
    QTest::qWait(100); // both are read and wait for the database
    EXPECT_FALSE(signedIn->isFinished());
    EXPECT_FALSE(unknown->isFinished());

    ASSERT_TRUE(backend.open(&error)) << error.toStdString();
    EXPECT_TRUE(backend.isRunning());
    const std::vector<std::pair<QNetworkReply *, int>> cases = {{signedIn, 200}, {unknown, 404}};
    for (const auto &[answer, status] : cases) {
        QNetworkReply *reply = answer; // a lambda may not capture a structured binding under clang 14
        ASSERT_TRUE(testsupport::waitUntil([&] { return reply->isFinished(); }, 30000));
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status)
            << reply->url().toString().toStdString() << " " << reply->readAll().toStdString();
        reply->deleteLater();
    }
}

TEST_F(BackendThreadTest, ADatabaseThatCannotOpenAnswersWaitingRequestsWith503AndFailsAStart)
{
    backend::BackendOptions broken = m_options;
    broken.dataDir = m_dir.filePath(QStringLiteral("broken"));
    ASSERT_TRUE(QDir().mkpath(broken.dataDir + QStringLiteral("/backend.sqlite"))); // a folder where the file goes

    backend::LocalBackend backend(broken);
    QString error;
    ASSERT_TRUE(backend.listen(&error)) << error.toStdString();
    QNetworkReply *reply = signIn(backend.baseUrl(), "correct-horse");
    QTest::qWait(50);
    EXPECT_FALSE(backend.open(&error));
    EXPECT_FALSE(error.isEmpty());
    ASSERT_TRUE(testsupport::waitUntil([&] { return reply->isFinished(); }, 10000));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 503);
    // The person signing in reads why, as the start used to say it.
    const QString answer = QString::fromUtf8(reply->readAll());
    EXPECT_TRUE(answer.contains(QStringLiteral("The local back end could not start: ") + error))
        << answer.toStdString();
    reply->deleteLater();
    backend.stop();

    backend::LocalBackend again(broken);
    error.clear();
    EXPECT_FALSE(again.start(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(again.isRunning());
    EXPECT_EQ(again.port(), 0);
}

// Stopping while requests wait for the database lets them go (with 503) instead of hanging the stop.
TEST_F(BackendThreadTest, StoppingBeforeTheDatabaseIsOpenReleasesWaitingRequests)
{
    auto backend = std::make_unique<backend::LocalBackend>(m_options);
    ASSERT_TRUE(backend->listen());
    QNetworkReply *reply = signIn(backend->baseUrl(), "correct-horse");
    QTest::qWait(50);
    backend.reset();
    EXPECT_TRUE(testsupport::waitUntil([&] { return reply->isFinished(); }, 10000));
    reply->deleteLater();
}

// Made on demand (as the window's start makes it), the back end waits for proceed() or for a first request,
// whichever comes first; a request sent before either is answered as without the wait.
TEST_F(BackendThreadTest, MadeOnDemandTheBackEndWaitsForProceedOrForAFirstRequest)
{
    for (const bool byRequest : {false, true}) {
        SCOPED_TRACE(byRequest ? "a first request" : "proceed()");
        QTemporaryDir fresh;
        ASSERT_TRUE(fresh.isValid());
        backend::BackendOptions options = m_options;
        options.dataDir = fresh.filePath(QStringLiteral("data"));
        const QString database = options.dataDir + QStringLiteral("/backend.sqlite");
        backend::BackendThread thread(options);
        thread.setMadeOnDemand(true);
        ASSERT_TRUE(thread.start());
        ASSERT_NE(thread.port(), 0);
        QTest::qWait(100);
        EXPECT_FALSE(QFile::exists(database)) << "made before it was wanted";

        QNetworkReply *reply = nullptr;
        if (byRequest)
            reply = m_net.get(QNetworkRequest(QUrl(thread.baseUrl().toString() + QStringLiteral("/nowhere"))));
        else
            thread.proceed();
        EXPECT_TRUE(testsupport::waitUntil([&] { return QFile::exists(database); }, 10000));
        if (reply) {
            ASSERT_TRUE(testsupport::waitUntil([&] { return reply->isFinished(); }, 10000));
            EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
            reply->deleteLater();
        }
        thread.proceed(); // made already: nothing more
    }
}

// A back end left to be made on demand stops cleanly without ever being made, and gives its port back.
TEST_F(BackendThreadTest, MadeOnDemandAndNeverWantedItStopsAndFreesItsPort)
{
    quint16 port = 0;
    {
        backend::BackendThread thread(m_options);
        thread.setMadeOnDemand(true);
        ASSERT_TRUE(thread.start());
        port = thread.port();
    }
    backend::BackendOptions same = m_options;
    same.port = port;
    backend::BackendThread again(same);
    QString error;
    EXPECT_TRUE(again.start(&error)) << error.toStdString();
}

} // namespace TAVRIN_UNIT
} // namespace
