// Keeps the app lock's PIN credential and failed-attempt state in the protected per-user store, and the
// "a lock was configured here" marker in the preference store. Storage failures never reach the user.
#pragma once

#include "app/services/app_lock/pin_hasher.h"

#include <QDateTime>

#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
class PreferenceStore;
class ProtectedStore;

/// What the lock finds in storage at start-up.
struct AppLockRecord
{
    std::optional<PinCredential> credential;
    bool pinUnreadable = false; ///< a lock was configured here but its PIN could not be read
    int failedAttempts = 0;
    std::optional<QDateTime> lockedOutUntil;
};

class AppLockStorage
{
public:
    static inline const QString kPinKey = QStringLiteral("tv_lock_pin");
    static inline const QString kFailedAttemptsKey = QStringLiteral("tv_lock_failed_attempts");
    static inline const QString kLockedOutUntilKey = QStringLiteral("tv_lock_locked_out_until");

    /// Null stores mean the process-wide ones, looked up at each call. The stores are not owned.
    explicit AppLockStorage(ProtectedStore *secrets = nullptr, PreferenceStore *preferences = nullptr);

    /// Never throws for a failing or missing protected store: a failure while the marker is set gives
    /// an unreadable PIN (fail closed), a missing store the empty record. Other errors pass on.
    QCoro::Task<AppLockRecord> read();
    /// Writes the credential, resets the attempts and sets the marker, in that order.
    QCoro::Task<void> saveCredential(PinCredential credential);
    /// Writes the counter, then writes or deletes the lockout instant.
    QCoro::Task<void> saveAttempts(int failedAttempts, std::optional<QDateTime> lockedOutUntil);
    /// Deletes the PIN, the counter and the lockout, then removes the marker.
    QCoro::Task<void> clear();

private:
    ProtectedStore &secrets() const;
    PreferenceStore &preferences() const;
    /// Logs and swallows store failures and a missing store; other errors pass on.
    QCoro::Task<void> writeValue(QString key, QString text);
    QCoro::Task<void> deleteValue(QString key);
    bool lockWasConfigured() const;
    void setLockWasConfigured(bool configured);

    ProtectedStore *m_secrets;
    PreferenceStore *m_preferences;
};
