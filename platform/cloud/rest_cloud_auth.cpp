/*
 * Signs users in and out through the identity service's REST calls and hands out ID tokens,
 * refreshing them before they run out. The state is m_session: a sign-in posts its request, then
 * adopt() replaces the session, persists it and announces the user. restore() brings back a kept
 * session without an ID token, so the next idToken() call has to refresh. The client or its
 * session may be gone when an answer arrives, so the coroutines that change the session hold a
 * QPointer and look again after waiting.
 */
#include "platform/cloud/rest_cloud_auth.h"

#include "platform/cloud/cloud_error.h"
#include "platform/cloud/cloud_http.h"
#include "platform/stores/protected_store.h"

#include <QNetworkRequest>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

namespace {

// A token with this many seconds or fewer left is refreshed, so that one handed out does not run
// out while a request is on its way.
constexpr qint64 authRefreshMarginSecs = 300;

// A missing key and a value of another type both read as an empty text, so callers need only test
// for emptiness.
QString authText(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return QString();
    return QString::fromStdString(it->get<std::string>());
}

QString tooManyAttemptsMessage()
{
    return QStringLiteral("Too many unsuccessful sign-in attempts. Please wait a few minutes and try again, "
                          "or reset your password.");
}

/// The code of an identity-service error: the part of "error.message" before " : ". Being refused for
/// too many attempts carries a text of its own, worded for the sign-in screen.
CloudAuthError authErrorFor(const cloudhttp::Answer &answer)
{
    if (!answer.reached())
        return CloudAuthError(QStringLiteral("NETWORK_REQUEST_FAILED"),
                              answer.timedOut ? QStringLiteral("The request timed out")
                                              : QStringLiteral("Could not reach the sign-in service"));
    const auto error = cloudhttp::readGoogleError(answer.body);
    // Matched by its start, because the service may add a detail after the code; that detail gives
    // way to our own text.
    if (error.message.startsWith(QStringLiteral("TOO_MANY_ATTEMPTS_TRY_LATER")))
        return CloudAuthError(QStringLiteral("TOO_MANY_ATTEMPTS_TRY_LATER"), tooManyAttemptsMessage(), answer.status);
    if (error.message.isEmpty())
        return CloudAuthError(QStringLiteral("INTERNAL_ERROR"),
                              QStringLiteral("Unexpected answer (HTTP %1)").arg(answer.status), answer.status);
    // "WEAK_PASSWORD : Too short" gives the code WEAK_PASSWORD and the detail "Too short", the 3
    // skipped being the length of the separator. Without a separator the whole message is the
    // code.
    const qsizetype cut = error.message.indexOf(QStringLiteral(" : "));
    const QString code = (cut < 0 ? error.message : error.message.left(cut)).trimmed();
    const QString detail = cut < 0 ? QString() : error.message.mid(cut + 3).trimmed();
    // Prose messages (a bad API key...) are not codes: keep them as the message.
    if (code.contains(u' '))
        return CloudAuthError(error.status.isEmpty() ? QStringLiteral("INTERNAL_ERROR") : error.status, error.message,
                              answer.status);
    return CloudAuthError(code, detail, answer.status);
}

/// The claims of a JWT, read without checking the signature (only the uid and e-mail are taken, from
/// a token the service just handed over).
Json authJwtClaims(const QString &token)
{
    // A JWT is header, payload and signature joined by dots. Anything else gives an empty object,
    // from which authText() reads empty texts.
    const QStringList parts = token.split(u'.');
    if (parts.size() != 3)
        return Json::object();
    const auto payload = QByteArray::fromBase64Encoding(parts[1].toLatin1(),
                                                        QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    if (!payload)
        return Json::object();
    const QByteArray &bytes = *payload;
    Json claims = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    return claims.is_object() ? claims : Json::object();
}

// Only these codes from a token refresh sign the user out. Others, such as NETWORK_REQUEST_FAILED,
// keep the session, so being offline does not cost the sign-in.
bool authEndsSession(const QString &code)
{
    return code == u"TOKEN_EXPIRED" || code == u"USER_DISABLED" || code == u"USER_NOT_FOUND"
           || code == u"INVALID_REFRESH_TOKEN" || code == u"INVALID_ID_TOKEN";
}

/// Runs a protected-store write or removal on its own; a failure only loses the kept sign-in.
QCoro::Task<void> authPersistQuietly(ProtectedStore *store, QString key, std::optional<QString> value)
{
    try {
        if (value)
            co_await store->write(key, *value);
        else
            co_await store->remove(key);
    } catch (const std::exception &) {
        // Keeping the sign-in for the next start is a convenience; this run stays signed in.
    }
}

} // namespace

// Without a protected store there is no kept sign-in to wait for, so the user counts as known from
// the start. With one, m_known stays false until restore(), a sign-in or a sign-out settles it.
RestCloudAuth::RestCloudAuth(const CloudOptions &options, ProtectedStore *persistence, QObject *parent)
    : CloudAuth(parent)
    , m_options(options)
    , m_persistence(persistence)
    , m_clock([] { return QDateTime::currentDateTimeUtc(); })
    , m_known(persistence == nullptr)
{
}

RestCloudAuth::~RestCloudAuth() = default;

// The project id is part of the key, so sessions of different projects do not overwrite each
// other.
QString RestCloudAuth::persistenceKey() const
{
    return QStringLiteral("cloud_auth_session/") + m_options.projectId;
}

std::optional<CloudUser> RestCloudAuth::currentUser() const
{
    if (!m_session)
        return std::nullopt;
    return m_session->user;
}

QCoro::Task<void> RestCloudAuth::restore()
{
    QPointer<RestCloudAuth> self(this);
    std::optional<Session> restored;
    if (m_persistence) {
        try {
            const auto stored = co_await m_persistence->read(persistenceKey());
            if (stored) {
                const QByteArray text = stored->toUtf8();
                const Json j = Json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
                // Both the uid and the refresh token are needed to go on with a kept session; the
                // e-mail may be missing. Broken JSON is not an object and is passed over the same
                // way.
                if (j.is_object() && !authText(j, "uid").isEmpty() && !authText(j, "refreshToken").isEmpty()) {
                    Session s;
                    s.user = {authText(j, "uid"), authText(j, "email")};
                    s.refreshToken = authText(j, "refreshToken");
                    restored = s; // no ID token yet: the first idToken() refreshes
                }
            }
        } catch (const std::exception &) {
            // An unreadable store leaves nobody signed in.
        }
    }
    if (!self)
        co_return;
    // A sign-in that finished while the store was read wins over the kept one.
    if (!m_session && restored)
        m_session = restored;
    // The signal is sent even when nobody was restored, so listeners learn that the wait is over.
    // They may hear the same user twice if a sign-in finished during the read.
    m_known = true;
    Q_EMIT userChanged(currentUser());
}

// Changes no session: it compares the user before a change with the one now and announces a
// difference. The first call while the user is still unknown announces in any case, even "nobody";
// later, signing out twice sends one signal.
void RestCloudAuth::setUser(std::optional<CloudUser> previous)
{
    const auto now = currentUser();
    const bool wasUnknown = !m_known;
    m_known = true;
    if (wasUnknown || previous != now)
        Q_EMIT userChanged(now);
}

void RestCloudAuth::adopt(Session session)
{
    // Taken before the session is replaced, since setUser() needs the old user to compare with.
    const auto previous = currentUser();
    m_session = std::move(session);
    persist();
    setUser(previous);
}

// Brings the protected store in line with m_session: a session is written, no session removes the
// entry. The ID token and its expiry are not kept, as a refresh gives new ones.
void RestCloudAuth::persist()
{
    if (!m_persistence)
        return;
    std::optional<QString> value;
    if (m_session) {
        Json j = Json::object();
        j["uid"] = m_session->user.uid.toStdString();
        j["email"] = m_session->user.email.toStdString();
        j["refreshToken"] = m_session->refreshToken.toStdString();
        value = QString::fromStdString(j.dump());
    }
    // Not awaited: the coroutine starts at once and runs on by itself, and takes the key and value
    // by value so that they outlast this call.
    authPersistQuietly(m_persistence, persistenceKey(), value);
}

namespace {

// Shared by the account calls and the token refresh. It either gives a JSON object or throws a
// CloudAuthError, so callers need to check only the members they use.
QCoro::Task<Json> authPost(QNetworkAccessManager &network, QUrl url, QByteArray contentType, QByteArray body,
                           int timeoutMs)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    const auto answer = co_await cloudhttp::send(network, request, "POST", body, timeoutMs);
    if (answer.status != 200)
        throw authErrorFor(answer);
    Json json = Json::parse(answer.body.constData(), answer.body.constData() + answer.body.size(), nullptr, false);
    if (!json.is_object())
        throw CloudAuthError(QStringLiteral("INTERNAL_ERROR"), QStringLiteral("The answer is not a JSON object"), 200);
    co_return json;
}

QUrl authAccountsUrl(const CloudOptions &options, const QString &method)
{
    cloudhttp::QueryBuilder query;
    query.add(QStringLiteral("key"), options.apiKey);
    return query.applyTo(cloudhttp::joinPath(options.identityToolkitBase, QStringLiteral("/v1/accounts:") + method));
}

// Not a coroutine itself: the URL and body are complete before it returns, so `options` is not
// needed while the request runs, but `network` is.
QCoro::Task<Json> authAccounts(QNetworkAccessManager &network, const CloudOptions &options, QString method, Json body,
                               int timeoutMs)
{
    return authPost(network, authAccountsUrl(options, method), QByteArrayLiteral("application/json"),
                    QByteArray::fromStdString(body.dump()), timeoutMs);
}

qint64 authExpiresIn(const Json &answer, const char *key)
{
    bool ok = false;
    // The lifetime is read as text first, "3600", then as a number, and counts as one hour when it
    // is neither.
    qint64 secs = authText(answer, key).toLongLong(&ok);
    if (!ok) {
        const auto it = answer.find(key);
        secs = (it != answer.end() && it->is_number()) ? it->get<qint64>() : 3600;
    }
    return secs;
}

} // namespace

