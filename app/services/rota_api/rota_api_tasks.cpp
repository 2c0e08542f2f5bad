/*
 * Runs the admin operations on note types, checklists, tasks and reopened records. An operation
 * builds its path or JSON body, awaits the matching client() verb, then checks the shape of the
 * answer before fromJson makes records of it. Checklists and tasks run in parallel and share the
 * helpers for bodies, date ranges, reopen reasons and list reading. The two stream functions wrap
 * the template list calls for repeated polling. Operations take their arguments by value because a
 * coroutine keeps such copies across a suspension, whereas a reference could outlive what it
 * refers to.
 */
#include "app/services/rota_api/rota_api_tasks.h"

#include "app/models/care_notes/care_note_records.h"
#include "app/models/record_error.h"
#include "app/models/care_notes/sample_checklist_model.h"
#include "app/models/care_notes/task_checklist_models.h"
#include "app/services/rota_api/rota_api_argument_error.h"
#include "app/services/rota_api/rota_api_exceptions.h"

#include <QUrl>
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_support.h"

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <stdexcept>

using namespace Qt::StringLiterals;

RotaApiTasks &RotaApiTasks::instance()
{
    // Built on first use without a core of its own, so it works over the process-wide service.
    static RotaApiTasks api;
    return api;
}

namespace {

using TasksJson = nlohmann::ordered_json;

// Reads a whole list answer or none of it: one element that is not an object throws and drops the
// rows already read. The guard word appears in both errors, so a log shows which list was at
// fault.
template<typename T>
QList<T> tasksReadList(const TasksJson &answer, const QString &guard)
{
    QList<T> out;
    for (const TasksJson &element : rotaapi::asJsonArray(answer, guard)) {
        if (!element.is_object())
            throw RecordTypeError(QString(), guard + u": expected an object"_s);
        out << T::fromJson(element);
    }
    return out;
}

TasksJson tasksTextArray(const QStringList &texts)
{
    // Starts as an explicit array because a default Json is null: with no texts the body must
    // carry [] and not null.
    TasksJson out = TasksJson::array();
    for (const QString &t : texts)
        out.push_back(t.toStdString());
    return out;
}

// Returns the reason without surrounding white space, so " late entry " is sent as "late entry". A
// blank one throws while the body is still being built, before any request goes out; the caller
// sees it on awaiting the reopen task.
QString tasksRequireReason(const QString &reason)
{
    const QString trimmed = reason.trimmed();
    if (trimmed.isEmpty())
        throw RotaApiArgumentError(u"reason"_s, u"A reason is required to reopen a record."_s, reason);
    return trimmed;
}

// The one body for both creating and updating a task template, so a field added here reaches both
// requests.
TasksJson tasksTemplateBody(const QString &name, const QStringList &items, const QString &frequency,
                            const QDate &anchor, std::optional<qint64> days)
{
    TasksJson body = TasksJson::object();
    body["name"] = name.toStdString();
    body["items"] = tasksTextArray(items);
    body["frequency"] = frequency.toStdString();
    body["anchor_date"] = rotaapi::formatDate(anchor).toStdString();
    // Without an interval the key is left out altogether; it is not sent as null.
    if (days)
        body["custom_interval_days"] = *days;
    return body;
}

// Checklist and task assignments differ only in the name of the template key. The pattern comes
// before the site here, while the public functions take the site first; both are optional texts,
// so swapped arguments would still compile.
TasksJson tasksAssignmentBody(const char *templateKey, const QString &templateId, const std::optional<QString> &pattern,
                              const std::optional<QString> &site)
{
    TasksJson body = TasksJson::object();
    body[templateKey] = templateId.toStdString();
    if (pattern)
        body["shift_pattern_id"] = pattern->toStdString();
    if (site)
        body["site_id"] = site->toStdString();
    return body;
}

// Only the calendar dates are sent, each as its QDateTime shows it, and the times of day are
// dropped: 1 March 22:00 goes out as 1 March. The text has no leading "?" or "&", which the
// caller's path supplies, and digits and hyphens need no encoding.
QString tasksRange(const QDateTime &from, const QDateTime &to)
{
    return u"from_date="_s + rotaapi::formatDate(from.date()) + u"&to_date="_s + rotaapi::formatDate(to.date());
}

} // namespace

