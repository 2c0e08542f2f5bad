#include "server/rota/rota_store.h"

#include "server/core/crypto.h"
#include "server/core/token_signer.h"

#include <QDir>

#include <vector>

namespace backend::rota {

namespace {

const std::vector<Migration> &rotaStoreMigrations()
{
    static const std::vector<Migration> migrations = {
        {1,
         {QStringLiteral("CREATE TABLE organisations (org_uid TEXT PRIMARY KEY, org_code TEXT NOT NULL UNIQUE)"),
          QStringLiteral("CREATE TABLE office_staff ("
                         "id TEXT PRIMARY KEY, org_uid TEXT NOT NULL, username TEXT NOT NULL, "
                         "password_hash TEXT NOT NULL, is_admin INTEGER NOT NULL DEFAULT 0, role TEXT NOT NULL, "
                         "must_change_password INTEGER NOT NULL DEFAULT 0, locked INTEGER NOT NULL DEFAULT 0, "
                         "removed INTEGER NOT NULL DEFAULT 0, seeded INTEGER NOT NULL DEFAULT 0, UNIQUE (org_uid, username))")}},
    };
    return migrations;
}

// Codes people type: upper-case letters and digits without the easily confused 0/O and 1/I.
QString rotaStoreMintCode()
{
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    constexpr int alphabetSize = sizeof(alphabet) - 1; // 32 divides 256: no bias
    const QByteArray bytes = crypto::randomBytes(6);
    QString code;
    for (const char b : bytes)
        code.append(QLatin1Char(alphabet[static_cast<unsigned char>(b) % alphabetSize]));
    return code;
}

} // namespace

RotaStore::RotaStore(const QString &dataDir, const QString &connectionTag)
    : m_db(databasePath(dataDir), connectionTag, rotaStoreMigrations())
{
}

QString RotaStore::databasePath(const QString &dataDir)
{
    return QDir(dataDir).filePath(QStringLiteral("rota.sqlite"));
}

std::optional<QString> RotaStore::orgCodeFor(const QString &orgUid)
{
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT org_code FROM organisations WHERE org_uid = ?"), {orgUid});
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString();
}

std::optional<QString> RotaStore::orgUidForCode(const QString &code)
{
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT org_uid FROM organisations WHERE org_code = ?"), {code});
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString();
}

QString RotaStore::ensureOrgCode(const QString &orgUid)
{
    QString code;
    m_db.transaction([&] {
        if (const auto existing = orgCodeFor(orgUid)) {
            code = *existing;
            return;
        }
        for (int attempt = 0; attempt < 20; ++attempt) {
            const QString candidate = rotaStoreMintCode();
            if (orgUidForCode(candidate))
                continue;
            m_db.exec(QStringLiteral("INSERT INTO organisations (org_uid, org_code) VALUES (?, ?)"), {orgUid, candidate});
            code = candidate;
            return;
        }
        throw SqlError("no free organisation code");
    });
    return code;
}

QString RotaStore::addStaff(const OfficeStaffRow &row)
{
    const QString id = mintId();
    m_db.transaction([&] {
        m_db.exec(QStringLiteral("INSERT INTO office_staff (id, org_uid, username, password_hash, is_admin, role, "
                                 "must_change_password, locked, removed, seeded) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {id, row.orgUid, row.username, row.passwordHash, row.isAdmin ? 1 : 0, row.role,
                   row.mustChangePassword ? 1 : 0, row.locked ? 1 : 0, row.removed ? 1 : 0, row.seeded ? 1 : 0});
    });
    return id;
}

std::optional<OfficeStaffRow> RotaStore::readStaff(const QString &whereSql, const QVariantList &values)
{
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT id, org_uid, username, password_hash, is_admin, role, "
                                           "must_change_password, locked, removed, seeded FROM office_staff WHERE ")
                                + whereSql,
                            values);
    if (!q.next())
        return std::nullopt;
    OfficeStaffRow row;
    row.id = q.value(0).toString();
    row.orgUid = q.value(1).toString();
    row.username = q.value(2).toString();
    row.passwordHash = q.value(3).toString();
    row.isAdmin = q.value(4).toInt() != 0;
    row.role = q.value(5).toString();
    row.mustChangePassword = q.value(6).toInt() != 0;
    row.locked = q.value(7).toInt() != 0;
    row.removed = q.value(8).toInt() != 0;
    row.seeded = q.value(9).toInt() != 0;
    return row;
}

std::optional<OfficeStaffRow> RotaStore::staffByUsername(const QString &orgUid, const QString &username)
{
    return readStaff(QStringLiteral("org_uid = ? AND username = ?"), {orgUid, username});
}

std::optional<OfficeStaffRow> RotaStore::staffById(const QString &orgUid, const QString &staffId)
{
    return readStaff(QStringLiteral("org_uid = ? AND id = ?"), {orgUid, staffId});
}

void RotaStore::setPassword(const QString &orgUid, const QString &staffId, const QString &passwordHash, bool mustChange)
{
    m_db.transaction([&] {
        m_db.exec(QStringLiteral("UPDATE office_staff SET password_hash = ?, must_change_password = ? "
                                 "WHERE org_uid = ? AND id = ?"),
                  {passwordHash, mustChange ? 1 : 0, orgUid, staffId});
    });
}

void RotaStore::setLocked(const QString &orgUid, const QString &staffId, bool locked)
{
    m_db.transaction([&] {
        m_db.exec(QStringLiteral("UPDATE office_staff SET locked = ? WHERE org_uid = ? AND id = ?"),
                  {locked ? 1 : 0, orgUid, staffId});
    });
}

void RotaStore::setRemoved(const QString &orgUid, const QString &staffId, bool removed)
{
    m_db.transaction([&] {
        m_db.exec(QStringLiteral("UPDATE office_staff SET removed = ? WHERE org_uid = ? AND id = ?"),
                  {removed ? 1 : 0, orgUid, staffId});
    });
}

} // namespace backend::rota
