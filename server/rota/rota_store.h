// The rota server's own tables in rota.sqlite below the back end's data folder: organisation codes and
// office-staff accounts here, and the schema of the tables the route families keep (staff and clients,
// the message outbox, shift-type allowances). Every statement binds its values; every write is one
// transaction.
#pragma once

#include "server/core/sql_database.h"

#include <QString>

#include <QList>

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
    std::optional<QString> displayName;
    bool canViewSensitiveHr = false;
    /// Counts the password resets by an admin; a token or session carries the count it was issued under
    /// and ends when it no longer matches.
    qint64 tokenGeneration = 0;
};

/// The form in which two user names are the same name: blanks around it dropped, compatibility forms
/// folded (NFKC: full-width letters, ligatures) and case folded ("ADMIN" and "admin" are one name), and
/// the look-alikes of Latin letters read as them: marks on Latin, Greek and Cyrillic letters dropped, the
/// dotless i and j and Cyrillic and Greek letters drawn like Latin ones mapped to those ("adm\u0131n" and
/// "admi\u0301n" are "admin").
QString officeStaffUsernameKey(const QString &username);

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
    /// The account of a user name as people type it: the stored name itself, else the one whose
    /// officeStaffUsernameKey() is the typed name's ("ADMIN" finds "admin"), the first made when several
    /// older accounts share a key.
    std::optional<OfficeStaffRow> staffByUsername(const QString &orgUid, const QString &username);
    std::optional<OfficeStaffRow> staffById(const QString &orgUid, const QString &staffId);
    /// Sets the hash and the must-change flag of one account.
    void setPassword(const QString &orgUid, const QString &staffId, const QString &passwordHash, bool mustChange);
    void setLocked(const QString &orgUid, const QString &staffId, bool locked);
    void setRemoved(const QString &orgUid, const QString &staffId, bool removed);

    /// The organisation's accounts that are not removed, oldest first.
    QList<OfficeStaffRow> listStaff(const QString &orgUid);
    /// Writes every field of an existing account but its id, organisation and seeded flag. Throws SqlError
    /// when the new user name is taken in that organisation.
    void updateStaff(const OfficeStaffRow &row);
    /// Deletes the account for good, so its user name can be given again.
    void deleteStaff(const QString &orgUid, const QString &staffId);
    /// Deletes everything kept for the organisation (its code, office-staff accounts, so their sessions
    /// end, staff, clients and the rest), for a deleted organisation account.
    void removeOrganisation(const QString &orgUid);
    /// Accounts of the organisation with the admin flag that are neither locked nor removed.
    int activeAdminCount(const QString &orgUid);

    /// The connection, for the route families that keep their own tables in this file.
    SqlDatabase &database() { return m_db; }

private:
    std::optional<OfficeStaffRow> readStaff(const QString &whereSql, const QVariantList &values);
    static OfficeStaffRow rotaStoreReadRow(QSqlQuery &q);

    SqlDatabase m_db;
};

} // namespace backend::rota
