/*
 * Keeps organisation codes and office-staff accounts in one SQLite file, together with the
 * numbered schema steps for the tables that other code reaches through database(). Look-ups of a
 * single account go through readStaff(), and like listStaff() they turn a result row into a struct
 * by column position in rotaStoreReadRow(). A user name is tried in its exact spelling first, then
 * by a folded key that is computed for the comparison and not stored. Writes run in transactions
 * on the object's one connection. Locking and removing only set flags, so callers of the look-ups
 * must test those flags themselves.
 */
#include "server/rota/rota_store.h"

#include "server/core/crypto.h"
#include "server/core/token_signer.h"

#include <QDir>
#include <QHash>
#include <QSqlQuery>

#include <vector>

namespace backend::rota {

namespace {

// The steps build on each other: 2 and 3 alter the office_staff table that 1 creates, so their
// order matters. A schema change belongs in a new step with the next number, because adding a
// column or table that a file already has fails.
const std::vector<Migration> &rotaStoreMigrations()
{
    // SQLite adds a NOT NULL column only with a non-null default, which the rows already there
    // then take; hence DEFAULT 0 on the added flags and on token_generation.
    static const std::vector<Migration> migrations = {
        {1,
         {QStringLiteral("CREATE TABLE organisations (org_uid TEXT PRIMARY KEY, org_code TEXT NOT NULL UNIQUE)"),
          QStringLiteral(
              "CREATE TABLE office_staff ("
              "id TEXT PRIMARY KEY, org_uid TEXT NOT NULL, username TEXT NOT NULL, "
              "password_hash TEXT NOT NULL, is_admin INTEGER NOT NULL DEFAULT 0, role TEXT NOT NULL, "
              "must_change_password INTEGER NOT NULL DEFAULT 0, locked INTEGER NOT NULL DEFAULT 0, "
              "removed INTEGER NOT NULL DEFAULT 0, seeded INTEGER NOT NULL DEFAULT 0, UNIQUE (org_uid, username))")}},
        {2,
         {QStringLiteral("ALTER TABLE office_staff ADD COLUMN display_name TEXT"),
          QStringLiteral("ALTER TABLE office_staff ADD COLUMN can_view_sensitive_hr INTEGER NOT NULL DEFAULT 0"),
          // Server staff and clients, each paired with its document-store id (the identity bridge).
          QStringLiteral("CREATE TABLE staff ("
                         "id TEXT PRIMARY KEY, org_uid TEXT NOT NULL, firestore_employee_id TEXT NOT NULL, "
                         "full_name TEXT NOT NULL, username TEXT, employment_type TEXT, start_date TEXT, "
                         "date_of_birth TEXT, email TEXT, phone TEXT, address TEXT, site_id TEXT, "
                         "rtw_contract_basis TEXT, terms TEXT NOT NULL DEFAULT '{}', link_code_hash TEXT, "
                         "link_code_expires_at TEXT, UNIQUE (org_uid, firestore_employee_id))"),
          QStringLiteral("CREATE TABLE staff_photos (staff_id TEXT PRIMARY KEY, org_uid TEXT NOT NULL, "
                         "content_type TEXT NOT NULL, bytes BLOB NOT NULL)"),
          QStringLiteral("CREATE TABLE clients ("
                         "id TEXT PRIMARY KEY, org_uid TEXT NOT NULL, firestore_client_id TEXT NOT NULL, "
                         "name TEXT NOT NULL, latitude REAL, longitude REAL, geofence_radius_meters REAL, "
                         "site_id TEXT, team_leader_staff_id TEXT, UNIQUE (org_uid, firestore_client_id))"),
          // Messages to staff that were asked for, with what became of each; nothing is sent from here.
          QStringLiteral(
              "CREATE TABLE outbox ("
              "id TEXT PRIMARY KEY, org_uid TEXT NOT NULL, staff_id TEXT NOT NULL, staff_name TEXT NOT NULL, "
              "channel TEXT NOT NULL, event_type TEXT NOT NULL, template_name TEXT NOT NULL, "
              "outcome TEXT NOT NULL, detail TEXT, requested_by TEXT NOT NULL, created_at TEXT NOT NULL)"),
          QStringLiteral("CREATE INDEX outbox_by_org ON outbox (org_uid, channel, created_at)"),
          // One row per dated rate; a null amount from a date on means the type is not configured then.
          QStringLiteral("CREATE TABLE shift_type_allowances ("
                         "org_uid TEXT NOT NULL, shift_type TEXT NOT NULL, effective_from TEXT NOT NULL, "
                         "allowance_pence INTEGER, set_by TEXT NOT NULL, "
                         "PRIMARY KEY (org_uid, shift_type, effective_from))")}},
        {3, {QStringLiteral("ALTER TABLE office_staff ADD COLUMN token_generation INTEGER NOT NULL DEFAULT 0")}},
        {4,
         {// The organisation's settings, one JSON document per section ("profile", "features", ...).
          QStringLiteral("CREATE TABLE org_settings (org_uid TEXT NOT NULL, section TEXT NOT NULL, body TEXT NOT NULL, "
                         "PRIMARY KEY (org_uid, section))"),
          // Travel minutes between two clients, one row per unordered pair (the smaller id first).
          QStringLiteral("CREATE TABLE site_travel_times (id TEXT PRIMARY KEY, org_uid TEXT NOT NULL, "
                         "site_a_id TEXT NOT NULL, site_b_id TEXT NOT NULL, travel_minutes INTEGER NOT NULL, "
                         "UNIQUE (org_uid, site_a_id, site_b_id))")}},
    };
    return migrations;
}

// Codes people type: upper-case letters and digits without the easily confused 0/O and 1/I.
QString rotaStoreMintCode()
{
    // Leaving out four characters gives 24 letters and 8 digits, 32 in all; sizeof also counts the
    // closing null, hence the 1 taken off.
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    constexpr int alphabetSize = sizeof(alphabet) - 1; // 32 divides 256: no bias
    // One byte makes one character, so there are 32^6 = 1,073,741,824 possible codes.
    const QByteArray bytes = crypto::randomBytes(6);
    QString code;
    // char may be signed; the cast keeps the index from going negative. Byte 0xFF becomes 255, and
    // 255 % 32 = 31 picks the last character, '9'.
    for (const char b : bytes)
        code.append(QLatin1Char(alphabet[static_cast<unsigned char>(b) % alphabetSize]));
    return code;
}

// Without a text this gives a null of string type, to be stored as SQL NULL; rotaStoreReadRow()
// turns that back into an empty optional.
QVariant rotaStoreOptional(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : QVariant(QMetaType::fromType<QString>());
}

} // namespace

RotaStore::RotaStore(const QString &dataDir, const QString &connectionTag)
    : m_db(databasePath(dataDir), connectionTag, rotaStoreMigrations())
{
}

// Static, so the constructor can call it before m_db exists, and others can find the file without
// opening it.
QString RotaStore::databasePath(const QString &dataDir)
{
    return QDir(dataDir).filePath(QStringLiteral("rota.sqlite"));
}

std::optional<QString> RotaStore::orgCodeFor(const QString &orgUid)
{
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT org_code FROM organisations WHERE org_uid = ?"), {orgUid});
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString();
}

// SQLite compares text case-sensitively by default, so a code typed in lower case finds nothing
// unless the caller puts it in capitals first.
std::optional<QString> RotaStore::orgUidForCode(const QString &code)
{
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT org_uid FROM organisations WHERE org_code = ?"), {code});
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString();
}

// The check for an existing code and the insert share one transaction, so calling this again
// returns the code given the first time.
QString RotaStore::ensureOrgCode(const QString &orgUid)
{
    QString code;
    m_db.transaction([&] {
        // This return leaves only the lambda; the code travels out through the captured variable.
        if (const auto existing = orgCodeFor(orgUid)) {
            code = *existing;
            return;
        }
        // A taken candidate costs one more try. Even with a million codes in use, about one
        // candidate in a thousand collides, so twenty misses in a row are not expected.
        for (int attempt = 0; attempt < 20; ++attempt) {
            const QString candidate = rotaStoreMintCode();
            if (orgUidForCode(candidate))
                continue;
            m_db.exec(QStringLiteral("INSERT INTO organisations (org_uid, org_code) VALUES (?, ?)"),
                      {orgUid, candidate});
            code = candidate;
            return;
        }
        // Throwing keeps an empty code from being returned as if it had been given to the
        // organisation.
        throw SqlError("no free organisation code");
    });
    return code;
}

// Any id in `row` is ignored in favour of a minted one. The token generation is not written
// either: a new account starts at the column's default, 0.
QString RotaStore::addStaff(const OfficeStaffRow &row)
{
    const QString id = mintId();
    m_db.transaction([&] {
        // The unique constraint compares stored spellings, not folded keys: "Admin" can be
        // inserted beside "admin". A caller that wants those to clash has to ask staffByUsername()
        // first.
        m_db.exec(QStringLiteral("INSERT INTO office_staff (id, org_uid, username, password_hash, is_admin, role, "
                                 "must_change_password, locked, removed, seeded, display_name, can_view_sensitive_hr) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {id, row.orgUid, row.username, row.passwordHash, row.isAdmin ? 1 : 0, row.role,
                   row.mustChangePassword ? 1 : 0, row.locked ? 1 : 0, row.removed ? 1 : 0, row.seeded ? 1 : 0,
                   rotaStoreOptional(row.displayName), row.canViewSensitiveHr ? 1 : 0});
    });
    return id;
}

QList<OfficeStaffRow> RotaStore::listStaff(const QString &orgUid)
{
    // The rowid grows with each insert, which gives oldest first. The column order has to stay the
    // one rotaStoreReadRow() expects.
    QSqlQuery q = m_db.exec(
        QStringLiteral("SELECT id, org_uid, username, password_hash, is_admin, role, "
                       "must_change_password, locked, removed, seeded, display_name, "
                       "can_view_sensitive_hr, token_generation FROM office_staff WHERE org_uid = ? AND removed = 0 "
                       "ORDER BY rowid"),
        {orgUid});
    QList<OfficeStaffRow> rows;
    while (q.next())
        rows << rotaStoreReadRow(q);
    return rows;
}

// Replaces the whole row, so pass a row that was just read and then changed; an old copy would
// undo later changes. This is the one method here that writes token_generation. An id that matches
// nothing changes nothing and raises no error.
void RotaStore::updateStaff(const OfficeStaffRow &row)
{
    m_db.transaction([&] {
        m_db.exec(QStringLiteral("UPDATE office_staff SET username = ?, password_hash = ?, is_admin = ?, role = ?, "
                                 "must_change_password = ?, locked = ?, removed = ?, display_name = ?, "
                                 "can_view_sensitive_hr = ?, token_generation = ? WHERE org_uid = ? AND id = ?"),
                  {row.username, row.passwordHash, row.isAdmin ? 1 : 0, row.role, row.mustChangePassword ? 1 : 0,
                   row.locked ? 1 : 0, row.removed ? 1 : 0, rotaStoreOptional(row.displayName),
                   row.canViewSensitiveHr ? 1 : 0, row.tokenGeneration, row.orgUid, row.id});
    });
}

// Unlike setRemoved(), this frees the user name, since the unique constraint counts removed rows
// as well.
void RotaStore::deleteStaff(const QString &orgUid, const QString &staffId)
{
    m_db.transaction([&] {
        m_db.exec(QStringLiteral("DELETE FROM office_staff WHERE org_uid = ? AND id = ?"), {orgUid, staffId});
    });
}

// A table is found by its org_uid column alone, so a new table with rows per organisation must use
// that column name or its rows stay behind.
void RotaStore::removeOrganisation(const QString &orgUid)
{
    // Every table of this file that keeps rows per organisation, so kinds added later go too. The table
    // names come from this file's own schema, never from outside.
    QStringList tables;
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT m.name FROM sqlite_master m WHERE m.type = 'table' AND EXISTS "
                                           "(SELECT 1 FROM pragma_table_info(m.name) c WHERE c.name = 'org_uid')"));
    while (q.next())
        tables << q.value(0).toString();
    // One transaction covers all the tables, so a failure part-way does not leave an organisation
    // half deleted.
    m_db.transaction([&] {
        for (const QString &table : std::as_const(tables)) {
            QString quoted = table;
            // A table name cannot be bound as a value, so it is quoted as an identifier, with
            // inner quotes doubled: a"b becomes a""b.
            quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            m_db.exec(QStringLiteral("DELETE FROM \"%1\" WHERE org_uid = ?").arg(quoted), {orgUid});
        }
    });
}

