// One SQLite file used from many threads at once: every thread on a connection of its own, transactions
// that read before they write never lose an update or fail on a busy file, and two objects over the same
// file share one write lock.
#include "server/core/sql_database.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {
namespace TAVRIN_UNIT {

const std::vector<backend::Migration> &sqlThreadMigrations()
{
    static const std::vector<backend::Migration> migrations = {
        {1,
         {QStringLiteral("CREATE TABLE counters (name TEXT PRIMARY KEY, value INTEGER NOT NULL)"),
          QStringLiteral("INSERT INTO counters VALUES ('a', 0)")}}};
    return migrations;
}

TEST(SqlDatabaseThreads, ReadThenWriteTransactionsFromManyThreadsLoseNothing)
{
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("t.sqlite"));
    backend::SqlDatabase db(file, QStringLiteral("test"), sqlThreadMigrations());
    backend::SqlDatabase other(file, QStringLiteral("test-other"), sqlThreadMigrations()); // as a second store would
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    constexpr int perThread = 100;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            backend::SqlDatabase &mine = t % 2 ? db : other;
            for (int i = 0; i < perThread; ++i) {
                try {
                    mine.transaction([&] {
                        QSqlQuery q = mine.exec(QStringLiteral("SELECT value FROM counters WHERE name = 'a'"));
                        const qint64 value = q.next() ? q.value(0).toLongLong() : -1;
                        q.finish();
                        mine.exec(QStringLiteral("UPDATE counters SET value = ? WHERE name = 'a'"), {value + 1});
                    });
                    // and a plain read between, which never waits for the writers
                    mine.exec(QStringLiteral("SELECT COUNT(*) FROM counters"));
                } catch (const std::exception &) {
                    ++failures;
                }
            }
        });
    }
    for (std::thread &th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
    QSqlQuery q = db.exec(QStringLiteral("SELECT value FROM counters WHERE name = 'a'"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 8 * perThread);
    q.finish();
    db.checkpoint(); // takes no write lock, waits for nobody
}

} // namespace TAVRIN_UNIT
} // namespace
