#include "app/ui/screens/care_tasks/checklists_screen.h"

#include "app/models/care_notes/sample_checklist_model.h"
#include "app/models/organization_model.h"
#include "app/services/core/date_text.h"
#include "app/services/rota_api/rota_api_error_texts.h"
#include "app/services/core/care_tasks/task_checklist_texts.h"
#include "app/services/core/organisation_sector.h"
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
#include "app/ui/widgets/empty_state.h"
#include "app/ui/widgets/record_list_pane.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/ui/widgets/tile_row_delegate.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

QLabel *catalogueLabel(const QString &text, QWidget *parent, const QString &role = {})
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!role.isEmpty())
        label->setProperty("role", role);
    return label;
}

} // namespace

namespace caretasks {

/// "Sample checklists": every sample, its items shown on demand, "Use this checklist" answering its key.
class SampleCatalogueDialog final : public QDialog
{
public:
    SampleCatalogueDialog(const QList<SampleChecklistModel> &samples, QWidget *parent) : QDialog(parent)
    {
        setObjectName(u"sampleCatalogue"_s);
        setWindowTitle(u"Sample checklists"_s);
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(24, 20, 24, 16);
        outer->addWidget(catalogueLabel(u"Sample checklists"_s, this, u"dialogTitle"_s));
        outer->addWidget(
            catalogueLabel(u"Copy one into your organisation, then edit it however you like — your copy is "
                           u"independent of the sample."_s,
                           this));
        auto *scroll = new QScrollArea(this);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *list = new QWidget(scroll);
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        for (const SampleChecklistModel &sample : samples) {
            auto *card = new QFrame(list);
            card->setProperty("role", u"card"_s);
            auto *column = new QVBoxLayout(card);
            column->setContentsMargins(12, 8, 12, 8);
            auto *head = new QHBoxLayout();
            auto *texts = new QVBoxLayout();
            texts->addWidget(catalogueLabel(sample.name(), card, u"semibold"_s));
            texts->addWidget(
                catalogueLabel(organisation_sector::shortLabel(organisation_sector::fromValue(sample.sector()))
                                   + u" • "_s + QString::number(sample.items().size()) + u" items"_s,
                               card, u"subdued"_s));
            head->addLayout(texts, 1);
            auto *toggle = new QToolButton(card);
            toggle->setObjectName(u"sampleToggle-"_s + sample.key());
            toggle->setIcon(ShellIcons::icon(u"chevron_right"_s, ShellTheme::current().text));
            toggle->setAutoRaise(true);
            toggle->setToolTip(u"Show the items"_s);
            head->addWidget(toggle);
            column->addLayout(head);
            auto *body = new QWidget(card);
            auto *items = new QVBoxLayout(body);
            items->setContentsMargins(0, 4, 0, 0);
            for (const QString &item : sample.items())
                items->addWidget(catalogueLabel(u"☐  "_s + item, body));
            auto *use = new QPushButton(u"Use this checklist"_s, body);
            use->setObjectName(u"useSample-"_s + sample.key());
            use->setProperty("variant", u"filled"_s);
            const QString key = sample.key();
            connect(use, &QPushButton::clicked, this, [this, key] {
                m_chosen = key;
                accept();
            });
            items->addWidget(use, 0, Qt::AlignRight);
            body->hide();
            column->addWidget(body);
            connect(toggle, &QToolButton::clicked, body, [body] { body->setVisible(!body->isVisible()); });
            rows->addWidget(card);
        }
        rows->addStretch(1);
        scroll->setWidget(list);
        list->setAutoFillBackground(false);
        outer->addWidget(scroll, 1);
        auto *buttons = new QHBoxLayout();
        buttons->addStretch(1);
        auto *close = new QPushButton(u"Close"_s, this);
        close->setObjectName(u"sampleCatalogueClose"_s);
        close->setProperty("variant", u"text"_s);
        connect(close, &QPushButton::clicked, this, &QDialog::reject);
        buttons->addWidget(close);
        outer->addLayout(buttons);
        resize(560, parent ? std::min(620, parent->window()->height() - 60) : 620);
    }
    QString m_chosen;
};

} // namespace caretasks

