/*
 * Reads and writes an organisation's staff, clients, staff photos and message outbox through one
 * shared database handle. Queries bind the organisation next to the record's id, so an id held by
 * another organisation behaves as one that does not exist. Column lists at the top fix the order
 * in which two row readers turn a result into JSON, and single-record and list reads share them.
 * Resolving matches incoming document-store ids to server records, creating those not found, and
 * hands results back in input order. Deleting staff and deleting clients run through one common
 * helper that asks the caller what still refers to a record before removing it.
 */
#include "server/rota/people/people_store.h"

#include "server/core/token_signer.h"
#include "server/rota/rota_server.h"

#include <QSqlQuery>

#include <nlohmann/json.hpp>

namespace backend::rota {

namespace {

// The order is a contract with peopleStoreStaffJson, which reads by position: id is 0, site_id is
// 10, terms is 12. A column added in the middle shifts every later index there, so add new ones at
// the end or renumber the reader.
const char *const kPeopleStoreStaffColumns =
    "id, firestore_employee_id, full_name, username, employment_type, start_date, date_of_birth, email, phone, "
    "address, site_id, rtw_contract_basis, terms";

// Read by position in peopleStoreClientJson, from id at 0 to team_leader_staff_id at 7; change
// both together.
const char *const kPeopleStoreClientColumns =
    "id, firestore_client_id, name, latitude, longitude, geofence_radius_meters, site_id, team_leader_staff_id";

// None becomes a typed null variant, which is stored as SQL NULL. An empty string stays an empty
// string, so the two remain distinct in the table.
QVariant peopleStoreValue(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : QVariant(QMetaType::fromType<QString>());
}

QVariant peopleStoreReal(const std::optional<double> &value)
{
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<double>());
}

// The inverse of peopleStoreValue. The null test must come first, because toString() on a null
// variant gives an empty string and would hide the difference.
std::optional<QString> peopleStoreOptional(const QVariant &value)
{
    return value.isNull() ? std::nullopt : std::optional<QString>(value.toString());
}

RotaJson peopleStoreNumber(const QVariant &value)
{
    return value.isNull() ? RotaJson() : RotaJson(value.toDouble());
}

// One server staff record as the lists and the pushes answer it; the employment terms follow flat.
RotaJson peopleStoreStaffJson(const QSqlQuery &q)
{
    // Expects q to stand on a row selected with kPeopleStoreStaffColumns; the numbers below are
    // positions in that list.
    RotaJson out = RotaJson::object();
    out["id"] = q.value(0).toString().toStdString();
    out["firestore_employee_id"] = q.value(1).toString().toStdString();
    out["full_name"] = q.value(2).toString().toStdString();
    out["username"] = jsonText(peopleStoreOptional(q.value(3)));
    out["employment_type"] = jsonText(peopleStoreOptional(q.value(4)));
    out["start_date"] = jsonText(peopleStoreOptional(q.value(5)));
    out["date_of_birth"] = jsonText(peopleStoreOptional(q.value(6)));
    out["email"] = jsonText(peopleStoreOptional(q.value(7)));
    out["phone"] = jsonText(peopleStoreOptional(q.value(8)));
    out["address"] = jsonText(peopleStoreOptional(q.value(9)));
    out["site"] = jsonSite(q.value(10).toString());
    out["rtw_contract_basis"] = jsonText(peopleStoreOptional(q.value(11)));
    // Parsing is told not to throw: empty or malformed text gives a discarded value, which is not
    // an object, so the record goes out with its plain columns only. The terms are copied last, so
    // a stored key with the same name as one set above replaces it.
    const QByteArray terms = q.value(12).toByteArray();
    const RotaJson stored = RotaJson::parse(terms.constData(), terms.constData() + terms.size(), nullptr, false);
    if (stored.is_object())
        for (auto it = stored.begin(); it != stored.end(); ++it)
            out[it.key()] = it.value();
    return out;
}

RotaJson peopleStoreClientJson(const QSqlQuery &q)
{
    // Expects q to stand on a row selected with kPeopleStoreClientColumns.
    RotaJson out = RotaJson::object();
    out["id"] = q.value(0).toString().toStdString();
    out["firestore_client_id"] = q.value(1).toString().toStdString();
    out["name"] = q.value(2).toString().toStdString();
    out["latitude"] = peopleStoreNumber(q.value(3));
    out["longitude"] = peopleStoreNumber(q.value(4));
    out["geofence_radius_meters"] = peopleStoreNumber(q.value(5));
    out["site"] = jsonSite(q.value(6).toString());
    out["team_leader_staff_id"] = jsonText(peopleStoreOptional(q.value(7)));
    return out;
}

// Deletes every listed id of the organisation from `table` in one transaction, except those something
// still refers to; `alsoDelete` removes what hangs off a deleted record. `nameColumn` gives the outcome's name.
QList<BulkDeleteOutcome> peopleStoreBulkDelete(SqlDatabase &db, const QString &orgUid, const QStringList &ids,
                                               const char *table, const char *nameColumn,
                                               const ReferencedBy &referencedBy,
                                               const std::function<void(const QString &id)> &alsoDelete)
{
    // Table and column names cannot be bound as SQL parameters, so they are put into the text.
    // They must therefore stay fixed literals from the callers in this file and never come from a
    // request; the ids themselves are bound.
    const QString find = QStringLiteral("SELECT %1 FROM %2 WHERE org_uid = ? AND id = ?")
                             .arg(QLatin1String(nameColumn), QLatin1String(table));
    const QString remove = QStringLiteral("DELETE FROM %1 WHERE org_uid = ? AND id = ?").arg(QLatin1String(table));
    QList<BulkDeleteOutcome> outcomes;
    db.transaction([&] {
        // The list lives outside the transaction body, so it is emptied at the start: a second run
        // of the body would otherwise append a second set of outcomes.
        outcomes.clear();
        for (const QString &id : ids) {
            QSqlQuery found = db.exec(find, {orgUid, id});
            // Starts as "not found": no name and no blocker. An id that is unknown, or belongs to
            // another organisation, is reported just like this. With ids {a, a} and nothing
            // referring to a, the first outcome carries its name and the second has none, since
            // the row is gone by then.
            BulkDeleteOutcome outcome{id, std::nullopt, std::nullopt};
            if (found.next()) {
                outcome.name = found.value(0).toString();
                // An empty function means nothing can block. The question is asked inside the
                // transaction and before the delete, so the answer and the removal belong to the
                // same unit of work.
                if (referencedBy)
                    outcome.blockedBy = referencedBy(id);
                // A blocked record is left whole: neither its row nor what hangs off it is
                // touched, and the loop goes on with the remaining ids.
                if (outcome.blockedBy) {
                    outcomes << outcome;
                    continue;
                }
                db.exec(remove, {orgUid, id});
                if (alsoDelete)
                    alsoDelete(id);
            }
            outcomes << outcome;
        }
    });
    return outcomes;
}

} // namespace

