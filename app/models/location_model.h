// A location of the organisation as the rota server lists it.
#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

/// A location's id and name. Immutable value.
class LocationModel
{
public:
    LocationModel(QString id, QString name);

    /// Throws RecordTypeError naming the key when "id" or "name" is missing or not a text.
    static LocationModel fromJson(const nlohmann::ordered_json &json);

    const QString &id() const { return m_id; }
    const QString &name() const { return m_name; }

    bool operator==(const LocationModel &other) const = default;

private:
    QString m_id;
    QString m_name;
};
