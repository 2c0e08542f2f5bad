/*
 * Manages shift patterns and sites on the rota server and reads its locations, with two local
 * helpers that need no request: the built-in pattern pair and the break-length check. Creating and
 * updating a pattern share one body builder, and the three list reads share one template. A site
 * update builds its body field by field, because a missing key, a cleared value and a new value
 * must stay distinct on the wire.
 */
#include "app/services/rota_api/rota_api_sites.h"

#include "app/models/location_model.h"
#include "app/models/shift_pattern.h"
#include "app/models/site_model.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_support.h"

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <stdexcept>

using namespace Qt::StringLiterals;

RotaApiSites &RotaApiSites::instance()
{
    static RotaApiSites api;
    return api;
}

// Only words the message and does not test the range; validateBreakMinutes decides when it
// applies.
QString breakMinutesRangeError(qint64 minutes)
{
    return u"A shift break of "_s + QString::number(minutes)
           + u" minutes is not allowed — it must be between 0 and 1440 minutes (24 hours). Fix the break on the "
             u"shift in Settings > Configure Shifts."_s;
}

namespace {

// Create and update both send all five fields, so an update has to start from a complete pattern,
// not just the changed part. The id is not in the body: an update names it in the path and a
// create sends none.
nlohmann::ordered_json sitesPatternBody(const ShiftPattern &pattern)
{
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["name"] = pattern.name().toStdString();
    body["start_time"] = pattern.startTime().toStdString();
    body["end_time"] = pattern.endTime().toStdString();
    body["color_value"] = pattern.colorValue();
    body["shift_type"] = pattern.shiftType().toStdString();
    return body;
}

// Each element goes straight to T::fromJson without filtering, so an exception from one element
// ends the whole read. T needs a static fromJson that accepts ordered JSON.
template<typename T>
QList<T> sitesReadList(const nlohmann::ordered_json &answer, const QString &guardWord)
{
    QList<T> out;
    for (const auto &element : rotaapi::asJsonArray(answer, guardWord))
        out << T::fromJson(element);
    return out;
}

} // namespace

// The ids "am" and "pm" are made up locally and not issued by the server, so they should not be
// passed to updateShiftPattern or deleteShiftPattern as if they were stored patterns.
QList<ShiftPattern> RotaApiSites::fallbackShiftPatterns()
{
    return {ShiftPattern({u"am"_s, u"AM"_s, u"08:00"_s, u"14:00"_s, ShiftPattern::defaultColorValue, u"standard"_s}),
            ShiftPattern({u"pm"_s, u"PM"_s, u"14:00"_s, u"20:00"_s, ShiftPattern::defaultColorValue, u"standard"_s})};
}

// The returned text is the error, so none means the value is fine. A missing number is itself an
// error here; a caller that accepts a blank field as "no break" must handle it before calling.
std::optional<QString> RotaApiSites::validateBreakMinutes(std::optional<qint64> minutes)
{
    if (!minutes)
        return u"Enter a whole number of minutes, or leave blank for no break."_s;
    // Both ends are allowed: 0 and 1440 pass, while -1 and 1441 give the range message.
    if (*minutes < 0 || *minutes > 1440)
        return breakMinutesRangeError(*minutes);
    return std::nullopt;
}

QCoro::Task<QList<ShiftPattern>> RotaApiSites::getShiftPatterns()
{
    const Json answer = co_await client().get(u"/admin/shift-patterns"_s);
    co_return sitesReadList<ShiftPattern>(answer, u"shift-patterns"_s);
}

QCoro::Task<QList<ShiftPattern>> RotaApiSites::getShiftPatternsWithFallback()
{
    // Only an empty list brings in the built-in pair. A failed request still throws, so a lost
    // connection is not mistaken for an organisation without patterns.
    const QList<ShiftPattern> patterns = co_await getShiftPatterns();
    co_return patterns.isEmpty() ? fallbackShiftPatterns() : patterns;
}

QCoro::Task<ShiftPattern> RotaApiSites::createShiftPattern(ShiftPattern pattern)
{
    const Json answer = co_await client().post(u"/admin/shift-patterns"_s, sitesPatternBody(pattern));
    co_return ShiftPattern::fromJson(rotaapi::asJsonObject(answer, u"create shift pattern"_s));
}

