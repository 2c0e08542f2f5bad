// Accounts over the identity-toolkit and secure-token protocols: password and custom-token sign-in,
// refresh, lookup, delete and password-reset requests; and the ID tokens every other route checks.
#pragma once

#include "server/core/http_frame.h"

#include <QHash>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <mutex>

namespace backend {

struct BackendContext;
class SignInThrottle;

/// The caller an ID token names, after its signature, issuer, audience, expiry and account were checked.
struct VerifiedToken
{
    QString uid;
    QString signInProvider; ///< "password" or "custom"
    QVariantMap claims;     ///< every claim of the token, custom claims (e.g. "staffId") at the top level
};

enum class TokenCheck { Ok, Missing, Invalid, Expired, Revoked, UserNotFound, UserDisabled };

class IdentityService
{
public:
    static constexpr qint64 idTokenLifetimeSeconds = 3600;

    explicit IdentityService(BackendContext &context);
    ~IdentityService();
    IdentityService(const IdentityService &) = delete;
    IdentityService &operator=(const IdentityService &) = delete;

    /// Routes "/identitytoolkit.googleapis.com/v1/accounts:{method}". Every call needs an API key ("?key="
    /// or "X-Goog-Api-Key") and a JSON body. Failed password sign-ins are counted per address; past the
    /// free failures the address's passwords are checked one per turn (SignInThrottle), a wrong one and
    /// one refused unchecked answering "TOO_MANY_ATTEMPTS_TRY_LATER", while the right one still signs in.
    /// Deleting an account calls BackendContext::accountDeleted first (AccountKept refuses it with 409),
    /// then deletes the organisation's documents with it; a deleted uid never signs in again.
    HttpResponse handleAccounts(const HttpRequest &request);
    /// Routes "/securetoken.googleapis.com/v1/token" (API key required; a form or a JSON body).
    HttpResponse handleToken(const HttpRequest &request);

    /// Checks an ID token fully: signature, issuer, audience, expiry, and that its account still exists,
    /// is enabled and was not revoked after the token was issued.
    TokenCheck verifyIdToken(const QString &token, VerifiedToken *out) const;
    /// The token of an "Authorization: Bearer <t>" (or "Firebase <t>") header, or empty.
    static QString bearerToken(const HttpRequest &request);
    /// verifyIdToken() of the request's bearer token (Missing when there is none).
    TokenCheck verifyRequest(const HttpRequest &request, VerifiedToken *out) const;

    /// A signed custom token for `uid` (1 to 128 characters), valid for one hour, carrying `claims`,
    /// which sign-in copies to the top level of the ID tokens it issues. Reserved claim names are dropped.
    QString mintCustomToken(const QString &uid, const QVariantMap &claims) const;

    /// Makes an organisation account. Returns its uid. Throws std::invalid_argument ("EMAIL_EXISTS",
    /// "INVALID_EMAIL", "WEAK_PASSWORD").
    QString createPasswordAccount(const QString &email, const QString &password);

private:
    /// A hash of a password nobody knows, at the configured cost, checked when no account (or no password)
    /// matches so that every refused sign-in costs the same. Made on first use.
    const QString &dummyHash() const;

    /// What the text of an ID token alone shows once its signature matched: its claims, read once.
    struct SignedToken;
    /// The signed part of `token`'s check, from the tokens seen lately when it is one of them (a token
    /// is sent with every request of its hour, so its signature and claims are read once, not each time).
    /// None when the signature, issuer or audience is not right.
    std::shared_ptr<const SignedToken> signedToken(const QString &token) const;
    /// At most this many tokens are kept; past it the kept ones go and are read afresh when next sent.
    static constexpr int signedTokensKept = 256;

    BackendContext &m_context;
    mutable std::mutex m_signedMutex;
    mutable QHash<QString, std::shared_ptr<const SignedToken>> m_signedTokens;
    std::unique_ptr<SignInThrottle> m_throttle; ///< failed password sign-ins per address
    mutable std::once_flag m_dummyOnce;
    mutable QString m_dummyHash;
};

} // namespace backend
