// Owns the app lock's state: the PIN in force, whether the lock holds, the failed-attempt ladder with its
// lockout, the idle watch and the start-up facts (a sealed session waits; the PIN could not be read).
#pragma once

#include "app/services/app_lock/app_lock_storage.h"
#include "app/base/service_holder.h"
#include "app/services/app_lock/pin_hasher.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class LockedSessionStore;
class QTimer;
namespace QCoro {
template<typename T>
class Task;
}

class AppLockService final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppLockService)

public:
    using Clock = std::function<QDateTime()>;

    static constexpr std::chrono::seconds kIdleLimit{60};
    static constexpr int kFreeAttempts = 3;

    /// Empty collaborators take the defaults: storage over the shared stores, 120000 iterations, the
    /// system clock and the vault-backed session bridge.
    explicit AppLockService(std::unique_ptr<AppLockStorage> storage = {}, PinHasher hasher = PinHasher(),
                            Clock clock = {}, std::shared_ptr<LockedSessionStore> lockedSession = {});
    ~AppLockService() override;

    static AppLockService &instance();
    static ServiceHolder<AppLockService> &holder();

    /// Reads the stored state; start-up awaits it before the first frame.
    QCoro::Task<void> load();
    /// Switches the lock on with a new PIN (or replaces it); false when the PIN is not six digits.
    QCoro::Task<bool> enable(QString pin);
    /// Switches the lock off and forgets everything stored for it.
    QCoro::Task<void> disable();
    /// Lifts the lock when the PIN is right, restoring a sealed session when one waits.
    QCoro::Task<bool> unlock(QString pin);
    /// Checks the PIN on the same attempt ladder, without lifting or restoring anything.
    QCoro::Task<bool> confirmPin(QString pin);

    void lockNow();
    void recordActivity();
    /// Locks when the idle limit has passed; true when it locked.
    bool evaluateIdle();
    void onLifecycleStateChanged(Qt::ApplicationState state);
    void onSignedIn();
    void onSignedOut();
    void startIdleWatch();
    void stopIdleWatch();
    /// Stops the idle timer; the service stays usable but quiet.
    void dispose();

    bool isEnabled() const { return m_credential.has_value() || m_pinUnreadable; }
    bool isLocked() const { return m_isLocked; }
    bool hasCredential() const { return m_credential.has_value(); }
    bool restoreOnUnlock() const { return m_restoreOnUnlock; }
    bool pinUnreadable() const { return m_pinUnreadable; }
    int failedAttempts() const { return m_failedAttempts; }
    const std::optional<QDateTime> &lockedOutUntil() const { return m_lockedOutUntil; }
    const std::optional<QDateTime> &lastActivity() const { return m_lastActivity; }
    bool isIdleWatchRunning() const { return m_idleTimer != nullptr; }
    std::optional<std::chrono::milliseconds> remainingLockout() const;
    bool isLockedOut() const { return remainingLockout().has_value(); }

    /// The lockout that the n-th consecutive failure starts (none for the first three).
    static std::optional<std::chrono::seconds> lockoutAfter(int failedAttempts);

Q_SIGNALS:
    void changed();

private:
    QDateTime now() const;
    QCoro::Task<bool> checkPin(QString pin, bool restoreToo);
    void dropIdleTimer();

    std::unique_ptr<AppLockStorage> m_storage;
    PinHasher m_hasher;
    Clock m_clock;
    std::shared_ptr<LockedSessionStore> m_lockedSession;

    std::optional<PinCredential> m_credential;
    bool m_isLocked = false;
    int m_failedAttempts = 0;
    std::optional<QDateTime> m_lockedOutUntil;
    std::optional<QDateTime> m_lastActivity;
    QTimer *m_idleTimer = nullptr; ///< child of this service while the idle watch runs
    bool m_restoreOnUnlock = false;
    bool m_pinUnreadable = false;
    /// Guards coroutines that outlive the service (the quiet re-seal is not awaited).
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
