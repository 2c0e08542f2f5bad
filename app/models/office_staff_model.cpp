/*
 * Reads one office-staff account from its JSON record, where a bad required key ends the read with
 * an exception, and hashes it over the fields that the defaulted equality compares.
 */
#include "app/models/office_staff_model.h"

#include "app/models/wire_json.h"

#include <QHash>

#include <nlohmann/json.hpp>

OfficeStaffModel OfficeStaffModel::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "OfficeStaffModel");
    OfficeStaffModel m;
    m.id = r.requireString("id");
    m.username = r.requireString("username");
    m.role = r.requireString("role");
    m.isAdmin = r.requireBool("is_admin");
    m.displayName = r.optString("display_name");
    m.mustChangePassword = r.requireBool("must_change_password");
    m.canViewSensitiveHr = r.boolean("can_view_sensitive_hr", false);
    return m;
}

size_t qHash(const OfficeStaffModel &m, size_t seed)
{
    // An absent display name and an empty one both give an empty text here, so has_value goes in
    // as well to tell them apart.
    return qHashMulti(seed, m.id, m.username, m.role, m.isAdmin, m.displayName.value_or(QString()),
                      m.displayName.has_value(), m.mustChangePassword, m.canViewSensitiveHr);
}
