/*
 * Holds the care regulators as compile-time constants and hands out a view of them, valid for the
 * whole run because the array is static.
 */
#include "server/rota/organisation/care_regulators.h"

namespace backend::rota {

std::span<const CareRegulator> careRegulators()
{
    static constexpr CareRegulator regulators[] = {
        {"cqc", "Care Quality Commission", "England", true},
        {"care_inspectorate", "Care Inspectorate", "Scotland", false},
        {"ciw", "Care Inspectorate Wales", "Wales", false},
        {"rqia", "Regulation and Quality Improvement Authority", "Northern Ireland", false},
    };
    return regulators;
}

} // namespace backend::rota
