/*
 * Holds one stored field as a tagged value, keeps fields in an ordered map, and turns both to and
 * from JSON. A DocValue's m_kind says which member counts, and the accessors and operator== go by
 * it before they use the data. DocReader sits on top of a DocMap: its typed accessors go through
 * find, which treats null as missing, and call fail on a wrong kind. Nested values are handled by
 * recursion, with a depth limit on the way in from JSON. The reader keeps only a reference, so the
 * map must outlive it.
 */
#include "app/models/doc_value.h"

#include "app/models/json_object_map.h"
#include "app/models/record_error.h"
#include "app/models/wire_json.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

// toList returns a reference, so a mismatch needs a list that outlives the call; a static one
// does, where a temporary would dangle. emptyMap serves toMap in the same way.
const DocList &emptyList()
{
    static const DocList list;
    return list;
}

const DocMap &emptyMap()
{
    static const DocMap map;
    return map;
}

} // namespace

DocValue::DocValue(bool v) : m_kind(Kind::Bool), m_bool(v) {}
DocValue::DocValue(int v) : m_kind(Kind::Integer), m_int(v) {}
DocValue::DocValue(qint64 v) : m_kind(Kind::Integer), m_int(v) {}
DocValue::DocValue(double v) : m_kind(Kind::Double), m_double(v) {}
DocValue::DocValue(const QString &v) : m_kind(Kind::String), m_string(v) {}
// toUTC changes how the time is expressed, not the instant. DocReader turns it back to local time
// when it reads.
DocValue::DocValue(const QDateTime &instant) : m_kind(Kind::Timestamp), m_time(instant.toUTC()) {}
// Copies of a value share this list through the pointer; the const element type keeps one copy
// from changing another.
DocValue::DocValue(DocList list) : m_kind(Kind::Array), m_list(std::make_shared<const DocList>(std::move(list))) {}
DocValue::DocValue(DocMap map) : m_kind(Kind::Map), m_map(std::make_shared<const DocMap>(std::move(map))) {}

DocValue DocValue::bytes(const QByteArray &data)
{
    DocValue v;
    v.m_kind = Kind::Bytes;
    v.m_bytes = data;
    return v;
}

// Goes through the list constructor, which tags the value Array, then changes the tag. toList
// still gives the elements, but isList is false, so DocReader::optList rejects such a value.
DocValue DocValue::arrayRemove(DocList elements)
{
    DocValue v(std::move(elements));
    v.m_kind = Kind::ArrayRemove;
    return v;
}

DocValue DocValue::serverTimestamp()
{
    DocValue v;
    v.m_kind = Kind::ServerTimestamp;
    return v;
}

DocValue DocValue::deleteField()
{
    DocValue v;
    v.m_kind = Kind::DeleteField;
    return v;
}

DocValue DocValue::fromStringList(const QStringList &list)
{
    DocList out;
    out.reserve(size_t(list.size()));
    for (const QString &s : list)
        out.emplace_back(s);
    return DocValue(std::move(out));
}

qint64 DocValue::toInteger() const
{
    if (m_kind == Kind::Integer)
        return m_int;
    // The bound stays below the qint64 limit of about 9.22e18, since casting a double that does
    // not fit is undefined. So 7.9 gives 7 and -7.9 gives -7, while NaN, infinity and 9.5e18 fall
    // through to 0.
    if (m_kind == Kind::Double && std::isfinite(m_double) && std::fabs(m_double) < 9.0e18)
        return static_cast<qint64>(std::trunc(m_double));
    return 0;
}

double DocValue::toDouble() const
{
    if (m_kind == Kind::Double)
        return m_double;
    // Integers beyond 2^53 may be rounded here, because a double carries 53 bits of precision.
    if (m_kind == Kind::Integer)
        return double(m_int);
    return 0;
}

const DocList &DocValue::toList() const
{
    return m_list && (m_kind == Kind::Array || m_kind == Kind::ArrayRemove) ? *m_list : emptyList();
}

const DocMap &DocValue::toMap() const
{
    return m_map && m_kind == Kind::Map ? *m_map : emptyMap();
}

const char *DocValue::kindName() const
{
    switch (m_kind) {
    case Kind::Null:
        return "null";
    case Kind::Bool:
        return "a flag";
    case Kind::Integer:
        return "an integer";
    case Kind::Double:
        return "a real number";
    case Kind::String:
        return "a text";
    case Kind::Timestamp:
        return "a timestamp";
    case Kind::Bytes:
        return "bytes";
    case Kind::Array:
        return "a list";
    case Kind::Map:
        return "a map";
    case Kind::ArrayRemove:
        return "an array-remove";
    case Kind::ServerTimestamp:
        return "a server time stamp";
    case Kind::DeleteField:
        return "a field delete";
    }
    return "a value";
}

