// Typed values of the document database in their wire form ({"integerValue": "42"}, ...): checking,
// ordering, equality and field paths.
#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

namespace backend::values {

using Json = nlohmann::ordered_json;

/// Checks one value and gives its canonical form: integers as decimal strings, timestamps re-written in
/// UTC, bytes in padded standard base64, empty arrays and maps as {}. Throws RpcError INVALID_ARGUMENT
/// naming the problem.
Json normalize(const Json &value);
/// The same over a "fields" object (a missing or null object gives {}).
Json normalizeFields(const Json &fields);

/// Total order of values across types (null < booleans < numbers < timestamps < strings < bytes <
/// references < geo points < arrays < maps); integers and doubles compare by value, NaN first.
int compare(const Json &a, const Json &b);
/// compare() == 0 (NaN equals NaN here, as array transforms need).
bool equal(const Json &a, const Json &b);

/// The type class used by range filters: 1 null, 2 boolean, 3 number, 4 timestamp, 5 string, 6 bytes,
/// 7 reference, 8 geo point, 9 array, 11 map.
int typeClass(const Json &value);
bool isNaN(const Json &value);
bool isNull(const Json &value);

/// Parses "a.b", "a.`x.y`" into its segments. Throws RpcError INVALID_ARGUMENT when malformed.
QStringList parseFieldPath(const QString &path);
/// The value at `path` inside a fields object, or nullptr.
const Json *find(const Json &fields, const QStringList &path);
/// Sets the value at `path`, making maps on the way (a non-map on the way is replaced by a map).
void set(Json &fields, const QStringList &path, const Json &value);
/// Removes the value at `path` when it is there.
void remove(Json &fields, const QStringList &path);

Json integerValue(qint64 v);
Json timestampValue(qint64 micros);
Json nullValue();

} // namespace backend::values
