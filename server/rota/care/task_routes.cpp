/*
 * Serves checklists and recurring tasks: their templates, the assignments that place them on
 * clients or shift types, the record of what was ticked, and the reopening of closed records. Two
 * CareTemplateFamily objects describe checklists and tasks, so the template and assignment
 * handlers are written once and take the family as an argument. Checklist completions are stored
 * rows, while task occurrences are worked out on reading from the template's schedule, its
 * assignments and any saved state row. Closing by lapse of time is likewise derived from the clock
 * through taskCloseAt and not written back, so reading, editing and reopening must all apply the
 * same rule. Writes that belong together, such as clearing a submission and logging the reopening,
 * share one transaction.
 */
#include "server/rota/care/task_routes.h"

#include "app/models/wire_json.h"
#include "app/services/core/uk_wall_clock.h"
#include "server/rota/care/care_support.h"
#include "server/rota/care/task_schedule.h"
#include "server/rota/people/people_store.h"
#include "server/rota/record_store.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"
#include "server/rota/route_table.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace backend::rota {

namespace {

// Caps the rows answered by both the occurrence list and the completion list, whatever the date
// range asked for.
constexpr int taskMaxOccurrences = 500;
// Compared with the days between the two dates, not the days covered: 2024-01-01 to 2025-01-01 is
// 366 apart and passes, though it covers 367 calendar days.
constexpr int taskMaxRangeDays = 366;

// The accepted spellings, matched exactly and with case. The refusal text in taskCheckTaskTemplate
// repeats this list by hand, so a change here has to be made there too.
const char *const taskFrequencies[] = {"daily", "weekly", "monthly", "quarterly", "yearly", "custom"};

// Reads through a const reference, and nlohmann's const operator[] needs the key to exist. Callers
// must therefore pass a record that already holds "items"; both template kinds declare the
// fallback "[]" for it.
void taskCheckItems(const RotaJson &record)
{
    const RotaJson &items = record["items"];
    // Exactly 200 items pass and 201 are refused. The count is tested before the loop, so an
    // oversized list is turned away without its texts being looked at.
    if (items.size() > 200)
        careRefuseField("items", QStringLiteral("At most 200 items."));
    for (const RotaJson &item : items)
        if (!item.is_string() || item.get<std::string>().size() > 2000)
            careRefuseField("items", QStringLiteral("\"items\" must hold texts of at most 2000 characters."));
}

// Serves as the whole check of the checklist kind and as the first half of the task kind's. The
// unnamed parameters are there because the `check` callback passes the sent body and the earlier
// record as well.
void taskCheckTemplate(const RotaJson &, RotaJson &record, const RotaJson *)
{
    careRequireText(record, "name");
    taskCheckItems(record);
}

// Adds the schedule rules that depend on two fields at once, which the field table cannot express:
// whether an interval is needed follows from the frequency. It works on the merged `record` and
// not on the sent `body`, so a patch that changes just one of the two fields is judged against the
// value the other will have.
void taskCheckTaskTemplate(const RotaJson &body, RotaJson &record, const RotaJson *before)
{
    taskCheckTemplate(body, record, before);
    const QString frequency = textOf(record, "frequency");
    if (std::none_of(std::begin(taskFrequencies), std::end(taskFrequencies),
                     [&](const char *f) { return frequency == QLatin1String(f); }))
        careRefuseField("frequency",
                        QStringLiteral("\"frequency\" must be daily, weekly, monthly, quarterly, yearly or custom."));
    // `days` refers into the record itself. If the key is absent, this non-const access adds it as
    // null, which then fails the integer test below: "custom" with 14 passes, while "custom" with
    // null, 0 or 3661 is refused.
    const RotaJson &days = record["custom_interval_days"];
    if (frequency == QLatin1String("custom")
        && (!days.is_number_integer() || days.get<qint64>() < 1 || days.get<qint64>() > 3660))
        careRefuseField("custom_interval_days", QStringLiteral("A custom task repeats every 1 to 3660 days."));
    // An interval left over from a custom schedule, or sent along with another frequency, is
    // dropped and not refused: "weekly" with 10 is stored as "weekly" with null. The stored pair
    // therefore stays consistent for the schedule code.
    if (frequency != QLatin1String("custom"))
        record["custom_interval_days"] = nullptr;
}

std::string taskInstant(const QDateTime &instant)
{
    return wire::formatInstant(instant).toStdString();
}

// Turns whatever is not a string into JSON null, so the answers carry either a time text or null.
// It does not parse the text.
RotaJson taskOptInstant(const RotaJson &value)
{
    return value.is_string() ? value : RotaJson();
}

// The state row of an occurrence id "<template>~<yyyy-MM-dd>~<client or empty>".
struct TaskOccurrenceKey
{
    QString templateId;
    QDate due;
    QString siteId;

    // Requires exactly three parts, and the last may be empty: "t1~2025-03-10~" is the occurrence
    // without a client, while "t1~2025-03-10" has two parts and is refused. A "~" inside a
    // template or client id would make a fourth part, so such ids cannot be used here.
    static std::optional<TaskOccurrenceKey> parse(const QString &id)
    {
        const QStringList parts = id.split(QLatin1Char('~'));
        if (parts.size() != 3)
            return std::nullopt;
        const QDate due = QDate::fromString(parts[1], Qt::ISODate);
        if (!due.isValid() || parts[0].isEmpty())
            return std::nullopt;
        return TaskOccurrenceKey{parts[0], due, parts[2]};
    }
    // The inverse of parse. State rows are found by comparing this text in full, so changing the
    // separator, the date format or the trailing "~" of a client-less id would cut stored states
    // off from their occurrences.
    QString id() const { return templateId + QLatin1Char('~') + due.toString(Qt::ISODate) + QLatin1Char('~') + siteId; }
};

// Prefers the display name, then the username, and falls back to the staff id when no staff row is
// found, so the reopening log has some text to show even then.
QString taskNameOfStaff(RotaServer &server, const StaffCaller &caller)
{
    const auto row = server.store().staffById(caller.orgUid, caller.staffId);
    if (!row)
        return caller.staffId;
    return row->displayName.value_or(row->username);
}

// Builds a query with a single equality condition. `field` must be the key of a field of `kind`,
// since it is looked up there and not passed on as raw text.
RecordQuery taskWhere(const RecordKind &kind, const char *field, const QString &value)
{
    RecordQuery query;
    query.conditions.push_back({kind.field(QLatin1String(field)), FilterOp::Equal, {value}});
    return query;
}

// Plain pointers are enough here because the values come from string literals, which last as long
// as the program.
struct SampleChecklist
{
    const char *key;
    const char *sector;
    const char *name;
    std::vector<const char *> items;
};

// Built once on first use, so iterators and references into the list stay valid. A sample's `key`
// is what a client sends to create from it, and it is stored with the new checklist as
// "source_sample_key"; renaming a key would break the link to checklists made earlier.
const std::vector<SampleChecklist> &taskSamples()
{
    static const std::vector<SampleChecklist> samples = {
        {"care_medication_round",
         "care",
         "Medication round",
         {"Check the medication administration record before starting", "Confirm the person's identity",
          "Give medication as prescribed and record each dose", "Record any refused or missed dose with the reason",
          "Store medication securely afterwards"}},
        {"care_shift_handover",
         "care",
         "End of shift handover",
         {"Update each person's daily notes", "Report any incidents or concerns to the next shift",
          "Check call bells and sensors are working", "Hand over keys and the medication cabinet key"}},
        {"hospitality_room_turnover",
         "hospitality",
         "Room turnover",
         {"Strip and remake the bed", "Clean the bathroom and replace towels", "Restock amenities", "Vacuum and dust",
          "Check for damage or lost property"}},
        {"security_patrol",
         "security",
         "Site patrol",
         {"Check all external doors and windows are secure", "Check fire exits are clear",
          "Walk the perimeter and note anything unusual", "Record the patrol time in the log"}},
        {"security_opening",
         "security",
         "Site opening",
         {"Disarm the alarm and record the time", "Check for signs of forced entry", "Switch on lighting and CCTV",
          "Open the site to staff"}},
        {"cleaning_washroom",
         "cleaning",
         "Washroom clean",
         {"Clean and disinfect toilets and urinals", "Clean sinks, taps and mirrors", "Refill soap, paper and towels",
          "Mop the floor and put out a wet floor sign", "Sign the washroom check sheet"}},
    };
    return samples;
}

} // namespace