// Nothing of the current session changes until the answer is complete, so a failed sign-in leaves
// an earlier user signed in.
QCoro::Task<CloudUser> RestCloudAuth::signInWithEmailAndPassword(const QString &email, const QString &password)
{
    QPointer<RestCloudAuth> self(this);
    Json body = Json::object();
    body["email"] = email.toStdString();
    body["password"] = password.toStdString();
    body["returnSecureToken"] = true;
    const Json answer =
        co_await authAccounts(m_network, m_options, QStringLiteral("signInWithPassword"), std::move(body), m_timeoutMs);
    Session s;
    s.user = {authText(answer, "localId"), authText(answer, "email")};
    if (s.user.email.isEmpty())
        s.user.email = email;
    s.idToken = authText(answer, "idToken");
    s.refreshToken = authText(answer, "refreshToken");
    if (s.user.uid.isEmpty() || s.idToken.isEmpty())
        throw CloudAuthError(QStringLiteral("INTERNAL_ERROR"),
                             QStringLiteral("The sign-in answer lacks the user or token"), 200);
    // If the client went away during the request, the caller still gets the user but no session is
    // kept; m_clock and adopt() belong to the client and must not be touched.
    if (!self)
        co_return s.user;
    s.expiresAt = m_clock().addSecs(authExpiresIn(answer, "expiresIn"));
    // Copied first, because adopt() takes the session over. Directly connected listeners hear
    // userChanged before the caller gets its result.
    const CloudUser user = s.user;
    adopt(std::move(s));
    co_return user;
}