bool DocValue::operator==(const DocValue &o) const
{
    // An Integer 1 and a Double 1.0 differ here, and so do an Array and an ArrayRemove with the
    // same elements. Past this check the cases can read the same member on both sides.
    if (m_kind != o.m_kind)
        return false;
    switch (m_kind) {
    // These kinds carry no data, so having the same kind is enough to be equal.
    case Kind::Null:
    case Kind::ServerTimestamp:
    case Kind::DeleteField:
        return true;
    case Kind::Bool:
        return m_bool == o.m_bool;
    case Kind::Integer:
        return m_int == o.m_int;
    case Kind::Double:
        return m_double == o.m_double;
    case Kind::String:
        return m_string == o.m_string;
    case Kind::Timestamp:
        return m_time == o.m_time;
    case Kind::Bytes:
        return m_bytes == o.m_bytes;
    case Kind::Array:
    case Kind::ArrayRemove:
        return toList() == o.toList();
    case Kind::Map:
        return toMap() == o.toMap();
    }
    return false;
}

// Goes through set, so a key listed twice keeps its first position and takes its last value.
DocMap::DocMap(std::initializer_list<Entry> entries)
{
    for (const Entry &e : entries)
        set(e.first, e.second);
}

// The search keeps keys unique, which operator== relies on. On {a: 1, b: 2}, setting a to 3 gives
// {a: 3, b: 2}, and setting c adds it at the end.
void DocMap::set(const QString &key, DocValue value)
{
    for (Entry &e : m_entries) {
        if (e.first == key) {
            e.second = std::move(value);
            return;
        }
    }
    m_entries.emplace_back(key, std::move(value));
}

bool DocMap::remove(const QString &key)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->first == key) {
            // Erasing invalidates the iterator, so the loop must stop here; with unique keys there
            // is no second match to look for.
            m_entries.erase(it);
            return true;
        }
    }
    return false;
}

// The pointer leads into m_entries, so adding or removing a key can leave it dangling. A stored
// null gives a non-null pointer here, unlike in DocReader::find.
const DocValue *DocMap::find(const QString &key) const
{
    for (const Entry &e : m_entries) {
        if (e.first == key)
            return &e.second;
    }
    return nullptr;
}

// Returns a copy, which later changes to the map do not touch. An absent key and a stored null
// look the same; contains tells them apart.
DocValue DocMap::value(const QString &key) const
{
    const DocValue *v = find(key);
    return v ? *v : DocValue();
}

QStringList DocMap::keys() const
{
    QStringList out;
    out.reserve(size());
    for (const Entry &e : m_entries)
        out.append(e.first);
    return out;
}

bool DocMap::operator==(const DocMap &other) const
{
    // With equal sizes and unique keys, finding each key of this map in the other is enough.
    // Without this check {a: 1} would equal {a: 1, b: 2}.
    if (size() != other.size())
        return false;
    for (const Entry &e : m_entries) {
        const DocValue *v = other.find(e.first);
        if (!v || *v != e.second)
            return false;
    }
    return true;
}

// Timestamps and bytes become plain strings, so jsonToDoc reads them back as String, not as their
// old kind. A transform nested inside a list or map throws as well, through the recursion.
nlohmann::ordered_json docToJson(const DocValue &value)
{
    switch (value.kind()) {
    case DocValue::Kind::Null:
        return nullptr;
    case DocValue::Kind::Bool:
        return value.toBool();
    case DocValue::Kind::Integer:
        return value.toInteger();
    case DocValue::Kind::Double:
        return value.toDouble();
    case DocValue::Kind::String:
        return value.toString().toStdString();
    case DocValue::Kind::Timestamp:
        return wire::formatInstant(value.toTimestamp()).toStdString();
    case DocValue::Kind::Bytes:
        return value.toBytes().toBase64().toStdString();
    case DocValue::Kind::Array: {
        nlohmann::ordered_json out = nlohmann::ordered_json::array();
        for (const DocValue &e : value.toList())
            out.push_back(docToJson(e));
        return out;
    }
    case DocValue::Kind::Map:
        return docToJson(value.toMap());
    default:
        throw std::invalid_argument("a write transform has no JSON form");
    }
}

