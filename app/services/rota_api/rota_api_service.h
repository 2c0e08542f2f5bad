// The application's single face towards the rota server: the shared transport, the session token, the
// office-staff sign-in, the identity bridge between document-store and server ids, and the operations.
#pragma once

#include "app/base/service_holder.h"
#include "app/services/rota_api/models/office_staff_model.h"
#include "app/services/rota_api/models/staff_client_results.h"
#include "app/services/rota_api/poll_stream.h"
#include "app/services/rota_api/rota_api_client.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

class EmployeeModel;
class ServiceUserModel;
struct ShiftTypeAllowance;
struct ShiftTypeBehaviourRow;
namespace QCoro { template<typename T> class Task; }

/// The account fields sent when office staff are created or changed. `password` none: an update keeps
/// the old password (creation needs one).
struct OfficeStaffFields
{
    QString username;
    std::optional<QString> password;
    QString role;
    bool isAdmin = false;
    bool canViewSensitiveHr = false;
};

/// A bulk send of connect instructions stopped at a batch after earlier batches had gone out: `done` holds
/// what the earlier batches did, `unsentStaffIds` the ids of the failed batch and after, `cause` the
/// failure. Retrying with `unsentStaffIds` messages nobody twice.
class BulkConnectInstructionsIncomplete : public std::runtime_error
{
public:
    BulkConnectInstructionsIncomplete(BulkConnectInstructionsResult done, QStringList unsentStaffIds,
                                      std::exception_ptr cause, const QString &causeText);
    const BulkConnectInstructionsResult &done() const { return m_done; }
    const QStringList &unsentStaffIds() const { return m_unsent; }
    std::exception_ptr cause() const { return m_cause; }

private:
    BulkConnectInstructionsResult m_done;
    QStringList m_unsent;
    std::exception_ptr m_cause;
};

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

    // --- office staff ----------------------------------------------------------------------------
    QCoro::Task<QList<OfficeStaffModel>> getOfficeStaff();
    QCoro::Task<OfficeStaffModel> createOfficeStaff(OfficeStaffFields fields);
    QCoro::Task<OfficeStaffModel> updateOfficeStaff(QString accountId, OfficeStaffFields fields);
    QCoro::Task<void> deleteOfficeStaff(QString accountId);
    /// A new polling stream of `getOfficeStaff`; it emits when the list changes, order included.
    std::unique_ptr<PollStream<QList<OfficeStaffModel>>> streamOfficeStaff();

    // --- staff and clients (ids are server ids) --------------------------------------------------
    QCoro::Task<void> updateStaffBranch(QString staffId, std::optional<QString> branchSiteId);
    /// Pushes the employment and pay terms of a resolved employee.
    QCoro::Task<void> updateStaffEmploymentDetails(EmployeeModel employee);
    QCoro::Task<void> setStaffContractBasis(QString staffId, std::optional<QString> basis);
    /// Server staff id -> its right-to-work contract basis (a null is kept as none).
    QCoro::Task<QMap<QString, std::optional<QString>>> getStaffContractBases();
    QCoro::Task<LinkCode> issueLinkCode(QString staffId);
    QCoro::Task<QString> sendLinkCodeOverWhatsApp(QString staffId);
    QCoro::Task<ConnectInstructionsResult> sendConnectInstructions(QString staffId);
    /// Sends in batches of 10, one after another. When a batch after the first fails, throws
    /// BulkConnectInstructionsIncomplete with what the earlier batches did; a failing first batch
    /// raises its own failure (nothing was sent).
    QCoro::Task<BulkConnectInstructionsResult> bulkSendConnectInstructions(QStringList staffIds,
                                                                           bool skipAlreadyLinked);
    /// Resolves, translates and deletes the employees on the server; an unresolved one stops it first.
    QCoro::Task<BulkDeleteResult> deleteStaffForEmployees(QList<EmployeeModel> employees);
    QCoro::Task<void> uploadStaffPhoto(QString staffId, QByteArray imageBytes, QString fileName);
    QCoro::Task<QByteArray> getStaffPhotoBytes(QString staffId);
    QCoro::Task<WhatsAppDeliveryLog> getWhatsAppDeliveryLog();
    QCoro::Task<void> updateClientBranch(QString clientId, std::optional<QString> branchSiteId);
    QCoro::Task<void> updateClientTeamLeader(QString clientId, std::optional<QString> staffId);
    QCoro::Task<BulkDeleteResult> deleteBrokerClients(QList<ServiceUserModel> clients);

    // --- shift types -----------------------------------------------------------------------------
    /// The organisation's allowance per shift type; elements that are not objects are skipped.
    QCoro::Task<QList<ShiftTypeAllowance>> getShiftTypeAllowances();
    /// Sets a shift type's allowance in pence, from `effectiveFrom` when given (else at once).
    QCoro::Task<ShiftTypeAllowance> setShiftTypeAllowance(QString shiftTypeKey, qint64 allowancePence,
                                                          std::optional<QDate> effectiveFrom = std::nullopt);
    QCoro::Task<void> clearShiftTypeAllowance(QString shiftTypeKey);
    /// The server's catalogue of shift-type behaviours; never fails (any failure gives an empty list).
    QCoro::Task<QList<ShiftTypeBehaviourRow>> getShiftTypeBehaviours();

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
