/*
 * Turns DocValue trees into typed JSON objects, whose single key names the kind, and reads such
 * objects back. The encoders call each other for nested maps, and so do the decoders, which also
 * pass along a depth that bounds their recursion. A piece found malformed throws, so a caller gets
 * the whole value or none of it. The last functions write field names as path texts, quoting
 * segments that are not plain identifiers.
 */
#include "platform/cloud/firestore_values.h"

#include "app/models/doc_value.h"
#include "app/models/wire_json.h"
#include "platform/cloud/cloud_error.h"

#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace firestorewire {

namespace {

std::string firestoreStd(const QString &s)
{
    return s.toStdString();
}

// Being noreturn, it can stand where a decoder would otherwise have to return a value, as after
// the last known kind.
[[noreturn]] void firestoreMalformed(const QString &what)
{
    throw DocumentStoreError(QStringLiteral("INTERNAL"), QStringLiteral("Malformed value in answer: ") + what);
}

QString firestoreText(const Json &j, const char *key)
{
    if (!j.is_string())
        firestoreMalformed(QString::fromLatin1(key) + QStringLiteral(" is not a text"));
    return QString::fromStdString(j.get<std::string>());
}

} // namespace

Json encodeValue(const DocValue &value)
{
    Json out = Json::object();
    switch (value.kind()) {
    case DocValue::Kind::Null:
        out["nullValue"] = "NULL_VALUE";
        break;
    case DocValue::Kind::Bool:
        out["booleanValue"] = value.toBool();
        break;
    case DocValue::Kind::Integer:
        // Written as text, since many JSON readers hold numbers as doubles and would round
        // integers beyond 2^53.
        out["integerValue"] = std::to_string(value.toInteger());
        break;
    case DocValue::Kind::Double: {
        const double d = value.toDouble();
        // JSON has no number for these three, and the library would write them as null, so they
        // travel as texts that the decoder knows again.
        if (std::isnan(d))
            out["doubleValue"] = "NaN";
        else if (std::isinf(d))
            out["doubleValue"] = d > 0 ? "Infinity" : "-Infinity";
        else
            out["doubleValue"] = d;
        break;
    }
    case DocValue::Kind::String:
        out["stringValue"] = firestoreStd(value.toString());
        break;
    case DocValue::Kind::Timestamp:
        out["timestampValue"] = firestoreStd(wire::formatInstant(value.toTimestamp()));
        break;
    case DocValue::Kind::Bytes:
        out["bytesValue"] = value.toBytes().toBase64().toStdString();
        break;
    case DocValue::Kind::Array: {
        Json inner = Json::object();
        // An empty array becomes {"arrayValue": {}} without "values", which the decoder reads back
        // as an empty list.
        if (!value.toList().empty()) {
            Json values = Json::array();
            for (const DocValue &element : value.toList()) {
                // Only a direct child is refused: [[1]] throws, while [{"a": [1]}] passes because
                // a map lies between the arrays.
                if (element.isList())
                    throw std::invalid_argument("an array cannot hold an array directly");
                values.push_back(encodeValue(element));
            }
            inner["values"] = std::move(values);
        }
        out["arrayValue"] = std::move(inner);
        break;
    }
    case DocValue::Kind::Map: {
        Json inner = Json::object();
        if (!value.toMap().isEmpty())
            inner["fields"] = encodeFields(value.toMap());
        out["mapValue"] = std::move(inner);
        break;
    }
    // These must be taken out of the fields before encoding: one of them at any depth makes the
    // whole encodeFields() call throw.
    case DocValue::Kind::ArrayRemove:
    case DocValue::Kind::ServerTimestamp:
    case DocValue::Kind::DeleteField:
        throw std::invalid_argument("a field transform has no stored value form");
    }
    return out;
}

// Each key is taken whole as one field name: "a.b" gives a single field with a dot in its name,
// not a nested map.
Json encodeFields(const DocMap &fields)
{
    Json out = Json::object();
    for (const auto &[key, value] : fields)
        out[firestoreStd(key)] = encodeValue(value);
    return out;
}

