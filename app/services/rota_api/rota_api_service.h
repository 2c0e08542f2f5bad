// The shared core of the rota-server client: the transport, the session token, the office-staff
// sign-in and the identity bridge between document-store and server ids. The operations of each
// subsystem are in their own classes (rota_api_subsystem.h lists them and says how to add one).
#pragma once

#include "app/base/service_holder.h"
#include "app/models/office_staff_model.h"
#include "app/models/staff_client_results.h"
#include "app/services/rota_api/poll_stream.h"
#include "app/services/rota_api/rota_api_client.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

class EmployeeModel;
class ServiceUserModel;
namespace QCoro {
template<typename T>
class Task;
}

class RotaApiService final : public QObject, public RotaApiSessionSource
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RotaApiService)

public:
    using Json = nlohmann::ordered_json;

    static constexpr const char *sessionTokenKey = "rota_api_session_token";

    /// `baseUrl` none: the configured server base URL applies (tests give their own server's).
    explicit RotaApiService(std::optional<QString> baseUrl = std::nullopt);
    ~RotaApiService() override;

    static ServiceHolder<RotaApiService> &holder();
    static RotaApiService &instance();

    /// The transport, built on first use with this service as its session source.
    RotaApiClient &client();
    /// The time limit of every request (10 s; tests set a short one). Applies to the client once built.
    void setRequestTimeout(std::chrono::milliseconds timeout);
    /// The interval and timer of the streams made from now on (tests tick them by hand).
    void setStreamTimers(PollTimerFactory timers) { m_streamTimers = std::move(timers); }
    const PollTimerFactory &streamTimers() const { return m_streamTimers; }

    // --- session token ---------------------------------------------------------------------------
    /// Waits for the one-time load of the stored token and yields the token. A failed read is raised
    /// to the caller and the next call tries again.
    QCoro::Task<std::optional<QString>> resolveSessionToken() override;
    /// Stores the token (none: removes the stored copy), then holds it. A first load of the stored token
    /// still running ends with this token.
    QCoro::Task<void> setSessionToken(std::optional<QString> token);
    /// Holds the token in memory only; the stored copy is never read in this process.
    void adoptSessionToken(const QString &token);
    /// Removes the stored copy; the in-memory token stays.
    QCoro::Task<void> forgetPersistedSessionToken();

    /// Second stage of sign-in: organisation code, user name and password at the server, the cloud
    /// sign-in with the custom token it issues, then the session token for that ID token. Stores the
    /// token and yields the staff claims. Throws the transport's exceptions, the cloud sign-in's own
    /// errors, or RotaApiStateError when the answers lack what the sign-in needs.
    QCoro::Task<OfficeStaffLoginResult> loginOfficeStaff(QString orgCode, QString username, QString password);

    // --- identity bridge -------------------------------------------------------------------------
    /// Finds or creates the server staff of `employees` and keeps the id pairs; contact details travel
    /// only with `carryContactDetails`. An empty list sends nothing.
    QCoro::Task<void> resolveStaffIds(QList<EmployeeModel> employees, bool carryContactDetails = false);
    /// The same for clients; the geofence goes only for the ids in `withGeofenceForClientIds`. Yields
    /// what the server did not accept, in row order.
    QCoro::Task<QList<ClientResolveWarning>> resolveClientIds(QList<ServiceUserModel> clients,
                                                              QSet<QString> withGeofenceForClientIds = {});
    /// The server id of a resolved record; RotaApiStateError when it was never resolved.
    QString brokerStaffId(const QString &employeeId) const;
    QString brokerClientId(const QString &clientId) const;
    /// The document-store id of a server id, or the given id when it is not known.
    QString firestoreEmployeeId(const QString &staffId) const;
    QString firestoreClientId(const QString &siteId) const;
    /// Document-store employee id -> server site id of the employee's branch.
    QHash<QString, QString> staffBranchIds() const { return m_staffBranchIds; }
    /// Server client id -> server site id of the client's branch, fresh from the server.
    QCoro::Task<QHash<QString, QString>> getClientBranchIds();
    /// A copy whose non-null "staff_id" is translated to the document-store id.
    Json withBridgedStaffId(const Json &object) const;
    /// A copy of the statutory-notification due board with every item's "notification" bridged.
    Json bridgedBoard(const Json &board) const;

Q_SIGNALS:
    /// The one-time load of the stored token ended (with or without success); waiters check the state.
    void sessionTokenLoadEnded();

private:
    enum class TokenLoad { NotStarted, Running, Done };

    void resetIdentityMaps();

    std::optional<QString> m_baseUrl;
    std::optional<std::chrono::milliseconds> m_timeout;
    std::unique_ptr<RotaApiClient> m_client;
    PollTimerFactory m_streamTimers;

    std::optional<QString> m_sessionToken;
    TokenLoad m_tokenLoad = TokenLoad::NotStarted;
    std::exception_ptr m_tokenLoadError;

    QHash<QString, QString> m_staffIdsByEmployee;
    QHash<QString, QString> m_employeesByStaffId;
    QHash<QString, QString> m_staffBranchIds;
    QHash<QString, QString> m_siteIdsByClient;
    QHash<QString, QString> m_clientsBySiteId;
};