// --- staff ---------------------------------------------------------------------------------------

RotaJson PeopleStore::listStaff(const QString &orgUid)
{
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT %1 FROM staff WHERE org_uid = ? ORDER BY rowid")
                                .arg(QLatin1String(kPeopleStoreStaffColumns)),
                            {orgUid});
    RotaJson out = RotaJson::array();
    while (q.next())
        out.push_back(peopleStoreStaffJson(q));
    return out;
}

std::optional<RotaJson> PeopleStore::staff(const QString &orgUid, const QString &staffId)
{
    // Built once and reused, so repeated lookups pass the same statement text to execCached.
    static const QString sql = QStringLiteral("SELECT %1 FROM staff WHERE org_uid = ? AND id = ?")
                                   .arg(QLatin1String(kPeopleStoreStaffColumns));
    std::optional<RotaJson> found;
    m_db.execCached(sql, {orgUid, staffId}, [&found](QSqlQuery &q) {
        if (q.next())
            found = peopleStoreStaffJson(q);
    });
    return found;
}

// Each row is matched by its document-store id, then updated or inserted. Email, phone and address
// are optional twice over: an empty outer layer leaves the column alone, a held outer layer with
// an empty inner one writes NULL, and a held text is stored. If one document-store id occurs
// twice, the second row finds the record the first one made, so both results carry the same staff
// id and the later row's values stand.
QList<QPair<QString, QString>> PeopleStore::resolveStaff(const QString &orgUid, const QList<StaffResolveRow> &rows)
{
    QList<QPair<QString, QString>> resolved;
    m_db.transaction([&] {
        resolved.clear();
        // Each statement is kept prepared for the rows after the first: an import resolves hundreds at once.
        for (const StaffResolveRow &row : rows) {
            std::optional<QString> existing;
            m_db.execCached(QStringLiteral("SELECT id FROM staff WHERE org_uid = ? AND firestore_employee_id = ?"),
                            {orgUid, row.firestoreId}, [&existing](QSqlQuery &q) {
                                if (q.next())
                                    existing = q.value(0).toString();
                            });
            QString id;
            if (existing) {
                id = *existing;
                // These columns are overwritten as a set: a row without a username, for example,
                // sets the stored one to NULL. Site, contract basis and terms are not touched
                // here.
                m_db.execCached(
                    QStringLiteral("UPDATE staff SET full_name = ?, username = ?, employment_type = ?, start_date = ?, "
                                   "date_of_birth = ? WHERE org_uid = ? AND id = ?"),
                    {row.fullName, peopleStoreValue(row.username), peopleStoreValue(row.employmentType),
                     peopleStoreValue(row.startDate), peopleStoreValue(row.dateOfBirth), orgUid, id});
            } else {
                id = mintId();
                m_db.execCached(
                    QStringLiteral("INSERT INTO staff (id, org_uid, firestore_employee_id, full_name, username, "
                                   "employment_type, start_date, date_of_birth) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                    {id, orgUid, row.firestoreId, row.fullName, peopleStoreValue(row.username),
                     peopleStoreValue(row.employmentType), peopleStoreValue(row.startDate),
                     peopleStoreValue(row.dateOfBirth)});
            }
            // Contact details change only when the caller says its copy is the one to keep.
            for (const auto &[column, value] :
                 {std::pair{"email", &row.email}, std::pair{"phone", &row.phone}, std::pair{"address", &row.address}})
                if (*value)
                    m_db.execCached(QStringLiteral("UPDATE staff SET %1 = ? WHERE org_uid = ? AND id = ?")
                                        .arg(QLatin1String(column)),
                                    {peopleStoreValue(**value), orgUid, id});
            // A member made just now has no site yet: only one found is asked for its own.
            QString siteId;
            // A NULL site reads as an empty string, the same value a new record gets, so the
            // caller sees "no site" in one form.
            if (existing)
                m_db.execCached(QStringLiteral("SELECT site_id FROM staff WHERE org_uid = ? AND id = ?"), {orgUid, id},
                                [&siteId](QSqlQuery &q) {
                                    if (q.next())
                                        siteId = q.value(0).toString();
                                });
            // Exactly one pair is added per row, found or created, so callers can match results to
            // rows by position.
            resolved.append({id, siteId});
        }
    });
    return resolved;
}

