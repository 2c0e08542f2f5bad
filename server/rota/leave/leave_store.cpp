/*
 * Holds the rules and database work behind leave requests: what a valid request is, which requests
 * overlap, which published shifts leave clashes with, and how much annual leave falls in a leave
 * year. The two record kinds describe the stored fields, and RecordStore applies them when a
 * request or notice is created or listed. A new request is created first, then checked for
 * overlap, then given its status, so these steps must share one transaction. Releasing shifts
 * builds on the same clash search that the preview uses, so both follow one definition of a clash.
 * Dates and times are compared as ISO text, in SQL and in code alike.
 */
#include "server/rota/leave/leave_store.h"

#include "server/rota/care/care_support.h"
#include "server/rota/people/people_store.h"
#include "server/rota/record_store.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota/rota_shift_store.h"
#include "server/rota/rota_store.h"

#include <QDate>
#include <QHash>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace backend::rota {

namespace {

// The longest run of days one request may cover (two years: long sickness included).
constexpr qint64 leaveMaxDays = 731;

// Runs as the request kind's check. It reads both dates and the leave type as text without testing
// them first, which relies on the field rules: the dates are required and not nullable, and the
// type falls back to "annual". Making one of these fields nullable would make get<std::string>()
// throw here.
void leaveRequestCheck(const RotaJson &, RotaJson &record, const RotaJson *)
{
    const QDate start = QDate::fromString(QString::fromStdString(record["start_date"].get<std::string>()), Qt::ISODate);
    const QDate end = QDate::fromString(QString::fromStdString(record["end_date"].get<std::string>()), Qt::ISODate);
    if (end < start)
        careRefuseField("end_date", QStringLiteral("\"end_date\" must not be before \"start_date\"."));
    // daysTo() does not count the first day, so the comparison is "at least": a request of exactly
    // 731 days gives 730 and passes, one of 732 days gives 731 and is refused.
    if (start.daysTo(end) >= leaveMaxDays)
        careRefuseField("end_date", QStringLiteral("A request may cover at most %1 days.").arg(leaveMaxDays));
    const QString type = QString::fromStdString(record["leave_type"].get<std::string>());
    if (!isLeaveType(type))
        careRefuseField("leave_type",
                        QStringLiteral("\"leave_type\" must be one of annual, sick, unpaid, family, other."));
    const RotaJson &paid = record["paid_days"];
    // A null paid amount is allowed and skips both tests; it means no amount was given, which is
    // different from 0.
    if (paid.is_number() && (!std::isfinite(paid.get<double>()) || paid.get<double>() < 0))
        careRefuseField("paid_days", QStringLiteral("\"paid_days\" must be a number of 0 or more."));
    // The paid amount is in days or, where the organisation counts leave in hours, hours: never more than
    // the hours of the days the request covers.
    const qint64 covered = start.daysTo(end) + 1;
    // From 10 to 12 June covers 3 days, so up to 72 is accepted. The field's own maximum of 731 *
    // 24 only bounds the longest possible request; this test ties the amount to the actual dates.
    if (paid.is_number() && paid.get<double>() > double(covered * 24))
        careRefuseField("paid_days", QStringLiteral("\"paid_days\" must be at most %1, the hours of the %2 days the "
                                                    "request covers.")
                                         .arg(covered * 24)
                                         .arg(covered));
}

} // namespace

// The match is exact, including case, so "Annual" is refused. The refusal message in
// leaveRequestCheck spells out the same five words and has to change along with this list.
bool isLeaveType(const QString &type)
{
    static const QStringList types = {QStringLiteral("annual"), QStringLiteral("sick"), QStringLiteral("unpaid"),
                                      QStringLiteral("family"), QStringLiteral("other")};
    return types.contains(type);
}

