// The job roles the staff form suggests for the organisation's sector.
#pragma once

#include "app/services/core/organisation_sector.h"

#include <QStringList>

class StaffRoleOptions final
{
public:
    /// The profile pack's suggestions when a pack is held and its list is not empty, else the sector's
    /// built-in list.
    static QStringList forSector(OrganisationSector sector);

    /// The built-in list of a sector, ignoring the profile pack.
    static QStringList builtInForSector(OrganisationSector sector);
};