ChecklistsScreen::ChecklistsScreen(TasksChecklistsSource &source, QWidget *parent)
    : QWidget(parent)
    , m_source(source)
    , m_tabs(new QTabBar(this))
    , m_pages(new QStackedWidget(this))
    , m_print(new QToolButton(this))
    , m_samples(new QPushButton(u"Sample checklists"_s, this))
{
    setObjectName(u"checklistsScreen"_s);
    m_range = defaultFortnight(m_source.today());
    m_shownRange = m_range;
    m_stream = std::make_unique<PollStream<QList<ChecklistTemplateModel>>>(
        [this] { return m_source.getChecklistTemplates(); },
        [](const QList<ChecklistTemplateModel> &a, const QList<ChecklistTemplateModel> &b) { return a == b; });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *top = new QHBoxLayout();
    top->setContentsMargins(16, 4, 16, 0);
    top->addStretch(1);
    m_samples->setObjectName(u"sampleChecklists"_s);
    m_samples->setProperty("variant", u"text"_s);
    connect(m_samples, &QPushButton::clicked, this, [this] { showSampleCatalogue(); });
    top->addWidget(m_samples);
    m_print->setObjectName(u"checklistsPrint"_s);
    m_print->setIcon(ShellIcons::icon(u"print"_s, ShellTheme::current().text));
    m_print->setAutoRaise(true);
    connect(m_print, &QToolButton::clicked, this, [this] { printReport(); });
    top->addWidget(m_print);
    layout->addLayout(top);
    m_tabs->setObjectName(u"checklistsTabs"_s);
    m_tabs->addTab(u"Checklists"_s);
    m_tabs->addTab(u"Completions"_s);
    m_tabs->setExpanding(false);
    layout->addWidget(m_tabs);
    m_pages->addWidget(buildTemplatesPage());
    m_pages->addWidget(buildCompletionsPage());
    layout->addWidget(m_pages, 1);
    connect(m_tabs, &QTabBar::currentChanged, this, &ChecklistsScreen::onTabChanged);
    onTabChanged(0);
    reloadAssignments();
}

ChecklistsScreen::~ChecklistsScreen() = default;

// --- checklists ------------------------------------------------------------------------------------

