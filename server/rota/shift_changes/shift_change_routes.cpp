/*
 * Handles what the office does to a shift once it is published: offering it to others, settling
 * swap requests, and cancelling, shortening or moving it. A handler checks the query or body
 * first, then reads the current records, checks them again and writes inside one database
 * transaction, so a decision rests on the state it changes. A refusal at any point is thrown,
 * which ends the handler before its later writes. Swaps and cancellations meet in the same
 * records: cancelling a shift closes the open offers and swap requests that name it, and approving
 * a swap reassigns the published shifts. The small helpers at the top read JSON fields, check
 * staff ids and build the shift summaries sent with a swap.
 */
#include "server/rota/shift_changes/shift_change_routes.h"

#include "app/models/shift_pattern.h"
#include "app/models/wire_json.h"
#include "app/services/core/rota/shift_length.h"
#include "app/services/core/uk_wall_clock.h"
#include "server/rota/shift_changes/awake_period_routes.h"
#include "server/rota/shift_changes/evidence_register_routes.h"
#include "server/rota/people/people_store.h"
#include "server/rota/record_store.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota/rota_shift_store.h"
#include "server/rota/rota_store.h"
#include "server/rota/route_table.h"
#include "server/rota/shift_changes/shift_change_store.h"
#include "server/rota/sites/site_routes.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace backend::rota {

