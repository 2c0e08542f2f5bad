#include "server/local_backend.h"

#include "server/cloud/account_store.h"
#include "server/cloud/backend_context.h"
#include "server/cloud/document_store.h"
#include "server/cloud/firestore_routes.h"
#include "server/cloud/storage_routes.h"
#include "server/core/backend_schema.h"
#include "server/core/rfc3339.h"
#include "server/core/sql_database.h"
#include "server/core/token_signer.h"
#include "server/rota/rota_server.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTcpServer>

#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace backend {

namespace {

Q_LOGGING_CATEGORY(lcBackend, "tavrin.backend")

QString backendDatabasePath(const QString &dataDir)
{
    return QDir(dataDir).filePath(QStringLiteral("backend.sqlite"));
}

QString backendKeyPath(const QString &dataDir)
{
    return QDir(dataDir).filePath(QStringLiteral("token.key"));
}

void backendPrepareFolder(const QString &dataDir)
{
    if (dataDir.isEmpty())
        throw std::runtime_error("no data folder given");
    if (!QDir().mkpath(dataDir))
        throw std::runtime_error("cannot create the data folder");
    QFile::setPermissions(dataDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace

struct LocalBackend::Parts
{
    explicit Parts(const BackendOptions &options)
        : db(backendDatabasePath(options.dataDir), QStringLiteral("cloud"), backendMigrations())
        , signer(backendKeyPath(options.dataDir))
        , accounts(db)
        , documents(db,
                    QStringLiteral("projects/") + options.projectId + QStringLiteral("/databases/(default)/documents"))
        , identity(context)
        , firestore(context, identity)
        , storage(context, identity)
        , functions(context, identity)
    {
        context.projectId = options.projectId;
        context.dataDir = options.dataDir;
        context.nowMicros = options.clock ? options.clock : std::function<qint64()>(systemMicros);
        context.passwordIterations = options.passwordIterations;
        context.signInLimits = options.signInLimits;
        context.db = &db;
        context.signer = &signer;
        context.accounts = &accounts;
        context.documents = &documents;
    }

    SqlDatabase db;
    TokenSigner signer;
    AccountStore accounts;
    DocumentStore documents;
    BackendContext context;
    IdentityService identity;
    FirestoreRoutes firestore;
    StorageRoutes storage;
    CallableFunctions functions;
};

/// Whether the database is open yet: requests that come while it opens wait here.
struct LocalBackend::Opening
{
    enum class State { opening, open, failed };

    /// Waits until the database is open or will not be; true when it is open, else `why` says what failed.
    bool wait(std::string *why)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return state != State::opening; });
        if (why)
            *why = failure;
        return state == State::open;
    }
    void settle(State to, std::string why = {})
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            if (state != State::opening)
                return; // the first answer stands: a stop after a failed open keeps its reason
            state = to;
            failure = std::move(why);
        }
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    State state = State::opening;
    std::string failure; ///< why the database could not be opened, for the requests that waited
};

LocalBackend::LocalBackend(BackendOptions options, QObject *parent) : QObject(parent), m_options(std::move(options)) {}

LocalBackend::~LocalBackend()
{
    stop();
}

bool LocalBackend::start(QString *error)
{
    if (m_parts)
        return true;
    if (!listen(error))
        return false;
    if (open(error))
        return true;
    stop();
    return false;
}

bool LocalBackend::prepareFolder(const QString &dataDir, QString *error)
{
    try {
        backendPrepareFolder(dataDir);
        return true;
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }
}

bool LocalBackend::listen(QString *error)
{
    return listen(nullptr, error);
}