// Fields marked FieldWrite::Server are filled through RecordStore::set() and not from a request
// body. Status has no fallback, so a row has none between create() and the set() that follows;
// refuseOverlap counts such a row as live for that reason. Fallbacks are written as JSON text,
// hence the inner quotes.
const RecordKind &leaveRequestKind()
{
    static const RecordKind kind{
        .table = "leave_requests",
        .notFound = "Leave request not found.",
        .fields = {RecordField::staffId(200),
                   {.key = "start_date", .type = FieldType::Date, .required = true, .nullable = false},
                   {.key = "end_date", .type = FieldType::Date, .required = true, .nullable = false},
                   {.key = "leave_type",
                    .type = FieldType::Text,
                    .nullable = false,
                    .maxLength = 20,
                    .fallback = "\"annual\""},
                   {.key = "paid_days", .type = FieldType::Number, .least = 0, .most = leaveMaxDays * 24},
                   {.key = "note", .type = FieldType::Text, .nullable = false, .fallback = "\"\""},
                   {.key = "status", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "source", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "requested_at", .type = FieldType::Instant, .write = FieldWrite::Server},
                   {.key = "decided_at", .type = FieldType::Instant, .write = FieldWrite::Server},
                   {.key = "response_note", .type = FieldType::Text, .write = FieldWrite::Server},
                   RecordField::server("created_by"),
                   RecordField::stamp("created_at"),
                   RecordField::stamp("updated_at")},
        .filters = {{"staff_id", "staff_id"}, {"status", "status"}},
        .order = {{"start_date", true}},
        .listKey = "requests",
        .check = leaveRequestCheck,
    };
    return kind;
}

// Every field is written by the server, so a notice cannot be filled from a body; recordNotice
// creates an empty one and then sets its values.
const RecordKind &leaveNoticeKind()
{
    static const RecordKind kind{
        .table = "leave_notices",
        .notFound = "Notice not found.",
        .fields = {RecordField::server("staff_id"),
                   {.key = "request_id", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "event", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "detail", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "sent", .type = FieldType::Flag, .write = FieldWrite::Server},
                   {.key = "recorded_at", .type = FieldType::Instant, .write = FieldWrite::Server}},
        .filters = {{"staff_id", "staff_id"}, {"request_id", "request_id"}},
        .order = {{"recorded_at", false}},
    };
    return kind;
}

LeaveStore::LeaveStore(RotaServer &server) : m_db(server.store().database()) {}

void LeaveStore::registerKinds(RotaServer &server)
{
    server.registerKind(leaveRequestKind());
    server.registerKind(leaveNoticeKind());
}

// The staff app's counterpart to the office's create route: same kind, same overlap rule, same
// pending status, but with "staff_app" as the source. An unknown staff member is refused before
// the transaction starts; an overlap is refused from inside it.
RotaJson LeaveStore::addStaffAppRequest(const QString &orgUid, const StaffLeaveRequest &request)
{
    if (!PeopleStore(m_db).staff(orgUid, request.staffId))
        careRefuseField("staff_id",
                        QStringLiteral("No staff member \"%1\" in this organisation.").arg(request.staffId));
    // An amount that was not given is stored as null rather than 0. approvedAnnualLeave tells the
    // two apart: null can count as the full days, 0 counts as nothing.
    RotaJson body = {{"staff_id", request.staffId.toStdString()},
                     {"start_date", request.startDate.toStdString()},
                     {"end_date", request.endDate.toStdString()},
                     {"leave_type", request.leaveType.toStdString()},
                     {"paid_days", request.paidDays ? RotaJson(*request.paidDays) : RotaJson()},
                     {"note", request.note.toStdString()}};
    // The record is created under the member's own id, not that of an office user.
    const StaffCaller staffApp{orgUid, request.staffId, false, QStringLiteral("Staff")};
    RotaJson made;
    m_db.transaction([&] {
        RecordStore store(m_db, leaveRequestKind());
        made = store.create(staffApp, body);
        refuseOverlap(orgUid, made);
        const QString id = textOf(made["id"]);
        // The app may pass the time the request was made; without one, the current time is used.
        store.set(
            orgUid, id,
            {{"status", "pending"},
             {"source", "staff_app"},
             {"requested_at", (request.requestedAt.isEmpty() ? rotaNowText() : request.requestedAt).toStdString()}});
        made = *store.get(orgUid, id);
    });
    return made;
}

