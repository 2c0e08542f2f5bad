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
    HttpFrame frame;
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
    try {
        backendPrepareFolder(m_options.dataDir);
        auto parts = std::make_unique<Parts>(m_options);
        parts->context.staffGate = m_staffGate.get();
        Parts *p = parts.get();
        p->context.accountDeleted = [dataDir = m_options.dataDir](const QString &uid) {
            rota::removeOrganisation(dataDir, uid);
        };
        p->frame.addRoute({QStringLiteral("identitytoolkit.googleapis.com"), QStringLiteral("v1")},
                          [p](const HttpRequest &r) { return p->identity.handleAccounts(r); });
        p->frame.addRoute({QStringLiteral("securetoken.googleapis.com"), QStringLiteral("v1"), QStringLiteral("token")},
                          [p](const HttpRequest &r) { return p->identity.handleToken(r); });
        // A document may nest 20 maps or arrays; in the wire form each takes three JSON levels (value,
        // mapValue, fields), inside a commit's five, so document bodies may go a little deeper.
        RouteLimits documentLimits;
        documentLimits.maxJsonDepth = 80;
        p->frame.addRoute(
            {QStringLiteral("v1"), QStringLiteral("projects")},
            [p](const HttpRequest &r) { return p->firestore.handle(r); }, documentLimits);
        // Uploads keep the storage routes' own cap; the frame only stops unbounded buffering.
        RouteLimits storageLimits;
        storageLimits.maxBodyBytes = uploadCeilingBytes;
        p->frame.addRoute(
            {QStringLiteral("v0"), QStringLiteral("b")}, [p](const HttpRequest &r) { return p->storage.handle(r); },
            storageLimits);
        p->frame.addRoute({m_options.projectId, QStringLiteral("us-central1")},
                          [p](const HttpRequest &r) { return p->functions.handle(r); });
        for (const auto &[prefix, handler] : m_extraRoutes)
            p->frame.addRoute(prefix, handler);
        for (const auto &[name, handler] : m_extraCallables)
            p->functions.registerFunction(name, handler);
        // Files an interrupted upload or delete left behind go before the first request.
        p->storage.sweep();
        // The write-ahead log goes back into the file off the request path, once a second.
        p->db.setBackgroundCheckpoints(true);
        p->frame.addHousekeeping(1000, [p] { p->db.checkpoint(); });
        if (m_options.workers > 0)
            p->frame.setWorkerCount(m_options.workers);
        if (p->frame.listenLoopback(m_options.port) == 0)
            throw std::runtime_error("cannot listen on the loopback port");
        m_parts = std::move(parts);
        qCInfo(lcBackend) << "local back end listening on port" << port();
        return true;
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        qCWarning(lcBackend) << "local back end did not start:" << e.what();
        return false;
    }
}

qint64 LocalBackend::nowMicros() const
{
    return m_options.clock ? m_options.clock() : systemMicros();
}

void LocalBackend::stop()
{
    if (m_parts)
        m_parts->frame.stopServing(); // no handler runs while the parts go
    m_parts.reset();
}

bool LocalBackend::isRunning() const
{
    return m_parts != nullptr;
}

quint16 LocalBackend::port() const
{
    if (!m_parts)
        return 0;
    const QList<quint16> ports = m_parts->frame.serverPorts();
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
        m_parts->frame.addRoute(prefix, std::move(handler));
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
    return m_parts->frame.dispatch(request);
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
