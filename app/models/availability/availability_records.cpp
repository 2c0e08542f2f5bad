/*
 * Turns availability JSON into maps of cell flags, staff summaries and lists of locked months. The
 * record readers check their keys through a wire::JsonReader and hand objects of flags to
 * readFlags, so the same true-or-false rule holds for month cells and lock overrides. Some values
 * are read only to be checked and are then dropped. Errors are thrown, so a caller gets a whole
 * record or none.
 */
#include "app/models/availability/availability_records.h"

#include "app/models/record_error.h"
#include "app/models/wire_json.h"

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

namespace availabilitywire {

AvailabilityMonth readFlags(const Json &value, const char *key)
{
    // Without this check a null would loop zero times and pass as an empty month, and asking an
    // array's iterator for a key would raise the JSON library's own error instead.
    if (!value.is_object())
        throw RecordTypeError(QString::fromLatin1(key),
                              QStringLiteral("\"%1\" must be an object").arg(QLatin1String(key)));
    // The type test in the loop must come before get<bool>(), which throws on a non-boolean. The
    // end position is only a hint: keys out of order still land sorted.
    AvailabilityMonth out;
    // Servers send the keys in order: an insert at the end then costs no search.
    for (auto it = value.begin(); it != value.end(); ++it)
        out.insert(out.cend(), QString::fromStdString(it.key()), it.value().is_boolean() && it.value().get<bool>());
    return out;
}

QStringList readLockedMonths(const Json &object)
{
    return wire::JsonReader(object).stringList("locked_months");
}

} // namespace availabilitywire

AvailabilityStaffSummary AvailabilityStaffSummary::fromJson(const Json &value)
{
    const wire::JsonReader r(value, "AvailabilityStaffSummary");
    AvailabilityStaffSummary out;
    out.staffId = r.requireString("staff_id");
    r.optString("full_name");
    // An empty object gives a month that is present but has no cells, which differs from none.
    if (const Json *month = r.find("month"))
        out.month = availabilitywire::readFlags(*month, "month");
    out.submittedMonths = r.stringList("submitted_months");
    out.monthLocked = r.optBool("month_locked");
    if (const Json *overrides = r.find("lock_overrides"))
        availabilitywire::readFlags(*overrides, "lock_overrides");
    return out;
}

OrgAvailability OrgAvailability::fromJson(const Json &value)
{
    const wire::JsonReader r(value, "OrgAvailability");
    OrgAvailability out;
    out.monthKey = r.optString("month_key");
    if (const Json *staff = r.optArray("staff")) {
        out.staff.reserve(qsizetype(staff->size()));
        for (const Json &row : *staff) {
            // Checked before the row is parsed so that the error names "staff", the list at fault.
            if (!row.is_object())
                throw RecordTypeError(QStringLiteral("staff"), QStringLiteral("\"staff\" must hold objects"));
            out.staff.append(AvailabilityStaffSummary::fromJson(row));
        }
    }
    availabilitywire::readLockedMonths(value);
    return out;
}

StaffAvailability StaffAvailability::fromJson(const Json &value)
{
    const wire::JsonReader r(value, "StaffAvailability");
    r.requireString("staff_id");
    r.optString("full_name");
    StaffAvailability out;
    // Two levels: the outer key is the month, its value the object of cells. A month that is no
    // object is reported under "availability", not under its own key.
    if (const Json *months = r.optObject("availability"))
        for (auto it = months->begin(); it != months->end(); ++it)
            out.availability.insert(QString::fromStdString(it.key()),
                                    availabilitywire::readFlags(it.value(), "availability"));
    if (const Json *overrides = r.optObject("lock_overrides"))
        out.lockOverrides = availabilitywire::readFlags(*overrides, "lock_overrides");
    out.lockedMonths = availabilitywire::readLockedMonths(value);
    return out;
}
