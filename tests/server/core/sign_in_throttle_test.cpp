// Failed sign-ins counted per key: the free failures, then one check per gap with attempts held for their
// turn and the rest refused unchecked, the holder's attempt taken under a flood, what a success and a
// long quiet clear, keys that never hold each other back, bounded memory, and many threads counting at once.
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
        l.checkGapMs = 2 * kSecond;
        l.maxHoldMs = 6 * kSecond;
        l.forgetAfterMs = 10 * kMinute;
        l.maxKeys = 100;
        return l;
    }

    /// Admits an attempt on `key` (to fail) and gives how long it is held, or -1 when it is refused.
    qint64 fail(const QString &key)
    {
        const SignInThrottle::Admission a = m_throttle.admit(key);
        return a.admitted() ? a.holdMs : -1;
    }

    qint64 m_now = 1'700'000'000'000;
    SignInThrottle m_throttle{limits(), [this] { return m_now; }};
};

TEST_F(SignInThrottleTest, PastTheFreeFailuresOneCheckPerGapAndTheRestRefusedUnchecked)
{
    const QString account = QStringLiteral("a@example.org");
    for (int i = 0; i < 3; ++i) {
        const SignInThrottle::Admission a = m_throttle.admit(account);
        EXPECT_TRUE(a.admitted() && a.holdMs == 0 && !a.paced) << i;
    }
    EXPECT_EQ(m_throttle.waitMs(account), 2 * kSecond);
    // Attempts side by side take the next turns, one gap apart, as far as the hold reaches.
    for (const qint64 held : {2, 4, 6}) {
        const SignInThrottle::Admission a = m_throttle.admit(account);
        ASSERT_TRUE(a.admitted()) << held;
        EXPECT_TRUE(a.paced);
        EXPECT_EQ(a.holdMs, held * kSecond);
        EXPECT_EQ(a.nextCheckMs, 2 * kSecond);
    }
    // Beyond it they are refused without a check, and a refusal moves nothing on.
    for (int i = 0; i < 50; ++i) {
        const SignInThrottle::Admission a = m_throttle.admit(account);
        ASSERT_FALSE(a.admitted()) << i;
        EXPECT_EQ(a.refusedMs, 2 * kSecond);
    }
    EXPECT_EQ(m_throttle.waitMs(account), 8 * kSecond);
    // Once the turns taken have passed, the next attempt is checked at once.
    m_now += 8 * kSecond;
    EXPECT_EQ(fail(account), 0);
    EXPECT_EQ(fail(account), 2 * kSecond);
}

TEST_F(SignInThrottleTest, TheHoldersAttemptGetsATurnUnderAFlood)
{
    // Two clients fail on the account for five minutes, each sending its next guess 10 ms after the answer
    // to the last (an attempt is answered once its turn has come); the holder tries every 2 s. Every one
    // of the holder's attempts is taken and checked within the flood's turns ahead of it, while the flood
    // gets one check per gap past the free failures.
    const QString account = QStringLiteral("admin");
    const qint64 start = m_now;
    qint64 floodNext[2] = {start, start + 5};
    int floodChecks = 0, holderTries = 0;
    for (qint64 t = 0; t < 5 * kMinute; t += 5) {
        m_now = start + t;
        for (qint64 &next : floodNext) {
            if (m_now < next)
                continue;
            const SignInThrottle::Admission flood = m_throttle.admit(account);
            floodChecks += flood.admitted() ? 1 : 0;
            next = m_now + (flood.admitted() ? flood.holdMs : 0) + 10;
        }
        if (t % (2 * kSecond) == 0) {
            const SignInThrottle::Admission holder = m_throttle.admit(account);
            ++holderTries;
            ASSERT_TRUE(holder.admitted()) << t;
            EXPECT_LE(holder.holdMs, 3 * limits().checkGapMs) << t;
            m_throttle.recordSuccess(account); // the right password signs in and clears the count
        }
    }
    EXPECT_EQ(holderTries, 150);
    // Between two of the holder's sign-ins the flood has its free failures and then one check per gap.
    EXPECT_LE(floodChecks, holderTries * (limits().freeFailures + 2));
}

TEST_F(SignInThrottleTest, ASuccessOrALongQuietClearsTheCount)
{
    const QString account = QStringLiteral("a@example.org");
    for (int i = 0; i < 4; ++i)
        fail(account);
    ASSERT_GT(m_throttle.waitMs(account), 0);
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
    EXPECT_EQ(fail(QStringLiteral("someone-else")), 0);
    // A flood spread over many keys holds back none of them past its own free failures either.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(fail(QStringLiteral("user-%1").arg(i)), 0) << i;
}

TEST_F(SignInThrottleTest, AttemptsRunningSideBySideCannotSlipPastThePace)
{
    // Admitted attempts count before their passwords are checked: three admitted at once, with none of
    // them finished, already make the fourth wait for its turn.
    const QString account = QStringLiteral("a@example.org");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(fail(account), 0);
    EXPECT_EQ(fail(account), 2 * kSecond);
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
                EXPECT_EQ(throttle.admit(QStringLiteral("shared")).holdMs, 0);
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
