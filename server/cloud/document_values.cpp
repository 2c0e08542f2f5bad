/*
 * Defines how wire values behave: their normal form, their order, their size and the byte keys
 * that let SQL sort them. Incoming JSON first goes through normalize or normalizeFields, which
 * check it and bring it to one form; compare, storageSize and sortKey then work on that form. The
 * class numbers from typeClass tie the parts together, as they decide the order between kinds in
 * compare and open each key in keyValue, so the two must be changed in step. Field paths are
 * parsed into segments, which find, set and remove follow through nested maps. Bad input throws
 * RpcError with INVALID_ARGUMENT.
 */
#include "server/cloud/document_values.h"

#include "app/models/wire_json.h"

#include "server/core/rfc3339.h"
#include "server/core/rpc_status.h"

#include <QStringDecoder>

#include <nlohmann/json.hpp>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace backend::values {

namespace {

[[noreturn]] void valuesInvalid(const QString &message)
{
    throw RpcError(QStringLiteral("INVALID_ARGUMENT"), message);
}

// The reference points into value, so it holds as long as value lives unchanged. An object with no
// kind or with two is refused, which lets callers take the payload from the first entry.
const std::string &valuesKindOf(const Json &value)
{
    if (!value.is_object() || value.size() != 1)
        valuesInvalid(QStringLiteral("A value must be an object with exactly one kind."));
    return value.begin().key();
}

// JSON has no numbers for NaN and the infinities, so these three arrive as strings. Other strings,
// even "1.5", are refused.
double valuesDoubleOf(const Json &payload)
{
    if (payload.is_number())
        return payload.get<double>();
    if (payload.is_string()) {
        const std::string s = payload.get<std::string>();
        if (s == "NaN")
            return std::numeric_limits<double>::quiet_NaN();
        if (s == "Infinity")
            return std::numeric_limits<double>::infinity();
        if (s == "-Infinity")
            return -std::numeric_limits<double>::infinity();
    }
    valuesInvalid(QStringLiteral("Invalid doubleValue."));
}

qint64 valuesIntegerOf(const Json &payload)
{
    // A JSON number of 2^63 or more is read by the parser as unsigned: it does not fit an int64.
    if (payload.is_number_unsigned() && payload.get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
        valuesInvalid(QStringLiteral("Invalid integerValue: out of the 64-bit range."));
    // A number written with a fraction, such as 1.0, is read as floating point and does not count
    // as an integer here.
    if (payload.is_number_integer())
        return payload.get<qint64>();
    if (payload.is_string()) {
        if (const auto v = wire::parseDecimal(QString::fromStdString(payload.get<std::string>()), true))
            return *v;
    }
    valuesInvalid(QStringLiteral("Invalid integerValue."));
}

QByteArray valuesBytesOf(const Json &payload)
{
    if (!payload.is_string())
        valuesInvalid(QStringLiteral("Invalid bytesValue."));
    const QByteArray text = QByteArray::fromStdString(payload.get<std::string>());
    // The abort option makes a stray character an error instead of being skipped. The standard
    // alphabet is tried first, then the URL one with "-" and "_".
    auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        decoded = QByteArray::fromBase64Encoding(text, QByteArray::Base64UrlEncoding
                                                           | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        valuesInvalid(QStringLiteral("Invalid bytesValue."));
    return *decoded;
}

// Needs nothing but operator<, so values that are not ordered against each other come out as
// equal. That is why NaN is handled before this is called.
template<typename T>
int valuesCmp(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int valuesCompareNumbers(const Json &a, const Json &b)
{
    const bool aInt = a.contains("integerValue");
    const bool bInt = b.contains("integerValue");
    // Two integers are compared as integers, which stays exact over the whole range.
    if (aInt && bInt)
        return valuesCmp(valuesIntegerOf(a["integerValue"]), valuesIntegerOf(b["integerValue"]));
    // A plain double cannot tell 9007199254740993 from 9007199254740992. Where long double has a
    // 64-bit mantissa, it holds any 64-bit integer exactly and keeps such neighbours apart.
    const long double x = aInt ? static_cast<long double>(valuesIntegerOf(a["integerValue"]))
                               : static_cast<long double>(valuesDoubleOf(a["doubleValue"]));
    const long double y = bInt ? static_cast<long double>(valuesIntegerOf(b["integerValue"]))
                               : static_cast<long double>(valuesDoubleOf(b["doubleValue"]));
    const bool xNaN = std::isnan(x), yNaN = std::isnan(y);
    // NaN equals itself and comes before all other numbers, minus infinity included. keyValue
    // keeps the same order.
    if (xNaN || yNaN)
        return xNaN && yNaN ? 0 : (xNaN ? -1 : 1);
    return valuesCmp(x, y);
}

// Goes segment by segment, because comparing the whole text would order "a-x/b" before "a/b", as
// "-" comes before "/". By segments "a" comes before "a-x". When one path begins the other, the
// shorter comes first.
int valuesCompareReferences(const QString &a, const QString &b)
{
    const QStringList x = a.split(QLatin1Char('/'));
    const QStringList y = b.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < std::min(x.size(), y.size()); ++i) {
        const int c = valuesCmp(x[i].toUtf8(), y[i].toUtf8());
        if (c != 0)
            return c;
    }
    return valuesCmp(x.size(), y.size());
}

// A static object, so the two functions below can return a reference even when there is nothing to
// point to.
const Json &valuesEmptyObject()
{
    static const Json empty = Json::object();
    return empty;
}

// For an array without "values" this returns an empty object, not an empty array. Callers just
// take its size and walk through it, which works the same for both.
const Json &valuesArrayOf(const Json &value)
{
    const Json &payload = value["arrayValue"];
    return payload.contains("values") ? payload["values"] : valuesEmptyObject();
}

const Json &valuesMapOf(const Json &value)
{
    const Json &payload = value["mapValue"];
    return payload.contains("fields") ? payload["fields"] : valuesEmptyObject();
}

} // namespace

std::optional<QString> decodeUtf8(QByteArrayView bytes)
{
    // With ConvertInitialBom a leading byte order mark is kept as a character and not dropped.
    // Stateless makes a sequence cut off at the end an error, since no further input will complete
    // it.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    // The decoder converts when its result is turned into a QString, so the type must be spelled
    // out here: with auto, hasError would be asked before anything was decoded.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Written as a string, because many JSON readers hold numbers as doubles and would lose digits
// beyond 2^53.
Json integerValue(qint64 v)
{
    return Json{{"integerValue", std::to_string(v)}};
}

Json timestampValue(qint64 micros)
{
    return Json{{"timestampValue", formatRfc3339(micros).toStdString()}};
}

Json nullValue()
{
    return Json{{"nullValue", "NULL_VALUE"}};
}

namespace {

Json valuesNormalizeFields(const Json &fields, int depth);

double valuesGeoCoordinate(const Json &payload, const char *key)
{
    const auto it = payload.find(key);
    // A coordinate that is missing or null counts as 0, so an empty geo point is the point 0, 0.
    if (it == payload.end() || it->is_null())
        return 0.0;
    if (!it->is_number())
        valuesInvalid(QStringLiteral("Invalid value at 'geo_point_value.%1' (TYPE_DOUBLE), %2")
                          .arg(QLatin1String(key), QString::fromStdString(it->is_structured() ? "{...}" : it->dump())));
    return it->get<double>();
}

/// `depth` counts the arrays and maps around `value`.
Json valuesNormalize(const Json &value, int depth)
{
    const std::string &kind = valuesKindOf(value);
    const Json &payload = value.begin().value();
    if (kind == "nullValue") {
        // JSON null and the string "NULL_VALUE" are both accepted and stored as the string.
        if (!payload.is_null() && payload != "NULL_VALUE")
            valuesInvalid(QStringLiteral("Invalid nullValue."));
        return nullValue();
    }
    if (kind == "booleanValue") {
        if (!payload.is_boolean())
            valuesInvalid(QStringLiteral("Invalid booleanValue."));
        return value;
    }
    if (kind == "integerValue")
        return integerValue(valuesIntegerOf(payload));
    if (kind == "doubleValue") {
        const double d = valuesDoubleOf(payload);
        // A number is rewritten as a double, so a payload of 1 is stored as 1.0. The strings for
        // NaN and the infinities have passed the check in valuesDoubleOf and stay as they are.
        if (payload.is_number())
            return Json{{"doubleValue", d}};
        return value;
    }
    if (kind == "timestampValue") {
        const auto micros =
            payload.is_string() ? parseRfc3339(QString::fromStdString(payload.get<std::string>())) : std::nullopt;
        if (!micros)
            valuesInvalid(QStringLiteral("Invalid timestampValue."));
        // Formatted again from microseconds, so equal times are stored as equal text.
        return timestampValue(*micros);
    }
    if (kind == "stringValue" || kind == "referenceValue") {
        if (!payload.is_string())
            valuesInvalid(QStringLiteral("Invalid ") + QString::fromStdString(kind) + QLatin1Char('.'));
        return value;
    }
    // Decoding and encoding again brings both base64 alphabets to the standard one.
    if (kind == "bytesValue")
        return Json{{"bytesValue", valuesBytesOf(payload).toBase64().toStdString()}};
    if (kind == "geoPointValue") {
        if (!payload.is_object())
            valuesInvalid(QStringLiteral("Invalid geoPointValue."));
        return Json{{"geoPointValue",
                     {{"latitude", valuesGeoCoordinate(payload, "latitude")},
                      {"longitude", valuesGeoCoordinate(payload, "longitude")}}}};
    }
    // Tested before going deeper, which also bounds the recursion. Depth 0 is the outermost array
    // or map, so depth kMaxValueDepth - 1 is the last that may hold one. Plain values are not
    // limited here.
    if ((kind == "arrayValue" || kind == "mapValue") && depth >= kMaxValueDepth)
        valuesInvalid(
            QStringLiteral("A document cannot nest maps and arrays more than %1 levels deep.").arg(kMaxValueDepth));
    if (kind == "arrayValue") {
        if (!payload.is_object())
            valuesInvalid(QStringLiteral("Invalid arrayValue."));
        Json out = Json::object();
        if (payload.contains("values") && !payload["values"].is_null()) {
            if (!payload["values"].is_array())
                valuesInvalid(QStringLiteral("Invalid arrayValue."));
            Json list = Json::array();
            for (const Json &element : payload["values"]) {
                Json n = valuesNormalize(element, depth + 1);
                // An array may hold a map that holds an array; just the direct nesting is refused.
                if (n.contains("arrayValue"))
                    valuesInvalid(QStringLiteral("An array cannot directly hold another array."));
                list.push_back(std::move(n));
            }
            // "values" is left out when empty, so a missing, null and empty list all become the
            // same stored value. Maps treat "fields" alike below.
            if (!list.empty())
                out["values"] = std::move(list);
        }
        return Json{{"arrayValue", std::move(out)}};
    }
    if (kind == "mapValue") {
        if (!payload.is_object())
            valuesInvalid(QStringLiteral("Invalid mapValue."));
        Json out = Json::object();
        // Read the nested fields in place: a copy of the subtree at every level costs quadratic time.
        const auto nested = payload.find("fields");
        Json fields = nested == payload.end() ? Json::object() : valuesNormalizeFields(*nested, depth + 1);
        if (!fields.empty())
            out["fields"] = std::move(fields);
        return Json{{"mapValue", std::move(out)}};
    }
    valuesInvalid(QStringLiteral("Unsupported value kind ") + QString::fromStdString(kind) + QLatin1Char('.'));
}

// Serves the document's own fields and those of a nested map. The caller has already counted the
// map in depth, so the values get it unchanged.
Json valuesNormalizeFields(const Json &fields, int depth)
{
    if (fields.is_null())
        return Json::object();
    if (!fields.is_object())
        valuesInvalid(QStringLiteral("Document fields must be an object."));
    Json out = Json::object();
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (it.key().empty())
            valuesInvalid(QStringLiteral("A field name cannot be empty."));
        // The size of a std::string is in bytes, so the limit counts UTF-8 bytes.
        if (it.key().size() > size_t(kMaxFieldNameBytes))
            valuesInvalid(QStringLiteral("Field name is longer than %1 bytes.").arg(kMaxFieldNameBytes));
        out[it.key()] = valuesNormalize(it.value(), depth);
    }
    return out;
}

} // namespace

// Checks a single value and returns its stored form as a new Json; the input is left alone.
// Counting starts at 0, as for a value directly in a document.
Json normalize(const Json &value)
{
    return valuesNormalize(value, 0);
}

Json normalizeFields(const Json &fields)
{
    return valuesNormalizeFields(fields, 0);
}

int typeClass(const Json &value)
{
    const std::string &kind = valuesKindOf(value);
    // Integers and doubles share class 3 so that they sort together by value. The numbers also go
    // into sort keys as their first byte, so changing one puts new keys out of step with those
    // already stored.
    static const std::pair<const char *, int> table[] = {
        {"nullValue", 1},      {"booleanValue", 2}, {"integerValue", 3}, {"doubleValue", 3},
        {"timestampValue", 4}, {"stringValue", 5},  {"bytesValue", 6},   {"referenceValue", 7},
        {"geoPointValue", 8},  {"arrayValue", 9},   {"mapValue", 11},
    };
    for (const auto &[name, order] : table) {
        if (kind == name)
            return order;
    }
    valuesInvalid(QStringLiteral("Unsupported value kind."));
}

bool isNaN(const Json &value)
{
    // Goes through valuesDoubleOf because NaN is held as a string in the normal form.
    return value.is_object() && value.contains("doubleValue") && std::isnan(valuesDoubleOf(value["doubleValue"]));
}

bool isNull(const Json &value)
{
    return value.is_object() && value.contains("nullValue");
}

// Expects normalized values. Different kinds are ordered by class alone, so any number comes
// before any string.
int compare(const Json &a, const Json &b)
{
    const int ta = typeClass(a), tb = typeClass(b);
    if (ta != tb)
        return valuesCmp(ta, tb);
    switch (ta) {
    case 1:
        return 0;
    case 2:
        return valuesCmp(a["booleanValue"].get<bool>(), b["booleanValue"].get<bool>());
    case 3:
        return valuesCompareNumbers(a, b);
    case 4:
        // A time that cannot be parsed counts as 0; keyValue does the same, so both orders agree.
        return valuesCmp(parseRfc3339(QString::fromStdString(a["timestampValue"].get<std::string>())).value_or(0),
                         parseRfc3339(QString::fromStdString(b["timestampValue"].get<std::string>())).value_or(0));
    case 5:
        // std::string compares bytes as unsigned, which for UTF-8 is the order of code points, and
        // it matches the order of keyText.
        return valuesCmp(a["stringValue"].get<std::string>(), b["stringValue"].get<std::string>());
    case 6:
        return valuesCmp(valuesBytesOf(a["bytesValue"]), valuesBytesOf(b["bytesValue"]));
    case 7:
        return valuesCompareReferences(QString::fromStdString(a["referenceValue"].get<std::string>()),
                                       QString::fromStdString(b["referenceValue"].get<std::string>()));
    case 8: {
        const Json &x = a["geoPointValue"], &y = b["geoPointValue"];
        const int c = valuesCmp(x.value("latitude", 0.0), y.value("latitude", 0.0));
        return c != 0 ? c : valuesCmp(x.value("longitude", 0.0), y.value("longitude", 0.0));
    }
    case 9: {
        const Json &x = valuesArrayOf(a), &y = valuesArrayOf(b);
        // The first differing element decides, and if there is none the shorter array comes first:
        // [1, 2] before [1, 2, 0] before [1, 3].
        for (size_t i = 0; i < std::min(x.size(), y.size()); ++i) {
            const int c = compare(x[i], y[i]);
            if (c != 0)
                return c;
        }
        return valuesCmp(x.size(), y.size());
    }
    default: {
        // Maps compare key by key in key order, then by size.
        const Json &x = valuesMapOf(a), &y = valuesMapOf(b);
        // Json here keeps the order in which fields were added. Sorting the names makes two maps
        // with the same fields equal whatever that order was.
        std::vector<std::string> kx, ky;
        for (auto it = x.begin(); it != x.end(); ++it)
            kx.push_back(it.key());
        for (auto it = y.begin(); it != y.end(); ++it)
            ky.push_back(it.key());
        std::sort(kx.begin(), kx.end());
        std::sort(ky.begin(), ky.end());
        for (size_t i = 0; i < std::min(kx.size(), ky.size()); ++i) {
            int c = valuesCmp(kx[i], ky[i]);
            // Values are compared as soon as their names match, before later names are looked at:
            // {a: 2} comes after {a: 1, b: 1}.
            if (c == 0)
                c = compare(x[kx[i]], y[ky[i]]);
            if (c != 0)
                return c;
        }
        return valuesCmp(kx.size(), ky.size());
    }
    }
}

// Equality by order, not by text: integer 1 equals double 1.0, and NaN equals NaN. The array
// transforms depend on this.
bool equal(const Json &a, const Json &b)
{
    return compare(a, b) == 0;
}

// --- sizes ------------------------------------------------------------------------------------------

qint64 storageSize(const Json &value)
{
    const std::string &kind = valuesKindOf(value);
    const Json &payload = value.begin().value();
    if (kind == "nullValue" || kind == "booleanValue")
        return 1;
    if (kind == "integerValue" || kind == "doubleValue" || kind == "timestampValue")
        return 8;
    if (kind == "geoPointValue")
        return 16;
    // One byte is added to the text, so "abc" counts 4.
    if (kind == "stringValue")
        return qint64(payload.get_ref<const std::string &>().size()) + 1;
    if (kind == "bytesValue")
        return valuesBytesOf(payload).size();
    // For "users/u1" this gives 16 + 6 + 3 = 25, each segment counting one byte more than its
    // text.
    if (kind == "referenceValue") {
        qint64 size = 16;
        for (const QString &segment : QString::fromStdString(payload.get<std::string>()).split(QLatin1Char('/')))
            size += segment.toUtf8().size() + 1;
        return size;
    }
    // An array or map adds nothing for itself, so an empty one counts 0.
    qint64 size = 0;
    if (kind == "arrayValue") {
        for (const Json &element : valuesArrayOf(value))
            size += storageSize(element);
        return size;
    }
    const Json &fields = valuesMapOf(value);
    // A field costs its name plus one byte plus its value: an integer field "n" takes 1 + 1 + 8 =
    // 10.
    for (auto it = fields.begin(); it != fields.end(); ++it)
        size += qint64(it.key().size()) + 1 + storageSize(it.value());
    return size;
}

// For "users/u1" with one integer field "n" this is 48 + 6 + 3 + 10 = 67 bytes. The segments are
// counted as given, and commit gives those below the root.
qint64 documentSize(const QStringList &nameSegments, const Json &fields)
{
    qint64 size = 16 + 32;
    for (const QString &segment : nameSegments)
        size += segment.toUtf8().size() + 1;
    for (auto it = fields.begin(); it != fields.end(); ++it)
        size += qint64(it.key().size()) + 1 + storageSize(it.value());
    return size;
}

// --- index keys -------------------------------------------------------------------------------------
//
// Every key starts with the type class byte. Texts are written with 0x00 as 00 FF and end in 00 01, so a
// text sorts before its extensions and the key of a list of texts ends in 00 00; numbers are one
// big-endian sortable double (the value rounded) and the exact rest of an integer beyond it, so integers
// and doubles interleave by value; arrays and maps end in 00, below any element.

namespace {

// "a" becomes 61 00 01 and "ab" 61 62 00 01, so the shorter sorts first. "a" followed by a zero
// byte becomes 61 00 FF 00 01, which comes after "a" because FF is above 01.
void keyText(QByteArray &out, const char *data, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i) {
        out.append(data[i]);
        if (data[i] == '\0')
            out.append(char(0xFF));
    }
    out.append('\0');
    out.append(char(0x01));
}

// The highest byte goes first, so comparing the bytes from the left gives the numeric order.
void keyUnsigned(QByteArray &out, quint64 v)
{
    for (int shift = 56; shift >= 0; shift -= 8)
        out.append(char((v >> shift) & 0xFF));
}

void keyDouble(QByteArray &out, double d)
{
    if (d == 0.0)
        d = 0.0; // -0 equals 0
    const quint64 bits = std::bit_cast<quint64>(d);
    // Positive numbers get the top bit set, which puts them above the negatives. Negatives have
    // all bits flipped, because their bit patterns grow as the value falls: -2 becomes 3FFF..., -1
    // becomes 400F... and 1 becomes BFF0....
    keyUnsigned(out, (bits & (quint64(1) << 63)) ? ~bits : bits | (quint64(1) << 63));
}

void keyInteger(QByteArray &out, qint64 v)
{
    // Flipping the sign bit moves negatives below zero in unsigned order: -1 becomes 7F FF ... FF
    // and 0 becomes 80 00 ... 00.
    keyUnsigned(out, quint64(v) ^ (quint64(1) << 63));
}

// Writes the class byte itself, so that referenceKey and keyValue give the same bytes for the same
// segments. The closing 00 00 lies below the start of any further segment, so a path sorts before
// the paths beneath it.
void keyReference(QByteArray &out, const QStringList &segments)
{
    out.append(char(7));
    for (const QString &segment : segments) {
        const QByteArray bytes = segment.toUtf8();
        keyText(out, bytes.constData(), bytes.size());
    }
    out.append('\0');
    out.append('\0');
}

void keyValue(QByteArray &out, const Json &value, int depth)
{
    if (depth > kMaxValueDepth)
        valuesInvalid(QStringLiteral("A value is nested too deeply."));
    const int type = typeClass(value);
    const Json &payload = value.begin().value();
    // Handled before the class byte is appended, since keyReference writes its own.
    if (type == 7) {
        keyReference(out, QString::fromStdString(payload.get<std::string>()).split(QLatin1Char('/')));
        return;
    }
    out.append(char(type));
    switch (type) {
    case 1:
        return;
    case 2:
        out.append(payload.get<bool>() ? char(1) : char(0));
        return;
    case 3: {
        // NaN is marked with 00 and the other numbers with 01, so it sorts first among them.
        if (isNaN(value)) {
            out.append('\0');
            return;
        }
        out.append(char(1));
        if (value.contains("integerValue")) {
            const qint64 i = valuesIntegerOf(payload);
            const double rounded = double(i);
            keyDouble(out, rounded);
            // For 9007199254740993 the double is 9007199254740992 and the rest 1, which sorts just
            // after the double of that value with rest 0. The difference is taken in long double
            // because the largest integers round up to 2^63, which does not fit qint64.
            keyInteger(out, qint64(static_cast<long double>(i) - static_cast<long double>(rounded)));
        } else {
            keyDouble(out, valuesDoubleOf(payload));
            // Doubles carry a rest of 0, so number keys have one length and an integer equal to a
            // double gets the same key.
            keyInteger(out, 0);
        }
        return;
    }
    case 4:
        keyInteger(out, parseRfc3339(QString::fromStdString(payload.get<std::string>())).value_or(0));
        return;
    case 5: {
        const std::string &text = payload.get_ref<const std::string &>();
        keyText(out, text.data(), qsizetype(text.size()));
        return;
    }
    // The key is made from the decoded bytes, as base64 text does not sort like the data it stands
    // for.
    case 6: {
        const QByteArray bytes = valuesBytesOf(payload);
        keyText(out, bytes.constData(), bytes.size());
        return;
    }
    case 8:
        keyDouble(out, payload.value("latitude", 0.0));
        keyDouble(out, payload.value("longitude", 0.0));
        return;
    case 9:
        // Elements start with their class byte, at least 1, so the closing 00 puts a shorter array
        // before its extensions.
        for (const Json &element : valuesArrayOf(value))
            keyValue(out, element, depth + 1);
        out.append('\0');
        return;
    default: {
        const Json &fields = valuesMapOf(value);
        std::vector<std::string> keys;
        for (auto it = fields.begin(); it != fields.end(); ++it)
            keys.push_back(it.key());
        std::sort(keys.begin(), keys.end());
        for (const std::string &key : keys) {
            // The 01 before each name stands above the closing 00, so a map sorts before one that
            // has the same fields and more. Names are sorted to match compare.
            out.append(char(1));
            keyText(out, key.data(), qsizetype(key.size()));
            keyValue(out, fields[key], depth + 1);
        }
        out.append('\0');
        return;
    }
    }
}

} // namespace

// Two keys compared byte by byte are meant to give the order of compare. Changes to either must
// keep that, or lists from SQL and comparisons in memory would disagree.
QByteArray sortKey(const Json &value)
{
    QByteArray out;
    keyValue(out, value, 0);
    return out;
}

QByteArray referenceKey(const QStringList &segments)
{
    QByteArray out;
    keyReference(out, segments);
    return out;
}

// Has no class byte and no closing mark, so the key of a path is a prefix of the keys of paths
// beneath it: "a" gives 61 00 01 and "a.b" gives 61 00 01 62 00 01.
QByteArray fieldPathKey(const QStringList &path)
{
    QByteArray out;
    for (const QString &segment : path) {
        const QByteArray bytes = segment.toUtf8();
        keyText(out, bytes.constData(), bytes.size());
    }
    return out;
}

QByteArray fieldPathKey(const std::vector<std::string> &path)
{
    QByteArray out;
    for (const std::string &segment : path)
        keyText(out, segment.data(), qsizetype(segment.size()));
    return out;
}

// Splits at dots outside backquotes, and inside them a backslash takes the next character as it
// is. A path written a.`b.c`.d gives the segments a, b.c and d. The result has at least one
// segment, which set and remove rely on.
QStringList parseFieldPath(const QString &path)
{
    QStringList segments;
    QString current;
    bool quoted = false, wasQuoted = false;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path[i];
        if (quoted) {
            if (c == QLatin1Char('\\') && i + 1 < path.size()) {
                current += path[++i];
            } else if (c == QLatin1Char('`')) {
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == QLatin1Char('`')) {
            // A quote may open just at the start of a segment, so a`b` is refused.
            if (!current.isEmpty())
                valuesInvalid(QStringLiteral("Invalid field path."));
            quoted = true;
            wasQuoted = true;
        } else if (c == QLatin1Char('.')) {
            // An empty segment is allowed when it was quoted, which wasQuoted remembers; "a..b" is
            // an error.
            if (current.isEmpty() && !wasQuoted)
                valuesInvalid(QStringLiteral("Invalid field path."));
            segments.append(current);
            current.clear();
            wasQuoted = false;
        } else {
            current += c;
        }
    }
    // Catches an unclosed quote, an empty path and a trailing dot.
    if (quoted || (current.isEmpty() && !wasQuoted))
        valuesInvalid(QStringLiteral("Invalid field path."));
    segments.append(current);
    return segments;
}

// The pointer leads into fields and holds until they are changed. Null means that the path is
// missing or passes through something that is not a map; a stored null value is found like any
// other.
const Json *find(const Json &fields, const QStringList &path)
{
    const Json *level = &fields;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const std::string key = path[i].toStdString();
        if (!level->is_object() || !level->contains(key))
            return nullptr;
        const Json &value = (*level)[key];
        if (i + 1 == path.size())
            return &value;
        if (!value.is_object() || !value.contains("mapValue"))
            return nullptr;
        const Json &map = value["mapValue"];
        if (!map.contains("fields"))
            return nullptr;
        level = &map["fields"];
    }
    return nullptr;
}

