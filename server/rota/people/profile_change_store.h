// Profile change requests: staff ask in the staff app to change their name, e-mail, phone, address or
// photo, and nothing reaches their record until the office decides. The requests are a record kind (its
// own table, migrated with it); a submitted photo waits in a table of its own until the decision moves it
// onto the staff record or deletes it. Requests come from the staff app (here: addRequest, used by tests
// and the demo organisation), never from an office route.
#pragma once

#include "server/core/sql_database.h"
#include "server/rota/rota_http.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace backend::rota {

class RotaServer;
struct RecordKind;

/// What a staff member asks to change; a field left none is not asked for.
struct ProfileChangeSeed
{
    QString staffId; ///< server staff id
    std::optional<QString> fullName, email, phone, address;
    QByteArray photoContentType; ///< "image/jpeg" or "image/png" with `photo`
    QByteArray photo;            ///< empty: no photo submitted
};

/// The values a decision writes: the final texts (none: not changed) and whether the submitted photo
/// becomes the staff member's photo (otherwise it is deleted).
struct ProfileChangeOutcome
{
    QString status; ///< "approved", "amended" or "rejected"
    std::optional<QString> fullName, email, phone, address;
    bool keepPhoto = false;
    std::optional<QString> adminNote;
    QString decidedBy; ///< office-staff id
};

class ProfileChangeStore
{
public:
    explicit ProfileChangeStore(SqlDatabase &db) : m_db(db) {}

    static const RecordKind &requestKind();

    /// Records a staff-app request as pending. Refuses 409 while the staff member has one pending, 404 for
    /// a staff id that is not the organisation's, 422 for a request that changes nothing. Gives the record.
    RotaJson addRequest(const QString &orgUid, const ProfileChangeSeed &seed);
    std::optional<RotaJson> request(const QString &orgUid, const QString &requestId);

    /// Writes a decision in one transaction: the request's status, final values and stamps; the final
    /// texts onto the server staff record; the submitted photo onto it or deleted. Refuses 409 when the
    /// request is no longer pending. Gives the decided record.
    RotaJson decide(const QString &orgUid, const QString &requestId, const ProfileChangeOutcome &outcome);

    /// Whether a submitted photo still waits for the request (tests and the decision).
    bool hasWaitingPhoto(const QString &orgUid, const QString &requestId);

private:
    SqlDatabase &m_db;
};

} // namespace backend::rota
