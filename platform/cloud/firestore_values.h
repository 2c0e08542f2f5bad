// Conversion between the document database's typed JSON values and our DocValue / DocMap, and the
// field-path texts its masks and filters use.
#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

class DocValue;
class DocMap;

namespace firestorewire {

using Json = nlohmann::ordered_json;

/// {"integerValue": "42"}, {"doubleValue": 1.5}, {"timestampValue": "...Z"}, ... Write-only kinds
/// (array-remove, server time stamp, field delete) have no value form: std::invalid_argument.
Json encodeValue(const DocValue &value);
/// The object for a document's "fields": every entry encoded in the map's order.
Json encodeFields(const DocMap &fields);

/// Maps and arrays nest at most this deep in a document of the service; deeper answers are malformed.
constexpr int kMaxValueDepth = 20;

/// Reads one typed value. References read as their document name text, geo points as a map of
/// "latitude" and "longitude". Throws DocumentStoreError ("INTERNAL") on a malformed value (one nested
/// deeper than kMaxValueDepth, an integer beyond 64 bits).
DocValue decodeValue(const Json &value);
/// Reads a document's "fields" object (a missing or null object gives an empty map).
DocMap decodeFields(const Json &fields);

/// One segment as a field path writes it: plain when it matches [A-Za-z_][A-Za-z0-9_]*, otherwise in
/// backticks with "`" and "\" escaped.
QString quoteSegment(const QString &segment);
/// The segments joined with ".", each quoted as needed.
QString fieldPath(const QStringList &segments);
/// A caller's dotted field name ("a.b") as a field path; every segment must be non-empty
/// (DocumentStoreError "INVALID_ARGUMENT" otherwise).
QString dottedFieldPath(const QString &dotted);

} // namespace firestorewire
