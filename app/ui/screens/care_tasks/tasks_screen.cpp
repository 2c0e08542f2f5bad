/*
 * Fills in the shared CareTemplateScreen for recurring tasks. careTaskFamily() supplies the texts,
 * the accessors of the task models and the source calls as one table, and TasksScreen overrides
 * the hooks that add a status filter and the contents of both prints. A load passes through
 * queryDated(), which notes the status asked for; datedShown() then makes it the status shown, and
 * datedPrint() names that one. The two are kept apart so that a printed list is labelled with the
 * filter it was read with.
 */
#include "app/ui/screens/care_tasks/tasks_screen.h"

#include "app/services/core/care_tasks/task_checklist_texts.h"
#include "app/services/core/reports/task_checklist_report_rows.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/screens/care_tasks/care_template_screen_impl.h"

#include <QComboBox>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

// Pairs with the extern template declaration in the header, which stops other files from
// instantiating the class themselves. The member definitions come from
// care_template_screen_impl.h, so without this line those files would fail to link.
template class CareTemplateScreen<TaskFamily>;

namespace {

// Pairs of the value sent to the server and the label shown. The first entry has no value, which
// queryDated() turns into "no status filter"; the combo box starts on it because it is added
// first.
const QList<std::pair<QString, QString>> &occurrenceStatuses()
{
    static const QList<std::pair<QString, QString>> statuses = {
        {QString(), u"All statuses"_s},
        {u"pending"_s, u"Pending"_s},
        {u"overdue"_s, u"Overdue"_s},
        {u"completed"_s, u"Completed"_s},
    };
    return statuses;
}

// The table that turns the generic screen into the tasks screen. Its source calls are pointers to
// members of TasksChecklistsSource, so they dispatch virtually and reach whichever source the
// screen was given. It is a static built once and shared by every TasksScreen, so nothing
// belonging to a single screen may be stored in it.
const TaskFamily &careTaskFamily()
{
    static const TaskFamily family{
        .name = u"tasks"_s,
        .datedName = u"occurrences"_s,
        .tabs = {u"Tasks"_s, u"Occurrences"_s},
        .printTips = {u"Print Tasks"_s, u"Print Task Occurrences"_s},
        .templatesNotLoaded = u"Cannot print - the task list has not loaded yet."_s,
        .warningTitle = u"Could not load task assignments"_s,
        .warningText = u"The tasks below are correct, but which shifts they apply to could not be read."_s,
        .column = u"Task"_s,
        .listName = u"taskTemplatesList"_s,
        .listTexts = {.emptyIcon = u"checklist"_s,
                      .emptyTitle = u"No tasks yet."_s,
                      .emptyMessage = u"Staff see a task on their own shift once it becomes due, and tick it off as "
                                      u"they work."_s,
                      .errorTitle = u"Couldn't load your task templates. This will retry on its own once the "
                                    u"connection recovers."_s},
        .cardIcon = u"refresh"_s,
        .cardTips = {u"Edit task"_s, u"Delete task"_s},
        .newText = u"New Task"_s,
        .newName = u"newTask"_s,
        .nobodyText = u"Nobody sees this task yet — assign it to a shift type or a client."_s,
        .assignIntro = u"Staff only see this task on shifts matching BOTH filters below. Leave one as \"Any\"/\"All\" "
                       u"to match every value for it."_s,
        .assignPrefix = u"This will apply to: "_s,
        .assignHint = u"Choose a shift type, a client, or both — this cannot apply to every shift at once."_s,
        .deleteTitle = u"Delete task?"_s,
        .deleteText = u"This deletes \"%1\", removes it from every shift it is assigned to, and clears every "
                      u"occurrence and any items staff have already ticked against it. This cannot be undone."_s,
        .templateIdOf = &TaskAssignmentModel::taskTemplateId,
        .cardSubtitle = [](const TaskTemplateModel &t, qint64 assignments) -> QString {
            // The due day goes on a line of its own below the shared subtitle, which is why the
            // text starts with a line break.
            return taskCardSubtitle(t, assignments) + u"\nNext due: "_s + taskDayText(taskDueDay(t.nextDueAt));
        },
        .chip = nullptr,
        .dialog = [](std::optional<TaskTemplateModel> task, TasksChecklistsSource &source, QWidget *parent)
            -> QDialog * { return new TaskTemplateDialog(std::move(task), source, source.today(), parent); },
        .templates = &TasksChecklistsSource::getTaskTemplates,
        .assignments = &TasksChecklistsSource::getTaskAssignments,
        .createAssignment = &TasksChecklistsSource::createTaskAssignment,
        .deleteAssignment = &TasksChecklistsSource::deleteTaskAssignment,
        .deleteTemplate = &TasksChecklistsSource::deleteTaskTemplate,
        .bannerText = u"Showing the most recent 500 task occurrences in this date range only. Older ones in the "
                      u"selected dates are not listed here — narrow the date range, or filter by status, to see "
                      u"them."_s,
        .datedColumn = u"Task"_s,
        .datedListName = u"taskOccurrencesList"_s,
        .datedTexts = {.emptyIcon = u"event_available"_s, .emptyTitle = u"No tasks were due in these dates."_s},
        .loadFailed = u"Could not load task occurrences. Please try again."_s,
        .rangeDaysAhead = 92,
        .datedKey = [](const TaskOccurrenceModel &o) { return o.id; },
        .datedId = [](const TaskOccurrenceModel &o) { return std::optional<QString>(o.id); },
        .datedTitle = [](const TaskOccurrenceModel &o) { return o.taskName; },
        .datedSubtitle = taskOccurrenceSubtitle,
        .datedIcon =
            [](const TaskOccurrenceModel &o) {
                // Completion is tested first, so an occurrence that counts as both complete and
                // overdue gets the tick and not the error icon. One that is neither gets the
                // clock.
                return o.isComplete() ? u"check_circle"_s : o.isOverdue() ? u"error"_s : u"schedule"_s;
            },
        .datedTone =
            [](const TaskOccurrenceModel &o) {
                // Must test in the same order as the icon above, or a tick could appear in the
                // error colour.
                return o.isComplete() ? u"primary"_s : o.isOverdue() ? u"error"_s : u"subdued"_s;
            },
        .detail =
            [](const TaskOccurrenceModel &o, bool mayReopen) {
                // The third field of each row stays empty, because only the text and the ticked
                // state are taken from a task item.
                QList<caretasks::TickRow> items;
                for (const TaskOccurrenceItemModel &item : o.items)
                    items.append({item.text, item.ticked, QString()});
                // Reopening needs both a submission time and the caller's permission: with
                // mayReopen true but no submittedAt, canReopen is still false. The occurrence id
                // is part of both keys, so two occurrences never share one.
                return caretasks::RecordDetail{
                    .title = o.taskName,
                    .subtitle = taskOccurrenceSubtitle(o),
                    .submittedAt = o.submittedAt,
                    .autoSubmitted = o.autoSubmitted,
                    .keyStem = u"occurrence-reopen-"_s + o.id,
                    .historyKey = u"occurrence-reopen-history-"_s + o.id,
                    .canReopen = o.submittedAt.has_value() && mayReopen,
                    .hasHistory = true,
                    .items = items,
                };
            },
        .reopenContext = taskOccurrenceSubtitle,
        .historyType = u"task_occurrence"_s,
        .reopen = &TasksChecklistsSource::reopenTaskOccurrence,
    };
    return family;
}

} // namespace

