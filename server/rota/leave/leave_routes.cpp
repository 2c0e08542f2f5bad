/*
 * Serves the office's leave requests over HTTP: adding, changing and deciding them, and previewing
 * the shifts they clash with. A handler first finds the request within the caller's organisation,
 * then does its writes through RecordStore and LeaveStore inside one database transaction, so
 * status, released shifts and notice belong together. Changing or deciding a request is followed,
 * once that transaction is done, by a fresh count of the member's approved annual leave, which
 * goes to the staff document. The status moves from pending to approved or declined, and a handler
 * tests the stored status before it writes.
 */
#include "server/rota/leave/leave_routes.h"

#include "app/services/core/leave/leave_year.h"
#include "server/rota/leave/annual_leave_routes.h"
#include "server/rota/care/care_support.h"
#include "server/rota/leave/holiday_pay_routes.h"
#include "server/rota/leave/leave_store.h"
#include "server/rota/organisation/organisation_routes.h"
#include "server/rota/people/people_store.h"
#include "server/rota/record_store.h"
#include "server/rota/rota_http.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"
#include "server/rota/route_table.h"

#include <nlohmann/json.hpp>

namespace backend::rota {

namespace {

// The lookup is by organisation and id together, so an id belonging to another organisation gets
// the same 404 as one that does not exist. Handlers that write call it a second time inside their
// transaction, because the first answer may be out of date by then.
RotaJson leaveRequestOf(RotaServer &server, const RotaCall &call)
{
    const auto found = LeaveStore(server).request(call.caller.orgUid, call.param("requestId"));
    if (!found)
        throw RotaRefusal(404, QString::fromLatin1(leaveRequestKind().notFound));
    return *found;
}

RotaJson leaveClashList(const QList<LeaveClash> &clashes)
{
    RotaJson out = RotaJson::array();
    for (const LeaveClash &c : clashes)
        out.push_back(LeaveStore::clashJson(c));
    return out;
}

// The staff document's "holidayTaken": the member's approved annual leave in the leave year that holds
// today, worked out afresh after every decision and change, so a write that failed once is mended by the
// next. The leave year starts in the month of the profile's "leave_year_start".
void refreshHolidayTaken(RotaServer &server, const QString &orgUid, const QString &staffId)
{
    SqlDatabase &db = server.store().database();
    const auto staff = PeopleStore(db).staff(orgUid, staffId);
    const QString employeeId = staff ? textOf(*staff, "firestore_employee_id") : QString();
    // The employee id becomes the last part of the document path below. An empty id, or one
    // holding a slash, would name a different path, so such a member's figure is not written at
    // all.
    if (employeeId.isEmpty() || employeeId.contains(QLatin1Char('/')))
        return;
    const RotaJson profile = organisationProfile(server, orgUid);
    const QDate yearStart = QDate::fromString(textOf(profile, "leave_year_start"), Qt::ISODate);
    // Only the month of "leave_year_start" is used: "2024-04-06" gives 4. A missing or unreadable
    // date falls back to 1, a leave year starting in January.
    const LeaveYearWindow year =
        leaveYearContaining(QDate::fromString(rotaTodayUk(), Qt::ISODate), yearStart.isValid() ? yearStart.month() : 1);
    const bool inHours = textOf(profile, "holiday_unit") == QLatin1String("hours");
    const double taken = LeaveStore(server).approvedAnnualLeave(orgUid, staffId, year.start, year.end, inHours);
    try {
        server.mergeDocumentFields(QStringLiteral("organizations/%1/employees/%2").arg(orgUid, employeeId),
                                   RotaJson{{"holidayTaken", taken}});
    } catch (const std::exception &) {
        // The decision itself is stored and answered; the figure is worked out again in full on the
        // member's next decision or change, so nothing is lost by going on.
    }
}

// Adds a request on a member's behalf. The row is created first and checked for overlap
// afterwards, because the check needs the new id to leave the row itself out; both happen inside
// the same checked write.
HttpResponse createLeave(RotaServer &server, const RotaCall &call)
{
    const RotaJson body = jsonObjectBody(call.request);
    SqlDatabase &db = server.store().database();
    RotaJson made;
    RecordStore::checkedWrite(db, [&] {
        // A "staff_id" that is missing or not text skips this lookup and is left to the record
        // kind's own field rules in create().
        if (const auto staff = body.find("staff_id"); staff != body.end() && staff->is_string())
            careRequireStaff(server, call.caller.orgUid, QString::fromStdString(staff->get<std::string>()), "staff_id");
        RecordStore store(db, leaveRequestKind());
        made = store.create(call.caller, body);
        LeaveStore(server).refuseOverlap(call.caller.orgUid, made);
        const QString id = textOf(made, "id");
        // Leave the office adds waits for a decision like any other request.
        store.set(call.caller.orgUid, id,
                  {{"status", "pending"}, {"source", "office"}, {"requested_at", rotaNowText().toStdString()}});
        // Read again because "made" still holds the record as create() returned it, without the
        // status, source and request time set just above.
        made = *store.get(call.caller.orgUid, id);
    });
    return HttpResponse::json(201, made);
}

// The changed dates, paid amount and response note; the status stays. Days added to approved leave
// release the member's clashes on them, listed in "released_shifts".
HttpResponse amendLeave(RotaServer &server, const RotaCall &call)
{
    leaveRequestOf(server, call); // another organisation's id: 404 before anything else
    RotaJson body = jsonObjectBody(call.request);
    // This flag and "response_note" are taken out of the body before it reaches patch(): the first
    // is no field of the record, and the second is marked as written by the server only, so it is
    // stored separately through set().
    const bool quiet = optFlag(body, "suppress_notification").value_or(false);
    body.erase("suppress_notification");
    // Two levels of optional: an absent note leaves the stored one alone, an explicit null clears
    // it, and text replaces it.
    const auto note = nullableText(body, "response_note");
    body.erase("response_note");
    if (note && *note && (*note)->size() > 2000)
        careRefuseField("response_note", QStringLiteral("At most 2000 characters."));
    SqlDatabase &db = server.store().database();
    RotaJson answer;
    db.transaction([&] {
        // The status is judged on this read, not on the one before the transaction, so a decision
        // made in between is taken into account.
        const RotaJson before = leaveRequestOf(server, call);
        const QString status = textOf(before, "status");
        if (status == QLatin1String("declined") || status == QLatin1String("cancelled"))
            throw RotaRefusal(409, QStringLiteral("A %1 request cannot be changed.").arg(status));
        RecordStore store(db, leaveRequestKind());
        const QString id = textOf(before, "id");
        auto patched = store.patch(call.caller, id, body);
        // The overlap is checked only when a date was sent, and against the patched record, so a
        // change of one date is tested together with the stored other one.
        if (patched && (body.contains("start_date") || body.contains("end_date")))
            LeaveStore(server).refuseOverlap(call.caller.orgUid, *patched);
        if (note)
            store.set(call.caller.orgUid, id, {{"response_note", jsonText(*note)}});
        RotaJson record = *store.get(call.caller.orgUid, id);
        const QString now = rotaNowText();
        LeaveStore leave(server);
        QList<LeaveClash> released;
        // Runs on any change to approved leave, over the whole amended range and not just the
        // added days. Shifts released earlier no longer carry this member's id, so they are not
        // found or listed again. Shortening the leave does not give released shifts back.
        if (status == QLatin1String("approved"))
            released = leave.releaseClashes(call.caller.orgUid, textOf(record, "staff_id"),
                                            textOf(record, "start_date"), textOf(record, "end_date"), now);
        if (!quiet)
            leave.recordNotice(call.caller.orgUid, textOf(record, "staff_id"), id, QStringLiteral("leave_amended"),
                               QStringLiteral("Your leave was changed to %1 - %2.")
                                   .arg(textOf(record, "start_date"), textOf(record, "end_date")),
                               now);
        // The record is moved only here, after the notice has read its dates; the refresh below
        // takes the staff id from the answer instead.
        answer = std::move(record);
        answer["released_shifts"] = leaveClashList(released);
    });
    // Comes after the transaction so that the sum reads the dates and paid amount as finally
    // stored.
    refreshHolidayTaken(server, call.caller.orgUid, textOf(answer, "staff_id"));
    return HttpResponse::json(200, answer);
}

// Approve: the status, the decision time and every releasable clash unassigned, in one transaction; a
// repeat answers with nothing released. Decline: a pending or approved request (approved leave taken
// back); shifts released before stay open. A declined or cancelled request cannot be approved.
HttpResponse decideLeave(RotaServer &server, const RotaCall &call)
{
    const RotaJson before = leaveRequestOf(server, call); // another organisation's id: 404 before anything else
    const RotaJson body = jsonObjectBody(call.request);
    const QString decision = optText(body, "decision").value_or(QString());
    // A missing decision has become an empty string above, so it is refused here with the same
    // message as a wrong word.
    if (decision != QLatin1String("approve") && decision != QLatin1String("decline"))
        careRefuseField("decision", QStringLiteral("\"decision\" must be \"approve\" or \"decline\"."));
    const auto note = nullableText(body, "response_note");
    if (note && *note && (*note)->size() > 2000)
        careRefuseField("response_note", QStringLiteral("At most 2000 characters."));
    SqlDatabase &db = server.store().database();
    RotaJson answer;
    db.transaction([&] {
        const RotaJson current = leaveRequestOf(server, call); // read again inside the write lock
        const QString status = textOf(current, "status");
        const QString id = textOf(before, "id");
        const QString staffId = textOf(before, "staff_id");
        const QString now = rotaNowText();
        RecordStore store(db, leaveRequestKind());
        LeaveStore leave(server);
        QList<LeaveClash> released;
        if (decision == QLatin1String("approve")) {
            if (status == QLatin1String("declined") || status == QLatin1String("cancelled"))
                throw RotaRefusal(409, QStringLiteral("A %1 request cannot be approved.").arg(status));
            // Approving twice changes nothing: the first decision time and note stay, no second
            // notice is kept and "released" remains empty. The request is still answered with 200
            // and its stored record.
            if (status != QLatin1String("approved")) {
                // Without a note in the body the stored one is left as it is, unlike a decline,
                // which overwrites it.
                RotaJson values = {{"status", "approved"}, {"decided_at", now.toStdString()}};
                if (note)
                    values["response_note"] = jsonText(*note);
                store.set(call.caller.orgUid, id, values);
                released = leave.releaseClashes(call.caller.orgUid, staffId, textOf(before, "start_date"),
                                                textOf(before, "end_date"), now);
                leave.recordNotice(call.caller.orgUid, staffId, id, QStringLiteral("leave_approved"),
                                   QStringLiteral("Your leave from %1 to %2 was approved.")
                                       .arg(textOf(before, "start_date"), textOf(before, "end_date")),
                                   now);
            }
        } else {
            if (status == QLatin1String("cancelled"))
                throw RotaRefusal(409, QStringLiteral("A cancelled request cannot be declined."));
            // Pending and approved requests both reach this point; a repeated decline writes
            // nothing and keeps its first decision time.
            if (status != QLatin1String("declined")) {
                // With no note given, "response_note" is set to null, so a note written for an
                // earlier approval does not stay on the declined request.
                store.set(call.caller.orgUid, id,
                          {{"status", "declined"},
                           {"decided_at", now.toStdString()},
                           {"response_note", note ? jsonText(*note) : RotaJson()}});
                leave.recordNotice(call.caller.orgUid, staffId, id, QStringLiteral("leave_declined"),
                                   QStringLiteral("Your leave from %1 to %2 was declined.")
                                       .arg(textOf(before, "start_date"), textOf(before, "end_date")),
                                   now);
            }
        }
        answer = *store.get(call.caller.orgUid, id);
        answer["released_shifts"] = leaveClashList(released);
    });
    // Needed after a decline as well: taking back approved annual leave lowers the member's total.
    refreshHolidayTaken(server, call.caller.orgUid, textOf(before, "staff_id"));
    return HttpResponse::json(200, answer);
}

// Shows what approving would release, without writing anything. Shifts that have already started
// are listed too, with "releasable" false. The request's status is not looked at; once it is
// approved, the released shifts drop out of this list because they no longer belong to the member.
HttpResponse leaveShiftConflicts(RotaServer &server, const RotaCall &call)
{
    const RotaJson request = leaveRequestOf(server, call);
    const QString staffId = textOf(request, "staff_id");
    const QString from = textOf(request, "start_date");
    const QString to = textOf(request, "end_date");
    const QList<LeaveClash> clashes = LeaveStore(server).clashes(call.caller.orgUid, staffId, from, to, rotaNowText());
    return HttpResponse::json(200, RotaJson{{"request_id", textOf(request, "id").toStdString()},
                                            {"staff_id", staffId.toStdString()},
                                            {"start_date", from.toStdString()},
                                            {"end_date", to.toStdString()},
                                            {"conflicts", leaveClashList(clashes)}});
}

} // namespace

void addLeaveRoutes(RouteTable &routes, RotaServer &server)
{
    LeaveStore::registerKinds(server);
    const QString base = QStringLiteral("/admin/leave");
    const QString one = base + QStringLiteral("/{requestId}");
    // The kind is a function-local static, so this pointer stays valid for as long as the routes
    // hold it.
    const RecordKind *kind = &leaveRequestKind();
    // Only the list comes from the generic record routes. Creating and changing have handlers of
    // their own below, because they also check overlaps, release shifts and keep notices.
    addRecordRoutes(routes, server, *kind, base, "requestId", Access::Session, List);
    RotaServer *s = &server;
    routes.add("POST", base, Access::Session, s, &createLeave);
    routes.add("PATCH", one, Access::Session, s, &amendLeave, kind);
    routes.add("POST", one + QStringLiteral("/decide"), Access::Session, s, &decideLeave, kind);
    routes.add("GET", one + QStringLiteral("/shift-conflicts"), Access::Session, s, &leaveShiftConflicts, kind);
    addHolidayPayRoutes(routes, server);
    addAnnualLeaveRecordRoutes(routes, server);
}

} // namespace backend::rota