QCoro::Task<CloudUser> RestCloudAuth::signInWithCustomToken(const QString &token)
{
    QPointer<RestCloudAuth> self(this);
    Json body = Json::object();
    body["token"] = token.toStdString();
    body["returnSecureToken"] = true;
    const Json answer = co_await authAccounts(m_network, m_options, QStringLiteral("signInWithCustomToken"),
                                              std::move(body), m_timeoutMs);
    Session s;
    s.idToken = authText(answer, "idToken");
    s.refreshToken = authText(answer, "refreshToken");
    // The answer's own "localId" is preferred, then the token's "user_id", then "sub". The e-mail
    // is taken from the claims alone and may stay empty.
    const Json claims = authJwtClaims(s.idToken);
    s.user.uid = authText(answer, "localId");
    if (s.user.uid.isEmpty())
        s.user.uid = authText(claims, "user_id");
    if (s.user.uid.isEmpty())
        s.user.uid = authText(claims, "sub");
    s.user.email = authText(claims, "email");
    if (s.user.uid.isEmpty() || s.idToken.isEmpty())
        throw CloudAuthError(QStringLiteral("INTERNAL_ERROR"),
                             QStringLiteral("The sign-in answer lacks the user or token"), 200);
    if (!self)
        co_return s.user;
    s.expiresAt = m_clock().addSecs(authExpiresIn(answer, "expiresIn"));
    const CloudUser user = s.user;
    adopt(std::move(s));
    co_return user;
}

