// The accounts of the back end: e-mail and password accounts (passwords only as PBKDF2 hashes), accounts
// made by custom-token sign-in, refresh tokens (kept as hashes), recorded password-reset requests and the
// uids of deleted accounts.
#pragma once

#include <QString>

#include <optional>

namespace backend {

class SqlDatabase;

struct Account
{
    QString uid;
    QString email;        ///< lower-cased; empty for accounts made by a custom token
    QString passwordHash; ///< empty when the account has no password
    bool disabled = false;
    bool customAuth = false;
    qint64 createdMs = 0;
    qint64 lastLoginMs = 0;
    qint64 passwordUpdatedMs = 0;
    qint64 validSinceSeconds = 0; ///< tokens issued before this are revoked
};

/// What a refresh token stands for.
struct RefreshGrant
{
    QString uid;
    QString provider;
    QString claimsJson; ///< the custom claims to carry into refreshed ID tokens
    qint64 authTimeSeconds = 0;
    qint64 createdSeconds = 0;
};

/// SQL access to the account tables; use on the thread that owns the database.
class AccountStore
{
public:
    explicit AccountStore(SqlDatabase &db);

    std::optional<Account> byUid(const QString &uid);
    /// Case-insensitive.
    std::optional<Account> byEmail(const QString &email);

    /// Makes an e-mail and password account. Throws std::invalid_argument with "EMAIL_EXISTS" when the
    /// address is taken.
    Account createWithPassword(const QString &email, const QString &password, int iterations, qint64 nowMs);
    /// Makes an account without e-mail or password for a custom-token sign-in.
    Account createForCustomToken(const QString &uid, qint64 nowMs);

    void setDisabled(const QString &uid, bool disabled);
    /// Replaces the account's password; every token issued before now stops working (its refresh
    /// tokens go, and ID tokens from before are refused).
    void setPassword(const QString &uid, const QString &password, int iterations, qint64 nowMs);
    void recordLogin(const QString &uid, qint64 nowMs);
    /// Deletes the account with its refresh tokens and reset requests, and remembers that its uid was
    /// deleted.
    void remove(const QString &uid, qint64 nowMs);
    /// Whether an account of that uid was deleted.
    bool wasDeleted(const QString &uid);
    void recordPasswordResetRequest(const QString &uid, qint64 nowMs);
    int passwordResetRequestCount(const QString &uid);

    /// A new refresh token (returned once, stored as its hash).
    QString issueRefreshToken(const RefreshGrant &grant);
    std::optional<RefreshGrant> findRefreshToken(const QString &token);

private:
    SqlDatabase &m_db;
};

} // namespace backend
