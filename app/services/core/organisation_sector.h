// The sectors an organisation can declare, with their wire values and labels.
#pragma once

#include <QList>
#include <QString>

#include <optional>

enum class OrganisationSector {
    care,
    hospitality,
    security,
    cleaningFm,
    healthcare,
    educationChildcare,
    retail,
    logisticsTransport,
    manufacturingWarehouse,
    construction,
    veterinary,
    agricultureFood,
    leisureEvents,
    charityCommunity,
    professionalServices,
    other,
};

namespace organisation_sector {

/// Every sector, in the order pickers list them.
const QList<OrganisationSector> &all();

/// The sector whose wire value equals the text trimmed and lower-cased; `other` for none, an empty
/// text or a text naming no sector.
OrganisationSector fromValue(const std::optional<QString> &text);

QString wireValue(OrganisationSector sector);
QString label(OrganisationSector sector);      ///< for sector pickers
QString shortLabel(OrganisationSector sector); ///< for use inside sentences

} // namespace organisation_sector
