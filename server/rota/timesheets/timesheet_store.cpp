/*
 * Keeps the timesheet periods, pay records and staff check-ins of an organisation in three tables,
 * each described once as a record kind. Plain reads and writes build a short-lived record store
 * from the shared database handle and one kind, while lookups that join tables or look inside
 * stored JSON run their own SQL. A check-in is judged against its shift, area and rules before
 * anything is written, then merged into the shift's row in one transaction. The key names tie it
 * together: the kinds, the hand-written SQL and the keys assembled at run time must agree, so a
 * rename has to be made in each of them.
 */
#include "server/rota/timesheets/timesheet_store.h"

#include "app/models/wire_json.h"
#include "server/rota/record_store.h"
#include "server/rota/rota/rota_shift_store.h"
#include "server/rota/rota_server.h"

#include <nlohmann/json.hpp>

#include <QSqlQuery>
#include <QStringList>

#include <stdexcept>

namespace backend::rota {

namespace {

// A period holds its shift lines whole; a month of shifts for one person stays far below this.
constexpr qsizetype kTimesheetMaxEntriesBytes = 4 * 1024 * 1024;

// Shorthand for a field that is written by the server and needs no further settings; the list
// fields below are spelled out because they also carry a size limit.
RecordField timesheetServer(const char *key, FieldType type)
{
    return RecordField::server(key, type);
}

// A key added with the verdicts (the table's second version).
RecordField checkinVerdict(const char *key, FieldType type)
{
    RecordField field = RecordField::server(key, type);
    // Ties the column to the table's second version; the check-in columns built with
    // timesheetServer keep the default that RecordField::server gives them.
    field.since = 2;
    return field;
}

// An absent value becomes JSON null instead of a missing key, so a repeated check names the key
// and replaces what the earlier one left there. A measured 0 is still written as 0.
RotaJson checkinOptJson(const std::optional<qint64> &value)
{
    return value ? RotaJson(*value) : RotaJson();
}

RotaJson checkinOptJson(const std::optional<double> &value)
{
    return value ? RotaJson(*value) : RotaJson();
}

// The test asks whether there is a verdict, not whether it is true: false (outside the area) is
// stored as false, and null is left for "not judged".
RotaJson checkinOptJson(const std::optional<bool> &value)
{
    return value ? RotaJson(*value) : RotaJson();
}

// A check-in list's shift from `first` on: id, staff id and name, client id and name, start and end.
constexpr auto kCheckinShiftColumns = "s.id, s.staff_id, st.full_name, s.client_id, cl.name, s.starts_at, s.ends_at";
// The names of a shift's worker and client, when the organisation has them.
constexpr auto kCheckinShiftNames = "LEFT JOIN staff st ON st.id = s.staff_id AND st.org_uid = s.org_uid "
                                    "LEFT JOIN clients cl ON cl.id = s.client_id AND cl.org_uid = s.org_uid ";

// Reads seven neighbouring columns by position, in the order of kCheckinShiftColumns; changing
// that list means changing these offsets too. A worker or client that the left joins did not find
// gives a null name, which toString turns into an empty one.
CheckinShift checkinShiftRead(const QSqlQuery &q, int first)
{
    CheckinShift shift;
    shift.id = q.value(first).toString();
    shift.staffId = q.value(first + 1).toString();
    shift.staffName = q.value(first + 2).toString();
    shift.clientId = q.value(first + 3).toString();
    shift.clientName = q.value(first + 4).toString();
    shift.startsAt = q.value(first + 5).toString();
    shift.endsAt = q.value(first + 6).toString();
    return shift;
}

// Two inclusive ranges share a day when each starts no later than the other ends. A period over
// days 4 to 10 matches a request for days 10 to 16, because 4 <= 16 and 10 >= 10; a request for
// days 11 to 16 misses it, because 10 < 11. The kind passed in must have both period_start and
// period_end.
RecordQuery timesheetOverlapQuery(const RecordKind &kind, const QString &fromDate, const QString &toDate)
{
    RecordQuery query;
    query.conditions.push_back({kind.field(QStringLiteral("period_start")), FilterOp::AtMost, {toDate}});
    query.conditions.push_back({kind.field(QStringLiteral("period_end")), FilterOp::AtLeast, {fromDate}});
    return query;
}

} // namespace

// Describes the timesheet table. The "to" and "from" filters cross over on purpose: "to" limits
// the period's start and "from" its end, which is the same overlap test as timesheetOverlapQuery,
// so a period that merely reaches into the range is listed too.
const RecordKind &TimesheetStore::periodKind()
{
    // Built on the first call and shared from then on, so references and pointers to its fields
    // stay usable after the function returns.
    static const RecordKind kind{
        .table = "timesheet_periods",
        .notFound = "Timesheet not found.",
        .fields = {timesheetServer("staff_id", FieldType::Text),
                   timesheetServer("staff_name", FieldType::Text),
                   timesheetServer("period_start", FieldType::Date),
                   timesheetServer("period_end", FieldType::Date),
                   timesheetServer("status", FieldType::Text),
                   timesheetServer("scheduled_minutes", FieldType::Integer),
                   timesheetServer("actual_minutes", FieldType::Integer),
                   timesheetServer("payable_minutes", FieldType::Integer),
                   timesheetServer("variance_minutes", FieldType::Integer),
                   timesheetServer("entries_needing_attention", FieldType::Integer),
                   timesheetServer("generated_at", FieldType::Instant),
                   timesheetServer("decided_at", FieldType::Instant),
                   timesheetServer("decided_by_office_staff_id", FieldType::Text),
                   timesheetServer("decision_note", FieldType::Text),
                   {.key = "entries",
                    .type = FieldType::List,
                    .write = FieldWrite::Server,
                    .maxDocumentBytes = kTimesheetMaxEntriesBytes},
                   timesheetServer("currency", FieldType::Text)},
        .filters = {{"staff_id", "staff_id"},
                    {"status", "status"},
                    {"to", "period_start", FilterOp::AtMost},
                    {"from", "period_end", FilterOp::AtLeast}},
        .order = {{"period_start", false}, {"staff_name", false}},
    };
    return kind;
}

// Describes the pay table. The period's dates are stored again here, which lets a pay record be
// found by range without reading its timesheet. The keys inside the shift_minutes lines are read
// by name in paidMinutesForShift, so they must stay as they are.
const RecordKind &TimesheetStore::payRecordKind()
{
    static const RecordKind kind{
        .table = "pay_records",
        .notFound = "Pay record not found.",
        .fields = {timesheetServer("staff_id", FieldType::Text),
                   timesheetServer("staff_name", FieldType::Text),
                   timesheetServer("timesheet_period_id", FieldType::Text),
                   timesheetServer("period_start", FieldType::Date),
                   timesheetServer("period_end", FieldType::Date),
                   timesheetServer("currency", FieldType::Text),
                   timesheetServer("payable_minutes", FieldType::Integer),
                   timesheetServer("standard_minutes", FieldType::Integer),
                   timesheetServer("overtime_minutes", FieldType::Integer),
                   timesheetServer("hourly_rate_pence", FieldType::Integer),
                   timesheetServer("overtime_hourly_rate_pence", FieldType::Integer),
                   timesheetServer("rate_source", FieldType::Text),
                   timesheetServer("gross_pay_pence", FieldType::Integer),
                   timesheetServer("allowance_pence", FieldType::Integer),
                   timesheetServer("overtime_provisional", FieldType::Flag),
                   timesheetServer("generated_at", FieldType::Instant),
                   timesheetServer("generated_by_office_staff_id", FieldType::Text),
                   // The minutes paid per shift: [{"shift_id", "paid_minutes"}].
                   {.key = "shift_minutes",
                    .type = FieldType::List,
                    .write = FieldWrite::Server,
                    .maxDocumentBytes = kTimesheetMaxEntriesBytes}},
        .filters = {{"timesheet_period_id", "timesheet_period_id"},
                    {"to", "period_start", FilterOp::AtMost},
                    {"from", "period_end", FilterOp::AtLeast}},
        .order = {{"period_start", false}, {"staff_name", false}},
    };
    return kind;
}

// Describes the check-in table. recordCheckin builds most of these keys from "check_in" or
// "check_out" plus an ending, so both halves need matching names, and a search for a full key will
// not find the place that writes it.
const RecordKind &TimesheetStore::checkinKind()
{
    static const RecordKind kind{
        .table = "shift_checkins",
        .notFound = "Check-in not found.",
        .fields = {timesheetServer("shift_id", FieldType::Text), timesheetServer("staff_id", FieldType::Text),
                   timesheetServer("shift_date", FieldType::Date), timesheetServer("checked_in_at", FieldType::Instant),
                   timesheetServer("check_in_latitude", FieldType::Number),
                   timesheetServer("check_in_longitude", FieldType::Number),
                   timesheetServer("checked_out_at", FieldType::Instant),
                   timesheetServer("check_out_latitude", FieldType::Number),
                   timesheetServer("check_out_longitude", FieldType::Number),
                   // The verdicts fixed when each check was recorded.
                   checkinVerdict("check_in_within_geofence", FieldType::Flag),
                   checkinVerdict("check_in_distance_meters", FieldType::Number),
                   checkinVerdict("check_in_geofence_source", FieldType::Text),
                   checkinVerdict("check_in_minutes_early", FieldType::Integer),
                   checkinVerdict("check_in_minutes_late", FieldType::Integer),
                   checkinVerdict("check_out_within_geofence", FieldType::Flag),
                   checkinVerdict("check_out_distance_meters", FieldType::Number),
                   checkinVerdict("check_out_geofence_source", FieldType::Text),
                   checkinVerdict("check_out_minutes_early", FieldType::Integer),
                   checkinVerdict("check_out_minutes_late", FieldType::Integer),
                   checkinVerdict("worked_hours", FieldType::Number)},
        .filters = {{"shift_id", "shift_id"},
                    {"from", "shift_date", FilterOp::AtLeast},
                    {"to", "shift_date", FilterOp::AtMost}},
        .order = {{"shift_date", false}},
    };
    return kind;
}

// A table added to this store needs its kind handed over here as well. The kinds are static, so
// the references passed on outlive this call.
void TimesheetStore::registerKinds(RotaServer &server)
{
    server.registerKind(periodKind());
    server.registerKind(payRecordKind());
    server.registerKind(checkinKind());
}

// Starts from the overlap test and narrows it by each optional that is given. An optional holding
// an empty text still counts as given and asks for rows whose field equals that empty text.
RotaJson TimesheetStore::periodsOverlapping(const QString &orgUid, const QString &fromDate, const QString &toDate,
                                            const std::optional<QString> &staffId, const std::optional<QString> &status)
{
    const RecordKind &kind = periodKind();
    RecordQuery query = timesheetOverlapQuery(kind, fromDate, toDate);
    if (staffId)
        query.conditions.push_back({kind.field(QStringLiteral("staff_id")), FilterOp::Equal, {*staffId}});
    if (status)
        query.conditions.push_back({kind.field(QStringLiteral("status")), FilterOp::Equal, {*status}});
    return RecordStore(m_db, kind).list(orgUid, query);
}

std::optional<RotaJson> TimesheetStore::period(const QString &orgUid, const QString &periodId)
{
    return RecordStore(m_db, periodKind()).get(orgUid, periodId);
}

// Stores a period in two steps, because its fields are server-written: create makes a row from an
// empty body and mints the id, then set fills in the values. What is returned is read back from
// the table, not taken from the argument.
RotaJson TimesheetStore::addPeriod(const StaffCaller &caller, const RotaJson &period)
{
    RecordStore store(m_db, periodKind());
    RotaJson made;
    // One transaction around both steps keeps a blank period from being left behind if filling it
    // fails.
    m_db.transaction([&] {
        made = store.create(caller, RotaJson::object());
        const QString id = textOf(made, "id");
        store.set(caller.orgUid, id, period);
        made = *store.get(caller.orgUid, id);
    });
    return made;
}

// Writes without looking at the period's present status, so the caller must already have settled
// that it may change.
void TimesheetStore::setPeriod(const QString &orgUid, const QString &periodId, const RotaJson &period)
{
    RecordStore(m_db, periodKind()).set(orgUid, periodId, period);
}

// The range is compared with the dates held in the pay record itself, not with those of the
// timesheet it came from.
RotaJson TimesheetStore::payRecordsOverlapping(const QString &orgUid, const QString &fromDate, const QString &toDate)
{
    const RecordKind &kind = payRecordKind();
    return RecordStore(m_db, kind).list(orgUid, timesheetOverlapQuery(kind, fromDate, toDate));
}

std::optional<RotaJson> TimesheetStore::payRecord(const QString &orgUid, const QString &payRecordId)
{
    return RecordStore(m_db, payRecordKind()).get(orgUid, payRecordId);
}

// Looks the record up by the timesheet id it carries. One row is enough to answer, hence the
// limit; no match gives an empty optional instead of an empty list.
std::optional<RotaJson> TimesheetStore::payRecordForPeriod(const QString &orgUid, const QString &periodId)
{
    const RecordKind &kind = payRecordKind();
    RecordQuery query;
    query.conditions.push_back({kind.field(QStringLiteral("timesheet_period_id")), FilterOp::Equal, {periodId}});
    query.limit = 1;
    const RotaJson rows = RecordStore(m_db, kind).list(orgUid, query);
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

// Works in the same two steps as addPeriod, for the same reason: an empty row to obtain the id,
// then the server-written values, then a read of the stored result, inside one transaction.
RotaJson TimesheetStore::addPayRecord(const StaffCaller &caller, const RotaJson &record)
{
    RecordStore store(m_db, payRecordKind());
    RotaJson made;
    m_db.transaction([&] {
        made = store.create(caller, RotaJson::object());
        const QString id = textOf(made, "id");
        store.set(caller.orgUid, id, record);
        made = *store.get(caller.orgUid, id);
    });
    return made;
}

// The minutes paid per shift live inside the record, so they go with it: afterwards
// paidMinutesForShift answers from another record that lists the shift, or reports none.
bool TimesheetStore::removePayRecord(const QString &orgUid, const QString &payRecordId)
{
    return RecordStore(m_db, payRecordKind()).remove(orgUid, payRecordId);
}

// Has three outcomes. An empty outer optional means no pay record lists the shift; a filled outer
// with an empty inner means one lists it without a figure; otherwise the inner value is the
// minutes. A line with paid_minutes 450 gives 450. Callers must test the outer optional before the
// inner one.
std::optional<std::optional<qint64>> TimesheetStore::paidMinutesForShift(const QString &orgUid, const QString &shiftId)
{
    // json_each turns each record's shift_minutes list into one row per line, so a shift can be
    // matched inside the stored JSON. If several records list the shift, the one with the highest
    // rowid answers.
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT json_extract(line.value, '$.paid_minutes') "
                                           "FROM pay_records, json_each(pay_records.shift_minutes) AS line "
                                           "WHERE pay_records.org_uid = ? "
                                           "AND json_extract(line.value, '$.shift_id') = ? "
                                           "ORDER BY pay_records.rowid DESC LIMIT 1"),
                            {orgUid, shiftId});
    if (!q.next())
        return std::nullopt;
    // The typed empty optional matters: it fills the outer optional with an empty inner one.
    // Returning std::nullopt here would instead say that no record lists the shift.
    if (q.value(0).isNull())
        return std::optional<qint64>();
    return std::optional<qint64>(q.value(0).toLongLong());
}