// "source_sample_key" is marked as written by the server, which is why fromSample stores it in a
// second step and does not pass it to create with the name and items.
const RecordKind &checklistTemplateKind()
{
    static const RecordKind kind{
        .table = "checklist_templates",
        .notFound = "Checklist not found.",
        .fields = {{.key = "name", .type = FieldType::Text, .required = true, .nullable = false, .maxLength = 200},
                   {.key = "items", .type = FieldType::List, .nullable = false, .fallback = "[]"},
                   {.key = "source_sample_key", .type = FieldType::Text, .write = FieldWrite::Server},
                   RecordField::stamp("created_at")},
        .check = taskCheckTemplate,
    };
    return kind;
}

// The table alone allows a null interval, since just the custom frequency needs one;
// taskCheckTaskTemplate decides that. "schedule_from" and "past_schedules" are filled by
// keepNextDue and taken out of the answers by withNextDue.
const RecordKind &taskTemplateKind()
{
    static const RecordKind kind{
        .table = "task_templates",
        .notFound = "Task not found.",
        .fields = {{.key = "name", .type = FieldType::Text, .required = true, .nullable = false, .maxLength = 200},
                   {.key = "items", .type = FieldType::List, .nullable = false, .fallback = "[]"},
                   {.key = "frequency", .type = FieldType::Text, .required = true, .nullable = false, .maxLength = 20},
                   {.key = "custom_interval_days", .type = FieldType::Integer, .least = 1, .most = 3660},
                   {.key = "anchor_date", .type = FieldType::Date, .required = true, .nullable = false},
                   RecordField::stamp("created_at"),
                   // After an edit of the schedule: the due date it restarts from, and the schedules before
                   // it ({"anchor_date", "frequency", "custom_interval_days", "until"}), oldest first.
                   {.key = "schedule_from", .type = FieldType::Date, .write = FieldWrite::Server, .since = 2},
                   {.key = "past_schedules", .type = FieldType::List, .write = FieldWrite::Server, .since = 2}},
        .check = taskCheckTaskTemplate,
    };
    return kind;
}

// The fields can be set on creation and not afterwards, in line with the routes, which offer list,
// create and delete. Shift pattern and client are each optional here; writeAssignment enforces
// that at least one of them is given.
const RecordKind &checklistAssignmentKind()
{
    static const RecordKind kind{
        .table = "checklist_assignments",
        .notFound = "Assignment not found.",
        .fields =
            {{.key = "checklist_template_id",
              .type = FieldType::Text,
              .required = true,
              .nullable = false,
              .write = FieldWrite::CreateOnly,
              .maxLength = 100},
             {.key = "shift_pattern_id", .type = FieldType::Text, .write = FieldWrite::CreateOnly, .maxLength = 100},
             {.key = "site_id", .type = FieldType::Text, .write = FieldWrite::CreateOnly, .maxLength = 100}},
        .filters = {{"checklist_template_id", "checklist_template_id"}},
    };
    return kind;
}

// taskOccurrences reads the template and client of these rows and ignores the shift pattern. A
// task assigned by shift pattern alone therefore appears as one occurrence per due date, without a
// client.
const RecordKind &taskAssignmentKind()
{
    static const RecordKind kind{
        .table = "task_assignments",
        .notFound = "Assignment not found.",
        .fields =
            {{.key = "task_template_id",
              .type = FieldType::Text,
              .required = true,
              .nullable = false,
              .write = FieldWrite::CreateOnly,
              .maxLength = 100},
             {.key = "shift_pattern_id", .type = FieldType::Text, .write = FieldWrite::CreateOnly, .maxLength = 100},
             {.key = "site_id", .type = FieldType::Text, .write = FieldWrite::CreateOnly, .maxLength = 100}},
        .filters = {{"task_template_id", "task_template_id"}},
    };
    return kind;
}

// Holds its own copy of the checklist's name, the shift's times and the item texts with their
// ticks. That copy is what lets a closed completion keep its content when the template is edited
// later.
const RecordKind &checklistCompletionKind()
{
    static const RecordKind kind{
        .table = "checklist_completions",
        .notFound = "Checklist completion not found.",
        .fields = {{.key = "shift_id", .type = FieldType::Text, .required = true},
                   {.key = "staff_id", .type = FieldType::Text, .required = true},
                   {.key = "checklist_template_id", .type = FieldType::Text, .required = true},
                   {.key = "checklist_name", .type = FieldType::Text, .required = true},
                   {.key = "shift_starts_at", .type = FieldType::Instant, .required = true},
                   {.key = "shift_ends_at", .type = FieldType::Instant, .required = true},
                   {.key = "site_id", .type = FieldType::Text},
                   {.key = "site_name", .type = FieldType::Text},
                   {.key = "staff_name", .type = FieldType::Text},
                   {.key = "items", .type = FieldType::List, .nullable = false, .fallback = "[]"},
                   {.key = "submitted_at", .type = FieldType::Instant},
                   {.key = "submitted_by_name", .type = FieldType::Text},
                   {.key = "auto_submitted", .type = FieldType::Flag, .nullable = false, .fallback = "false"},
                   {.key = "reopened_at", .type = FieldType::Instant}},
        .filters = {{"checklist_template_id", "checklist_template_id"}},
        .order = {{"shift_starts_at", true}},
    };
    return kind;
}