// An account counts only while it is usable: locking or removing an admin lowers the number at
// once.
int RotaStore::activeAdminCount(const QString &orgUid)
{
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT COUNT(*) FROM office_staff WHERE org_uid = ? AND is_admin = 1 "
                                           "AND locked = 0 AND removed = 0"),
                            {orgUid});
    return q.next() ? q.value(0).toInt() : 0;
}

// `whereSql` becomes part of the statement, so it must be fixed text with a ? for each of
// `values`. Locked and removed accounts are returned too.
std::optional<OfficeStaffRow> RotaStore::readStaff(const QString &whereSql, const QVariantList &values)
{
    // Kept prepared: every session check reads its account by id.
    std::optional<OfficeStaffRow> row;
    m_db.execCached(QStringLiteral("SELECT id, org_uid, username, password_hash, is_admin, role, "
                                   "must_change_password, locked, removed, seeded, display_name, "
                                   "can_view_sensitive_hr, token_generation FROM office_staff WHERE ")
                        + whereSql,
                    values, [&row](QSqlQuery &q) {
                        // Both conditions in use name a unique key, so there is at most one row;
                        // it is copied out before the callback ends.
                        if (q.next())
                            row = rotaStoreReadRow(q);
                    });
    return row;
}

// Reads by position, 0 to 12, so the SELECT lists in listStaff() and readStaff() must change
// together with it.
OfficeStaffRow RotaStore::rotaStoreReadRow(QSqlQuery &q)
{
    OfficeStaffRow row;
    row.id = q.value(0).toString();
    row.orgUid = q.value(1).toString();
    row.username = q.value(2).toString();
    row.passwordHash = q.value(3).toString();
    row.isAdmin = q.value(4).toInt() != 0;
    row.role = q.value(5).toString();
    row.mustChangePassword = q.value(6).toInt() != 0;
    row.locked = q.value(7).toInt() != 0;
    row.removed = q.value(8).toInt() != 0;
    row.seeded = q.value(9).toInt() != 0;
    if (!q.value(10).isNull())
        row.displayName = q.value(10).toString();
    row.canViewSensitiveHr = q.value(11).toInt() != 0;
    row.tokenGeneration = q.value(12).toLongLong();
    return row;
}