// Picks one source whole and does not mix them. A client with a position but no positive radius
// falls through to its site, using the site's position as well. If that site has a radius of 0 or
// none, the default branch radius applies. An unknown client, or one with neither source usable,
// gives no area.
std::optional<CheckinArea> TimesheetStore::checkinArea(const QString &orgUid, const QString &clientId)
{
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT c.latitude, c.longitude, c.geofence_radius_meters, s.latitude, "
                                           "s.longitude, s.geofence_radius_meters FROM clients c "
                                           "LEFT JOIN sites s ON s.id = c.site_id AND s.org_uid = c.org_uid "
                                           "WHERE c.org_uid = ? AND c.id = ?"),
                            {orgUid, clientId});
    if (!q.next())
        return std::nullopt;
    // Columns 0 to 2 are the client's latitude, longitude and radius, and 3 to 5 the site's, which
    // are null when the client has no site. Radii must be above zero, but a latitude or longitude
    // of 0 is a real position, so those are tested for null alone.
    const auto positive = [&](int column) { return !q.value(column).isNull() && q.value(column).toDouble() > 0; };
    if (!q.value(0).isNull() && !q.value(1).isNull() && positive(2))
        return CheckinArea{q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble(),
                           QStringLiteral("client")};
    if (!q.value(3).isNull() && !q.value(4).isNull())
        return CheckinArea{q.value(3).toDouble(), q.value(4).toDouble(),
                           positive(5) ? q.value(5).toDouble() : kDefaultBranchRadiusMeters, QStringLiteral("branch")};
    return std::nullopt;
}