// None means there is no such record; a record whose terms are missing or unreadable gives an
// empty object instead. Callers can thus tell "not found" from "nothing stored yet".
std::optional<RotaJson> PeopleStore::staffTerms(const QString &orgUid, const QString &staffId)
{
    std::optional<QByteArray> text;
    m_db.execCached(QStringLiteral("SELECT terms FROM staff WHERE org_uid = ? AND id = ?"), {orgUid, staffId},
                    [&text](QSqlQuery &q) {
                        if (q.next())
                            text = q.value(0).toByteArray();
                    });
    if (!text)
        return std::nullopt;
    RotaJson terms = RotaJson::parse(text->constData(), text->constData() + text->size(), nullptr, false);
    return terms.is_object() ? terms : RotaJson::object();
}

// The terms are written on every call and replace the stored object whole. With {"a": 1} stored,
// passing {"b": 2} leaves only b, so a caller changing one term must pass the complete set, for
// instance by starting from staffTerms. An id that is not the organisation's matches no row and
// changes nothing, without any signal.
void PeopleStore::updateStaff(const QString &orgUid, const QString &staffId,
                              const std::optional<std::optional<QString>> &siteId,
                              const std::optional<std::optional<QString>> &contractBasis, const RotaJson &terms)
{
    m_db.transaction([&] {
        if (siteId)
            m_db.execCached(QStringLiteral("UPDATE staff SET site_id = ? WHERE org_uid = ? AND id = ?"),
                            {peopleStoreValue(*siteId), orgUid, staffId});
        if (contractBasis)
            m_db.execCached(QStringLiteral("UPDATE staff SET rtw_contract_basis = ? WHERE org_uid = ? AND id = ?"),
                            {peopleStoreValue(*contractBasis), orgUid, staffId});
        m_db.execCached(QStringLiteral("UPDATE staff SET terms = ? WHERE org_uid = ? AND id = ?"),
                        {QString::fromStdString(terms.dump()), orgUid, staffId});
    });
}

std::optional<StaffContact> PeopleStore::contact(const QString &orgUid, const QString &staffId)
{
    QSqlQuery q =
        m_db.exec(QStringLiteral("SELECT full_name, email FROM staff WHERE org_uid = ? AND id = ?"), {orgUid, staffId});
    if (!q.next())
        return std::nullopt;
    std::optional<QString> email = peopleStoreOptional(q.value(1));
    // An address made only of spaces counts as none. Any other is returned as stored, with
    // surrounding spaces left in place.
    if (email && email->trimmed().isEmpty())
        email.reset();
    return StaffContact{q.value(0).toString(), email};
}

