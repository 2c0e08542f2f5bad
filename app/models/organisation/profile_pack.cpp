#include "app/models/organisation/profile_pack.h"

#include <QHashFunctions>
#include <QJsonArray>

namespace {

/// The text of a required key: none when it is not a non-empty text.
std::optional<QString> packKey(const QJsonObject &item)
{
    const QJsonValue key = item.value(QStringLiteral("key"));
    if (!key.isString() || key.toString().isEmpty())
        return std::nullopt;
    return key.toString();
}

QString packTextOr(const QJsonObject &item, const QString &name, const QString &fallback)
{
    const QJsonValue v = item.value(name);
    return v.isString() && !v.toString().isEmpty() ? v.toString() : fallback;
}

std::optional<SectorOption> readSector(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject item = value.toObject();
    const std::optional<QString> key = packKey(item);
    if (!key)
        return std::nullopt;
    return SectorOption{*key, packTextOr(item, QStringLiteral("label"), *key)};
}

/// Text or null; `ok` goes false for any other value.
std::optional<QString> packTextOrNull(const QJsonObject &item, const QString &name, bool &ok)
{
    const QJsonValue v = item.value(name);
    if (v.isString())
        return v.toString();
    if (!v.isNull() && !v.isUndefined())
        ok = false;
    return std::nullopt;
}

std::optional<CareRegulatorOption> readRegulator(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject item = value.toObject();
    const std::optional<QString> key = packKey(item);
    if (!key)
        return std::nullopt;
    CareRegulatorOption option;
    option.key = *key;
    option.name = packTextOr(item, QStringLiteral("name"), *key);
    const QJsonValue nation = item.value(QStringLiteral("nation"));
    option.nation = nation.isString() ? nation.toString() : QString();
    option.schedule3Applies = item.value(QStringLiteral("schedule_3_applies")) != QJsonValue(false);
    bool ok = true;
    option.workerRegistrationBody = packTextOrNull(item, QStringLiteral("worker_registration_body"), ok);
    option.notes = packTextOrNull(item, QStringLiteral("notes"), ok);
    if (!ok)
        return std::nullopt;
    return option;
}

template<typename T, typename Read>
QList<T> readOptions(const QJsonValue &list, Read read)
{
    QList<T> out;
    for (const QJsonValue item : list.toArray())
        if (std::optional<T> option = read(item))
            out.append(std::move(*option));
    return out;
}

} // namespace

size_t qHash(const SectorOption &option, size_t seed) noexcept
{
    return qHashMulti(seed, option.key, option.label);
}

std::optional<ProfilePack> ProfilePack::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    ProfilePack pack;
    pack.raw = value.toObject();
    pack.availableSectors = readOptions<SectorOption>(pack.raw.value(QStringLiteral("available_sectors")), readSector);
    pack.availableCareRegulators =
        readOptions<CareRegulatorOption>(pack.raw.value(QStringLiteral("available_care_regulators")), readRegulator);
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
