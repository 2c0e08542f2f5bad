/*
 * Lets office staff read, add, change and remove the awake periods of one shift. Each handler
 * first resolves the shift within the caller's organisation. The two that take a body then pass it
 * through one shared reader, which merges it over a period and checks the result against the shift
 * before anything is stored. Reading, changing and removing answer with totals worked out afresh
 * from the stored periods and set against the pay record, while adding answers with the new record
 * alone. No totals are kept between calls.
 */
#include "server/rota/shift_changes/awake_period_routes.h"

#include "server/rota/record_store.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota/rota_shift_store.h"
#include "server/rota/rota_store.h"
#include "server/rota/route_table.h"
#include "server/rota/shift_changes/shift_change_routes.h"
#include "server/rota/shift_changes/shift_change_store.h"
#include "server/rota/timesheets/timesheet_store.h"

#include <nlohmann/json.hpp>

#include <QDateTime>

#include <algorithm>
#include <vector>

namespace backend::rota {

namespace {

// Throws instead of returning an answer: RouteTable::dispatch turns the RotaRefusal into the
// response, so callers need no return after it.
[[noreturn]] void awakeRefuse(int status, const QString &message)
{
    throw RotaRefusal(status, message);
}

// Reads the writable keys of a body over `period` (the stored one on a change), then checks the period
// against the shift: its worker, inside its window, ending after it starts.
void awakeRead(const RotaJson &body, RotaJson &period, const RotaShift &shift, bool create)
{
    // All keys are checked before any value is read, so an unknown field gets its 400 ahead of any
    // complaint about a value. On a change "staff_id" is refused even when it repeats the stored
    // worker.
    for (auto it = body.begin(); it != body.end(); ++it) {
        const std::string &key = it.key();
        if (key == "staff_id" && !create)
            awakeRefuse(400, QStringLiteral("\"staff_id\" cannot be changed."));
        if (key != "staff_id" && key != "started_at" && key != "ended_at" && key != "is_working" && key != "reason")
            awakeRefuse(400, QStringLiteral("Unknown field \"%1\".").arg(QString::fromStdString(key).left(100)));
    }
    static const RecordField fields[] = {
        {.key = "staff_id", .type = FieldType::Text, .nullable = false, .maxLength = 200},
        {.key = "started_at", .type = FieldType::Instant, .nullable = false},
        {.key = "ended_at", .type = FieldType::Instant},
        {.key = "is_working", .type = FieldType::Flag, .nullable = false},
        {.key = "reason", .type = FieldType::Text},
    };
    // Only the keys sent are overwritten, so on a change the others keep their stored values and
    // the checks below see the merged period. With 01:00 to 02:00 stored, a body that only moves
    // the start to 02:30 is refused, because the stored end no longer follows it.
    for (const RecordField &field : fields)
        if (body.contains(field.key))
            period[field.key] = readRecordField(field, body);
    // A new period gets every optional key filled in here, because create copies all five keys by
    // name afterwards.
    if (create) {
        if (!body.contains("staff_id") || !body.contains("started_at"))
            awakeRefuse(422, QStringLiteral("\"staff_id\" and \"started_at\" are required."));
        // The same default that awakeSummary applies to a stored period without the flag; the two
        // have to agree.
        if (!period.contains("is_working"))
            period["is_working"] = true;
        if (!period.contains("ended_at"))
            period["ended_at"] = nullptr;
        if (!period.contains("reason"))
            period["reason"] = nullptr;
        if (textOf(period, "staff_id") != shift.staffId)
            awakeRefuse(422, QStringLiteral("\"staff_id\" must be the shift's worker."));
    }
    // Times are compared as instants, not as text, so the way a time is written does not affect
    // the order.
    const QDateTime start = shiftChangeInstant(textOf(period, "started_at"));
    const QDateTime shiftStart = shiftChangeInstant(shift.startsAt), shiftEnd = shiftChangeInstant(shift.endsAt);
    const QString endText = textOf(period, "ended_at");
    // No end means the period is still open; then only its start is held against the shift.
    const std::optional<QDateTime> end =
        endText.isEmpty() ? std::nullopt : std::optional<QDateTime>(shiftChangeInstant(endText));
    // The start may equal the shift's start but not its end, while the end may equal the shift's
    // end. For a shift from 22:00 to 06:00, a start at 22:00 and an end at 06:00 pass, and a start
    // at 06:00 is refused.
    if (start < shiftStart || start >= shiftEnd || (end && *end > shiftEnd))
        awakeRefuse(422, QStringLiteral("An awake period must lie within the shift, from %1 to %2.")
                             .arg(shift.startsAt, shift.endsAt));
    // Equal times are refused too, so a period that has ended has a length above zero.
    if (end && *end <= start)
        awakeRefuse(422, QStringLiteral("\"ended_at\" must be after \"started_at\"."));
}

// The summary with its "pay" from the pay record that paid the shift, when one did: settled, with the
// minutes paid and whether they differ from the minutes the periods now add up to.
RotaJson awakeWithPay(SqlDatabase &db, const QString &orgUid, RotaJson summary)
{
    // The result has two levels: the outer one is empty when no pay record paid the shift, the
    // inner one when a record did but holds no minutes. The second case reports "paid_minutes" as
    // null and counts as differing.
    const auto paid = TimesheetStore(db).paidMinutesForShift(orgUid, textOf(summary, "shift_id"));
    if (!paid)
        return summary;
    // Periods still open add nothing to this figure. If 90 minutes were paid and the ended periods
    // now give 75, "differs_from_record" is true.
    const qint64 awake = summary.value("awake_minutes", qint64(0));
    summary["pay"] = RotaJson{{"is_settled", true},
                              {"differs_from_record", !*paid || **paid != awake},
                              {"paid_minutes", *paid ? RotaJson(**paid) : RotaJson()},
                              {"has_pay_record", true}};
    return summary;
}

} // namespace

// Works on the periods alone and touches no store. Its "pay" is the unsettled form, which
// awakeWithPay replaces when a pay record exists.
RotaJson awakeSummary(const QString &shiftId, const QString &staffId, const RotaJson &periods)
{
    qint64 open = 0, excluded = 0;
    std::vector<std::pair<QDateTime, QDateTime>> working;
    for (const RotaJson &p : periods) {
        const QString end = textOf(p, "ended_at");
        // A period the staff app recorded without saying counts as working, as one made here does.
        const RotaJson &working_ = memberOr(p, "is_working");
        const bool isWorking = !working_.is_boolean() || working_.get<bool>();
        if (!isWorking)
            ++excluded;
        // An open period is counted whether or not it is working, so an open non-working one
        // raises both counters and keeps "is_complete" false.
        if (end.isEmpty())
            ++open;
        else if (isWorking)
            working.emplace_back(shiftChangeInstant(textOf(p, "started_at")), shiftChangeInstant(end));
    }
    // Overlapping periods count once: merge the intervals in start order.
    std::sort(working.begin(), working.end());
    qint64 seconds = 0;
    // The merged stretch being grown. Periods 01:00 to 02:00, 01:30 to 02:30 and 03:00 to 03:15
    // give one stretch of 90 minutes and one of 15, so 105 in all.
    std::optional<std::pair<QDateTime, QDateTime>> run;
    for (const auto &interval : working) {
        // Stretches that only touch are joined as well. Taking the later end matters when a short
        // period lies inside a longer one, which would otherwise be cut short.
        if (run && interval.first <= run->second) {
            run->second = std::max(run->second, interval.second);
            continue;
        }
        if (run)
            seconds += run->first.secsTo(run->second);
        run = interval;
    }
    // The loop adds a stretch only when the next one begins, so the last is added here; with no
    // working periods the sum stays 0.
    if (run)
        seconds += run->first.secsTo(run->second);
    RotaJson out = RotaJson::object();
    out["shift_id"] = shiftId.toStdString();
    out["staff_id"] = staffId.toStdString();
    out["periods"] = periods;
    // Seconds are summed before the division, so a part minute is dropped once for the night: two
    // separate periods of 90 seconds give 3 minutes, not 2.
    out["awake_minutes"] = seconds / 60;
    out["open_periods"] = open;
    out["excluded_non_working"] = excluded;
    out["is_complete"] = open == 0;
    out["pay"] = RotaJson{
        {"is_settled", false}, {"differs_from_record", false}, {"paid_minutes", nullptr}, {"has_pay_record", false}};
    return out;
}

void AwakePeriodRoutes::addRoutes(RouteTable &routes)
{
    // The handlers are bound to this object, so it must outlive the route table.
    routes.add("GET", QStringLiteral("/admin/shifts/{shiftId}/awake-periods"), Access::Session, this,
               &AwakePeriodRoutes::list);
    routes.add("POST", QStringLiteral("/admin/shifts/{shiftId}/awake-periods"), Access::Session, this,
               &AwakePeriodRoutes::create);
    routes.add("PATCH", QStringLiteral("/admin/shifts/{shiftId}/awake-periods/{periodId}"), Access::Session, this,
               &AwakePeriodRoutes::amend);
    routes.add("DELETE", QStringLiteral("/admin/shifts/{shiftId}/awake-periods/{periodId}"), Access::Session, this,
               &AwakePeriodRoutes::remove);
}

HttpResponse AwakePeriodRoutes::list(const RotaCall &call)
{
    SqlDatabase &db = m_server.store().database();
    RotaShiftStore shifts(db);
    const RotaShift shift = shiftChangePublished(shifts, call.caller.orgUid, call.param("shiftId"), false);
    return HttpResponse::json(
        200, awakeWithPay(db, call.caller.orgUid,
                          awakeSummary(shift.id, shift.staffId,
                                       ShiftChangeStore(db).awakePeriods(call.caller.orgUid, shift.id))));
}

HttpResponse AwakePeriodRoutes::create(const RotaCall &call)
{
    SqlDatabase &db = m_server.store().database();
    RotaShiftStore shifts(db);
    const RotaShift shift = shiftChangePublished(shifts, call.caller.orgUid, call.param("shiftId"), false);
    const RotaJson body = jsonObjectBody(call.request);
    if (shift.state == QLatin1String("cancelled"))
        awakeRefuse(409, QStringLiteral("This shift has been cancelled."));
    RotaJson period = RotaJson::object();
    awakeRead(body, period, shift, true);
    // The record is built from a fixed list of keys; its source and recorder are set here, and
    // awakeRead has already refused a body that tries to send them.
    RotaJson record = RotaJson::object();
    for (const char *key : {"staff_id", "started_at", "ended_at", "is_working", "reason"})
        record[key] = period[key];
    record["source"] = "admin";
    record["recorded_by_office_staff_id"] = call.caller.staffId.toStdString();
    // The same period sent twice is one period: a second would count its minutes twice in the pay checks.
    return HttpResponse::json(
        201, RecordStore::checkedWrite(db, [&] {
            // The period is added first and then compared with the shift's others, so both steps
            // belong inside the same checked write. Only the two times decide a repeat: another
            // reason or working flag does not make it a different period.
            const RotaJson made = ShiftChangeStore(db).addAwakePeriod(call.caller, shift.id, record);
            RecordStore(db, ShiftChangeStore::awakePeriodKind())
                .within("shift_id", shift.id)
                .refuseRepeat(call.caller.orgUid, made, {"started_at", "ended_at"}, "the awake period");
            return made;
        }));
}

HttpResponse AwakePeriodRoutes::amend(const RotaCall &call)
{
    SqlDatabase &db = m_server.store().database();
    RotaShiftStore shifts(db);
    ShiftChangeStore store(db);
    const RotaShift shift = shiftChangePublished(shifts, call.caller.orgUid, call.param("shiftId"), false);
    const QString periodId = call.param("periodId");
    // This lookup is what ties the period to the shift in the path, since setAwakePeriod below is
    // given no shift id. A period of another shift gets the 404.
    const auto stored = store.awakePeriod(call.caller.orgUid, shift.id, periodId);
    if (!stored)
        awakeRefuse(404, QStringLiteral("Awake period not found."));
    const RotaJson body = jsonObjectBody(call.request);
    if (shift.state == QLatin1String("cancelled"))
        awakeRefuse(409, QStringLiteral("This shift has been cancelled."));
    RotaJson period = *stored;
    awakeRead(body, period, shift, false);
    RotaJson values = RotaJson::object();
    // All four values are written back, changed or not; the worker is left out because a change
    // may not touch it.
    for (const char *key : {"started_at", "ended_at", "is_working", "reason"})
        values[key] = period[key];
    // The recorder becomes whoever made the latest change.
    values["recorded_by_office_staff_id"] = call.caller.staffId.toStdString();
    store.setAwakePeriod(call.caller.orgUid, periodId, values);
    return HttpResponse::json(
        200, awakeWithPay(db, call.caller.orgUid,
                          awakeSummary(shift.id, shift.staffId, store.awakePeriods(call.caller.orgUid, shift.id))));
}

HttpResponse AwakePeriodRoutes::remove(const RotaCall &call)
{
    SqlDatabase &db = m_server.store().database();
    RotaShiftStore shifts(db);
    ShiftChangeStore store(db);
    const RotaShift shift = shiftChangePublished(shifts, call.caller.orgUid, call.param("shiftId"), false);
    // The removal itself reports whether the shift had such a period, so no lookup comes before
    // it.
    if (!store.removeAwakePeriod(call.caller.orgUid, shift.id, call.param("periodId")))
        awakeRefuse(404, QStringLiteral("Awake period not found."));
    return HttpResponse::json(
        200, awakeWithPay(db, call.caller.orgUid,
                          awakeSummary(shift.id, shift.staffId, store.awakePeriods(call.caller.orgUid, shift.id))));
}

} // namespace backend::rota
