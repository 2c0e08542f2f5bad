/*
 * Reads the sector profile pack leniently: a bad item is dropped or a default takes the place of a
 * bad field, instead of an exception. ProfilePack::fromJson keeps the whole object in raw and
 * fills its lists from it, handing the lists of objects to readOptions, which calls a reader per
 * item. The readers start with packItem, which checks the object and its required key, then take
 * the other fields through the small pack helpers; the helper chosen decides what an absent or
 * wrong value becomes. Dropped items leave no trace in the lists, which may be shorter than those
 * sent.
 */
#include "app/models/organisation/profile_pack.h"

#include <QHashFunctions>
#include <QJsonArray>

namespace {

/// The required text of `name`: none unless it is a non-empty text.
std::optional<QString> packRequired(const QJsonObject &item, const QString &name)
{
    // An absent name gives an undefined value, which is not a string, so absent, null and wrongly
    // typed values all end the same way.
    const QJsonValue v = item.value(name);
    if (!v.isString() || v.toString().isEmpty())
        return std::nullopt;
    return v.toString();
}

/// What every option reader starts from: the item and its required text `name`; none unless `value` is
/// an object whose `name` is a non-empty text.
struct PackItem
{
    // Held by value, so a reader may keep a reference to it for as long as its PackItem lives.
    QJsonObject item;
    QString required;
};
std::optional<PackItem> packItem(const QJsonValue &value, const QString &name)
{
    if (!value.isObject())
        return std::nullopt;
    QJsonObject item = value.toObject();
    std::optional<QString> required = packRequired(item, name);
    if (!required)
        return std::nullopt;
    return PackItem{std::move(item), std::move(*required)};
}

// Unlike in packOptionalText, an empty text counts as missing, so a label does not end up blank:
// with key "care", a label of "" or 5 reads as "care".
QString packTextOr(const QJsonObject &item, const QString &name, const QString &fallback)
{
    const QJsonValue v = item.value(name);
    return v.isString() && !v.toString().isEmpty() ? v.toString() : fallback;
}

/// Optional text: the value when it is text (an empty text counts), else "".
QString packOptionalText(const QJsonObject &item, const QString &name)
{
    const QJsonValue v = item.value(name);
    return v.isString() ? v.toString() : QString();
}

/// Default on: off only for the JSON false. Default off: on only for the JSON true.
bool packFlagOn(const QJsonObject &item, const QString &name)
{
    // The comparison includes the type, so absent, null, 0 and the text "false" all leave the flag
    // on.
    return item.value(name) != QJsonValue(false);
}
bool packFlagOff(const QJsonObject &item, const QString &name)
{
    // By the same rule, the number 1 and the text "true" leave this flag off.
    return item.value(name) == QJsonValue(true);
}

std::optional<SectorOption> readSector(const QJsonValue &value)
{
    const std::optional<PackItem> read = packItem(value, QStringLiteral("key"));
    if (!read)
        return std::nullopt;
    return SectorOption{read->required, packTextOr(read->item, QStringLiteral("label"), read->required)};
}

/// Text or null; `ok` goes false for any other value.
std::optional<QString> packTextOrNull(const QJsonObject &item, const QString &name, bool &ok)
{
    const QJsonValue v = item.value(name);
    if (v.isString())
        return v.toString();
    // An absent key is as good as null. ok is lowered here but not raised again, so several calls
    // can share one flag.
    if (!v.isNull() && !v.isUndefined())
        ok = false;
    return std::nullopt;
}

std::optional<CareRegulatorOption> readRegulator(const QJsonValue &value)
{
    const std::optional<PackItem> read = packItem(value, QStringLiteral("key"));
    if (!read)
        return std::nullopt;
    const QJsonObject &item = read->item;
    CareRegulatorOption option;
    option.key = read->required;
    option.name = packTextOr(item, QStringLiteral("name"), read->required);
    option.nation = packOptionalText(item, QStringLiteral("nation"));
    option.schedule3Applies = packFlagOn(item, QStringLiteral("schedule_3_applies"));
    // Both fields are read before the check, and a bad value in either drops the regulator: notes
    // of 5 loses the item, notes of null keeps it.
    bool ok = true;
    option.workerRegistrationBody = packTextOrNull(item, QStringLiteral("worker_registration_body"), ok);
    option.notes = packTextOrNull(item, QStringLiteral("notes"), ok);
    if (!ok)
        return std::nullopt;
    return option;
}

/// The text items of a list, empty texts included; anything else gives an empty list.
QStringList packTextList(const QJsonValue &value)
{
    // toArray gives an empty array for a value that is not one, so no separate type check is
    // needed.
    QStringList out;
    for (const QJsonValue item : value.toArray())
        if (item.isString())
            out.append(item.toString());
    return out;
}

// Runs read over the items, keeping their order and duplicates and skipping those for which it
// gives none. The caller must name T, since it cannot be deduced from the arguments; read may be a
// free function or a static member.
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

std::optional<RegimeRecordItemOption> RegimeRecordItemOption::fromJson(const QJsonValue &value)
{
    const std::optional<PackItem> read = packItem(value, QStringLiteral("id"));
    if (!read)
        return std::nullopt;
    const QJsonObject &item = read->item;
    return RegimeRecordItemOption{read->required, packTextOr(item, QStringLiteral("label"), read->required),
                                  packOptionalText(item, QStringLiteral("basis")),
                                  packOptionalText(item, QStringLiteral("evidence")),
                                  packFlagOn(item, QStringLiteral("recordable_in_this_app"))};
}

std::optional<RegimePackOption> RegimePackOption::fromJson(const QJsonValue &value)
{
    const std::optional<PackItem> read = packItem(value, QStringLiteral("regime"));
    if (!read)
        return std::nullopt;
    const QJsonObject &item = read->item;
    RegimePackOption option;
    option.regime = read->required;
    option.label = packTextOr(item, QStringLiteral("label"), read->required);
    option.statutoryBasis = packOptionalText(item, QStringLiteral("statutory_basis"));
    option.assessableInThisApp = packFlagOn(item, QStringLiteral("assessable_in_this_app"));
    option.notAssessableReason = packOptionalText(item, QStringLiteral("not_assessable_reason"));
    option.documentTypes = packTextList(item.value(QStringLiteral("document_types")));
    option.reportingObligations = packTextList(item.value(QStringLiteral("reporting_obligations")));
    // The same rule holds one level down: a bad record item is dropped and its regime stays.
    option.recordItems = readOptions<RegimeRecordItemOption>(item.value(QStringLiteral("record_items")),
                                                             &RegimeRecordItemOption::fromJson);
    return option;
}

std::optional<CoverageStandardOption> CoverageStandardOption::fromJson(const QJsonValue &value)
{
    const std::optional<PackItem> read = packItem(value, QStringLiteral("label"));
    if (!read)
        return std::nullopt;
    const QJsonObject &item = read->item;
    CoverageStandardOption option;
    option.label = read->required;
    option.detail = packTextOr(item, QStringLiteral("detail"), packOptionalText(item, QStringLiteral("note")));
    option.kind = packOptionalText(item, QStringLiteral("kind"));
    option.basis = packOptionalText(item, QStringLiteral("basis"));
    // Refusal has to be granted by a JSON true; anything else reads as no.
    option.mayRefuse = packFlagOff(item, QStringLiteral("may_refuse"));
    option.recordOnlyReason = packOptionalText(item, QStringLiteral("record_only_reason"));
    return option;
}

std::optional<NightDefinitionOption> NightDefinitionOption::fromJson(const QJsonValue &value)
{
    const std::optional<PackItem> read = packItem(value, QStringLiteral("regime"));
    if (!read)
        return std::nullopt;
    const QJsonObject &item = read->item;
    NightDefinitionOption option;
    option.regime = read->required;
    option.start = packOptionalText(item, QStringLiteral("start"));
    option.end = packOptionalText(item, QStringLiteral("end"));
    option.basis = packOptionalText(item, QStringLiteral("basis"));
    // Any number sets the limit, 0 included; the text "8" or an absent key leaves it none, so no
    // limit can be told from a limit of 0.
    const QJsonValue hours = item.value(QStringLiteral("max_night_hours_per_24"));
    if (hours.isDouble())
        option.maxNightHoursPer24 = hours.toDouble();
    option.mayRefuse = packFlagOff(item, QStringLiteral("may_refuse"));
    option.recordOnlyReason = packOptionalText(item, QStringLiteral("record_only_reason"));
    return option;
}

size_t qHash(const SectorOption &option, size_t seed) noexcept
{
    // Covers the two fields of SectorOption. A field added there joins the defaulted equality by
    // itself, but not this hash.
    return qHashMulti(seed, option.key, option.label);
}

std::optional<ProfilePack> ProfilePack::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    ProfilePack pack;
    // raw is set first because the lists below are read from it; it also still holds the items
    // they drop.
    pack.raw = value.toObject();
    pack.availableSectors = readOptions<SectorOption>(pack.raw.value(QStringLiteral("available_sectors")), readSector);
    pack.availableCareRegulators =
        readOptions<CareRegulatorOption>(pack.raw.value(QStringLiteral("available_care_regulators")), readRegulator);
    pack.roleSuggestions = packTextList(pack.raw.value(QStringLiteral("role_suggestions")));
    for (const QJsonValue item : pack.raw.value(QStringLiteral("shift_types")).toArray()) {
        // toString gives an empty text for an item that is not text, so the one test below drops
        // those and blanks alike. " Night " becomes "night"; a key sent twice is kept twice.
        const QString key = item.toString().trimmed().toLower();
        if (!key.isEmpty())
            pack.shiftTypes.append(key);
    }
    pack.credentialTypes = packTextList(pack.raw.value(QStringLiteral("credential_types")));
    pack.regimes =
        readOptions<RegimePackOption>(pack.raw.value(QStringLiteral("regimes")), &RegimePackOption::fromJson);
    pack.coverageStandards = readOptions<CoverageStandardOption>(pack.raw.value(QStringLiteral("coverage_standards")),
                                                                 &CoverageStandardOption::fromJson);
    pack.nightDefinitions = readOptions<NightDefinitionOption>(pack.raw.value(QStringLiteral("night_definitions")),
                                                               &NightDefinitionOption::fromJson);
    return pack;
}
