/*
 * Keeps key order beside a QJsonObject, which sorts its keys, so details read from the server go
 * back out in the order they came. fromJson records two orders, that of the top level and that
 * inside "values"; toJson walks keys() and leaves "values" to answers(), which carries the second
 * order along. Maps nested elsewhere come out in character order. HandoverDetailValue wraps a
 * single QJsonValue and checks its type before converting. Equality and hashing use the
 * QJsonObject alone, so neither order takes part.
 */
#include "app/models/care_notes/handover_note_details.h"

#include "app/models/json_object_map.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonDocument>

#include <nlohmann/json.hpp>

#include <limits>

namespace {

// ordered_json iterates in insertion order, so the list is the order of the parsed object; it has
// to be taken from here because a QJsonObject loses it.
QStringList handoverDetailKeysOf(const nlohmann::ordered_json &object)
{
    QStringList keys;
    keys.reserve(qsizetype(object.size()));
    for (const auto &[key, value] : object.items())
        keys.append(QString::fromStdString(key));
    return keys;
}

/// `first` with every key of `object` not in it after, in character order.
QStringList handoverDetailKeysAfter(QStringList first, const QJsonObject &object)
{
    // With `first` = b, a and an object holding a, b, c the result is b, a, c. Names in `first`
    // that the object lacks stay in, which is why toJson() and ordered() test m_values.contains().
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        if (!first.contains(it.key()))
            first << it.key();
    return first;
}

/// A stored value as ordered JSON; a nested map comes out in character order (a QJsonObject keeps no other).
nlohmann::ordered_json handoverDetailJson(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // The minimum serves as the "not whole" answer: 3.0 gives 3, while 2.5 and 1e300 give the
        // minimum and go out as doubles. A stored integer too large for a double to hold exactly
        // still keeps its digits, because both sides of the comparison round alike.
        const qint64 whole = value.toInteger(std::numeric_limits<qint64>::min());
        if (whole != std::numeric_limits<qint64>::min() && double(whole) == d)
            return whole;
        return d;
    }
    case QJsonValue::String:
        return value.toString().toStdString();
    case QJsonValue::Array: {
        nlohmann::ordered_json out = nlohmann::ordered_json::array();
        for (const QJsonValue &v : value.toArray())
            out.push_back(handoverDetailJson(v));
        return out;
    }
    case QJsonValue::Object: {
        nlohmann::ordered_json out = nlohmann::ordered_json::object();
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            out[it.key().toStdString()] = handoverDetailJson(it.value());
        return out;
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return nullptr;
}

} // namespace

HandoverDetailValue::HandoverDetailValue(QJsonValue stored) : m_value(std::move(stored)) {}

HandoverDetailValue::Kind HandoverDetailValue::kind() const
{
    switch (m_value.type()) {
    case QJsonValue::Null:
        return Kind::null;
    case QJsonValue::Bool:
        return Kind::flag;
    case QJsonValue::Double:
        return Kind::number;
    case QJsonValue::String:
        return Kind::text;
    case QJsonValue::Array:
        return Kind::list;
    case QJsonValue::Object:
        return Kind::map;
    case QJsonValue::Undefined:
        break;
    }
    return Kind::missing;
}

std::optional<QString> HandoverDetailValue::text() const
{
    // toString() gives an empty text for other types, which a caller could not tell from an empty
    // text that was really stored.
    if (!m_value.isString())
        return std::nullopt;
    return m_value.toString();
}

std::optional<bool> HandoverDetailValue::flag() const
{
    if (!m_value.isBool())
        return std::nullopt;
    return m_value.toBool();
}

std::optional<double> HandoverDetailValue::number() const
{
    if (!m_value.isDouble())
        return std::nullopt;
    return m_value.toDouble();
}

std::optional<qint64> HandoverDetailValue::whole() const
{
    if (!m_value.isDouble())
        return std::nullopt;
    // 1.0 gives 1 and 1.5 gives none. The minimum qint64 itself also reads as none, since it marks
    // failure here.
    const qint64 whole = m_value.toInteger(std::numeric_limits<qint64>::min());
    if (whole == std::numeric_limits<qint64>::min() || double(whole) != m_value.toDouble())
        return std::nullopt;
    return whole;
}