bool LocalBackend::listen(std::unique_ptr<QTcpServer> ahead, QString *error)
{
    if (m_frame)
        return true;
    try {
        // A port opened ahead comes from BackendThread, which prepared the folder before opening it.
        if (!ahead)
            backendPrepareFolder(m_options.dataDir);
        auto frame = std::make_unique<HttpFrame>();
        auto opening = std::make_shared<Opening>();
        // Until the database is open every request comes here (the only route), waits, and then goes to
        // its own route. It may carry as much as any route accepts; its own route's limits apply after.
        RouteLimits waitingLimits;
        waitingLimits.maxBodyBytes = uploadCeilingBytes;
        frame->addRoute(
            {},
            [opening, target = frame.get()](const HttpRequest &request) {
                std::string why;
                if (!opening->wait(&why)) // the reason the start used to stop on is what a person signing in reads
                    return HttpResponse::error(503, "UNAVAILABLE",
                                               why.empty() ? QStringLiteral("The local back end is not available.")
                                                           : QStringLiteral("The local back end could not start: ")
                                                                 + QString::fromStdString(why));
                return target->dispatch(request);
            },
            waitingLimits);
        if (m_options.workers > 0)
            frame->setWorkerCount(m_options.workers);
        if ((ahead ? frame->adopt(std::move(ahead)) : frame->listenLoopback(m_options.port)) == 0)
            throw std::runtime_error("cannot listen on the loopback port");
        m_frame = std::move(frame);
        m_opening = std::move(opening);
        qCInfo(lcBackend) << "local back end listening on port" << port();
        return true;
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        qCWarning(lcBackend) << "local back end did not start:" << e.what();
        return false;
    }
}

bool LocalBackend::open(QString *error)
{
    if (m_parts)
        return true;
    if (!m_frame) {
        if (error)
            *error = QStringLiteral("the local back end is not listening");
        return false;
    }
    try {
        auto parts = std::make_unique<Parts>(m_options);
        parts->context.staffGate = m_staffGate.get();
        Parts *p = parts.get();
        HttpFrame &frame = *m_frame;
        p->context.accountDeleted = [dataDir = m_options.dataDir](const QString &uid) {
            rota::removeOrganisation(dataDir, uid);
        };
        for (const auto &[name, handler] : m_extraCallables)
            p->functions.registerFunction(name, handler);
        // Files an interrupted upload or delete left behind go before the first request.
        p->storage.sweep();
        // In place before any route reaches it (the routes' lock orders the two for the workers).
        m_parts = std::move(parts);
        frame.addRoute({QStringLiteral("identitytoolkit.googleapis.com"), QStringLiteral("v1")},
                       [p](const HttpRequest &r) { return p->identity.handleAccounts(r); });
        frame.addRoute({QStringLiteral("securetoken.googleapis.com"), QStringLiteral("v1"), QStringLiteral("token")},
                       [p](const HttpRequest &r) { return p->identity.handleToken(r); });
        // A document may nest 20 maps or arrays; in the wire form each takes three JSON levels (value,
        // mapValue, fields), inside a commit's five, so document bodies may go a little deeper.
        RouteLimits documentLimits;
        documentLimits.maxJsonDepth = 80;
        frame.addRoute(
            {QStringLiteral("v1"), QStringLiteral("projects")},
            [p](const HttpRequest &r) { return p->firestore.handle(r); }, documentLimits);
        // Uploads keep the storage routes' own cap; the frame only stops unbounded buffering.
        RouteLimits storageLimits;
        storageLimits.maxBodyBytes = uploadCeilingBytes;
        frame.addRoute(
            {QStringLiteral("v0"), QStringLiteral("b")}, [p](const HttpRequest &r) { return p->storage.handle(r); },
            storageLimits);
        frame.addRoute({m_options.projectId, QStringLiteral("us-central1")},
                       [p](const HttpRequest &r) { return p->functions.handle(r); });
        for (const auto &[prefix, handler] : m_extraRoutes)
            frame.addRoute(prefix, handler);
        // The write-ahead log goes back into the file off the request path, once a second.
        p->db.setBackgroundCheckpoints(true);
        frame.addHousekeeping(1000, [p] { p->db.checkpoint(); });
        // Requests that match no route get the frame's own answer again, and those that waited go on.
        frame.removeRoute({});
        m_opening->settle(Opening::State::open);
        qCInfo(lcBackend) << "local back end open over" << m_options.dataDir;
        return true;
    } catch (const std::exception &e) {
        m_opening->settle(Opening::State::failed, e.what());
        if (error)
            *error = QString::fromUtf8(e.what());
        qCWarning(lcBackend) << "local back end could not open its data:" << e.what();
        return false;
    }
}

qint64 LocalBackend::nowMicros() const
{
    return m_options.clock ? m_options.clock() : systemMicros();
}

void LocalBackend::stop()
{
    if (m_opening)
        m_opening->settle(Opening::State::failed); // requests still waiting for the database give up
    if (m_frame)
        m_frame->stopServing(); // no handler runs while the parts go
    m_frame.reset();
    m_parts.reset();
    m_opening.reset();
}