// Expects the record to be stored already, and leaves it out by its id. Two ranges with inclusive
// ends overlap when each starts no later than the other ends: stored leave from 1 to 5 June
// refuses a new request from 5 to 8 June, since they share the 5th, but not one from 6 to 8 June.
// Declined and cancelled requests do not count, and the leave type makes no difference. Of several
// overlaps, the message names the one that starts first.
void LeaveStore::refuseOverlap(const QString &orgUid, const RotaJson &record)
{
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT start_date, end_date FROM leave_requests WHERE org_uid = ? AND "
                                           "staff_id = ? AND id <> ? AND (status IS NULL OR status IN ('pending', "
                                           "'approved')) AND start_date <= ? AND end_date >= ? "
                                           "ORDER BY start_date LIMIT 1"),
                            {orgUid, textOf(record["staff_id"]), textOf(record["id"]), textOf(record["end_date"]),
                             textOf(record["start_date"])});
    if (q.next())
        throw RotaRefusal(409, QStringLiteral("This staff member already has leave from %1 to %2 over some of "
                                              "these days.")
                                   .arg(q.value(0).toString(), q.value(1).toString()));
}

std::optional<RotaJson> LeaveStore::request(const QString &orgUid, const QString &requestId)
{
    return RecordStore(m_db, leaveRequestKind()).get(orgUid, requestId);
}

// Finds the member's published shifts that touch the leave days. Shifts are fetched by date, one
// day wider than the leave, and then narrowed by their actual times.
QList<LeaveClash> LeaveStore::clashes(const QString &orgUid, const QString &staffId, const QString &fromDate,
                                      const QString &toDate, const QString &nowText)
{
    // A shift dated the day before may run into the first day of leave (a night shift).
    const QString dayBefore = QDate::fromString(fromDate, Qt::ISODate).addDays(-1).toString(Qt::ISODate);
    const auto [from, to] = ukDayBounds(fromDate, toDate);
    QHash<QString, QString> names;
    bool namesRead = false;
    QList<LeaveClash> out;
    for (const RotaShift &s :
         RotaShiftStore(m_db).staffShifts(orgUid, staffId, dayBefore, toDate, ShiftSet::Published)) {
        // Touching ends do not clash. For leave from 10 June, a shift from 22:00 on the 9th to
        // 06:00 on the 10th is kept, while one ending at 20:00 on the 9th was fetched only because
        // of the extra day and is dropped here.
        if (!(s.startsAt < to && s.endsAt > from))
            continue;
        // The client list is read once, at the first clash, so a search that finds none does not
        // load it.
        if (!namesRead) {
            for (const RotaJson &client : PeopleStore(m_db).listClients(orgUid))
                names.insert(textOf(client["id"]), textOf(client["name"]));
            namesRead = true;
        }
        LeaveClash c;
        c.shiftId = s.id;
        c.siteId = s.clientId;
        if (const auto name = names.constFind(s.clientId); name != names.cend() && !name->isEmpty())
            c.siteName = *name;
        c.startsAt = s.startsAt;
        c.endsAt = s.endsAt;
        c.state = s.state;
        // Strictly later than now: a shift starting at this very moment counts as started and
        // keeps its member.
        c.releasable = s.startsAt > nowText;
        out.append(c);
    }
    return out;
}

// Takes the member off each clashing shift that has not started and returns just those shifts. The
// search and the updates share a transaction, and callers run it inside their own so that the
// release stands or falls with the decision.
QList<LeaveClash> LeaveStore::releaseClashes(const QString &orgUid, const QString &staffId, const QString &fromDate,
                                             const QString &toDate, const QString &nowText)
{
    QList<LeaveClash> released;
    m_db.transaction([&] {
        for (const LeaveClash &c : clashes(orgUid, staffId, fromDate, toDate, nowText)) {
            if (!c.releasable)
                continue;
            // The second half of the id test also clears the draft copy of the published shift;
            // otherwise the draft would still name the member on leave. The staff_id condition
            // leaves a draft alone if it has already been given to someone else.
            m_db.exec(
                QStringLiteral("UPDATE rota_shifts SET staff_id = NULL, updated_at = ? "
                               "WHERE org_uid = ? AND staff_id = ? AND (id = ? OR (draft = 1 AND published_id = ?))"),
                {nowText, orgUid, staffId, c.shiftId, c.shiftId});
            released.append(c);
        }
    });
    return released;
}