// ordered_json keeps insertion order, so the fields come out in the order of the map.
nlohmann::ordered_json docToJson(const DocMap &map)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const auto &[k, v] : map)
        out[k.toStdString()] = docToJson(v);
    return out;
}

namespace {

DocMap docMapAt(const nlohmann::ordered_json &json, int depth);

/// `depth` counts the objects and arrays around `json`.
DocValue docValueAt(const nlohmann::ordered_json &json, int depth)
{
    using T = nlohmann::ordered_json::value_t;
    switch (json.type()) {
    case T::boolean:
        return DocValue(json.get<bool>());
    case T::number_integer:
        return DocValue(json.get<qint64>());
    // The JSON parser stores non-negative integers as unsigned, so an ordinary 5 takes this
    // branch. 9223372036854775807 still fits; one more throws instead of turning negative.
    case T::number_unsigned: {
        const quint64 u = json.get<quint64>();
        if (u > quint64(std::numeric_limits<qint64>::max()))
            throw RecordTypeError(QString(), QStringLiteral("an integer beyond the 64-bit range"));
        return DocValue(qint64(u));
    }
    case T::number_float:
        return DocValue(json.get<double>());
    case T::string:
        return DocValue(QString::fromStdString(json.get_ref<const std::string &>()));
    case T::array: {
        // Checked before the recursion, so very deep input throws before it can use up the stack.
        // The outermost container has depth 0, so exactly kMaxJsonNesting nested levels pass and
        // one more fails.
        if (depth >= wire::kMaxJsonNesting)
            throw RecordTypeError(QString(),
                                  QStringLiteral("JSON nested deeper than %1 levels").arg(wire::kMaxJsonNesting));
        DocList out;
        out.reserve(json.size());
        for (const auto &e : json)
            out.push_back(docValueAt(e, depth + 1));
        return DocValue(std::move(out));
    }
    // The depth check for objects is made in docMapAt, which gets the same depth.
    case T::object:
        return DocValue(docMapAt(json, depth));
    // JSON null ends up here, as do the library's binary and discarded types.
    default:
        return DocValue();
    }
}

DocMap docMapAt(const nlohmann::ordered_json &json, int depth)
{
    // Matters for jsonToDocMap, which passes on whatever JSON it is given; docValueAt comes here
    // only with an object.
    if (!json.is_object())
        throw RecordTypeError(QString(), QStringLiteral("expected a JSON object"));
    if (depth >= wire::kMaxJsonNesting)
        throw RecordTypeError(QString(),
                              QStringLiteral("JSON nested deeper than %1 levels").arg(wire::kMaxJsonNesting));
    DocMap out;
    for (auto it = json.begin(); it != json.end(); ++it)
        out.set(QString::fromStdString(it.key()), docValueAt(it.value(), depth + 1));
    return out;
}

} // namespace

DocValue jsonToDoc(const nlohmann::ordered_json &json)
{
    return docValueAt(json, 0);
}

DocMap jsonToDocMap(const nlohmann::ordered_json &json)
{
    return docMapAt(json, 0);
}

// Integer 2 and Double 2.0 both give "2". Bytes, lists and maps are dumped as JSON, so bytes come
// out inside quotes, and a transform throws std::invalid_argument from docToJson.
QString docTextForm(const DocValue &value)
{
    switch (value.kind()) {
    case DocValue::Kind::String:
        return value.toString();
    case DocValue::Kind::Integer:
        return QString::number(value.toInteger());
    case DocValue::Kind::Double:
        return QString::number(value.toDouble());
    case DocValue::Kind::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case DocValue::Kind::Null:
        return QStringLiteral("null");
    case DocValue::Kind::Timestamp:
        return wire::formatInstant(value.toTimestamp());
    default:
        return QString::fromStdString(docToJson(value).dump());
    }
}

// --- DocReader ------------------------------------------------------------------------------------

DocReader::DocReader(const DocMap &map, const char *context) : m_map(map), m_context(context) {}

// Looks in the map itself, not through DocReader::find, so a stored null is reported as "null" and
// an absent key as "nothing". A text under min_hours with the context EmployeeModel gives
// "EmployeeModel.min_hours: expected a number, found a text". An empty or null context leaves the
// bare key.
void DocReader::fail(const QString &key, const char *expected) const
{
    const DocValue *v = m_map.find(key);
    const QString where = (m_context && *m_context) ? QString::fromUtf8(m_context) + u'.' + key : key;
    throw RecordTypeError(
        key, QStringLiteral("%1: expected %2, found %3")
                 .arg(where, QString::fromUtf8(expected), QString::fromUtf8(v ? v->kindName() : "nothing")));
}

