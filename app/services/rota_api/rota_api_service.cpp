/*
 * Holds the broker session token and the identity maps, hands out one shared client, and signs
 * office staff in. The token is read from the protected store at most once at a time: the first
 * caller of resolveSessionToken starts the read and later callers wait for its signal. Setting,
 * adopting or forgetting a token settles a read still under way, so its late result cannot replace
 * the newer state. A login passes through the broker, Firebase and the broker again, and ends by
 * saving the token it received.
 */
#include "app/services/rota_api/rota_api_service.h"

#include "app/services/core/org_signals.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_support.h"
#include "platform/cloud/cloud_auth.h"
#include "platform/stores/protected_store.h"

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

RotaApiService::RotaApiService(std::optional<QString> baseUrl) : m_baseUrl(std::move(baseUrl))
{
    // Id pairs belong to one organisation: a different organisation in this process must start afresh.
    connect(&OrgSignals::instance(), &OrgSignals::organisationSignedOut, this, &RotaApiService::resetIdentityMaps);
}

RotaApiService::~RotaApiService() = default;

// The holder is a function-local static, so it is set up on the first call, and the language makes
// that set-up thread-safe.
ServiceHolder<RotaApiService> &RotaApiService::holder()
{
    static ServiceHolder<RotaApiService> h(AppServices::Tier::services,
                                           [] { return std::make_unique<RotaApiService>(); });
    return h;
}

RotaApiService &RotaApiService::instance()
{
    return holder().instance();
}

RotaApiClient &RotaApiService::client()
{
    if (!m_client) {
        m_client = std::make_unique<RotaApiClient>(*this, m_baseUrl);
        // A timeout chosen before the client existed was only remembered; it is applied here.
        if (m_timeout)
            m_client->setTimeout(*m_timeout);
    }
    return *m_client;
}

void RotaApiService::setRequestTimeout(std::chrono::milliseconds timeout)
{
    m_timeout = timeout;
    if (m_client)
        m_client->setTimeout(timeout);
}

// Both directions of the pairs are emptied together, since a map left filled would still answer
// with ids of the previous organisation. The session token is not touched here.
void RotaApiService::resetIdentityMaps()
{
    m_staffIdsByEmployee.clear();
    m_employeesByStaffId.clear();
    m_staffBranchIds.clear();
    m_siteIdsByClient.clear();
    m_clientsBySiteId.clear();
}

// Returns the token from memory once the state is Done. A read that finds nothing stored also
// counts as Done, so the empty result is kept and the store is not asked again.
QCoro::Task<std::optional<QString>> RotaApiService::resolveSessionToken()
{
    // QCoro moves from whatever co_return names, so members are returned as explicit copies.
    if (m_tokenLoad == TokenLoad::Done)
        co_return std::optional<QString>(m_sessionToken);
    if (m_tokenLoad == TokenLoad::Running) {
        co_await qCoro(this, &RotaApiService::sessionTokenLoadEnded);
        if (m_tokenLoad == TokenLoad::Done)
            co_return std::optional<QString>(m_sessionToken);
        std::rethrow_exception(m_tokenLoadError);
    }
    m_tokenLoad = TokenLoad::Running;
    m_tokenLoadError = nullptr;
    try {
        std::optional<QString> stored = co_await ProtectedStore::instance().read(QString::fromLatin1(sessionTokenKey));
        // adoptSessionToken or forgetPersistedSessionToken may have settled the token meanwhile.
        if (m_tokenLoad == TokenLoad::Running) {
            m_sessionToken = std::move(stored);
            m_tokenLoad = TokenLoad::Done;
        }
    } catch (...) {
        if (m_tokenLoad == TokenLoad::Running) {
            // Back to NotStarted, so a failed read is not final: the next call tries the store
            // again.
            m_tokenLoad = TokenLoad::NotStarted;
            m_tokenLoadError = std::current_exception();
        }
    }
    // Copied before the signal, because a resumed waiter may call in again and start a new load,
    // which clears m_tokenLoadError.
    const std::exception_ptr failure = m_tokenLoad == TokenLoad::Done ? nullptr : m_tokenLoadError;
    // Emitted after a failure too; otherwise the callers waiting above would never resume.
    Q_EMIT sessionTokenLoadEnded();
    if (failure)
        std::rethrow_exception(failure);
    co_return std::optional<QString>(m_sessionToken);
}

