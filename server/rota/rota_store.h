// The rota server's own tables: organisation codes and office-staff accounts, in rota.sqlite below the
// back end's data folder. Every statement binds its values; every write is one transaction.
#pragma once

#include "server/core/sql_database.h"

#include <QString>

#include <optional>

namespace backend::rota {

struct OfficeStaffRow
{
    QString id;
    QString orgUid;
    QString username;
    QString passwordHash;
    bool isAdmin = false;
    QString role;
    bool mustChangePassword = false;
    bool locked = false;
    bool removed = false;
    bool seeded = false; ///< the administrator made with the organisation, whose password the bootstrap holds
};

class RotaStore
{
public:
    /// Opens (creating) "rota.sqlite" in `dataDir` on a connection of its own.
    RotaStore(const QString &dataDir, const QString &connectionTag);

    static QString databasePath(const QString &dataDir);

    /// The organisation's code, or none when it has none yet.
    std::optional<QString> orgCodeFor(const QString &orgUid);
    /// The organisation that owns `code` (matched exactly), or none.
    std::optional<QString> orgUidForCode(const QString &code);
    /// Gives the organisation a fresh unique code unless it already has one; returns its code.
    QString ensureOrgCode(const QString &orgUid);

    /// Adds an account; `passwordHash` is a crypto::PasswordHash text. Returns the minted id. Throws
    /// SqlError when the user name is taken in that organisation.
    QString addStaff(const OfficeStaffRow &row);
    std::optional<OfficeStaffRow> staffByUsername(const QString &orgUid, const QString &username);
    std::optional<OfficeStaffRow> staffById(const QString &orgUid, const QString &staffId);
    /// Sets the hash and the must-change flag of one account.
    void setPassword(const QString &orgUid, const QString &staffId, const QString &passwordHash, bool mustChange);
    void setLocked(const QString &orgUid, const QString &staffId, bool locked);
    void setRemoved(const QString &orgUid, const QString &staffId, bool removed);

private:
    std::optional<OfficeStaffRow> readStaff(const QString &whereSql, const QVariantList &values);

    SqlDatabase m_db;
};

} // namespace backend::rota
