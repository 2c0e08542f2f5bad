// Typed values of the document database in their wire form ({"integerValue": "42"}, ...): checking,
// ordering, equality and field paths.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

namespace backend::values {

using Json = nlohmann::ordered_json;

/// Maps and arrays nest at most this deep in a document, as in the cloud service.
constexpr int kMaxValueDepth = 20;
/// The longest field name, in UTF-8 bytes.
constexpr int kMaxFieldNameBytes = 1500;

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

/// The stored size of a checked value by the cloud service's rules (a string its bytes + 1, a number 8,
/// a map its keys' bytes + 1 and its values, ...).
qint64 storageSize(const Json &value);
/// The stored size of a document: its name (each segment's bytes + 1, and 16), its fields, and 32.
qint64 documentSize(const QStringList &nameSegments, const Json &fields);

/// A byte string whose byte order is compare()'s order and which is equal exactly for equal values, for
/// the query index. The value must be checked (normalize()). Throws RpcError on a value nested beyond
/// what a stored document may hold.
QByteArray sortKey(const Json &value);
/// sortKey() of the reference value named by these segments.
QByteArray referenceKey(const QStringList &segments);
/// The segments as one byte string for the index (no two paths share one).
QByteArray fieldPathKey(const QStringList &path);
QByteArray fieldPathKey(const std::vector<std::string> &path);

/// UTF-8 bytes as text with every character kept (a leading U+FEFF too), or none when they are not
/// valid UTF-8 (QString::fromUtf8 would drop the one and replace the other, so two names would meet).
std::optional<QString> decodeUtf8(QByteArrayView bytes);

Json integerValue(qint64 v);
Json timestampValue(qint64 micros);
Json nullValue();

} // namespace backend::values
