// One SQLite file of the back end: a named connection per thread, WAL mode, numbered migrations and
// transactions that roll back on any failure. The file and its WAL are the owner's alone (0600) and
// deleted content is zeroed (secure_delete).
#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <stdexcept>
#include <vector>

namespace backend {

/// A failure of the SQL layer; the text names the statement's purpose, never bound values.
class SqlError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// One migration: its number (1, 2, 3 ...) and the statements that move the schema to it.
struct Migration
{
    int version;
    QStringList statements;
};

/// Owns one named connection to a SQLite file. Use it only on the thread that opened it; another thread
/// opens its own SqlDatabase over the same file. Every statement binds its values; none is built from
/// outside text.
class SqlDatabase
{
public:
    /// Opens (creating) the file, switches to WAL and applies the migrations not yet applied, each in its
    /// own transaction. Throws SqlError when the file cannot be opened or a migration fails.
    SqlDatabase(const QString &filePath, const QString &connectionTag, const std::vector<Migration> &migrations);
    ~SqlDatabase();
    SqlDatabase(const SqlDatabase &) = delete;
    SqlDatabase &operator=(const SqlDatabase &) = delete;

    /// Prepares `sql`, binds `values` in order and executes it. Throws SqlError on failure.
    QSqlQuery exec(const QString &sql, const QVariantList &values = {});

    /// Runs `work` inside one transaction: commits when it returns, rolls back and rethrows when it throws.
    /// Nested calls join the outer transaction.
    void transaction(const std::function<void()> &work);

    int schemaVersion();
    QSqlDatabase &handle() { return m_db; }

private:
    void migrate(const std::vector<Migration> &migrations);

    QString m_connectionName;
    QSqlDatabase m_db;
    int m_depth = 0;
};

} // namespace backend