// build() runs here and not in the base constructor, because virtual calls made while the base is
// being constructed would not reach the overrides of this class, such as buildFilter().
TasksScreen::TasksScreen(TasksChecklistsSource &source, QWidget *parent)
    : CareTemplateScreen(careTaskFamily(), source, u"tasksScreen"_s, parent)
{
    build();
}

TasksScreen::~TasksScreen() = default;

QCoro::Task<void> TasksScreen::loadOccurrences()
{
    return loadDated();
}

QCoro::Task<void> TasksScreen::reopenOccurrence(TaskOccurrenceModel occurrence)
{
    return reopenDated(std::move(occurrence));
}

// Creates the status combo box that queryDated() and datedLoading() use without a null check, so
// it has to exist before the first load.
QWidget *TasksScreen::buildFilter(QWidget *page)
{
    m_status = new QComboBox(page);
    m_status->setObjectName(u"occurrencesStatus"_s);
    for (const auto &[value, label] : occurrenceStatuses())
        m_status->addItem(label, value);
    // Connected only after the items are added: the first addItem() moves the current index from
    // -1 to 0 and emits this signal, which would start a load while the page is still being built.
    connect(m_status, &QComboBox::currentIndexChanged, this, [this] { loadDated(); });
    return m_status;
}

// Records the chosen status before asking, so that datedShown() can later tell which filter the
// list came from. Choosing "Overdue" asks with "overdue"; "All statuses" has an empty value and
// asks with std::nullopt.
QCoro::Task<QList<TaskOccurrenceModel>> TasksScreen::queryDated(std::pair<QDate, QDate> range)
{
    const QString chosen = m_status->currentData().toString();
    m_askedStatus = chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen);
    return source().getTaskOccurrences(range.first, range.second, m_askedStatus);
}

