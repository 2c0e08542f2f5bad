// The local back end: accounts, document database, file storage and callable functions on one loopback
// port over a data folder, speaking the public cloud REST protocols with emulator-style paths.
//
// Paths served (one port):
//   /identitytoolkit.googleapis.com/v1/accounts:{signInWithPassword|signInWithCustomToken|sendOobCode|lookup|delete}
//   /securetoken.googleapis.com/v1/token
//   /v1/projects/{project}/databases/(default)/documents...
//   /v0/b/{bucket}/o...
//   /{project}/us-central1/{function}
//
// For the rota server (server/rota/): register its routes with addRoute({"v1", "ostrail"}, handler); a
// handler gets the parsed request and returns the answer, on one of the frame's worker threads. verifyBearer() checks
// the "Authorization: Bearer <ID token>" of a request exactly as the cloud routes do (signature, issuer,
// audience, expiry, live enabled account, and for an office-staff token a member that is still there,
// unlocked and without a newer admin-set password, as setStaffCheck() answers) and gives the caller's
// uid and claims. mintCustomToken() issues
// the custom token of an office-staff sign-in: give the organisation account's uid and the staff claims
// ({"staffId": ..., "isAdmin": ...}); signing in with it yields ID tokens that carry those claims at the
// top level and the organisation's uid, so document paths stay the same. registerCallable() supplies
// functions that need rota data (e.g. "changeOwnPassword"). The rota server keeps its own tables in its own
// SQLite file below dataDir() and opens its own connection.
#pragma once

#include "server/cloud/backend_context.h"
#include "server/cloud/callable_functions.h"
#include "server/cloud/identity_service.h"
#include "server/core/http_frame.h"
#include "server/core/sign_in_throttle.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace backend {

struct BackendOptions
{
    QString dataDir;  ///< created when missing; holds backend.sqlite, token.key and storage/
    quint16 port = 0; ///< 0: any free port
    QString projectId = QStringLiteral("tavrin-local");
    /// The clock in microseconds since the epoch; the system clock when empty (tests inject one).
    std::function<qint64()> clock;
    /// PBKDF2 iterations for new password hashes.
    int passwordIterations = 310000;
    /// Handlers that may run at once; 0 lets the frame choose for the machine.
    int workers = 0;
    /// How failed sign-ins are paced, on the organisation accounts' door and the office staff's.
    SignInThrottle::Limits signInLimits;
};

/// The most a storage upload request may carry at the frame; the storage routes apply their own cap.
inline constexpr qint64 uploadCeilingBytes = 256 * 1024 * 1024;

/// One running back end. Connections are read and answered on the thread that calls start(); request
/// handlers run on the frame's worker threads, several at a time, each with its own database
/// connections. Routes and callables added to it must be thread-safe. The object stops listening, and
/// waits for running handlers, when stopped or destroyed; stop it before anything its routes call into
/// goes. BackendThread runs one on a thread of its own.
class LocalBackend final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocalBackend)

public:
    explicit LocalBackend(BackendOptions options, QObject *parent = nullptr);
    ~LocalBackend() override;

    /// Opens the data folder and listens on 127.0.0.1. False (with the reason in `error`) when the folder,
    /// the database or the port cannot be used. The same as listen() then open(), undone when either fails.
    bool start(QString *error = nullptr);
    /// The first half of start(): prepares the data folder and listens on 127.0.0.1, so port() is known,
    /// without opening the database. Requests that come before open() has finished wait for it (and get 503
    /// when it fails or the back end stops first). False with the reason when the folder or the port cannot
    /// be used.
    bool listen(QString *error = nullptr);
    /// Creates the data folder when missing and keeps it to its owner. False with the reason when it cannot.
    static bool prepareFolder(const QString &dataDir, QString *error = nullptr);
    /// listen() over a server that HttpFrame::listenAhead() made and moved to this thread, once prepareFolder()
    /// has prepared the data folder.
    bool listen(std::unique_ptr<QTcpServer> ahead, QString *error = nullptr);
    /// The second half of start(), after listen(): opens the database (running its migrations) and serves
    /// every route. False with the reason when the database cannot be used; the port then answers 503.
    bool open(QString *error = nullptr);
    /// Stops listening and closes the database; start() may be called again.
    void stop();
    bool isRunning() const;

    quint16 port() const;
    /// "http://127.0.0.1:{port}"
    QUrl baseUrl() const;
    QString projectId() const { return m_options.projectId; }
    /// "{project}.appspot.com", the bucket clients should use (any bucket name is served).
    QString defaultBucket() const { return m_options.projectId + QStringLiteral(".appspot.com"); }
    QString dataDir() const { return m_options.dataDir; }
    /// The back end's clock (the injected one, else the system's), in microseconds since the epoch.
    qint64 nowMicros() const;
    /// How failed sign-ins are paced (the options').
    SignInThrottle::Limits signInLimits() const { return m_options.signInLimits; }

    // --- seams for the rota server -------------------------------------------------------------------
    void addRoute(const QStringList &prefix, RouteHandler handler);
    /// The verified caller of a request, or none (no token, bad signature, expired, unknown or disabled
    /// account). Valid only while running.
    std::optional<VerifiedToken> verifyBearer(const HttpRequest &request) const;
    QString mintCustomToken(const QString &uid, const QVariantMap &claims) const;
    void registerCallable(const QString &name, CallableHandler handler);
    /// Tells the back end whether the office-staff member behind a token may still act; refresh,
    /// custom-token sign-in and every token check ask it for tokens with a "staffId" claim. Empty to stop.
    void setStaffCheck(StaffGate::Check check);

    // --- administration --------------------------------------------------------------------------------
    /// Makes an organisation account while running. Returns the uid; throws std::invalid_argument
    /// ("EMAIL_EXISTS", "INVALID_EMAIL", "WEAK_PASSWORD").
    QString createOrganisationAccount(const QString &email, const QString &password);
    void setAccountDisabled(const QString &uid, bool disabled);

    /// Routes a request without a socket (benchmarks).
    HttpResponse dispatch(const HttpRequest &request) const;

private:
    struct Parts;
    struct Opening;
    BackendOptions m_options;
    std::unique_ptr<HttpFrame> m_frame; ///< from listen() until stop()
    std::shared_ptr<Opening> m_opening; ///< what requests that come before open() wait on
    std::unique_ptr<Parts> m_parts;     ///< once open
    std::vector<std::pair<QStringList, RouteHandler>> m_extraRoutes;
    std::vector<std::pair<QString, CallableHandler>> m_extraCallables;
    std::unique_ptr<StaffGate> m_staffGate = std::make_unique<StaffGate>();
};

/// Outcome of createOrganisation().
struct CreateOrgResult
{
    bool ok = false;
    QString uid;
    QString error; ///< "EMAIL_EXISTS", "INVALID_EMAIL", "WEAK_PASSWORD" or a storage failure
};

/// Makes an organisation account (e-mail and password) in the data folder without starting a server; safe
/// while a server runs over the same folder. The password is hashed, never stored or logged.
CreateOrgResult createOrganisation(const QString &dataDir, const QString &email, const QString &password,
                                   int passwordIterations = BackendOptions().passwordIterations);

/// Gives the organisation account of `email` a new password in the data folder (the local back end sends
/// no mail, so this stands in for the e-mailed reset); its earlier sign-ins end. `error` of the result:
/// "EMAIL_NOT_FOUND", "WEAK_PASSWORD" or a storage failure; `uid` names the account.
CreateOrgResult setOrganisationPassword(const QString &dataDir, const QString &email, const QString &password,
                                        int passwordIterations = BackendOptions().passwordIterations);

} // namespace backend