// A staff record holds one code at a time: issuing another overwrites the earlier hash and expiry
// together, so they cannot come from different codes.
void PeopleStore::setLinkCode(const QString &orgUid, const QString &staffId, const QString &codeHash,
                              const QString &expiresAt)
{
    m_db.transaction([&] {
        m_db.exec(QStringLiteral(
                      "UPDATE staff SET link_code_hash = ?, link_code_expires_at = ? WHERE org_uid = ? AND id = ?"),
                  {codeHash, expiresAt, orgUid, staffId});
    });
}

QList<BulkDeleteOutcome> PeopleStore::deleteStaff(const QString &orgUid, const QStringList &ids,
                                                  const ReferencedBy &referencedBy)
{
    // This hook runs once for each record really deleted, inside the helper's transaction.
    // Deleting the outbox rows also takes the member's messages out of whatsAppLog.
    return peopleStoreBulkDelete(m_db, orgUid, ids, "staff", "full_name", referencedBy, [&](const QString &id) {
        m_db.exec(QStringLiteral("DELETE FROM staff_photos WHERE org_uid = ? AND staff_id = ?"), {orgUid, id});
        m_db.exec(QStringLiteral("DELETE FROM outbox WHERE org_uid = ? AND staff_id = ?"), {orgUid, id});
        // A client led by the deleted staff member has no team leader any more.
        m_db.exec(QStringLiteral(
                      "UPDATE clients SET team_leader_staff_id = NULL WHERE org_uid = ? AND team_leader_staff_id = ?"),
                  {orgUid, id});
    });
}

void PeopleStore::savePhoto(const QString &orgUid, const QString &staffId, const StaffPhoto &photo)
{
    m_db.transaction([&] {
        // A row that clashes on a unique key is replaced, not kept beside the new one. The content
        // type is stored as text and the image as raw bytes; photo() converts the type back the
        // same way.
        m_db.exec(
            QStringLiteral(
                "INSERT OR REPLACE INTO staff_photos (staff_id, org_uid, content_type, bytes) VALUES (?, ?, ?, ?)"),
            {staffId, orgUid, QString::fromLatin1(photo.contentType), photo.bytes});
    });
}

std::optional<StaffPhoto> PeopleStore::photo(const QString &orgUid, const QString &staffId)
{
    QSqlQuery q =
        m_db.exec(QStringLiteral("SELECT content_type, bytes FROM staff_photos WHERE org_uid = ? AND staff_id = ?"),
                  {orgUid, staffId});
    if (!q.next())
        return std::nullopt;
    return StaffPhoto{q.value(0).toString().toLatin1(), q.value(1).toByteArray()};
}

// --- messages ------------------------------------------------------------------------------------

void PeopleStore::recordUnsent(const QString &orgUid, const OutboxEntry &entry)
{
    // The event type is bound twice on purpose, filling both event_type and template_name. The
    // outcome is the same for every entry, and the reason specific to one message belongs in its
    // detail.
    m_db.transaction([&] {
        m_db.exec(
            QStringLiteral("INSERT INTO outbox (id, org_uid, staff_id, staff_name, channel, event_type, template_name, "
                           "outcome, detail, requested_by, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {mintId(), orgUid, entry.staffId, entry.staffName, entry.channel, entry.eventType, entry.eventType,
             QStringLiteral("not_configured"), entry.detail, entry.requestedBy, rotaNowText()});
    });
}

// Instants are compared and sorted as text, which follows time only when both sides have the same
// layout. For example 09:00:00.500Z sorts before 09:00:00Z although it is later, because "."
// precedes "Z". Pass sinceInstant in the form rotaNowText writes. Entries with equal instants are
// ordered by rowid, the later insert first.
RotaJson PeopleStore::whatsAppLog(const QString &orgUid, const QString &sinceInstant)
{
    QSqlQuery q = m_db.exec(
        QStringLiteral(
            "SELECT id, staff_id, staff_name, event_type, template_name, outcome, detail, created_at FROM outbox "
            "WHERE org_uid = ? AND channel = 'whatsapp' AND created_at >= ? ORDER BY created_at DESC, rowid DESC"),
        {orgUid, sinceInstant});
    RotaJson entries = RotaJson::array();
    while (q.next()) {
        RotaJson e = RotaJson::object();
        e["id"] = q.value(0).toString().toStdString();
        e["staff_id"] = q.value(1).toString().toStdString();
        e["staff_name"] = q.value(2).toString().toStdString();
        e["event_type"] = q.value(3).toString().toStdString();
        e["template_name"] = q.value(4).toString().toStdString();
        e["outcome"] = q.value(5).toString().toStdString();
        e["detail"] = jsonText(peopleStoreOptional(q.value(6)));
        e["created_at"] = q.value(7).toString().toStdString();
        entries.push_back(std::move(e));
    }
    return entries;
}

