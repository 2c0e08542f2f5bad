// The staff and client tables of the rota server (server staff and clients paired with their
// document-store ids, staff photos, the message outbox), read and written for one organisation at a
// time. Every statement binds its values; every write is one transaction. Records go out in the wire
// shape the staff and client routes answer.
#pragma once

#include "server/core/sql_database.h"
#include "server/rota/rota_http.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace backend::rota {

/// One employee of a staff resolve, checked. Contact details are set only when held (null clears).
struct StaffResolveRow
{
    QString firestoreId;
    QString fullName;
    std::optional<QString> username, employmentType, startDate, dateOfBirth;
    std::optional<std::optional<QString>> email, phone, address;
};

/// One client of a client resolve, checked; the check-in position is written only `withGeofence`.
struct ClientResolveRow
{
    QString firestoreId;
    QString name;
    bool withGeofence = false;
    std::optional<double> latitude, longitude, radius;
};

struct StaffContact
{
    QString fullName;
    std::optional<QString> email; ///< none when empty
};

/// One id of a bulk delete: its name when it is the organisation's, else none; what refers to it when it
/// was kept for that reason (otherwise a record with a name was deleted).
struct BulkDeleteOutcome
{
    QString id;
    std::optional<QString> name;
    std::optional<QString> blockedBy;
};

/// What refers to a person of the organisation (so it must be kept), or none.
using ReferencedBy = std::function<std::optional<QString>(const QString &id)>;

/// One message that was asked for and not sent.
struct OutboxEntry
{
    QString staffId;
    QString staffName;
    QString channel; ///< "email" or "whatsapp"
    QString eventType;
    QString detail;
    QString requestedBy;
};

struct StaffPhoto
{
    QByteArray contentType;
    QByteArray bytes;
};

class PeopleStore
{
public:
    explicit PeopleStore(SqlDatabase &db) : m_db(db) {}

    // --- staff ---
    /// Every staff record of the organisation, oldest first.
    RotaJson listStaff(const QString &orgUid);
    /// One staff record, or none when it is not the organisation's.
    std::optional<RotaJson> staff(const QString &orgUid, const QString &staffId);
    /// Finds or creates each row's record (one transaction); gives {staff id, site id} per row in order.
    QList<QPair<QString, QString>> resolveStaff(const QString &orgUid, const QList<StaffResolveRow> &rows);
    /// The stored employment terms (an object), or none when the record is not the organisation's.
    std::optional<RotaJson> staffTerms(const QString &orgUid, const QString &staffId);
    /// Writes the branch and contract basis when given (inner none clears) and the terms, in one transaction.
    void updateStaff(const QString &orgUid, const QString &staffId, const std::optional<std::optional<QString>> &siteId,
                     const std::optional<std::optional<QString>> &contractBasis, const RotaJson &terms);
    std::optional<StaffContact> contact(const QString &orgUid, const QString &staffId);
    /// Keeps the hash of an issued link code and its expiry.
    void setLinkCode(const QString &orgUid, const QString &staffId, const QString &codeHash, const QString &expiresAt);
    /// Deletes the organisation's listed records with their photos and messages, and clears them as team
    /// leaders of clients; keeps, in the same transaction, every record `referencedBy` names a reference to.
    QList<BulkDeleteOutcome> deleteStaff(const QString &orgUid, const QStringList &ids,
                                         const ReferencedBy &referencedBy);

    void savePhoto(const QString &orgUid, const QString &staffId, const StaffPhoto &photo);
    std::optional<StaffPhoto> photo(const QString &orgUid, const QString &staffId);

    // --- messages ---
    void recordUnsent(const QString &orgUid, const OutboxEntry &entry);
    /// The organisation's WhatsApp entries since `sinceInstant` (ISO 8601 UTC), newest first, as
    /// delivery-log entries.
    RotaJson whatsAppLog(const QString &orgUid, const QString &sinceInstant);

    // --- clients ---
    RotaJson listClients(const QString &orgUid);
    std::optional<RotaJson> client(const QString &orgUid, const QString &clientId);
    /// Finds or creates each row's record (one transaction); gives the client ids in order.
    QStringList resolveClients(const QString &orgUid, const QList<ClientResolveRow> &rows);
    /// Writes the branch and team leader when given (inner none clears), in one transaction.
    void updateClient(const QString &orgUid, const QString &clientId,
                      const std::optional<std::optional<QString>> &siteId,
                      const std::optional<std::optional<QString>> &teamLeader);
    QList<BulkDeleteOutcome> deleteClients(const QString &orgUid, const QStringList &ids,
                                           const ReferencedBy &referencedBy);

private:
    SqlDatabase &m_db;
};

} // namespace backend::rota
