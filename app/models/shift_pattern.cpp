/*
 * Reads a shift pattern from a server answer into an immutable value, and compares and hashes such
 * values. Equality and hash must keep using the same five fields: if the hash took in a field that
 * equality ignores, equal patterns could hash differently and lookups in a QHash or QSet would
 * miss them.
 */
#include "app/models/shift_pattern.h"

#include "app/models/wire_json.h"

#include <nlohmann/json.hpp>

#include <QHashFunctions>

ShiftPattern::ShiftPattern(Fields fields) : m_f(std::move(fields)) {}

ShiftPattern ShiftPattern::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "ShiftPattern");
    return ShiftPattern(Fields{
        .id = r.requireString("id"),
        .name = r.requireString("name"),
        .startTime = r.requireString("start_time"),
        .endTime = r.requireString("end_time"),
        .colorValue = r.integer("color_value", defaultColorValue),
        .shiftType = r.string("shift_type", QStringLiteral("standard")),
    });
}

// Two patterns that differ only in shift type compare equal, so a comparison does not notice that
// change.
bool ShiftPattern::operator==(const ShiftPattern &other) const
{
    return m_f.id == other.m_f.id && m_f.name == other.m_f.name && m_f.startTime == other.m_f.startTime
           && m_f.endTime == other.m_f.endTime && m_f.colorValue == other.m_f.colorValue;
}

size_t qHash(const ShiftPattern &pattern, size_t seed) noexcept
{
    return qHashMulti(seed, pattern.id(), pattern.name(), pattern.startTime(), pattern.endTime(), pattern.colorValue());
}
