// The bridge through which the app lock seals, restores and releases the office-staff session: it moves
// the server session token between the rota-server service, its ordinary store and the session vault.
#pragma once

#include <QString>

#include <memory>

namespace QCoro {
template<typename T>
class Task;
}

enum class SessionRestoreOutcome { nothingToRestore, restored, wrongPin, unusable };

/// What the app lock needs of the session it guards. Calls may overlap; implementations run them one at
/// a time.
class LockedSessionStore
{
public:
    virtual ~LockedSessionStore() = default;

    /// Seals the current staff session under the PIN (clears the vault when there is none).
    virtual QCoro::Task<void> capture(QString pin) = 0;
    /// Opens the vault with the PIN and starts the sealed session.
    virtual QCoro::Task<SessionRestoreOutcome> restore(QString pin) = 0;
    /// Puts the token back in its ordinary store and clears the vault.
    virtual QCoro::Task<void> release() = 0;
    virtual QCoro::Task<bool> hasPersistedSession() = 0;
};

/// The process's bridge over the shared session vault, session service and rota-server service.
std::shared_ptr<LockedSessionStore> defaultLockedSession();

class SessionVault;
class SerialTaskQueue;
class StaffUserModel;

#include <optional>

/// The server session token as the bridge moves it (the rota-server service holds it).
class LockedSessionToken
{
public:
    virtual ~LockedSessionToken() = default;
    /// The token in memory or in its ordinary store, or none. A missing store throws
    /// ProtectedStoreMissingError; other failures pass on.
    virtual QCoro::Task<std::optional<QString>> resolve() = 0;
    /// Stores the token in its ordinary store and holds it.
    virtual QCoro::Task<void> store(QString token) = 0;
    /// Holds the token in memory only.
    virtual void adopt(const QString &token) = 0;
    /// Removes the stored copy; the token in memory stays.
    virtual QCoro::Task<void> forgetStored() = 0;
};

/// The office-staff session as the bridge reads, starts and ends it.
class LockedSessionStaff
{
public:
    virtual ~LockedSessionStaff() = default;
    virtual std::optional<StaffUserModel> currentUser() const = 0;
    virtual bool isAdmin() const = 0;
    virtual bool mustChangePassword() const = 0;
    virtual QCoro::Task<void> login(StaffUserModel user, bool isAdmin, bool mustChangePassword) = 0;
    /// Ends the session with a sign-in-again reason; this also drops the stored token and the vault.
    virtual QCoro::Task<void> logout(QString signInAgainReason) = 0;
};

/// The bridge over the session vault. Its operations run one at a time, so a release or a restore
/// waits for a seal still under way, and a seal that began before a sign-out never lands after it.
class VaultBackedLockedSession final : public LockedSessionStore
{
public:
    VaultBackedLockedSession(SessionVault &vault, std::shared_ptr<LockedSessionToken> token,
                             std::shared_ptr<LockedSessionStaff> staff);
    ~VaultBackedLockedSession() override;

    QCoro::Task<void> capture(QString pin) override;
    QCoro::Task<SessionRestoreOutcome> restore(QString pin) override;
    QCoro::Task<void> release() override;
    QCoro::Task<bool> hasPersistedSession() override;

    static QString expiredReason();

private:
    SessionVault &m_vault;
    std::shared_ptr<LockedSessionToken> m_token;
    std::shared_ptr<LockedSessionStaff> m_staff;
    std::unique_ptr<SerialTaskQueue> m_queue;
};
