/*
 * Runs the app lock as a small state machine whose changes are announced through changed(). load()
 * sets the starting state from storage; after that lockNow() and evaluateIdle() close the lock and
 * unlock() opens it. unlock() and confirmPin() share checkPin(), and so one count of failures and
 * one lockout. PIN derivations run on a worker thread, while state changes happen back in the
 * coroutines, which hold a weak_ptr to m_alive and stop touching members once it has expired. The
 * session bridge seals the session under the PIN and gives it back at unlock.
 */
#include "app/services/app_lock/app_lock_service.h"

#include "app/services/app_lock/locked_session_bridge.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QDebug>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

/// The quiet re-seal after an unlock: it holds only the bridge, so it may outlive the service.
QCoro::Task<void> appLockResealQuietly(std::shared_ptr<LockedSessionStore> bridge, QString pin)
{
    // Nobody awaits this task, so an error has no caller to reach and ends here in the log.
    try {
        co_await bridge->capture(std::move(pin));
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("AppLockService: could not re-seal the session vault: ")
                                  + QString::fromUtf8(error.what());
    } catch (...) {
        qDebug() << "AppLockService: could not re-seal the session vault: unknown error";
    }
}

// The derivations take a noticeable moment: they run on a worker over copies, never on the UI thread.
QFuture<bool> appLockVerifyOnWorker(PinHasher hasher, QString pin, PinCredential credential)
{
    return QtConcurrent::run([hasher, pin, credential] { return hasher.verify(pin, credential); });
}

QFuture<PinCredential> appLockCreateOnWorker(PinHasher hasher, QString pin)
{
    return QtConcurrent::run([hasher, pin] { return hasher.create(pin); });
}

} // namespace

AppLockService::AppLockService(std::unique_ptr<AppLockStorage> storage, PinHasher hasher, Clock clock,
                               std::shared_ptr<LockedSessionStore> lockedSession)
    : m_storage(storage ? std::move(storage) : std::make_unique<AppLockStorage>())
    , m_hasher(hasher)
    , m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); }))
    , m_lockedSession(lockedSession ? std::move(lockedSession) : defaultLockedSession())
{
}

AppLockService::~AppLockService()
{
    *m_alive = false;
}

ServiceHolder<AppLockService> &AppLockService::holder()
{
    static ServiceHolder<AppLockService> h(AppServices::Tier::services,
                                           [] { return std::make_unique<AppLockService>(); });
    return h;
}

AppLockService &AppLockService::instance()
{
    return holder().instance();
}

// Lockouts and the idle limit both take their time from here, so a clock passed to the constructor
// governs both.
QDateTime AppLockService::now() const
{
    return m_clock();
}

// An expired lockout reads as none, but the failure count stays. After the fourth failure and its
// 30 seconds, one more wrong PIN is the fifth and starts 60 seconds.
std::optional<std::chrono::milliseconds> AppLockService::remainingLockout() const
{
    if (!m_lockedOutUntil)
        return std::nullopt;
    const qint64 left = now().msecsTo(*m_lockedOutUntil);
    if (left <= 0)
        return std::nullopt;
    return std::chrono::milliseconds(left);
}

std::optional<std::chrono::seconds> AppLockService::lockoutAfter(int failedAttempts)
{
    using std::chrono::seconds;
    if (failedAttempts <= kFreeAttempts)
        return std::nullopt;
    // Failures one to three have returned already; the eighth and later ones stay at an hour.
    switch (failedAttempts) {
    case 4:
        return seconds(30);
    case 5:
        return seconds(60);
    case 6:
        return seconds(300);
    case 7:
        return seconds(900);
    default:
        return seconds(3600);
    }
}

