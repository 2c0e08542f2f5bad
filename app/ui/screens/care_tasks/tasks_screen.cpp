#include "app/ui/screens/care_tasks/tasks_screen.h"

#include "app/models/organization_model.h"
#include "app/services/rota_api/rota_api_error_texts.h"
#include "app/services/core/care_tasks/task_checklist_texts.h"
#include "app/services/core/reports/task_checklist_report_rows.h"
#include "app/services/live/live_sources.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/poll_stream.h"
#include "app/services/rota_api/rota_api_tasks.h"
#include "app/ui/screens/care_tasks/care_task_dialogs.h"
#include "app/ui/screens/care_tasks/care_task_pieces.h"
#include "app/ui/screens/care_tasks/tasks_checklists_source.h"
#include "app/ui/screens/care_tasks/template_assignments.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/confirm_dialog.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/divider_line.h"
#include "app/ui/widgets/record_list_pane.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/ui/widgets/tile_row_delegate.h"

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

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

} // namespace

TasksScreen::TasksScreen(TasksChecklistsSource &source, QWidget *parent)
    : QWidget(parent)
    , m_source(source)
    , m_tabs(new QTabBar(this))
    , m_pages(new QStackedWidget(this))
    , m_print(new QToolButton(this))
{
    setObjectName(u"tasksScreen"_s);
    m_range = defaultFortnight(m_source.today());
    m_shownRange = m_range;
    m_stream = std::make_unique<PollStream<QList<TaskTemplateModel>>>(
        [this] { return m_source.getTaskTemplates(); },
        [](const QList<TaskTemplateModel> &a, const QList<TaskTemplateModel> &b) { return a == b; });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *top = new QHBoxLayout();
    top->setContentsMargins(16, 4, 16, 0);
    top->addStretch(1);
    m_print->setObjectName(u"tasksPrint"_s);
    m_print->setIcon(ShellIcons::icon(u"print"_s, ShellTheme::current().text));
    m_print->setAutoRaise(true);
    connect(m_print, &QToolButton::clicked, this, [this] { printReport(); });
    top->addWidget(m_print);
    layout->addLayout(top);
    m_tabs->setObjectName(u"tasksTabs"_s);
    m_tabs->addTab(u"Tasks"_s);
    m_tabs->addTab(u"Occurrences"_s);
    m_tabs->setExpanding(false);
    layout->addWidget(m_tabs);
    m_pages->addWidget(buildTemplatesPage());
    m_pages->addWidget(buildOccurrencesPage());
    layout->addWidget(m_pages, 1);
    connect(m_tabs, &QTabBar::currentChanged, this, &TasksScreen::onTabChanged);
    onTabChanged(0);
    reloadAssignments();
}

TasksScreen::~TasksScreen() = default;

// --- templates -------------------------------------------------------------------------------------