// Needs no signed-in user and changes no session; the answer's content is dropped, and a refusal
// reaches the caller as a CloudAuthError.
QCoro::Task<void> RestCloudAuth::sendPasswordResetEmail(const QString &email)
{
    Json body = Json::object();
    body["requestType"] = "PASSWORD_RESET";
    body["email"] = email.toStdString();
    co_await authAccounts(m_network, m_options, QStringLiteral("sendOobCode"), std::move(body), m_timeoutMs);
}

// Purely local: no request is sent. The session is dropped before persist(), which then removes
// the kept entry instead of writing it again.
void RestCloudAuth::signOut()
{
    const auto previous = currentUser();
    m_session.reset();
    persist();
    setUser(previous);
}

// Proves the password again by a full sign-in with the session's e-mail, then takes over the new
// tokens. The user stays the same, so no userChanged is sent.
QCoro::Task<void> RestCloudAuth::reauthenticate(const QString &password)
{
    QPointer<RestCloudAuth> self(this);
    if (!m_session)
        throw CloudAuthError(QStringLiteral("NO_CURRENT_USER"), QStringLiteral("No user logged in"));
    // Copied, because the session may be replaced or dropped while the request runs.
    const CloudUser user = m_session->user;
    if (user.email.isEmpty())
        throw CloudAuthError(QStringLiteral("MISSING_EMAIL"), QStringLiteral("User email is missing"));
    Json body = Json::object();
    body["email"] = user.email.toStdString();
    body["password"] = password.toStdString();
    body["returnSecureToken"] = true;
    const Json answer =
        co_await authAccounts(m_network, m_options, QStringLiteral("signInWithPassword"), std::move(body), m_timeoutMs);
    // Compared by uid and before the session is touched, so the tokens of another account cannot
    // end up under this user.
    if (authText(answer, "localId") != user.uid)
        throw CloudAuthError(QStringLiteral("USER_MISMATCH"),
                             QStringLiteral("The credentials belong to another account"));
    if (!self || !m_session || m_session->user.uid != user.uid)
        co_return; // signed out meanwhile: nothing to refresh
    m_session->idToken = authText(answer, "idToken");
    m_session->refreshToken = authText(answer, "refreshToken");
    m_session->expiresAt = m_clock().addSecs(authExpiresIn(answer, "expiresIn"));
    persist();
}