bool LocalBackend::isRunning() const
{
    return m_parts != nullptr;
}

quint16 LocalBackend::port() const
{
    if (!m_frame)
        return 0;
    const QList<quint16> ports = m_frame->serverPorts();
    return ports.isEmpty() ? 0 : ports.first();
}

QUrl LocalBackend::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port()));
}

void LocalBackend::addRoute(const QStringList &prefix, RouteHandler handler)
{
    m_extraRoutes.emplace_back(prefix, handler);
    if (m_parts)
        m_frame->addRoute(prefix, std::move(handler));
}

std::optional<VerifiedToken> LocalBackend::verifyBearer(const HttpRequest &request) const
{
    if (!m_parts)
        return std::nullopt;
    VerifiedToken caller;
    if (m_parts->identity.verifyRequest(request, &caller) != TokenCheck::Ok)
        return std::nullopt;
    return caller;
}

QString LocalBackend::mintCustomToken(const QString &uid, const QVariantMap &claims) const
{
    if (!m_parts)
        throw std::logic_error("the local back end is not running");
    return m_parts->identity.mintCustomToken(uid, claims);
}

void LocalBackend::setStaffCheck(StaffGate::Check check)
{
    m_staffGate->set(std::move(check));
}

void LocalBackend::registerCallable(const QString &name, CallableHandler handler)
{
    m_extraCallables.emplace_back(name, handler);
    if (m_parts)
        m_parts->functions.registerFunction(name, std::move(handler));
}

QString LocalBackend::createOrganisationAccount(const QString &email, const QString &password)
{
    if (!m_parts)
        throw std::logic_error("the local back end is not running");
    const QString uid = m_parts->identity.createPasswordAccount(email, password);
    rota::seedIfServed(*this, uid, m_options.passwordIterations);
    return uid;
}

void LocalBackend::setAccountDisabled(const QString &uid, bool disabled)
{
    if (!m_parts)
        throw std::logic_error("the local back end is not running");
    m_parts->accounts.setDisabled(uid, disabled);
}

HttpResponse LocalBackend::dispatch(const HttpRequest &request) const
{
    if (!m_parts)
        return HttpResponse::empty(503);
    return m_frame->dispatch(request);
}

CreateOrgResult createOrganisation(const QString &dataDir, const QString &email, const QString &password,
                                   int passwordIterations)
{
    CreateOrgResult result;
    try {
        backendPrepareFolder(dataDir);
        SqlDatabase db(backendDatabasePath(dataDir), QStringLiteral("create-org"), backendMigrations());
        TokenSigner signer(backendKeyPath(dataDir)); // the first run makes the key file
        AccountStore accounts(db);
        BackendContext context;
        context.nowMicros = systemMicros;
        context.passwordIterations = passwordIterations;
        context.db = &db;
        context.signer = &signer;
        context.accounts = &accounts;
        IdentityService identity(context);
        result.uid = identity.createPasswordAccount(email, password);
        rota::seedOrganisation(dataDir, result.uid, passwordIterations);
        result.ok = true;
    } catch (const std::invalid_argument &e) {
        result.error = QString::fromUtf8(e.what());
    } catch (const std::exception &e) {
        result.error = QString::fromUtf8(e.what());
    }
    return result;
}

CreateOrgResult setOrganisationPassword(const QString &dataDir, const QString &email, const QString &password,
                                        int passwordIterations)
{
    CreateOrgResult result;
    try {
        if (password.size() < 6)
            throw std::invalid_argument("WEAK_PASSWORD");
        backendPrepareFolder(dataDir);
        SqlDatabase db(backendDatabasePath(dataDir), QStringLiteral("set-password"), backendMigrations());
        AccountStore accounts(db);
        const std::optional<Account> account = accounts.byEmail(email);
        if (!account || account->passwordHash.isEmpty())
            throw std::invalid_argument("EMAIL_NOT_FOUND");
        accounts.setPassword(account->uid, password, passwordIterations, systemMicros() / 1000);
        result.uid = account->uid;
        result.ok = true;
    } catch (const std::exception &e) {
        result.error = QString::fromUtf8(e.what());
    }
    return result;
}

} // namespace backend