const DocValue *DocReader::find(const QString &key) const
{
    const DocValue *v = m_map.find(key);
    return (v && !v->isNull()) ? v : nullptr;
}

std::optional<QString> DocReader::optString(const QString &key) const
{
    const DocValue *v = find(key);
    if (!v)
        return std::nullopt;
    // fail never returns, so the code after such a check can rely on the kind.
    if (!v->isString())
        fail(key, "a text");
    return v->toString();
}

QString DocReader::string(const QString &key, const QString &fallback) const
{
    return optString(key).value_or(fallback);
}

std::optional<double> DocReader::optNumber(const QString &key) const
{
    const DocValue *v = find(key);
    if (!v)
        return std::nullopt;
    if (!v->isNumber())
        fail(key, "a number");
    return v->toDouble();
}

double DocReader::number(const QString &key, double fallback) const
{
    return optNumber(key).value_or(fallback);
}

std::optional<qint64> DocReader::optInteger(const QString &key) const
{
    const DocValue *v = find(key);
    if (!v)
        return std::nullopt;
    if (!v->isInteger())
        fail(key, "an integer");
    return v->toInteger();
}

qint64 DocReader::integer(const QString &key, qint64 fallback) const
{
    return optInteger(key).value_or(fallback);
}

std::optional<qint64> DocReader::optWhole(const QString &key) const
{
    const DocValue *v = find(key);
    if (!v)
        return std::nullopt;
    if (!v->isNumber())
        fail(key, "a number");
    // Reads 7.9 as 7, where optInteger would throw. A real that is not finite, or has a magnitude
    // of 9.0e18 or more, gives 0 and not the caller's fallback.
    return v->toInteger();
}

qint64 DocReader::whole(const QString &key, qint64 fallback) const
{
    return optWhole(key).value_or(fallback);
}

std::optional<bool> DocReader::optBool(const QString &key) const
{
    const DocValue *v = find(key);
    if (!v)
        return std::nullopt;
    if (!v->isBool())
        fail(key, "a flag");
    return v->toBool();
}

bool DocReader::boolean(const QString &key, bool fallback) const
{
    return optBool(key).value_or(fallback);
}

std::optional<QDateTime> DocReader::optTimestamp(const QString &key) const
{
    const DocValue *v = find(key);
    if (!v)
        return std::nullopt;
    if (!v->isTimestamp())
        fail(key, "a timestamp");
    return v->toTimestamp().toLocalTime();
}

const DocMap *DocReader::optMap(const QString &key) const
{
    const DocValue *v = find(key);
    if (!v)
        return nullptr;
    if (!v->isMap())
        fail(key, "a map");
    // The pointer leads into the stored value, so it holds only while that value stays in place.
    // The same goes for optList.
    return &v->toMap();
}

const DocList *DocReader::optList(const QString &key) const
{
    const DocValue *v = find(key);
    if (!v)
        return nullptr;
    if (!v->isList())
        fail(key, "a list");
    return &v->toList();
}

QStringList DocReader::stringList(const QString &key) const
{
    QStringList out;
    if (const DocList *list = optList(key)) {
        out.reserve(qsizetype(list->size()));
        for (const DocValue &e : *list) {
            // A null list reads as empty, but a null element inside a list throws. The message
            // names the key, not the element's position.
            if (!e.isString())
                fail(key, "a list of texts");
            out.append(e.toString());
        }
    }
    return out;
}

QStringList DocReader::textFormList(const QString &key) const
{
    QStringList out;
    if (const DocList *list = optList(key)) {
        out.reserve(qsizetype(list->size()));
        // Elements of mixed kinds are accepted, and a null becomes the text "null"; only a
        // transform makes this throw.
        for (const DocValue &e : *list)
            out.append(docTextForm(e));
    }
    return out;
}

QList<QDateTime> DocReader::timestampList(const QString &key) const
{
    QList<QDateTime> out;
    if (const DocList *list = optList(key)) {
        out.reserve(qsizetype(list->size()));
        for (const DocValue &e : *list) {
            // As in stringList, one element of another kind, null included, rejects the whole
            // list.
            if (!e.isTimestamp())
                fail(key, "a list of timestamps");
            out.append(e.toTimestamp().toLocalTime());
        }
    }
    return out;
}
