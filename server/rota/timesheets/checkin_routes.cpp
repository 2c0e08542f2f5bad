/*
 * Answers two office lists about check-ins and turns an organisation's feature settings into
 * check-in rules. Both lists first pass "from" and "to" through checkinRange, which throws a 422
 * refusal before any data is read, and then ask TimesheetStore for the caller's own organisation.
 * Recorded checks are written straight to text, row by row. Missed ones are found by matching
 * published, assigned shifts against the checks by shift id, and are gathered as JSON values. Both
 * answers describe a shift with the same keys, held in two functions that have to change together.
 */
#include "server/rota/timesheets/checkin_routes.h"

#include "app/models/wire_json.h"
#include "server/core/json_text_writer.h"
#include "server/rota/organisation/organisation_routes.h"
#include "server/rota/record_store.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"
#include "server/rota/route_table.h"
#include "server/rota/timesheets/timesheet_store.h"

#include <nlohmann/json.hpp>

#include <QDate>
#include <QHash>

#include <iterator>
#include <vector>

namespace backend::rota {

namespace {

// A list covers at most a year of shifts.
constexpr qint64 kCheckinMaxRangeDays = 366;

// The length test holds the text to the ten characters of yyyy-MM-dd, even if the parser would
// take a longer form. The parsed date is written out again, so callers get one fixed form.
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
    // The same day for both ends is allowed. From 2024-01-01, a "to" of 2024-12-31 is 365 days
    // later and passes, while 2025-01-01 is 366 days later and is refused.
    if (a.daysTo(b) >= kCheckinMaxRangeDays)
        throw RotaRefusal(422,
                          QStringLiteral("\"to\" must be less than %1 days after \"from\".").arg(kCheckinMaxRangeDays));
    return {from, to};
}

// About the text of one check-in list row: a list's text starts with room for a few hundred and grows.
constexpr qsizetype kCheckinRowBytes = 1024;

// An empty name goes out as null, which the text writer matches with textOrNull.
RotaJson checkinName(const QString &name)
{
    return name.isEmpty() ? RotaJson() : RotaJson(stdText(name));
}

// The shift's client is sent under the site keys, so clientId becomes "site_id" and clientName
// becomes "site_name".
void addCheckinShiftPart(RotaJson &out, const CheckinShift &shift)
{
    out["shift_id"] = stdText(shift.id);
    out["staff_id"] = stdText(shift.staffId);
    out["staff_name"] = checkinName(shift.staffName);
    out["site_id"] = stdText(shift.clientId);
    out["site_name"] = checkinName(shift.clientName);
    out["shift_starts_at"] = stdText(shift.startsAt);
    out["shift_ends_at"] = stdText(shift.endsAt);
}

// The same keys and values as addCheckinShiftPart, written as text.
void writeCheckinShiftPart(JsonTextWriter &out, const CheckinShift &shift)
{
    out.key("shift_id");
    out.value(shift.id);
    out.key("staff_id");
    out.value(shift.staffId);
    out.key("staff_name");
    out.textOrNull(shift.staffName);
    out.key("site_id");
    out.value(shift.clientId);
    out.key("site_name");
    out.textOrNull(shift.clientName);
    out.key("shift_starts_at");
    out.value(shift.startsAt);
    out.key("shift_ends_at");
    out.value(shift.endsAt);
}

HttpResponse listCheckins(RotaServer &server, const RotaCall &call)
{
    const auto [from, to] = checkinRange(call.request);
    // These names serve both as the fields looked up in the check-in kind and as the keys of the
    // answer. Their order also sets the order of the columns asked for, so copied[i], columns[i]
    // and row.values[i] must keep meaning the same field.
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
    // Looked up on the first request and shared by later ones. Only pointers are kept, so the
    // fields of checkinKind() must stay where they are.
    static const std::vector<const RecordField *> columns = [] {
        std::vector<const RecordField *> out;
        for (const char *key : copied)
            out.push_back(TimesheetStore::checkinKind().field(QLatin1String(key)));
        return out;
    }();
    // A month of a large organisation is thousands of rows of 25 keys: the text is written as the rows are
    // read, with no tree of values in between. A check of a shift no longer on the published rota is left out.
    JsonTextWriter out(kCheckinRowBytes * 256);
    out.beginArray();
    TimesheetStore(server.store().database())
        .checkinsWithShifts(call.caller.orgUid, from, to, columns, [&out](const CheckinListRow &row) {
            out.beginObject();
            out.key("id");
            out.value(row.id);
            writeCheckinShiftPart(out, row.shift);
            for (size_t i = 0; i < std::size(copied); ++i) {
                out.key(copied[i]);
                writeStoredRecordField(out, *columns[i], row.values[i]);
            }
            out.endObject();
        });
    out.endArray();
    return HttpResponse::bytes(200, QByteArrayLiteral("application/json; charset=utf-8"), out.take());
}

// A shift is missed once its start is reached without a check-in time, and the late tolerance
// plays no part: a 09:00 shift is listed at 09:00 exactly. It leaves the list when a check-in is
// recorded later.
HttpResponse listMissed(RotaServer &server, const RotaCall &call)
{
    const auto [from, to] = checkinRange(call.request);
    const QString org = call.caller.orgUid;
    RotaJson answer = RotaJson::array();
    // Only a JSON true counts as switched on; any other value gives an empty list, not a refusal.
    if (memberOr(organisationFeatures(server, org), "checkin_enabled") != true)
        return HttpResponse::json(200, answer); // nobody is asked to check in
    TimesheetStore store(server.store().database());
    const QHash<QString, ShiftCheckin> checks = store.checkinsByShift(org, from, to);
    // Read once before the loop, so the shifts of one answer are all judged against the same
    // moment.
    const auto now = wire::parseIsoDateTime(rotaNowText());
    if (!now)
        return HttpResponse::json(200, answer);
    for (const CheckinShift &shift : store.assignedPublishedShifts(org, from, to)) {
        const auto check = checks.constFind(shift.id);
        // A check can be present without a check-in time, and its shift then still counts as
        // missed.
        if (check != checks.cend() && !check->checkedInAt.isEmpty())
            continue;
        // A start that cannot be parsed is treated like one that has not come yet, and the shift
        // is left out.
        const auto start = wire::parseIsoDateTime(shift.startsAt);
        if (!start || *start > *now)
            continue; // not started yet
        RotaJson out = RotaJson::object();
        addCheckinShiftPart(out, shift);
        answer.push_back(std::move(out));
    }
    return HttpResponse::json(200, answer);
}

} // namespace

// A switch is on only when its setting is a JSON true, so a number or a text leaves it off.
CheckinRules checkinRulesOf(RotaServer &server, const QString &orgUid)
{
    const RotaJson features = organisationFeatures(server, orgUid);
    CheckinRules rules;
    rules.geofence = memberOr(features, "geofence_checkin_enabled") == true;
    rules.enforce = memberOr(features, "checkin_enforce_geofence") == true;
    rules.tolerance = memberOr(features, "checkin_tolerance_enabled") == true;
    // A tolerance that is not stored as a whole number, such as 7.5 or the text "10", becomes 0.
    // With the tolerance switch on, timingVerdict then reports from the first full minute.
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
    // Both handlers hold the server by reference, so it has to outlive the routes.
    routes.add("GET", QStringLiteral("/admin/shift-checkins"), Access::Session,
               [&server](const RotaCall &call) { return listCheckins(server, call); });
    routes.add("GET", QStringLiteral("/admin/shift-checkins/missed"), Access::Session,
               [&server](const RotaCall &call) { return listMissed(server, call); });
}

} // namespace backend::rota