QWidget *TasksScreen::buildTemplatesPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 8, 16, 12);
    m_assignmentsWarning = caretasks::warningCard(
        u"tasksAssignmentsWarning"_s, u"Could not load task assignments"_s,
        u"The tasks below are correct, but which shifts they apply to could not be read."_s,
        [this] { reloadAssignments(); }, page);
    layout->addWidget(m_assignmentsWarning);
    m_templates = new RecordListPane<TaskTemplateModel>(
        [](const TaskTemplateModel &t) { return t.id; },
        {{u"Task"_s, [](const TaskTemplateModel &t) { return QVariant(t.name); }}},
        {.objectName = u"taskTemplatesList"_s,
         .texts = {.emptyIcon = u"checklist"_s,
                   .emptyTitle = u"No tasks yet."_s,
                   .emptyMessage = u"Staff see a task on their own shift once it becomes due, and tick it off as they "
                                   u"work."_s,
                   .errorTitle = u"Couldn't load your task templates. This will retry on its own once the connection "
                                 u"recovers."_s},
         .cards = true},
        page);
    auto *model = m_templates->model();
    model->setRoleData(TileRoles::subtitle, [this](const TaskTemplateModel &t) {
        return QVariant(taskCardSubtitle(t, assignmentCount(t.id)) + u"\nNext due: "_s
                        + taskDayText(taskDueDay(t.nextDueAt)));
    });
    model->setRoleData(TileRoles::icon, [](const TaskTemplateModel &) { return QVariant(u"refresh"_s); });
    model->setRoleData(TileRoles::buttons, [](const TaskTemplateModel &) {
        return QVariant(QStringList{u"edit"_s, u"delete"_s});
    });
    model->setRoleData(TileRoles::buttonTips, [](const TaskTemplateModel &) {
        return QVariant(QStringList{u"Edit task"_s, u"Delete task"_s});
    });
    model->setRoleData(TileRoles::selected,
                       [this](const TaskTemplateModel &t) { return QVariant(m_openTemplate == t.id); });
    if (auto *tiles = qobject_cast<TileRowDelegate *>(m_templates->list()->itemDelegate()))
        connect(tiles, &TileRowDelegate::buttonClicked, this, [this](const QModelIndex &index, int button) {
            const auto task = m_templates->recordAt(m_templates->proxy()->mapToSource(index).row());
            if (!task)
                return;
            if (button == 0)
                showTemplateDialog(*task);
            else
                confirmDeleteTemplate(*task);
        });
    connect(m_templates, &RecordListPaneBase::backToList, this, [this] {
        m_openTemplate.reset();
        caretasks::repaintRows(m_templates->model());
    });
    connect(m_templates, &RecordListPaneBase::rowClicked, this, [this](int row) {
        if (const auto task = m_templates->recordAt(row))
            openTemplate(task->id);
    });
    layout->addWidget(m_templates, 1);
    auto *actions = new QHBoxLayout();
    actions->addStretch(1);
    m_newTask = new QPushButton(ShellIcons::icon(u"add"_s, ShellTheme::current().text), u"New Task"_s, page);
    m_newTask->setObjectName(u"newTask"_s);
    m_newTask->setProperty("variant", u"filled"_s);
    connect(m_newTask, &QPushButton::clicked, this, [this] { showTemplateDialog(std::nullopt); });
    actions->addWidget(m_newTask);
    layout->addLayout(actions);
    m_assignmentsWarning->hide();
    return page;
}

qint64 TasksScreen::assignmentCount(const QString &templateId) const
{
    return std::count_if(m_assignmentList.begin(), m_assignmentList.end(),
                         [&](const TaskAssignmentModel &a) { return a.taskTemplateId == templateId; });
}

QString TasksScreen::describeAssignment(const TaskAssignmentModel &assignment) const
{
    return caretasks::describeAssignment(m_source, m_targets, assignment.siteId, assignment.shiftPatternId);
}

void TasksScreen::openTemplate(const QString &id)
{
    m_openTemplate = id;
    refreshTemplateDetail();
    caretasks::repaintRows(m_templates->model());
}

void TasksScreen::refreshTemplateDetail()
{
    const auto &rows = m_templates->model()->records();
    const auto it =
        std::find_if(rows.begin(), rows.end(), [&](const TaskTemplateModel &t) { return m_openTemplate == t.id; });
    if (it == rows.end()) {
        m_templates->closeDetail();
        return;
    }
    const TaskTemplateModel task = *it;
    QList<caretasks::AssignmentRow> assignments;
    for (const TaskAssignmentModel &a : m_assignmentList)
        if (a.taskTemplateId == task.id)
            assignments.append({describeAssignment(a), [this, a] { deleteAssignment(a); }});
    m_templates->showDetail(caretasks::templateDetail(
        task.name, task.items, assignments, u"Nobody sees this task yet — assign it to a shift type or a client."_s,
        [this, task] { showAssignDialog(task); }, this));
}

void TasksScreen::onTabChanged(int index)
{
    m_pages->setCurrentIndex(index);
    m_print->setToolTip(index == 0 ? u"Print Tasks"_s : u"Print Task Occurrences"_s);
    m_newTask->setVisible(index == 0);
    // The template stream is listened to only while its tab is shown.
    delete m_templatesLive.data();
    if (index == 0) {
        auto *live = liveFromPoll(*m_stream, m_templates);
        m_templates->load()->follow<QList<TaskTemplateModel>>(live, [this](const QList<TaskTemplateModel> &list) {
            m_lastTemplates = list;
            m_templatesReceived = true;
            m_templates->model()->setRecords(list);
            m_assignmentsWarning->setVisible(m_assignmentsFailed && !list.isEmpty());
            refreshTemplateDetail();
            return !list.isEmpty();
        });
        m_templatesLive = live;
    } else {
        if (!m_occLoaded && !m_occLoading)
            loadOccurrences();
    }
}