// Judges the check first and writes afterwards: the shift is found, the area and timing verdicts
// are worked out, a refusal is thrown if due, and then the shift's row is created or updated. The
// verdicts are stored with the row, so later changes to the rules or the area do not alter them by
// themselves.
std::optional<RotaJson> TimesheetStore::recordCheckin(const QString &orgUid, const QString &shiftId, bool checkIn,
                                                      const QDateTime &at,
                                                      const std::optional<CheckinPosition> &position,
                                                      const CheckinRules &rules)
{
    const auto shift = RotaShiftStore(m_db).publishedShift(orgUid, shiftId);
    if (!shift)
        return std::nullopt;
    // With the area check switched off the client's area is not even looked up, and the verdict is
    // asked for with no area.
    const std::optional<CheckinArea> area =
        rules.geofence ? checkinArea(orgUid, shift->clientId) : std::optional<CheckinArea>();
    const GeofenceVerdict place =
        geofenceVerdict(rules.geofence, area,
                        position ? std::optional(std::pair(position->latitude, position->longitude)) : std::nullopt);
    // The verdict is optional, and an empty one does not equal false: a check whose place could
    // not be judged is let through, and a definite "outside" is refused. The throw comes before
    // the transaction, so a refused check leaves the earlier row untouched.
    if (rules.geofence && rules.enforce && place.within == false)
        throw RotaRefusal(422, QStringLiteral("This check is outside the shift's check-in area, so it was not "
                                              "recorded."));
    // A check-in is timed against the shift's start and a check-out against its end. A time that
    // cannot be parsed is passed on as an invalid QDateTime, which timingVerdict has to cope with.
    const auto scheduled = wire::parseIsoDateTime(checkIn ? shift->startsAt : shift->endsAt);
    const TimingVerdict timing = timingVerdict(rules, at, scheduled.value_or(QDateTime()));
    const RecordKind &kind = checkinKind();
    RecordStore store(m_db, kind);
    RotaJson row;
    // Finding the row, creating it if needed and filling it happen in one transaction, so a
    // failure on the way does not leave a new row without its shift.
    m_db.transaction([&] {
        RecordQuery query;
        query.conditions.push_back({kind.field(QStringLiteral("shift_id")), FilterOp::Equal, {shiftId}});
        query.limit = 1;
        const RotaJson found = store.list(orgUid, query);
        QString id;
        RotaJson before = RotaJson::object();
        if (found.empty()) {
            // Creating a row needs a caller, but this check comes from the staff app, so just the
            // organisation is filled in and the other members stay empty or false.
            const StaffCaller app{orgUid, QString(), false, QString()};
            id = textOf(store.create(app, RotaJson::object()), "id");
        } else {
            // The stored row is kept because the opposite check is read from it below to work out
            // the hours. For a new row it stays an empty object, so there is nothing to pair with
            // yet.
            before = found.front();
            id = textOf(before, "id");
        }
        RotaJson values = RotaJson::object();
        // Shift, worker and day are written again on each check, so the row follows the shift if
        // it was given to someone else or moved between check-in and check-out.
        values["shift_id"] = stdText(shiftId);
        values["staff_id"] = stdText(shift->staffId);
        values["shift_date"] = stdText(shift->date);
        const std::string prefix = checkIn ? "check_in" : "check_out";
        const QString atText = wire::formatInstant(at);
        // The instant's key does not follow the prefix pattern ("checked_in_at", not
        // "check_in_at"), so it is chosen separately.
        values[checkIn ? "checked_in_at" : "checked_out_at"] = stdText(atText);
        // Without a position both coordinates are set to null, so that a repeated check does not
        // keep the place of the one it replaces.
        values[prefix + "_latitude"] = position ? RotaJson(position->latitude) : RotaJson();
        values[prefix + "_longitude"] = position ? RotaJson(position->longitude) : RotaJson();
        values[prefix + "_within_geofence"] = checkinOptJson(place.within);
        values[prefix + "_distance_meters"] = checkinOptJson(place.distanceMeters);
        values[prefix + "_geofence_source"] = stdText(place.source);
        values[prefix + "_minutes_early"] = checkinOptJson(timing.minutesEarly);
        values[prefix + "_minutes_late"] = checkinOptJson(timing.minutesLate);
        // The side being recorded uses the new instant and the other side the stored one, so
        // replacing either check works the hours out afresh. The new instant goes through its
        // stored text form, which keeps the hours in step with what the row shows.
        const QString inText = checkIn ? atText : textOf(before, "checked_in_at");
        const QString outText = checkIn ? textOf(before, "checked_out_at") : atText;
        const auto in = wire::parseIsoDateTime(inText), out = wire::parseIsoDateTime(outText);
        // Milliseconds divided by 3,600,000 give hours: 09:00 to 17:30 is 30,600,000 ms, so 8.5.
        // Equal instants give 0. A missing side, or a check-out before the check-in, gives null
        // instead of a negative figure.
        values["worked_hours"] =
            in && out && *in <= *out ? RotaJson(static_cast<double>(in->msecsTo(*out)) / 3'600'000.0) : RotaJson();
        // The values name the shift, this side of the check and the hours; the other side's keys
        // are left out, and the update relies on those keeping what they hold.
        store.set(orgUid, id, values);
        row = *store.get(orgUid, id);
    });
    return row;
}