// A row exists once an occurrence has been ticked or reopened, or in other words once there is
// something to remember; an untouched occurrence has none. "ticks" is a list of flags matched by
// position to the task's items, or to "item_texts" once that is set.
const RecordKind &taskOccurrenceStateKind()
{
    static const RecordKind kind{
        .table = "task_occurrence_states",
        .notFound = "Task occurrence not found.",
        .fields = {{.key = "occurrence_id", .type = FieldType::Text, .required = true, .maxLength = 400},
                   {.key = "task_template_id", .type = FieldType::Text, .required = true},
                   {.key = "ticks", .type = FieldType::List, .nullable = false, .fallback = "[]"},
                   {.key = "completed_at", .type = FieldType::Instant},
                   {.key = "submitted_at", .type = FieldType::Instant},
                   {.key = "submitted_by_name", .type = FieldType::Text},
                   {.key = "auto_submitted", .type = FieldType::Flag, .nullable = false, .fallback = "false"},
                   {.key = "reopened_at", .type = FieldType::Instant},
                   // The item texts a closed occurrence was worked against, kept when the task's items change.
                   {.key = "item_texts", .type = FieldType::List, .write = FieldWrite::Server, .since = 2}},
        .filters = {{"occurrence_id", "occurrence_id"}, {"task_template_id", "task_template_id"}},
    };
    return kind;
}

// One row per reopening. The "previous_" fields keep the closing time and name that the reopening
// wipes from the record itself. For tasks "record_id" is the composite occurrence id, hence the
// same 400 limit as in the state rows.
const RecordKind &recordReopenKind()
{
    static const RecordKind kind{
        .table = "record_reopens",
        .notFound = "Not found.",
        .fields = {{.key = "record_type", .type = FieldType::Text, .required = true},
                   {.key = "record_id", .type = FieldType::Text, .required = true, .maxLength = 400},
                   {.key = "occurred_at", .type = FieldType::Instant, .required = true},
                   {.key = "reason", .type = FieldType::Text, .required = true},
                   {.key = "reopened_by", .type = FieldType::Text},
                   {.key = "reopened_by_name", .type = FieldType::Text},
                   {.key = "previous_submitted_at", .type = FieldType::Instant},
                   {.key = "previous_submitted_by_name", .type = FieldType::Text}},
        .filters = {{"record_type", "record_type"}, {"record_id", "record_id"}},
        .order = {{"occurred_at", true}},
        .paged = true,
        .maxPageSize = 100,
    };
    return kind;
}

// Takes midnight at the end of the UK day, converts it to UTC and then adds two real hours. Due
// 2025-07-10 gives 01:00 UTC on 11 July, and due 2025-01-10 gives 02:00 UTC on 11 January. Adding
// the hours after the conversion keeps the grace at two full hours on nights when the clocks
// change.
QDateTime taskAutoSubmitAt(const QDate &dueDay)
{
    return ukWallClockToUtc(UkWallClock::at(dueDay.addDays(1), QTime(0, 0))).addSecs(2 * 3600);
}

namespace {

// When an open record closes on its own: two hours after its time, or after the UK day of a reopening.
QDateTime taskCloseAt(const QDateTime &due, const RotaJson &state)
{
    // `due` must already include the two hours' grace. The later of the two times wins, so a
    // reopening can put the closing off but not bring it forward: a task due on 10 July and
    // reopened on 15 July at 14:00 UK time closes at 01:00 UTC on 16 July. A stamp that cannot be
    // parsed leaves `due` as it is.
    QDateTime at = due;
    if (memberOr(state, "reopened_at").is_string())
        if (const auto reopened = wire::parseIsoDateTime(textOf(state, "reopened_at")))
            at = std::max(at, taskAutoSubmitAt(ukWallClockOf(*reopened).date()));
    return at;
}

} // namespace

// Produces one row per template, due date and client, and lays the saved state over it where there
// is one. It reads no database and takes the clock as `now`, so the result depends on the
// arguments alone. reopenOccurrence relies on this to rebuild a single occurrence exactly as the
// list shows it.
RotaJson taskOccurrences(const RotaJson &templates, const RotaJson &assignments, const RotaJson &states,
                         const QHash<QString, QString> &sites, const QDate &from, const QDate &to, const QDateTime &now,
                         bool *truncated)
{
    // Holds pointers into `states`, which is neither copied nor changed while the rows are built.
    QHash<QString, const RotaJson *> stateById;
    for (const RotaJson &s : states)
        stateById.insert(textOf(s, "occurrence_id"), &s);
    const QDate today = ukWallClockOf(now).date();
    struct Row
    {
        QDate due;
        qsizetype order;
        RotaJson json;
    };
    std::vector<Row> rows;
    for (const RotaJson &t : templates) {
        const QString templateId = textOf(t, "id");
        // Each client counts once, so two assignments of the same task to the same client under
        // different shift patterns still give one occurrence. Without this check both would yield
        // the same occurrence id.
        QStringList siteIds;
        for (const RotaJson &a : assignments)
            if (textOf(a, "task_template_id") == templateId && memberOr(a, "site_id").is_string()
                && !siteIds.contains(textOf(a, "site_id")))
                siteIds << textOf(a, "site_id");
        // With no client named by an assignment, or no assignment at all, the task still gets one
        // occurrence per due date. The null string stands for "no client" and leaves the last part
        // of the id empty.
        if (siteIds.isEmpty())
            siteIds << QString();
        for (const QDate &due : taskDueDates(t, from, to)) {
            for (const QString &siteId : siteIds) {
                const TaskOccurrenceKey key{templateId, due, siteId};
                const RotaJson *state = stateById.value(key.id(), nullptr);
                // Once an occurrence has its own "item_texts", those are shown in place of the
                // template's present items, so old ticks stay beside the texts they were given
                // for. taskRetickedState writes them when the items of a closed occurrence change.
                const RotaJson &items =
                    state && memberOr(*state, "item_texts").is_array() ? (*state)["item_texts"] : memberOr(t, "items");
                RotaJson itemRows = RotaJson::array();
                qint64 ticked = 0;
                for (size_t i = 0; i < items.size(); ++i) {
                    // Ticks are matched by position, and a missing, short or malformed list counts
                    // as unticked: ticks [true] against three items gives one of three.
                    const RotaJson *ticks = state ? &memberOr(*state, "ticks") : nullptr;
                    const bool on = ticks && ticks->is_array() && i < ticks->size() && (*ticks)[i].is_boolean()
                                    && (*ticks)[i].get<bool>();
                    ticked += on ? 1 : 0;
                    itemRows.push_back(RotaJson{{"index", i}, {"text", items[i]}, {"ticked", on}});
                }
                // A task without items cannot count as complete; otherwise 0 of 0 would pass as
                // completed.
                const bool complete = !items.empty() && ticked == qint64(items.size());
                // The status follows from ticks and due date, not from submission. A task due
                // yesterday that closed on its own with 2 of 3 items ticked is still "overdue",
                // and a task due today is "pending" until the UK day has ended.
                const char *status = complete ? "completed" : (due < today ? "overdue" : "pending");
                RotaJson submittedAt = state ? taskOptInstant(memberOr(*state, "submitted_at")) : RotaJson();
                bool autoSubmitted = state && memberOr(*state, "auto_submitted").is_boolean()
                                     && memberOr(*state, "auto_submitted").get<bool>();
                // Past the closing time an open occurrence is reported as submitted at that very
                // moment, not at the time of reading, so repeated reads give the same stamp.
                // Nothing is saved. A stored submission takes precedence and keeps its own time
                // and name.
                const QDateTime closeAt = taskCloseAt(taskAutoSubmitAt(due), state ? *state : RotaJson());
                if (submittedAt.is_null() && now >= closeAt) {
                    submittedAt = taskInstant(closeAt);
                    autoSubmitted = true;
                }
                RotaJson row = RotaJson::object();
                row["id"] = key.id().toStdString();
                row["task_template_id"] = templateId.toStdString();
                row["task_name"] = memberOr(t, "name");
                // Midnight in UK time expressed in UTC, so in summer the instant falls on the day
                // before: due 2025-07-10 becomes 23:00 UTC on 9 July. The calendar date itself is
                // in the id.
                row["due_at"] = taskInstant(ukWallClockToUtc(UkWallClock::at(due, QTime(0, 0))));
                row["total_items"] = items.size();
                row["ticked_items"] = ticked;
                row["status"] = status;
                row["site_id"] = siteId.isEmpty() ? RotaJson() : RotaJson(siteId.toStdString());
                row["site_name"] = siteId.isEmpty() || !sites.contains(siteId)
                                       ? RotaJson()
                                       : RotaJson(sites.value(siteId).toStdString());
                row["completed_at"] = state ? taskOptInstant(memberOr(*state, "completed_at")) : RotaJson();
                row["submitted_at"] = submittedAt;
                // An automatic submission has nobody behind it, so the name is null even if the
                // state row still carries one.
                row["submitted_by_name"] = state && !autoSubmitted ? memberOr(*state, "submitted_by_name") : RotaJson();
                row["auto_submitted"] = autoSubmitted;
                row["items"] = std::move(itemRows);
                rows.push_back({due, qsizetype(rows.size()), std::move(row)});
            }
        }
    }
    // Newest due date first. The sort is stable, so rows of the same day keep the order of the
    // templates and, within a template, of its clients. Sorting before the cap also means that it
    // is the oldest due dates that get cut.
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.due > b.due; });
    // Taken from the full number of rows before the cut: 500 rows give false, 501 give true.
    // Callers that do not need it pass a null pointer.
    if (truncated)
        *truncated = rows.size() > size_t(taskMaxOccurrences);
    RotaJson out = RotaJson::array();
    for (size_t i = 0; i < rows.size() && i < size_t(taskMaxOccurrences); ++i)
        out.push_back(std::move(rows[i].json));
    return out;
}