// Writes the store first and memory second, so a failing write throws with the old token still in
// use. No token means the stored copy is removed. If no load has begun, the state stays NotStarted
// and the next resolve reads what was just written.
QCoro::Task<void> RotaApiService::setSessionToken(std::optional<QString> token)
{
    const QString key = QString::fromLatin1(sessionTokenKey);
    if (token)
        co_await ProtectedStore::instance().write(key, *token);
    else
        co_await ProtectedStore::instance().remove(key);
    m_sessionToken = std::move(token);
    // A first load still reading may bring back the copy from before this write: the token just set
    // is the current one, so the load is settled here and its late result dropped.
    if (m_tokenLoad == TokenLoad::Running) {
        m_tokenLoad = TokenLoad::Done;
        Q_EMIT sessionTokenLoadEnded();
    }
}

// Changes memory only; the stored copy stays as it is. No signal is needed here, as a read still
// running emits it when it ends and its waiters then find this token.
void RotaApiService::adoptSessionToken(const QString &token)
{
    m_sessionToken = token;
    m_tokenLoad = TokenLoad::Done;
}

// Removes the stored copy but leaves the token in memory usable. Marking the load Done keeps later
// calls from going to the store.
QCoro::Task<void> RotaApiService::forgetPersistedSessionToken()
{
    co_await ProtectedStore::instance().remove(QString::fromLatin1(sessionTokenKey));
    if (m_tokenLoad != TokenLoad::Done) {
        m_tokenLoad = TokenLoad::Done;
        Q_EMIT sessionTokenLoadEnded();
    }
}

QCoro::Task<OfficeStaffLoginResult> RotaApiService::loginOfficeStaff(QString orgCode, QString username,
                                                                     QString password)
{
    Json body = Json::object();
    body["org_code"] = orgCode.toStdString();
    body["username"] = username.toStdString();
    body["password"] = password.toStdString();
    const Json login = co_await client().post(u"/admin/auth/staff-login"_s, std::move(body));
    const QString guard = u"staff-login"_s;
    rotaapi::asJsonObject(login, guard);
    const QString customToken = rotaapi::requireStringField(login, "firebase_custom_token", guard);
    // A missing or null flag counts as false; any other non-boolean ends the login before the
    // Firebase sign-in.
    bool mustChangePassword = false;
    if (const auto it = login.find("must_change_password"); it != login.end() && !it->is_null()) {
        if (!it->is_boolean())
            throw RotaApiStateError(
                u"Expected \"must_change_password\" to be a boolean in the broker's \"staff-login\" "
                u"response, got: "_s
                + QString::fromLatin1(it->type_name()));
        mustChangePassword = it->get<bool>();
    }

    CloudAuth &auth = CloudAuth::instance();
    co_await auth.signInWithCustomToken(customToken);
    std::optional<QString> idToken;
    if (auth.currentUser())
        idToken = co_await auth.idToken(false);
    if (!idToken || idToken->isEmpty())
        throw RotaApiStateError(u"Firebase sign-in with the broker-issued custom token did not yield a current user; "
                                u"cannot complete the office-staff login."_s);

    Json exchange = Json::object();
    exchange["id_token"] = idToken->toStdString();
    const Json session = co_await client().post(u"/auth/firebase"_s, std::move(exchange));
    rotaapi::asJsonObject(session, u"firebase"_s);
    const QString token = rotaapi::requireStringField(session, "token", u"firebase"_s);

    // The claims are checked before anything is saved, so a token lacking staffId or isAdmin
    // leaves the previous session token in place.
    const Json claims = rotaapi::decodeJwtPayloadUnverified(token);
    const auto staffId = claims.find("staffId");
    const auto isAdmin = claims.find("isAdmin");
    if (staffId == claims.end() || !staffId->is_string() || isAdmin == claims.end() || !isAdmin->is_boolean())
        throw RotaApiStateError(
            u"The broker session token from /auth/firebase did not carry the expected office-staff claims "
            u"(staffId/isAdmin) — was this ID token really minted by the staff-login custom-token flow?"_s);
    OfficeStaffLoginResult result;
    result.staffId = QString::fromStdString(staffId->get<std::string>());
    result.isAdmin = isAdmin->get<bool>();
    // The role is optional: a missing or non-text claim becomes "Staff" instead of failing the
    // login.
    const auto role = claims.find("role");
    result.role =
        (role != claims.end() && role->is_string()) ? QString::fromStdString(role->get<std::string>()) : u"Staff"_s;
    result.mustChangePassword = mustChangePassword;

    // Last step on purpose: a failure anywhere earlier throws without replacing the session token,
    // though the Firebase sign-in may already have happened.
    co_await setSessionToken(token);
    co_return result;
}
