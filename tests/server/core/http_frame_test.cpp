// The HTTP frame over loopback sockets: handlers run off the serving thread and several at a time,
// answers of one connection keep their order, and bodies over the size limit are refused from their
// head, before the body is sent; each route's JSON reader is handed the route's depth; a port opened
// ahead of the frame keeps its early connections for it.
#include "server/core/http_frame.h"
#include "tests/server/core/raw_http_client.h"
#include "tests/support/wait_until.h"

#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {
namespace TAVRIN_UNIT {

using backend::HttpFrame;
using backend::HttpRequest;
using backend::HttpResponse;
using backendtest::RawAnswer;
using backendtest::RawClient;
using backendtest::rawRequest;

/// A gate a handler waits at until the test opens it.
class Gate
{
public:
    void open()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    void wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_entered = true;
        m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_open; });
    }
    bool entered()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_entered;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    bool m_entered = false;
};

class HttpFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_frame.addRoute({QStringLiteral("slow")}, [this](const HttpRequest &) {
            m_slowThread = std::this_thread::get_id();
            m_gate.wait();
            return HttpResponse::bytes(200, "text/plain", "slow");
        });
        m_frame.addRoute({QStringLiteral("fast")}, [](const HttpRequest &r) {
            return HttpResponse::bytes(200, "text/plain", "fast " + QByteArray::number(r.body.size()));
        });
        m_port = m_frame.listenLoopback(0);
        ASSERT_NE(m_port, 0);
    }

    void TearDown() override { m_gate.open(); }

    Gate m_gate;
    std::thread::id m_slowThread;
    HttpFrame m_frame;
    quint16 m_port = 0;
};

TEST_F(HttpFrameTest, ASlowHandlerRunsOffTheServingThreadAndOthersAreAnsweredMeanwhile)
{
    RawClient slow(m_port);
    RawClient fast(m_port);
    ASSERT_TRUE(slow.connected() && fast.connected());
    slow.send(rawRequest("GET", "/slow"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_gate.entered(); }, 5000));

    fast.send(rawRequest("GET", "/fast"));
    const RawAnswer quick = fast.next();
    EXPECT_EQ(quick.status, 200);
    EXPECT_EQ(quick.body, "fast 0");

    m_gate.open();
    const RawAnswer late = slow.next();
    EXPECT_EQ(late.status, 200);
    EXPECT_EQ(late.body, "slow");
    EXPECT_NE(m_slowThread, std::this_thread::get_id());
}

TEST_F(HttpFrameTest, AnswersOfOneConnectionKeepTheOrderOfItsRequests)
{
    RawClient client(m_port);
    ASSERT_TRUE(client.connected());
    // Sent at once: the slow one comes first, so its answer must too.
    client.send(rawRequest("GET", "/slow") + rawRequest("POST", "/fast", "abc") + rawRequest("GET", "/nowhere"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_gate.entered(); }, 5000));
    QTest::qWait(50);
    m_gate.open();
    EXPECT_EQ(client.next().body, "slow");
    EXPECT_EQ(client.next().body, "fast 3");
    EXPECT_EQ(client.next().status, 404);
}

TEST_F(HttpFrameTest, ABodyDeclaredOverTheLimitIsRefusedBeforeItIsSent)
{
    const qint64 limit = backend::RouteLimits::defaultMaxBodyBytes;
    struct Case
    {
        const char *what;
        qint64 declared;
        int status;
    };
    const Case cases[] = {{"one byte over", limit + 1, 413},
                          {"fifty megabytes", 50ll * 1024 * 1024, 413},
                          {"far beyond any size", 1ll << 60, 413}};
    for (const Case &c : cases) {
        RawClient client(m_port);
        ASSERT_TRUE(client.connected());
        // Only the head: an answer can come only from the head.
        client.send("POST /fast HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + QByteArray::number(c.declared)
                    + "\r\n\r\n");
        const RawAnswer answer = client.next();
        EXPECT_EQ(answer.status, c.status) << c.what;
        EXPECT_TRUE(answer.body.contains("exceeds the limit")) << c.what;
    }

    RawClient atLimit(m_port);
    ASSERT_TRUE(atLimit.connected());
    atLimit.send(rawRequest("POST", "/fast", QByteArray(limit, 'x')));
    const RawAnswer whole = atLimit.next(20000);
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.body, "fast " + QByteArray::number(limit));
}

TEST_F(HttpFrameTest, AChunkedBodyIsRefusedOnceItOutgrowsTheLimit)
{
    RawClient client(m_port);
    ASSERT_TRUE(client.connected());
    client.send("POST /fast HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n");
    const QByteArray chunk = QByteArray::number(1024 * 1024, 16) + "\r\n" + QByteArray(1024 * 1024, 'x') + "\r\n";
    for (int i = 0; i < 13; ++i)
        client.send(chunk);
    const RawAnswer answer = client.next();
    EXPECT_EQ(answer.status, 413);

    RawClient small(m_port);
    ASSERT_TRUE(small.connected());
    small.send("POST /fast HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n");
    EXPECT_EQ(small.next().body, "fast 3");
}

// A port opened ahead of its frame holds the connections made meanwhile, and the frame answers them once
// it adopts the port; a server the frame did not make is refused.
TEST(HttpFrameListenAhead, ConnectionsMadeBeforeTheFrameAdoptsThePortAreAnsweredAfter)
{
    std::unique_ptr<QTcpServer> ahead = HttpFrame::listenAhead(0);
    ASSERT_TRUE(ahead);
    const quint16 port = ahead->serverPort();
    ASSERT_NE(port, 0);
    RawClient early(port);
    ASSERT_TRUE(early.connected());
    early.send(rawRequest("GET", "/x"));

    HttpFrame frame;
    frame.addRoute({QStringLiteral("x")},
                   [](const HttpRequest &) { return HttpResponse::bytes(200, "text/plain", "x"); });
    EXPECT_EQ(frame.adopt(std::make_unique<QTcpServer>()), 0);
    EXPECT_EQ(frame.adopt(std::move(ahead)), port);
    const RawAnswer answer = early.next();
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "x");
}

TEST(HttpFrameDispatch, TheLimitsHoldWithoutASocketToo)
{
    HttpFrame frame;
    std::atomic<int> calls{0};
    backend::RouteLimits limits;
    limits.maxBodyBytes = 1000;
    limits.maxJsonDepth = 10;
    frame.addRoute(
        {QStringLiteral("x")},
        [&](const HttpRequest &request) {
            ++calls;
            backend::JsonFault fault = backend::JsonFault::None;
            backend::readJsonBody(request, &fault);
            return HttpResponse::empty(fault == backend::JsonFault::TooDeep ? 400 : 204);
        },
        limits);
    HttpRequest r;
    r.method = "POST";
    r.segments = {QStringLiteral("x")};
    r.body = QByteArray(1001, ' ');
    EXPECT_EQ(frame.dispatch(r).status, 413);
    EXPECT_EQ(calls.load(), 0);
    // The route's reader gets the route's depth.
    r.body = QByteArray(11, '[') + QByteArray(11, ']');
    EXPECT_EQ(frame.dispatch(r).status, 400);
    r.body = QByteArray(10, '[') + QByteArray(10, ']');
    EXPECT_EQ(frame.dispatch(r).status, 204);
    EXPECT_EQ(calls.load(), 2);
}

} // namespace TAVRIN_UNIT
} // namespace
