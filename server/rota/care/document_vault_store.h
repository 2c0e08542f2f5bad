// The file bytes of the organisation's document vault and the checks on whom a document is filed under.
// The document rows themselves are plain records (documentKind() of document_routes.h); the bytes sit in
// a table of their own beside them ("document_bytes", made by that kind's migration), so a list never
// reads a file. Every statement binds its values; table names are this file's own constants.
#pragma once

#include "server/core/sql_database.h"

#include <QByteArray>
#include <QString>

namespace backend::rota {

class DocumentVaultStore
{
public:
    explicit DocumentVaultStore(SqlDatabase &db) : m_db(db) {}

    /// The statement that makes the bytes table (part of the document kind's first migration).
    static QString createBytesTable();

    void putBytes(const QString &orgUid, const QString &documentId, const QByteArray &bytes);
    /// Drops a document's bytes (its row stays); false when it had none.
    bool dropBytes(const QString &orgUid, const QString &documentId);
    bool hasBytes(const QString &orgUid, const QString &documentId);

    /// Whether the organisation holds an owner of `ownerType` ("staff", "right_to_work_check") with that
    /// id. Right-to-work checks are read from their family's table once it exists in this file; until
    /// then no check can be named.
    bool ownerExists(const QString &orgUid, const QString &ownerType, const QString &ownerId);

private:
    SqlDatabase &m_db;
};

} // namespace backend::rota
