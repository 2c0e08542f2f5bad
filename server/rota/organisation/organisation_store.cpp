/*
 * Keeps what the server stores about an organisation: its settings as JSON documents, one row per
 * section, the travel minutes between pairs of clients, its default site, and counts and lookups
 * over its staff and clients. Queries run on the shared m_db and filter on the organisation's uid,
 * so an id belonging to another organisation finds nothing. Settings are read by merging the
 * stored document with the caller's defaults and written back whole. Account removal stands apart:
 * it opens a second database, backend.sqlite, for the length of the call.
 */
#include "server/rota/organisation/organisation_store.h"

#include "server/cloud/account_store.h"
#include "server/cloud/document_store.h"
#include "server/core/backend_schema.h"
#include "server/core/rfc3339.h"
#include "server/core/token_signer.h"

#include <QDir>

#include <nlohmann/json.hpp>

namespace backend::rota {

// ensureDefaultSite writes this text into the site's row, so changing it here does not reach sites
// already created.
QString placeholderSiteAddress()
{
    return QStringLiteral("Address not set yet");
}

// Stores the defaults on first use, then reads the row back, so a document already there wins over
// them. Only missing top-level keys are filled in: with defaults {"a":1,"b":{"x":1,"y":2}} and
// stored {"b":{"x":3}}, the result has a = 1 but b stays {"x":3}, without y. The filled-in keys
// are returned, not saved.
RotaJson OrganisationStore::section(const QString &orgUid, const char *name, const RotaJson &defaults)
{
    const QString section = QString::fromLatin1(name);
    m_db.exec(QStringLiteral("INSERT OR IGNORE INTO org_settings (org_uid, section, body) VALUES (?, ?, ?)"),
              {orgUid, section, QString::fromStdString(defaults.dump())});
    QSqlQuery q =
        m_db.exec(QStringLiteral("SELECT body FROM org_settings WHERE org_uid = ? AND section = ?"), {orgUid, section});
    if (!q.next())
        return defaults;
    // With exceptions turned off, malformed text parses to a discarded value, which is no object,
    // so the defaults are answered and the row stays as it is.
    RotaJson stored = RotaJson::parse(q.value(0).toString().toStdString(), nullptr, false);
    if (!stored.is_object())
        return defaults;
    // Keys added to a section since the document was stored take their default.
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        if (!stored.contains(it.key()))
            stored[it.key()] = it.value();
    return stored;
}

// Replaces the whole document instead of merging, so pass a complete one, such as section()
// returns after edits. A key left out reads as its default again.
void OrganisationStore::setSection(const QString &orgUid, const char *name, const RotaJson &document)
{
    m_db.exec(QStringLiteral("INSERT OR REPLACE INTO org_settings (org_uid, section, body) VALUES (?, ?, ?)"),
              {orgUid, QString::fromLatin1(name), QString::fromStdString(document.dump())});
}

qint64 OrganisationStore::count(const QString &sql, const QVariantList &values)
{
    QSqlQuery q = m_db.exec(sql, values);
    return q.next() ? q.value(0).toLongLong() : 0;
}

qint64 OrganisationStore::staffCount(const QString &orgUid)
{
    return count(QStringLiteral("SELECT COUNT(*) FROM staff WHERE org_uid = ?"), {orgUid});
}

// Id breaks ties between equal names, which keeps the order stable.
QList<QPair<QString, QString>> OrganisationStore::staffMissingDateOfBirth(const QString &orgUid)
{
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT id, full_name FROM staff WHERE org_uid = ? AND "
                                           "(date_of_birth IS NULL OR date_of_birth = '') ORDER BY full_name, id"),
                            {orgUid});
    QList<QPair<QString, QString>> out;
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString()});
    return out;
}

bool OrganisationStore::hasClient(const QString &orgUid, const QString &clientId)
{
    return count(QStringLiteral("SELECT COUNT(*) FROM clients WHERE org_uid = ? AND id = ?"), {orgUid, clientId}) > 0;
}

RotaJson OrganisationStore::travelTimes(const QString &orgUid)
{
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT id, site_a_id, site_b_id, travel_minutes FROM site_travel_times "
                                           "WHERE org_uid = ? ORDER BY rowid"),
                            {orgUid});
    RotaJson rows = RotaJson::array();
    while (q.next())
        rows.push_back(RotaJson{{"id", q.value(0).toString().toStdString()},
                                {"site_a_id", q.value(1).toString().toStdString()},
                                {"site_b_id", q.value(2).toString().toStdString()},
                                {"travel_minutes", q.value(3).toLongLong()}});
    return rows;
}

