// The sector profile pack the server sends inside the organisation profile. The sectors and care
// regulators offered, the role suggestions, the offered shift types, the credential types, and the
// compliance regimes, coverage standards and night definitions of the sector are read; the rest of the
// pack is kept as sent for the readers that will need it. Option readers give none for a value that is
// not an object or lacks its required key; text with a default falls back when the value is not a
// non-empty text, optional text when it is not text; flags compare with the JSON literals.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QJsonValue>
#include <QStringList>

#include <optional>

/// One sector the organisation may declare.
struct SectorOption
{
    QString key;
    QString label; ///< the key when the server sends none

    bool operator==(const SectorOption &) const = default;
};

size_t qHash(const SectorOption &option, size_t seed = 0) noexcept;

/// One care regulator the organisation may name.
struct CareRegulatorOption
{
    QString key;
    QString name;   ///< the key when the server sends none
    QString nation; ///< empty when not sent
    bool schedule3Applies = true;
    std::optional<QString> workerRegistrationBody;
    std::optional<QString> notes;

    bool operator==(const CareRegulatorOption &) const = default;
};

/// One record a served compliance regime expects on file.
struct RegimeRecordItemOption
{
    QString id;
    QString label; ///< the id when the server sends none
    QString basis;
    QString evidence;
    bool recordableInThisApp = true;

    static std::optional<RegimeRecordItemOption> fromJson(const QJsonValue &value);
    bool operator==(const RegimeRecordItemOption &) const = default;
};

/// One compliance regime that reaches the organisation's sector, as the server serves it.
struct RegimePackOption
{
    QString regime; ///< the regime's wire key
    QString label;  ///< the key when the server sends none
    QString statutoryBasis;
    bool assessableInThisApp = true;
    QString notAssessableReason;
    QStringList documentTypes;
    QStringList reportingObligations;
    QList<RegimeRecordItemOption> recordItems;

    static std::optional<RegimePackOption> fromJson(const QJsonValue &value);
    bool operator==(const RegimePackOption &) const = default;
};

/// One staffing or coverage standard the sector is held to.
struct CoverageStandardOption
{
    QString label;
    QString detail; ///< "detail" when it is a non-empty text, else "note" when it is text, else empty
    QString kind;
    QString basis;
    bool mayRefuse = false;
    QString recordOnlyReason;

    static std::optional<CoverageStandardOption> fromJson(const QJsonValue &value);
    bool operator==(const CoverageStandardOption &) const = default;
};

/// What night means under one legal instrument.
struct NightDefinitionOption
{
    QString regime; ///< "wtr_young_worker", "road_transport_goods", ...
    QString start;
    QString end;
    QString basis;
    std::optional<double> maxNightHoursPer24;
    bool mayRefuse = false;
    QString recordOnlyReason;

    static std::optional<NightDefinitionOption> fromJson(const QJsonValue &value);
    bool operator==(const NightDefinitionOption &) const = default;
};

struct ProfilePack
{
    QList<SectorOption> availableSectors;               ///< in the server's order
    QList<CareRegulatorOption> availableCareRegulators; ///< in the server's order
    QStringList roleSuggestions;                        ///< job roles offered by the staff form, in the server's order
    QStringList shiftTypes;      ///< shift type keys offered, trimmed and in lower case, in the server's order
    QStringList credentialTypes; ///< credential type keys: the text items of the list, empty texts included
    QList<RegimePackOption> regimes;
    QList<CoverageStandardOption> coverageStandards;
    QList<NightDefinitionOption> nightDefinitions;
    QJsonObject raw; ///< the pack as sent

    /// None when the value is not an object. The sector and regulator lists keep the items that are objects
    /// with a non-empty text "key"; a regulator whose "worker_registration_body" or "notes" is neither
    /// text nor null is dropped with the rest of the bad items rather than failing the whole profile.
    /// "role_suggestions" keeps the text items of a list (empty texts included, other items dropped); any other value
    /// gives an empty list. "shift_types" keeps the text items that are not blank, trimmed and in lower case.
    static std::optional<ProfilePack> fromJson(const QJsonValue &value);
};
