/*
 * Builds a location from its JSON object, failing instead of returning a half-filled value.
 */
#include "app/models/location_model.h"

#include "app/models/wire_json.h"

#include <nlohmann/json.hpp>

LocationModel::LocationModel(QString id, QString name) : m_id(std::move(id)), m_name(std::move(name)) {}

LocationModel LocationModel::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "LocationModel");
    // Argument evaluation order is unspecified, so with both keys bad either may be named.
    return LocationModel(r.requireString("id"), r.requireString("name"));
}
