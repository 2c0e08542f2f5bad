/*
 * Stores and drops the file bytes of vault documents in SQLite and answers whether the owner a
 * document is to be filed under exists. Each lookup is bound to one organisation, and all of it
 * runs over the connection handed to the constructor.
 */
#include "server/rota/care/document_vault_store.h"

#include "server/rota/people/people_store.h"

namespace backend::rota {

namespace {

const char *const rightToWorkTable = "right_to_work_checks";

} // namespace

QString DocumentVaultStore::createBytesTable()
{
    return QStringLiteral(
        "CREATE TABLE document_bytes (id TEXT PRIMARY KEY, org_uid TEXT NOT NULL, bytes BLOB NOT NULL)");
}

void DocumentVaultStore::putBytes(const QString &orgUid, const QString &documentId, const QByteArray &bytes)
{
    // The id alone is the primary key, so a second put for a document replaces its bytes instead
    // of failing.
    m_db.exec(QStringLiteral("INSERT OR REPLACE INTO document_bytes (id, org_uid, bytes) VALUES (?, ?, ?)"),
              {documentId, orgUid, bytes});
}

bool DocumentVaultStore::dropBytes(const QString &orgUid, const QString &documentId)
{
    QSqlQuery q =
        m_db.exec(QStringLiteral("DELETE FROM document_bytes WHERE org_uid = ? AND id = ?"), {orgUid, documentId});
    return q.numRowsAffected() > 0;
}

bool DocumentVaultStore::hasBytes(const QString &orgUid, const QString &documentId)
{
    QSqlQuery q =
        m_db.exec(QStringLiteral("SELECT 1 FROM document_bytes WHERE org_uid = ? AND id = ?"), {orgUid, documentId});
    return q.next();
}

bool DocumentVaultStore::ownerExists(const QString &orgUid, const QString &ownerType, const QString &ownerId)
{
    if (ownerType == QLatin1String("staff"))
        return PeopleStore(m_db).staff(orgUid, ownerId).has_value();
    // An owner type other than the two handled here is answered false, not refused.
    if (ownerType != QLatin1String("right_to_work_check"))
        return false;
    // Asked first because a SELECT on a table that does not exist is an SQL error, not an empty
    // result.
    QSqlQuery table = m_db.exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"),
                                {QString::fromLatin1(rightToWorkTable)});
    if (!table.next())
        return false;
    QSqlQuery q =
        m_db.exec(QStringLiteral("SELECT 1 FROM %1 WHERE org_uid = ? AND id = ?").arg(QLatin1String(rightToWorkTable)),
                  {orgUid, ownerId});
    return q.next();
}

} // namespace backend::rota