QCoro::Task<void> AppLockService::load()
{
    // m_alive is destroyed with the service, which makes expired() true. This has to be checked
    // after each co_await before a member is used again.
    const std::weak_ptr<bool> alive = m_alive;
    AppLockRecord record = co_await m_storage->read();
    if (alive.expired())
        co_return;
    m_credential = record.credential;
    m_failedAttempts = record.failedAttempts;
    m_lockedOutUntil = record.lockedOutUntil;
    bool restore = false;
    if (m_credential) {
        // The local shared_ptr keeps the bridge alive during the wait even if the service is
        // destroyed.
        std::shared_ptr<LockedSessionStore> bridge = m_lockedSession;
        restore = co_await bridge->hasPersistedSession();
        if (alive.expired())
            co_return;
    }
    m_restoreOnUnlock = restore;
    m_pinUnreadable = record.pinUnreadable;
    // A readable PIN with no sealed session waiting starts unlocked; a PIN that cannot be read
    // starts locked.
    m_isLocked = m_restoreOnUnlock || m_pinUnreadable;
    Q_EMIT changed();
}

QCoro::Task<bool> AppLockService::checkPin(QString pin, bool restoreToo)
{
    // Neither case counts as a failure, so tries during a lockout do not lengthen it.
    if (!m_credential || isLockedOut())
        co_return false;

    const std::weak_ptr<bool> alive = m_alive;
    bool ok = co_await appLockVerifyOnWorker(m_hasher, pin, *m_credential);
    if (alive.expired())
        co_return false;
    if (ok && restoreToo && m_restoreOnUnlock) {
        std::shared_ptr<LockedSessionStore> bridge = m_lockedSession;
        // An error here passes to the caller: nothing is counted, stored or notified.
        const SessionRestoreOutcome outcome = co_await bridge->restore(pin);
        if (alive.expired())
            co_return false;
        // The vault can still refuse a PIN that matched the stored credential; that counts as a
        // failed attempt below. Other outcomes let the unlock go on.
        ok = outcome != SessionRestoreOutcome::wrongPin;
    }

    if (ok) {
        m_failedAttempts = 0;
        m_lockedOutUntil.reset();
        co_await m_storage->saveAttempts(0, std::nullopt);
        if (alive.expired())
            co_return true;
        Q_EMIT changed();
        co_return true;
    }

    // The new state holds for this run even when it cannot be stored.
    m_failedAttempts += 1;
    // Uses the count just raised: a fifth failure at 10:00:00 locks out until 10:01:00. The result
    // is stored next, so load() picks the ladder up again after a restart.
    if (const auto lockout = lockoutAfter(m_failedAttempts))
        m_lockedOutUntil = now().addMSecs(std::chrono::milliseconds(*lockout).count());
    else
        m_lockedOutUntil.reset();
    co_await m_storage->saveAttempts(m_failedAttempts, m_lockedOutUntil);
    if (alive.expired())
        co_return false;
    Q_EMIT changed();
    co_return false;
}

QCoro::Task<bool> AppLockService::unlock(QString pin)
{
    if (!m_isLocked)
        co_return false;
    const std::weak_ptr<bool> alive = m_alive;
    const bool ok = co_await checkPin(pin, true);
    // checkPin() can return true after the service has gone, so the result alone does not allow
    // touching members.
    if (!ok || alive.expired())
        co_return false;
    m_isLocked = false;
    m_restoreOnUnlock = false;
    // Activity is not recorded while locked, so without a fresh time the next idle check would
    // measure from before the lock and could close it again at once.
    m_lastActivity = now();
    // Checked again because disable() may have run while the PIN was being verified.
    if (isEnabled())
        appLockResealQuietly(m_lockedSession, pin); // not awaited: the user carries on meanwhile
    Q_EMIT changed();
    co_return true;
}

QCoro::Task<bool> AppLockService::confirmPin(QString pin)
{
    co_return co_await checkPin(std::move(pin), false);
}

QCoro::Task<bool> AppLockService::enable(QString pin)
{
    if (!PinHasher::isWellFormed(pin))
        co_return false;
    const std::weak_ptr<bool> alive = m_alive;
    PinCredential credential = co_await appLockCreateOnWorker(m_hasher, pin);
    if (alive.expired())
        co_return false;
    co_await m_storage->saveCredential(credential);
    if (alive.expired())
        co_return false;
    // Members change after the save has been tried. The storage logs its store errors instead of
    // throwing them, so the new PIN then holds for this run even if it was not written.
    m_credential = std::move(credential);
    m_pinUnreadable = false;
    m_isLocked = false;
    m_failedAttempts = 0;
    m_lockedOutUntil.reset();
    m_lastActivity = now();

    std::shared_ptr<LockedSessionStore> bridge = m_lockedSession;
    co_await bridge->capture(pin);
    const bool sealed = co_await bridge->hasPersistedSession();
    // Still true: the new PIN was already in force before the service went.
    if (alive.expired())
        co_return true;
    m_restoreOnUnlock = sealed;
    Q_EMIT changed();
    co_return true;
}