QList<HandoverDetailValue> HandoverDetailValue::items() const
{
    QList<HandoverDetailValue> out;
    if (!m_value.isArray())
        return out;
    const QJsonArray list = m_value.toArray();
    out.reserve(list.size());
    for (const QJsonValue &item : list)
        out.append(HandoverDetailValue(item));
    return out;
}

HandoverNoteDetails HandoverDetailValue::map() const
{
    // No key order is passed on, so keys() of the result falls back to the sorted object.
    return m_value.isObject() ? HandoverNoteDetails(m_value.toObject()) : HandoverNoteDetails();
}

QString HandoverDetailValue::jsonText() const
{
    // QJsonDocument takes an array or an object as its root, hence the two branches and the empty
    // text for single values.
    if (m_value.isArray())
        return QString::fromUtf8(QJsonDocument(m_value.toArray()).toJson(QJsonDocument::Compact));
    if (m_value.isObject())
        return QString::fromUtf8(QJsonDocument(m_value.toObject()).toJson(QJsonDocument::Compact));
    return {};
}

HandoverNoteDetails::HandoverNoteDetails(QJsonObject values, QStringList keys, QStringList valueKeys)
    : m_values(std::move(values))
    , m_keys(std::move(keys))
    , m_valueKeys(std::move(valueKeys))
{
}

HandoverNoteDetails HandoverNoteDetails::fromJson(const nlohmann::ordered_json &object)
{
    QStringList valueKeys;
    if (const auto values = object.find("values"); values != object.end() && values->is_object())
        valueKeys = handoverDetailKeysOf(*values);
    return HandoverNoteDetails(wire::toQJsonObject(object), handoverDetailKeysOf(object), std::move(valueKeys));
}

nlohmann::ordered_json HandoverNoteDetails::toJson() const
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const QString &key : keys()) {
        // A listed key may have no value; without this test it would be written as null, adding a
        // key the details do not hold.
        if (!m_values.contains(key))
            continue;
        const QJsonValue value = m_values.value(key);
        // answers() brings m_valueKeys with it; handoverDetailJson() would write the same map in
        // character order.
        if (key == QStringLiteral("values") && value.isObject())
            out["values"] = answers().toJson();
        else
            out[key.toStdString()] = handoverDetailJson(value);
    }
    return out;
}

std::optional<QString> HandoverNoteDetails::text(const QString &key) const
{
    return value(key).text();
}

HandoverDetailValue HandoverNoteDetails::value(const QString &key) const
{
    return HandoverDetailValue(m_values.value(key));
}

HandoverNoteDetails HandoverNoteDetails::answers() const
{
    const QJsonValue values = m_values.value(QStringLiteral("values"));
    return values.isObject() ? HandoverNoteDetails(values.toObject(), m_valueKeys) : HandoverNoteDetails();
}

bool HandoverNoteDetails::flag(const QString &key, bool otherwise) const
{
    // A null, a number or the text "true" gives `otherwise`, as toBool() converts nothing.
    return m_values.value(key).toBool(otherwise);
}

QStringList HandoverNoteDetails::keys() const
{
    return handoverDetailKeysAfter(m_keys, m_values);
}

QStringList HandoverNoteDetails::valueKeys() const
{
    return handoverDetailKeysAfter(m_valueKeys, answers().m_values);
}

QList<std::pair<QString, HandoverDetailValue>> HandoverNoteDetails::ordered() const
{
    QList<std::pair<QString, HandoverDetailValue>> out;
    out.reserve(m_values.size());
    for (const QString &key : keys())
        if (m_values.contains(key))
            out.append({key, HandoverDetailValue(m_values.value(key))});
    return out;
}

size_t qHash(const HandoverNoteDetails &details, size_t seed)
{
    // Must stay blind to key order as operator== is: hashing keys() too would give equal details
    // different hashes.
    return qHash(details.stored(), seed);
}
