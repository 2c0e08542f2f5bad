// The live-in agreements table and the reads the rota needs of it: the agreement kind (plain storage
// through the record store), the staff member behind a document-store employee id, and the agreed daily
// minutes in force on a day.
#pragma once

#include "server/core/sql_database.h"

#include <QHash>
#include <QString>

#include <optional>

namespace backend::rota {

struct RecordKind;

class LiveInStore
{
public:
    explicit LiveInStore(SqlDatabase &db) : m_db(db) {}

    /// Agreements keep "staff_id" (the document-store id they were made under, a Server field).
    static const RecordKind &agreementKind();

    /// The server staff id of the organisation's staff member resolved under `employeeId`; none otherwise.
    std::optional<QString> staffIdForEmployee(const QString &orgUid, const QString &employeeId);
    /// The agreed daily minutes in force on `day` ("yyyy-MM-dd"), by the id the agreements were made
    /// under: of the agreements whose days hold it, the one that took effect last wins (then the later made).
    QHash<QString, qint64> dailyMinutes(const QString &orgUid, const QString &day);

private:
    SqlDatabase &m_db;
};

} // namespace backend::rota