// Does not use tasksReadList, because NoteTypeOption::fromJson may give nothing. Such an element
// is skipped and the rest of the list is kept.
QCoro::Task<QList<NoteTypeOption>> RotaApiTasks::getNoteTypes()
{
    const Json answer = co_await client().get(u"/admin/note-types?all=true"_s);
    QList<NoteTypeOption> out;
    for (const Json &element : rotaapi::asJsonArray(answer, u"note types"_s))
        if (auto option = NoteTypeOption::fromJson(element))
            out << *option;
    co_return out;
}

// The key travels in the body, not in the path. A label or description that is not given is left
// out of the body, while the fields and the active flag go with every save, so a caller must pass
// the complete field list.
QCoro::Task<NoteTypeOption> RotaApiTasks::upsertNoteType(QString key, std::optional<QString> label,
                                                         std::optional<QString> description,
                                                         QList<NoteTypeField> fields, bool isActive)
{
    Json body = Json::object();
    body["key"] = key.toStdString();
    if (label)
        body["label"] = label->toStdString();
    if (description)
        body["description"] = description->toStdString();
    Json fieldList = Json::array();
    for (const NoteTypeField &f : std::as_const(fields))
        fieldList.push_back(f.toJson());
    body["fields"] = std::move(fieldList);
    body["is_active"] = isActive;
    const Json answer = co_await client().post(u"/admin/note-types"_s, std::move(body));
    const auto option = NoteTypeOption::fromJson(rotaapi::asJsonObject(answer, u"save note type"_s));
    // The list read skips an entry like this, but here the caller is owed one record, so an empty
    // result is an error.
    if (!option)
        throw RotaApiStateError(u"The broker returned a note type with no key."_s);
    co_return *option;
}

QCoro::Task<QList<ChecklistTemplateModel>> RotaApiTasks::getChecklistTemplates()
{
    const Json answer = co_await client().get(u"/admin/checklists/templates"_s);
    co_return tasksReadList<ChecklistTemplateModel>(answer, u"checklist templates"_s);
}

// Each poll calls getChecklistTemplates afresh, and the second function tells the stream whether
// two lists are equal. The fetch captures this object, which must therefore outlive the stream.
// The timers come from the core, so an object built over another core polls with that core's
// timers.
std::unique_ptr<PollStream<QList<ChecklistTemplateModel>>> RotaApiTasks::streamChecklistTemplates()
{
    return std::make_unique<PollStream<QList<ChecklistTemplateModel>>>(
        [this] { return getChecklistTemplates(); },
        [](const QList<ChecklistTemplateModel> &a, const QList<ChecklistTemplateModel> &b) { return a == b; },
        PollStream<QList<ChecklistTemplateModel>>::defaultInterval, core().streamTimers());
}

QCoro::Task<ChecklistTemplateModel> RotaApiTasks::createChecklistTemplate(QString name, QStringList items)
{
    // nlohmann reads a braced list of pairs that each begin with a text as an object, here with
    // the members "name" and "items".
    Json body{{"name", name.toStdString()}, {"items", tasksTextArray(items)}};
    const Json answer = co_await client().post(u"/admin/checklists/templates"_s, std::move(body));
    co_return ChecklistTemplateModel::fromJson(rotaapi::asJsonObject(answer, u"create checklist"_s));
}

QCoro::Task<ChecklistTemplateModel> RotaApiTasks::updateChecklistTemplate(QString templateId, QString name,
                                                                          QStringList items)
{
    // Both members are sent on every update, so a caller who changes only the name must still pass
    // the current items.
    Json body{{"name", name.toStdString()}, {"items", tasksTextArray(items)}};
    // The id is encoded as one segment: "a/b" becomes "a%2Fb" and cannot lead to a different
    // route.
    const Json answer =
        co_await client().patch(u"/admin/checklists/templates/"_s + rotaapi::pathSegment(templateId), std::move(body));
    co_return ChecklistTemplateModel::fromJson(rotaapi::asJsonObject(answer, u"update checklist"_s));
}

QCoro::Task<void> RotaApiTasks::deleteChecklistTemplate(QString templateId)
{
    co_await client().deleteResource(u"/admin/checklists/templates/"_s + rotaapi::pathSegment(templateId));
}

QCoro::Task<QList<SampleChecklistModel>> RotaApiTasks::getSampleChecklists()
{
    const Json answer = co_await client().get(u"/admin/checklists/samples"_s);
    co_return tasksReadList<SampleChecklistModel>(answer, u"checklist samples"_s);
}

