/*
 * Builds important dates from a server's JSON answer, and makes changed copies by copying the
 * whole set of fields and swapping the staff list.
 */
#include "app/models/important_date_model.h"

#include "app/models/wire_json.h"

#include <nlohmann/json.hpp>

ImportantDateModel::ImportantDateModel(Fields fields) : m_f(std::move(fields)) {}

ImportantDateModel ImportantDateModel::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "ImportantDateModel");
    QStringList staff;
    // A missing list leaves no staff. An id that is not a string is kept as its JSON text, so the
    // number 42 becomes "42" and still counts as an entry.
    if (const wire::Json *ids = r.optArray("assigned_staff_ids")) {
        for (const wire::Json &id : *ids)
            staff.append(id.is_string() ? wire::toQString(id) : QString::fromStdString(id.dump()));
    }
    return ImportantDateModel(Fields{
        .id = r.requireString("id"),
        .date = r.requireDateTime("date"),
        .endDate = r.optDateTime("end_date"),
        .type = r.string("type", QStringLiteral("Other")),
        .description = r.string("description"),
        .requirement = r.string("requirement"),
        .assignedStaffIds = staff,
    });
}

ImportantDateModel ImportantDateModel::copyWith(const QStringList &assignedStaffIds) const
{
    Fields f = m_f;
    f.assignedStaffIds = assignedStaffIds;
    return ImportantDateModel(std::move(f));
}