// Creates the maps missing on the way. The path must not be empty, and value must not lie inside
// fields, since adding entries can move what they hold.
void set(Json &fields, const QStringList &path, const Json &value)
{
    Json *level = &fields;
    for (qsizetype i = 0; i + 1 < path.size(); ++i) {
        Json &slot = (*level)[path[i].toStdString()];
        // A value that is not a map gives way to one: setting a.b where a is the integer 1 leaves
        // a as a map with b alone.
        if (!slot.is_object() || !slot.contains("mapValue"))
            slot = Json{{"mapValue", Json::object()}};
        Json &map = slot["mapValue"];
        if (!map.contains("fields"))
            map["fields"] = Json::object();
        level = &map["fields"];
    }
    (*level)[path.last().toStdString()] = value;
}

// Does nothing when part of the path is missing. A map that loses its last field stays in place,
// empty. The path must not be empty.
void remove(Json &fields, const QStringList &path)
{
    Json *level = &fields;
    for (qsizetype i = 0; i + 1 < path.size(); ++i) {
        const std::string key = path[i].toStdString();
        if (!level->contains(key))
            return;
        Json &slot = (*level)[key];
        if (!slot.is_object() || !slot.contains("mapValue") || !slot["mapValue"].contains("fields"))
            return;
        level = &slot["mapValue"]["fields"];
    }
    level->erase(path.last().toStdString());
}

} // namespace backend::values