QCoro::Task<ChecklistTemplateModel> RotaApiTasks::createChecklistTemplateFromSample(QString sampleKey)
{
    // The doubled braces matter: one pair inside a list makes an object, while single braces would
    // make a two-element array.
    Json body{{"sample_key", sampleKey.toStdString()}};
    const Json answer = co_await client().post(u"/admin/checklists/templates/from-sample"_s, std::move(body));
    co_return ChecklistTemplateModel::fromJson(rotaapi::asJsonObject(answer, u"copy sample checklist"_s));
}

QCoro::Task<QList<ChecklistAssignmentModel>> RotaApiTasks::getChecklistAssignments()
{
    const Json answer = co_await client().get(u"/admin/checklists/assignments"_s);
    co_return tasksReadList<ChecklistAssignmentModel>(answer, u"checklist assignments"_s);
}

// The parameter order differs from createTaskAssignment, which takes the pattern before the
// template. Since a plain text converts to an optional one, the compiler does not catch every
// mix-up.
QCoro::Task<ChecklistAssignmentModel> RotaApiTasks::createChecklistAssignment(std::optional<QString> siteId,
                                                                              QString templateId,
                                                                              std::optional<QString> shiftPatternId)
{
    Json body = tasksAssignmentBody("checklist_template_id", templateId, shiftPatternId, siteId);
    const Json answer = co_await client().post(u"/admin/checklists/assignments"_s, std::move(body));
    co_return ChecklistAssignmentModel::fromJson(rotaapi::asJsonObject(answer, u"assign checklist"_s));
}

QCoro::Task<void> RotaApiTasks::deleteChecklistAssignment(QString assignmentId)
{
    co_await client().deleteResource(u"/admin/checklists/assignments/"_s + rotaapi::pathSegment(assignmentId));
}

// The range goes out as given; validateChecklistCompletionRange is a separate call for the caller
// to make beforehand. When incompleteOnly is false the filter is left out of the query, not sent
// as false.
QCoro::Task<QList<ChecklistCompletionModel>> RotaApiTasks::getChecklistCompletions(QDateTime from, QDateTime to,
                                                                                   bool incompleteOnly)
{
    const QString path = u"/admin/checklists/completions?"_s + tasksRange(from, to)
                         + (incompleteOnly ? u"&incomplete_only=true"_s : QString());
    const Json answer = co_await client().get(path);
    co_return tasksReadList<ChecklistCompletionModel>(answer, u"checklist completions"_s);
}

QCoro::Task<RecordReopenResult> RotaApiTasks::reopenChecklistCompletion(QString completionId, QString reason)
{
    // The reason is checked here, ahead of the post, so a blank one never reaches the server.
    Json body{{"reason", tasksRequireReason(reason).toStdString()}};
    const Json answer = co_await client().post(
        u"/admin/checklists/completions/"_s + rotaapi::pathSegment(completionId) + u"/reopen"_s, std::move(body));
    co_return RecordReopenResult::fromJson(rotaapi::asJsonObject(answer, u"reopen checklist"_s));
}

QCoro::Task<QList<TaskTemplateModel>> RotaApiTasks::getTaskTemplates()
{
    const Json answer = co_await client().get(u"/admin/tasks/templates"_s);
    co_return tasksReadList<TaskTemplateModel>(answer, u"task templates"_s);
}

// The same polling set-up as streamChecklistTemplates, with the same need for this object to
// outlive the stream.
std::unique_ptr<PollStream<QList<TaskTemplateModel>>> RotaApiTasks::streamTaskTemplates()
{
    return std::make_unique<PollStream<QList<TaskTemplateModel>>>(
        [this] { return getTaskTemplates(); },
        [](const QList<TaskTemplateModel> &a, const QList<TaskTemplateModel> &b) { return a == b; },
        PollStream<QList<TaskTemplateModel>>::defaultInterval, core().streamTimers());
}

QCoro::Task<TaskTemplateModel> RotaApiTasks::createTaskTemplate(QString name, QStringList items, QString frequency,
                                                                QDate anchorDate,
                                                                std::optional<qint64> customIntervalDays)
{
    Json body = tasksTemplateBody(name, items, frequency, anchorDate, customIntervalDays);
    const Json answer = co_await client().post(u"/admin/tasks/templates"_s, std::move(body));
    co_return TaskTemplateModel::fromJson(rotaapi::asJsonObject(answer, u"create task"_s));
}

