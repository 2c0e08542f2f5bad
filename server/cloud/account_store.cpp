/*
 * Keeps accounts, refresh tokens, reset requests and the uids of deleted accounts in SQL tables
 * reached through one shared database object. Account rows are read through a single column list
 * and a single row reader, whichever key they are looked up by. Refresh tokens are stored and
 * searched by hash, so the plain token exists only in the value returned when it is issued.
 * Changes that touch several tables, or that depend on a look-up made first, run inside one
 * transaction. The clock is always passed in by the caller, in milliseconds.
 */
#include "server/cloud/account_store.h"

#include "server/core/crypto.h"
#include "server/core/sql_database.h"
#include "server/core/token_signer.h"

#include <QSqlQuery>

#include <stdexcept>

namespace backend {

namespace {

// The order is a contract with accountRead(), which picks values by position: a column added or
// moved here must be added or moved there too.
const QString kAccountColumns = QStringLiteral(
    "uid, email, password_hash, disabled, custom_auth, created_ms, last_login_ms, password_updated_ms, valid_since_s");

// Expects a query that selected kAccountColumns and has not been stepped yet. Takes the first row
// only, and gives nothing when there is none. A NULL e-mail or password hash comes out as an empty
// string.
std::optional<Account> accountRead(QSqlQuery &q)
{
    if (!q.next())
        return std::nullopt;
    Account a;
    a.uid = q.value(0).toString();
    a.email = q.value(1).toString();
    a.passwordHash = q.value(2).toString();
    a.disabled = q.value(3).toInt() != 0;
    a.customAuth = q.value(4).toInt() != 0;
    a.createdMs = q.value(5).toLongLong();
    a.lastLoginMs = q.value(6).toLongLong();
    a.passwordUpdatedMs = q.value(7).toLongLong();
    a.validSinceSeconds = q.value(8).toLongLong();
    return a;
}

// The same token gives the same hash each time, which lets findRefreshToken() look a row up by
// equality; a salted hash could not be searched this way.
QByteArray accountTokenHash(const QString &token)
{
    return crypto::sha256(token.toUtf8());
}

} // namespace

AccountStore::AccountStore(SqlDatabase &db) : m_db(db) {}

std::optional<Account> AccountStore::byUid(const QString &uid)
{
    // Asked for by every signed request: the statement is kept prepared.
    static const QString select =
        QStringLiteral("SELECT ") + kAccountColumns + QStringLiteral(" FROM accounts WHERE uid = ?");
    std::optional<Account> found;
    m_db.execCached(select, {uid}, [&found](QSqlQuery &q) { found = accountRead(q); });
    return found;
}

std::optional<Account> AccountStore::byEmail(const QString &email)
{
    QSqlQuery q =
        m_db.exec(QStringLiteral("SELECT ") + kAccountColumns + QStringLiteral(" FROM accounts WHERE email = ?"),
                  {email.trimmed().toLower()});
    return accountRead(q);
}

// The password is hashed before the transaction opens, so the deliberately slow derivation does
// not prolong it. The address is trimmed and lower-cased exactly as in byEmail(); if the two
// differed, stored accounts could not be found.
Account AccountStore::createWithPassword(const QString &email, const QString &password, int iterations, qint64 nowMs)
{
    Account a;
    a.uid = mintId(28);
    a.email = email.trimmed().toLower();
    a.passwordHash = crypto::PasswordHash::make(password, iterations);
    a.createdMs = nowMs;
    a.passwordUpdatedMs = nowMs;
    a.validSinceSeconds = nowMs / 1000;
    // The look-up and the insert belong to one transaction, so the address is judged free and
    // taken in one step. The exception leaves before the insert is reached.
    m_db.transaction([&] {
        if (byEmail(a.email))
            throw std::invalid_argument("EMAIL_EXISTS");
        m_db.exec(QStringLiteral("INSERT INTO accounts(uid, email, password_hash, created_ms, password_updated_ms, "
                                 "valid_since_s) VALUES(?, ?, ?, ?, ?, ?)"),
                  {a.uid, a.email, a.passwordHash, a.createdMs, a.passwordUpdatedMs, a.validSinceSeconds});
    });
    return a;
}

void AccountStore::setPassword(const QString &uid, const QString &password, int iterations, qint64 nowMs)
{
    // Tokens carry whole seconds: those issued in the second of the change are taken as issued before it
    // (the ones issued after it carry the next second, see identityMintIdToken()).
    const QString hash = crypto::PasswordHash::make(password, iterations);
    m_db.transaction([&] {
        // With nowMs = 5400 the limit becomes 5 + 1 = 6, so a token stamped with second 5 counts
        // as older. A new account takes plain 5, since it has no earlier tokens to shut out.
        m_db.exec(QStringLiteral("UPDATE accounts SET password_hash = ?, password_updated_ms = ?, valid_since_s = ? "
                                 "WHERE uid = ?"),
                  {hash, nowMs, nowMs / 1000 + 1, uid});
        m_db.exec(QStringLiteral("DELETE FROM refresh_tokens WHERE uid = ?"), {uid});
    });
}

Account AccountStore::createForCustomToken(const QString &uid, qint64 nowMs)
{
    Account a;
    a.uid = uid;
    a.customAuth = true;
    a.createdMs = nowMs;
    a.validSinceSeconds = nowMs / 1000;
    // The e-mail is NULL, not an empty text: NULL equals nothing in SQL, so byEmail() cannot match
    // such an account, even when asked for an empty address.
    m_db.exec(QStringLiteral("INSERT INTO accounts(uid, email, custom_auth, created_ms, valid_since_s) "
                             "VALUES(?, NULL, 1, ?, ?)"),
              {a.uid, a.createdMs, a.validSinceSeconds});
    return a;
}

void AccountStore::setDisabled(const QString &uid, bool disabled)
{
    m_db.exec(QStringLiteral("UPDATE accounts SET disabled = ? WHERE uid = ?"), {disabled ? 1 : 0, uid});
}

void AccountStore::recordLogin(const QString &uid, qint64 nowMs)
{
    m_db.exec(QStringLiteral("UPDATE accounts SET last_login_ms = ? WHERE uid = ?"), {nowMs, uid});
}

void AccountStore::remove(const QString &uid, qint64 nowMs)
{
    m_db.transaction([&] {
        m_db.exec(QStringLiteral("DELETE FROM refresh_tokens WHERE uid = ?"), {uid});
        m_db.exec(QStringLiteral("DELETE FROM password_reset_requests WHERE uid = ?"), {uid});
        m_db.exec(QStringLiteral("DELETE FROM accounts WHERE uid = ?"), {uid});
        // Recorded even when no account row matched. OR IGNORE skips the row on a uniqueness
        // conflict instead of failing, so a repeated removal does not undo the deletes above.
        m_db.exec(QStringLiteral("INSERT OR IGNORE INTO deleted_accounts(uid, deleted_ms) VALUES(?, ?)"), {uid, nowMs});
    });
}

bool AccountStore::wasDeleted(const QString &uid)
{
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT 1 FROM deleted_accounts WHERE uid = ?"), {uid});
    return q.next();
}

void AccountStore::recordPasswordResetRequest(const QString &uid, qint64 nowMs)
{
    m_db.exec(QStringLiteral("INSERT INTO password_reset_requests(uid, requested_ms) VALUES(?, ?)"), {uid, nowMs});
}

int AccountStore::passwordResetRequestCount(const QString &uid)
{
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT COUNT(*) FROM password_reset_requests WHERE uid = ?"), {uid});
    return q.next() ? q.value(0).toInt() : 0;
}

QString AccountStore::issueRefreshToken(const RefreshGrant &grant)
{
    const QString token = mintSecret();
    m_db.exec(QStringLiteral("INSERT INTO refresh_tokens(token_hash, uid, provider, claims, auth_time_s, created_s) "
                             "VALUES(?, ?, ?, ?, ?, ?)"),
              {accountTokenHash(token), grant.uid, grant.provider, grant.claimsJson, grant.authTimeSeconds,
               grant.createdSeconds});
    return token;
}

// Looking a token up does not use it up, and neither its age nor the state of its account is
// considered here; the grant is returned as stored for the caller to judge.
std::optional<RefreshGrant> AccountStore::findRefreshToken(const QString &token)
{
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT uid, provider, claims, auth_time_s, created_s FROM refresh_tokens "
                                           "WHERE token_hash = ?"),
                            {accountTokenHash(token)});
    if (!q.next())
        return std::nullopt;
    RefreshGrant g;
    g.uid = q.value(0).toString();
    g.provider = q.value(1).toString();
    g.claimsJson = q.value(2).toString();
    g.authTimeSeconds = q.value(3).toLongLong();
    g.createdSeconds = q.value(4).toLongLong();
    return g;
}

} // namespace backend