// --- clients -------------------------------------------------------------------------------------

RotaJson PeopleStore::listClients(const QString &orgUid)
{
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT %1 FROM clients WHERE org_uid = ? ORDER BY rowid")
                                .arg(QLatin1String(kPeopleStoreClientColumns)),
                            {orgUid});
    RotaJson out = RotaJson::array();
    while (q.next())
        out.push_back(peopleStoreClientJson(q));
    return out;
}

std::optional<RotaJson> PeopleStore::client(const QString &orgUid, const QString &clientId)
{
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT %1 FROM clients WHERE org_uid = ? AND id = ?")
                                .arg(QLatin1String(kPeopleStoreClientColumns)),
                            {orgUid, clientId});
    if (!q.next())
        return std::nullopt;
    return peopleStoreClientJson(q);
}

// Works like resolveStaff: one id per row in input order, and a repeated document-store id gives
// the same client id twice. For a client already known only the name changes, plus the position
// when asked for; its site and team leader are kept.
QStringList PeopleStore::resolveClients(const QString &orgUid, const QList<ClientResolveRow> &rows)
{
    QStringList ids;
    m_db.transaction([&] {
        ids.clear();
        for (const ClientResolveRow &row : rows) {
            QSqlQuery found =
                m_db.exec(QStringLiteral("SELECT id FROM clients WHERE org_uid = ? AND firestore_client_id = ?"),
                          {orgUid, row.firestoreId});
            QString id;
            if (found.next()) {
                id = found.value(0).toString();
                m_db.exec(QStringLiteral("UPDATE clients SET name = ? WHERE org_uid = ? AND id = ?"),
                          {row.name, orgUid, id});
            } else {
                // The organisation is bound twice in the insert, first for the new row and last
                // for the subselect that looks up the default site.
                id = mintId();
                // A client always belongs to a site: a new one starts at the organisation's default site.
                m_db.exec(QStringLiteral("INSERT INTO clients (id, org_uid, firestore_client_id, name, site_id) VALUES "
                                         "(?, ?, ?, ?, (SELECT id FROM sites WHERE org_uid = ? AND is_default = 1))"),
                          {id, orgUid, row.firestoreId, row.name, orgUid});
            }
            // The three values are written together, so one that is missing is cleared: latitude
            // 51.5 and longitude -0.1 without a radius sets the stored radius to NULL. Without the
            // flag all three stay as they were.
            if (row.withGeofence)
                m_db.exec(QStringLiteral("UPDATE clients SET latitude = ?, longitude = ?, geofence_radius_meters = ? "
                                         "WHERE org_uid = ? AND id = ?"),
                          {peopleStoreReal(row.latitude), peopleStoreReal(row.longitude), peopleStoreReal(row.radius),
                           orgUid, id});
            ids << id;
        }
    });
    return ids;
}

// Both arguments are optional twice over: an empty outer layer skips the column, an empty inner
// one writes NULL. With both outer layers empty no statement runs at all.
void PeopleStore::updateClient(const QString &orgUid, const QString &clientId,
                               const std::optional<std::optional<QString>> &siteId,
                               const std::optional<std::optional<QString>> &teamLeader)
{
    m_db.transaction([&] {
        if (siteId)
            m_db.exec(QStringLiteral("UPDATE clients SET site_id = ? WHERE org_uid = ? AND id = ?"),
                      {peopleStoreValue(*siteId), orgUid, clientId});
        if (teamLeader)
            m_db.exec(QStringLiteral("UPDATE clients SET team_leader_staff_id = ? WHERE org_uid = ? AND id = ?"),
                      {peopleStoreValue(*teamLeader), orgUid, clientId});
    });
}

QList<BulkDeleteOutcome> PeopleStore::deleteClients(const QString &orgUid, const QStringList &ids,
                                                    const ReferencedBy &referencedBy)
{
    // The empty last argument means no clean-up hook: only the client row itself is removed.
    return peopleStoreBulkDelete(m_db, orgUid, ids, "clients", "name", referencedBy, {});
}

} // namespace backend::rota