QWidget *ChecklistsScreen::buildTemplatesPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 8, 16, 12);
    m_assignmentsWarning = caretasks::warningCard(
        u"checklistsAssignmentsWarning"_s, u"Could not load checklist assignments"_s,
        u"The checklists below are correct, but which shifts they apply to could not be read."_s,
        [this] { reloadAssignments(); }, page);
    m_assignmentsWarning->hide();
    layout->addWidget(m_assignmentsWarning);
    m_templates = new RecordListPane<ChecklistTemplateModel>(
        [](const ChecklistTemplateModel &t) { return t.id; },
        {{u"Checklist"_s, [](const ChecklistTemplateModel &t) { return QVariant(t.name); }}},
        {.objectName = u"checklistTemplatesList"_s,
         .texts = {.emptyIcon = u"checklist"_s,
                   .emptyTitle = u"No checklists yet."_s,
                   .emptyMessage = u"Staff see a checklist on their own shift and tick it off as they work."_s,
                   .errorTitle = u"Couldn't load your checklists. This will retry on its own once the connection "
                                 u"recovers."_s},
         .cards = true},
        page);
    auto *model = m_templates->model();
    model->setRoleData(TileRoles::subtitle, [this](const ChecklistTemplateModel &t) {
        return QVariant(checklistCardSubtitle(t.items.size(), assignmentCount(t.id)));
    });
    model->setRoleData(TileRoles::icon, [](const ChecklistTemplateModel &) { return QVariant(u"checklist"_s); });
    model->setRoleData(TileRoles::buttons, [](const ChecklistTemplateModel &) {
        return QVariant(QStringList{u"edit"_s, u"delete"_s});
    });
    model->setRoleData(TileRoles::buttonTips, [](const ChecklistTemplateModel &) {
        return QVariant(QStringList{u"Edit checklist"_s, u"Delete checklist"_s});
    });
    model->setRoleData(TileRoles::selected,
                       [this](const ChecklistTemplateModel &t) { return QVariant(m_openTemplate == t.id); });
    if (auto *tiles = qobject_cast<TileRowDelegate *>(m_templates->list()->itemDelegate()))
        connect(tiles, &TileRowDelegate::buttonClicked, this, [this](const QModelIndex &index, int button) {
            const auto checklist = m_templates->recordAt(m_templates->proxy()->mapToSource(index).row());
            if (!checklist)
                return;
            if (button == 0)
                showTemplateDialog(*checklist);
            else
                confirmDeleteTemplate(*checklist);
        });
    connect(m_templates, &RecordListPaneBase::backToList, this, [this] {
        m_openTemplate.reset();
        caretasks::repaintRows(m_templates->model());
    });
    connect(m_templates, &RecordListPaneBase::rowClicked, this, [this](int row) {
        if (const auto checklist = m_templates->recordAt(row))
            openTemplate(checklist->id);
    });
    layout->addWidget(m_templates, 1);
    auto *actions = new QHBoxLayout();
    auto *fromSample = new QPushButton(u"Start from a sample checklist"_s, page);
    fromSample->setObjectName(u"startFromSample"_s);
    fromSample->setProperty("variant", u"text"_s);
    connect(fromSample, &QPushButton::clicked, this, [this] { showSampleCatalogue(); });
    actions->addWidget(fromSample);
    actions->addStretch(1);
    m_newChecklist = new QPushButton(ShellIcons::icon(u"add"_s, ShellTheme::current().text), u"New Checklist"_s, page);
    m_newChecklist->setObjectName(u"newChecklist"_s);
    m_newChecklist->setProperty("variant", u"filled"_s);
    connect(m_newChecklist, &QPushButton::clicked, this, [this] { showTemplateDialog(std::nullopt); });
    actions->addWidget(m_newChecklist);
    layout->addLayout(actions);
    return page;
}

qint64 ChecklistsScreen::assignmentCount(const QString &templateId) const
{
    return std::count_if(m_assignmentList.begin(), m_assignmentList.end(),
                         [&](const ChecklistAssignmentModel &a) { return a.checklistTemplateId == templateId; });
}

void ChecklistsScreen::openTemplate(const QString &id)
{
    m_openTemplate = id;
    refreshTemplateDetail();
    caretasks::repaintRows(m_templates->model());
}

void ChecklistsScreen::refreshTemplateDetail()
{
    const auto &rows = m_templates->model()->records();
    const auto it =
        std::find_if(rows.begin(), rows.end(), [&](const ChecklistTemplateModel &t) { return m_openTemplate == t.id; });
    if (it == rows.end()) {
        m_templates->closeDetail();
        return;
    }
    const ChecklistTemplateModel checklist = *it;
    QList<caretasks::AssignmentRow> assignments;
    for (const ChecklistAssignmentModel &a : m_assignmentList)
        if (a.checklistTemplateId == checklist.id)
            assignments.append({caretasks::describeAssignment(m_source, m_targets, a.siteId, a.shiftPatternId),
                                [this, a] { deleteAssignment(a); }});
    m_templates->showDetail(caretasks::templateDetail(
        checklist.name, checklist.items, assignments,
        u"Nobody sees this checklist yet — assign it to a shift type or a client."_s,
        [this, checklist] { showAssignDialog(checklist); }, this,
        checklist.sourceSampleKey ? u"Started from a sample"_s : QString()));
}

void ChecklistsScreen::onTabChanged(int index)
{
    m_pages->setCurrentIndex(index);
    m_print->setToolTip(index == 0 ? u"Print Checklists"_s : u"Print Checklist Completions"_s);
    m_newChecklist->setVisible(index == 0);
    delete m_templatesLive.data();
    if (index == 0) {
        auto *live = liveFromPoll(*m_stream, m_templates);
        m_templates->load()->follow<QList<ChecklistTemplateModel>>(
            live, [this](const QList<ChecklistTemplateModel> &list) {
                m_lastTemplates = list;
                m_templatesReceived = true;
                m_templates->model()->setRecords(list);
                m_assignmentsWarning->setVisible(m_assignmentsFailed && !list.isEmpty());
                refreshTemplateDetail();
                return !list.isEmpty();
            });
        m_templatesLive = live;
    } else if (!m_loaded && !m_loading) {
        loadCompletions();
    }
}

