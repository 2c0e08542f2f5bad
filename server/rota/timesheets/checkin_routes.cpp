#include "server/rota/timesheets/checkin_routes.h"

#include "app/models/wire_json.h"
#include "server/rota/organisation/organisation_routes.h"
#include "server/rota/people/people_store.h"
#include "server/rota/rota/rota_shift_store.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"
#include "server/rota/route_table.h"
#include "server/rota/timesheets/timesheet_store.h"

#include <nlohmann/json.hpp>

#include <QDate>
#include <QHash>

#include <algorithm>

namespace backend::rota {

namespace {

// A list covers at most a year of shifts.
constexpr qint64 kCheckinMaxRangeDays = 366;

QString checkinQueryDate(const HttpRequest &request, const char *key)
{
    const QString name = QLatin1String(key);
    if (!request.hasQuery(name))
        throw RotaRefusal(422, QStringLiteral("\"%1\" is required (yyyy-MM-dd).").arg(name));
    const QString text = request.queryValue(name);
    const auto date = wire::parseIsoDate(text);
    if (!date || text.size() != 10)
        throw RotaRefusal(422, QStringLiteral("\"%1\" must be a date (yyyy-MM-dd).").arg(name));
    return wire::formatDate(*date);
}

std::pair<QString, QString> checkinRange(const HttpRequest &request)
{
    const QString from = checkinQueryDate(request, "from"), to = checkinQueryDate(request, "to");
    const QDate a = QDate::fromString(from, Qt::ISODate), b = QDate::fromString(to, Qt::ISODate);
    if (b < a)
        throw RotaRefusal(422, QStringLiteral("\"to\" must not be before \"from\"."));
    if (a.daysTo(b) >= kCheckinMaxRangeDays)
        throw RotaRefusal(422,
                          QStringLiteral("\"to\" must be less than %1 days after \"from\".").arg(kCheckinMaxRangeDays));
    return {from, to};
}

// Names by server id, read once per answer.
struct CheckinNames
{
    QHash<QString, QString> staff;
    QHash<QString, QString> clients;

    CheckinNames(SqlDatabase &db, const QString &orgUid)
    {
        PeopleStore people(db);
        for (const RotaJson &s : people.listStaff(orgUid))
            staff.insert(textOf(s, "id"), textOf(s, "full_name"));
        for (const RotaJson &c : people.listClients(orgUid))
            clients.insert(textOf(c, "id"), textOf(c, "name"));
    }

