/*
 * Turns the server's organisation record into an OrganisationModel and gives the model its
 * equality and its hash. Reading goes key by key, and a bad required key throws before a model is
 * returned. Equality ties a chosen set of fields from both sides and compares the ties; the hash
 * folds a subset of those fields into one seed. That subset is the rule to keep: a field hashed
 * but not compared would let two equal models hash differently, and a QHash or QSet lookup could
 * then miss.
 */
#include "app/models/organisation/organisation_model.h"

#include "app/models/json_object_map.h"
#include "app/models/wire_json.h"

#include <QHashFunctions>

#include <nlohmann/json.hpp>

#include <tuple>

namespace {

// The fields equality compares, in one place so that the hash cannot drift from it.
auto organisationCompared(const OrganisationModel &o)
{
    // std::tie holds references, not copies, so the result must be used while the model lives, as
    // operator== does.
    return std::tie(o.id, o.name, o.orgCode, o.sector, o.currency, o.holidayUnit, o.leaveYearStart,
                    o.minBookableLeaveHours, o.holidayCarryOver, o.holidayCarryOverCap, o.defaultHourlyRatePence,
                    o.defaultOvertimeThresholdHours, o.defaultOvertimeMultiplier, o.defaultOvertimeRatePence,
                    o.swapsRequireAdminApproval, o.cqcProviderId, o.childEntityLabel, o.childEntityLabelSingular,
                    o.careRegulator);
}

template<typename T>
size_t organisationHashOptional(const std::optional<T> &value, size_t seed)
{
    // None hashes as a fixed number. A present value may happen to give the same hash, which costs
    // a collision but no wrong match, since equality tells none from a value.
    return value ? qHash(*value, seed) : qHash(0x5eed, seed);
}

} // namespace

OrganisationModel OrganisationModel::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "OrganisationModel");
    OrganisationModel o;
    o.id = r.requireString("id");
    o.name = r.requireString("name");
    o.orgCode = r.requireString("org_code");
    o.sector = r.optString("sector");
    o.currency = r.requireString("currency");
    o.holidayUnit = r.requireString("holiday_unit");
    o.leaveYearStart = r.requireDate("leave_year_start");
    o.minBookableLeaveHours = r.optNumber("min_bookable_leave_hours");
    o.holidayCarryOver = r.requireBool("holiday_carry_over");
    o.holidayCarryOverCap = r.optNumber("holiday_carry_over_cap");
    o.defaultHourlyRatePence = r.optWhole("default_hourly_rate_pence");
    o.defaultOvertimeThresholdHours = r.optNumber("default_overtime_threshold_hours");
    o.defaultOvertimeMultiplier = r.optNumber("default_overtime_multiplier");
    o.defaultOvertimeRatePence = r.optWhole("default_overtime_rate_pence");
    o.swapsRequireAdminApproval = r.requireBool("swaps_require_admin_approval");
    o.cqcProviderId = r.optString("cqc_provider_id");
    // The two child labels fall back to the same words as the member initialisers in the header,
    // so change both places together.
    o.childEntityLabel = r.string("child_entity_label", QStringLiteral("Clients"));
    o.childEntityLabelSingular = r.string("child_entity_label_singular", QStringLiteral("Client"));
    o.workerLabel = r.optString("worker_label");
    o.workerLabelPlural = r.optString("worker_label_plural");
    o.handoverLabel = r.optString("handover_label");
    if (const auto *pack = r.optObject("profile_pack"))
        o.profilePack = wire::toQJsonObject(*pack);
    o.careRegulator = r.optString("care_regulator");
    return o;
}

bool OrganisationModel::operator==(const OrganisationModel &other) const
{
    return organisationCompared(*this) == organisationCompared(other);
}

size_t qHash(const OrganisationModel &o, size_t seed) noexcept
{
    seed = qHashMulti(seed, o.id, o.name, o.orgCode, o.currency, o.holidayUnit, o.leaveYearStart, o.holidayCarryOver,
                      o.swapsRequireAdminApproval, o.childEntityLabel, o.childEntityLabelSingular);
    // The result of one call is the seed of the next, so position counts: 5 followed by none is
    // mixed differently from none followed by 5.
    seed = organisationHashOptional(o.sector, seed);
    seed = organisationHashOptional(o.minBookableLeaveHours, seed);
    seed = organisationHashOptional(o.holidayCarryOverCap, seed);
    seed = organisationHashOptional(o.defaultHourlyRatePence, seed);
    seed = organisationHashOptional(o.defaultOvertimeThresholdHours, seed);
    seed = organisationHashOptional(o.defaultOvertimeMultiplier, seed);
    seed = organisationHashOptional(o.defaultOvertimeRatePence, seed);
    return organisationHashOptional(o.cqcProviderId, seed);
}
