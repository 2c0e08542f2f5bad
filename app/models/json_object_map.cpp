/*
 * Converts a JSON tree to Qt's JSON types by recursion. Two functions call each other, one for
 * values and one for objects, and pass down a depth that grows by one with each object or array
 * entered. The public functions start both at depth 0.
 */
#include "app/models/json_object_map.h"

#include "app/models/record_error.h"

#include <QJsonArray>

#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

namespace wire {

namespace {

QJsonObject jsonObjectAt(const nlohmann::ordered_json &value, int depth);

/// `depth` counts the objects and arrays around `value`.
QJsonValue jsonValueAt(const nlohmann::ordered_json &value, int depth)
{
    using T = nlohmann::ordered_json::value_t;
    switch (value.type()) {
    case T::boolean:
        return QJsonValue(value.get<bool>());
    case T::number_integer:
        return QJsonValue(value.get<qint64>());
    case T::number_unsigned: {
        const auto u = value.get<std::uint64_t>();
        // Up to 9223372036854775807 the number stays an exact integer. Anything larger does not
        // fit a qint64 and becomes a double, which can lose its last digits.
        if (u <= std::uint64_t(std::numeric_limits<qint64>::max()))
            return QJsonValue(qint64(u));
        return QJsonValue(double(u));
    }
    case T::number_float:
        return QJsonValue(value.get<double>());
    case T::string:
        return QJsonValue(QString::fromStdString(value.get_ref<const std::string &>()));
    case T::array: {
        // The outermost array has depth 0, so 64 nested levels pass and the 65th, at depth 64,
        // throws. Checking before the loop bounds the recursion.
        if (depth >= kMaxJsonNesting)
            throw RecordTypeError(QString(), QStringLiteral("JSON nested deeper than %1 levels").arg(kMaxJsonNesting));
        QJsonArray out;
        for (const auto &e : value)
            out.append(jsonValueAt(e, depth + 1));
        return out;
    }
    case T::object:
        return jsonObjectAt(value, depth);
    // Null ends here, as does any kind without a Qt counterpart.
    default:
        return QJsonValue(QJsonValue::Null);
    }
}

QJsonObject jsonObjectAt(const nlohmann::ordered_json &value, int depth)
{
    QJsonObject out;
    if (!value.is_object())
        return out;
    if (depth >= kMaxJsonNesting)
        throw RecordTypeError(QString(), QStringLiteral("JSON nested deeper than %1 levels").arg(kMaxJsonNesting));
    for (auto it = value.begin(); it != value.end(); ++it)
        out.insert(QString::fromStdString(it.key()), jsonValueAt(it.value(), depth + 1));
    return out;
}

} // namespace

QJsonValue toQJsonValue(const nlohmann::ordered_json &value)
{
    return jsonValueAt(value, 0);
}

QJsonObject toQJsonObject(const nlohmann::ordered_json &value)
{
    return jsonObjectAt(value, 0);
}

} // namespace wire