// The session is released before the stored PIN is cleared, so an error from release() leaves the
// lock switched on.
QCoro::Task<void> AppLockService::disable()
{
    const std::weak_ptr<bool> alive = m_alive;
    std::shared_ptr<LockedSessionStore> bridge = m_lockedSession;
    // The bridge runs one operation at a time, so this waits for a re-seal still under way.
    co_await bridge->release();
    if (alive.expired())
        co_return;
    co_await m_storage->clear();
    if (alive.expired())
        co_return;
    m_credential.reset();
    m_isLocked = false;
    m_restoreOnUnlock = false;
    m_pinUnreadable = false;
    m_failedAttempts = 0;
    m_lockedOutUntil.reset();
    m_lastActivity.reset();
    dropIdleTimer();
    Q_EMIT changed();
}

void AppLockService::lockNow()
{
    if (!isEnabled() || m_isLocked)
        return;
    m_isLocked = true;
    Q_EMIT changed();
}

void AppLockService::recordActivity()
{
    if (isEnabled() && !m_isLocked)
        m_lastActivity = now();
}

bool AppLockService::evaluateIdle()
{
    if (!m_lastActivity || !isEnabled() || m_isLocked)
        return false;
    // The limit itself does not lock: 60000 ms since the last activity passes, 60001 ms locks.
    if (m_lastActivity->msecsTo(now()) <= std::chrono::milliseconds(kIdleLimit).count())
        return false;
    m_isLocked = true;
    Q_EMIT changed();
    return true;
}

void AppLockService::onLifecycleStateChanged(Qt::ApplicationState state)
{
    if (state != Qt::ApplicationActive)
        return;
    // The idle check must come first, since recording activity would wipe out the time spent away.
    // Back after five minutes locks; back after 20 seconds counts as activity.
    if (!evaluateIdle())
        recordActivity();
}

void AppLockService::startIdleWatch()
{
    if (!isEnabled())
        return;
    // A time already known is kept, so calling this again neither restarts the idle period nor
    // adds a second timer.
    if (!m_lastActivity)
        m_lastActivity = now();
    if (m_idleTimer)
        return;
    m_idleTimer = new QTimer(this);
    m_idleTimer->setInterval(1000);
    connect(m_idleTimer, &QTimer::timeout, this, [this] { evaluateIdle(); });
    m_idleTimer->start();
}

void AppLockService::stopIdleWatch()
{
    dropIdleTimer();
    // With no last activity evaluateIdle() returns false, until activity is recorded again.
    m_lastActivity.reset();
}

void AppLockService::onSignedIn()
{
    if (!isEnabled())
        return;
    m_lastActivity = now();
    startIdleWatch();
}

// Lifts the lock but keeps the PIN, the failure count and any lockout, so the lock is still
// enabled at the next sign-in.
void AppLockService::onSignedOut()
{
    m_isLocked = false;
    m_restoreOnUnlock = false;
    stopIdleWatch();
    Q_EMIT changed();
}

// Unlike stopIdleWatch(), this keeps the last activity, so evaluateIdle() can still lock when
// called directly.
void AppLockService::dispose()
{
    dropIdleTimer();
}

void AppLockService::dropIdleTimer()
{
    if (!m_idleTimer)
        return;
    // Later, not now: this may run inside the timer's own tick.
    m_idleTimer->stop();
    m_idleTimer->deleteLater();
    // The timer object lives until the event loop deletes it, so the pointer is cleared now for
    // isIdleWatchRunning() and startIdleWatch() to see no timer.
    m_idleTimer = nullptr;
}
