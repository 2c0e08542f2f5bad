// The database files at rest: owner-only modes on the file and its WAL, and deleted content zeroed.
#include "server/core/sql_database.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>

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

} // namespace TAVRIN_UNIT
} // namespace