// Direction does not matter: ("c9", "c2") and ("c2", "c9") both land on the row c2, c9, and the
// later minutes win.
RotaJson OrganisationStore::upsertTravelTime(const QString &orgUid, const QString &a, const QString &b, qint64 minutes)
{
    // One row per unordered pair: kept with the smaller id first.
    const QString first = std::min(a, b), second = std::max(a, b);
    m_db.transaction([&] {
        m_db.exec(QStringLiteral("INSERT INTO site_travel_times (id, org_uid, site_a_id, site_b_id, travel_minutes) "
                                 "VALUES (?, ?, ?, ?, ?) ON CONFLICT (org_uid, site_a_id, site_b_id) "
                                 "DO UPDATE SET travel_minutes = excluded.travel_minutes"),
                  {mintId(), orgUid, first, second, minutes});
    });
    // On a conflict the existing row keeps its id and the newly minted one is dropped, so the id
    // to answer with has to be read back.
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT id FROM site_travel_times WHERE org_uid = ? AND site_a_id = ? "
                                           "AND site_b_id = ?"),
                            {orgUid, first, second});
    const QString id = q.next() ? q.value(0).toString() : QString();
    return RotaJson{{"id", id.toStdString()},
                    {"site_a_id", first.toStdString()},
                    {"site_b_id", second.toStdString()},
                    {"travel_minutes", minutes}};
}

bool OrganisationStore::removeTravelTime(const QString &orgUid, const QString &id)
{
    bool removed = false;
    m_db.transaction([&] {
        // Must run before the delete, since afterwards the row could no longer be counted; sharing
        // the transaction ties the answer to the row removed.
        removed =
            count(QStringLiteral("SELECT COUNT(*) FROM site_travel_times WHERE org_uid = ? AND id = ?"), {orgUid, id})
            > 0;
        m_db.exec(QStringLiteral("DELETE FROM site_travel_times WHERE org_uid = ? AND id = ?"), {orgUid, id});
    });
    return removed;
}

// An existing default site is left untouched, including any edited name or address.
void OrganisationStore::ensureDefaultSite(const QString &orgUid)
{
    // The unique index on the default flag makes a second first use at the same time a no-op.
    m_db.exec(
        QStringLiteral("INSERT OR IGNORE INTO sites (id, org_uid, name, address, timezone, latitude, longitude, "
                       "geofence_radius_meters, sector, is_default) VALUES (?, ?, ?, ?, ?, NULL, NULL, NULL, "
                       "NULL, 1)"),
        {mintId(), orgUid, QStringLiteral("Main site"), placeholderSiteAddress(), QStringLiteral("Europe/London")});
}

qint64 OrganisationStore::clientsAtSite(const QString &orgUid, const QString &siteId)
{
    return count(QStringLiteral("SELECT COUNT(*) FROM clients WHERE org_uid = ? AND site_id = ?"), {orgUid, siteId});
}

qint64 OrganisationStore::staffAtSite(const QString &orgUid, const QString &siteId)
{
    return count(QStringLiteral("SELECT COUNT(*) FROM staff WHERE org_uid = ? AND site_id = ?"), {orgUid, siteId});
}

// Documents and account are removed in one transaction on backend.sqlite. Rows reached through
// m_db, such as settings and travel times, are not deleted here.
void OrganisationStore::removeAccount(const QString &dataDir, const QString &orgUid)
{
    SqlDatabase db(QDir(dataDir).filePath(QStringLiteral("backend.sqlite")), QStringLiteral("rota-account"),
                   backendMigrations());
    // The organisation's documents go with the account (its one-time bootstrap password among them). Names
    // are kept relative to the root, so any root of the same shape reaches them.
    const QString root = QStringLiteral("projects/local/databases/(default)/documents");
    db.transaction([&] {
        DocumentStore(db, root).deleteTree(root + QStringLiteral("/organizations/") + orgUid);
        // Microseconds become milliseconds: 1700000000123456 gives 1700000000123.
        AccountStore(db).remove(orgUid, systemMicros() / 1000);
    });
}

} // namespace backend::rota