namespace {

// Compared with the list as it was sent, before repeated ids are dropped, so 501 entries are
// refused even if many of them are the same person.
constexpr qsizetype changeMaxStaff = 500;

// For records read back from a store. A missing key, a null and a value of another type all give
// none, while an empty text counts as present.
std::optional<QString> changeOptText(const RotaJson &record, const char *key)
{
    const auto it = record.find(key);
    if (it == record.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// Leaves by exception, also out of a transaction callback, so nothing after the call runs. Callers
// rely on that: they dereference an optional straight after refusing the empty case, without a
// return or an else.
[[noreturn]] void changeRefuse(int status, const QString &detail)
{
    throw RotaRefusal(status, detail);
}

// Takes a JSON object, since the iterator's key() throws on an array. It stops at the first key
// not in `known`, so a misspelt optional field is refused instead of being silently dropped. The
// name is cut to 100 characters before it goes into the answer.
void changeRefuseUnknownKeys(const RotaJson &body, std::initializer_list<const char *> known)
{
    for (auto it = body.begin(); it != body.end(); ++it)
        if (std::none_of(known.begin(), known.end(), [&](const char *k) { return it.key() == k; }))
            changeRefuse(400, QStringLiteral("Unknown field \"%1\".").arg(QString::fromStdString(it.key()).left(100)));
}

/// A body text of at most `maxLength` characters; none when missing or null.
std::optional<QString> changeBodyText(const RotaJson &body, const char *key, qsizetype maxLength)
{
    const auto text = optText(body, key);
    // The limit counts UTF-16 units, as QString does, so a character outside the basic plane takes
    // two of the 2000 a note may have.
    if (text && text->size() > maxLength)
        changeRefuse(
            422, QStringLiteral("\"%1\" must be at most %2 characters.").arg(QString::fromLatin1(key)).arg(maxLength));
    return text;
}

// The length is tested before the lookup, so an empty or overlong id gives false without touching
// the database. The search is limited to the caller's organisation, and staff of another one count
// as unknown.
bool changeIsStaff(RotaServer &server, const QString &orgUid, const QString &staffId)
{
    return !staffId.isEmpty() && staffId.size() <= 200
           && PeopleStore(server.store().database()).staff(orgUid, staffId).has_value();
}

// The clock time in the UK, summer time included: 08:00 UTC on 1 July gives "09:00", and on 1
// January "08:00". The date is lost here, so callers that need the day take it from the wall clock
// themselves.
QString changeUkTime(const QDateTime &instant)
{
    return ukWallClockOf(instant).time().toString(QStringLiteral("HH:mm"));
}

// The rota slot identifier a published shift holds on the planner's grid: the client's document-store
// id, the day and the pattern, with the position among that day's published shifts of the pattern
// (newest publication first, then by id).
std::optional<QString> changeSlotId(RotaServer &server, RotaShiftStore &store, const QString &orgUid,
                                    const RotaShift &shift)
{
    // Without the client record there is no document-store id to begin the identifier with, so the
    // result is none and the reference carries a null slot.
    const auto client = PeopleStore(server.store().database()).client(orgUid, shift.clientId);
    if (!client)
        return std::nullopt;
    QList<RotaShift> same;
    for (const RotaShift &s : store.clientShifts(orgUid, shift.clientId, shift.date, shift.date, ShiftSet::Published))
        if (s.shiftPatternId == shift.shiftPatternId)
            same << s;
    // The order must be total, because a shift's place in it becomes part of its identifier. Equal
    // or missing publication times therefore fall back to the id.
    std::sort(same.begin(), same.end(), [](const RotaShift &a, const RotaShift &b) {
        const QString pa = a.publishedAt.value_or(QString()), pb = b.publishedAt.value_or(QString());
        if (pa != pb) {
            // A shift with a publication time goes before one without.
            if (!a.publishedAt || !b.publishedAt)
                return a.publishedAt.has_value();
            return pa > pb;
        }
        return a.id < b.id;
    });
    const auto at = std::find_if(same.cbegin(), same.cend(), [&](const RotaShift &s) { return s.id == shift.id; });
    // A shift that is not among those listed is given position 0, and so the plain identifier
    // without a suffix.
    const qsizetype position = at == same.cend() ? 0 : at - same.cbegin();
    // For client id "c7", 2025-03-04 and pattern "early", the first shift gets
    // "c7_2025-03-04_early" and the second "c7_2025-03-04_early_1". The first never carries "_0".
    // Publishing another shift of the same client, day and pattern can move the older ones up by
    // one.
    QString slot = textOf(*client, "firestore_client_id") + QLatin1Char('_') + shift.date + QLatin1Char('_')
                   + shift.shiftPatternId;
    if (position > 0)
        slot += QLatin1Char('_') + QString::number(position);
    return slot;
}

// Gives null both when the swap names no shift and when the shift can no longer be found, so a
// swap stays readable after its shift is gone. A missing client or pattern empties only its own
// name. The shift's values are the current ones, not those from when the swap was requested.
RotaJson changeShiftRef(RotaServer &server, RotaShiftStore &store, const QString &orgUid,
                        const std::optional<QString> &shiftId)
{
    if (!shiftId)
        return nullptr;
    const auto shift = store.shift(orgUid, *shiftId);
    if (!shift)
        return nullptr;
    SqlDatabase &db = server.store().database();
    const auto client = PeopleStore(db).client(orgUid, shift->clientId);
    const auto pattern = RecordStore(db, shiftPatternKind()).get(orgUid, shift->shiftPatternId);
    RotaJson ref = RotaJson::object();
    ref["shift_id"] = stdText(shift->id);
    ref["date"] = stdText(shift->date);
    // Drafts hold no slot on the published grid, so they get null here.
    ref["slot_id"] = shift->draft ? RotaJson() : jsonText(changeSlotId(server, store, orgUid, *shift));
    ref["site_name"] = client ? jsonText(changeOptText(*client, "name")) : RotaJson();
    ref["shift_pattern_name"] = pattern ? jsonText(changeOptText(*pattern, "name")) : RotaJson();
    ref["start_time"] = stdText(shift->startTime);
    ref["end_time"] = stdText(shift->endTime);
    return ref;
}

// A swap in the shape the staff-request readers take: staff ids are the server's.
RotaJson changeSwapJson(RotaServer &server, RotaShiftStore &store, const QString &orgUid, const RotaJson &swap)
{
    // `swap` is const, and operator[] on a const JSON object requires the key to exist. The record
    // must therefore hold each key read that way, with null where there is no value. Only the two
    // shift ids are read through changeOptText, which tolerates a missing key.
    RotaJson out = RotaJson::object();
    out["id"] = swap["id"];
    out["requester_employee_id"] = swap["requester_staff_id"];
    out["target_employee_id"] = swap["target_staff_id"];
    out["type"] = swap["type"];
    out["status"] = swap["status"];
    out["shift_ref"] = changeShiftRef(server, store, orgUid, changeOptText(swap, "shift_id"));
    out["offered_shift_ref"] = changeShiftRef(server, store, orgUid, changeOptText(swap, "offered_shift_id"));
    out["note"] = swap["note"];
    out["response_note"] = swap["response_note"];
    out["swap_group_id"] = swap["swap_group_id"];
    out["cancel_reason"] = swap["cancel_reason"];
    out["expires_at"] = swap["expires_at"];
    out["coverer_staff_id"] = swap["coverer_staff_id"];
    out["decided_at"] = swap["decided_at"];
    out["created_at"] = swap["created_at"];
    return out;
}

// The statuses in which a request still awaits the office. The list, the decision, the closing of
// a group and the cancellation of a shift share this one definition, so a new undecided status has
// to be added here to reach all four.
const QStringList &changeOpenSwapStatuses()
{
    static const QStringList statuses = {QStringLiteral("pending"), QStringLiteral("peer_accepted")};
    return statuses;
}

} // namespace

// With `live` false a cancelled shift is returned like any other, which suits a plain check that
// the id exists. An id of more than 200 characters is answered as not found without a lookup.
RotaShift shiftChangePublished(RotaShiftStore &store, const QString &orgUid, const QString &shiftId, bool live)
{
    const auto shift = shiftId.size() <= 200 ? store.publishedShift(orgUid, shiftId) : std::nullopt;
    if (!shift)
        changeRefuse(404, QStringLiteral("Shift not found."));
    if (live && shift->state == QLatin1String("cancelled"))
        changeRefuse(409, QStringLiteral("This shift has been cancelled."));
    return *shift;
}

// An empty display name counts as missing and falls back to the user name. None is returned only
// when the caller has no staff record.
std::optional<QString> shiftChangeRecordedBy(RotaServer &server, const StaffCaller &caller)
{
    const auto member = server.store().staffById(caller.orgUid, caller.staffId);
    if (!member)
        return std::nullopt;
    return member->displayName && !member->displayName->isEmpty() ? *member->displayName : member->username;
}

QDateTime shiftChangeInstant(const QString &text)
{
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

// One hundredth of an hour is 36,000 ms, so the division gives hundredths, which are rounded and
// then scaled back to hours. 50 minutes are 3,000,000 ms, thus 83.33, rounded to 83 and returned
// as 0.83. A shift that began 30 minutes ago gives -0.5.
double shiftChangeNoticeHours(const QString &startsAt, const QDateTime &now)
{
    return std::round(static_cast<double>(now.msecsTo(shiftChangeInstant(startsAt))) / 36'000.0) / 100.0;
}

ShiftChangeRoutes::ShiftChangeRoutes(RotaServer &server)
    : m_server(server)
    , m_registers(std::make_unique<EvidenceRegisterRoutes>(server))
    , m_awake(std::make_unique<AwakePeriodRoutes>(server))
{
}

// Defined here and not in the header, because destroying the two unique_ptr members needs the
// complete route classes, which the header only declares.
ShiftChangeRoutes::~ShiftChangeRoutes() = default;

// The withdraw and decide routes also pass the record kind their path id belongs to. The cancel
// route passes none, and its handler looks the shift up itself before it reads the body.
void ShiftChangeRoutes::addRoutes(RouteTable &routes)
{
    ShiftChangeStore::registerKinds(m_server);
    m_registers->addRoutes(routes);
    m_awake->addRoutes(routes);
    routes.add("GET", QStringLiteral("/admin/open-shifts"), Access::Session, this, &ShiftChangeRoutes::listOffers);
    routes.add("POST", QStringLiteral("/admin/open-shifts"), Access::Session, this, &ShiftChangeRoutes::createOffer);
    routes.add("POST", QStringLiteral("/admin/open-shifts/{offerId}/withdraw"), Access::Session, this,
               &ShiftChangeRoutes::withdrawOffer, &ShiftChangeStore::openShiftOfferKind());
    routes.add("GET", QStringLiteral("/admin/swaps"), Access::Session, this, &ShiftChangeRoutes::listSwaps);
    routes.add("POST", QStringLiteral("/admin/swaps/{swapId}/decide"), Access::Session, this,
               &ShiftChangeRoutes::decideSwap, &ShiftChangeStore::swapKind());
    routes.add("POST", QStringLiteral("/admin/shifts/{shiftId}/cancel"), Access::Session, this,
               &ShiftChangeRoutes::cancelShift);
}

// ---- open-shift offers ----

HttpResponse ShiftChangeRoutes::listOffers(const RotaCall &call)
{
    // Without a "status" query only open offers are listed. "all" empties the list, which stands
    // for no filter on status, and a "status" that is present but empty is refused like any
    // unknown word.
    QStringList statuses = {QStringLiteral("open")};
    if (call.request.hasQuery(QStringLiteral("status"))) {
        const QString status = call.request.queryValue(QStringLiteral("status"));
        if (status == QLatin1String("all"))
            statuses.clear();
        else if (status == QLatin1String("open") || status == QLatin1String("filled")
                 || status == QLatin1String("withdrawn"))
            statuses = {status};
        else
            changeRefuse(400, QStringLiteral("\"status\" must be open, filled, withdrawn or all."));
    }
    // Stays none when the query is absent, so that offers of all shifts are listed.
    std::optional<QString> shiftId;
    if (call.request.hasQuery(QStringLiteral("shift_id"))) {
        shiftId = call.request.queryValue(QStringLiteral("shift_id"));
        if (shiftId->size() > 200)
            changeRefuse(400, QStringLiteral("\"shift_id\" must be at most 200 characters."));
    }
    return HttpResponse::json(
        200, ShiftChangeStore(m_server.store().database()).offers(call.caller.orgUid, statuses, shiftId));
}

HttpResponse ShiftChangeRoutes::createOffer(const RotaCall &call)
{
    const RotaJson body = jsonObjectBody(call.request);
    changeRefuseUnknownKeys(body, {"shift_id", "note", "offered_to_staff_ids"});
    const auto shiftId = optText(body, "shift_id");
    if (!shiftId || shiftId->isEmpty())
        changeRefuse(422, QStringLiteral("\"shift_id\" is required."));
    // A missing or null note is stored as an empty text, not as null.
    const QString note = changeBodyText(body, "note", 2000).value_or(QString());
    // A missing list and a null one both end up stored as an empty list.
    QStringList staffIds;
    if (body.contains("offered_to_staff_ids") && !body["offered_to_staff_ids"].is_null())
        staffIds = requireTextList(body, "offered_to_staff_ids");
    if (staffIds.size() > changeMaxStaff)
        changeRefuse(422, QStringLiteral("An offer can name at most %1 staff.").arg(changeMaxStaff));
    staffIds.removeDuplicates();

    SqlDatabase &db = m_server.store().database();
    RotaShiftStore shifts(db);
    // The shift is checked and the offer written in one transaction, so a cancellation cannot come between.
    RotaJson made;
    db.transaction([&] {
        // Passing true refuses a cancelled shift with 409, and a working-copy shift is answered as
        // not found.
        const RotaShift shift = shiftChangePublished(shifts, call.caller.orgUid, *shiftId, true);
        // One unknown id refuses the whole offer, so no offer is stored with part of its names.
        for (const QString &staffId : std::as_const(staffIds))
            if (!changeIsStaff(m_server, call.caller.orgUid, staffId))
                changeRefuse(422,
                             QStringLiteral("\"offered_to_staff_ids\" names someone who is not one of your staff."));

        RotaJson record = RotaJson::object();
        record["shift_id"] = stdText(shift.id);
        record["status"] = "open";
        record["note"] = stdText(note);
        record["offered_to_staff_ids"] = wire::stringArray(staffIds);
        record["recorded_by"] = jsonText(shiftChangeRecordedBy(m_server, call.caller));
        record["recorded_by_office_staff_id"] = stdText(call.caller.staffId);
        made = ShiftChangeStore(db).addOffer(call.caller, record);
    });
    return HttpResponse::json(201, made);
}

HttpResponse ShiftChangeRoutes::withdrawOffer(const RotaCall &call)
{
    SqlDatabase &db = m_server.store().database();
    ShiftChangeStore store(db);
    const QString offerId = call.param("offerId");
    // Checked and written in one transaction: an offer is withdrawn once.
    RotaJson withdrawn;
    db.transaction([&] {
        const auto offer = store.offer(call.caller.orgUid, offerId);
        if (!offer)
            changeRefuse(404, QStringLiteral("Open shift offer not found."));
        if (textOf(*offer, "status") != QLatin1String("open"))
            changeRefuse(409, QStringLiteral("Only an open offer can be withdrawn."));
        store.setOffer(call.caller.orgUid, offerId,
                       RotaJson{{"status", "withdrawn"},
                                {"withdrawn_at", stdText(rotaNowText())},
                                {"withdrawn_by_office_staff_id", stdText(call.caller.staffId)}});
        // Read back so that the answer is the full stored record, not only the three changed
        // fields. The dereference relies on the offer having been found earlier in the same
        // transaction.
        withdrawn = *store.offer(call.caller.orgUid, offerId);
    });
    return HttpResponse::json(200, withdrawn);
}

// ---- swaps ----

HttpResponse ShiftChangeRoutes::listSwaps(const RotaCall &call)
{
    // Only undecided requests are listed, so a request leaves this list once it is approved,
    // rejected or cancelled.
    SqlDatabase &db = m_server.store().database();
    RotaShiftStore shifts(db);
    RotaJson out = RotaJson::array();
    for (const RotaJson &swap : ShiftChangeStore(db).swaps(call.caller.orgUid, changeOpenSwapStatuses()))
        out.push_back(changeSwapJson(m_server, shifts, call.caller.orgUid, swap));
    return HttpResponse::json(200, RotaJson{{"swaps", std::move(out)}});
}

HttpResponse ShiftChangeRoutes::decideSwap(const RotaCall &call)
{
    // Another organisation's id is not found before anything of the body is looked at.
    if (!ShiftChangeStore(m_server.store().database()).swap(call.caller.orgUid, call.param("swapId")))
        changeRefuse(404, QStringLiteral("Swap request not found."));
    const RotaJson body = jsonObjectBody(call.request);
    changeRefuseUnknownKeys(body, {"decision", "response_note", "coverer_staff_id"});
    // A missing decision becomes an empty text, which the check below refuses together with any
    // other unknown word.
    const QString decision = optText(body, "decision").value_or(QString());
    if (decision != QLatin1String("approve") && decision != QLatin1String("reject"))
        changeRefuse(422, QStringLiteral("\"decision\" must be approve or reject."));
    const auto note = changeBodyText(body, "response_note", 2000);
    const auto coverer = optText(body, "coverer_staff_id");

    SqlDatabase &db = m_server.store().database();
    ShiftChangeStore store(db);
    RotaShiftStore shifts(db);
    const QString orgUid = call.caller.orgUid;
    const QString swapId = call.param("swapId");
    RotaJson result;
    db.transaction([&] {
        // Read a second time because the request may have been decided since the lookup at the
        // top. The status tested below must come from this read.
        const auto swap = store.swap(orgUid, swapId);
        if (!swap)
            changeRefuse(404, QStringLiteral("Swap request not found."));
        // A named coverer has to be one of the organisation's staff even when the decision is to
        // reject.
        if (coverer && !changeIsStaff(m_server, orgUid, *coverer))
            changeRefuse(422, QStringLiteral("\"coverer_staff_id\" is not one of your staff."));
        const QString status = textOf(*swap, "status");
        if (!changeOpenSwapStatuses().contains(status))
            changeRefuse(409, QStringLiteral("This request has already been decided."));
        const QString now = rotaNowText();
        // These fields are written for both outcomes. The branches below add the status and, on
        // approval, who takes the shift.
        RotaJson values{{"response_note", jsonText(note)},
                        {"decided_at", stdText(now)},
                        {"recorded_by", jsonText(shiftChangeRecordedBy(m_server, call.caller))},
                        {"recorded_by_office_staff_id", stdText(call.caller.staffId)}};
        // A rejection changes this request alone: no shift is reassigned and the other requests of
        // its group stay open.
        if (decision == QLatin1String("reject")) {
            values["status"] = "rejected";
        } else {
            const auto target = changeOptText(*swap, "target_staff_id");
            const bool direct = textOf(*swap, "type") == QLatin1String("direct");
            // Approvable once a colleague has accepted, or with nobody asked when the office names a coverer.
            if (status != QLatin1String("peer_accepted") && (target || !coverer))
                changeRefuse(409,
                             QStringLiteral("Nobody has taken this shift on yet: it can be approved once a colleague "
                                            "accepts it, or name a colleague to cover it."));
            const QString requester = textOf(*swap, "requester_staff_id");
            // In a direct swap the shift goes to the colleague who was asked, whatever coverer is
            // named. In the other types the office's coverer takes precedence over that colleague.
            const QString taker = direct ? target.value_or(QString()) : coverer.value_or(target.value_or(QString()));
            if (taker.isEmpty() || taker == requester)
                changeRefuse(422, QStringLiteral("The shift must go to someone other than the requester."));
            // The shift may have been cancelled or given to someone else since the request was
            // made, so its state and its holder are both checked again now.
            const RotaShift mine = shiftChangePublished(shifts, orgUid, textOf(*swap, "shift_id"), true);
            if (mine.staffId != requester)
                changeRefuse(409, QStringLiteral("The shift is no longer the requester's."));
            // Filled only for a direct swap that offers a shift in return. Without one the swap is
            // one-way, and only the requester's shift changes hands.
            std::optional<RotaShift> theirs;
            if (direct) {
                const auto offered = changeOptText(*swap, "offered_shift_id");
                if (offered) {
                    theirs = shiftChangePublished(shifts, orgUid, *offered, true);
                    if (theirs->staffId != taker)
                        changeRefuse(409, QStringLiteral("The shift offered in return is no longer the colleague's."));
                }
            }
            // Both shifts have been checked by this point, so an exchange does not begin when its
            // second half would be refused.
            shifts.reassignPublished(orgUid, mine.id, taker, now);
            if (theirs)
                shifts.reassignPublished(orgUid, theirs->id, requester, now);
            values["status"] = "approved";
            // Replaces the colleague who was asked, if any, with the person who really takes the
            // shift. After a coverer has stepped in, the two can differ.
            values["target_staff_id"] = stdText(taker);
            values["coverer_staff_id"] = jsonText(coverer);
            // The group's other requests are settled by this one.
            if (const auto group = changeOptText(*swap, "swap_group_id"))
                for (const RotaJson &other : store.swaps(orgUid, changeOpenSwapStatuses(), group))
                    if (textOf(other, "id") != swapId)
                        store.setSwap(orgUid, textOf(other, "id"),
                                      RotaJson{{"status", "cancelled"},
                                               {"cancel_reason", "Another request of the same group was approved."},
                                               {"decided_at", stdText(now)}});
        }
        // Comes after the loop over the group, during which this request was still open in the
        // store. That is why the loop has to skip it by its id.
        store.setSwap(orgUid, swapId, values);
        // Built after the reassignment and the update, so the answer shows the stored outcome.
        result = changeSwapJson(m_server, shifts, orgUid, *store.swap(orgUid, swapId));
    });
    result["notified"] = false; // nothing leaves this machine: the staff app reads the decision itself
    return HttpResponse::json(200, result);
}

// ---- cancellations, curtailments and moves ----

HttpResponse ShiftChangeRoutes::cancelShift(const RotaCall &call)
{
    {
        // An unknown shift is answered with 404 before anything is said about the body. A
        // cancelled one passes here and gets its 409 inside the transaction, so a faulty body is
        // reported first.
        RotaShiftStore lookup(m_server.store().database());
        shiftChangePublished(lookup, call.caller.orgUid, call.param("shiftId"), false);
    }
    const RotaJson body = jsonObjectBody(call.request);
    changeRefuseUnknownKeys(body, {"kind", "new_starts_at", "new_ends_at", "reason"});
    const QString kind = optText(body, "kind").value_or(QString());
    if (kind != QLatin1String("cancelled") && kind != QLatin1String("curtailed") && kind != QLatin1String("moved"))
        changeRefuse(422, QStringLiteral("\"kind\" must be cancelled, curtailed or moved."));
    const auto reason = changeBodyText(body, "reason", 2000);
    const RecordField startField{.key = "new_starts_at", .type = FieldType::Instant};
    const RecordField endField{.key = "new_ends_at", .type = FieldType::Instant};
    std::optional<QDateTime> newStart, newEnd;
    // For a cancellation the new times are accepted as known fields but not read. "curtailed" and
    // "moved" take the same path from here on, and differ only in the kind entered in the
    // register.
    if (kind != QLatin1String("cancelled")) {
        // The field reader is called only for a key that is present. A missing time and a null one
        // both end as null and get the same refusal.
        const RotaJson start = body.contains("new_starts_at") ? readRecordField(startField, body) : RotaJson();
        const RotaJson end = body.contains("new_ends_at") ? readRecordField(endField, body) : RotaJson();
        if (start.is_null() || end.is_null())
            changeRefuse(422,
                         QStringLiteral("A shortened or moved shift needs \"new_starts_at\" and \"new_ends_at\"."));
        newStart = shiftChangeInstant(QString::fromStdString(start.get<std::string>()));
        newEnd = shiftChangeInstant(QString::fromStdString(end.get<std::string>()));
        if (*newEnd <= *newStart)
            changeRefuse(422, QStringLiteral("\"new_ends_at\" must be after \"new_starts_at\"."));
        // Exactly 24 hours, 86,400 seconds, is still allowed, and one second more is refused.
        if (newStart->secsTo(*newEnd) > 24 * 3600)
            changeRefuse(422, QStringLiteral("A shift can last at most 24 hours."));
    }

    SqlDatabase &db = m_server.store().database();
    RotaShiftStore shifts(db);
    ShiftChangeStore changes(db);
    const QString orgUid = call.caller.orgUid;
    CancellationRow entry;
    db.transaction([&] {
        const RotaShift shift = shiftChangePublished(shifts, orgUid, call.param("shiftId"), true);
        // Taken once and used for the notice, the register entry and the changed records, so that
        // they all carry the same moment.
        const QString nowText = rotaNowText();
        const QDateTime now = shiftChangeInstant(nowText);
        entry.shiftId = shift.id;
        entry.staffId = shift.staffId;
        entry.clientId = shift.clientId;
        entry.kind = kind;
        // Measured to the start as published, before the new times are applied, also for a moved
        // shift. At 09:30 UTC, a shift starting at 17:00 UTC the same day has 7.5 hours of notice.
        entry.noticeHours = shiftChangeNoticeHours(shift.startsAt, now);
        // Elapsed time with the break included, in whole minutes: eight hours are 28,800 seconds,
        // thus 480. The revised minutes are counted the same way, so the two can be compared.
        entry.originalMinutes = shiftChangeInstant(shift.startsAt).secsTo(shiftChangeInstant(shift.endsAt)) / 60;
        // A reason of nothing but spaces is stored as none. Any other is kept as typed, outer
        // spaces included.
        entry.reason = reason && !reason->trimmed().isEmpty() ? reason : std::nullopt;
        entry.recordedAt = nowText;
        entry.recordedBy = shiftChangeRecordedBy(m_server, call.caller);
        entry.recordedByOfficeStaffId = call.caller.staffId;
        if (kind == QLatin1String("cancelled")) {
            shifts.cancelPublished(orgUid, shift.id, nowText);
            // Offers and requests about a shift that is gone are over.
            for (const RotaJson &offer : changes.offers(orgUid, {QStringLiteral("open")}, shift.id))
                changes.setOffer(orgUid, textOf(offer, "id"),
                                 RotaJson{{"status", "withdrawn"},
                                          {"withdrawn_at", stdText(nowText)},
                                          {"withdrawn_by_office_staff_id", stdText(call.caller.staffId)}});
            // A request falls away whether the cancelled shift is the one to be given up or the
            // one offered in return.
            for (const RotaJson &swap : changes.swaps(orgUid, changeOpenSwapStatuses()))
                if (textOf(swap, "shift_id") == shift.id || textOf(swap, "offered_shift_id") == shift.id)
                    changes.setSwap(orgUid, textOf(swap, "id"),
                                    RotaJson{{"status", "cancelled"},
                                             {"cancel_reason", "The shift was cancelled."},
                                             {"decided_at", stdText(nowText)}});
        } else {
            // New times on the UK wall clock; the shift's day is the day it now starts on.
            const UkWallClock wallStart = ukWallClockOf(*newStart);
            // A start at 23:30 UTC on 1 July is 00:30 in the UK, so the shift belongs to 2 July.
            // Taking the UTC date would file it a day early.
            const QString day = wallStart.date().toString(Qt::ISODate);
            // A stand-by pattern that carries the new clock times, as the rules engine works out
            // net hours from a pattern and not from a shift. The name is left empty.
            const ShiftPattern typed({shift.shiftPatternId, QString(), changeUkTime(*newStart), changeUkTime(*newEnd),
                                      ShiftPattern::defaultColorValue, shift.shiftType});
            // Paid length after the shift's unchanged break, kept apart from the revised minutes,
            // which include the break.
            const qint64 net = RotaRulesEngine::wholeMinutes(
                RotaRulesEngine::netShiftHours(typed, static_cast<int>(shift.breakMinutes), wallStart.date()));
            entry.revisedMinutes = newStart->secsTo(*newEnd) / 60;
            // Starts as a full copy, so the staff member, client, pattern and break stay as they
            // were and only the day, times, net minutes and update time change.
            RotaShift moved = shift;
            moved.date = day;
            moved.startTime = changeUkTime(*newStart);
            moved.endTime = changeUkTime(*newEnd);
            moved.startsAt = wire::formatInstant(*newStart);
            moved.endsAt = wire::formatInstant(*newEnd);
            moved.netMinutes = net;
            moved.updatedAt = nowText;
            shifts.updateShift(orgUid, moved);
            // There may be no working copy. Where there is one, it receives the same day, times
            // and net minutes but keeps its own values in the other fields, such as its staff
            // member.
            if (auto copy = shifts.copyOf(orgUid, shift.id)) {
                copy->date = moved.date;
                copy->startTime = moved.startTime;
                copy->endTime = moved.endTime;
                copy->startsAt = moved.startsAt;
                copy->endsAt = moved.endsAt;
                copy->netMinutes = net;
                copy->updatedAt = nowText;
                shifts.updateShift(orgUid, *copy);
            }
        }
        // Replaced by the entry as the store returns it, whose id goes into the answer. Writing it
        // in the same transaction ties the register entry to the change of the shift.
        entry = shifts.addCancellation(orgUid, entry);
    });
    RotaJson out = RotaJson::object();
    out["id"] = stdText(entry.id);
    out["shift_id"] = stdText(entry.shiftId);
    out["staff_id"] = stdText(entry.staffId);
    out["kind"] = stdText(entry.kind);
    out["notice_hours"] = entry.noticeHours;
    out["original_minutes"] = entry.originalMinutes;
    // Null for a cancellation, which has no new length, and not 0.
    out["revised_minutes"] = entry.revisedMinutes ? RotaJson(*entry.revisedMinutes) : RotaJson();
    out["reason"] = jsonText(entry.reason);
    out["recorded_at"] = stdText(entry.recordedAt);
    out["recorded_by"] = jsonText(entry.recordedBy);
    out["recorded_by_office_staff_id"] = jsonText(entry.recordedByOfficeStaffId);
    out["notified"] = false; // recorded only: nothing is sent to the worker from here
    return HttpResponse::json(200, out);
}

} // namespace backend::rota
