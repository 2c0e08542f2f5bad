/*
 * Chooses the role suggestions for a sector. A list from the profile pack service replaces the
 * sector's fixed list outright; the two are never merged.
 */
#include "app/services/core/staff_role_options.h"

#include "app/services/core/profile_pack_service.h"

using namespace Qt::StringLiterals;

QStringList StaffRoleOptions::builtInForSector(OrganisationSector sector)
{
    switch (sector) {
    case OrganisationSector::care:
        return {u"Care Worker"_s,      u"Senior Care Worker"_s, u"Support Worker"_s, u"Nurse"_s,
                u"Care Coordinator"_s, u"Team Leader"_s,        u"Other"_s};
    case OrganisationSector::hospitality:
        return {u"Waiter/Waitress"_s, u"Chef"_s,         u"Kitchen Porter"_s, u"Bartender"_s,
                u"Housekeeper"_s,     u"Duty Manager"_s, u"Other"_s};
    case OrganisationSector::security:
        return {u"Security Guard"_s, u"Door Supervisor"_s, u"CCTV Operator"_s, u"Duty Manager"_s, u"Other"_s};
    case OrganisationSector::cleaningFm:
        return {u"Cleaner"_s, u"Cleaning Supervisor"_s, u"Facilities Technician"_s, u"Duty Manager"_s, u"Other"_s};
    // A sector without a case of its own gets this general list, which ends in "Other" like the
    // rest.
    default:
        return {u"Team Leader"_s, u"Duty Manager"_s, u"Other"_s};
    }
}

QStringList StaffRoleOptions::forSector(OrganisationSector sector)
{
    // The only test is whether a value came back, so withholding an empty list is up to
    // roleSuggestions().
    if (auto suggestions = ProfilePackService::instance().roleSuggestions())
        return *suggestions;
    return builtInForSector(sector);
}