QCoro::Task<void> ChecklistsScreen::reloadAssignments()
{
    QPointer<ChecklistsScreen> self(this);
    const quint64 generation = ++m_assignmentGeneration;
    std::optional<QList<ChecklistAssignmentModel>> list;
    try {
        list = co_await m_source.getChecklistAssignments();
    } catch (...) {
    }
    if (!self || generation != m_assignmentGeneration)
        co_return;
    m_assignmentsFailed = !list;
    if (list)
        m_assignmentList = *list;
    m_assignmentsWarning->setVisible(m_assignmentsFailed && !m_lastTemplates.isEmpty());
    caretasks::repaintRows(m_templates->model());
    refreshTemplateDetail();
    if (!m_assignmentList.isEmpty() && co_await caretasks::prefetchAssignmentTargets(this, m_source, m_targets) && self)
        refreshTemplateDetail();
}

QCoro::Task<void> ChecklistsScreen::showAssignDialog(ChecklistTemplateModel checklist)
{
    QPointer<ChecklistsScreen> self(this);
    const TargetAssignDialog::Options texts{
        .name = checklist.name,
        .intro = u"Staff only see this checklist on shifts matching BOTH filters below. Leave one as \"Any\"/\"All\" "
                 u"to match every value for it."_s,
        .prefix = u"This checklist will apply to: "_s,
        .hint = u"Choose a shift type, a client, or both — a checklist cannot apply to every shift at once."_s};
    const bool assigned = co_await caretasks::assignTemplate(this, m_source, m_targets, checklist.id, texts,
                                                             &TasksChecklistsSource::createChecklistAssignment);
    if (assigned && self)
        co_await reloadAssignments();
}

QCoro::Task<void> ChecklistsScreen::deleteAssignment(ChecklistAssignmentModel assignment)
{
    QPointer<ChecklistsScreen> self(this);
    const bool done = co_await caretasks::removeById(this, m_source, &TasksChecklistsSource::deleteChecklistAssignment,
                                                     assignment.id);
    if (done && self)
        co_await reloadAssignments();
}

QCoro::Task<void> ChecklistsScreen::showTemplateDialog(std::optional<ChecklistTemplateModel> checklist)
{
    auto *dialog = new ChecklistTemplateDialog(std::move(checklist), m_source, this);
    QPointer<ChecklistsScreen> self(this);
    const int answer = co_await DialogAwait::openAndAwait(dialog);
    // Saved: the list shows it now, not at the next poll.
    if (answer == QDialog::Accepted && self && self->m_stream)
        self->m_stream->pollNow();
}

QCoro::Task<void> ChecklistsScreen::confirmDeleteTemplate(ChecklistTemplateModel checklist)
{
    QPointer<ChecklistsScreen> self(this);
    const ConfirmDialogOptions question{
        .title = u"Delete checklist?"_s,
        .text = u"This deletes \""_s + checklist.name
                + u"\", removes it from every shift it is assigned to, and clears any items staff have already "
                  u"ticked against it. This cannot be undone."_s,
        .confirmLabel = u"Delete"_s,
        .destructive = true};
    const bool yes = co_await ConfirmDialog::ask(this, question);
    if (!yes || !self)
        co_return;
    const bool done =
        co_await caretasks::removeById(this, m_source, &TasksChecklistsSource::deleteChecklistTemplate, checklist.id);
    if (done && self && self->m_stream)
        self->m_stream->pollNow();
    if (done && self)
        co_await reloadAssignments();
}

