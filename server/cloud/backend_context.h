// What every part of the back end shares: the project, the clock, the database and the token signer.
#pragma once

#include "server/core/sign_in_throttle.h"

#include <QReadWriteLock>
#include <QString>

#include <functional>
#include <stdexcept>

namespace backend {

/// Thrown by BackendContext::accountDeleted to keep the account; its text says why, in the words the
/// caller is given.
struct AccountKept : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

class AccountStore;
class DocumentStore;
class SqlDatabase;
class TokenSigner;

/// Where an office-staff member behind a token stands now (the rota server keeps the accounts).
enum class StaffStanding { Active, Gone, Locked, Revoked };

/// Asks the rota server about the office-staff member a token speaks for: its organisation's uid, the
/// member's id and the token generation the token was issued under. Set once a rota server serves the
/// back end; without one every member counts as active (there are no members then).
class StaffGate
{
public:
    using Check = std::function<StaffStanding(const QString &orgUid, const QString &staffId, qint64 generation)>;

    /// Replaces the check. Returns only once no call of the old one is still running, so whoever set it may
    /// go away straight after clearing it (a handler thread would otherwise run into a server being torn down).
    void set(Check check)
    {
        const QWriteLocker lock(&m_lock);
        m_check = std::move(check);
    }

    StaffStanding standing(const QString &orgUid, const QString &staffId, qint64 generation) const
    {
        const QReadLocker lock(&m_lock); // held for the whole call: set() waits for it
        return m_check ? m_check(orgUid, staffId, generation) : StaffStanding::Active;
    }

private:
    mutable QReadWriteLock m_lock{QReadWriteLock::Recursive};
    Check m_check;
};

/// Owned by LocalBackend; the parts hold a reference and never outlive it.
struct BackendContext
{
    QString projectId;
    QString dataDir;
    std::function<qint64()> nowMicros; ///< the clock (injectable for tests)
    int passwordIterations = 0;
    SignInThrottle::Limits signInLimits; ///< how failed sign-ins are paced
    SqlDatabase *db = nullptr;
    TokenSigner *signer = nullptr;
    AccountStore *accounts = nullptr;
    DocumentStore *documents = nullptr;
    /// Called with the uid of an account about to be deleted, for the data other parts keep for it (the
    /// rota server's accounts). May throw, which keeps the account (AccountKept: a refusal the caller is
    /// told of).
    std::function<void(const QString &uid)> accountDeleted;
    const StaffGate *staffGate = nullptr; ///< none: no office staff

    qint64 nowSeconds() const { return nowMicros() / 1000000; }
    qint64 nowMillis() const { return nowMicros() / 1000; }
    /// "projects/{project}/databases/(default)/documents"
    QString documentsRoot() const
    {
        return QStringLiteral("projects/") + projectId + QStringLiteral("/databases/(default)/documents");
    }
};

} // namespace backend
