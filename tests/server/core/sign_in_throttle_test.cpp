// Failed sign-ins counted per account and per peer: the limits, the lock and its end, what a success
// clears, and many threads counting at once.
#include "server/core/sign_in_throttle.h"

#include <gtest/gtest.h>

#include <QString>

#include <thread>
#include <vector>

namespace {
namespace TAVRIN_UNIT {

using backend::SignInThrottle;

constexpr qint64 kMinute = 60 * 1000;

class SignInThrottleTest : public ::testing::Test
{
protected:
    SignInThrottle::Limits limits() const
    {
        SignInThrottle::Limits l;
        l.failuresPerAccount = 3;
        l.failuresPerPeer = 5;
        l.windowMs = 10 * kMinute;
        l.lockMs = 5 * kMinute;
        l.maxKeys = 100;
        return l;
    }

    qint64 m_now = 1'700'000'000'000;
    SignInThrottle m_throttle{limits(), [this] { return m_now; }};
};

TEST_F(SignInThrottleTest, AnAccountIsHeldBackAfterItsLimitUntilTheLockEnds)
{
    const QString account = QStringLiteral("a@example.org");
    for (int i = 0; i < 2; ++i) {
        m_throttle.recordFailure(account, QStringLiteral("peer-1"));
        EXPECT_EQ(m_throttle.refusedForMs(account, QStringLiteral("peer-1")), 0) << i;
    }
    m_throttle.recordFailure(account, QStringLiteral("peer-2"));
    // Held back from every peer; another account from the same peers is not.
    EXPECT_EQ(m_throttle.refusedForMs(account, QStringLiteral("peer-3")), 5 * kMinute);
    EXPECT_EQ(m_throttle.refusedForMs(QStringLiteral("b@example.org"), QStringLiteral("peer-1")), 0);

    m_now += 5 * kMinute - 1;
    EXPECT_EQ(m_throttle.refusedForMs(account, QStringLiteral("peer-1")), 1);
    m_now += 1;
    EXPECT_EQ(m_throttle.refusedForMs(account, QStringLiteral("peer-1")), 0);
    // After the lock the count starts afresh: one more failure does not lock again.
    m_throttle.recordFailure(account, QStringLiteral("peer-4"));
    EXPECT_EQ(m_throttle.refusedForMs(account, QStringLiteral("peer-4")), 0);
}

TEST_F(SignInThrottleTest, FailuresOutsideTheWindowAndBeforeASuccessAreForgotten)
{
    const QString account = QStringLiteral("a@example.org");
    m_throttle.recordFailure(account, QStringLiteral("p1"));
    m_throttle.recordFailure(account, QStringLiteral("p2"));
    m_now += 10 * kMinute + 1;
    m_throttle.recordFailure(account, QStringLiteral("p3"));
    EXPECT_EQ(m_throttle.refusedForMs(account, QStringLiteral("p9")), 0);

    m_throttle.recordFailure(account, QStringLiteral("p4"));
    m_throttle.recordSuccess(account);
    m_throttle.recordFailure(account, QStringLiteral("p5"));
    EXPECT_EQ(m_throttle.refusedForMs(account, QStringLiteral("p9")), 0);
}

TEST_F(SignInThrottleTest, APeerTryingManyAccountsIsHeldBackForEveryAccount)
{
    for (int i = 0; i < 5; ++i)
        m_throttle.recordFailure(QStringLiteral("user-%1").arg(i), QStringLiteral("10.0.0.7"));
    EXPECT_GT(m_throttle.refusedForMs(QStringLiteral("someone-else"), QStringLiteral("10.0.0.7")), 0);
    EXPECT_EQ(m_throttle.refusedForMs(QStringLiteral("someone-else"), QStringLiteral("10.0.0.8")), 0);
    // A success does not clear the peer's count.
    m_throttle.recordSuccess(QStringLiteral("user-0"));
    EXPECT_GT(m_throttle.refusedForMs(QStringLiteral("user-0"), QStringLiteral("10.0.0.7")), 0);
}

TEST_F(SignInThrottleTest, ManyKeysStayBoundedAndLockedOnesAreKept)
{
    const QString locked = QStringLiteral("locked@example.org");
    for (int i = 0; i < 3; ++i)
        m_throttle.recordFailure(locked, QStringLiteral("peer-%1").arg(i));
    // Thousands of other (and very long) keys, from many peers.
    for (int i = 0; i < 5000; ++i)
        m_throttle.recordFailure(QStringLiteral("x").repeated(i % 7 == 0 ? 4000 : 1) + QString::number(i),
                                 QStringLiteral("peer-%1").arg(i));
    EXPECT_GT(m_throttle.refusedForMs(locked, QStringLiteral("fresh-peer")), 0);
}

TEST(SignInThrottleThreads, ConcurrentFailuresAreAllCounted)
{
    SignInThrottle::Limits l;
    l.failuresPerAccount = 8 * 50;
    l.failuresPerPeer = 1'000'000;
    SignInThrottle throttle(l);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&throttle, t] {
            for (int i = 0; i < 50; ++i) {
                throttle.recordFailure(QStringLiteral("shared"), QStringLiteral("peer-%1").arg(t));
                throttle.refusedForMs(QStringLiteral("other-%1").arg(i), QStringLiteral("peer-%1").arg(t));
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    // Exactly the limit was reached: one failure fewer would have left it open.
    EXPECT_GT(throttle.refusedForMs(QStringLiteral("shared"), QStringLiteral("any")), 0);
}

} // namespace TAVRIN_UNIT
} // namespace
