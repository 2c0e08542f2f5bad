#include "server/core/sql_database.h"

#include <QAtomicInteger>
#include <QFile>
#include <QSqlError>
#include <QThread>

namespace backend {

namespace {

QString sqlConnectionName(const QString &tag)
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("tavrin-backend-%1-%2-%3")
        .arg(tag)
        .arg(quintptr(QThread::currentThreadId()))
        .arg(counter.fetchAndAddRelaxed(1));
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

} // namespace

SqlDatabase::SqlDatabase(const QString &filePath, const QString &connectionTag,
                         const std::vector<Migration> &migrations)
    : m_connectionName(sqlConnectionName(connectionTag))
{
    sqlPrepareFile(filePath);
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_db.setDatabaseName(filePath);
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!m_db.open()) {
        const QString why = m_db.lastError().text();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
        throw SqlError("cannot open the database: " + why.toStdString());
    }
    // Deleted and overwritten content is zeroed, so a spent one-time password or a removed account does
    // not linger in free pages of the file.
    exec(QStringLiteral("PRAGMA secure_delete=ON"));
    exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    exec(QStringLiteral("PRAGMA foreign_keys=ON"));
    migrate(migrations);
    sqlTightenCompanions(filePath);
}

SqlDatabase::~SqlDatabase()
{
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlQuery SqlDatabase::exec(const QString &sql, const QVariantList &values)
{
    QSqlQuery query(m_db);
    if (!query.prepare(sql))
        throw SqlError("cannot prepare a statement: " + query.lastError().text().toStdString());
    for (const QVariant &v : values)
        query.addBindValue(v);
    if (!query.exec())
        throw SqlError("a statement failed: " + query.lastError().text().toStdString());
    return query;
}

void SqlDatabase::transaction(const std::function<void()> &work)
{
    if (m_depth > 0) {
        ++m_depth;
        try {
            work();
        } catch (...) {
            --m_depth;
            throw;
        }
        --m_depth;
        return;
    }
    if (!m_db.transaction())
        throw SqlError("cannot begin a transaction: " + m_db.lastError().text().toStdString());
    m_depth = 1;
    try {
        work();
    } catch (...) {
        m_depth = 0;
        m_db.rollback();
        throw;
    }
    m_depth = 0;
    if (!m_db.commit()) {
        const QString why = m_db.lastError().text();
        m_db.rollback();
        throw SqlError("cannot commit a transaction: " + why.toStdString());
    }
}

int SqlDatabase::schemaVersion()
{
    QSqlQuery q = exec(QStringLiteral("PRAGMA user_version"));
    return q.next() ? q.value(0).toInt() : 0;
}

void SqlDatabase::migrate(const std::vector<Migration> &migrations)
{
    const int current = schemaVersion();
    for (const Migration &m : migrations) {
        if (m.version <= current)
            continue;
        transaction([&] {
            for (const QString &statement : m.statements)
                exec(statement);
            // PRAGMA takes no bound parameters; the version is our own constant.
            exec(QStringLiteral("PRAGMA user_version=%1").arg(m.version));
        });
    }
}

} // namespace backend
