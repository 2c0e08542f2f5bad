/*
 * Turns HTTP calls about staff availability into calls on AvailabilityStore and wraps the results
 * as JSON answers. The handlers take the organisation from the caller, so a request works inside
 * that organisation whatever its path says. Those for one staff member look the member up first
 * and answer 404 when there is none. Input is checked before anything is written, and a
 * RotaRefusal thrown on the way ends the call. Stores are built anew for each call, so the
 * handlers share no state beyond the server's database.
 */
#include "server/rota/availability/availability_routes.h"

#include "server/rota/availability/availability_store.h"
#include "server/rota/people/people_store.h"
#include "server/rota/record_store.h"
#include "server/rota/rota_http.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"
#include "server/rota/route_table.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace backend::rota {

namespace {

// The lookup takes the organisation as well as the id, so an id unknown there ends in 404. The
// record returned gives staffAvailability() the member's id and name.
RotaJson availabilityStaff(RotaServer &server, const RotaCall &call)
{
    auto staff = PeopleStore(server.store().database()).staff(call.caller.orgUid, call.param("staffId"));
    if (!staff)
        throw RotaRefusal(404, QStringLiteral("Staff member not found."));
    // Without the move the record would be copied out of the optional.
    return std::move(*staff);
}

// Expects an object, since key() of a JSON iterator works on objects alone. An empty object
// passes, so required fields need their own check.
void availabilityRefuseUnknownKeys(const RotaJson &body, std::initializer_list<const char *> known)
{
    for (auto it = body.begin(); it != body.end(); ++it)
        if (std::none_of(known.begin(), known.end(), [&](const char *k) { return it.key() == k; }))
            throw RotaRefusal(400,
                              QStringLiteral("Unknown field \"%1\".").arg(QString::fromStdString(it.key()).left(120)));
}

/// The body's "locked": true or false, or (when `nullable`) null for none.
std::optional<bool> availabilityReadLocked(const RotaJson &body, bool nullable)
{
    // Runs before the search for "locked", so {"lock": true} is refused for its unknown field, not
    // for the missing one.
    availabilityRefuseUnknownKeys(body, {"locked"});
    const auto it = body.find("locked");
    if (it == body.end())
        throw RotaRefusal(400, QStringLiteral("\"locked\" is required."));
    if (it->is_boolean())
        return it->get<bool>();
    // An empty result comes from this branch alone; with `nullable` false the caller gets a value
    // or a refusal.
    if (nullable && it->is_null())
        return std::nullopt;
    throw RotaRefusal(400, nullable ? QStringLiteral("\"locked\" must be true, false or null.")
                                    : QStringLiteral("\"locked\" must be true or false."));
}

HttpResponse availabilityOrgRoute(RotaServer &server, const RotaCall &call)
{
    std::optional<QString> month;
    if (call.request.hasQuery(QStringLiteral("month_key"))) {
        month = call.request.queryValue(QStringLiteral("month_key"));
        // "?month_key=" with no value is refused here; leaving the parameter out gives the
        // overview without a month.
        if (!availability::isMonthKey(*month))
            throw RotaRefusal(400, QStringLiteral("\"month_key\" must be a month key (yyyy-MM, month 1 to 12)."));
    }
    return HttpResponse::json(200,
                              AvailabilityStore(server.store().database()).orgAvailability(call.caller.orgUid, month));
}

HttpResponse availabilityStaffRoute(RotaServer &server, const RotaCall &call)
{
    const RotaJson staff = availabilityStaff(server, call);
    return HttpResponse::json(
        200, AvailabilityStore(server.store().database()).staffAvailability(call.caller.orgUid, staff));
}

// Each month the body names is replaced whole; the answer is everything stored for the member.
HttpResponse availabilityPatchRoute(RotaServer &server, const RotaCall &call)
{
    // The member is looked up before the body is read, so an unknown id answers 404 even when the
    // body is bad too.
    const RotaJson staff = availabilityStaff(server, call);
    const RotaJson body = jsonObjectBody(call.request);
    availabilityRefuseUnknownKeys(body, {"months"});
    const auto months = body.find("months");
    if (months == body.end())
        throw RotaRefusal(400, QStringLiteral("\"months\" is required."));
    AvailabilityStore store(server.store().database());
    // The shape of `months` is checked in the store. This path does not look at locks: a locked
    // month is replaced as well.
    store.replaceMonths(call.caller.orgUid, call.param("staffId"), *months);
    return HttpResponse::json(200, store.staffAvailability(call.caller.orgUid, staff));
}

HttpResponse availabilityStaffLockRoute(RotaServer &server, const RotaCall &call)
{
    // Called for its 404 alone. Without it, writeMonth() would go on to create a row for an id
    // that belongs to no staff member.
    availabilityStaff(server, call);
    const QString month = call.param("monthKey");
    availability::requireMonthKey(month);
    const std::optional<bool> locked = availabilityReadLocked(jsonObjectBody(call.request), true);
    AvailabilityStore store(server.store().database());
    store.setStaffLock(call.caller.orgUid, call.param("staffId"), month, locked);
    RotaJson out = RotaJson::object();
    out["staff_id"] = call.param("staffId").toStdString();
    out["month_key"] = month.toStdString();
    out["locked"] = locked ? RotaJson(*locked) : RotaJson();
    // The lock in effect, which can differ from "locked": with null sent and the month locked for
    // the organisation, the answer holds "locked": null and "month_locked": true.
    out["month_locked"] = store.monthLockedFor(call.caller.orgUid, call.param("staffId"), month);
    return HttpResponse::json(200, out);
}

RotaJson availabilityLocksAnswer(AvailabilityStore &store, const QString &orgUid)
{
    RotaJson months = RotaJson::array();
    for (const QString &m : store.lockedMonths(orgUid))
        months.push_back(m.toStdString());
    return RotaJson{{"locked_months", std::move(months)}};
}

HttpResponse availabilityLocksRoute(RotaServer &server, const RotaCall &call)
{
    AvailabilityStore store(server.store().database());
    return HttpResponse::json(200, availabilityLocksAnswer(store, call.caller.orgUid));
}

HttpResponse availabilityOrgLockRoute(RotaServer &server, const RotaCall &call)
{
    const QString month = call.param("monthKey");
    availability::requireMonthKey(month);
    // The dereference relies on `nullable` being false, which rules out an empty result.
    const bool locked = *availabilityReadLocked(jsonObjectBody(call.request), false);
    AvailabilityStore store(server.store().database());
    store.setOrganisationLock(call.caller.orgUid, month, locked);
    return HttpResponse::json(200, availabilityLocksAnswer(store, call.caller.orgUid));
}

} // namespace

void addAvailabilityRoutes(RouteTable &routes, RotaServer &server)
{
    server.registerKind(availabilityMonthKind());
    server.registerKind(availabilityLockKind());
    RotaServer *s = &server;
    // The names in braces must match those the handlers pass to call.param().
    const QString staff = QStringLiteral("/admin/staff/{staffId}/availability");
    routes.add("GET", QStringLiteral("/admin/availability"), Access::Session, s, &availabilityOrgRoute);
    routes.add("GET", staff, Access::Session, s, &availabilityStaffRoute);
    routes.add("PATCH", staff, Access::Session, s, &availabilityPatchRoute);
    routes.add("PUT", staff + QStringLiteral("/lock/{monthKey}"), Access::Session, s, &availabilityStaffLockRoute);
    routes.add("GET", QStringLiteral("/admin/availability/locks"), Access::Session, s, &availabilityLocksRoute);
    routes.add("PUT", QStringLiteral("/admin/availability/locks/{monthKey}"), Access::Session, s,
               &availabilityOrgLockRoute);
}

} // namespace backend::rota