QCoro::Task<void> TasksScreen::reloadAssignments()
{
    QPointer<TasksScreen> self(this);
    const quint64 generation = ++m_assignmentGeneration;
    std::optional<QList<TaskAssignmentModel>> list;
    try {
        list = co_await m_source.getTaskAssignments();
    } catch (...) {
    }
    if (!self || generation != m_assignmentGeneration)
        co_return; // a newer reload answers for the list
    m_assignmentsFailed = !list;
    if (list)
        m_assignmentList = *list;
    m_assignmentsWarning->setVisible(m_assignmentsFailed && !m_lastTemplates.isEmpty());
    caretasks::repaintRows(m_templates->model());
    refreshTemplateDetail();
    if (!m_assignmentList.isEmpty() && co_await caretasks::prefetchAssignmentTargets(this, m_source, m_targets) && self)
        refreshTemplateDetail();
}

QCoro::Task<void> TasksScreen::showAssignDialog(TaskTemplateModel task)
{
    QPointer<TasksScreen> self(this);
    const TargetAssignDialog::Options texts{
        .name = task.name,
        .intro = u"Staff only see this task on shifts matching BOTH filters below. Leave one as \"Any\"/\"All\" to "
                 u"match every value for it."_s,
        .prefix = u"This will apply to: "_s,
        .hint = u"Choose a shift type, a client, or both — this cannot apply to every shift at once."_s};
    const bool assigned = co_await caretasks::assignTemplate(this, m_source, m_targets, task.id, texts,
                                                             &TasksChecklistsSource::createTaskAssignment);
    if (assigned && self)
        co_await reloadAssignments();
}

QCoro::Task<void> TasksScreen::deleteAssignment(TaskAssignmentModel assignment)
{
    QPointer<TasksScreen> self(this);
    const bool done =
        co_await caretasks::removeById(this, m_source, &TasksChecklistsSource::deleteTaskAssignment, assignment.id);
    if (done && self)
        co_await reloadAssignments();
}

QCoro::Task<void> TasksScreen::showTemplateDialog(std::optional<TaskTemplateModel> task)
{
    auto *dialog = new TaskTemplateDialog(std::move(task), m_source, m_source.today(), this);
    QPointer<TasksScreen> self(this);
    const int answer = co_await DialogAwait::openAndAwait(dialog);
    // Saved: the list shows it now, not at the next poll.
    if (answer == QDialog::Accepted && self && self->m_stream)
        self->m_stream->pollNow();
}

QCoro::Task<void> TasksScreen::confirmDeleteTemplate(TaskTemplateModel task)
{
    QPointer<TasksScreen> self(this);
    const ConfirmDialogOptions question{
        .title = u"Delete task?"_s,
        .text = u"This deletes \""_s + task.name
                + u"\", removes it from every shift it is assigned to, and clears every occurrence and any items "
                  u"staff have already ticked against it. This cannot be undone."_s,
        .confirmLabel = u"Delete"_s,
        .destructive = true};
    const bool yes = co_await ConfirmDialog::ask(this, question);
    if (!yes || !self)
        co_return;
    const bool done =
        co_await caretasks::removeById(this, m_source, &TasksChecklistsSource::deleteTaskTemplate, task.id);
    if (done && self && self->m_stream)
        self->m_stream->pollNow();
    if (done && self)
        co_await reloadAssignments();
}

// --- occurrences -----------------------------------------------------------------------------------