// The result is for comparing names, not for showing or storing. A name typed with a Cyrillic
// capital A folds to the small Cyrillic letter, which the table maps to Latin "a", so it gets the
// key of the Latin spelling.
QString officeStaffUsernameKey(const QString &username)
{
    // Cyrillic and Greek letters drawn like Latin ones (after case folding), so a name spelt with them
    // is the Latin name it imitates.
    static const QHash<char16_t, char16_t> lookAlikes = {
        {u'\u0430', u'a'}, {u'\u0435', u'e'}, {u'\u043e', u'o'}, {u'\u0440', u'p'}, {u'\u0441', u'c'},
        {u'\u0443', u'y'}, {u'\u0445', u'x'}, {u'\u0456', u'i'}, {u'\u0458', u'j'}, {u'\u0455', u's'},
        {u'\u0501', u'd'}, {u'\u04bb', u'h'}, {u'\u04cf', u'l'}, {u'\u0432', u'b'}, {u'\u043a', u'k'},
        {u'\u043c', u'm'}, {u'\u043d', u'h'}, {u'\u0442', u't'}, {u'\u03bf', u'o'}, {u'\u03b1', u'a'},
        {u'\u03b9', u'i'}, {u'\u03ba', u'k'}, {u'\u03bd', u'v'}, {u'\u03c1', u'p'}, {u'\u03c4', u't'},
        {u'\u03c5', u'u'}, {u'\u03c7', u'x'}, {u'\u03b5', u'e'},
    };
    // Marks placed on letters are dropped (so "admi\u0301n" and "adm\u00edn" are "admin"), and so is the
    // missing dot of the dotless i and j: a name that differs from another only by them reads as that name.
    const QString folded = username.trimmed()
                               .normalized(QString::NormalizationForm_KC)
                               .toCaseFolded()
                               .normalized(QString::NormalizationForm_KD);
    // Only on the alphabets whose letters look alike: the marks of other scripts are letters' parts.
    QString key;
    key.reserve(folded.size());
    // False at the start, so a mark with no letter before it is kept.
    bool onLookAlikeLetter = false;
    for (const QChar c : folded) {
        // Skipping a mark leaves the flag as it was, so several marks stacked on one letter are
        // all dropped. After a digit or a letter of another script they are kept.
        if (c.category() == QChar::Mark_NonSpacing || c.category() == QChar::Mark_Enclosing) {
            if (!onLookAlikeLetter)
                key += c;
            continue;
        }
        // Characters beyond 16 bits arrive as two surrogate halves; these match neither the marks
        // nor the table and are copied unchanged.
        const QChar::Script script = c.script();
        onLookAlikeLetter =
            script == QChar::Script_Latin || script == QChar::Script_Greek || script == QChar::Script_Cyrillic;
        // The dotless letters have no decomposition, so dropping marks does not reach them and
        // they need cases of their own.
        if (c == u'\u0131')
            key += u'i';
        else if (c == u'\u0237')
            key += u'j';
        else if (const auto it = lookAlikes.constFind(c.unicode()); it != lookAlikes.cend())
            key += QChar(*it);
        else
            key += c;
    }
    // Folded again: a capital that decomposes (the dotted capital I) folds only once its mark is gone.
    return key.toCaseFolded().normalized(QString::NormalizationForm_KC);
}

