/*
 * Drives AppLockService through its whole life: switching on, failed attempts and lockouts,
 * restart, unlocking, idle locking, sign-out and switching off. Many cases start from
 * enabledService(), move the clock with advance() and then compare the service's getters with the
 * stored tv_lock_* entries and the calls the bridge recorded. wait() finishes each awaited
 * coroutine before the next step runs. The stores, bridge and clock belong to the fixture and not
 * to a service, so a second makeService() in the same test meets what the first one left behind;
 * restarts are played that way.
 */
#include "tests/services/app_lock/app_lock_fixture.h"

#include "tests/platform/stores/wait_task.h"
#include "tests/support/qt_printers.h"
#include "tests/support/wait_until.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using namespace std::chrono_literals;
using testwait::wait;

class AppLockServiceTest : public AppLockFixture
{
protected:
    /// A service with the lock on under "123456", as after switching it on.
    std::unique_ptr<AppLockService> enabledService()
    {
        auto service = makeService();
        // EXPECT rather than ASSERT, because a failed ASSERT returns without a value and this
        // function has to return a pointer. A failed enable is reported and the test carries on.
        EXPECT_TRUE(wait(service->enable(u"123456"_s)));
        return service;
    }
};

TEST_F(AppLockServiceTest, EnableStoresTheCredentialAndSealsTheSession)
{
    auto service = makeService();
    // Attached before enable() so that the single change expected at the end covers all the writes
    // made while switching on.
    QSignalSpy changed(service.get(), &AppLockService::changed);
    ASSERT_TRUE(wait(service->enable(u"123456"_s)));

    const auto stored = PinCredential::parse(secrets.value(u"tv_lock_pin"_s).value_or(QString()));
    ASSERT_TRUE(stored.has_value());
    // The salt differs for every credential, so the stored text can't be compared with a fixed
    // string. A fresh PinHasher accepting the PIN shows that the stored text alone is enough to
    // check it.
    EXPECT_TRUE(PinHasher().verify(u"123456"_s, *stored));
    EXPECT_EQ(secrets.value(u"tv_lock_failed_attempts"_s), std::optional<QString>(u"0"_s));
    EXPECT_EQ(secrets.value(u"tv_lock_locked_out_until"_s), std::nullopt);
    EXPECT_EQ(preferences.boolValue(u"tv_lock_configured"_s), std::optional<bool>(true));
    EXPECT_THAT(bridge->calls, ::testing::ElementsAre(u"capture 123456"_s));
    EXPECT_TRUE(service->isEnabled());
    EXPECT_FALSE(service->isLocked());
    EXPECT_TRUE(service->restoreOnUnlock());
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(AppLockServiceTest, EnableRefusesAMalformedPinAndStoresNothing)
{
    auto service = makeService();
    // One digit short, one digit long, and the right length with a letter in it.
    for (const QString &pin : {u"12345"_s, u"1234567"_s, u"12a456"_s})
        EXPECT_FALSE(wait(service->enable(pin))) << pin.toStdString();
    // The journal also lists removals, so an empty one rules out a write that was taken back,
    // which looking for missing values would not.
    EXPECT_TRUE(secrets.journal().isEmpty());
    EXPECT_FALSE(preferences.contains(u"tv_lock_configured"_s));
    EXPECT_TRUE(bridge->calls.isEmpty());
    EXPECT_FALSE(service->isEnabled());
}

TEST_F(AppLockServiceTest, TheFailedAttemptLadderEscalatesAndNeverResetsWithTime)
{
    auto service = enabledService();
    // One failed attempt: the counter expected after it and the lockout it starts, empty when it
    // starts none.
    struct Step
    {
        int failures;
        std::optional<std::chrono::seconds> lockout;
    };
    // Three failures are free, the fourth costs 30 s, and the wait grows up to an hour at the
    // eighth. The ninth and tenth rows show that it stays at 3600 s from there while the counter
    // goes on rising.
    const Step ladder[] = {{1, {}},   {2, {}},   {3, {}},    {4, 30s},   {5, 60s},
                           {6, 300s}, {7, 900s}, {8, 3600s}, {9, 3600s}, {10, 3600s}};
    // The rows run on one service, so each builds on the failures before it. The two hours exceed
    // the longest lockout of 3600 s; a shorter pause could leave one running, and an attempt made
    // during a lockout isn't counted.
    for (const Step &step : ladder) {
        // Wait out any running lockout, and then some: time alone never resets the counter.
        advance(2h);
        EXPECT_FALSE(wait(service->confirmPin(u"000000"_s)));
        EXPECT_EQ(service->failedAttempts(), step.failures);
        EXPECT_EQ(secrets.value(u"tv_lock_failed_attempts"_s), std::optional<QString>(QString::number(step.failures)));
        if (step.lockout) {
            ASSERT_TRUE(service->lockedOutUntil().has_value()) << step.failures;
            // The fixture's clock stands still between the attempt and this check, so the match
            // can be exact: at the fourth failure the distance is 30000 ms.
            EXPECT_EQ(now.msecsTo(*service->lockedOutUntil()), std::chrono::milliseconds(*step.lockout).count());
            EXPECT_EQ(service->remainingLockout(), std::optional<std::chrono::milliseconds>(*step.lockout));
            // The conversion to UTC has to precede the formatting, since the Z in the pattern is
            // plain text and would otherwise mark a local time as UTC.
            EXPECT_EQ(
                secrets.value(u"tv_lock_locked_out_until"_s),
                std::optional<QString>(service->lockedOutUntil()->toUTC().toString(u"yyyy-MM-ddTHH:mm:ss.zzzZ"_s)));
        } else {
            EXPECT_FALSE(service->isLockedOut()) << step.failures;
            EXPECT_EQ(secrets.value(u"tv_lock_locked_out_until"_s), std::nullopt);
        }
    }
}

TEST_F(AppLockServiceTest, ALockoutRefusesEvenTheRightPinWithoutCountingAndEndsOnTime)
{
    auto service = enabledService();
    // unlock() also gives false when nothing is locked, so without this the four refusals below
    // would say nothing about the PIN.
    service->lockNow();
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(wait(service->unlock(u"999999"_s)));
    ASSERT_TRUE(service->isLockedOut());

    QSignalSpy changed(service.get(), &AppLockService::changed);
    // The fourth failure started a 30 s lockout, so one second is left. The right PIN is refused
    // here, the counter stays at 4 and no change is announced.
    advance(29s);
    EXPECT_FALSE(wait(service->unlock(u"123456"_s)));
    EXPECT_EQ(service->failedAttempts(), 4);
    EXPECT_TRUE(service->isLocked());
    EXPECT_EQ(changed.count(), 0);

    advance(1s); // exactly at the end the lockout is over
    EXPECT_FALSE(service->isLockedOut());
    // A successful unlock sets the stored counter back to 0 and removes the stored deadline, so
    // the next failure starts again at the bottom of the ladder.
    EXPECT_TRUE(wait(service->unlock(u"123456"_s)));
    EXPECT_FALSE(service->isLocked());
    EXPECT_EQ(service->failedAttempts(), 0);
    EXPECT_EQ(secrets.value(u"tv_lock_failed_attempts"_s), std::optional<QString>(u"0"_s));
    EXPECT_EQ(secrets.value(u"tv_lock_locked_out_until"_s), std::nullopt);
}

TEST_F(AppLockServiceTest, ALockoutAndTheCounterOutliveARestart)
{
    {
        auto service = enabledService();
        // Two minutes outlast the 30 s lockout of the fourth failure, so the fifth attempt is
        // counted and starts the 60 s one.
        for (int i = 0; i < 5; ++i) {
            advance(2min);
            wait(service->confirmPin(u"999999"_s));
        }
        ASSERT_EQ(service->remainingLockout(), std::optional<std::chrono::milliseconds>(60s));
    }
    // The first service is gone by now, and its deadline is a point in time rather than a
    // remaining span: 20 s of the 60 s pass while no service exists, which leaves 40 s.
    advance(20s);
    auto restarted = makeService();
    wait(restarted->load());
    EXPECT_TRUE(restarted->hasCredential());
    EXPECT_EQ(restarted->failedAttempts(), 5);
    EXPECT_EQ(restarted->remainingLockout(), std::optional<std::chrono::milliseconds>(40s));
    EXPECT_FALSE(wait(restarted->confirmPin(u"123456"_s)));

    advance(40s);
    EXPECT_TRUE(wait(restarted->confirmPin(u"123456"_s)));
}

TEST_F(AppLockServiceTest, LoadStartsLockedExactlyWhenASealedSessionWaitsOrThePinIsUnreadable)
{
    {
        // Leaves a stored credential and the configured marker in the fixture, then drops the
        // service so that each row below loads them afresh.
        auto service = enabledService();
    }

    // One load: `arrange` alters the stores or the bridge beforehand, and the four flags are what
    // the service must report afterwards.
    struct Case
    {
        const char *name;
        std::function<void()> arrange;
        bool enabled;
        bool locked;
        bool restore;
        bool unreadable;
    };
    // The order of the rows matters, because each one changes the same fixture and keeps what
    // earlier rows did. The malformed PIN of the third row is still there in the fourth, which
    // only removes the marker, and that alone turns a locked start into a lock that is off.
    const Case cases[] = {
        {"PIN and sealed session", [&] { bridge->hasSession = true; }, true, true, true, false},
        {"PIN without a sealed session", [&] { bridge->hasSession = false; }, true, false, false, false},
        {"malformed PIN, lock was configured",
         [&] { secrets.setValue(u"tv_lock_pin"_s, u"pbkdf2_sha256$0$AA==$AA=="_s); }, true, true, false, true},
        {"malformed PIN, no marker", [&] { preferences.remove(u"tv_lock_configured"_s); }, false, false, false, false},
        {"store failing, lock was configured",
         [&] {
             // The row before removed the marker, so it has to be put back for the failing store
             // to count as a configured lock.
             preferences.setBool(u"tv_lock_configured"_s, true);
             secrets.setFailure(MemoryProtectedStore::Operation::Read, MemoryProtectedStore::Failure::StoreFailure);
         },
         true, true, false, true},
        {"store failing, marker unreadable too", [&] { preferences.setFailing(true); }, false, false, false, false},
        {"no store on this host",
         [&] {
             // Undoes the failing preferences of the row before. Nothing has removed the marker
             // since it was put back, so this row shows that having no store leaves the lock off
             // where a failing store would start locked.
             preferences.setFailing(false);
             secrets.setFailure(MemoryProtectedStore::Operation::Read, MemoryProtectedStore::Failure::NoStore);
         },
         false, false, false, false},
    };
    for (const Case &c : cases) {
        c.arrange();
        auto service = makeService();
        // Attached before load(), which announces exactly one change in each row, even where the
        // lock turns out to be off.
        QSignalSpy changed(service.get(), &AppLockService::changed);
        wait(service->load());
        EXPECT_EQ(service->isEnabled(), c.enabled) << c.name;
        EXPECT_EQ(service->isLocked(), c.locked) << c.name;
        EXPECT_EQ(service->restoreOnUnlock(), c.restore) << c.name;
        EXPECT_EQ(service->pinUnreadable(), c.unreadable) << c.name;
        EXPECT_EQ(changed.count(), 1) << c.name;
    }
}

TEST_F(AppLockServiceTest, UnreadableStoredAttemptStateReadsLeniently)
{
    {
        auto service = enabledService();
    }
    // Neither text can be read as a number or a time, so they load as 0 and as no lockout, while
    // the credential beside them stays usable.
    secrets.setValue(u"tv_lock_failed_attempts"_s, u"lots"_s);
    secrets.setValue(u"tv_lock_locked_out_until"_s, u"soon"_s);
    auto service = makeService();
    wait(service->load());
    EXPECT_TRUE(service->hasCredential());
    EXPECT_EQ(service->failedAttempts(), 0);
    EXPECT_EQ(service->lockedOutUntil(), std::nullopt);
}

TEST_F(AppLockServiceTest, AnUnexpectedStoreErrorAtLoadReachesTheCaller)
{
    secrets.setFailure(MemoryProtectedStore::Operation::Read, MemoryProtectedStore::Failure::Other);
    auto service = makeService();
    // Unlike StoreFailure and NoStore, which load() turns into a state of the lock, this kind of
    // failure is passed on as an exception.
    EXPECT_THROW(wait(service->load()), std::logic_error);
}

TEST_F(AppLockServiceTest, FailedWritesKeepTheCounterAndLockoutForThisRun)
{
    auto service = enabledService();
    // Set only after enabledService(), whose enable() needs working writes. Reads are left alone.
    secrets.setFailure(MemoryProtectedStore::Operation::Write | MemoryProtectedStore::Operation::Remove,
                       MemoryProtectedStore::Failure::StoreFailure);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(wait(service->confirmPin(u"999999"_s)));
    EXPECT_EQ(service->failedAttempts(), 4);
    EXPECT_TRUE(service->isLockedOut());
    // Still the 0 written when the lock was switched on, which proves that the four counted
    // failures live in memory only.
    EXPECT_EQ(secrets.value(u"tv_lock_failed_attempts"_s), std::optional<QString>(u"0"_s));

    // A store failing in some other way is not swallowed.
    secrets.setFailure(MemoryProtectedStore::Operation::Write, MemoryProtectedStore::Failure::Other);
    // One second more than the lockout. While it ran, the attempt would be refused without being
    // counted, so it would not show what a failing write does.
    advance(31s);
    EXPECT_THROW(wait(service->confirmPin(u"999999"_s)), std::logic_error);
}

TEST_F(AppLockServiceTest, UnlockRestoresASealedSessionAndReSealsQuietly)
{
    auto service = enabledService();
    // Drops the capture made by enabling, so the list checked below holds only what unlocking
    // does.
    bridge->calls.clear();
    service->lockNow();
    ASSERT_TRUE(service->restoreOnUnlock());

    EXPECT_TRUE(wait(service->unlock(u"123456"_s)));
    EXPECT_FALSE(service->isLocked());
    EXPECT_FALSE(service->restoreOnUnlock());
    EXPECT_EQ(service->lastActivity(), std::optional<QDateTime>(now));
    // The order is fixed: the sealed session is restored first and then sealed again under the
    // same PIN, ready for the next lock.
    EXPECT_THAT(bridge->calls, ::testing::ElementsAre(u"restore 123456"_s, u"capture 123456"_s));

    // A re-seal that fails is logged and changes nothing the user sees.
    bridge->captureThrows = true;
    service->lockNow();
    EXPECT_TRUE(wait(service->unlock(u"123456"_s)));
    EXPECT_FALSE(service->isLocked());
}

TEST_F(AppLockServiceTest, APinThatMatchesButCannotOpenTheVaultCountsAsAFailure)
{
    auto service = enabledService();
    service->lockNow();
    bridge->restoreOutcome = SessionRestoreOutcome::wrongPin;
    // The PIN is the right one, so the one failure counted here can only come from the bridge's
    // answer.
    EXPECT_FALSE(wait(service->unlock(u"123456"_s)));
    EXPECT_TRUE(service->isLocked());
    EXPECT_EQ(service->failedAttempts(), 1);

    // An expired or incomplete sealed session still lets the unlock through.
    bridge->restoreOutcome = SessionRestoreOutcome::unusable;
    EXPECT_TRUE(wait(service->unlock(u"123456"_s)));
    EXPECT_EQ(service->failedAttempts(), 0);
}

TEST_F(AppLockServiceTest, AnErrorWhileRestoringPassesOnUncounted)
{
    auto service = enabledService();
    service->lockNow();
    bridge->restoreThrows = true;
    // Attached after lockNow(), so a count of 0 means that the unlock ended by the exception
    // announced nothing.
    QSignalSpy changed(service.get(), &AppLockService::changed);
    EXPECT_THROW(wait(service->unlock(u"123456"_s)), std::runtime_error);
    EXPECT_EQ(service->failedAttempts(), 0);
    EXPECT_TRUE(service->isLocked());
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(AppLockServiceTest, ConfirmPinNeitherUnlocksNorRestores)
{
    auto service = enabledService();
    bridge->calls.clear();
    service->lockNow();
    // The bridge's call list stays empty, so the check is made against the credential alone and
    // the sealed session is left untouched.
    EXPECT_TRUE(wait(service->confirmPin(u"123456"_s)));
    EXPECT_TRUE(service->isLocked());
    EXPECT_TRUE(bridge->calls.isEmpty());
    // Unlock gives false when nothing is locked, and a check without a PIN in force gives false.
    auto off = makeService();
    // This service was never loaded, so it has no PIN in force even though the shared store holds
    // the one written by the first service.
    EXPECT_FALSE(wait(off->unlock(u"123456"_s)));
    EXPECT_FALSE(wait(off->confirmPin(u"123456"_s)));
}

TEST_F(AppLockServiceTest, ChangingThePinReplacesTheOldOneAndResetsTheCounter)
{
    auto service = enabledService();
    wait(service->confirmPin(u"000000"_s));
    ASSERT_EQ(service->failedAttempts(), 1);
    // enable() on a service that is already on serves as the change of PIN. It replaces the
    // credential and takes the counter from 1 back to 0.
    ASSERT_TRUE(wait(service->enable(u"654321"_s)));
    EXPECT_EQ(service->failedAttempts(), 0);
    EXPECT_FALSE(wait(service->confirmPin(u"123456"_s)));
    EXPECT_TRUE(wait(service->confirmPin(u"654321"_s)));
}

TEST_F(AppLockServiceTest, DisableReleasesTheSessionAndForgetsEverything)
{
    auto service = enabledService();
    // This step and the next two each leave something for disable() to clear: a counter of 1, the
    // last activity with a running idle watch, and the lock itself.
    wait(service->confirmPin(u"000000"_s));
    service->onSignedIn();
    service->lockNow();
    wait(service->disable());

    EXPECT_EQ(bridge->calls.last(), u"release"_s);
    EXPECT_FALSE(service->isEnabled());
    EXPECT_FALSE(service->isLocked());
    EXPECT_FALSE(service->restoreOnUnlock());
    EXPECT_EQ(service->failedAttempts(), 0);
    EXPECT_EQ(service->lastActivity(), std::nullopt);
    EXPECT_FALSE(service->isIdleWatchRunning());
    EXPECT_TRUE(secrets.isEmpty());
    EXPECT_FALSE(preferences.contains(u"tv_lock_configured"_s));
    // Takes the last three entries only, as enabling and the failed attempt have filled the
    // journal before them. ElementsAre also fixes the order, with the PIN removed first.
    EXPECT_THAT(secrets.journal().mid(secrets.journal().size() - 3),
                ::testing::ElementsAre(u"remove tv_lock_pin"_s, u"remove tv_lock_failed_attempts"_s,
                                       u"remove tv_lock_locked_out_until"_s));
}

TEST_F(AppLockServiceTest, TheIdleLimitIsMoreThanSixtySecondsWithoutActivity)
{
    auto service = enabledService();
    service->onSignedIn();
    // Exactly 60 s is still within the limit; 60.001 s is over it.
    advance(60s);
    EXPECT_FALSE(service->evaluateIdle());
    advance(1ms);
    QSignalSpy changed(service.get(), &AppLockService::changed);
    // True means that this very call locked the service, so the second call gives false although
    // the limit is still exceeded.
    EXPECT_TRUE(service->evaluateIdle());
    EXPECT_TRUE(service->isLocked());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(service->evaluateIdle()); // already locked
}

TEST_F(AppLockServiceTest, ActivityPostponesTheLockAndIsIgnoredWhileLockedOrOff)
{
    auto service = makeService();
    service->recordActivity();
    EXPECT_EQ(service->lastActivity(), std::nullopt); // off
    service->onSignedIn();
    EXPECT_FALSE(service->isIdleWatchRunning());

    wait(service->enable(u"123456"_s));
    service->onSignedIn();
    EXPECT_TRUE(service->isIdleWatchRunning());
    advance(50s);
    service->recordActivity();
    // Now 100 s after signing in but only 50 s after the recorded activity, so the 60 s limit
    // isn't reached.
    advance(50s);
    EXPECT_FALSE(service->evaluateIdle());
    service->lockNow();
    // Read after locking, so the check below concerns only the activity reported 5 s later.
    const auto lockedAt = service->lastActivity();
    advance(5s);
    service->recordActivity();
    EXPECT_EQ(service->lastActivity(), lockedAt);
}

TEST_F(AppLockServiceTest, TheIdleWatchLocksOnItsOwnTick)
{
    auto service = enabledService();
    service->onSignedIn();
    advance(61s);
    // Nothing here calls evaluateIdle(). The idle time is measured on the fixture's clock and has
    // already passed, so the wait is only for the watch's next tick.
    EXPECT_TRUE(testsupport::waitUntil([&] { return service->isLocked(); }, 5000));
}

TEST_F(AppLockServiceTest, LockNowChangesNothingWhileLockedOrOff)
{
    auto off = makeService();
    QSignalSpy offChanged(off.get(), &AppLockService::changed);
    off->lockNow();
    EXPECT_FALSE(off->isLocked());
    EXPECT_EQ(offChanged.count(), 0);

    auto service = enabledService();
    // Attached after enabling, whose own change would otherwise be counted with the one from the
    // first lockNow().
    QSignalSpy changed(service.get(), &AppLockService::changed);
    service->lockNow();
    service->lockNow();
    EXPECT_TRUE(service->isLocked());
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(AppLockServiceTest, ResumingAfterTheIdleLimitLocksAndOtherwiseCountsAsActivity)
{
    auto service = enabledService();
    service->onSignedIn();
    advance(30s);
    service->onLifecycleStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(service->isLocked());
    service->onLifecycleStateChanged(Qt::ApplicationActive);
    // The clock has moved 30 s since signing in, so this holds only if resuming recorded new
    // activity.
    EXPECT_EQ(service->lastActivity(), std::optional<QDateTime>(now));

    service->onLifecycleStateChanged(Qt::ApplicationHidden);
    advance(61s);
    // The idle time has to be judged before the resume is recorded as activity; the other way
    // round it would be zero and the service would stay open.
    service->onLifecycleStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(service->isLocked());
}

TEST_F(AppLockServiceTest, SigningOutLiftsTheLockButKeepsThePin)
{
    auto service = enabledService();
    service->onSignedIn();
    service->lockNow();
    QSignalSpy changed(service.get(), &AppLockService::changed);
    // One change covers the lifted lock, the stopped watch and the forgotten activity. The
    // credential stays, so the lock is still enabled for the next sign-in.
    service->onSignedOut();
    EXPECT_FALSE(service->isLocked());
    EXPECT_FALSE(service->restoreOnUnlock());
    EXPECT_FALSE(service->isIdleWatchRunning());
    EXPECT_EQ(service->lastActivity(), std::nullopt);
    EXPECT_TRUE(service->isEnabled());
    EXPECT_EQ(changed.count(), 1);
}

} // namespace TAVRIN_UNIT
} // namespace
