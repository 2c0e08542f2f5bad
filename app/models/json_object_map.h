// Keeps a free-form JSON object of a server answer (note details, the profile pack) as a Qt value:
// QJsonObject compares by key and value whatever the key order, and hashes the same way.
#pragma once

#include <QJsonObject>
#include <QJsonValue>

#include <nlohmann/json_fwd.hpp>

namespace wire {

/// Objects and arrays of a server answer nest at most this deep (the depth the servers accept).
constexpr int kMaxJsonNesting = 64;

/// The JSON value as a Qt JSON value; integers stay integers where they fit in 64 bits. Throws
/// RecordTypeError when it nests deeper than kMaxJsonNesting.
QJsonValue toQJsonValue(const nlohmann::ordered_json &value);
/// The object as a QJsonObject; an empty object when `value` is not an object.
QJsonObject toQJsonObject(const nlohmann::ordered_json &value);

} // namespace wire
