// One SQLite file of the back end: a connection per thread, WAL mode, numbered migrations and
// transactions that roll back on any failure. The file and its WAL are the owner's alone (0600) and
// deleted content is zeroed (secure_delete).
#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>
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

/// One SQLite file, usable from any thread: each thread that touches it gets a connection of its own
/// (opened on first use, closed when this object goes), so readers never wait for each other. Writes
/// are serialised per file within the process (one writer at a time, others wait up to the busy
/// time-out), and every transaction takes the write lock up front (BEGIN IMMEDIATE), so a transaction
/// that reads before it writes never fails on a snapshot another writer moved on. Every statement binds
/// its values; none is built from outside text. Destroy it only once no other thread uses it.
class SqlDatabase
{
public:
    /// Opens (creating) the file, switches to WAL and applies the migrations not yet applied, all in
    /// one transaction. Throws SqlError when the file cannot be opened or a migration fails.
    SqlDatabase(const QString &filePath, const QString &connectionTag, const std::vector<Migration> &migrations);
    ~SqlDatabase();
    SqlDatabase(const SqlDatabase &) = delete;
    SqlDatabase &operator=(const SqlDatabase &) = delete;

    /// Prepares `sql`, binds `values` in order and executes it on the calling thread's connection.
    /// Throws SqlError on failure.
    QSqlQuery exec(const QString &sql, const QVariantList &values = {});

    /// Like exec, for statements run often: the statement stays prepared on the calling thread's connection
    /// for the next call with the same text (at most maxCachedStatements are kept). `read` gets the executed
    /// query to read its rows; the statement is reset when `read` returns, so it holds no read snapshot
    /// afterwards. A call made while the same text is being read (from inside `read`) prepares it afresh.
    /// Throws SqlError on failure.
    void execCached(const QString &sql, const QVariantList &values = {},
                    const std::function<void(QSqlQuery &)> &read = {});
    static constexpr int maxCachedStatements = 64;

    /// Runs `work` inside one transaction: commits when it returns, rolls back and rethrows when it throws.
    /// Nested calls on the same thread join the outer transaction.
    void transaction(const std::function<void()> &work);

    int schemaVersion();

    /// Whether the calling thread's connection is inside a transaction (work it does now may still be
    /// rolled back).
    bool inTransaction();

    /// When on, commits no longer copy the write-ahead log back into the file now and then (which
    /// stalls the committing request for the copy and its sync); call checkpoint() off the request path
    /// instead. Set it before other threads use the database.
    void setBackgroundCheckpoints(bool on);
    /// Copies what it can of the write-ahead log into the file without waiting for anyone.
    void checkpoint();
    /// The calling thread's connection.
    QSqlDatabase &handle();

    /// How long a writer waits for another (and SQLite for another process), in milliseconds.
    static constexpr int busyTimeoutMs = 5000;

private:
    struct Connection;
    struct WriteLock;
    Connection &connection();
    /// Executes a prepared `query` on `c`, under the write lock when it may write (`onlyReads` false)
    /// outside a transaction.
    void run(Connection &c, QSqlQuery &query, bool onlyReads);
    void migrate(const std::vector<Migration> &migrations);

    QString m_filePath;
    QString m_tag;
    std::shared_ptr<WriteLock> m_writeLock; ///< shared by every SqlDatabase over the same file
    std::atomic<bool> m_backgroundCheckpoints{false};
    std::mutex m_connectionsMutex;
    std::unordered_map<std::thread::id, std::unique_ptr<Connection>> m_connections;
};

} // namespace backend
