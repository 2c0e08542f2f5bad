/*
 * Serves shift patterns, sites and a short list of locations from two record kinds whose check
 * functions validate and tidy a record. Creating and patching go through RecordStore, and a site
 * is reshaped by siteAnswer before it is sent. Reading sites or locations, and creating one, first
 * ensures the organisation's default site. Deleting is guarded: a pattern still used by rota
 * shifts, the default site, and a site with clients or staff are refused with 409. addRoutes
 * registers both kinds along with the routes.
 */
#include "server/rota/sites/site_routes.h"

#include "app/services/core/organisation_sector.h"
#include "app/services/core/shift_type_vocabulary.h"
#include "server/rota/organisation/organisation_store.h"
#include "server/rota/record_store.h"
#include "server/rota/rota_http.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota/rota_shift_store.h"
#include "server/rota/rota_store.h"
#include "server/rota/route_table.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <nlohmann/json.hpp>

#include <cmath>

namespace backend::rota {

namespace {

// Being [[noreturn]], it lets the checks below treat whatever follows a failed test as valid
// without a return of their own.
[[noreturn]] void siteRefuse(const QString &message)
{
    throw RotaRefusal(422, message);
}

// Set as the `check` of shiftPatternKind. It does more than refuse: the trimmed name and the
// resolved shift type are written back into the record, so " Early " becomes "Early".
void patternCheck(const RotaJson &, RotaJson &record, const RotaJson *)
{
    const QString name = textOf(record, "name").trimmed();
    if (name.isEmpty())
        siteRefuse(QStringLiteral("\"name\" must be a text that is not empty."));
    record["name"] = name.toStdString();
    // Takes two-digit hours from 00 to 23, so "07:30" and "23:59" pass while "7:30" and "24:00" do
    // not.
    static const QRegularExpression time(QStringLiteral("^([01][0-9]|2[0-3]):[0-5][0-9]$"));
    // Each time is checked alone and the two are not compared, so a night pattern from 22:00 to
    // 07:00 is accepted.
    for (const char *key : {"start_time", "end_time"})
        if (!time.match(textOf(record, key)).hasMatch())
            siteRefuse(QStringLiteral("\"%1\" must be a time of day as HH:mm.").arg(QString::fromLatin1(key)));
    const qint64 colour = record["color_value"].get<qint64>();
    if (colour < 0 || colour > 0xFFFFFFFFLL)
        siteRefuse(QStringLiteral("\"color_value\" must be a 32-bit colour value."));
    const QString type = textOf(record, "shift_type");
    // The type is tested before it is resolved, so resolveShiftType sees known types alone and
    // what it returns is what gets stored.
    if (!isKnownShiftType(type))
        siteRefuse(QStringLiteral("\"shift_type\" must be a known shift type."));
    record["shift_type"] = resolveShiftType(type).toStdString();
}

// Set as the `check` of siteKind. `body` holds just what the request sent, while `record` is the
// whole site being validated; the coordinate rule needs both.
void siteCheck(const RotaJson &body, RotaJson &record, const RotaJson *before)
{
    const QString name = textOf(record, "name").trimmed();
    if (name.isEmpty())
        siteRefuse(QStringLiteral("Enter the site's name."));
    record["name"] = name.toStdString();
    record["address"] = textOf(record, "address").trimmed().toStdString();
    const QString zone = textOf(record, "timezone").trimmed();
    // The slash is required on top of a known id, so a bare name such as "UTC" is refused even
    // where Qt knows it.
    if (zone.isEmpty() || !QTimeZone::isTimeZoneIdAvailable(zone.toLatin1()) || !zone.contains(QLatin1Char('/')))
        siteRefuse(QStringLiteral("\"timezone\" must be a time zone name such as Europe/London."));
    record["timezone"] = zone.toStdString();
    // Both coordinates in one change, or neither.
    if (body.contains("latitude") != body.contains("longitude")
        || record["latitude"].is_null() != record["longitude"].is_null())
        throw RotaRefusal(422, RotaJson{{"detail",
                                         {{"error", "SITE_COORDINATES_INCOMPLETE"},
                                          {"message", "Give both the latitude and the longitude, or neither."}}}});
    if (!record["latitude"].is_null()) {
        // The longitude can be read without a null test of its own, because the check above let
        // through either two numbers or two nulls.
        const double lat = record["latitude"].get<double>(), lon = record["longitude"].get<double>();
        // NaN compares false with both bounds and would slip past them, hence the separate test
        // for a finite number.
        if (!std::isfinite(lat) || lat < -90 || lat > 90)
            siteRefuse(QStringLiteral("\"latitude\" must be between -90 and 90."));
        if (!std::isfinite(lon) || lon < -180 || lon > 180)
            siteRefuse(QStringLiteral("\"longitude\" must be between -180 and 180."));
    }
    // The radius is optional, so null skips the check; 10 and 2000 themselves are allowed.
    if (!record["geofence_radius_meters"].is_null()) {
        const qint64 radius = record["geofence_radius_meters"].get<qint64>();
        if (radius < 10 || radius > 2000)
            siteRefuse(QStringLiteral("\"geofence_radius_meters\" must be from 10 to 2000 metres."));
    }
    // An empty sector clears it: the organisation's sector applies.
    const QString sector = textOf(record, "sector").trimmed();
    if (sector.isEmpty()) {
        record["sector"] = nullptr;
    } else {
        // Converting to the sector value and back has to give the same text. This catches text
        // that fromValue maps to some other sector, and spellings that differ from the wire form.
        if (organisation_sector::wireValue(organisation_sector::fromValue(sector)) != sector)
            siteRefuse(QStringLiteral("\"sector\" must be a known sector."));
        record["sector"] = sector.toStdString();
    }
    (void)before;
}

// A site as the routes answer it: the stored record with the position as numbers and the setup flags.
RotaJson siteAnswer(const RotaJson &stored)
{
    RotaJson out = RotaJson::object();
    out["id"] = stored["id"];
    out["name"] = stored["name"];
    out["address"] = stored["address"];
    out["timezone"] = stored["timezone"];
    const bool coordinatesSet = !stored["latitude"].is_null() && !stored["longitude"].is_null();
    // An unset position goes out as 0.0, not null, so a client has to read `coordinates_set` to
    // tell it from a real point at 0, 0.
    out["latitude"] = coordinatesSet ? stored["latitude"] : RotaJson(0.0);
    out["longitude"] = coordinatesSet ? stored["longitude"] : RotaJson(0.0);
    out["geofence_radius_meters"] = stored["geofence_radius_meters"];
    out["sector"] = stored["sector"];
    // A flag that is absent, null or false all comes out as false.
    out["is_default"] = stored.contains("is_default") && stored["is_default"] == true;
    const QString address = textOf(stored, "address").trimmed();
    // The placeholder address counts as not set, though it is still sent as the address.
    const bool addressSet = !address.isEmpty() && address != placeholderSiteAddress();
    out["address_set"] = addressSet;
    out["coordinates_set"] = coordinatesSet;
    // One missing part is enough: a site with a real address but no position still needs setup.
    out["needs_setup"] = !addressSet || !coordinatesSet;
    return out;
}

} // namespace

// All five fields are required and refuse null, which patternCheck relies on when it reads them
// without null tests. The length of 5 for the times matches HH:mm.
const RecordKind &shiftPatternKind()
{
    static const RecordKind kind{
        .table = "shift_patterns",
        .notFound = "Shift pattern not found.",
        .fields =
            {{.key = "name", .type = FieldType::Text, .required = true, .nullable = false, .maxLength = 100},
             {.key = "start_time", .type = FieldType::Text, .required = true, .nullable = false, .maxLength = 5},
             {.key = "end_time", .type = FieldType::Text, .required = true, .nullable = false, .maxLength = 5},
             // 32-bit ARGB, as either signed or unsigned senders write it
             {.key = "color_value",
              .type = FieldType::Integer,
              .required = true,
              .nullable = false,
              .least = -2'147'483'648.0,
              .most = 4'294'967'295.0},
             {.key = "shift_type", .type = FieldType::Text, .required = true, .nullable = false, .maxLength = 40}},
        .check = patternCheck,
    };
    return kind;
}

const RecordKind &siteKind()
{
    // The migration's unique index covers just the rows with is_default = 1, so an organisation
    // can have many ordinary sites but a single default one. `is_default` is written by the server
    // and starts as false, so a request cannot claim it.
    static const RecordKind kind{
        .table = "sites",
        .notFound = "Site not found.",
        .fields = {{.key = "name", .type = FieldType::Text, .required = true, .nullable = false, .maxLength = 200},
                   {.key = "address", .type = FieldType::Text, .required = true, .nullable = false, .maxLength = 500},
                   {.key = "timezone", .type = FieldType::Text, .required = true, .nullable = false, .maxLength = 64},
                   {.key = "latitude", .type = FieldType::Number},
                   {.key = "longitude", .type = FieldType::Number},
                   {.key = "geofence_radius_meters", .type = FieldType::Integer},
                   {.key = "sector", .type = FieldType::Text, .maxLength = 50},
                   {.key = "is_default",
                    .type = FieldType::Flag,
                    .nullable = false,
                    .write = FieldWrite::Server,
                    .fallback = "false"}},
        .migrations =
            {{1, {QStringLiteral("CREATE UNIQUE INDEX sites_one_default ON sites (org_uid) WHERE is_default = 1")}}},
        .check = siteCheck,
    };
    return kind;
}

// Any session may manage shift patterns, while creating, changing and deleting sites takes admin
// access. Sites and locations can be read with a session.
void SiteRoutes::addRoutes(RouteTable &routes)
{
    m_server.registerKind(shiftPatternKind());
    m_server.registerKind(siteKind());
    const QString patterns = QStringLiteral("/admin/shift-patterns");
    routes.add("GET", patterns, Access::Session, this, &SiteRoutes::listPatterns);
    routes.add("POST", patterns, Access::Session, this, &SiteRoutes::createPattern);
    routes.add("PATCH", patterns + QStringLiteral("/{patternId}"), Access::Session,
               [this](const RotaCall &c) { return patchPattern(c, c.param("patternId")); });
    routes.add("DELETE", patterns + QStringLiteral("/{patternId}"), Access::Session,
               [this](const RotaCall &c) { return deletePattern(c, c.param("patternId")); });
    const QString sites = QStringLiteral("/admin/sites");
    routes.add("GET", sites, Access::Session, this, &SiteRoutes::listSites);
    routes.add("POST", sites, Access::Admin, this, &SiteRoutes::createSite);
    routes.add("PATCH", sites + QStringLiteral("/{siteId}"), Access::Admin,
               [this](const RotaCall &c) { return patchSite(c, c.param("siteId")); });
    routes.add("DELETE", sites + QStringLiteral("/{siteId}"), Access::Admin,
               [this](const RotaCall &c) { return deleteSite(c, c.param("siteId")); });
    routes.add("GET", QStringLiteral("/admin/locations"), Access::Session, this, &SiteRoutes::listLocations);
}

HttpResponse SiteRoutes::listPatterns(const RotaCall &call)
{
    return HttpResponse::json(200,
                              RecordStore(m_server.store().database(), shiftPatternKind()).list(call.caller.orgUid));
}

HttpResponse SiteRoutes::createPattern(const RotaCall &call)
{
    // Name, times and type are validated by patternCheck, so the body goes to the store as it was
    // sent.
    return HttpResponse::json(
        201,
        RecordStore(m_server.store().database(), shiftPatternKind()).create(call.caller, jsonObjectBody(call.request)));
}

HttpResponse SiteRoutes::patchPattern(const RotaCall &call, const QString &patternId)
{
    const auto record = RecordStore(m_server.store().database(), shiftPatternKind())
                            .patch(call.caller, patternId, jsonObjectBody(call.request));
    // An empty result means that no pattern with this id was found for the caller; failed checks
    // arrive as exceptions instead.
    if (!record)
        throw RotaRefusal(404, QStringLiteral("Shift pattern not found."));
    return HttpResponse::json(200, *record);
}

HttpResponse SiteRoutes::deletePattern(const RotaCall &call, const QString &patternId)
{
    // A pattern that a rota shift (saved or published, cancelled ones kept for the registers too) still
    // names stays: the shift would lose its times and type. Checked and deleted in one transaction.
    SqlDatabase &db = m_server.store().database();
    // Both refusals are thrown before remove() is reached, so a pattern that is unknown or in use
    // is left untouched.
    db.transaction([&] {
        RecordStore patterns(db, shiftPatternKind());
        if (!patterns.get(call.caller.orgUid, patternId))
            throw RotaRefusal(404, QStringLiteral("Shift pattern not found."));
        const qint64 uses = RotaShiftStore(db).shiftCountForPattern(call.caller.orgUid, patternId);
        // The second argument adds the plural: one use reads "1 rota shift", three read "3 rota
        // shifts".
        if (uses > 0)
            throw RotaRefusal(409, QStringLiteral("This shift pattern is used by %1 rota shift%2. Remove the pattern "
                                                  "from the rota (saved and published) before deleting it.")
                                       .arg(uses)
                                       .arg(uses == 1 ? QString() : QStringLiteral("s")));
        patterns.remove(call.caller.orgUid, patternId);
    });
    return HttpResponse::empty(204);
}

HttpResponse SiteRoutes::listSites(const RotaCall &call)
{
    // Runs before the list is read, so a default site added here is already part of the answer.
    // This GET can therefore write to the database.
    OrganisationStore(m_server.store().database()).ensureDefaultSite(call.caller.orgUid);
    RotaJson out = RotaJson::array();
    for (const RotaJson &site : RecordStore(m_server.store().database(), siteKind()).list(call.caller.orgUid))
        out.push_back(siteAnswer(site));
    return HttpResponse::json(200, out);
}

HttpResponse SiteRoutes::createSite(const RotaCall &call)
{
    OrganisationStore(m_server.store().database()).ensureDefaultSite(call.caller.orgUid);
    const RotaJson body = jsonObjectBody(call.request);
    // Stricter than siteCheck, which accepts a site with no position at all: a new site has to
    // bring both coordinates. The contains() tests come first because reading a missing key of a
    // const JSON object with [] is undefined.
    if (!body.contains("latitude") || !body.contains("longitude") || body["latitude"].is_null()
        || body["longitude"].is_null())
        throw RotaRefusal(422, RotaJson{{"detail",
                                         {{"error", "SITE_COORDINATES_INCOMPLETE"},
                                          {"message", "Give both the latitude and the longitude of a new site."}}}});
    return HttpResponse::json(
        201, siteAnswer(RecordStore(m_server.store().database(), siteKind()).create(call.caller, body)));
}

HttpResponse SiteRoutes::patchSite(const RotaCall &call, const QString &siteId)
{
    // Unlike creating, a patch may leave the coordinates out or clear both with null; siteCheck
    // settles which combinations pass.
    const auto record =
        RecordStore(m_server.store().database(), siteKind()).patch(call.caller, siteId, jsonObjectBody(call.request));
    if (!record)
        throw RotaRefusal(404, QStringLiteral("Site not found."));
    return HttpResponse::json(200, siteAnswer(*record));
}

// The tests run from the site itself outwards: it has to exist, must not be the default, and must
// have no clients or staff. The delete comes last.
HttpResponse SiteRoutes::deleteSite(const RotaCall &call, const QString &siteId)
{
    RecordStore sites(m_server.store().database(), siteKind());
    const auto site = sites.get(call.caller.orgUid, siteId);
    if (!site)
        throw RotaRefusal(404, QStringLiteral("Site not found."));
    // Builds the refusal without throwing it, so the `throw` stays visible at each place of use.
    const auto inUse = [](const QString &message) {
        return RotaRefusal(409, RotaJson{{"detail", {{"error", "SITE_IN_USE"}, {"message", message.toStdString()}}}});
    };
    if ((*site)["is_default"] == true)
        throw inUse(QStringLiteral("This is the organisation's default site, which cannot be deleted."));
    OrganisationStore store(m_server.store().database());
    const qint64 clients = store.clientsAtSite(call.caller.orgUid, siteId);
    const qint64 staff = store.staffAtSite(call.caller.orgUid, siteId);
    // Names just the groups that are present. Two clients and one staff member read "2 clients and
    // 1 staff member", and with no staff the text is "2 clients".
    if (clients > 0 || staff > 0) {
        QStringList what;
        if (clients > 0)
            what << (clients == 1 ? QStringLiteral("1 client") : QStringLiteral("%1 clients").arg(clients));
        if (staff > 0)
            what << (staff == 1 ? QStringLiteral("1 staff member") : QStringLiteral("%1 staff members").arg(staff));
        throw inUse(QStringLiteral("This site still has %1. Move them to another site before deleting it.")
                        .arg(what.join(QStringLiteral(" and "))));
    }
    sites.remove(call.caller.orgUid, siteId);
    return HttpResponse::empty(204);
}

// A reduced view of the same sites, with id and name alone, so address, position and setup state
// are not sent. It ensures the default site first, as listSites does, which keeps the two lists in
// step.
HttpResponse SiteRoutes::listLocations(const RotaCall &call)
{
    OrganisationStore(m_server.store().database()).ensureDefaultSite(call.caller.orgUid);
    RotaJson out = RotaJson::array();
    for (const RotaJson &site : RecordStore(m_server.store().database(), siteKind()).list(call.caller.orgUid))
        out.push_back(RotaJson{{"id", site["id"]}, {"name", site["name"]}});
    return HttpResponse::json(200, out);
}

} // namespace backend::rota
