/*
 * Answers requests about the daily minutes agreed with live-in workers. Listing and patching are
 * left to the shared record routes, while creating and the reading for one day have handlers here.
 * Creating ties the new record to the staff member of the path and refuses a repeat within the
 * same write. Both handlers keep to the caller's organisation and refuse by throwing RotaRefusal.
 */
#include "server/rota/compliance/live_in_routes.h"

#include "server/rota/compliance/live_in_store.h"
#include "server/rota/record_store.h"
#include "server/rota/rota_http.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"
#include "server/rota/route_table.h"

#include <QDate>

#include <nlohmann/json.hpp>

namespace backend::rota {

namespace {

const char *const liveInStaffNotFound = "Staff member not found.";

bool liveInStaffExists(RotaServer &server, const QString &orgUid, const QString &employeeId)
{
    return LiveInStore(server.store().database()).staffIdForEmployee(orgUid, employeeId).has_value();
}

} // namespace

void LiveInRoutes::addRoutes(RouteTable &routes)
{
    const QString staffBase = QStringLiteral("/admin/staff/{employeeId}/live-in-agreements");
    addRecordRoutes(
        routes, m_server, LiveInStore::agreementKind(), staffBase, "agreementId", Access::Session, List,
        {.param = "employeeId", .field = "staff_id", .exists = liveInStaffExists, .notFound = liveInStaffNotFound});
    routes.add("POST", staffBase, Access::Session, this, &LiveInRoutes::create);
    const QString base = QStringLiteral("/admin/live-in-agreements");
    routes.add("GET", base + QStringLiteral("/daily-minutes"), Access::Session, this, &LiveInRoutes::dailyMinutes);
    addRecordRoutes(routes, m_server, LiveInStore::agreementKind(), base, "agreementId", Access::Session, Patch);
}

HttpResponse LiveInRoutes::create(const RotaCall &call)
{
    const QString employeeId = call.param("employeeId");
    SqlDatabase &db = m_server.store().database();
    // Tested before the body is read, so an unknown staff member answers 404 even when the body is
    // wrong too.
    if (!LiveInStore(db).staffIdForEmployee(call.caller.orgUid, employeeId))
        throw RotaRefusal(404, QString::fromLatin1(liveInStaffNotFound));
    RotaJson body = jsonObjectBody(call.request);
    // The body names the staff member again; it must be the one of the path.
    if (body.contains("staff_id")) {
        const auto named = optText(body, "staff_id");
        if (!named || *named != employeeId)
            throw RotaRefusal(422, QStringLiteral("\"staff_id\" must be the staff member of the path."));
        // "staff_id" is a Server field of the kind, so it is taken out once checked; the stored
        // value comes from the path.
        body.erase("staff_id");
    }
    // An agreement over the same days as one already kept repeats it (both would feed the pay checks).
    const RotaJson made = RecordStore::checkedWrite(db, [&] {
        RecordStore store(db, LiveInStore::agreementKind());
        // Files the agreement under the id of the path, not under the server staff id that
        // staffIdForEmployee finds.
        store.within("staff_id", employeeId);
        RotaJson created = store.create(call.caller, body);
        // Works on the record that create returned, so it must follow the create and stay in the
        // same checkedWrite callback.
        store.refuseRepeat(call.caller.orgUid, created, {"effective_from", "effective_to"}, "the live-in agreement");
        return created;
    });
    return HttpResponse::json(201, made);
}

HttpResponse LiveInRoutes::dailyMinutes(const RotaCall &call)
{
    const QString on = call.request.queryValue(QStringLiteral("on"));
    // The store compares days as text, so only the full ten-character form will do: "2026-3-01"
    // has nine and is refused.
    if (on.size() != 10 || !QDate::fromString(on, Qt::ISODate).isValid())
        throw RotaRefusal(400, QStringLiteral("\"on\" must be a date (yyyy-MM-dd)."));
    const auto minutes = LiveInStore(m_server.store().database()).dailyMinutes(call.caller.orgUid, on);
    // Keys in a fixed order, so the same records always give the same answer.
    QStringList keys = minutes.keys();
    keys.sort();
    RotaJson agreed = RotaJson::object();
    for (const QString &key : std::as_const(keys))
        agreed[key.toStdString()] = minutes.value(key);
    return HttpResponse::json(200, RotaJson{{"on", on.toStdString()}, {"agreed_daily_minutes", agreed}});
}

} // namespace backend::rota
