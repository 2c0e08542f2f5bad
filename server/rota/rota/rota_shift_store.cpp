/*
 * Stores rota shifts in one table, rota_shifts, where the draft flag separates the working copy
 * (1) from the published rota (0), and keeps two further tables for offers made and for
 * cancellations. A draft row points at the published row it stands for through published_id; a
 * published row written by the insert paths here has that link empty. Planner saves replace draft
 * rows, publishing adds a published row and links the draft to it, and later changes to a
 * published shift are carried to its draft in the same transaction. Reads go through one shared
 * SELECT and row reader, and each statement is limited to one org_uid.
 */
#include "server/rota/rota/rota_shift_store.h"

#include "app/models/wire_json.h"
#include "app/services/core/uk_wall_clock.h"
#include "server/core/token_signer.h"
#include "server/rota/record_store.h"
#include "server/rota/rota_server.h"

#include <QHash>
#include <QSqlQuery>

namespace backend::rota {

namespace {

// The order here is a contract with shiftStoreRead, which picks values by position (id is 0,
// updated_at is 18). org_uid is left out because callers already know it, so these positions
// differ from those of shiftStoreValues.
constexpr auto kShiftColumns =
    "id, client_id, date, shift_pattern_id, staff_id, role, notes, break_minutes, shift_type, "
    "start_time, end_time, starts_at, ends_at, net_minutes, draft, state, published_at, "
    "published_id, updated_at";

// An empty optional becomes a null QVariant typed as text, which binds as SQL NULL. An optional
// holding an empty string is still passed on as that string, so "not given" and "given but blank"
// stay distinct.
QVariant shiftStoreOptional(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : QVariant(QMetaType::fromType<QString>());
}

// The inverse of shiftStoreOptional: NULL gives nullopt, while a stored empty string gives an
// optional that holds an empty string.
std::optional<QString> shiftStoreOptionalText(const QVariant &value)
{
    return value.isNull() ? std::nullopt : std::optional<QString>(value.toString());
}

// Reads by position in kShiftColumns, so a column added in the middle of that list moves each
// index after it. The plain text fields turn NULL into an empty string; role, notes, publishedAt
// and publishedId keep NULL apart as nullopt.
RotaShift shiftStoreRead(const QSqlQuery &q)
{
    RotaShift s;
    s.id = q.value(0).toString();
    s.clientId = q.value(1).toString();
    s.date = q.value(2).toString();
    s.shiftPatternId = q.value(3).toString();
    s.staffId = q.value(4).toString();
    s.role = shiftStoreOptionalText(q.value(5));
    s.notes = shiftStoreOptionalText(q.value(6));
    s.breakMinutes = q.value(7).toLongLong();
    s.shiftType = q.value(8).toString();
    s.startTime = q.value(9).toString();
    s.endTime = q.value(10).toString();
    s.startsAt = q.value(11).toString();
    s.endsAt = q.value(12).toString();
    s.netMinutes = q.value(13).toLongLong();
    s.draft = q.value(14).toLongLong() != 0;
    s.state = q.value(15).toString();
    s.publishedAt = shiftStoreOptionalText(q.value(16));
    s.publishedId = shiftStoreOptionalText(q.value(17));
    s.updatedAt = q.value(18).toString();
    return s;
}

// Twenty values in the column order of the INSERT in shiftStoreInsert. updateShift relies on the
// same order, and on id and organisation being the first two, so a new column has to be added at
// the same place here, in the INSERT and in the UPDATE.
QVariantList shiftStoreValues(const QString &orgUid, const RotaShift &s)
{
    return {s.id,
            orgUid,
            s.clientId,
            s.date,
            s.shiftPatternId,
            s.staffId,
            shiftStoreOptional(s.role),
            shiftStoreOptional(s.notes),
            s.breakMinutes,
            s.shiftType,
            s.startTime,
            s.endTime,
            s.startsAt,
            s.endsAt,
            s.netMinutes,
            s.draft ? 1 : 0,
            s.state,
            shiftStoreOptional(s.publishedAt),
            shiftStoreOptional(s.publishedId),
            s.updatedAt};
}

// A plain insert with no transaction of its own; the callers in this class wrap it, since each of
// them pairs it with another write that must succeed or fail with it.
void shiftStoreInsert(SqlDatabase &db, const QString &orgUid, const RotaShift &s)
{
    db.exec(QStringLiteral("INSERT INTO rota_shifts (id, org_uid, client_id, date, shift_pattern_id, staff_id, role, "
                           "notes, break_minutes, shift_type, start_time, end_time, starts_at, ends_at, net_minutes, "
                           "draft, state, published_at, published_id, updated_at) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            shiftStoreValues(orgUid, s));
}

// Gives a fixed SQL condition with no placeholders, so it can be appended to a WHERE clause
// without changing the number or order of the bound values. Published leaves out cancelled rows;
// PublishedWithCancelled keeps them.
QString shiftSetCondition(ShiftSet set)
{
    switch (set) {
    case ShiftSet::Draft:
        return QStringLiteral("draft = 1");
    case ShiftSet::Published:
        return QStringLiteral("draft = 0 AND state <> 'cancelled'");
    case ShiftSet::PublishedWithCancelled:
        return QStringLiteral("draft = 0");
    }
    // Reached only by a value outside the three enumerators; it falls back to the draft rows.
    return QStringLiteral("draft = 1");
}

// Identifies a shift by what the planner sees, not by id: day, pattern and worker, such as
// "2024-03-04|p1|s1". The client is not part of it because replaceCopy compares shifts of a single
// client. The key need not be unique, so its user keeps a list per key.
QString shiftStoreKey(const RotaShift &s)
{
    return s.date + QLatin1Char('|') + s.shiftPatternId + QLatin1Char('|') + s.staffId;
}

} // namespace

// Turns an inclusive range of UK dates into a half-open pair of UTC instants: the first midnight
// and the midnight after the last day, to be used as >= first and < second. The clock change is
// taken into account: for 2024-03-31 to 2024-03-31 the pair is 00:00 UTC and 23:00 UTC on that
// same day, as the next midnight already falls in summer time. Both inputs must be ISO dates.
QPair<QString, QString> ukDayBounds(const QString &fromDate, const QString &toDate)
{
    const QDate from = QDate::fromString(fromDate, Qt::ISODate);
    const QDate to = QDate::fromString(toDate, Qt::ISODate);
    const auto start = [](const QDate &day) {
        return wire::formatInstant(ukWallClockToUtc(UkWallClock::at(day, QTime(0, 0))));
    };
    return {start(from), start(to.addDays(1))};
}

// Describes the shift table and its indexes. In the by_client, by_staff and by_day indexes the
// columns compared for equality come before date, which matches the range reads below:
// organisation, client or worker, and draft are fixed, then date is scanned. The by_published
// index serves the lookup from a published shift to its draft.
const RecordKind &RotaShiftStore::shiftKind()
{
    // Built once, on the first call, and alive until the program ends, so the returned reference
    // stays valid.
    static const RecordKind kind{
        .table = "rota_shifts",
        .notFound = "Shift not found.",
        .fields = {RecordField::server("client_id", FieldType::Text), RecordField::server("date", FieldType::Date),
                   RecordField::server("shift_pattern_id", FieldType::Text),
                   RecordField::server("staff_id", FieldType::Text), RecordField::server("role", FieldType::Text),
                   RecordField::server("notes", FieldType::Text),
                   RecordField::server("break_minutes", FieldType::Integer),
                   RecordField::server("shift_type", FieldType::Text),
                   RecordField::server("start_time", FieldType::Text), RecordField::server("end_time", FieldType::Text),
                   RecordField::server("starts_at", FieldType::Instant),
                   RecordField::server("ends_at", FieldType::Instant),
                   RecordField::server("net_minutes", FieldType::Integer),
                   RecordField::server("draft", FieldType::Flag), RecordField::server("state", FieldType::Text),
                   RecordField::server("published_at", FieldType::Instant),
                   RecordField::server("published_id", FieldType::Text), RecordField::stamp("updated_at")},
        .migrations =
            {{1,
              {QStringLiteral("CREATE INDEX rota_shifts_by_client ON rota_shifts (org_uid, client_id, draft, date)"),
               QStringLiteral("CREATE INDEX rota_shifts_by_staff ON rota_shifts (org_uid, staff_id, draft, date)"),
               QStringLiteral("CREATE INDEX rota_shifts_by_day ON rota_shifts (org_uid, draft, date)"),
               QStringLiteral("CREATE INDEX rota_shifts_by_published ON rota_shifts (org_uid, published_id)"),
               QStringLiteral("CREATE INDEX rota_shifts_by_pattern ON rota_shifts (org_uid, shift_pattern_id)")}}},
    };
    return kind;
}

// The by_time index fits the range read in offers(), and by_shift fits the lookup in hasOffer().
const RecordKind &RotaShiftStore::offerLedgerKind()
{
    static const RecordKind kind{
        .table = "shift_offer_ledger",
        .notFound = "Offer not found.",
        .fields = {RecordField::server("shift_id", FieldType::Text), RecordField::server("staff_id", FieldType::Text),
                   RecordField::server("client_id", FieldType::Text), RecordField::server("outcome", FieldType::Text),
                   RecordField::server("notice_hours", FieldType::Number),
                   RecordField::server("met_threshold", FieldType::Flag),
                   RecordField::server("channel", FieldType::Text), RecordField::server("delivered", FieldType::Flag),
                   RecordField::server("payload_hash", FieldType::Text),
                   RecordField::server("recorded_at", FieldType::Instant)},
        .migrations =
            {{1,
              {QStringLiteral("CREATE INDEX shift_offer_ledger_by_time ON shift_offer_ledger (org_uid, recorded_at)"),
               QStringLiteral("CREATE INDEX shift_offer_ledger_by_shift ON shift_offer_ledger (org_uid, shift_id)")}}},
    };
    return kind;
}

// Kept apart from the shift row's own cancelled state: this table holds the notice, minutes and
// reason of an event. The by_time index fits the range read in cancellations().
const RecordKind &RotaShiftStore::cancellationKind()
{
    static const RecordKind kind{
        .table = "shift_cancellations",
        .notFound = "Cancellation not found.",
        .fields = {RecordField::server("shift_id", FieldType::Text), RecordField::server("staff_id", FieldType::Text),
                   RecordField::server("client_id", FieldType::Text), RecordField::server("kind", FieldType::Text),
                   RecordField::server("notice_hours", FieldType::Number),
                   RecordField::server("original_minutes", FieldType::Integer),
                   RecordField::server("revised_minutes", FieldType::Integer),
                   RecordField::server("reason", FieldType::Text),
                   RecordField::server("recorded_at", FieldType::Instant),
                   RecordField::server("recorded_by", FieldType::Text),
                   RecordField::server("recorded_by_office_staff_id", FieldType::Text)},
        .migrations = {{1,
                        {QStringLiteral(
                             "CREATE INDEX shift_cancellations_by_time ON shift_cancellations (org_uid, recorded_at)"),
                         QStringLiteral(
                             "CREATE INDEX shift_cancellations_by_shift ON shift_cancellations (org_uid, shift_id)")}}},
    };
    return kind;
}

// The SQL in this class spells out table and column names by hand, so a field renamed in one of
// these kinds has to be renamed in the statements as well.
void RotaShiftStore::registerKinds(RotaServer &server)
{
    server.registerKind(shiftKind());
    server.registerKind(offerLedgerKind());
    server.registerKind(cancellationKind());
}

// The one SELECT behind the reads that return whole shifts. The where and order texts are pasted
// into the SQL, so they must be fixed text from this class; data from callers belongs in values,
// in the order of the question marks. The condition must name org_uid itself, as nothing here adds
// it. No match gives an empty list.
QList<RotaShift> RotaShiftStore::readShifts(const QString &where, const QVariantList &values, const QString &order)
{
    // The three texts are put in by a single arg call, so a percent sign inside one of them is not
    // taken for a further placeholder.
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT %1 FROM rota_shifts WHERE %2 ORDER BY %3")
                                .arg(QLatin1String(kShiftColumns), where, order),
                            values);
    QList<RotaShift> out;
    while (q.next())
        out << shiftStoreRead(q);
    return out;
}

// Returns the first column of the first row as a whole number, or 0 when there is no row. It
// therefore serves sums as well as counts.
qint64 RotaShiftStore::count(const QString &sql, const QVariantList &values)
{
    QSqlQuery q = m_db.exec(sql, values);
    return q.next() ? q.value(0).toLongLong() : 0;
}

// Finds a shift by id whether it is a draft or published; callers that need a particular side must
// look at its draft flag or use publishedShift.
std::optional<RotaShift> RotaShiftStore::shift(const QString &orgUid, const QString &shiftId)
{
    const auto rows = readShifts(QStringLiteral("org_uid = ? AND id = ?"), {orgUid, shiftId}, QStringLiteral("id"));
    return rows.isEmpty() ? std::nullopt : std::optional<RotaShift>(rows.front());
}

// A draft's id gives nullopt here. A cancelled shift is still found, because only the draft flag
// is tested and not the state.
std::optional<RotaShift> RotaShiftStore::publishedShift(const QString &orgUid, const QString &shiftId)
{
    const auto rows =
        readShifts(QStringLiteral("org_uid = ? AND id = ? AND draft = 0"), {orgUid, shiftId}, QStringLiteral("id"));
    return rows.isEmpty() ? std::nullopt : std::optional<RotaShift>(rows.front());
}

// Follows the link backwards, from the published shift's id to the draft that carries it in
// published_id. It gives nullopt when no draft is linked, for instance after cancelPublished has
// deleted it.
std::optional<RotaShift> RotaShiftStore::copyOf(const QString &orgUid, const QString &publishedShiftId)
{
    const auto rows = readShifts(QStringLiteral("org_uid = ? AND published_id = ? AND draft = 1"),
                                 {orgUid, publishedShiftId}, QStringLiteral("id"));
    return rows.isEmpty() ? std::nullopt : std::optional<RotaShift>(rows.front());
}

// Both dates are included. The test is on the shift's date column, not on starts_at or ends_at, so
// a night shift dated the 4th belongs to the 4th even if it ends on the 5th. ISO dates are needed,
// since their text order is also their date order.
QList<RotaShift> RotaShiftStore::clientShifts(const QString &orgUid, const QString &clientId, const QString &fromDate,
                                              const QString &toDate, ShiftSet set)
{
    return readShifts(QStringLiteral("org_uid = ? AND client_id = ? AND date >= ? AND date <= ? AND ")
                          + shiftSetCondition(set),
                      {orgUid, clientId, fromDate, toDate}, QStringLiteral("date, starts_at, id"));
}

// Not limited to a client, so a worker's shifts at different clients come back together in order
// of start.
QList<RotaShift> RotaShiftStore::staffShifts(const QString &orgUid, const QString &staffId, const QString &fromDate,
                                             const QString &toDate, ShiftSet set)
{
    return readShifts(QStringLiteral("org_uid = ? AND staff_id = ? AND date >= ? AND date <= ? AND ")
                          + shiftSetCondition(set),
                      {orgUid, staffId, fromDate, toDate}, QStringLiteral("starts_at, id"));
}

// Sorted by worker first, so a caller can go through the list once and find each worker's shifts
// next to each other, in order of start.
QList<RotaShift> RotaShiftStore::shiftsInRange(const QString &orgUid, const QString &fromDate, const QString &toDate,
                                               ShiftSet set)
{
    return readShifts(QStringLiteral("org_uid = ? AND date >= ? AND date <= ? AND ") + shiftSetCondition(set),
                      {orgUid, fromDate, toDate}, QStringLiteral("staff_id, starts_at, id"));
}

// Maps shift id to client id. An id that is unknown, belongs to another organisation or lies
// outside the set is absent from the result; repeated ids collapse into one entry, and an empty
// list runs no query.
QHash<QString, QString> RotaShiftStore::clientsOfShifts(const QString &orgUid, const QStringList &shiftIds,
                                                        ShiftSet set)
{
    // In slices, to stay well inside SQLite's limit of bound values.
    constexpr qsizetype kSlice = 500;
    QHash<QString, QString> out;
    // Each round binds the organisation plus at most 500 ids. With 1200 ids there are three
    // queries, binding 501, 501 and 201 values; mid() shortens the last slice by itself.
    for (qsizetype at = 0; at < shiftIds.size(); at += kSlice) {
        const QStringList slice = shiftIds.mid(at, kSlice);
        QVariantList values = {orgUid};
        QStringList marks;
        for (const QString &id : slice) {
            values << id;
            marks << QStringLiteral("?");
        }
        QSqlQuery q = m_db.exec(QStringLiteral("SELECT id, client_id FROM rota_shifts WHERE org_uid = ? AND id IN (%1) "
                                               "AND %2")
                                    .arg(marks.join(QStringLiteral(", ")), shiftSetCondition(set)),
                                values);
        while (q.next())
            out.insert(q.value(0).toString(), q.value(1).toString());
    }
    return out;
}

// SUM over no rows is NULL in SQL, and COALESCE turns that into 0 for a range without shifts.
qint64 RotaShiftStore::netMinutesInRange(const QString &orgUid, const QString &fromDate, const QString &toDate,
                                         ShiftSet set)
{
    return count(QStringLiteral("SELECT COALESCE(SUM(net_minutes), 0) FROM rota_shifts WHERE org_uid = ? AND date >= ? "
                                "AND date <= ? AND ")
                     + shiftSetCondition(set),
                 {orgUid, fromDate, toDate});
}

// Counts rows, not shifts worked: drafts, published and cancelled rows are all included. One
// published shift with its linked draft counts as 2, so the result suits the question whether
// anything still refers to the worker. The client and pattern counts below work the same way.
qint64 RotaShiftStore::shiftCountForStaff(const QString &orgUid, const QString &staffId)
{
    return count(QStringLiteral("SELECT COUNT(*) FROM rota_shifts WHERE org_uid = ? AND staff_id = ?"),
                 {orgUid, staffId});
}

qint64 RotaShiftStore::shiftCountForClient(const QString &orgUid, const QString &clientId)
{
    return count(QStringLiteral("SELECT COUNT(*) FROM rota_shifts WHERE org_uid = ? AND client_id = ?"),
                 {orgUid, clientId});
}

qint64 RotaShiftStore::shiftCountForPattern(const QString &orgUid, const QString &patternId)
{
    return count(QStringLiteral("SELECT COUNT(*) FROM rota_shifts WHERE org_uid = ? AND shift_pattern_id = ?"),
                 {orgUid, patternId});
}

// Swaps the client's draft rows in the range for the given list, in one transaction, and returns
// the rows as stored. Published rows are left alone, because both the read and the delete are
// limited to drafts. The given shifts must be dated inside the range, since nothing outside it is
// cleared or matched. An empty list simply empties the range.
QList<RotaShift> RotaShiftStore::replaceCopy(const QString &orgUid, const QString &clientId, const QString &fromDate,
                                             const QString &toDate, const QList<RotaShift> &shifts, const QString &now)
{
    QList<RotaShift> stored;
    m_db.transaction([&] {
        // The copy shifts being replaced, by day, pattern and staff: a shift saved again keeps its id and
        // its link to the published shift it stands for.
        QHash<QString, QList<RotaShift>> previous;
        // Read before the delete below, which would otherwise take the ids and published links
        // with it. Rows under one key keep the order of clientShifts: by start, then id.
        for (const RotaShift &old : clientShifts(orgUid, clientId, fromDate, toDate, ShiftSet::Draft))
            previous[shiftStoreKey(old)].append(old);
        // Has to come before the inserts, as they may put back the same ids and new rows would
        // match this condition too.
        m_db.exec(QStringLiteral("DELETE FROM rota_shifts WHERE org_uid = ? AND client_id = ? AND draft = 1 "
                                 "AND date >= ? AND date <= ?"),
                  {orgUid, clientId, fromDate, toDate});
        for (RotaShift s : shifts) {
            s.clientId = clientId;
            s.draft = true;
            s.state = QStringLiteral("scheduled");
            s.updatedAt = now;
            // Id, link and publication time are taken from the stored draft and not from the
            // caller, so a saved shift cannot attach itself to another published row.
            s.id.clear();
            s.publishedId.reset();
            s.publishedAt.reset();
            auto it = previous.find(shiftStoreKey(s));
            // Each old row is handed out once. If two old shifts A and B share a key and three are
            // saved under it, the first takes A's id and link, the second takes B's, and the third
            // finds the list empty and gets a new id without a link. Old rows left over stay
            // deleted.
            if (it != previous.end() && !it->isEmpty()) {
                const RotaShift old = it->takeFirst();
                s.id = old.id;
                s.publishedId = old.publishedId;
                s.publishedAt = old.publishedAt;
            }
            if (s.id.isEmpty())
                s.id = mintId();
            shiftStoreInsert(m_db, orgUid, s);
            stored << s;
        }
    });
    return stored;
}

// Adds a shift directly to the published rota together with a linked draft, so the working copy
// shows it as well. An id set by the caller is kept, otherwise one is minted. State, publication
// time and update time are stored as given. The returned shift is the published one, not the
// draft.
RotaShift RotaShiftStore::insertPublished(const QString &orgUid, RotaShift shift)
{
    m_db.transaction([&] {
        if (shift.id.isEmpty())
            shift.id = mintId();
        shift.draft = false;
        shift.publishedId.reset();
        shiftStoreInsert(m_db, orgUid, shift);
        // Taken after the id is settled, because the draft needs its own id while its published_id
        // must name the published row.
        RotaShift copy = shift;
        copy.id = mintId();
        copy.draft = true;
        copy.publishedId = shift.id;
        shiftStoreInsert(m_db, orgUid, copy);
    });
    return shift;
}

// Creates the published row for a stored draft. The draft keeps its id and gains the link. It is
// meant for a draft that has no published shift yet: called again for a linked one, it would add a
// second published row and move the link to that. The caller's copy object is not changed, so it
// has to be read again to see the link.
RotaShift RotaShiftStore::publishCopy(const QString &orgUid, const RotaShift &copy, const QString &publishedAt)
{
    RotaShift published = copy;
    published.id = mintId();
    published.draft = false;
    published.state = QStringLiteral("scheduled");
    published.publishedAt = publishedAt;
    published.publishedId.reset();
    published.updatedAt = publishedAt;
    // Both writes go together: a published row without the link would not be found by copyOf, and
    // later retimes or cancellations would miss the draft.
    m_db.transaction([&] {
        shiftStoreInsert(m_db, orgUid, published);
        m_db.exec(
            QStringLiteral("UPDATE rota_shifts SET published_id = ?, published_at = ? WHERE org_uid = ? AND id = ?"),
            {published.id, publishedAt, orgUid, copy.id});
    });
    return published;
}

// Overwrites one row, found by id and organisation, with each field of the given shift, including
// draft, state and updated_at, so the caller should start from a shift it has just read. Unlike
// the retime and reassign methods, it does not touch the linked row. An unknown id changes
// nothing.
void RotaShiftStore::updateShift(const QString &orgUid, const RotaShift &s)
{
    m_db.transaction([&] {
        // Of the 20 values, 18 fill the SET list in its order and the two taken off the front go
        // to the end, organisation before id, as the WHERE clause asks for them.
        QVariantList values = shiftStoreValues(orgUid, s);
        // The SET list takes every value but the id and organisation; those close the WHERE.
        const QVariant id = values.takeFirst();
        const QVariant org = values.takeFirst();
        values << org << id;
        m_db.exec(
            QStringLiteral("UPDATE rota_shifts SET client_id = ?, date = ?, shift_pattern_id = ?, staff_id = ?, "
                           "role = ?, notes = ?, break_minutes = ?, shift_type = ?, start_time = ?, end_time = ?, "
                           "starts_at = ?, ends_at = ?, net_minutes = ?, draft = ?, state = ?, published_at = ?, "
                           "published_id = ?, updated_at = ? WHERE org_uid = ? AND id = ?"),
            values);
    });
}

// Keeps the published row, marked as cancelled, and removes its draft. Returns false, with nothing
// changed, when the id is unknown or belongs to a draft. A shift already cancelled is found again
// and gives true. The cancellation register is not written here; that is done by addCancellation.
bool RotaShiftStore::cancelPublished(const QString &orgUid, const QString &shiftId, const QString &now)
{
    bool found = false;
    m_db.transaction([&] {
        // This return leaves the lambda and not the method, so found stays false and is what the
        // caller gets.
        if (!publishedShift(orgUid, shiftId))
            return;
        found = true;
        m_db.exec(
            QStringLiteral("UPDATE rota_shifts SET state = 'cancelled', updated_at = ? WHERE org_uid = ? AND id = ?"),
            {now, orgUid, shiftId});
        m_db.exec(QStringLiteral("DELETE FROM rota_shifts WHERE org_uid = ? AND draft = 1 AND published_id = ?"),
                  {orgUid, shiftId});
    });
    return found;
}

// Moves a published shift and its linked draft to the same new times. Net minutes are stored as
// the caller worked them out, while date and break_minutes keep their values. Returns false when
// there is no published shift with this id.
bool RotaShiftStore::retimePublished(const QString &orgUid, const QString &shiftId, const QString &startsAt,
                                     const QString &endsAt, const QString &startTime, const QString &endTime,
                                     qint64 netMinutes, const QString &now)
{
    bool found = false;
    m_db.transaction([&] {
        if (!publishedShift(orgUid, shiftId))
            return;
        found = true;
        // The brackets round the OR matter: AND binds more tightly, so without them the draft half
        // would no longer be limited to the organisation. The shift id is bound twice, once for
        // the published row and once for the link.
        m_db.exec(
            QStringLiteral(
                "UPDATE rota_shifts SET starts_at = ?, ends_at = ?, start_time = ?, end_time = ?, "
                "net_minutes = ?, updated_at = ? WHERE org_uid = ? AND (id = ? OR (draft = 1 AND published_id = ?))"),
            {startsAt, endsAt, startTime, endTime, netMinutes, now, orgUid, shiftId, shiftId});
    });
    return found;
}

// The worker is changed on the draft too, because replaceCopy matches by day, pattern and worker.
// If the draft still named the old worker, the next save with the new one would find no match and
// lose the link to the published shift.
bool RotaShiftStore::reassignPublished(const QString &orgUid, const QString &shiftId, const QString &staffId,
                                       const QString &now)
{
    bool found = false;
    m_db.transaction([&] {
        if (!publishedShift(orgUid, shiftId))
            return;
        found = true;
        m_db.exec(QStringLiteral("UPDATE rota_shifts SET staff_id = ?, updated_at = ? "
                                 "WHERE org_uid = ? AND (id = ? OR (draft = 1 AND published_id = ?))"),
                  {staffId, now, orgUid, shiftId, shiftId});
    });
    return found;
}

// Appends a row and returns it with its id filled in. There is no check for an earlier offer of
// the same shift, so each call adds to the ledger; a caller wanting one offer per shift can ask
// hasOffer first.
OfferLedgerRow RotaShiftStore::addOffer(const QString &orgUid, OfferLedgerRow row)
{
    if (row.id.isEmpty())
        row.id = mintId();
    m_db.transaction([&] {
        m_db.exec(QStringLiteral("INSERT INTO shift_offer_ledger (id, org_uid, shift_id, staff_id, client_id, outcome, "
                                 "notice_hours, met_threshold, channel, delivered, payload_hash, recorded_at) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {row.id, orgUid, row.shiftId, row.staffId, row.clientId, row.outcome, row.noticeHours,
                   row.metThreshold ? 1 : 0, row.channel, row.delivered ? 1 : 0, row.payloadHash, row.recordedAt});
    });
    return row;
}

// True for a ledger row of any outcome, whichever worker it was made to and whether or not it was
// delivered.
bool RotaShiftStore::hasOffer(const QString &orgUid, const QString &shiftId)
{
    return count(QStringLiteral("SELECT COUNT(*) FROM shift_offer_ledger WHERE org_uid = ? AND shift_id = ?"),
                 {orgUid, shiftId})
           > 0;
}

// Selects by when the offer was recorded, in whole UK days with both dates included, and not by
// the date of the shift. Rows recorded at the same instant are put in insert order by rowid. The
// bounds are text, so recorded_at has to be written in the form wire::formatInstant gives for the
// comparison to follow time.
QList<OfferLedgerRow> RotaShiftStore::offers(const QString &orgUid, const QString &fromDate, const QString &toDate)
{
    const auto bounds = ukDayBounds(fromDate, toDate);
    QSqlQuery q =
        m_db.exec(QStringLiteral("SELECT id, shift_id, staff_id, client_id, outcome, notice_hours, met_threshold, "
                                 "channel, delivered, payload_hash, recorded_at FROM shift_offer_ledger "
                                 "WHERE org_uid = ? AND recorded_at >= ? AND recorded_at < ? "
                                 "ORDER BY recorded_at, rowid"),
                  {orgUid, bounds.first, bounds.second});
    QList<OfferLedgerRow> out;
    while (q.next()) {
        OfferLedgerRow r;
        r.id = q.value(0).toString();
        r.shiftId = q.value(1).toString();
        r.staffId = q.value(2).toString();
        r.clientId = q.value(3).toString();
        r.outcome = q.value(4).toString();
        r.noticeHours = q.value(5).toDouble();
        r.metThreshold = q.value(6).toLongLong() != 0;
        r.channel = q.value(7).toString();
        r.delivered = q.value(8).toLongLong() != 0;
        r.payloadHash = q.value(9).toString();
        r.recordedAt = q.value(10).toString();
        out << r;
    }
    return out;
}

// Appends to the register without changing the shift itself. Missing revised minutes are stored as
// NULL, which keeps them apart from a real 0; reason and the two recorder fields are treated
// likewise.
CancellationRow RotaShiftStore::addCancellation(const QString &orgUid, CancellationRow row)
{
    if (row.id.isEmpty())
        row.id = mintId();
    m_db.transaction([&] {
        m_db.exec(QStringLiteral("INSERT INTO shift_cancellations (id, org_uid, shift_id, staff_id, client_id, kind, "
                                 "notice_hours, original_minutes, revised_minutes, reason, recorded_at, recorded_by, "
                                 "recorded_by_office_staff_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {row.id, orgUid, row.shiftId, row.staffId, row.clientId, row.kind, row.noticeHours,
                   row.originalMinutes,
                   row.revisedMinutes ? QVariant(*row.revisedMinutes) : QVariant(QMetaType::fromType<qlonglong>()),
                   shiftStoreOptional(row.reason), row.recordedAt, shiftStoreOptional(row.recordedBy),
                   shiftStoreOptional(row.recordedByOfficeStaffId)});
    });
    return row;
}

// Uses the same UK day bounds and tie-break as offers(). The SELECT has its own column list, so
// the indexes below follow that list and not kShiftColumns.
QList<CancellationRow> RotaShiftStore::cancellations(const QString &orgUid, const QString &fromDate,
                                                     const QString &toDate)
{
    const auto bounds = ukDayBounds(fromDate, toDate);
    QSqlQuery q =
        m_db.exec(QStringLiteral("SELECT id, shift_id, staff_id, client_id, kind, notice_hours, original_minutes, "
                                 "revised_minutes, reason, recorded_at, recorded_by, recorded_by_office_staff_id "
                                 "FROM shift_cancellations WHERE org_uid = ? AND recorded_at >= ? AND recorded_at < ? "
                                 "ORDER BY recorded_at, rowid"),
                  {orgUid, bounds.first, bounds.second});
    QList<CancellationRow> out;
    while (q.next()) {
        CancellationRow r;
        r.id = q.value(0).toString();
        r.shiftId = q.value(1).toString();
        r.staffId = q.value(2).toString();
        r.clientId = q.value(3).toString();
        r.kind = q.value(4).toString();
        r.noticeHours = q.value(5).toDouble();
        r.originalMinutes = q.value(6).toLongLong();
        // toLongLong would turn NULL into 0, so the null test is what leaves revisedMinutes empty
        // when none was recorded.
        if (!q.value(7).isNull())
            r.revisedMinutes = q.value(7).toLongLong();
        r.reason = shiftStoreOptionalText(q.value(8));
        r.recordedAt = q.value(9).toString();
        r.recordedBy = shiftStoreOptionalText(q.value(10));
        r.recordedByOfficeStaffId = shiftStoreOptionalText(q.value(11));
        out << r;
    }
    return out;
}

} // namespace backend::rota