namespace {

DocMap firestoreDecodeFields(const Json &fields, int depth);

/// `depth` counts the maps and arrays around `value`; a server answer nests no deeper than the service
/// lets a document nest.
DocValue firestoreDecodeValue(const Json &value, int depth)
{
    // An empty object and one with two kinds are both refused, so the first key read below is the
    // only one.
    if (!value.is_object() || value.size() != 1)
        firestoreMalformed(QStringLiteral("a value must be an object with exactly one key"));
    // Name the iterator: a structured binding of *items().begin() would refer into a destroyed temporary.
    const auto only = value.begin();
    const std::string &key = only.key();
    const auto &payload = only.value();
    if (key == "nullValue")
        return DocValue();
    if (key == "booleanValue") {
        if (!payload.is_boolean())
            firestoreMalformed(QStringLiteral("booleanValue is not a boolean"));
        return DocValue(payload.get<bool>());
    }
    if (key == "integerValue") {
        // The unsigned test has to come first, because is_number_integer() is also true for
        // unsigned numbers and get<qint64>() would wrap. So 9223372036854775808, one above the
        // largest qint64, is refused instead of turning negative.
        if (payload.is_number_unsigned() && payload.get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
            firestoreMalformed(QStringLiteral("integerValue is beyond the 64-bit range"));
        if (payload.is_number_integer())
            return DocValue(payload.get<qint64>());
        // Not a JSON integer, so it must be the text form, "42". A JSON number such as 1.5 fails
        // in firestoreText().
        const auto n = wire::parseDecimal(firestoreText(payload, "integerValue"), true);
        if (!n)
            firestoreMalformed(QStringLiteral("integerValue is not a whole number"));
        return DocValue(*n);
    }
    if (key == "doubleValue") {
        if (payload.is_number())
            return DocValue(payload.get<double>());
        // Only the three non-finite names are accepted as text; "1.5" in quotes is malformed.
        const QString t = firestoreText(payload, "doubleValue");
        if (t == u"NaN")
            return DocValue(std::numeric_limits<double>::quiet_NaN());
        if (t == u"Infinity")
            return DocValue(std::numeric_limits<double>::infinity());
        if (t == u"-Infinity")
            return DocValue(-std::numeric_limits<double>::infinity());
        firestoreMalformed(QStringLiteral("doubleValue is not a number"));
    }
    if (key == "timestampValue") {
        const QString t = firestoreText(payload, "timestampValue");
        const auto instant = wire::parseIsoDateTime(t);
        // A time in local form is refused because the instant it means would depend on this
        // computer's time zone.
        if (!instant || instant->timeSpec() == Qt::LocalTime)
            firestoreMalformed(QStringLiteral("timestampValue is not an RFC 3339 instant"));
        return DocValue(instant->toUTC());
    }
    if (key == "stringValue")
        return DocValue(firestoreText(payload, "stringValue"));
    if (key == "bytesValue") {
        const QByteArray b64 = firestoreText(payload, "bytesValue").toLatin1();
        // Tries the standard alphabet first, then the URL one. "/w==" and "_w==" both give the
        // single byte 0xFF, the second only on the second try. Aborting on errors matters: by
        // default the decoder skips characters it does not know and would return wrong bytes.
        auto decoded =
            QByteArray::fromBase64Encoding(b64, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            decoded = QByteArray::fromBase64Encoding(b64, QByteArray::Base64UrlEncoding
                                                              | QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            firestoreMalformed(QStringLiteral("bytesValue is not base64"));
        return DocValue::bytes(*decoded);
    }
    // From here on a reference is an ordinary text: encoding the value again gives a stringValue,
    // not a referenceValue.
    if (key == "referenceValue")
        return DocValue(firestoreText(payload, "referenceValue"));
    if (key == "geoPointValue") {
        if (!payload.is_object())
            firestoreMalformed(QStringLiteral("geoPointValue is not an object"));
        DocMap point;
        for (const char *coordinate : {"latitude", "longitude"}) {
            // A missing or null coordinate counts as 0.0, so the map has both keys whatever the
            // answer left out.
            const auto it = payload.find(coordinate);
            if (it != payload.end() && !it->is_null() && !it->is_number())
                firestoreMalformed(QStringLiteral("geoPointValue.%1 is not a number").arg(QLatin1String(coordinate)));
            point.set(QString::fromLatin1(coordinate),
                      DocValue(it == payload.end() || it->is_null() ? 0.0 : it->get<double>()));
        }
        return DocValue(std::move(point));
    }
    // Checked only for containers: 20 nested ones, at depths 0 to 19, are read and may hold plain
    // values at depth 20, but a 21st container is refused.
    if ((key == "arrayValue" || key == "mapValue") && depth >= kMaxValueDepth)
        firestoreMalformed(QStringLiteral("values nest deeper than %1 levels").arg(kMaxValueDepth));
    if (key == "arrayValue") {
        if (!payload.is_object())
            firestoreMalformed(QStringLiteral("arrayValue is not an object"));
        DocList list;
        // Missing or null "values" means an empty array; anything else that is not a list is
        // malformed.
        if (const auto it = payload.find("values"); it != payload.end() && !it->is_null()) {
            if (!it->is_array())
                firestoreMalformed(QStringLiteral("arrayValue.values is not a list"));
            for (const Json &element : *it) {
                // The store keeps no array directly inside an array (a map may sit between them).
                if (element.is_object() && element.contains("arrayValue"))
                    firestoreMalformed(QStringLiteral("an arrayValue directly inside an arrayValue"));
                list.push_back(firestoreDecodeValue(element, depth + 1));
            }
        }
        return DocValue(std::move(list));
    }
    if (key == "mapValue") {
        if (!payload.is_object())
            firestoreMalformed(QStringLiteral("mapValue is not an object"));
        // A map without "fields" is empty; a null one is left to firestoreDecodeFields(), which
        // also gives an empty map.
        const auto it = payload.find("fields");
        return DocValue(it == payload.end() ? DocMap() : firestoreDecodeFields(*it, depth + 1));
    }
    // An unknown kind fails the whole document rather than dropping the field, so a caller cannot
    // mistake it for a missing one.
    firestoreMalformed(QStringLiteral("unknown value kind ") + QString::fromStdString(key));
}

DocMap firestoreDecodeFields(const Json &fields, int depth)
{
    DocMap out;
    if (fields.is_null())
        return out;
    if (!fields.is_object())
        firestoreMalformed(QStringLiteral("fields is not an object"));
    // The depth is passed on unchanged, because the step down was already counted where the
    // mapValue was opened.
    for (const auto &[key, value] : fields.items())
        out.set(QString::fromStdString(key), firestoreDecodeValue(value, depth));
    return out;
}

} // namespace

DocValue decodeValue(const Json &value)
{
    return firestoreDecodeValue(value, 0);
}

// Starts at depth 0, so the document's own field map does not count towards the nesting limit.
DocMap decodeFields(const Json &fields)
{
    return firestoreDecodeFields(fields, 0);
}

QString quoteSegment(const QString &segment)
{
    static const QRegularExpression simple(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (simple.match(segment).hasMatch())
        return segment;
    QString escaped = segment;
    // Backslashes are doubled before backticks are escaped; in the other order, the backslash put
    // before a backtick would be doubled too and the backtick would end the quoted name early.
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'`', QStringLiteral("\\`"));
    return u'`' + escaped + u'`';
}

// Segments are names, not paths: a dot inside one is quoted with it, so the list "a.b", "c" gives
// two segments, the first in backticks.
QString fieldPath(const QStringList &segments)
{
    QStringList quoted;
    quoted.reserve(segments.size());
    for (const QString &s : segments)
        quoted.append(quoteSegment(s));
    return quoted.join(u'.');
}

QString dottedFieldPath(const QString &dotted)
{
    // Every dot separates here, so a field with a dot in its own name needs fieldPath() instead.
    // "a..b" splits into "a", "" and "b" and is refused; an empty text splits into one empty
    // segment and is refused as well.
    const QStringList segments = dotted.split(u'.');
    for (const QString &s : segments) {
        if (s.isEmpty())
            throw DocumentStoreError(QStringLiteral("INVALID_ARGUMENT"),
                                     QStringLiteral("Invalid field path: ") + dotted);
    }
    return fieldPath(segments);
}

} // namespace firestorewire
