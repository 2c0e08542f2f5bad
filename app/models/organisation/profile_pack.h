// The sector profile pack the server sends inside the organisation profile. The role suggestions and the
// offered shift types are read; the rest of the pack is kept as sent for the readers that will need it.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <optional>

struct ProfilePack
{
    QStringList roleSuggestions; ///< job roles offered by the staff form, in the server's order
    QStringList shiftTypes;      ///< shift type keys offered, trimmed and in lower case, in the server's order
    QJsonObject raw;             ///< the pack as sent

    /// None when the value is not an object. "role_suggestions" keeps the text items of a list (empty
    /// texts included, other items dropped); any other value gives an empty list. "shift_types" keeps the
    /// text items that are not blank, trimmed and in lower case.
    static std::optional<ProfilePack> fromJson(const QJsonValue &value);
};