// Promotes the status asked for to the status shown. Until this runs the two can differ: with a
// "pending" list on screen and "overdue" being loaded, m_shownStatus still says "pending", which
// matches what the user sees.
void TasksScreen::datedShown(bool)
{
    m_shownStatus = m_askedStatus;
}

// Locking the filter during a load keeps the user from starting another one from it, which would
// overwrite m_askedStatus while the first is still under way.
void TasksScreen::datedLoading(bool loading)
{
    m_status->setEnabled(!loading);
}

// Only a count of exactly one takes the singular, so an empty list reads "0 recurring tasks". The
// file name carries today's date, since templates have no date range.
void TasksScreen::templatesPrint(const QList<TaskTemplateModel> &list, PdfReportRequest &request, QString &fileName)
{
    request.title = u"Tasks"_s;
    request.subtitle = QString::number(list.size()) + (list.size() == 1 ? u" recurring task"_s : u" recurring tasks"_s);
    request.headers = {u"#"_s, u"Item"_s};
    // The section builder gets the number of assignments through a callback, as the templates do
    // not carry it; the screen looks it up by template id.
    request.sections = buildTaskTemplateSections([this](const TaskTemplateModel &t) { return assignmentCount(t.id); },
                                                 taskFrequencyLabel, list);
    request.emptyMessage = u"No tasks yet."_s;
    fileName = u"tasks-"_s + source().today().toString(Qt::ISODate) + u".pdf"_s;
}

// Takes the range from shownRange() and the status from m_shownStatus, so the heading describes
// the printed list and not a filter still being loaded. The file name holds only the first day, so
// two ranges that start on the same day get the same name.
void TasksScreen::datedPrint(const QList<TaskOccurrenceModel> &list, PdfReportRequest &request, QString &fileName)
{
    const auto [from, to] = shownRange();
    request.title = u"Task Occurrences"_s;
    request.subtitle = taskDayText(from) + u" - "_s + taskDayText(to) + u" · "_s + QString::number(list.size())
                       + (list.size() == 1 ? u" occurrence"_s : u" occurrences"_s);
    // Adds the stored value and not the label of the combo box, so the subtitle ends in "overdue
    // only" in lower case. Without a filter nothing is added.
    if (m_shownStatus)
        request.subtitle += u" · "_s + *m_shownStatus + u" only"_s;
    request.headers = {u"Ticked"_s, u"Item"_s};
    request.sections = buildTaskOccurrenceSections(list);
    request.emptyMessage = u"No tasks were due in these dates."_s;
    fileName = u"task-occurrences-"_s + from.toString(Qt::ISODate) + u".pdf"_s;
}