// Selects by the day copied into the row at its last check, not by the shift's present day;
// checkinsWithShifts tests both.
RotaJson TimesheetStore::checkinRows(const QString &orgUid, const QString &fromDate, const QString &toDate)
{
    const RecordKind &kind = checkinKind();
    RecordQuery query;
    query.conditions.push_back({kind.field(QStringLiteral("shift_date")), FilterOp::AtLeast, {fromDate}});
    query.conditions.push_back({kind.field(QStringLiteral("shift_date")), FilterOp::AtMost, {toDate}});
    return RecordStore(m_db, kind).list(orgUid, query);
}

// A shift nobody checked in to or out of has no entry at all, while one with a single check has an
// entry whose other text is empty; callers need to handle both cases.
QHash<QString, ShiftCheckin> TimesheetStore::checkinsByShift(const QString &orgUid, const QString &fromDate,
                                                             const QString &toDate)
{
    // Only the keys read here, the rows in checkinRows' order (a later row of the same shift wins).
    QHash<QString, ShiftCheckin> out;
    // The order is part of the result: inserting into the hash replaces an earlier entry, so rowid
    // decides between rows of the same shift and day.
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT shift_id, id, checked_in_at, checked_out_at FROM shift_checkins "
                                           "WHERE org_uid = ? AND shift_date >= ? AND shift_date <= ? "
                                           "ORDER BY shift_date ASC, rowid ASC"),
                            {orgUid, fromDate, toDate});
    while (q.next())
        out.insert(q.value(0).toString(),
                   ShiftCheckin{q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
    return out;
}

// Builds one query from the requested columns and passes the rows on while reading, instead of
// collecting them first. The inner join drops check-ins whose shift is gone, is a draft or now
// lies on a day outside the range.
void TimesheetStore::checkinsWithShifts(const QString &orgUid, const QString &fromDate, const QString &toDate,
                                        const std::vector<const RecordField *> &columns,
                                        const std::function<void(const CheckinListRow &)> &each)
{
    const RecordKind &kind = checkinKind();
    QStringList names = {QStringLiteral("c.id")};
    for (const RecordField *field : columns) {
        // Keys are placed straight into the SQL text, so each field must be the very object that
        // checkinKind() holds; a copy with the same key is rejected. The check runs before the
        // query, so a wrong column fails before a row is handed out.
        if (!field || kind.field(QLatin1String(field->key)) != field)
            throw std::logic_error("a check-in list asks for a column the check-ins do not have");
        names << QStringLiteral("c.") + QLatin1String(field->key);
    }
    // The shift's columns follow the id and the requested ones: with three columns requested, the
    // names fill positions 0 to 3 and the shift starts at 4.
    const int shiftColumn = int(names.size());
    // A null start sorts with the empty ones, then the rows keep checkinRows' order.
    QSqlQuery q =
        m_db.exec(QStringLiteral("SELECT %1, %2 FROM shift_checkins c "
                                 "JOIN rota_shifts s ON s.id = c.shift_id AND s.org_uid = c.org_uid AND s.draft = 0 "
                                 "AND s.date >= ? AND s.date <= ? %3"
                                 "WHERE c.org_uid = ? AND c.shift_date >= ? AND c.shift_date <= ? "
                                 "ORDER BY COALESCE(s.starts_at, ''), c.shift_date ASC, c.rowid ASC")
                      .arg(names.join(QStringLiteral(", ")), QLatin1String(kCheckinShiftColumns),
                           QLatin1String(kCheckinShiftNames)),
                  {fromDate, toDate, orgUid, fromDate, toDate});
    // One row object is refilled for each result to avoid building it anew, so a callback that
    // wants to keep a row must copy it.
    CheckinListRow row;
    row.values.resize(columns.size());
    while (q.next()) {
        row.id = q.value(0).toString();
        row.shift = checkinShiftRead(q, shiftColumn);
        // Position 0 holds the row's id, so requested column i is found at i + 1.
        for (size_t i = 0; i < columns.size(); ++i)
            row.values[i] = q.value(int(i) + 1);
        each(row);
    }
}

// Lists shifts whether or not a check-in exists, which lets missing ones be noticed. Cancelled
// shifts are left out here, unlike in checkinsWithShifts. The left joins keep a shift whose worker
// or client is no longer found, with an empty name.
std::vector<CheckinShift> TimesheetStore::assignedPublishedShifts(const QString &orgUid, const QString &fromDate,
                                                                  const QString &toDate)
{
    // A null staff_id fails the comparison with '' just as an empty one does, so both count as
    // unassigned. Shifts without a start come first, and the id at the end of the ordering settles
    // ties, so the list comes out the same each time.
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT %1 FROM rota_shifts s %2"
                                           "WHERE s.org_uid = ? AND s.date >= ? AND s.date <= ? AND s.draft = 0 "
                                           "AND s.state <> 'cancelled' AND s.staff_id <> '' "
                                           "ORDER BY COALESCE(s.starts_at, ''), s.staff_id, s.starts_at, s.id")
                                .arg(QLatin1String(kCheckinShiftColumns), QLatin1String(kCheckinShiftNames)),
                            {orgUid, fromDate, toDate});
    std::vector<CheckinShift> out;
    while (q.next())
        out.push_back(checkinShiftRead(q, 0));
    return out;
}

} // namespace backend::rota
