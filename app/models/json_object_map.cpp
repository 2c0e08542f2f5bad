#include "app/models/json_object_map.h"

#include <QJsonArray>

#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

namespace wire {

QJsonValue toQJsonValue(const nlohmann::ordered_json &value)
{
    using T = nlohmann::ordered_json::value_t;
    switch (value.type()) {
    case T::boolean: return QJsonValue(value.get<bool>());
    case T::number_integer: return QJsonValue(value.get<qint64>());
    case T::number_unsigned: {
        const auto u = value.get<std::uint64_t>();
        if (u <= std::uint64_t(std::numeric_limits<qint64>::max()))
            return QJsonValue(qint64(u));
        return QJsonValue(double(u));
    }
    case T::number_float: return QJsonValue(value.get<double>());
    case T::string: return QJsonValue(QString::fromStdString(value.get_ref<const std::string &>()));
    case T::array: {
        QJsonArray out;
        for (const auto &e : value)
            out.append(toQJsonValue(e));
        return out;
    }
    case T::object: return toQJsonObject(value);
    default: return QJsonValue(QJsonValue::Null);
    }
}

QJsonObject toQJsonObject(const nlohmann::ordered_json &value)
{
    QJsonObject out;
    if (!value.is_object())
        return out;
    for (auto it = value.begin(); it != value.end(); ++it)
        out.insert(QString::fromStdString(it.key()), toQJsonValue(it.value()));
    return out;
}

} // namespace wire