QCoro::Task<ShiftPattern> RotaApiSites::updateShiftPattern(ShiftPattern pattern)
{
    const Json answer = co_await client().patch(u"/admin/shift-patterns/"_s + rotaapi::pathSegment(pattern.id()),
                                                sitesPatternBody(pattern));
    co_return ShiftPattern::fromJson(rotaapi::asJsonObject(answer, u"update shift pattern"_s));
}

QCoro::Task<void> RotaApiSites::deleteShiftPattern(QString patternId)
{
    co_await client().deleteResource(u"/admin/shift-patterns/"_s + rotaapi::pathSegment(patternId));
}

QCoro::Task<QList<SiteModel>> RotaApiSites::getSites()
{
    const Json answer = co_await client().get(u"/admin/sites"_s);
    co_return sitesReadList<SiteModel>(answer, u"sites"_s);
}

QCoro::Task<SiteModel> RotaApiSites::createSite(QString name, QString address, QString timeZone, double latitude,
                                                double longitude, std::optional<int> geofenceRadiusMeters,
                                                std::optional<QString> sector)
{
    Json body = Json::object();
    body["name"] = name.toStdString();
    body["address"] = address.toStdString();
    body["timezone"] = timeZone.toStdString();
    body["latitude"] = latitude;
    body["longitude"] = longitude;
    // Radius and sector are left out when not given, never sent as null.
    if (geofenceRadiusMeters)
        body["geofence_radius_meters"] = *geofenceRadiusMeters;
    if (sector)
        body["sector"] = sector->toStdString();
    const Json answer = co_await client().post(u"/admin/sites"_s, std::move(body));
    co_return SiteModel::fromJson(rotaapi::asJsonObject(answer, u"create site"_s));
}

QCoro::Task<SiteModel> RotaApiSites::updateSite(QString siteId, SiteChange change)
{
    // Exactly one coordinate makes the two tests differ and throws before a body is built. As this
    // is a coroutine, the exception reaches the caller when the task is awaited, not at the call
    // itself.
    if (change.latitude.has_value() != change.longitude.has_value())
        throw std::invalid_argument("updateSite needs both latitude and longitude or neither — the broker refuses a "
                                    "half-pair with SITE_COORDINATES_INCOMPLETE.");
    // Only the fields that were set are added, so a change with nothing set still sends a request,
    // with an empty object.
    Json body = Json::object();
    if (change.name)
        body["name"] = change.name->toStdString();
    if (change.address)
        body["address"] = change.address->toStdString();
    if (change.timeZone)
        body["timezone"] = change.timeZone->toStdString();
    // Testing latitude alone is enough, because the check at the top guarantees that longitude is
    // present with it.
    if (change.latitude) {
        body["latitude"] = *change.latitude;
        body["longitude"] = *change.longitude;
    }
    // Three outcomes: null to clear, a number to set, or no key at all. With clearRadius set and a
    // radius of 150 also given, null is sent and the 150 is ignored.
    if (change.clearRadius)
        body["geofence_radius_meters"] = nullptr;
    else if (change.geofenceRadiusMeters)
        body["geofence_radius_meters"] = *change.geofenceRadiusMeters;
    // Clearing a sector uses an empty string where the radius uses null; the two are not
    // interchangeable in this body.
    if (change.clearSector)
        body["sector"] = "";
    else if (change.sector)
        body["sector"] = change.sector->toStdString();
    const Json answer = co_await client().patch(u"/admin/sites/"_s + rotaapi::pathSegment(siteId), std::move(body));
    co_return SiteModel::fromJson(rotaapi::asJsonObject(answer, u"update site"_s));
}

QCoro::Task<void> RotaApiSites::deleteSite(QString siteId)
{
    co_await client().deleteResource(u"/admin/sites/"_s + rotaapi::pathSegment(siteId));
}

QCoro::Task<QList<LocationModel>> RotaApiSites::getLocations()
{
    const Json answer = co_await client().get(u"/admin/locations"_s);
    co_return sitesReadList<LocationModel>(answer, u"locations"_s);
}