QCoro::Task<void> RestCloudAuth::deleteCurrentUser()
{
    QPointer<RestCloudAuth> self(this);
    if (!m_session)
        throw CloudAuthError(QStringLiteral("NO_CURRENT_USER"), QStringLiteral("No user logged in"));
    const QString uid = m_session->user.uid;
    // May refresh first. If the client or this user's session goes away during that, idToken()
    // throws and the deletion is not sent.
    const QString token = co_await idToken();
    Json body = Json::object();
    body["idToken"] = token.toStdString();
    co_await authAccounts(m_network, m_options, QStringLiteral("delete"), std::move(body), m_timeoutMs);
    // Signs out only after the service has confirmed the deletion, and only if the same user is
    // still signed in; someone who signed in meanwhile stays.
    if (self && m_session && m_session->user.uid == uid)
        signOut();
}

// Gives the held token while it lasts, otherwise trades the refresh token for a new one.
// `forceRefresh` skips the held token even when it is still good.
QCoro::Task<QString> RestCloudAuth::idToken(bool forceRefresh)
{
    QPointer<RestCloudAuth> self(this);
    if (!m_session)
        throw CloudAuthError(QStringLiteral("NO_CURRENT_USER"), QStringLiteral("No user logged in"));
    // With 301 seconds left the token is reused, with 300 it is refreshed. A restored session has
    // no token and so goes on to the refresh.
    if (!forceRefresh && !m_session->idToken.isEmpty() && m_session->expiresAt.isValid()
        && m_clock().secsTo(m_session->expiresAt) > authRefreshMarginSecs)
        co_return QString(m_session->idToken); // a copy: QCoro moves from a returned lvalue

    // Remembered so that the answer is applied only to the user it was asked for, not to one who
    // signed in during the wait.
    const QString uid = m_session->user.uid;
    cloudhttp::QueryBuilder form;
    form.add(QStringLiteral("grant_type"), QStringLiteral("refresh_token"));
    form.add(QStringLiteral("refresh_token"), m_session->refreshToken);
    cloudhttp::QueryBuilder key;
    key.add(QStringLiteral("key"), m_options.apiKey);
    const QUrl url = key.applyTo(cloudhttp::joinPath(m_options.secureTokenBase, QStringLiteral("/v1/token")));
    Json answer;
    try {
        answer = co_await authPost(m_network, url, QByteArrayLiteral("application/x-www-form-urlencoded"),
                                   form.toString().toLatin1(), m_timeoutMs);
    } catch (const CloudAuthError &e) {
        // A revoked or disabled account is signed out, as the service no longer honours its tokens.
        if (self && authEndsSession(e.code()) && m_session && m_session->user.uid == uid)
            signOut();
        // The caller gets the service's error even when the user has just been signed out because
        // of it.
        throw;
    }
    // Without this check, tokens of the old user could be written into another user's session.
    if (!self || !m_session || m_session->user.uid != uid)
        throw CloudAuthError(QStringLiteral("NO_CURRENT_USER"), QStringLiteral("Signed out during the token refresh"));
    const QString fresh = authText(answer, "id_token");
    if (fresh.isEmpty())
        throw CloudAuthError(QStringLiteral("INTERNAL_ERROR"), QStringLiteral("The token answer lacks the ID token"),
                             200);
    m_session->idToken = fresh;
    const QString refresh = authText(answer, "refresh_token");
    // The service may hand out a new refresh token with the ID token. An empty one keeps the old,
    // as losing it would make the next refresh impossible.
    const bool refreshChanged = !refresh.isEmpty() && refresh != m_session->refreshToken;
    if (!refresh.isEmpty())
        m_session->refreshToken = refresh;
    m_session->expiresAt = m_clock().addSecs(authExpiresIn(answer, "expires_in"));
    // Only the refresh token matters to the protected store here, so an ordinary refresh causes no
    // write.
    if (refreshChanged)
        persist();
    co_return fresh;
}