QCoro::Task<void> ChecklistsScreen::showSampleCatalogue()
{
    QPointer<ChecklistsScreen> self(this);
    QList<SampleChecklistModel> samples;
    TasksChecklistsSource &source = m_source;
    const std::function<QCoro::Task<void>()> load = [&source, &samples]() -> QCoro::Task<void> {
        samples = co_await source.getSampleChecklists();
    };
    const bool loaded = co_await ScreenAction::run(this, load, caretasks::changeReport());
    if (!loaded || !self)
        co_return;
    QPointer<caretasks::SampleCatalogueDialog> dialog = new caretasks::SampleCatalogueDialog(samples, this);
    QString chosen;
    connect(dialog.data(), &QDialog::accepted, dialog.data(), [&chosen, dialog] { chosen = dialog->m_chosen; });
    const int result = co_await DialogAwait::openAndAwait(dialog.data());
    if (result == QDialog::Accepted && !chosen.isEmpty() && self)
        co_await useSample(chosen);
}

QCoro::Task<void> ChecklistsScreen::useSample(QString key)
{
    // The copy shows at the next poll, with its "Started from a sample" chip.
    TasksChecklistsSource &source = m_source;
    const std::function<QCoro::Task<void>()> copy = [&source, key]() {
        return source.createChecklistTemplateFromSample(key);
    };
    co_await ScreenAction::run(this, copy, caretasks::changeReport());
}

// --- completions -----------------------------------------------------------------------------------

QWidget *ChecklistsScreen::buildCompletionsPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 8, 16, 12);
    auto *header = new QHBoxLayout();
    header->setSpacing(16);
    m_rangeButton = new QPushButton(ShellIcons::icon(u"date_range"_s, ShellTheme::current().text), QString(), page);
    m_rangeButton->setObjectName(u"completionsRange"_s);
    connect(m_rangeButton, &QPushButton::clicked, this, [this] { pickRange(); });
    header->addWidget(m_rangeButton);
    m_notFinished = new QPushButton(u"Not finished"_s, page);
    m_notFinished->setObjectName(u"completionsNotFinished"_s);
    m_notFinished->setProperty("variant", u"chip"_s);
    m_notFinished->setCheckable(true);
    connect(m_notFinished, &QPushButton::toggled, this, [this] { loadCompletions(); });
    header->addWidget(m_notFinished);
    m_refresh = new QToolButton(page);
    m_refresh->setObjectName(u"completionsRefresh"_s);
    m_refresh->setIcon(ShellIcons::icon(u"refresh"_s, ShellTheme::current().text));
    m_refresh->setToolTip(u"Refresh"_s);
    m_refresh->setAutoRaise(true);
    connect(m_refresh, &QToolButton::clicked, this, [this] { loadCompletions(); });
    header->addWidget(m_refresh);
    header->addStretch(1);
    layout->addLayout(header);
    layout->addWidget(dividerLine(page));
    m_truncated = caretasks::truncationBanner(
        u"completionsTruncationBanner"_s,
        u"Showing the most recent 500 checklist completions in this date range only. Older completions in the "
        u"selected dates are not listed here — narrow the date range to see them."_s,
        page);
    layout->addWidget(m_truncated);
    m_completions = new RecordListPane<ChecklistCompletionModel>(
        [](const ChecklistCompletionModel &c) {
            return c.id.value_or(c.checklistName + c.shiftStartsAt.toString(Qt::ISODate)
                                 + c.staffName.value_or(QString()));
        },
        {{u"Checklist"_s, [](const ChecklistCompletionModel &c) { return QVariant(c.checklistName); }}},
        {.objectName = u"checklistCompletionsList"_s,
         .texts = {.emptyIcon = u"checklist"_s,
                   .emptyTitle = u"No checklists were opened in these dates."_s,
                   .emptyMessage = u"This shows checklists staff started — a checklist that was never opened at all "
                                   u"does not appear here."_s},
         .cards = true},
        page);
    auto *model = m_completions->model();
    model->setRoleData(TileRoles::subtitle, [](const ChecklistCompletionModel &c) {
        return QVariant(completionWhoAndWhere(c) + u'\n' + completionShiftLine(c));
    });
    model->setRoleData(TileRoles::trailing, [](const ChecklistCompletionModel &c) {
        return QVariant(QString::number(c.tickedItems) + u'/' + QString::number(c.totalItems));
    });
    model->setRoleData(TileRoles::icon, [](const ChecklistCompletionModel &c) {
        return QVariant(c.complete ? u"check_circle"_s : u"schedule"_s);
    });
    model->setRoleData(TileRoles::iconTone, [](const ChecklistCompletionModel &c) {
        return QVariant(c.complete ? u"primary"_s : u"error"_s);
    });
    model->setRoleData(TileRoles::selected, [this](const ChecklistCompletionModel &c) {
        return QVariant(c.id.has_value() && m_openCompletion == c.id);
    });
    connect(m_completions, &RecordListPaneBase::rowClicked, this, [this](int row) {
        if (const auto c = m_completions->recordAt(row); c && c->id)
            openCompletion(*c->id);
    });
    m_completions->load()->setRetry([this] { loadCompletions(); });
    layout->addWidget(m_completions, 1);
    m_rangeButton->setText(dateRangeButtonText(m_range.first, m_range.second));
    return page;
}