// Replaces the saved ticks with the whole list given; it does not merge, so `ticks` must cover all
// items in their present order. Here just the form of the id is checked, so the caller has to
// settle beforehand that the occurrence exists and is still open. An id that does not parse throws
// std::invalid_argument, not a RotaRefusal.
void taskTickOccurrence(RotaServer &server, const StaffCaller &caller, const QString &occurrenceId,
                        const std::vector<bool> &ticks, bool submit, const QString &submittedByName)
{
    const auto key = TaskOccurrenceKey::parse(occurrenceId);
    if (!key)
        throw std::invalid_argument("not an occurrence id");
    const RecordKind &kind = taskOccurrenceStateKind();
    RecordStore store(server.store().database(), kind);
    RotaJson tickList = RotaJson::array();
    for (bool t : ticks)
        tickList.push_back(t);
    RotaJson values{{"ticks", tickList}};
    if (submit) {
        values["submitted_at"] = rotaNowText().toStdString();
        values["submitted_by_name"] = submittedByName.toStdString();
        values["auto_submitted"] = false;
    }
    // std::all_of is true for an empty list, so the second test is needed to keep an occurrence
    // without ticks from being marked completed.
    if (std::all_of(ticks.begin(), ticks.end(), [](bool t) { return t; }) && !ticks.empty())
        values["completed_at"] = rotaNowText().toStdString();
    const RotaJson existing = store.list(caller.orgUid, taskWhere(kind, "occurrence_id", occurrenceId));
    if (!existing.empty()) {
        store.set(caller.orgUid, textOf(existing[0], "id"), values);
        return;
    }
    // The first tick creates the row. The template id is taken out of the occurrence id, and
    // clearChangedTicks and deleteTemplate later find the row by it, so the two fields have to
    // agree.
    const RotaJson created = store.create(caller, RotaJson{{"occurrence_id", occurrenceId.toStdString()},
                                                           {"task_template_id", key->templateId.toStdString()}});
    store.set(caller.orgUid, textOf(created, "id"), values);
}

// Returns the id of the stored row. Its fields come from `completion` as given, so the caller
// supplies the copied checklist name, shift times and items.
QString taskRecordCompletion(RotaServer &server, const StaffCaller &caller, const RotaJson &completion)
{
    return QString::fromStdString(RecordStore(server.store().database(), checklistCompletionKind())
                                      .create(caller, completion)["id"]
                                      .get<std::string>());
}

// A static object because the route handlers keep a pointer to it for as long as the server
// answers requests. `reticked` differs between the families since a completion stores whole items,
// while a task state stores bare flags.
const CareTemplateFamily &checklistFamily()
{
    static const CareTemplateFamily family{
        .base = "/admin/checklists",
        .templates = checklistTemplateKind(),
        .assignments = checklistAssignmentKind(),
        .records = checklistCompletionKind(),
        .templateKey = "checklist_template_id",
        .assignmentName = "the checklist assignment",
        .routeKind = &checklistTemplateKind(),
        .reticked = taskRetickedCompletion,
        .scheduled = false,
    };
    return family;
}

// `scheduled` is what makes the shared handlers add the next due date to answers and keep the
// schedule history on an edit.
const CareTemplateFamily &taskFamily()
{
    static const CareTemplateFamily family{
        .base = "/admin/tasks",
        .templates = taskTemplateKind(),
        .assignments = taskAssignmentKind(),
        .records = taskOccurrenceStateKind(),
        .templateKey = "task_template_id",
        .assignmentName = "the task assignment",
        // Task templates carry rules a made-up record does not pass, so their routes name no kind.
        .routeKind = nullptr,
        .reticked = taskRetickedState,
        .scheduled = true,
    };
    return family;
}