    static RotaJson nameOr(const QHash<QString, QString> &names, const QString &id)
    {
        const auto it = names.constFind(id);
        return it == names.cend() || it->isEmpty() ? RotaJson() : RotaJson(stdText(*it));
    }
};

RotaJson checkinShiftPart(const RotaShift &shift, const CheckinNames &names)
{
    RotaJson out = RotaJson::object();
    out["shift_id"] = stdText(shift.id);
    out["staff_id"] = stdText(shift.staffId);
    out["staff_name"] = CheckinNames::nameOr(names.staff, shift.staffId);
    out["site_id"] = stdText(shift.clientId);
    out["site_name"] = CheckinNames::nameOr(names.clients, shift.clientId);
    out["shift_starts_at"] = stdText(shift.startsAt);
    out["shift_ends_at"] = stdText(shift.endsAt);
    return out;
}

HttpResponse listCheckins(RotaServer &server, const RotaCall &call)
{
    const auto [from, to] = checkinRange(call.request);
    const QString org = call.caller.orgUid;
    SqlDatabase &db = server.store().database();
    QHash<QString, RotaShift> shifts;
    for (const RotaShift &s : RotaShiftStore(db).shiftsInRange(org, from, to, ShiftSet::PublishedWithCancelled))
        shifts.insert(s.id, s);
    const CheckinNames names(db, org);
    static const char *const copied[] = {"checked_in_at",
                                         "check_in_latitude",
                                         "check_in_longitude",
                                         "check_in_within_geofence",
                                         "check_in_distance_meters",
                                         "check_in_geofence_source",
                                         "check_in_minutes_early",
                                         "check_in_minutes_late",
                                         "checked_out_at",
                                         "check_out_latitude",
                                         "check_out_longitude",
                                         "check_out_within_geofence",
                                         "check_out_distance_meters",
                                         "check_out_geofence_source",
                                         "check_out_minutes_early",
                                         "check_out_minutes_late",
                                         "worked_hours"};
    std::vector<std::pair<QString, RotaJson>> rows;
    for (const RotaJson &row : TimesheetStore(db).checkinRows(org, from, to)) {
        const auto shift = shifts.constFind(textOf(row, "shift_id"));
        if (shift == shifts.cend())
            continue; // a shift no longer on the published rota
        RotaJson out = RotaJson::object();
        out["id"] = memberOr(row, "id");
        const RotaJson part = checkinShiftPart(*shift, names);
        for (auto it = part.begin(); it != part.end(); ++it)
            out[it.key()] = it.value();
        for (const char *key : copied)
            out[key] = memberOr(row, key);
        rows.emplace_back(shift->startsAt, std::move(out));
    }
    std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    RotaJson answer = RotaJson::array();
    for (auto &[start, row] : rows)
        answer.push_back(std::move(row));
    return HttpResponse::json(200, answer);
}

HttpResponse listMissed(RotaServer &server, const RotaCall &call)
{
    const auto [from, to] = checkinRange(call.request);
    const QString org = call.caller.orgUid;
    RotaJson answer = RotaJson::array();
    if (memberOr(organisationFeatures(server, org), "checkin_enabled") != true)
        return HttpResponse::json(200, answer); // nobody is asked to check in
    SqlDatabase &db = server.store().database();
    const QHash<QString, ShiftCheckin> checks = TimesheetStore(db).checkinsByShift(org, from, to);
    const QString now = rotaNowText();
    const CheckinNames names(db, org);
    QList<RotaShift> shifts = RotaShiftStore(db).shiftsInRange(org, from, to, ShiftSet::Published);
    std::stable_sort(shifts.begin(), shifts.end(),
                     [](const RotaShift &a, const RotaShift &b) { return a.startsAt < b.startsAt; });
    for (const RotaShift &shift : shifts) {
        if (shift.staffId.isEmpty() || shift.state == QLatin1String("cancelled"))
            continue;
        const auto start = wire::parseIsoDateTime(shift.startsAt), at = wire::parseIsoDateTime(now);
        if (!start || !at || *start > *at)
            continue; // not started yet
        const auto check = checks.constFind(shift.id);
        if (check != checks.cend() && !check->checkedInAt.isEmpty())
            continue;
        answer.push_back(checkinShiftPart(shift, names));
    }
    return HttpResponse::json(200, answer);
}

} // namespace

CheckinRules checkinRulesOf(RotaServer &server, const QString &orgUid)
{
    const RotaJson features = organisationFeatures(server, orgUid);
    CheckinRules rules;
    rules.geofence = memberOr(features, "geofence_checkin_enabled") == true;
    rules.enforce = memberOr(features, "checkin_enforce_geofence") == true;
    rules.tolerance = memberOr(features, "checkin_tolerance_enabled") == true;
    const auto minutes = [&](const char *key) {
        const RotaJson &value = memberOr(features, key);
        return value.is_number_integer() ? value.get<qint64>() : qint64(0);
    };
    rules.earlyToleranceMinutes = minutes("checkin_early_tolerance_minutes");
    rules.lateToleranceMinutes = minutes("checkin_late_tolerance_minutes");
    return rules;
}

void addCheckinRoutes(RouteTable &routes, RotaServer &server)
{
    routes.add("GET", QStringLiteral("/admin/shift-checkins"), Access::Session,
               [&server](const RotaCall &call) { return listCheckins(server, call); });
    routes.add("GET", QStringLiteral("/admin/shift-checkins/missed"), Access::Session,
               [&server](const RotaCall &call) { return listMissed(server, call); });
}

} // namespace backend::rota