QCoro::Task<void> ChecklistsScreen::loadCompletions()
{
    // Only the newest load applies, so the list, its range and filter and the print always agree.
    QPointer<ChecklistsScreen> self(this);
    const ScreenLoad::Ticket ticket = m_completions->load()->begin();
    const std::pair<QDate, QDate> range = m_range;
    const bool notFinished = m_notFinished->isChecked();
    m_loading = true;
    m_refresh->setEnabled(false);
    std::optional<QList<ChecklistCompletionModel>> list;
    std::exception_ptr failure;
    try {
        list = co_await m_source.getChecklistCompletions(range.first, range.second, notFinished);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !ticket.current())
        co_return;
    m_loading = false;
    m_refresh->setEnabled(true);
    if (!list) {
        m_loaded = false;
        m_truncated->hide();
        m_completions->closeDetail();
        const QString text = rotaapi::userText(failure);
        m_completions->load()->fail(ticket, text == u"Something went wrong. Please try again."_s
                                                ? u"Could not load checklist completions. Please try again."_s
                                                : text);
        co_return;
    }
    m_loaded = true;
    m_shownRange = range;
    m_shownNotFinished = notFinished;
    m_completions->model()->setRecords(*list);
    m_truncated->setVisible(list->size() >= 500);
    // The empty page says what the filter left out.
    if (auto *title = m_completions->load()->emptyPage()->findChild<QLabel *>(u"emptyStateTitle"_s))
        title->setText(notFinished ? u"No unfinished checklists in these dates."_s
                                   : u"No checklists were opened in these dates."_s);
    if (auto *message = m_completions->load()->emptyPage()->findChild<QLabel *>(u"emptyStateMessage"_s))
        message->setVisible(!notFinished);
    refreshCompletionDetail();
    m_completions->load()->finish(ticket, !list->isEmpty());
}

QCoro::Task<void> ChecklistsScreen::pickRange()
{
    QPointer<ChecklistsScreen> self(this);
    const QDate first(2020, 1, 1);
    const QDate last = m_source.today();
    const auto picked = co_await DateRangeDialog::ask(this, m_range, first, last);
    if (!picked || !self)
        co_return;
    co_await applyRange(picked->first, picked->second);
}

QCoro::Task<void> ChecklistsScreen::applyRange(QDate start, QDate end)
{
    if (const auto refused = RotaApiTasks::validateChecklistCompletionRange(start.startOfDay(), end.startOfDay())) {
        SnackBar::show(this, *refused, SnackBar::Kind::error);
        co_return;
    }
    m_range = {start, end};
    m_rangeButton->setText(dateRangeButtonText(start, end));
    co_await loadCompletions();
}

void ChecklistsScreen::openCompletion(const QString &id)
{
    m_openCompletion = id;
    refreshCompletionDetail();
    caretasks::repaintRows(m_completions->model());
}

