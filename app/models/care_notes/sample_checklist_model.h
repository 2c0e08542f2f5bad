// A built-in checklist the rota server offers as a starting point.
#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

/// One sample checklist of the server's list. Immutable value; equal when all four fields are equal,
/// the items in order.
class SampleChecklistModel
{
public:
    SampleChecklistModel(QString key, QString sector, QString name, QStringList items);

    /// Throws RecordTypeError naming the key when "key", "sector" or "name" is missing or not a text,
    /// or "items" holds something other than texts.
    static SampleChecklistModel fromJson(const nlohmann::ordered_json &json);

    const QString &key() const { return m_key; }
    const QString &sector() const { return m_sector; }
    const QString &name() const { return m_name; }
    const QStringList &items() const { return m_items; }

    bool operator==(const SampleChecklistModel &other) const = default;

private:
    QString m_key;
    QString m_sector;
    QString m_name;
    QStringList m_items;
};