// Runs the same registrations for both families, then adds the routes that belong to one of them.
// The lambdas copy the `family` pointer, as the loop variable is gone by the time a request
// arrives. Creating an assignment has its own handler because it has to check other records first.
// Reopening asks for Access::Admin, while the other routes here ask for a session.
void TaskRoutes::addRoutes(RouteTable &routes)
{
    for (const CareTemplateFamily *family : {&checklistFamily(), &taskFamily()}) {
        const QString base = QString::fromLatin1(family->base);
        m_server.registerKind(family->templates);
        routes.add("GET", base + QStringLiteral("/templates"), Access::Session,
                   [this, family](const RotaCall &call) { return listTemplates(call, *family); });
        routes.add("POST", base + QStringLiteral("/templates"), Access::Session,
                   [this, family](const RotaCall &call) { return createTemplate(call, *family); });
        routes.add(
            "PATCH", base + QStringLiteral("/templates/{templateId}"), Access::Session,
            [this, family](const RotaCall &call) { return patchTemplate(call, *family); }, family->routeKind);
        routes.add(
            "DELETE", base + QStringLiteral("/templates/{templateId}"), Access::Session,
            [this, family](const RotaCall &call) { return deleteTemplate(call, *family); }, family->routeKind);
        addRecordRoutes(routes, m_server, family->assignments, base + QStringLiteral("/assignments"), "assignmentId",
                        Access::Session, List | Delete);
        routes.add("POST", base + QStringLiteral("/assignments"), Access::Session,
                   [this, family](const RotaCall &call) { return createAssignment(call, *family); });
    }
    m_server.registerKind(checklistCompletionKind());
    m_server.registerKind(taskOccurrenceStateKind());
    m_server.registerKind(recordReopenKind());
    routes.add("GET", QStringLiteral("/admin/checklists/samples"), Access::Session, this, &TaskRoutes::samples);
    routes.add("POST", QStringLiteral("/admin/checklists/templates/from-sample"), Access::Session, this,
               &TaskRoutes::fromSample);
    routes.add("GET", QStringLiteral("/admin/checklists/completions"), Access::Session, this, &TaskRoutes::completions);
    routes.add("GET", QStringLiteral("/admin/tasks/occurrences"), Access::Session, this, &TaskRoutes::occurrences);
    routes.add("POST", QStringLiteral("/admin/checklists/completions/{completionId}/reopen"), Access::Admin, this,
               &TaskRoutes::reopenCompletion, &checklistCompletionKind());
    // The path carries a composite occurrence id and not the id of a stored row, which may not
    // exist yet, so no record kind is named as it is for completions.
    routes.add("POST", QStringLiteral("/admin/tasks/occurrences/{occurrenceId}/reopen"), Access::Admin, this,
               &TaskRoutes::reopenOccurrence);
    routes.add("GET", QStringLiteral("/admin/record-reopens"), Access::Session, this, &TaskRoutes::reopens);
}

// Works on a copy and computes the date afresh for each answer, counted from today's UK date.
// "next_due_at" is null when the schedule yields no further date. The two server fields are erased
// after taskNextDue has been given the full record.
RotaJson TaskRoutes::withNextDue(const RotaJson &t) const
{
    RotaJson out = t;
    const auto next = taskNextDue(t, ukWallClockOf(rotaNow()).date());
    out["next_due_at"] =
        next ? RotaJson(taskInstant(ukWallClockToUtc(UkWallClock::at(*next, QTime(0, 0))))) : RotaJson();
    out.erase("schedule_from"); // the schedule's own bookkeeping stays on the server
    out.erase("past_schedules");
    return out;
}

RotaJson TaskRoutes::templateOut(const CareTemplateFamily &family, const RotaJson &record) const
{
    return family.scheduled ? withNextDue(record) : record;
}

HttpResponse TaskRoutes::listTemplates(const RotaCall &call, const CareTemplateFamily &family)
{
    const RotaJson list = RecordStore(m_server.store().database(), family.templates).list(call.caller.orgUid);
    if (!family.scheduled)
        return HttpResponse::json(200, list);
    RotaJson out = RotaJson::array();
    for (const RotaJson &t : list)
        out.push_back(withNextDue(t));
    return HttpResponse::json(200, out);
}

HttpResponse TaskRoutes::createTemplate(const RotaCall &call, const CareTemplateFamily &family)
{
    const RotaJson record =
        RecordStore(m_server.store().database(), family.templates).create(call.caller, jsonObjectBody(call.request));
    return HttpResponse::json(201, templateOut(family, record));
}

namespace {

// Which positions of `was` still hold the same text in `now`.
std::vector<bool> taskKeptPositions(const RotaJson &was, const RotaJson &now)
{
    std::vector<bool> kept;
    for (size_t i = 0; was.is_array() && i < was.size(); ++i)
        kept.push_back(now.is_array() && i < now.size() && now[i] == was[i]);
    return kept;
}

} // namespace

// Reads the old record, patches it, then adjusts the schedule history and the ticks in one
// transaction, since both adjustments need the old and the new version. If the template is not
// found the lambda returns early, `record` stays empty and the 404 is thrown after the
// transaction.
HttpResponse TaskRoutes::patchTemplate(const RotaCall &call, const CareTemplateFamily &family)
{
    const RecordKind &kind = family.templates;
    const QString id = call.param("templateId");
    const QString &org = call.caller.orgUid;
    SqlDatabase &db = m_server.store().database();
    RecordStore store(db, kind);
    const RotaJson body = jsonObjectBody(call.request);
    std::optional<RotaJson> record;
    db.transaction([&] {
        const auto before = store.get(org, id);
        if (!before)
            return;
        record = store.patch(call.caller, id, body);
        if (!record)
            return;
        // keepNextDue also updates `*record`, so the answer built below computes the next due date
        // from the schedule as it was just stored.
        if (family.scheduled && !taskSameSchedule(*before, *record))
            keepNextDue(org, id, *before, *record);
        clearChangedTicks(org, id, family, memberOr(*before, "items"), memberOr(*record, "items"));
    });
    if (!record)
        throw RotaRefusal(404, QString::fromUtf8(kind.notFound));
    return HttpResponse::json(200, templateOut(family, *record));
}

// Answers what to change in one state row after the task's items were edited: null for nothing,
// the old texts for a closed occurrence, or a new tick list for an open one. It writes nothing
// itself; clearChangedTicks stores the result.
RotaJson taskRetickedState(const RotaJson &state, const RotaJson &oldItems, const RotaJson &items, const QDateTime &now)
{
    const auto key = TaskOccurrenceKey::parse(textOf(state, "occurrence_id"));
    if (!key || memberOr(state, "item_texts").is_array() || oldItems == items)
        return RotaJson(); // already held to the texts it was closed with, or nothing moved
    if (memberOr(state, "submitted_at").is_string() || now >= taskCloseAt(taskAutoSubmitAt(key->due), state))
        return RotaJson{{"item_texts", oldItems}}; // closed: what was ticked stays, against its own texts
    const std::vector<bool> kept = taskKeptPositions(oldItems, items);
    const RotaJson &was = memberOr(state, "ticks");
    RotaJson ticks = RotaJson::array();
    // A tick survives where the text at its position is unchanged. Items [A, B, C] with ticks
    // [true, true, false], changed to [A, X, C], give [true, false, false]. The new list always
    // has the length of the new items.
    for (size_t i = 0; items.is_array() && i < items.size(); ++i)
        ticks.push_back(i < kept.size() && kept[i] && was.is_array() && i < was.size() && was[i] == true);
    RotaJson values{{"ticks", ticks}};
    // An added or reworded item leaves something unticked, so the completion time is withdrawn. An
    // empty list is tested separately, because std::all_of would accept it.
    if (ticks.empty() || !std::all_of(ticks.begin(), ticks.end(), [](const RotaJson &v) { return v == true; }))
        values["completed_at"] = nullptr;
    return values;
}

