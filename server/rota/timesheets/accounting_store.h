// What the accounting connection keeps here: the sign-in attempts (none can succeed from this machine),
// each staff member's contact in the accounting system, and the pay periods whose wages journal was
// posted (none while nothing can be connected). Plain storage through the record store, always inside one organisation.
#pragma once

#include "server/core/sql_database.h"
#include "server/rota/rota_http.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace backend::rota {

class RotaServer;
struct RecordKind;

class AccountingStore
{
public:
    explicit AccountingStore(SqlDatabase &db) : m_db(db) {}

    static const RecordKind &attemptKind();
    static const RecordKind &staffMappingKind();
    static const RecordKind &periodExportKind();
    static void registerKinds(RotaServer &server);

    void recordAttempt(const QString &orgUid, const QString &provider, const QString &staffId);
    /// Sets (or replaces) the staff member's contact id.
    void setStaffMapping(const QString &orgUid, const QString &staffId, const QString &contactId);
    std::optional<QString> staffMapping(const QString &orgUid, const QString &staffId);
    /// Staff with pay records and no contact, {staff id, staff name}, by name.
    QList<QPair<QString, QString>> unmappedStaff(const QString &orgUid);
    /// The export of exactly start..end, if any.
    std::optional<RotaJson> periodExport(const QString &orgUid, const QString &start, const QString &end);
    /// Keeps an export; gives it as stored.
    RotaJson addPeriodExport(const QString &orgUid, const RotaJson &values);
    /// When the last export was made, if ever.
    std::optional<QString> lastExportAt(const QString &orgUid);

private:
    SqlDatabase &m_db;
};

} // namespace backend::rota