// Sends the full template as creation does, so unchanged values must be passed again. Leaving out
// customIntervalDays only omits its key; the request carries no explicit instruction to clear an
// interval.
QCoro::Task<TaskTemplateModel> RotaApiTasks::updateTaskTemplate(QString templateId, QString name, QStringList items,
                                                                QString frequency, QDate anchorDate,
                                                                std::optional<qint64> customIntervalDays)
{
    Json body = tasksTemplateBody(name, items, frequency, anchorDate, customIntervalDays);
    const Json answer =
        co_await client().patch(u"/admin/tasks/templates/"_s + rotaapi::pathSegment(templateId), std::move(body));
    co_return TaskTemplateModel::fromJson(rotaapi::asJsonObject(answer, u"update task"_s));
}

QCoro::Task<void> RotaApiTasks::deleteTaskTemplate(QString templateId)
{
    co_await client().deleteResource(u"/admin/tasks/templates/"_s + rotaapi::pathSegment(templateId));
}

QCoro::Task<QList<TaskAssignmentModel>> RotaApiTasks::getTaskAssignments()
{
    const Json answer = co_await client().get(u"/admin/tasks/assignments"_s);
    co_return tasksReadList<TaskAssignmentModel>(answer, u"task assignments"_s);
}

QCoro::Task<TaskAssignmentModel> RotaApiTasks::createTaskAssignment(std::optional<QString> siteId,
                                                                    std::optional<QString> shiftPatternId,
                                                                    QString templateId)
{
    // The helper wants the pattern before the site, the reverse of this function's own order.
    Json body = tasksAssignmentBody("task_template_id", templateId, shiftPatternId, siteId);
    const Json answer = co_await client().post(u"/admin/tasks/assignments"_s, std::move(body));
    co_return TaskAssignmentModel::fromJson(rotaapi::asJsonObject(answer, u"assign task"_s));
}

QCoro::Task<void> RotaApiTasks::deleteTaskAssignment(QString assignmentId)
{
    co_await client().deleteResource(u"/admin/tasks/assignments/"_s + rotaapi::pathSegment(assignmentId));
}

// The status sits between the two dates in the parameter list. Without one, the query has no
// status filter at all.
QCoro::Task<QList<TaskOccurrenceModel>> RotaApiTasks::getTaskOccurrences(QDateTime from, std::optional<QString> status,
                                                                         QDateTime to)
{
    // The status is one of the filter's fixed words; it is still encoded so no text can add a parameter.
    const QString path = u"/admin/tasks/occurrences?"_s + tasksRange(from, to)
                         + (status ? u"&status="_s + QString::fromLatin1(QUrl::toPercentEncoding(*status)) : QString());
    const Json answer = co_await client().get(path);
    co_return tasksReadList<TaskOccurrenceModel>(answer, u"task occurrences"_s);
}

QCoro::Task<RecordReopenResult> RotaApiTasks::reopenTaskOccurrence(QString occurrenceId, QString reason)
{
    Json body{{"reason", tasksRequireReason(reason).toStdString()}};
    const Json answer = co_await client().post(
        u"/admin/tasks/occurrences/"_s + rotaapi::pathSegment(occurrenceId) + u"/reopen"_s, std::move(body));
    co_return RecordReopenResult::fromJson(rotaapi::asJsonObject(answer, u"reopen task"_s));
}

// Asks for at most 100 entries. The id comes before the type here but after it in the query, and
// both are plain texts, so a swapped call would compile and ask for the wrong record.
QCoro::Task<QList<RecordReopenEntry>> RotaApiTasks::fetchRecordReopens(QString recordId, QString recordType)
{
    // queryString starts its text with "?", but this path already has one before the limit, so
    // mid(1) drops it: "?record_type=x&record_id=7" is joined on as "record_type=x&record_id=7".
    const QString path = u"/admin/record-reopens?limit=100&"_s
                         + rotaapi::queryString({{u"record_type"_s, recordType}, {u"record_id"_s, recordId}}).mid(1);
    const Json answer = co_await client().get(path);
    co_return tasksReadList<RecordReopenEntry>(answer, u"reopen history"_s);
}

// Returns the message to show when the range is refused, or nothing when it may be used.
std::optional<QString> RotaApiTasks::validateChecklistCompletionRange(const QDateTime &start, const QDateTime &end)
{
    // The order is checked first because a reversed range has a negative day count, which would
    // pass the 92-day test below.
    if (end < start)
        return u"The end date must be on or after the start date."_s;
    // Calendar days of the local dates, so a range across a clock change is not an hour short.
    const QDate from = start.date();
    const QDate to = end.date();
    // daysTo counts the steps from one date to the other: from 1 January 2023, 3 April gives 92
    // and passes, while 4 April gives 93 and is refused.
    if (from.daysTo(to) > 92)
        return u"Choose a range of 92 days or fewer."_s;
    return std::nullopt;
}
