#include "app/models/organisation/profile_pack.h"

#include <QJsonArray>

std::optional<ProfilePack> ProfilePack::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    ProfilePack pack;
    pack.raw = value.toObject();
    const QJsonValue suggestions = pack.raw.value(QStringLiteral("role_suggestions"));
    if (suggestions.isArray()) {
        for (const QJsonValue item : suggestions.toArray()) {
            if (item.isString())
                pack.roleSuggestions.append(item.toString());
        }
    }
    for (const QJsonValue item : pack.raw.value(QStringLiteral("shift_types")).toArray()) {
        const QString key = item.toString().trimmed().toLower();
        if (!key.isEmpty())
            pack.shiftTypes.append(key);
    }
    return pack;
}