// Typing "ADMIN" for a stored "admin" misses the exact look-up, then matches when both fold to
// "admin". The account found may be locked or removed.
std::optional<OfficeStaffRow> RotaStore::staffByUsername(const QString &orgUid, const QString &username)
{
    if (auto exact = readStaff(QStringLiteral("org_uid = ? AND username = ?"), {orgUid, username}))
        return exact;
    // An organisation has a handful of office-staff accounts: their names are compared one by one.
    const QString key = officeStaffUsernameKey(username);
    // Sorting by `removed` puts accounts in use (0) before removed ones (1), so among names with
    // the same key a current account wins, then the oldest.
    QSqlQuery q = m_db.exec(
        QStringLiteral("SELECT id, username FROM office_staff WHERE org_uid = ? ORDER BY removed, rowid"), {orgUid});
    while (q.next())
        if (officeStaffUsernameKey(q.value(1).toString()) == key) {
            // The id is taken before finish(), which ends the result set, and the open read is
            // closed before staffById() runs its own statement.
            const QString id = q.value(0).toString();
            q.finish();
            return staffById(orgUid, id);
        }
    return std::nullopt;
}

// The organisation is part of the condition, so an id belonging to another organisation finds
// nothing.
std::optional<OfficeStaffRow> RotaStore::staffById(const QString &orgUid, const QString &staffId)
{
    return readStaff(QStringLiteral("org_uid = ? AND id = ?"), {orgUid, staffId});
}

