#include "server/core/sql_database.h"

#include <QAtomicInteger>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>

#include <algorithm>
#include <chrono>
#include <map>

namespace backend {

/// The write lock of one file. Recursive, so a thread that holds it may open another connection to the
/// same file and write there without waiting for itself.
struct SqlDatabase::WriteLock
{
    std::recursive_timed_mutex mutex;
};

struct SqlDatabase::Connection
{
    struct Statement
    {
        std::unique_ptr<QSqlQuery> query;
        bool onlyReads = false;
        bool reading = false; ///< handed to a reader right now
    };

    QString name;
    QSqlDatabase db;
    int depth = 0; ///< transaction nesting on this thread
    /// Prepared statements by their text, kept for execCached.
    std::unordered_map<QString, Statement> statements;
};

namespace {

QString sqlConnectionName(const QString &tag)
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("tavrin-backend-%1-%2").arg(tag).arg(counter.fetchAndAddRelaxed(1));
}

constexpr QFileDevice::Permissions kSqlOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The database is the owner's alone. SQLite gives the WAL and shared-memory files the main file's mode,
// so the main file is made (or tightened) to owner-only before SQLite opens it.
void sqlPrepareFile(const QString &filePath)
{
    if (QFile::exists(filePath)) {
        QFile::setPermissions(filePath, kSqlOwnerOnly);
        return;
    }
    QFile file(filePath);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kSqlOwnerOnly))
        file.close(); // an empty file is an empty database
}

void sqlTightenCompanions(const QString &filePath)
{
    for (const char *suffix : {"-wal", "-shm", "-journal"}) {
        const QString companion = filePath + QLatin1String(suffix);
        if (QFile::exists(companion))
            QFile::setPermissions(companion, kSqlOwnerOnly);
    }
}

// Statements that only read take no write lock outside a transaction.
bool sqlOnlyReads(const QString &sql)
{
    const QString head = sql.trimmed().left(8).toUpper();
    return head.startsWith(QLatin1String("SELECT")) || head.startsWith(QLatin1String("WITH"))
           || head.startsWith(QLatin1String("EXPLAIN"));
}

class SqlHeldLock
{
public:
    explicit SqlHeldLock(std::recursive_timed_mutex &mutex) : m_mutex(mutex)
    {
        if (!m_mutex.try_lock_for(std::chrono::milliseconds(SqlDatabase::busyTimeoutMs)))
            throw SqlError("the database stayed busy");
    }
    ~SqlHeldLock() { m_mutex.unlock(); }
    SqlHeldLock(const SqlHeldLock &) = delete;
    SqlHeldLock &operator=(const SqlHeldLock &) = delete;

private:
    std::recursive_timed_mutex &m_mutex;
};

} // namespace

SqlDatabase::SqlDatabase(const QString &filePath, const QString &connectionTag,
                         const std::vector<Migration> &migrations)
    : m_filePath(filePath)
    , m_tag(connectionTag)
{
    sqlPrepareFile(filePath);
    {
        // One lock per file for the whole process, found by the file's absolute path.
        static std::mutex registryMutex;
        static std::map<QString, std::weak_ptr<WriteLock>> registry;
        const QString key = QFileInfo(filePath).absoluteFilePath();
        const std::lock_guard<std::mutex> guard(registryMutex);
        for (auto it = registry.begin(); it != registry.end();)
            it = it->second.expired() ? registry.erase(it) : std::next(it);
        std::weak_ptr<WriteLock> &slot = registry[key];
        m_writeLock = slot.lock();
        if (!m_writeLock) {
            m_writeLock = std::make_shared<WriteLock>();
            slot = m_writeLock;
        }
    }
    connection(); // opens the file now, so a bad path fails here
    migrate(migrations);
    sqlTightenCompanions(filePath);
}

SqlDatabase::~SqlDatabase()
{
    const std::lock_guard<std::mutex> guard(m_connectionsMutex);
    for (auto &[thread, c] : m_connections) {
        c->statements.clear(); // statements go before their connection
        c->db.close();
        c->db = QSqlDatabase();
        QSqlDatabase::removeDatabase(c->name);
    }
    m_connections.clear();
}

SqlDatabase::Connection &SqlDatabase::connection()
{
    const std::thread::id self = std::this_thread::get_id();
    {
        const std::lock_guard<std::mutex> guard(m_connectionsMutex);
        const auto it = m_connections.find(self);
        if (it != m_connections.end())
            return *it->second;
    }
    auto c = std::make_unique<Connection>();
    c->name = sqlConnectionName(m_tag);
    c->db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), c->name);
    c->db.setDatabaseName(m_filePath);
    c->db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    if (!c->db.open()) {
        const QString why = c->db.lastError().text();
        c->db = QSqlDatabase();
        QSqlDatabase::removeDatabase(c->name);
        throw SqlError("cannot open the database: " + why.toStdString());
    }
    Connection *opened = c.get();
    {
        const std::lock_guard<std::mutex> guard(m_connectionsMutex);
        m_connections.emplace(self, std::move(c));
    }
    // Settings that hold per connection. Deleted and overwritten content is zeroed, so a spent one-time
    // password or a removed account does not linger in free pages of the file.
    exec(QStringLiteral("PRAGMA secure_delete=ON"));
    exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    exec(QStringLiteral("PRAGMA foreign_keys=ON"));
    if (m_backgroundCheckpoints)
        exec(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
    return *opened;
}