QWidget *TasksScreen::buildOccurrencesPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 8, 16, 12);
    auto *header = new QHBoxLayout();
    header->setSpacing(16);
    m_rangeButton = new QPushButton(ShellIcons::icon(u"date_range"_s, ShellTheme::current().text), QString(), page);
    m_rangeButton->setObjectName(u"occurrencesRange"_s);
    connect(m_rangeButton, &QPushButton::clicked, this, [this] { pickRange(); });
    header->addWidget(m_rangeButton);
    m_status = new QComboBox(page);
    m_status->setObjectName(u"occurrencesStatus"_s);
    for (const auto &[value, label] : occurrenceStatuses())
        m_status->addItem(label, value);
    connect(m_status, &QComboBox::currentIndexChanged, this, [this] { loadOccurrences(); });
    header->addWidget(m_status);
    m_refresh = new QToolButton(page);
    m_refresh->setObjectName(u"occurrencesRefresh"_s);
    m_refresh->setIcon(ShellIcons::icon(u"refresh"_s, ShellTheme::current().text));
    m_refresh->setToolTip(u"Refresh"_s);
    m_refresh->setAutoRaise(true);
    connect(m_refresh, &QToolButton::clicked, this, [this] { loadOccurrences(); });
    header->addWidget(m_refresh);
    header->addStretch(1);
    layout->addLayout(header);
    layout->addWidget(dividerLine(page));
    m_truncated = caretasks::truncationBanner(
        u"occurrencesTruncationBanner"_s,
        u"Showing the most recent 500 task occurrences in this date range only. Older ones in the selected dates are "
        u"not listed here — narrow the date range, or filter by status, to see them."_s,
        page);
    layout->addWidget(m_truncated);
    m_occurrences = new RecordListPane<TaskOccurrenceModel>(
        [](const TaskOccurrenceModel &o) { return o.id; },
        {{u"Task"_s, [](const TaskOccurrenceModel &o) { return QVariant(o.taskName); }}},
        {.objectName = u"taskOccurrencesList"_s,
         .texts = {.emptyIcon = u"event_available"_s, .emptyTitle = u"No tasks were due in these dates."_s},
         .cards = true},
        page);
    auto *model = m_occurrences->model();
    model->setRoleData(TileRoles::subtitle,
                       [](const TaskOccurrenceModel &o) { return QVariant(taskOccurrenceSubtitle(o)); });
    model->setRoleData(TileRoles::trailing, [](const TaskOccurrenceModel &o) {
        return QVariant(QString::number(o.tickedItems) + u'/' + QString::number(o.totalItems));
    });
    model->setRoleData(TileRoles::icon, [](const TaskOccurrenceModel &o) {
        return QVariant(o.isComplete() ? u"check_circle"_s : o.isOverdue() ? u"error"_s : u"schedule"_s);
    });
    model->setRoleData(TileRoles::iconTone, [](const TaskOccurrenceModel &o) {
        return QVariant(o.isComplete() ? u"primary"_s : o.isOverdue() ? u"error"_s : u"subdued"_s);
    });
    model->setRoleData(TileRoles::selected,
                       [this](const TaskOccurrenceModel &o) { return QVariant(m_openOccurrence == o.id); });
    connect(m_occurrences, &RecordListPaneBase::rowClicked, this, [this](int row) {
        if (const auto o = m_occurrences->recordAt(row))
            openOccurrence(o->id);
    });
    m_occurrences->load()->setRetry([this] { loadOccurrences(); });
    layout->addWidget(m_occurrences, 1);
    m_rangeButton->setText(dateRangeButtonText(m_range.first, m_range.second));
    return page;
}

QCoro::Task<void> TasksScreen::loadOccurrences()
{
    // Only the newest load applies, so the list, its range and filter and the print always agree.
    QPointer<TasksScreen> self(this);
    const ScreenLoad::Ticket ticket = m_occurrences->load()->begin();
    const std::pair<QDate, QDate> range = m_range;
    const QString chosen = m_status->currentData().toString();
    const std::optional<QString> status = chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen);
    m_occLoading = true;
    m_refresh->setEnabled(false);
    m_status->setEnabled(false);
    std::optional<QList<TaskOccurrenceModel>> list;
    std::exception_ptr failure;
    try {
        list = co_await m_source.getTaskOccurrences(range.first, range.second, status);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !ticket.current())
        co_return;
    m_occLoading = false;
    m_refresh->setEnabled(true);
    m_status->setEnabled(true);
    if (!list) {
        m_occLoaded = false;
        m_truncated->hide();
        m_occurrences->closeDetail();
        const QString text = rotaapi::userText(failure);
        m_occurrences->load()->fail(ticket, text == u"Something went wrong. Please try again."_s
                                                ? u"Could not load task occurrences. Please try again."_s
                                                : text);
        co_return;
    }
    m_occLoaded = true;
    m_shownRange = range;
    m_shownStatus = status;
    m_occurrences->model()->setRecords(*list);
    m_truncated->setVisible(list->size() >= 500);
    refreshOccurrenceDetail();
    m_occurrences->load()->finish(ticket, !list->isEmpty());
}

QCoro::Task<void> TasksScreen::pickRange()
{
    QPointer<TasksScreen> self(this);
    const QDate today = m_source.today();
    const QDate first(2020, 1, 1);
    const QDate last = today.addDays(92);
    const auto picked = co_await DateRangeDialog::ask(this, m_range, first, last);
    if (!picked || !self)
        co_return;
    co_await applyRange(picked->first, picked->second);
}

QCoro::Task<void> TasksScreen::applyRange(QDate start, QDate end)
{
    if (const auto refused = RotaApiTasks::validateChecklistCompletionRange(start.startOfDay(), end.startOfDay())) {
        SnackBar::show(this, *refused, SnackBar::Kind::error);
        co_return;
    }
    m_range = {start, end};
    m_rangeButton->setText(dateRangeButtonText(start, end));
    co_await loadOccurrences();
}