// The counterpart of taskRetickedState for checklists. A completion already carries its texts, so
// a closed one needs no change, and one whose shift end cannot be read is left alone because its
// closing time is unknown.
RotaJson taskRetickedCompletion(const RotaJson &completion, const RotaJson &oldItems, const RotaJson &items,
                                const QDateTime &now)
{
    const auto ends = wire::parseIsoDateTime(textOf(completion, "shift_ends_at"));
    if (oldItems == items || memberOr(completion, "submitted_at").is_string() || !ends
        || now >= taskCloseAt(ends->addSecs(2 * 3600), completion))
        return RotaJson(); // a closed checklist keeps its own copy of what was worked through
    const std::vector<bool> kept = taskKeptPositions(oldItems, items);
    const RotaJson &was = memberOr(completion, "items");
    RotaJson out = RotaJson::array();
    for (size_t i = 0; items.is_array() && i < items.size(); ++i) {
        const bool keep = i < kept.size() && kept[i] && was.is_array() && i < was.size() && was[i].is_object();
        // An unchanged item is carried over whole, with the time it was ticked; a new or reworded
        // one starts unticked. Whether it changed is judged from the template's old and new items,
        // and the completion's own row is taken by the same index.
        out.push_back(keep ? was[i] : RotaJson{{"text", items[i]}, {"ticked", false}, {"ticked_at", nullptr}});
    }
    return RotaJson{{"items", out}};
}

// Must run inside patchTemplate's transaction, after the patch. An empty result from
// taskRescheduled means there is no history to keep. Otherwise the result has to hold both keys,
// as they are read from a const object below.
void TaskRoutes::keepNextDue(const QString &org, const QString &id, const RotaJson &before, RotaJson &after)
{
    const RotaJson values = taskRescheduled(before, ukWallClockOf(rotaNow()).date());
    if (values.empty())
        return;
    RecordStore(m_server.store().database(), taskTemplateKind()).set(org, id, values);
    after["schedule_from"] = values["schedule_from"];
    after["past_schedules"] = values["past_schedules"];
}

// Passes each saved record of the template to the family's `reticked` function and stores what it
// returns. `now` is read once, so all rows are judged open or closed at the same moment.
void TaskRoutes::clearChangedTicks(const QString &org, const QString &id, const CareTemplateFamily &family,
                                   const RotaJson &oldItems, const RotaJson &items)
{
    if (oldItems == items)
        return;
    SqlDatabase &db = m_server.store().database();
    const QDateTime now = rotaNow();
    const RecordKind &kind = family.records;
    RecordStore store(db, kind);
    for (const RotaJson &row : store.list(org, taskWhere(kind, family.templateKey, id))) {
        const RotaJson values = family.reticked(row, oldItems, items, now);
        // JSON null is the agreed sign for "leave this row as it is", so only an object is
        // written.
        if (values.is_object())
            store.set(org, textOf(row, "id"), values);
    }
}

// Removes the template first, so an unknown id ends the transaction with nothing else touched.
// Dependants are then found by the family's template key and removed one by one. Rows in the
// reopening log are not among them and remain.
HttpResponse TaskRoutes::deleteTemplate(const RotaCall &call, const CareTemplateFamily &family)
{
    const RecordKind &kind = family.templates;
    const QString id = call.param("templateId");
    const QString &org = call.caller.orgUid;
    SqlDatabase &db = m_server.store().database();
    bool found = false;
    // A deleted template takes its assignments and what staff recorded against it.
    db.transaction([&] {
        found = RecordStore(db, kind).remove(org, id);
        if (!found)
            return;
        const std::pair<const RecordKind *, const char *> dependants[] = {
            {&family.assignments, family.templateKey},
            {&family.records, family.templateKey},
        };
        for (const auto &[dependant, field] : dependants) {
            RecordStore store(db, *dependant);
            for (const RotaJson &row : store.list(org, taskWhere(*dependant, field, id)))
                store.remove(org, textOf(row, "id"));
        }
    });
    if (!found)
        throw RotaRefusal(404, QString::fromUtf8(kind.notFound));
    return HttpResponse::empty(204);
}

// The body is parsed before the write begins. The look-ups, the insert and the test for a repeat
// are all handed to checkedWrite as one callback.
HttpResponse TaskRoutes::createAssignment(const RotaCall &call, const CareTemplateFamily &family)
{
    const RotaJson body = jsonObjectBody(call.request);
    SqlDatabase &db = m_server.store().database();
    return RecordStore::checkedWrite(db, [&] { return writeAssignment(call, body, family); });
}

HttpResponse TaskRoutes::writeAssignment(const RotaCall &call, const RotaJson &body, const CareTemplateFamily &family)
{
    const char *templateKey = family.templateKey;
    // Looks up the template just when a text was sent. An absent or wrongly typed value goes on to
    // create, where the field table's own rules apply; the same holds for the client and shift
    // pattern below.
    if (const auto it = body.find(templateKey); it != body.end() && it->is_string())
        careRequireRecord(m_server, family.templates, call.caller.orgUid,
                          QString::fromStdString(it->get<std::string>()), templateKey);
    // An assignment names a shift pattern, a client, or both.
    if (memberOr(body, "shift_pattern_id").is_null() && memberOr(body, "site_id").is_null())
        careRefuseField("shift_pattern_id", QStringLiteral("Choose a shift type, a client, or both."));
    if (const auto it = body.find("site_id"); it != body.end() && it->is_string())
        careRequireClient(m_server, call.caller.orgUid, QString::fromStdString(it->get<std::string>()), "site_id");
    if (const auto it = body.find("shift_pattern_id"); it != body.end() && it->is_string())
        careRequireShiftPattern(m_server, call.caller.orgUid, QString::fromStdString(it->get<std::string>()),
                                "shift_pattern_id");
    // The same template on the same shift type and client twice would put its items on a shift twice.
    RecordStore store(m_server.store().database(), family.assignments);
    // The repeat test compares the stored row `made` with the others, so it comes after the
    // create. A refusal therefore concerns a row that is already written, which is why this method
    // is to be run through createAssignment and not called on its own.
    const RotaJson made = store.create(call.caller, body);
    store.refuseRepeat(call.caller.orgUid, made, {templateKey, "shift_pattern_id", "site_id"}, family.assignmentName);
    return HttpResponse::json(201, made);
}

// Takes nothing from the call, so the answer is the same for all organisations. The sector goes
// along with each sample for the client to choose by.
HttpResponse TaskRoutes::samples(const RotaCall &)
{
    RotaJson out = RotaJson::array();
    for (const SampleChecklist &s : taskSamples()) {
        RotaJson items = RotaJson::array();
        for (const char *item : s.items)
            items.push_back(item);
        out.push_back(RotaJson{{"key", s.key}, {"sector", s.sector}, {"name", s.name}, {"items", items}});
    }
    return HttpResponse::json(200, out);
}

