/*
 * Maps the server's JSON for task and checklist templates, assignments, occurrences and
 * completions to value types, and hashes four of them. Small shared helpers turn optional times
 * into local time and read item lists through the item type's own fromJson. Some reads drop their
 * result: they run so that a missing or mistyped key fails the record. An exception from a nested
 * item passes straight through, so no half-read record is returned.
 */
#include "app/models/care_notes/task_checklist_models.h"

#include "app/models/wire_json.h"

#include <QHashFunctions>

#include <nlohmann/json.hpp>

namespace {

template<typename T>
size_t taskHashOptional(const std::optional<T> &value, size_t seed)
{
    return value ? qHash(*value, seed) : qHash(0x7461736b, seed);
}

std::optional<QDateTime> taskLocalTime(const std::optional<QDateTime> &value)
{
    if (!value)
        return std::nullopt;
    // Changes the zone shown, not the instant: 22:30 UTC becomes 23:30 on a machine at UTC+1.
    return value->toLocalTime();
}

template<typename Item>
QList<Item> taskReadItems(const wire::JsonReader &r, const char *key)
{
    QList<Item> out;
    // A missing array gives an empty list, the same as an empty one. Items keep the array's order;
    // their "index" is not used for sorting.
    if (const auto *items = r.optArray(key)) {
        for (const auto &element : *items)
            out.append(Item::fromJson(element));
    }
    return out;
}

} // namespace

TaskTemplateModel TaskTemplateModel::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "TaskTemplateModel");
    TaskTemplateModel m;
    m.id = r.requireString("id");
    m.name = r.requireString("name");
    m.items = r.stringList("items");
    m.frequency = r.requireString("frequency");
    m.customIntervalDays = r.optWhole("custom_interval_days");
    m.anchorDate = r.requireDate("anchor_date");
    m.nextDueAt = r.requireDateTime("next_due_at");
    return m;
}

TaskAssignmentModel TaskAssignmentModel::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "TaskAssignmentModel");
    // Braces evaluate left to right, so a bad "id" is reported before the rest. The ids are
    // matched to fields by position alone.
    return {r.requireString("id"), r.requireString("task_template_id"), r.optString("shift_pattern_id"),
            r.optString("site_id")};
}

ChecklistAssignmentModel ChecklistAssignmentModel::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "ChecklistAssignmentModel");
    return {r.requireString("id"), r.requireString("checklist_template_id"), r.optString("shift_pattern_id"),
            r.optString("site_id")};
}

TaskOccurrenceItemModel TaskOccurrenceItemModel::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "TaskOccurrenceItemModel");
    // Both results are dropped; the reads are there to reject an item whose index is not a number
    // or whose ticked_at is malformed.
    r.requireNumber("index");
    r.optDateTime("ticked_at");
    return {r.requireString("text"), r.boolean("ticked", false)};
}

TaskOccurrenceModel TaskOccurrenceModel::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "TaskOccurrenceModel");
    TaskOccurrenceModel m;
    m.id = r.requireString("id");
    r.requireString("task_template_id");
    m.taskName = r.requireString("task_name");
    m.dueAt = r.requireDateTime("due_at");
    // The counts are taken as sent and not recomputed from the items below, so a record may carry
    // counts with no items.
    m.totalItems = r.count("total_items", 0);
    m.tickedItems = r.whole("ticked_items", 0);
    m.status = r.requireString("status");
    m.siteId = r.optString("site_id");
    m.siteName = r.optString("site_name");
    m.completedAt = taskLocalTime(r.optDateTime("completed_at"));
    m.submittedAt = taskLocalTime(r.optDateTime("submitted_at"));
    m.autoSubmitted = r.boolean("auto_submitted", false);
    m.items = taskReadItems<TaskOccurrenceItemModel>(r, "items");
    return m;
}

ChecklistTemplateModel ChecklistTemplateModel::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "ChecklistTemplateModel");
    return {r.requireString("id"), r.requireString("name"), r.stringList("items"), r.optString("source_sample_key")};
}

ChecklistCompletionItemModel ChecklistCompletionItemModel::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "ChecklistCompletionItemModel");
    r.requireNumber("index");
    return {r.requireString("text"), r.boolean("ticked", false), taskLocalTime(r.optDateTime("ticked_at"))};
}

ChecklistCompletionModel ChecklistCompletionModel::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "ChecklistCompletionModel");
    ChecklistCompletionModel m;
    m.id = r.optString("id");
    // These three ids are required but not kept, while the completion's own id, read above, may be
    // missing.
    r.requireString("shift_id");
    r.requireString("staff_id");
    r.requireString("checklist_template_id");
    m.shiftStartsAt = r.requireDateTime("shift_starts_at").toLocalTime();
    m.shiftEndsAt = r.requireDateTime("shift_ends_at").toLocalTime();
    m.siteId = r.optString("site_id");
    m.siteName = r.optString("site_name");
    m.staffName = r.optString("staff_name");
    m.checklistName = r.requireString("checklist_name");
    m.totalItems = r.count("total_items", 0);
    m.tickedItems = r.whole("ticked_items", 0);
    m.complete = r.boolean("complete", false);
    m.lastTickedAt = taskLocalTime(r.optDateTime("last_ticked_at"));
    m.submittedAt = taskLocalTime(r.optDateTime("submitted_at"));
    m.autoSubmitted = r.boolean("auto_submitted", false);
    m.items = taskReadItems<ChecklistCompletionItemModel>(r, "items");
    return m;
}

RecordReopenResult RecordReopenResult::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "RecordReopenResult");
    // Checks the answer without keeping it: returning at all means the three keys were there and
    // readable.
    r.requireString("record_type");
    r.requireString("record_id");
    r.requireDateTime("reopened_at");
    return {};
}

size_t qHash(const TaskTemplateModel &t, size_t seed)
{
    seed = qHashMulti(seed, t.id, t.name, t.items, t.frequency, t.anchorDate, t.nextDueAt);
    return taskHashOptional(t.customIntervalDays, seed);
}

size_t qHash(const TaskAssignmentModel &a, size_t seed)
{
    seed = qHashMulti(seed, a.id, a.taskTemplateId);
    // The inner call runs first and seeds the outer one, so "x" as pattern with no site is hashed
    // along another path than "x" as site with no pattern.
    return taskHashOptional(a.siteId, taskHashOptional(a.shiftPatternId, seed));
}

size_t qHash(const ChecklistAssignmentModel &a, size_t seed)
{
    seed = qHashMulti(seed, a.id, a.checklistTemplateId);
    return taskHashOptional(a.siteId, taskHashOptional(a.shiftPatternId, seed));
}

size_t qHash(const ChecklistTemplateModel &c, size_t seed)
{
    // items is hashed as a list, so the same items in another order can give another hash.
    return taskHashOptional(c.sourceSampleKey, qHashMulti(seed, c.id, c.name, c.items));
}