void ChecklistsScreen::refreshCompletionDetail()
{
    const auto &rows = m_completions->model()->records();
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const ChecklistCompletionModel &c) {
        return c.id.has_value() && m_openCompletion == c.id;
    });
    if (it == rows.end()) {
        m_completions->closeDetail();
        return;
    }
    const ChecklistCompletionModel c = *it;
    QList<caretasks::TickRow> items;
    for (const ChecklistCompletionItemModel &item : c.items)
        items.append({item.text, item.ticked,
                      item.tickedAt ? DateText::format(item.tickedAt->toLocalTime(), DateText::Time) : QString()});
    const caretasks::RecordDetail detail{
        .title = c.checklistName,
        .subtitle = completionWhoAndWhere(c) + u'\n' + completionShiftLine(c),
        .submittedAt = c.submittedAt,
        .autoSubmitted = c.autoSubmitted,
        .keyStem = u"completion-reopen-"_s + *c.id,
        .historyKey = u"completion-reopen-history-"_s + *c.id,
        .canReopen = c.submittedAt.has_value() && m_source.isAdmin(),
        .hasHistory = true,
        .items = items,
    };
    m_completions->showDetail(caretasks::recordDetail(
        detail, [this, c] { reopenCompletion(c); },
        [this, c] {
            auto *sheet =
                new RecordReopenHistorySheet(m_source, u"checklist_completion"_s, *c.id, c.checklistName, this);
            DialogAwait::openAndAwait(sheet);
        },
        this));
}

QCoro::Task<void> ChecklistsScreen::reopenCompletion(ChecklistCompletionModel completion)
{
    if (!completion.id)
        co_return;
    QPointer<ChecklistsScreen> self(this);
    const QString context = completionReopenContext(completion);
    const auto reason = co_await RecordReopenDialog::ask(this, completion.checklistName, context);
    if (!reason || !self)
        co_return;
    TasksChecklistsSource &source = m_source;
    const QString id = *completion.id;
    const QString why = *reason;
    const std::function<QCoro::Task<void>()> reopen = [&source, id, why]() {
        return source.reopenChecklistCompletion(id, why);
    };
    const bool done = co_await ScreenAction::run(this, reopen, caretasks::changeReport());
    if (done && self)
        co_await loadCompletions();
}

// --- print -----------------------------------------------------------------------------------------

QCoro::Task<void> ChecklistsScreen::printReport()
{
    const bool checklistsTab = m_tabs->currentIndex() == 0;
    if (caretasks::refusePrint(this, checklistsTab, m_templatesReceived, m_loading, m_loaded,
                               u"Cannot print - the checklist list has not loaded yet."_s))
        co_return;
    PdfReportRequest request;
    QString fileName;
    if (checklistsTab) {
        const QList<ChecklistTemplateModel> list = m_lastTemplates;
        request.title = u"Shift Checklists"_s;
        request.subtitle = QString::number(list.size()) + (list.size() == 1 ? u" checklist"_s : u" checklists"_s);
        request.headers = {u"#"_s, u"Item"_s};
        request.sections = buildChecklistTemplateSections(
            [this](const ChecklistTemplateModel &t) { return assignmentCount(t.id); }, list);
        request.emptyMessage = u"No checklists yet."_s;
        fileName = u"checklists-"_s + m_source.today().toString(Qt::ISODate) + u".pdf"_s;
    } else {
        const QList<ChecklistCompletionModel> list = m_completions->model()->records();
        const qsizetype n = list.size();
        request.title = u"Checklist Completions"_s;
        request.subtitle = taskDayText(m_shownRange.first) + u" - "_s + taskDayText(m_shownRange.second) + u" · "_s
                           + QString::number(n)
                           + (m_shownNotFinished ? u" not finished"_s
                              : n == 1           ? u" completion"_s
                                                 : u" completions"_s);
        request.headers = {u"Ticked"_s, u"Item"_s, u"Ticked at"_s};
        request.sections = buildChecklistCompletionSections(list);
        request.emptyMessage = u"No checklist completions in these dates."_s;
        fileName = u"checklist-completions-"_s + m_shownRange.first.toString(Qt::ISODate) + u".pdf"_s;
    }
    co_await caretasks::printWithOrganisation(this, m_source, std::move(request), std::move(fileName), m_print);
}
