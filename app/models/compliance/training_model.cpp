/*
 * Builds a training record from server JSON through one wire::JsonReader and compares and hashes
 * it by the same six fields, so a new field must join operator== before qHash may use it.
 */
#include "app/models/compliance/training_model.h"

#include "app/models/wire_json.h"

#include <nlohmann/json.hpp>

#include <QHashFunctions>

TrainingModel::TrainingModel(Fields fields) : m_f(std::move(fields)) {}

TrainingModel TrainingModel::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "TrainingModel");
    QStringList staff;
    for (const wire::Json &id : r.requireArray("assigned_staff_ids"))
        staff.append(wire::toQString(id, "assigned_staff_ids"));
    return TrainingModel(Fields{
        .id = r.requireString("id"),
        .name = r.requireString("name"),
        .date = r.requireDateTime("date"),
        .endDate = r.optDateTime("end_date"),
        .location = r.string("location"),
        .assignedStaffIds = staff,
    });
}

bool TrainingModel::operator==(const TrainingModel &o) const
{
    return m_f.id == o.m_f.id && m_f.name == o.m_f.name && m_f.date == o.m_f.date && m_f.endDate == o.m_f.endDate
           && m_f.location == o.m_f.location && m_f.assignedStaffIds == o.m_f.assignedStaffIds;
}

size_t qHash(const TrainingModel &t, size_t seed) noexcept
{
    // An absent end date is hashed as the flag false plus an invalid QDateTime, so two equal
    // records without one still hash alike.
    return qHashMulti(seed, t.id(), t.name(), t.date(), t.endDate().has_value(), t.endDate().value_or(QDateTime()),
                      t.location(), t.assignedStaffIds());
}
