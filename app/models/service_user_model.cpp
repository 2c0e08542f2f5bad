/*
 * Turns a client's stored document into an immutable value and back, and works out how many staff
 * each shift pattern needs. A read enters through fromSnapshot or fromMap, a change goes through
 * copyWith, which builds a new value, and toMap gives the document to store. Both staffing
 * questions, staffingRequirementFor and hasOrphanedStaffingRequirements, first run the migration
 * of the older am/pm figures, so a client that has only those is answered from the same map as one
 * with figures per pattern. The migrated copy is used for the answer and then dropped.
 */
#include "app/models/service_user_model.h"

#include "app/models/shift_pattern.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// An absent map gives an empty result, which is the state needsLegacyStaffingMigration looks for.
// One entry that is neither null nor a number fails the whole read, and the failure names the
// map's key, not the pattern id.
QMap<QString, int> serviceUserReadRequirements(const DocReader &r)
{
    QMap<QString, int> out;
    const QString key = u"shift_staffing_requirements"_s;
    if (const DocMap *stored = r.optMap(key)) {
        for (const auto &[patternId, value] : *stored) {
            if (!value.isNull() && !value.isNumber())
                r.fail(key, "a map of numbers");
            out.insert(patternId, int(value.toInteger()));
        }
    }
    return out;
}

bool serviceUserHasPattern(const QList<ShiftPattern> &patterns, const QString &id)
{
    return std::any_of(patterns.cbegin(), patterns.cend(), [&](const ShiftPattern &p) { return p.id() == id; });
}

} // namespace

ServiceUserModel::ServiceUserModel(Fields fields) : m_f(std::move(fields)) {}

ServiceUserModel ServiceUserModel::fromSnapshot(const DocMap &data, const QString &path)
{
    // The path "organizations/o1/service_users/c7" gives the id "c7".
    return fromMap(data, path.section(u'/', -1));
}

// The id is the caller's; an "id" key inside the document is not read. Important dates start empty
// and have to be put in afterwards with copyWith.
ServiceUserModel ServiceUserModel::fromMap(const DocMap &data, const QString &id)
{
    const DocReader r(data, "ServiceUserModel");
    // Read ahead of the field list so that an absent radius can stay none instead of turning into
    // 0.
    const auto radius = r.optWhole(u"geofence_radius_meters"_s);
    return ServiceUserModel(Fields{
        .id = id,
        .name = r.string(u"name"_s),
        .initials = r.string(u"initials"_s),
        .address = r.string(u"address"_s),
        .staffRequiredAm = int(r.integer(u"staff_required_am"_s, 0)),
        .staffRequiredPm = int(r.integer(u"staff_required_pm"_s, 0)),
        .shiftStaffingRequirements = serviceUserReadRequirements(r),
        .location = r.string(u"location"_s),
        .group = r.string(u"group"_s, u"General"_s),
        .importantDates = {},
        .teamLeaderId = r.optString(u"team_leader_id"_s),
        .assignedStaffIds = r.textFormList(u"assigned_staff_ids"_s),
        .keyWorkerStaffId = r.optString(u"key_worker_staff_id"_s),
        .latitude = r.optNumber(u"latitude"_s),
        .longitude = r.optNumber(u"longitude"_s),
        .geofenceRadiusMeters = radius ? std::optional<int>(int(*radius)) : std::nullopt,
    });
}

DocMap ServiceUserModel::toMap() const
{
    DocMap requirements;
    // QMap iterates in key order, so the requirements are added sorted by pattern id.
    for (auto it = m_f.shiftStaffingRequirements.cbegin(); it != m_f.shiftStaffingRequirements.cend(); ++it)
        requirements.set(it.key(), DocValue(it.value()));
    return DocMap{
        {u"id"_s, DocValue(m_f.id)},
        {u"name"_s, DocValue(m_f.name)},
        {u"initials"_s, DocValue(m_f.initials)},
        {u"address"_s, DocValue(m_f.address)},
        {u"staff_required_am"_s, DocValue(m_f.staffRequiredAm)},
        {u"staff_required_pm"_s, DocValue(m_f.staffRequiredPm)},
        {u"shift_staffing_requirements"_s, DocValue(std::move(requirements))},
        {u"location"_s, DocValue(m_f.location)},
        {u"group"_s, DocValue(m_f.group)},
        {u"team_leader_id"_s, DocValue::fromOptional(m_f.teamLeaderId)},
        {u"assigned_staff_ids"_s, DocValue::fromStringList(m_f.assignedStaffIds)},
        {u"key_worker_staff_id"_s, DocValue::fromOptional(m_f.keyWorkerStaffId)},
        {u"latitude"_s, DocValue::fromOptional(m_f.latitude)},
        {u"longitude"_s, DocValue::fromOptional(m_f.longitude)},
        {u"geofence_radius_meters"_s, DocValue::fromOptional(m_f.geofenceRadiusMeters)},
    };
}