QSqlDatabase &SqlDatabase::handle()
{
    return connection().db;
}

void SqlDatabase::run(Connection &c, QSqlQuery &query, bool onlyReads)
{
    bool ok = false;
    if (c.depth > 0 || onlyReads) {
        ok = query.exec();
    } else {
        const SqlHeldLock lock(m_writeLock->mutex);
        ok = query.exec();
    }
    if (!ok)
        throw SqlError("a statement failed: " + query.lastError().text().toStdString());
}

QSqlQuery SqlDatabase::exec(const QString &sql, const QVariantList &values)
{
    Connection &c = connection();
    QSqlQuery query(c.db);
    // Rows are read once, front to back: the driver need not keep them for going back.
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw SqlError("cannot prepare a statement: " + query.lastError().text().toStdString());
    for (const QVariant &v : values)
        query.addBindValue(v);
    run(c, query, sqlOnlyReads(sql));
    return query;
}

void SqlDatabase::execCached(const QString &sql, const QVariantList &values,
                             const std::function<void(QSqlQuery &)> &read)
{
    Connection &c = connection();
    auto found = c.statements.find(sql);
    if (found != c.statements.end() && found->second.reading) {
        // The same text is being read further out: this call gets a statement of its own.
        QSqlQuery query = exec(sql, values);
        if (read)
            read(query);
        return;
    }
    if (found == c.statements.end()) {
        if (c.statements.size() >= size_t(maxCachedStatements))
            // A bound on what is kept: the ones not being read right now go.
            std::erase_if(c.statements, [](const auto &entry) { return !entry.second.reading; });
        auto query = std::make_unique<QSqlQuery>(c.db);
        query->setForwardOnly(true);
        if (!query->prepare(sql))
            throw SqlError("cannot prepare a statement: " + query->lastError().text().toStdString());
        found = c.statements.emplace(sql, Connection::Statement{std::move(query), sqlOnlyReads(sql), false}).first;
    }
    Connection::Statement &statement = found->second;
    QSqlQuery &query = *statement.query;
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    // Reset however this ends, so the statement keeps no rows (and no snapshot) between calls.
    struct Reset
    {
        Connection::Statement &statement;
        ~Reset()
        {
            statement.reading = false;
            statement.query->finish();
        }
    } reset{statement};
    statement.reading = true;
    run(c, query, statement.onlyReads);
    if (read)
        read(query);
}

void SqlDatabase::transaction(const std::function<void()> &work)
{
    Connection &c = connection();
    if (c.depth > 0) {
        ++c.depth;
        try {
            work();
        } catch (...) {
            --c.depth;
            throw;
        }
        --c.depth;
        return;
    }
    const SqlHeldLock lock(m_writeLock->mutex);
    // Begin and commit are kept prepared, as every write runs them; with the depth already set, neither takes
    // the lock again.
    c.depth = 1;
    try {
        execCached(QStringLiteral("BEGIN IMMEDIATE"));
    } catch (const SqlError &e) {
        c.depth = 0;
        throw SqlError(std::string("cannot begin a transaction: ") + e.what());
    }
    try {
        work();
    } catch (...) {
        c.depth = 0;
        c.db.rollback();
        throw;
    }
    try {
        execCached(QStringLiteral("COMMIT"));
    } catch (const SqlError &e) {
        c.depth = 0;
        c.db.rollback();
        throw SqlError(std::string("cannot commit a transaction: ") + e.what());
    }
    c.depth = 0;
}

void SqlDatabase::setBackgroundCheckpoints(bool on)
{
    m_backgroundCheckpoints = on;
    // The connections open now follow on their next use of this flag; only this thread's is set here,
    // as a connection is only ever used by its own thread.
    exec(on ? QStringLiteral("PRAGMA wal_autocheckpoint=0") : QStringLiteral("PRAGMA wal_autocheckpoint=1000"));
}

void SqlDatabase::checkpoint()
{
    // PASSIVE copies what it can without waiting for readers or writers, so it takes no write lock.
    QSqlQuery query(connection().db);
    if (!query.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)")))
        throw SqlError("a checkpoint failed: " + query.lastError().text().toStdString());
}

bool SqlDatabase::inTransaction()
{
    return connection().depth > 0;
}

int SqlDatabase::schemaVersion()
{
    QSqlQuery q = exec(QStringLiteral("PRAGMA user_version"));
    return q.next() ? q.value(0).toInt() : 0;
}

void SqlDatabase::migrate(const std::vector<Migration> &migrations)
{
    const int seen = schemaVersion();
    if (std::none_of(migrations.begin(), migrations.end(), [seen](const Migration &m) { return m.version > seen; }))
        return; // up to date: no write lock taken, so a connection may open inside another's transaction
    transaction([&] {
        // Read inside the write lock: another connection may be migrating the same file right now.
        const int current = schemaVersion();
        for (const Migration &m : migrations) {
            if (m.version <= current)
                continue;
            for (const QString &statement : m.statements)
                exec(statement);
            // PRAGMA takes no bound parameters; the version is our own constant.
            exec(QStringLiteral("PRAGMA user_version=%1").arg(m.version));
        }
    });
}

} // namespace backend