// Hash and flag change in one statement, so they cannot get out of step. The token generation
// stays as it is; ending older sessions takes an updateStaff() with a raised count.
void RotaStore::setPassword(const QString &orgUid, const QString &staffId, const QString &passwordHash, bool mustChange)
{
    m_db.transaction([&] {
        m_db.exec(QStringLiteral("UPDATE office_staff SET password_hash = ?, must_change_password = ? "
                                 "WHERE org_uid = ? AND id = ?"),
                  {passwordHash, mustChange ? 1 : 0, orgUid, staffId});
    });
}

// Touches only the flag, so unlocking brings the account back with its password and role
// unchanged.
void RotaStore::setLocked(const QString &orgUid, const QString &staffId, bool locked)
{
    m_db.transaction([&] {
        m_db.exec(QStringLiteral("UPDATE office_staff SET locked = ? WHERE org_uid = ? AND id = ?"),
                  {locked ? 1 : 0, orgUid, staffId});
    });
}

// The row stays: listStaff() and activeAdminCount() skip it, the look-ups by id and name still
// return it, its user name remains taken, and passing false restores it.
void RotaStore::setRemoved(const QString &orgUid, const QString &staffId, bool removed)
{
    m_db.transaction([&] {
        m_db.exec(QStringLiteral("UPDATE office_staff SET removed = ? WHERE org_uid = ? AND id = ?"),
                  {removed ? 1 : 0, orgUid, staffId});
    });
}

} // namespace backend::rota
