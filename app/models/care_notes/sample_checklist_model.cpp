/*
 * Builds one checklist value from its JSON object, passing the fields by position to a constructor
 * that moves them into the members.
 */
#include "app/models/care_notes/sample_checklist_model.h"

#include "app/models/wire_json.h"

#include <nlohmann/json.hpp>

SampleChecklistModel::SampleChecklistModel(QString key, QString sector, QString name, QStringList items)
    : m_key(std::move(key))
    , m_sector(std::move(sector))
    , m_name(std::move(name))
    , m_items(std::move(items))
{
}

SampleChecklistModel SampleChecklistModel::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "SampleChecklistModel");
    // C++ leaves the order of these arguments open, so with several bad keys the one named may
    // vary.
    return SampleChecklistModel(r.requireString("key"), r.requireString("sector"), r.requireString("name"),
                                r.stringList("items"));
}