void TasksScreen::openOccurrence(const QString &id)
{
    m_openOccurrence = id;
    refreshOccurrenceDetail();
    caretasks::repaintRows(m_occurrences->model());
}

void TasksScreen::refreshOccurrenceDetail()
{
    const auto &rows = m_occurrences->model()->records();
    const auto it =
        std::find_if(rows.begin(), rows.end(), [&](const TaskOccurrenceModel &o) { return m_openOccurrence == o.id; });
    if (it == rows.end()) {
        m_occurrences->closeDetail();
        return;
    }
    const TaskOccurrenceModel o = *it;
    QList<caretasks::TickRow> items;
    for (const TaskOccurrenceItemModel &item : o.items)
        items.append({item.text, item.ticked, QString()});
    caretasks::RecordDetail detail{
        .title = o.taskName,
        .subtitle = taskOccurrenceSubtitle(o),
        .submittedAt = o.submittedAt,
        .autoSubmitted = o.autoSubmitted,
        .keyStem = u"occurrence-reopen-"_s + o.id,
        .historyKey = u"occurrence-reopen-history-"_s + o.id,
        .canReopen = o.submittedAt.has_value() && m_source.isAdmin(),
        .hasHistory = true,
        .items = items,
    };
    m_occurrences->showDetail(caretasks::recordDetail(
        detail, [this, o] { reopenOccurrence(o); },
        [this, o] {
            auto *sheet = new RecordReopenHistorySheet(m_source, u"task_occurrence"_s, o.id, o.taskName, this);
            DialogAwait::openAndAwait(sheet);
        },
        this));
}

QCoro::Task<void> TasksScreen::reopenOccurrence(TaskOccurrenceModel occurrence)
{
    QPointer<TasksScreen> self(this);
    const QString context = taskOccurrenceSubtitle(occurrence);
    const auto reason = co_await RecordReopenDialog::ask(this, occurrence.taskName, context);
    if (!reason || !self)
        co_return;
    TasksChecklistsSource &source = m_source;
    const QString id = occurrence.id;
    const QString why = *reason;
    const std::function<QCoro::Task<void>()> reopen = [&source, id, why]() {
        return source.reopenTaskOccurrence(id, why);
    };
    const bool done = co_await ScreenAction::run(this, reopen, caretasks::changeReport());
    if (done && self)
        co_await loadOccurrences();
}

// --- print -----------------------------------------------------------------------------------------

QCoro::Task<void> TasksScreen::printReport()
{
    const bool tasksTab = m_tabs->currentIndex() == 0;
    if (caretasks::refusePrint(this, tasksTab, m_templatesReceived, m_occLoading, m_occLoaded,
                               u"Cannot print - the task list has not loaded yet."_s))
        co_return;
    PdfReportRequest request;
    QString fileName;
    if (tasksTab) {
        const QList<TaskTemplateModel> list = m_lastTemplates;
        request.title = u"Tasks"_s;
        request.subtitle =
            QString::number(list.size()) + (list.size() == 1 ? u" recurring task"_s : u" recurring tasks"_s);
        request.headers = {u"#"_s, u"Item"_s};
        request.sections = buildTaskTemplateSections(
            [this](const TaskTemplateModel &t) { return assignmentCount(t.id); }, taskFrequencyLabel, list);
        request.emptyMessage = u"No tasks yet."_s;
        fileName = u"tasks-"_s + m_source.today().toString(Qt::ISODate) + u".pdf"_s;
    } else {
        const QList<TaskOccurrenceModel> list = m_occurrences->model()->records();
        request.title = u"Task Occurrences"_s;
        request.subtitle = taskDayText(m_shownRange.first) + u" - "_s + taskDayText(m_shownRange.second) + u" · "_s
                           + QString::number(list.size()) + (list.size() == 1 ? u" occurrence"_s : u" occurrences"_s);
        if (m_shownStatus)
            request.subtitle += u" · "_s + *m_shownStatus + u" only"_s;
        request.headers = {u"Ticked"_s, u"Item"_s};
        request.sections = buildTaskOccurrenceSections(list);
        request.emptyMessage = u"No tasks were due in these dates."_s;
        fileName = u"task-occurrences-"_s + m_shownRange.first.toString(Qt::ISODate) + u".pdf"_s;
    }
    co_await caretasks::printWithOrganisation(this, m_source, std::move(request), std::move(fileName), m_print);
}
