// The local back end on a thread of its own: the caller's event loop keeps running while the back end
// starts and while a full-cost password hash runs for a sign-in, and it stops cleanly mid-request.
#include "server/backend_thread.h"
#include "tests/support/wait_until.h"

#include "server/local_backend.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>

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
        QNetworkRequest request(
            QUrl(thread.baseUrl().toString()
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

} // namespace TAVRIN_UNIT
} // namespace
