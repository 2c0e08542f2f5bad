#include "app/models/care_notes/handover_note_details.h"

#include "app/models/json_object_map.h"

#include <QHashFunctions>

#include <nlohmann/json.hpp>

namespace {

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
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        if (!first.contains(it.key()))
            first << it.key();
    return first;
}

} // namespace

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

std::optional<QString> HandoverNoteDetails::text(const QString &key) const
{
    const QJsonValue value = m_values.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

bool HandoverNoteDetails::flag(const QString &key, bool otherwise) const
{
    return m_values.value(key).toBool(otherwise);
}

QStringList HandoverNoteDetails::keys() const
{
    return handoverDetailKeysAfter(m_keys, m_values);
}

QStringList HandoverNoteDetails::valueKeys() const
{
    const QJsonValue values = m_values.value(QStringLiteral("values"));
    return handoverDetailKeysAfter(m_valueKeys, values.isObject() ? values.toObject() : QJsonObject());
}

QList<std::pair<QString, QJsonValue>> HandoverNoteDetails::ordered() const
{
    QList<std::pair<QString, QJsonValue>> out;
    out.reserve(m_values.size());
    for (const QString &key : keys())
        if (m_values.contains(key))
            out.append({key, m_values.value(key)});
    return out;
}

size_t qHash(const HandoverNoteDetails &details, size_t seed)
{
    return qHash(details.stored(), seed);
}
