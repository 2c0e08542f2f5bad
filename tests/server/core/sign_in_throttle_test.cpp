// Failed sign-ins counted per key: the free failures, the growing waits and their ceiling, what a
// success and a long quiet clear, keys that never hold each other back, bounded memory, and many
// threads counting at once.
#include "server/core/sign_in_throttle.h"

#include <gtest/gtest.h>

#include <QString>

#include <thread>
#include <vector>

namespace {
namespace TAVRIN_UNIT {

using backend::SignInThrottle;

constexpr qint64 kSecond = 1000;
constexpr qint64 kMinute = 60 * kSecond;

class SignInThrottleTest : public ::testing::Test
{
protected:
    static SignInThrottle::Limits limits()
    {
        SignInThrottle::Limits l;
        l.freeFailures = 3;
        l.firstDelayMs = 2 * kSecond;
        l.maxDelayMs = 30 * kSecond;
        l.forgetAfterMs = 10 * kMinute;
        l.maxKeys = 100;
        return l;
    }

    /// Admits an attempt on `key` and lets it fail, or gives how long it had to wait.
    qint64 fail(const QString &key) { return m_throttle.admit(key); }

    qint64 m_now = 1'700'000'000'000;
    SignInThrottle m_throttle{limits(), [this] { return m_now; }};
};

TEST_F(SignInThrottleTest, WaitsGrowAfterTheFreeFailuresUpToTheCeiling)
{
    const QString account = QStringLiteral("a@example.org");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(fail(account), 0) << i;
    // Each failure past the free ones doubles the wait: 2, 4, 8, 16 s, then 30 s (the ceiling) for good.
    for (const qint64 expected : {2, 4, 8, 16, 30, 30}) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(m_throttle.waitMs(account), expected * kSecond);
        EXPECT_EQ(fail(account), expected * kSecond); // refused, and not counted
        m_now += expected * kSecond - 1;
        EXPECT_EQ(fail(account), 1);
        m_now += 1;
        EXPECT_EQ(fail(account), 0);
    }
}

TEST_F(SignInThrottleTest, ASuccessOrALongQuietClearsTheCount)
{
    const QString account = QStringLiteral("a@example.org");
    for (int i = 0; i < 4; ++i)
        fail(account);
    ASSERT_GT(m_throttle.waitMs(account), 0);
    m_now += 2 * kSecond;
    ASSERT_EQ(m_throttle.admit(account), 0);
    m_throttle.recordSuccess(account);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(fail(account), 0) << i;

    m_now += 10 * kMinute;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(fail(account), 0) << "after the quiet " << i;
    EXPECT_EQ(m_throttle.waitMs(account), 2 * kSecond);
}

TEST_F(SignInThrottleTest, AFloodOnOneKeyHoldsBackNoOther)
{
    for (int i = 0; i < 500; ++i)
        fail(QStringLiteral("flooded"));
    EXPECT_GT(m_throttle.waitMs(QStringLiteral("flooded")), 0);
    EXPECT_EQ(m_throttle.admit(QStringLiteral("someone-else")), 0);
    // A flood spread over many keys holds back none of them past its own free failures either.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(fail(QStringLiteral("user-%1").arg(i)), 0) << i;
}

TEST_F(SignInThrottleTest, AttemptsRunningSideBySideCannotSlipPastTheWait)
{
    // Admitted attempts count before their passwords are checked: four admitted at once, with none of
    // them finished, already make the fifth wait.
    const QString account = QStringLiteral("a@example.org");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_throttle.admit(account), 0);
    EXPECT_EQ(m_throttle.admit(account), 2 * kSecond);
}

TEST_F(SignInThrottleTest, ManyKeysStayBoundedAndWaitingOnesAreKept)
{
    const QString held = QStringLiteral("held@example.org");
    for (int i = 0; i < 4; ++i)
        fail(held);
    // Thousands of other (and very long) keys.
    for (int i = 0; i < 5000; ++i)
        fail(QStringLiteral("x").repeated(i % 7 == 0 ? 4000 : 1) + QString::number(i));
    EXPECT_GT(m_throttle.waitMs(held), 0);
}

TEST(SignInThrottleWait, DescribedRoundedUp)
{
    const struct
    {
        qint64 ms;
        const char *text;
    } cases[] = {
        {1, "1 second"},         {1000, "1 second"},       {1001, "2 seconds"},         {59 * 1000, "59 seconds"},
        {60 * 1000, "1 minute"}, {61 * 1000, "2 minutes"}, {5 * 60 * 1000, "5 minutes"}};
    for (const auto &c : cases)
        EXPECT_EQ(SignInThrottle::describeWait(c.ms), QString::fromLatin1(c.text)) << c.ms;
}

TEST(SignInThrottleThreads, ConcurrentAttemptsAreAllCounted)
{
    SignInThrottle::Limits l;
    l.freeFailures = 8 * 50;
    qint64 now = 1'700'000'000'000;
    SignInThrottle throttle(l, [&now] { return now; });
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&throttle, t] {
            for (int i = 0; i < 50; ++i) {
                EXPECT_EQ(throttle.admit(QStringLiteral("shared")), 0);
                throttle.waitMs(QStringLiteral("other-%1-%2").arg(t).arg(i));
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    // Exactly the free failures were used up: one fewer would have left it open.
    EXPECT_GT(throttle.waitMs(QStringLiteral("shared")), 0);
}

} // namespace TAVRIN_UNIT
} // namespace
