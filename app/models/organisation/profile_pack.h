// The sector profile pack the server sends inside the organisation profile. The sectors and care
// regulators offered, the role suggestions and the offered shift types are read; the rest of the pack is
// kept as sent for the readers that will need it.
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

struct ProfilePack
{
    QList<SectorOption> availableSectors;               ///< in the server's order
    QList<CareRegulatorOption> availableCareRegulators; ///< in the server's order
    QStringList roleSuggestions;                        ///< job roles offered by the staff form, in the server's order
    QStringList shiftTypes; ///< shift type keys offered, trimmed and in lower case, in the server's order
    QJsonObject raw;        ///< the pack as sent

    /// None when the value is not an object. The sector and regulator lists keep the items that are objects
    /// with a non-empty text "key"; a regulator whose "worker_registration_body" or "notes" is neither
    /// text nor null is dropped with the rest of the bad items rather than failing the whole profile.
    /// "role_suggestions" keeps the text items of a list (empty texts included, other items dropped); any other value
    /// gives an empty list. "shift_types" keeps the text items that are not blank, trimmed and in lower case.
    static std::optional<ProfilePack> fromJson(const QJsonValue &value);
};
