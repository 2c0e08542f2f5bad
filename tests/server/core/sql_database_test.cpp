// The database files at rest: owner-only modes on the file and its WAL, and deleted content zeroed; and
// statements kept prepared.
#include "server/core/sql_database.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>

#include <thread>

namespace {
namespace TAVRIN_UNIT {

const std::vector<backend::Migration> &sqlTestMigrations()
{
    static const std::vector<backend::Migration> migrations = {
        {1, {QStringLiteral("CREATE TABLE secrets(id INTEGER PRIMARY KEY, value TEXT NOT NULL)")}}};
    return migrations;
}

QByteArray sqlFileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

TEST(SqlDatabaseAtRest, TheFileAndItsWalAreTheOwnersAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("modes.sqlite"));
    {
        backend::SqlDatabase db(path, QStringLiteral("modes"), sqlTestMigrations());
        db.exec(QStringLiteral("INSERT INTO secrets(value) VALUES(?)"), {QStringLiteral("x")});
        for (const QString &file : QStringList{path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
            SCOPED_TRACE(file.toStdString());
            ASSERT_TRUE(QFileInfo::exists(file));
            EXPECT_EQ(QFile::permissions(file) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), kOwnerOnly);
        }
    }
    // A file left readable by an older version is tightened when opened.
    QFile::setPermissions(path, kOwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    backend::SqlDatabase again(path, QStringLiteral("modes-again"), sqlTestMigrations());
    EXPECT_EQ(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), kOwnerOnly);
}

TEST(SqlDatabaseAtRest, DeletedAndReplacedTextsDoNotStayInTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wipe.sqlite"));
    const QByteArray spent = "one-time-password-Zq7xK2pW9r";
    const QByteArray replaced = "first-value-Hn4vB8mT3c-first-value";
    {
        backend::SqlDatabase db(path, QStringLiteral("wipe"), sqlTestMigrations());
        // Set on every connection, whatever the SQLite build's default (Debian's is on, Qt's bundled one off).
        QSqlQuery mode = db.exec(QStringLiteral("PRAGMA secure_delete"));
        ASSERT_TRUE(mode.next());
        EXPECT_EQ(mode.value(0).toInt(), 1);
        db.exec(QStringLiteral("INSERT INTO secrets(id, value) VALUES(1, ?), (2, ?), (3, ?)"),
                {QString::fromLatin1(spent), QString::fromLatin1(replaced), QStringLiteral("kept")});
        db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        ASSERT_TRUE(sqlFileBytes(path).contains(spent)); // the texts reached the main file
        db.exec(QStringLiteral("DELETE FROM secrets WHERE id = 1"));
        db.exec(QStringLiteral("UPDATE secrets SET value = 'short' WHERE id = 2"));
        db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    for (const QString &file : QStringList{path, path + QStringLiteral("-wal")}) {
        SCOPED_TRACE(file.toStdString());
        const QByteArray bytes = sqlFileBytes(file);
        EXPECT_FALSE(bytes.contains(spent));
        EXPECT_FALSE(bytes.contains(replaced));
    }
    EXPECT_TRUE(sqlFileBytes(path).contains("kept"));
}

TEST(SqlDatabaseCachedStatements, ReadRowsOnceAndHoldNothingAfterwards)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cached.sqlite"));
    backend::SqlDatabase db(path, QStringLiteral("cached"), sqlTestMigrations());
    for (int i = 1; i <= 5; ++i)
        db.execCached(QStringLiteral("INSERT INTO secrets(id, value) VALUES(?, ?)"), {i, QStringLiteral("v%1").arg(i)});
    const QString select = QStringLiteral("SELECT value FROM secrets WHERE id >= ? ORDER BY id");
    const auto values = [&](int from) {
        QStringList out;
        db.execCached(select, {from}, [&](QSqlQuery &q) {
            while (q.next())
                out << q.value(0).toString();
        });
        return out;
    };
    // The same prepared text, bound afresh each time.
    EXPECT_EQ(values(4), (QStringList{QStringLiteral("v4"), QStringLiteral("v5")}));
    EXPECT_EQ(values(2),
              (QStringList{QStringLiteral("v2"), QStringLiteral("v3"), QStringLiteral("v4"), QStringLiteral("v5")}));

    // The same text again while it is being read: a statement of its own, the outer read goes on.
    QStringList outer, inner;
    db.execCached(select, {1}, [&](QSqlQuery &q) {
        while (q.next()) {
            outer << q.value(0).toString();
            if (outer.size() == 2)
                inner = values(5);
        }
    });
    EXPECT_EQ(outer.size(), 5);
    EXPECT_EQ(inner, QStringList{QStringLiteral("v5")});

    // A read that stops after one row leaves no read open: a checkpoint of another connection (another
    // thread's) empties the log completely, which an open read would block.
    db.execCached(select, {1}, [](QSqlQuery &q) { ASSERT_TRUE(q.next()); });
    int busy = -1;
    std::thread other([&] {
        QSqlQuery q = db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        if (q.next())
            busy = q.value(0).toInt();
    });
    other.join();
    EXPECT_EQ(busy, 0);

    // A failing statement throws and leaves the cache usable.
    EXPECT_THROW(
        db.execCached(QStringLiteral("INSERT INTO secrets(id, value) VALUES(?, ?)"), {1, QStringLiteral("again")}),
        backend::SqlError);
    EXPECT_THROW(db.execCached(QStringLiteral("SELECT nothing FROM nowhere")), backend::SqlError);
    EXPECT_EQ(values(5), QStringList{QStringLiteral("v5")});

    // More texts than are kept: the oldest are prepared again when needed, the answers stay right.
    for (int i = 0; i < backend::SqlDatabase::maxCachedStatements + 10; ++i) {
        int seen = 0;
        db.execCached(QStringLiteral("SELECT %1 + id FROM secrets WHERE id = 1").arg(i), {},
                      [&](QSqlQuery &q) { seen = q.next() ? q.value(0).toInt() : -1; });
        ASSERT_EQ(seen, i + 1);
    }
    EXPECT_EQ(values(4).size(), 2);
}

} // namespace TAVRIN_UNIT
} // namespace