HttpResponse TaskRoutes::fromSample(const RotaCall &call)
{
    const RotaJson body = jsonObjectBody(call.request);
    const QString key = optText(body, "sample_key").value_or(QString());
    const auto sample = std::find_if(taskSamples().begin(), taskSamples().end(),
                                     [&](const SampleChecklist &s) { return key == QLatin1String(s.key); });
    // A missing "sample_key" becomes an empty text and ends up here too. The refusal has to leave
    // the method, as `sample` would otherwise be dereferenced at the end of the list.
    if (sample == taskSamples().end())
        careRefuseField("sample_key", QStringLiteral("No sample checklist \"%1\".").arg(key));
    RotaJson items = RotaJson::array();
    for (const char *item : sample->items)
        items.push_back(item);
    RecordStore store(m_server.store().database(), checklistTemplateKind());
    RotaJson record = store.create(call.caller, RotaJson{{"name", sample->name}, {"items", items}});
    // The key goes in by a separate set because the field is reserved for the server. `record` was
    // read before that, so it is updated by hand to make the answer match the stored row.
    store.set(call.caller.orgUid, textOf(record, "id"), RotaJson{{"source_sample_key", sample->key}});
    record["source_sample_key"] = sample->key;
    return HttpResponse::json(201, record);
}

namespace {

// Reads both dates from the query and refuses a range that is malformed, reversed or too long
// before any rows are fetched. A single day, with both dates equal, is allowed.
std::pair<QDate, QDate> taskRange(const RotaCall &call)
{
    const auto read = [&](const char *key) {
        const QString text = call.request.queryValue(QLatin1String(key));
        const QDate d = QDate::fromString(text, Qt::ISODate);
        // The length test is needed beside isValid, since Qt's ISO parser can accept a text that
        // goes on after the ten characters of the date.
        if (!d.isValid() || text.size() != 10)
            throw RotaRefusal(400, QStringLiteral("\"%1\" must be a date (yyyy-MM-dd).").arg(QLatin1String(key)));
        return d;
    };
    const QDate from = read("from_date");
    const QDate to = read("to_date");
    if (to < from)
        throw RotaRefusal(400, QStringLiteral("The end date must be on or after the start date."));
    if (from.daysTo(to) > taskMaxRangeDays)
        throw RotaRefusal(400, QStringLiteral("Choose a range of %1 days or fewer.").arg(taskMaxRangeDays));
    return {from, to};
}

} // namespace

HttpResponse TaskRoutes::completions(const RotaCall &call)
{
    const auto [from, to] = taskRange(call);
    const bool incompleteOnly = call.request.queryValue(QStringLiteral("incomplete_only")) == QLatin1String("true");
    const QDateTime now = rotaNow();
    RotaJson out = RotaJson::array();
    // Takes a copy of each row, which is then reshaped for the answer; the changes made below stay
    // out of the database.
    for (RotaJson row : RecordStore(m_server.store().database(), checklistCompletionKind()).list(call.caller.orgUid)) {
        const auto starts = wire::parseIsoDateTime(textOf(row, "shift_starts_at"));
        const auto ends = wire::parseIsoDateTime(textOf(row, "shift_ends_at"));
        if (!starts || !ends)
            continue;
        // A shift belongs to the UK day on which it starts: one that starts at 23:30 UTC on 9 July
        // counts as 10 July. Both ends of the range are included.
        const QDate day = ukWallClockOf(*starts).date();
        if (day < from || day > to)
            continue;
        qint64 ticked = 0;
        RotaJson items = RotaJson::array();
        // Entries that are not objects are dropped, and the index is counted on the rebuilt list,
        // so it runs from 0 without gaps. The stored list is replaced after the loop, as doing so
        // earlier would pull it from under the iteration.
        for (const RotaJson &item : row["items"]) {
            if (!item.is_object())
                continue;
            const bool on = memberOr(item, "ticked").is_boolean() && item["ticked"].get<bool>();
            ticked += on ? 1 : 0;
            items.push_back(RotaJson{{"index", items.size()},
                                     {"text", memberOr(item, "text")},
                                     {"ticked", on},
                                     {"ticked_at", taskOptInstant(memberOr(item, "ticked_at"))}});
        }
        row["items"] = items;
        const bool complete = !row["items"].empty() && ticked == qint64(row["items"].size());
        // Filtered before the row is added, so complete checklists do not use up places in the
        // capped answer.
        if (incompleteOnly && complete)
            continue;
        // Open two hours after the shift ends (or after the UK day of a reopening): closed on its own.
        const QDateTime closeAt = taskCloseAt(ends->addSecs(2 * 3600), row);
        // As with tasks, the closing is derived for the answer and not stored. A shift that ended
        // at 20:00 UTC and was not submitted shows 22:00 UTC as its submission time from that
        // moment on.
        if (row["submitted_at"].is_null() && now >= closeAt) {
            row["submitted_at"] = taskInstant(closeAt);
            row["auto_submitted"] = true;
        }
        row["total_items"] = row["items"].size();
        row["ticked_items"] = ticked;
        row["complete"] = complete;
        // Finds the latest tick by comparing the stamps as text. That matches the order in time as
        // long as they share one fixed-width UTC form. It stays null when nothing was ticked with
        // a time.
        RotaJson last;
        for (const RotaJson &item : row["items"])
            if (item.is_object() && item.contains("ticked_at") && item["ticked_at"].is_string()
                && (last.is_null() || item["ticked_at"].get<std::string>() > last.get<std::string>()))
                last = item["ticked_at"];
        row["last_ticked_at"] = last;
        out.push_back(std::move(row));
        if (out.size() >= size_t(taskMaxOccurrences))
            break;
    }
    return HttpResponse::json(200, out);
}

// Loads the organisation's templates, assignments and states and leaves the combining to
// taskOccurrences. The client names are gathered first into a map, so each row finds its name
// without a query of its own.
HttpResponse TaskRoutes::occurrences(const RotaCall &call)
{
    const auto [from, to] = taskRange(call);
    const QString status = call.request.queryValue(QStringLiteral("status"));
    SqlDatabase &db = m_server.store().database();
    const QString &org = call.caller.orgUid;
    QHash<QString, QString> sites;
    for (const RotaJson &c : PeopleStore(db).listClients(org))
        sites.insert(QString::fromStdString(c.value("id", std::string())),
                     QString::fromStdString(c.value("name", std::string())));
    RotaJson all =
        taskOccurrences(RecordStore(db, taskTemplateKind()).list(org), RecordStore(db, taskAssignmentKind()).list(org),
                        RecordStore(db, taskOccurrenceStateKind()).list(org), sites, from, to, rotaNow());
    if (status.isEmpty())
        return HttpResponse::json(200, all);
    RotaJson out = RotaJson::array();
    // Compares with the status texts that taskOccurrences sets: "completed", "overdue" or
    // "pending". Another value is not refused; it gives an empty list.
    for (RotaJson &row : all)
        if (row["status"] == status.toStdString())
            out.push_back(std::move(row));
    return HttpResponse::json(200, out);
}