void LeaveStore::recordNotice(const QString &orgUid, const QString &staffId, const QString &requestId,
                              const QString &event, const QString &detail, const QString &nowText)
{
    RecordStore store(m_db, leaveNoticeKind());
    const StaffCaller system{orgUid, QString(), false, QString()};
    // One transaction for both steps, so that no empty notice is left behind if setting its values
    // fails. "sent" is stored as false: this only keeps a record of the event.
    m_db.transaction([&] {
        const RotaJson made = store.create(system, RotaJson::object());
        store.set(orgUid, textOf(made["id"]),
                  {{"staff_id", staffId.toStdString()},
                   {"request_id", requestId.toStdString()},
                   {"event", event.toStdString()},
                   {"detail", detail.toStdString()},
                   {"sent", false},
                   {"recorded_at", nowText.toStdString()}});
    });
}

RotaJson LeaveStore::clashJson(const LeaveClash &c)
{
    return RotaJson{{"shift_id", c.shiftId.toStdString()}, {"site_id", c.siteId.toStdString()},
                    {"site_name", jsonText(c.siteName)},   {"starts_at", c.startsAt.toStdString()},
                    {"ends_at", c.endsAt.toStdString()},   {"state", c.state.toStdString()},
                    {"releasable", c.releasable}};
}

// Adds up the approved annual leave inside first..last, both days included. The result is in the
// unit of the stored paid amounts; inHours does not convert anything, it only decides what happens
// to requests without an amount.
double LeaveStore::approvedAnnualLeave(const QString &orgUid, const QString &staffId, const QDate &first,
                                       const QDate &last, bool inHours)
{
    const RecordKind &kind = leaveRequestKind();
    RecordQuery query;
    query.conditions.push_back({kind.field(QStringLiteral("staff_id")), FilterOp::Equal, {staffId}});
    query.conditions.push_back({kind.field(QStringLiteral("status")), FilterOp::Equal, {QStringLiteral("approved")}});
    // Together with the next condition this picks requests that touch the window at all, including
    // those that began before it or run on past it.
    query.conditions.push_back(
        {kind.field(QStringLiteral("start_date")), FilterOp::AtMost, {last.toString(Qt::ISODate)}});
    query.conditions.push_back(
        {kind.field(QStringLiteral("end_date")), FilterOp::AtLeast, {first.toString(Qt::ISODate)}});
    double taken = 0;
    const RotaJson listed = RecordStore(m_db, kind).list(orgUid, query);
    for (const RotaJson &r : listed.value("requests", RotaJson::array())) {
        if (textOf(r.value("leave_type", RotaJson())) != QLatin1String("annual"))
            continue;
        const QDate from = QDate::fromString(textOf(r.value("start_date", RotaJson())), Qt::ISODate);
        const QDate to = QDate::fromString(textOf(r.value("end_date", RotaJson())), Qt::ISODate);
        if (!from.isValid() || !to.isValid() || to < from)
            continue;
        const RotaJson paid = r.value("paid_days", RotaJson());
        // Without a paid amount the day count stands in for it, which only makes sense when leave
        // is counted in days. In hours there is nothing to derive the figure from, so the request
        // adds nothing.
        if (!paid.is_number() && inHours)
            continue;
        const double days = double(from.daysTo(to) + 1);
        const double amount = paid.is_number() ? paid.get<double>() : days;
        const double inside = double(std::max(from, first).daysTo(std::min(to, last)) + 1);
        // A request crossing the edge of the leave year counts in proportion to its days inside.
        // From 28 March to 6 April is 10 days; with a year starting on 1 April, 6 of them are
        // inside, so 8 paid days add 8 * 6 / 10 = 4.8. The date test above keeps the divisor at 1
        // or more.
        taken += amount * inside / days;
    }
    // Rounded once, after the sum, so that small remainders of single requests do not build up: 5
    // paid days with 2 of 7 days inside give 1.428..., returned as 1.43.
    return std::round(taken * 100.0) / 100.0;
}

} // namespace backend::rota
