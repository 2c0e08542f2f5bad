// The rota server's sign-in routes on the local back end: office-staff sign-in under
// "/v1/ostrail/admin/auth/staff-login", the exchange of a staff ID token for a session token under
// "/v1/ostrail/auth/firebase", the "changeOwnPassword" callable, and the seeding of a new organisation
// (organisation code, the "admin" account with a one-time password and its bootstrap document).
// Every route below "/v1/ostrail" is a row of the server's RouteTable (route_table.h); plain records go
// through the RecordStore (record_store.h).
#pragma once

#include "server/cloud/backend_context.h"
#include "server/cloud/identity_service.h"
#include "server/core/http_frame.h"
#include "server/rota/route_table.h"

#include <nlohmann/json_fwd.hpp>

#include <QByteArray>
#include <QHash>
#include <QReadWriteLock>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace backend {

class LocalBackend;
class SignInThrottle;
class TokenSigner;

namespace rota {

class OfficeStaffRoutes;
class OrganisationRoutes;
class PeopleRoutes;
class RotaStore;
struct RecordKind;
class ShiftTypeRoutes;
class SiteRoutes;
class ShiftChangeRoutes;
class CareRoutes;
class LiveInRoutes;
class RotaRoutes;
class WorkerCheckRoutes;
class NotificationRoutes;
class TimesheetRoutes;
struct RotaCall;

/// The office-staff member behind a verified session token.
struct StaffCaller
{
    QString orgUid;
    QString staffId;
    bool isAdmin = false;
    QString role;
};

/// Gives a freshly made organisation account its rota data: a unique organisation code, the seeded
/// administrator "admin" with a random one-time password, the document
/// organizations/{uid}/private/bootstrap {"seededAdminUsername", "seededAdminPassword"} and "orgCode" on
/// organizations/{uid}. Opens its own connections, so it is safe while a server runs over the folder.
/// Does nothing for an organisation that already has a code. Throws on a storage failure.
void seedOrganisation(const QString &dataDir, const QString &orgUid, int passwordIterations);

/// Deletes the rota data of a deleted organisation account from the data folder (nothing when the folder
/// holds no rota data). Opens its own connection. Throws AccountKept, deleting nothing, while the
/// organisation is under an organisation-wide legal hold; throws on a storage failure.
void removeOrganisation(const QString &dataDir, const QString &orgUid);

/// Seeds a new organisation of a running back end when a RotaServer serves it; a back end without the
/// rota routes keeps no rota data.
void seedIfServed(const LocalBackend &backend, const QString &orgUid, int passwordIterations);

class RotaServer
{
public:
    static constexpr qint64 sessionLifetimeSeconds = 12 * 3600;

    /// Registers the routes and the callable on `backend` (running or not). Keep this object for as long as
    /// `backend` serves: its routes call into it.
    RotaServer(LocalBackend &backend, int passwordIterations);
    ~RotaServer();
    RotaServer(const RotaServer &) = delete;
    RotaServer &operator=(const RotaServer &) = delete;

    /// The caller of a "/v1/ostrail/..." request from its "Authorization: Bearer <session token>": the
    /// signature and expiry hold and the account still exists, unlocked. None otherwise.
    std::optional<StaffCaller> verifySession(const HttpRequest &request);

    /// Where an office-staff member stands for a token issued under `generation`: gone (removed or
    /// deleted), locked, revoked (an admin set a new password since) or active.
    StaffStanding staffStanding(const QString &orgUid, const QString &staffId, qint64 generation);

    /// The tables, opened on first use on the calling thread (the record kinds' tables migrated).
    RotaStore &store();
    /// Makes the record store keep `kind` in this server's file; its table is migrated when the tables
    /// are opened (at once when they already are). The kind must outlive the server.
    void registerKind(const RecordKind &kind);

    int passwordIterations() const { return m_passwordIterations; }
    /// The back end's data folder (its own files and this server's).
    QString dataDir() const;
    /// Takes the seeded administrator's one-time password out of the organisation's bootstrap document
    /// (once it was changed or the account is gone). Throws on a storage failure.
    void forgetSeededPassword(const QString &orgUid);
    /// Merges `fields` (texts or numbers by key) into the document at `relativeName` below the documents root
    /// ("organizations/{uid}/employees/{id}"), keeping its other fields; nothing when there is no such
    /// document (false). Throws on a storage failure.
    bool mergeDocumentFields(const QString &relativeName, const nlohmann::ordered_json &fields);

    /// Every route the server answers (the access test walks it). Route families add theirs here.
    RouteTable &routes() { return m_routes; }

private:
    void addRoutes();
    HttpResponse handle(const HttpRequest &request);
    HttpResponse staffLogin(const HttpRequest &request);
    HttpResponse exchangeIdToken(const HttpRequest &request);
    TokenSigner &signer();
    /// What a verified session token says, read once per token.
    struct SessionClaims
    {
        QString orgUid, staffId;
        qint64 generation = 0;
        qint64 expires = 0; ///< seconds since the epoch
    };
    /// The claims of `token` when its signature holds and it is a session of this server; kept per token,
    /// so a token seen before costs a lookup.
    std::optional<SessionClaims> sessionClaims(const QByteArray &token);
    static constexpr qsizetype maxKeptSessions = 1024;
    std::mutex m_sessionsMutex;
    QHash<QByteArray, SessionClaims> m_sessions;
    nlohmann::ordered_json changeOwnPassword(const VerifiedToken &caller, const nlohmann::ordered_json &data);

    // What the back end's route and callable reach this server through: a call holds the lock for reading
    // while it runs, and the server going away takes it for writing and marks itself gone, so a request on
    // a handler thread never runs into a server being torn down.
    struct Liveness
    {
        QReadWriteLock lock{QReadWriteLock::Recursive};
        bool alive = true;
    };
    std::shared_ptr<Liveness> m_liveness = std::make_shared<Liveness>();

    LocalBackend &m_backend;
    int m_passwordIterations;
    /// Verified against when no account matches, so every refusal costs the same; made at the first sign-in
    /// rather than at the start, which is on the way to the window's first frame.
    const QString &dummyHash() const;
    mutable std::once_flag m_dummyOnce;
    mutable QString m_dummyHash;
    std::unique_ptr<RotaStore> m_store;
    std::unique_ptr<TokenSigner> m_signer;
    std::unique_ptr<OfficeStaffRoutes> m_officeStaff;
    std::unique_ptr<PeopleRoutes> m_people;
    std::unique_ptr<ShiftTypeRoutes> m_shiftTypes;
    std::unique_ptr<OrganisationRoutes> m_organisation;
    std::unique_ptr<SiteRoutes> m_sites;
    std::unique_ptr<CareRoutes> m_care;
    std::unique_ptr<LiveInRoutes> m_liveIn;
    std::unique_ptr<RotaRoutes> m_rota;
    std::unique_ptr<ShiftChangeRoutes> m_shiftChanges;
    std::unique_ptr<WorkerCheckRoutes> m_workerChecks;
    std::unique_ptr<NotificationRoutes> m_notifications;
    std::unique_ptr<TimesheetRoutes> m_timesheets;
    std::unique_ptr<SignInThrottle> m_throttle; ///< failed staff sign-ins per account (429 while paced)
    RouteTable m_routes;
    std::vector<const RecordKind *> m_kinds;
};

} // namespace rota
} // namespace backend