namespace {

// The text is trimmed before both tests, so a reason of blanks counts as none and surrounding
// spaces do not count towards the limit. Both reopening handlers call this after finding their
// record, so an unknown id answers 404 whatever the body holds.
QString taskReason(const RotaCall &call)
{
    const RotaJson body = jsonObjectBody(call.request);
    const QString reason = optText(body, "reason").value_or(QString()).trimmed();
    if (reason.isEmpty())
        careRefuseField("reason", QStringLiteral("A reason is required to reopen a record."));
    if (reason.size() > 2000)
        careRefuseField("reason", QStringLiteral("The reason must be at most 2000 characters."));
    return reason;
}

} // namespace

// Writes the log row and returns the body of the answer, with the same time in both. It opens no
// transaction; the callers run it in the one that clears the submission, so a reopening is not
// stored without its log entry.
RotaJson TaskRoutes::reopenEntry(const StaffCaller &caller, const char *recordType, const QString &recordId,
                                 const QString &reason, const RotaJson &previousAt, const RotaJson &previousBy)
{
    const QString now = rotaNowText();
    RecordStore(m_server.store().database(), recordReopenKind())
        .create(caller, RotaJson{{"record_type", recordType},
                                 {"record_id", recordId.toStdString()},
                                 {"occurred_at", now.toStdString()},
                                 {"reason", reason.toStdString()},
                                 {"reopened_by", caller.staffId.toStdString()},
                                 {"reopened_by_name", taskNameOfStaff(m_server, caller).toStdString()},
                                 {"previous_submitted_at", previousAt},
                                 {"previous_submitted_by_name", previousBy}});
    return RotaJson{
        {"record_type", recordType}, {"record_id", recordId.toStdString()}, {"reopened_at", now.toStdString()}};
}

HttpResponse TaskRoutes::reopenCompletion(const RotaCall &call)
{
    const QString id = call.param("completionId");
    SqlDatabase &db = m_server.store().database();
    RecordStore store(db, checklistCompletionKind());
    const auto row = store.get(call.caller.orgUid, id);
    if (!row)
        throw RotaRefusal(404, QStringLiteral("Checklist completion not found."));
    const QString reason = taskReason(call);
    RotaJson previousAt = (*row)["submitted_at"];
    RotaJson previousBy = (*row)["submitted_by_name"];
    const auto ends = wire::parseIsoDateTime(textOf(*row, "shift_ends_at"));
    // A checklist that closed by lapse of time has no stored submission, so its closing time is
    // worked out here as completions() does. Without this step, a checklist shown as submitted
    // would be refused as still open. The name is null, since nobody submitted it.
    if (previousAt.is_null() && ends) {
        const QDateTime closeAt = taskCloseAt(ends->addSecs(2 * 3600), *row);
        if (rotaNow() >= closeAt)
            previousAt = taskInstant(closeAt), previousBy = nullptr;
    }
    if (previousAt.is_null())
        throw RotaRefusal(409, QStringLiteral("Only a submitted checklist can be reopened."));
    RotaJson result;
    db.transaction([&] {
        // "reopened_at" is what really opens the record: it moves the closing time to two hours
        // after the end of the UK day of reopening. With the submission cleared alone, an old
        // checklist would count as closed again on the next read.
        store.set(call.caller.orgUid, id,
                  RotaJson{{"submitted_at", nullptr},
                           {"submitted_by_name", nullptr},
                           {"auto_submitted", false},
                           {"reopened_at", rotaNowText().toStdString()}});
        result = reopenEntry(call.caller, "checklist_completion", id, reason, previousAt, previousBy);
    });
    return HttpResponse::json(200, result);
}

HttpResponse TaskRoutes::reopenOccurrence(const RotaCall &call)
{
    const QString id = call.param("occurrenceId");
    const QString &org = call.caller.orgUid;
    SqlDatabase &db = m_server.store().database();
    const auto key = TaskOccurrenceKey::parse(id);
    const auto notFound = [] { return RotaRefusal(404, QStringLiteral("Task occurrence not found.")); };
    if (!key)
        throw notFound();
    const auto t = RecordStore(db, taskTemplateKind()).get(org, key->templateId);
    if (!t)
        throw notFound();
    RotaJson assignments = RotaJson::array();
    for (const RotaJson &a : RecordStore(db, taskAssignmentKind())
                                 .list(org, taskWhere(taskAssignmentKind(), "task_template_id", key->templateId)))
        assignments.push_back(a);
    const RecordKind &stateKind = taskOccurrenceStateKind();
    RecordStore states(db, stateKind);
    // May be empty: an occurrence that nobody ticked closes on its own without ever having had a
    // state row.
    const RotaJson stateRows = states.list(org, taskWhere(stateKind, "occurrence_id", id));
    // Rebuilds the occurrence for its one due day. This proves that the id is real, meaning that
    // the schedule yields that date and the client is assigned, and it gives the submission time
    // even when the closing was automatic. Client names are not needed here, so an empty map is
    // passed.
    const RotaJson one =
        taskOccurrences(RotaJson::array({*t}), assignments, stateRows, {}, key->due, key->due, rotaNow());
    const auto it =
        std::find_if(one.begin(), one.end(), [&](const RotaJson &o) { return o["id"] == id.toStdString(); });
    if (it == one.end())
        throw notFound();
    const QString reason = taskReason(call);
    if ((*it)["submitted_at"].is_null())
        throw RotaRefusal(409, QStringLiteral("Only a submitted task can be reopened."));
    RotaJson result;
    db.transaction([&] {
        QString stateId;
        // Reuses the state row where there is one, so earlier ticks are kept. Otherwise a row is
        // created to hold "reopened_at", without which the occurrence would still count as closed.
        if (!stateRows.empty())
            stateId = textOf(stateRows[0], "id");
        else
            stateId = textOf(states.create(call.caller, RotaJson{{"occurrence_id", id.toStdString()},
                                                                 {"task_template_id", key->templateId.toStdString()}}),
                             "id");
        states.set(org, stateId,
                   RotaJson{{"submitted_at", nullptr},
                            {"submitted_by_name", nullptr},
                            {"auto_submitted", false},
                            {"reopened_at", rotaNowText().toStdString()}});
        // The earlier time and name come from the rebuilt occurrence and not from the state row,
        // so an automatic closing is logged with its derived time and a null name.
        result =
            reopenEntry(call.caller, "task_occurrence", id, reason, (*it)["submitted_at"], (*it)["submitted_by_name"]);
    });
    return HttpResponse::json(200, result);
}

// The query takes its filters and paging from the request, within what the kind allows, so one
// record's history can be asked for by type and id. The staff id is removed from each row and the
// stored name stays.
HttpResponse TaskRoutes::reopens(const RotaCall &call)
{
    const RecordKind &kind = recordReopenKind();
    RotaJson out = RotaJson::array();
    for (RotaJson row : RecordStore(m_server.store().database(), kind)
                            .list(call.caller.orgUid, RecordQuery::fromRequest(kind, call.request))) {
        row.erase("reopened_by");
        out.push_back(std::move(row));
    }
    return HttpResponse::json(200, out);
}

} // namespace backend::rota
