// Sign-in under a flood of wrong passwords, on the real back end over loopback with the system clock:
// clients on threads of their own send guesses back to back on one account while the holder tries the
// right password now and then. Every one of the holder's tries signs in; the guesses stay throttled.
// Both doors: the office staff's staff-login and the organisation account's e-mail sign-in.
#include "tests/server/rota/rota_routes_fixture.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTest>

#include <atomic>
#include <thread>

namespace rotatest {
namespace {
namespace TAVRIN_UNIT {

/// Statuses a flooding client got.
struct FloodCounts
{
    std::atomic<int> ok{0}, wrong{0}, throttled{0}, other{0};
    std::atomic<int> finished{0}; ///< clients that have stopped
};

/// Sends `body` to `path` over one keep-alive connection, again and again, until `stop`; counts the
/// answers. Runs on a thread of its own (blocking socket calls, no event loop).
void floodSignIns(quint16 port, const QByteArray &path, const QByteArray &body, const std::atomic<bool> &stop,
                  FloodCounts &counts)
{
    struct Finished
    {
        FloodCounts &counts;
        ~Finished() { ++counts.finished; }
    } finished{counts};
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(5000)) {
        ++counts.other;
        return;
    }
    const QByteArray request = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port)
                               + "\r\nContent-Type: application/json\r\nContent-Length: "
                               + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    QByteArray buffer;
    while (!stop.load()) {
        socket.write(request);
        if (!socket.waitForBytesWritten(5000))
            break;
        // One whole answer: its head, then Content-Length bytes.
        int status = 0;
        QByteArray answer;
        for (;;) {
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end >= 0) {
                const QByteArray head = buffer.left(end);
                qsizetype length = 0;
                for (const QByteArray &line : head.split('\n'))
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
                if (buffer.size() >= end + 4 + length) {
                    status = head.split(' ').value(1).toInt();
                    answer = buffer.mid(end + 4, length);
                    buffer.remove(0, end + 4 + length);
                    break;
                }
            }
            if (!socket.waitForReadyRead(10000))
                break;
            buffer += socket.readAll();
        }
        // The e-mail door answers every refusal with 400, a throttled one naming TOO_MANY_ATTEMPTS.
        if (status == 200)
            ++counts.ok;
        else if (status == 429 || answer.contains("TOO_MANY_ATTEMPTS_TRY_LATER"))
            ++counts.throttled;
        else if (status == 401 || status == 400)
            ++counts.wrong;
        else
            ++counts.other;
        if (status == 0)
            break;
    }
}

class SignInFloodTest : public RotaRoutesFixture
{
protected:
    void SetUp() override
    {
        RotaRoutesFixture::SetUp();
        // The same data folder again, now on the system clock, with the pace of a real server scaled
        // down tenfold (one check per 100 ms, an attempt held at most 300 ms for its turn).
        m_rota.reset();
        stopBackend();
        m_systemClock = true;
        m_signInLimits = backend::SignInThrottle::Limits{};
        m_signInLimits.checkGapMs = 100;
        m_signInLimits.maxHoldMs = 300;
        startBackend();
        m_rota = std::make_unique<backend::rota::RotaServer>(*m_backend, kRoutesIterations);
    }

    /// Two clients flood `path` with `wrongBody` for `tries` rounds of 400 ms (the holder's 2 s, scaled);
    /// at the end of each round `rightTry` is made and must answer 200.
    void floodWhileTheHolderSignsIn(const QByteArray &path, const QByteArray &wrongBody,
                                    const std::function<Reply()> &rightTry, int tries)
    {
        std::atomic<bool> stop{false};
        FloodCounts counts;
        std::vector<std::thread> flood;
        for (int i = 0; i < 2; ++i)
            flood.emplace_back(floodSignIns, m_backend->port(), path, wrongBody, std::cref(stop), std::ref(counts));
        // The flood has used up the free failures before the holder's first try.
        QTest::qWait(400);
        int signedIn = 0;
        for (int i = 0; i < tries; ++i) {
            QTest::qWait(400);
            const Reply r = rightTry();
            EXPECT_EQ(r.status, 200) << "try " << i << ": " << r.body.toStdString();
            signedIn += r.status == 200 ? 1 : 0;
        }
        stop = true;
        // The threads end once their last answer is in; the back end answers on this thread meanwhile.
        EXPECT_TRUE(testsupport::waitUntil([&] { return counts.finished.load() == 2; }, 15000));
        for (std::thread &t : flood)
            t.join();
        EXPECT_EQ(signedIn, tries);
        // No guess got in; past the free failures the guesses were throttled.
        EXPECT_EQ(counts.ok.load(), 0);
        EXPECT_EQ(counts.other.load(), 0);
        EXPECT_GT(counts.throttled.load(), 0);
        // Each of the holder's sign-ins starts the count afresh, so the flood has the free failures again
        // after each, and one check per gap past them.
        EXPECT_LE(counts.wrong.load(), (tries + 1) * m_signInLimits.freeFailures);
    }
};

TEST_F(SignInFloodTest, TheRightStaffPasswordSignsInUnderAFloodOfWrongOnes)
{
    const QByteArray wrong = QByteArray::fromStdString(
        Json{{"org_code", m_org.orgCode}, {"username", "admin"}, {"password", "not-the-password"}}.dump());
    floodWhileTheHolderSignsIn(
        "/v1/ostrail/admin/auth/staff-login", wrong,
        [&] { return staffLogin(m_org.orgCode, "admin", m_org.adminPassword); }, 15);
}

TEST_F(SignInFloodTest, TheRightOrganisationPasswordSignsInUnderAFloodOfWrongOnes)
{
    const QByteArray wrong = R"({"email":"owner@example.org","password":"not-the-password","returnSecureToken":true})";
    floodWhileTheHolderSignsIn(
        "/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=local", wrong,
        [&] { return signIn(QStringLiteral("owner@example.org"), QStringLiteral("correct-horse")); }, 15);
}

} // namespace TAVRIN_UNIT
} // namespace
} // namespace rotatest
