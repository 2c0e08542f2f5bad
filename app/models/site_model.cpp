/*
 * Reads a site from a server answer into an immutable value, and compares and hashes such values.
 * Only the radius and the sector may be absent; the other fields have no fallback, so one missing
 * key fails the whole site. Equality and hash leave out the same field and have to be changed
 * together.
 */
#include "app/models/site_model.h"

#include "app/models/wire_json.h"

#include <nlohmann/json.hpp>

#include <QHashFunctions>

SiteModel::SiteModel(Fields fields) : m_f(std::move(fields)) {}

SiteModel SiteModel::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "SiteModel");
    // Read before the field list so that a missing radius stays none and is not mistaken for a
    // radius of 0.
    const auto radius = r.optWhole("geofence_radius_meters");
    return SiteModel(Fields{
        .id = r.requireString("id"),
        .name = r.requireString("name"),
        .address = r.requireString("address"),
        .timezone = r.requireString("timezone"),
        .latitude = r.requireNumber("latitude"),
        .longitude = r.requireNumber("longitude"),
        .geofenceRadiusMeters = radius ? std::optional<int>(int(*radius)) : std::nullopt,
        .sector = r.optString("sector"),
        .isDefault = r.requireBool("is_default"),
        .addressSet = r.requireBool("address_set"),
        .coordinatesSet = r.requireBool("coordinates_set"),
        .needsSetup = r.requireBool("needs_setup"),
    });
}

// Latitude and longitude are compared exactly, with no tolerance, so the smallest shift in
// position makes two sites differ. A changed sector alone leaves them equal.
bool SiteModel::operator==(const SiteModel &o) const
{
    return m_f.id == o.m_f.id && m_f.name == o.m_f.name && m_f.address == o.m_f.address
           && m_f.timezone == o.m_f.timezone && m_f.latitude == o.m_f.latitude && m_f.longitude == o.m_f.longitude
           && m_f.geofenceRadiusMeters == o.m_f.geofenceRadiusMeters && m_f.isDefault == o.m_f.isDefault
           && m_f.addressSet == o.m_f.addressSet && m_f.coordinatesSet == o.m_f.coordinatesSet
           && m_f.needsSetup == o.m_f.needsSetup;
}

// A site without a radius and one with a radius of -1 would share a hash value, which costs only a
// collision, as operator== still tells them apart.
size_t qHash(const SiteModel &s, size_t seed) noexcept
{
    // -1 stands for "no radius" in the hash only; equal sites still hash equally.
    return qHashMulti(seed, s.id(), s.name(), s.address(), s.timezone(), s.latitude(), s.longitude(),
                      s.geofenceRadiusMeters().value_or(-1), s.isDefault(), s.addressSet(), s.coordinatesSet(),
                      s.needsSetup());
}