// An unset member of the changes keeps the present value, so an empty list, an empty map or 0 is a
// real replacement.
ServiceUserModel ServiceUserModel::copyWith(const Changes &c) const
{
    Fields f = m_f;
    if (c.assignedStaffIds)
        f.assignedStaffIds = *c.assignedStaffIds;
    if (c.importantDates)
        f.importantDates = *c.importantDates;
    if (c.shiftStaffingRequirements)
        f.shiftStaffingRequirements = *c.shiftStaffingRequirements;
    if (c.staffRequiredAm)
        f.staffRequiredAm = *c.staffRequiredAm;
    if (c.staffRequiredPm)
        f.staffRequiredPm = *c.staffRequiredPm;
    // An unset teamLeaderId means "keep", so removing the team leader needs this flag of its own.
    if (c.clearTeamLeaderId)
        f.teamLeaderId.reset();
    else if (c.teamLeaderId)
        f.teamLeaderId = c.teamLeaderId;
    return ServiceUserModel(std::move(f));
}

// A single entry in the map, even one of 0 staff, makes the legacy figures count for nothing.
bool ServiceUserModel::needsLegacyStaffingMigration() const
{
    return m_f.shiftStaffingRequirements.isEmpty() && (m_f.staffRequiredAm != 0 || m_f.staffRequiredPm != 0);
}

// Takes over a figure only when it is not 0 and its pattern still exists. With am 2, pm 1 and only
// the pattern "am" present, the result is {"am": 2}. The legacy figures themselves stay in the
// copy.
ServiceUserModel ServiceUserModel::migrateLegacyStaffingRequirements(const QList<ShiftPattern> &patterns) const
{
    if (!needsLegacyStaffingMigration())
        return *this;
    QMap<QString, int> requirements;
    if (m_f.staffRequiredAm != 0 && serviceUserHasPattern(patterns, u"am"_s))
        requirements.insert(u"am"_s, m_f.staffRequiredAm);
    if (m_f.staffRequiredPm != 0 && serviceUserHasPattern(patterns, u"pm"_s))
        requirements.insert(u"pm"_s, m_f.staffRequiredPm);
    // With neither pattern present the map stays empty, so the migration remains due and a later
    // call with other patterns can still do it.
    if (requirements.isEmpty())
        return *this;
    return copyWith({.shiftStaffingRequirements = requirements});
}

// For the client with am 2 and pm 1 but no "pm" pattern, "am" gives 2 and "pm" gives 0.
int ServiceUserModel::staffingRequirementFor(const QString &patternId, const QList<ShiftPattern> &patterns) const
{
    return migrateLegacyStaffingRequirements(patterns).shiftStaffingRequirements().value(patternId, 0);
}

bool ServiceUserModel::hasOrphanedStaffingRequirements(const QList<ShiftPattern> &patterns) const
{
    // Without this check none_of would find no match for any id, and each client with requirements
    // would count as orphaned while the pattern list is empty.
    if (patterns.isEmpty())
        return false;
    const QMap<QString, int> requirements = migrateLegacyStaffingRequirements(patterns).shiftStaffingRequirements();
    if (requirements.isEmpty())
        return false;
    const QStringList keys = requirements.keys();
    // One known id is enough for false: requirements for "am" and "x9" are not orphaned while the
    // pattern "am" exists.
    return std::none_of(keys.cbegin(), keys.cend(),
                        [&](const QString &id) { return serviceUserHasPattern(patterns, id); });
}
