// The members of `CareTemplateScreen`: included by the two screens' sources only, each of which
// instantiates the screen for its own family.
#pragma once

#include "app/services/core/care_tasks/task_checklist_texts.h"
#include "app/services/live/live_sources.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/poll_stream.h"
#include "app/services/rota_api/rota_api_tasks.h"
#include "app/ui/screens/care_tasks/care_task_dialogs.h"
#include "app/ui/screens/care_tasks/care_task_pieces.h"
#include "app/ui/screens/care_tasks/care_template_screen.h"
#include "app/ui/screens/care_tasks/tasks_checklists_source.h"
#include "app/ui/screens/care_tasks/template_assignments.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/confirm_dialog.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/divider_line.h"
#include "app/ui/widgets/record_list_pane.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/ui/widgets/tile_row_delegate.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>

// Drives a two-tab screen whose wording, record types and source calls come from the family
// object, which is held by reference and so must outlive the screen. Templates arrive through a
// poll stream that is followed while the first tab is shown; assignments and dated records are
// fetched by coroutines, and each fetch ends by redrawing the rows and rebuilding the open detail
// from the data now held. Actions such as assigning, deleting and reopening await a dialog or a
// call, then reload from the source instead of editing the local lists. Since the screen can be
// destroyed during any such wait, a QPointer to it is checked before members are touched again.
// Construction has two steps: the constructor sets the range and the stream, and build() creates
// the widgets that the other methods use.
template<typename Family>
CareTemplateScreen<Family>::CareTemplateScreen(const Family &family, TasksChecklistsSource &source,
                                               const QString &objectName, QWidget *parent)
    : QWidget(parent)
    , m_family(family)
    , m_source(source)
{
    setObjectName(objectName);
    m_range = defaultFortnight(m_source.today());
    m_shownRange = m_range;
    // The member pointer is copied into the fetch callback, and the second callback compares whole
    // lists, so Template needs an equality operator.
    const auto fetch = family.templates;
    m_stream = std::make_unique<PollStream<QList<Template>>>(
        [this, fetch] { return (m_source.*fetch)(); },
        [](const QList<Template> &a, const QList<Template> &b) { return a == b; });
}

// Defaulted here and not in the class because destroying the unique_ptr needs the full PollStream
// type, which the class header only forward-declares.
template<typename Family>
CareTemplateScreen<Family>::~CareTemplateScreen() = default;

// Separate from the constructor because it calls virtual hooks, among them the pure virtual
// buildFilter(). While the base constructor runs, the derived overrides cannot be reached yet. It
// must run once, before any method that uses the tabs, pages or lists.
template<typename Family>
void CareTemplateScreen<Family>::build()
{
    using namespace Qt::StringLiterals;
    m_tabs = new QTabBar(this);
    m_pages = new QStackedWidget(this);
    m_print = new QToolButton(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *top = new QHBoxLayout();
    top->setContentsMargins(16, 4, 16, 0);
    top->addStretch(1);
    addTopActions(top);
    m_print->setObjectName(m_family.name + u"Print"_s);
    m_print->setIcon(ShellIcons::icon(u"print"_s, ShellTheme::current().text));
    m_print->setAutoRaise(true);
    connect(m_print, &QToolButton::clicked, this, [this] { printReport(); });
    top->addWidget(m_print);
    layout->addLayout(top);
    m_tabs->setObjectName(m_family.name + u"Tabs"_s);
    for (const QString &tab : m_family.tabs)
        m_tabs->addTab(tab);
    m_tabs->setExpanding(false);
    layout->addWidget(m_tabs);
    m_pages->addWidget(buildTemplatesPage());
    m_pages->addWidget(buildDatedPage());
    layout->addWidget(m_pages, 1);
    // Connected after the tabs were added, because QTabBar emits currentChanged when its first tab
    // is inserted, and onTabChanged() needs both pages and the "new" button to exist. The first
    // tab is therefore started by the explicit call that follows.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { onTabChanged(index); });
    onTabChanged(0);
    // Comes after both pages are built, since the reload touches the warning card and the
    // templates list. The task is not awaited and continues by itself.
    reloadAssignments();
}

// --- templates -------------------------------------------------------------------------------------

template<typename Family>
QWidget *CareTemplateScreen<Family>::buildTemplatesPage()
{
    using namespace Qt::StringLiterals;
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 8, 16, 12);
    m_assignmentsWarning = caretasks::warningCard(
        m_family.name + u"AssignmentsWarning"_s, m_family.warningTitle, m_family.warningText,
        [this] { reloadAssignments(); }, page);
    m_assignmentsWarning->hide();
    layout->addWidget(m_assignmentsWarning);
    m_templates = new RecordListPane<Template>(
        [](const Template &t) { return t.id; }, {{m_family.column, [](const Template &t) { return QVariant(t.name); }}},
        {.objectName = m_family.listName, .texts = m_family.listTexts, .cards = true}, page);
    auto *model = m_templates->model();
    // The count is worked out when the role is read and is not stored in the record. A change in
    // the assignments therefore doesn't alter the rows, and whoever changes the assignment list
    // must call repaintRows().
    model->setRoleData(TileRoles::subtitle,
                       [this](const Template &t) { return QVariant(m_family.cardSubtitle(t, assignmentCount(t.id))); });
    model->setRoleData(TileRoles::icon, [this](const Template &) { return QVariant(m_family.cardIcon); });
    // The order is a contract: the position in this list is the button number that the click
    // handler below tests, and cardTips must follow the same order.
    model->setRoleData(TileRoles::buttons, [](const Template &) {
        return QVariant(QStringList{u"edit"_s, u"delete"_s});
    });
    model->setRoleData(TileRoles::buttonTips, [this](const Template &) { return QVariant(m_family.cardTips); });
    // An unset optional equals no id, so no card is marked while nothing is open.
    model->setRoleData(TileRoles::selected, [this](const Template &t) { return QVariant(m_openTemplate == t.id); });
    if (auto *tiles = qobject_cast<TileRowDelegate *>(m_templates->list()->itemDelegate()))
        connect(tiles, &TileRowDelegate::buttonClicked, this, [this](const QModelIndex &index, int button) {
            // The delegate's index belongs to the proxy the view shows, so it is mapped back to
            // the source model before the record is looked up. Without this, a sorted or filtered
            // list could edit or delete the wrong template.
            const auto record = m_templates->recordAt(m_templates->proxy()->mapToSource(index).row());
            if (!record)
                return;
            // Button 0 is "edit"; the other one is "delete".
            if (button == 0)
                showTemplateDialog(*record);
            else
                confirmDeleteTemplate(*record);
        });
    connect(m_templates, &RecordListPaneBase::backToList, this, [this] {
        // Forgetting the id matters beyond the highlight: refreshTemplateDetail() runs after each
        // delivered list and would otherwise bring the detail back after the user had left it.
        m_openTemplate.reset();
        caretasks::repaintRows(m_templates->model());
    });
    connect(m_templates, &RecordListPaneBase::rowClicked, this, [this](int row) {
        if (const auto record = m_templates->recordAt(row))
            openTemplate(record->id);
    });
    layout->addWidget(m_templates, 1);
    auto *actions = new QHBoxLayout();
    addTemplateActions(actions, page);
    actions->addStretch(1);
    m_new = new QPushButton(ShellIcons::icon(u"add"_s, ShellTheme::current().text), m_family.newText, page);
    m_new->setObjectName(m_family.newName);
    m_new->setProperty("variant", u"filled"_s);
    connect(m_new, &QPushButton::clicked, this, [this] { showTemplateDialog(std::nullopt); });
    actions->addWidget(m_new);
    layout->addLayout(actions);
    return page;
}

// Counts by a linear pass, comparing the family's template id field. With assignments for
// templates a, b and a, the result is 2 for a, 1 for b and 0 for any other id. Before the first
// successful read the list is empty, so the count is 0 for all templates.
template<typename Family>
qint64 CareTemplateScreen<Family>::assignmentCount(const QString &templateId) const
{
    const auto idOf = m_family.templateIdOf;
    return std::count_if(m_assignmentList.begin(), m_assignmentList.end(),
                         [&](const Assignment &a) { return a.*idOf == templateId; });
}

template<typename Family>
void CareTemplateScreen<Family>::openTemplate(const QString &id)
{
    // The id is set first because both following steps read it: the refresh finds the record by
    // it, and the repaint moves the highlight.
    m_openTemplate = id;
    refreshTemplateDetail();
    caretasks::repaintRows(m_templates->model());
}

// Rebuilds the whole detail from the held lists, so it can be called after any of them changes.
// When no template is open, or the open one is no longer in the list, the search finds nothing and
// the detail is closed.
template<typename Family>
void CareTemplateScreen<Family>::refreshTemplateDetail()
{
    const auto &rows = m_templates->model()->records();
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const Template &t) { return m_openTemplate == t.id; });
    if (it == rows.end()) {
        m_templates->closeDetail();
        return;
    }
    // Copied because the button callbacks below outlive this call, while a later poll can replace
    // the model's rows. Each assignment is captured by value for the same reason.
    const Template record = *it;
    QList<caretasks::AssignmentRow> assignments;
    for (const Assignment &a : m_assignmentList)
        if (a.*m_family.templateIdOf == record.id)
            assignments.append({caretasks::describeAssignment(m_source, m_targets, a.siteId, a.shiftPatternId),
                                [this, a] { deleteAssignment(a); }});
    // A family without a chip function leaves the pointer null and passes an empty text, which
    // means no chip.
    m_templates->showDetail(caretasks::templateDetail(
        record.name, record.items, assignments, m_family.nobodyText, [this, record] { showAssignDialog(record); }, this,
        m_family.chip ? m_family.chip(record) : QString()));
}

// Runs for the initial tab as well as for each change. Tab 0 starts following the template stream;
// the other tab drops that listener and loads its records if it holds none yet.
template<typename Family>
void CareTemplateScreen<Family>::onTabChanged(int index)
{
    m_pages->setCurrentIndex(index);
    m_print->setToolTip(m_family.printTips.value(index));
    m_new->setVisible(index == 0);
    // The template stream is listened to only while its tab is shown.
    delete m_templatesLive.data();
    if (index == 0) {
        auto *live = liveFromPoll(*m_stream, m_templates);
        m_templates->load()->template follow<QList<Template>>(live, [this](const QList<Template> &list) {
            // The list is kept apart from the model for the print and for the warning's
            // visibility. The flag beside it tells an empty list that has arrived from one that
            // has not arrived yet.
            m_lastTemplates = list;
            m_templatesReceived = true;
            m_templates->model()->setRecords(list);
            // The warning concerns the counts on the cards, so it stays hidden while there are no
            // cards. The same condition is applied when the assignments are reloaded, whichever of
            // the two answers arrives last.
            m_assignmentsWarning->setVisible(m_assignmentsFailed && !list.isEmpty());
            // Must follow setRecords(), because the open template is looked up in the model.
            refreshTemplateDetail();
            return !list.isEmpty();
        });
        m_templatesLive = live;
    } else if (!m_datedLoaded && !m_datedLoading) {
        loadDated();
    }
}

// Fetches the assignments, redraws counts and detail at once, then fetches what is needed to
// describe the targets and draws the detail a second time. The assignments are not polled, so
// every action that changes them has to call this.
template<typename Family>
QCoro::Task<void> CareTemplateScreen<Family>::reloadAssignments()
{
    using namespace Qt::StringLiterals;
    QPointer<CareTemplateScreen> self(this);
    // Overlapping reloads are told apart by number. If reload 1 answers after reload 2 has
    // started, it finds 1 against a current 2 and gives up, so an old answer cannot overwrite a
    // newer one.
    const quint64 generation = ++m_assignmentGeneration;
    const QString log = u"Could not load the template assignments"_s;
    const Partial<QList<Assignment>> list = co_await attempt((m_source.*m_family.assignments)(), log);
    // The pointer is tested first: the generation is a member and can't be read once the screen is
    // gone.
    if (!self || generation != m_assignmentGeneration)
        co_return; // a newer reload answers for the list
    m_assignmentsFailed = !list.ok();
    // After a failure the previous list stays, so the counts and the open detail keep their last
    // known values while the warning is shown.
    if (const QList<Assignment> *read = list.get())
        m_assignmentList = *read;
    m_assignmentsWarning->setVisible(m_assignmentsFailed && !m_lastTemplates.isEmpty());
    caretasks::repaintRows(m_templates->model());
    refreshTemplateDetail();
    // With no assignments there are no targets to describe, so the second fetch is skipped.
    if (m_assignmentList.isEmpty())
        co_return;
    const bool read = co_await caretasks::prefetchAssignmentTargets(this, m_source, m_targets);
    if (read && self)
        refreshTemplateDetail();
}

// The record is taken by value, so it lives in the coroutine while the dialog is open. The button
// that started this belongs to a detail that a poll may replace in the meantime.
template<typename Family>
QCoro::Task<void> CareTemplateScreen<Family>::showAssignDialog(Template record)
{
    QPointer<CareTemplateScreen> self(this);
    const TargetAssignDialog::Options texts{.name = record.name,
                                            .intro = m_family.assignIntro,
                                            .prefix = m_family.assignPrefix,
                                            .hint = m_family.assignHint};
    const bool assigned =
        co_await caretasks::assignTemplate(this, m_source, m_targets, record.id, texts, m_family.createAssignment);
    if (assigned && self)
        co_await reloadAssignments();
}

// Takes its own copy of the assignment, as the row whose button was pressed can be rebuilt before
// the call returns. The list is read again only after a successful removal.
template<typename Family>
QCoro::Task<void> CareTemplateScreen<Family>::deleteAssignment(Assignment assignment)
{
    QPointer<CareTemplateScreen> self(this);
    const bool done = co_await caretasks::removeById(this, m_source, m_family.deleteAssignment, assignment.id);
    if (done && self)
        co_await reloadAssignments();
}

// With no record the dialog is for a new template, otherwise for editing the given one. Any answer
// but Accepted leaves the stream alone.
template<typename Family>
QCoro::Task<void> CareTemplateScreen<Family>::showTemplateDialog(std::optional<Template> record)
{
    QDialog *dialog = m_family.dialog(std::move(record), m_source, this);
    QPointer<CareTemplateScreen> self(this);
    const int answer = co_await DialogAwait::openAndAwait(dialog);
    // Saved: the list shows it now, not at the next poll.
    if (answer == QDialog::Accepted && self && self->m_stream)
        self->m_stream->pollNow();
}

template<typename Family>
QCoro::Task<void> CareTemplateScreen<Family>::confirmDeleteTemplate(Template record)
{
    using namespace Qt::StringLiterals;
    QPointer<CareTemplateScreen> self(this);
    const ConfirmDialogOptions question{.title = m_family.deleteTitle,
                                        .text = m_family.deleteText.arg(record.name),
                                        .confirmLabel = u"Delete"_s,
                                        .destructive = true};
    const bool yes = co_await ConfirmDialog::ask(this, question);
    if (!yes || !self)
        co_return;
    const bool done = co_await caretasks::removeById(this, m_source, m_family.deleteTemplate, record.id);
    // Templates and assignments come from separate calls, so both are refreshed: the poll updates
    // the cards, and the reload updates the assignments behind their counts.
    if (done && self && self->m_stream)
        self->m_stream->pollNow();
    if (done && self)
        co_await reloadAssignments();
}

// --- the dated tab ---------------------------------------------------------------------------------

template<typename Family>
QWidget *CareTemplateScreen<Family>::buildDatedPage()
{
    using namespace Qt::StringLiterals;
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 8, 16, 12);
    auto *header = new QHBoxLayout();
    header->setSpacing(16);
    m_rangeButton = new QPushButton(ShellIcons::icon(u"date_range"_s, ShellTheme::current().text), QString(), page);
    m_rangeButton->setObjectName(m_family.datedName + u"Range"_s);
    connect(m_rangeButton, &QPushButton::clicked, this, [this] { pickRange(); });
    header->addWidget(m_rangeButton);
    // The filter is built before the refresh button and the dated list exist. It must not call
    // loadDated() while it is being built, because that method uses both.
    header->addWidget(buildFilter(page));
    m_refresh = new QToolButton(page);
    m_refresh->setObjectName(m_family.datedName + u"Refresh"_s);
    m_refresh->setIcon(ShellIcons::icon(u"refresh"_s, ShellTheme::current().text));
    m_refresh->setToolTip(u"Refresh"_s);
    m_refresh->setAutoRaise(true);
    connect(m_refresh, &QToolButton::clicked, this, [this] { loadDated(); });
    header->addWidget(m_refresh);
    header->addStretch(1);
    layout->addLayout(header);
    layout->addWidget(dividerLine(page));
    m_truncated = caretasks::truncationBanner(m_family.datedName + u"TruncationBanner"_s, m_family.bannerText, page);
    layout->addWidget(m_truncated);
    const auto title = m_family.datedTitle;
    m_dated = new RecordListPane<Dated>(
        m_family.datedKey, {{m_family.datedColumn, [title](const Dated &d) { return QVariant(title(d)); }}},
        {.objectName = m_family.datedListName, .texts = m_family.datedTexts, .cards = true}, page);
    auto *model = m_dated->model();
    const auto subtitle = m_family.datedSubtitle;
    const auto icon = m_family.datedIcon;
    const auto tone = m_family.datedTone;
    model->setRoleData(TileRoles::subtitle, [subtitle](const Dated &d) { return QVariant(subtitle(d)); });
    // Shows progress as ticked over total: 3 ticked items of 8 read "3/8".
    model->setRoleData(TileRoles::trailing, [](const Dated &d) {
        return QVariant(QString::number(d.tickedItems) + u'/' + QString::number(d.totalItems));
    });
    model->setRoleData(TileRoles::icon, [icon](const Dated &d) { return QVariant(icon(d)); });
    model->setRoleData(TileRoles::iconTone, [tone](const Dated &d) { return QVariant(tone(d)); });
    // The has_value() test is needed because two empty optionals compare equal. Without it, every
    // row that cannot be opened would look selected while nothing is open.
    model->setRoleData(TileRoles::selected, [this](const Dated &d) {
        const std::optional<QString> id = m_family.datedId(d);
        return QVariant(id.has_value() && m_openDated == id);
    });
    connect(m_dated, &RecordListPaneBase::rowClicked, this, [this](int row) {
        if (const auto d = m_dated->recordAt(row))
            if (const std::optional<QString> id = m_family.datedId(*d))
                openDated(*id);
    });
    m_dated->load()->setRetry([this] { loadDated(); });
    layout->addWidget(m_dated, 1);
    m_rangeButton->setText(dateRangeButtonText(m_range.first, m_range.second));
    return page;
}

// Each call takes a new ticket, and an answer is applied only if its ticket is still the current
// one. Success replaces the rows, the shown range and the open detail together; failure closes the
// detail and hands the error to the list's load state.
template<typename Family>
QCoro::Task<void> CareTemplateScreen<Family>::loadDated()
{
    using namespace Qt::StringLiterals;
    QPointer<CareTemplateScreen> self(this);
    const ScreenLoad::Ticket ticket = m_dated->load()->begin();
    // Copied before the wait, because the user may pick another range while the query runs. The
    // range recorded with the rows must be the one they were asked for.
    const std::pair<QDate, QDate> range = m_range;
    m_datedLoading = true;
    m_refresh->setEnabled(false);
    datedLoading(true);
    // Named first: GCC destroys a temporary of an awaited call's arguments twice.
    const QString log = u"Could not load the dated records"_s;
    const rotaapi::FailureWords words{.fallback = m_family.loadFailed};
    const Partial<QList<Dated>> list = co_await attempt(queryDated(range), log, words);
    // An outdated load leaves the loading flag and the refresh button as they are; they now belong
    // to the newer load, which resets them when it ends.
    if (!self || !ticket.current())
        co_return;
    m_datedLoading = false;
    m_refresh->setEnabled(true);
    datedLoading(false);
    const QList<Dated> *rows = list.get();
    if (!rows) {
        m_datedLoaded = false;
        m_truncated->hide();
        m_dated->closeDetail();
        m_dated->load()->fail(ticket, list.error());
        co_return;
    }
    m_datedLoaded = true;
    // m_range is what was last asked for, m_shownRange what the rows belong to. They differ while
    // a load runs and after one fails, so text describing the rows should use the shown range.
    m_shownRange = range;
    m_dated->model()->setRecords(*rows);
    // Exactly 500 rows also show the band, since a full list can't be told from a cut one; 499
    // rows hide it.
    m_truncated->setVisible(rows->size() >= 500);
    datedShown(rows->isEmpty());
    refreshDatedDetail();
    m_dated->load()->finish(ticket, !rows->isEmpty());
}

template<typename Family>
QCoro::Task<void> CareTemplateScreen<Family>::pickRange()
{
    QPointer<CareTemplateScreen> self(this);
    const QDate first(2020, 1, 1);
    // The last day that can be picked is counted from today: with rangeDaysAhead at 0 it is today
    // itself, with 14 it is two weeks on.
    const QDate last = m_source.today().addDays(m_family.rangeDaysAhead);
    const auto picked = co_await DateRangeDialog::ask(this, m_range, first, last);
    if (!picked || !self)
        co_return;
    co_await applyRange(picked->first, picked->second);
}

template<typename Family>
QCoro::Task<void> CareTemplateScreen<Family>::applyRange(QDate start, QDate end)
{
    // Checked before anything is stored, so a refused range leaves the button text, m_range and
    // the list as they were. The check sits here and not in pickRange(), so direct callers go
    // through it too.
    if (const auto refused = RotaApiTasks::validateChecklistCompletionRange(start.startOfDay(), end.startOfDay())) {
        SnackBar::show(this, *refused, SnackBar::Kind::error);
        co_return;
    }
    // Must be set before loadDated(), which takes its range from this member.
    m_range = {start, end};
    m_rangeButton->setText(dateRangeButtonText(start, end));
    co_await loadDated();
}

template<typename Family>
void CareTemplateScreen<Family>::openDated(const QString &id)
{
    m_openDated = id;
    refreshDatedDetail();
    caretasks::repaintRows(m_dated->model());
}

// Called when a record is opened and after each successful load, so an open record shows its new
// state. If the new range or filter no longer contains it, the detail is closed.
template<typename Family>
void CareTemplateScreen<Family>::refreshDatedDetail()
{
    const auto &rows = m_dated->model()->records();
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const Dated &d) {
        const std::optional<QString> id = m_family.datedId(d);
        return id.has_value() && m_openDated == id;
    });
    if (it == rows.end()) {
        m_dated->closeDetail();
        return;
    }
    const Dated record = *it;
    const caretasks::RecordDetail detail = m_family.detail(record, m_source.isAdmin());
    const QString type = m_family.historyType;
    m_dated->showDetail(caretasks::recordDetail(
        detail, [this, record] { reopenDated(record); },
        [this, record, type] {
            // Dereferencing the id holds here because the search above accepts only records that
            // have one, and this copy is such a record.
            auto *sheet = new RecordReopenHistorySheet(m_source, type, *m_family.datedId(record),
                                                       m_family.datedTitle(record), this);
            DialogAwait::openAndAwait(sheet);
        },
        this));
}

// Returns a callable, so the request starts when ScreenAction runs it and not when it is built. It
// captures the source and copies of the strings, not the screen, and so depends on the source
// staying alive but not on this widget.
template<typename Family>
std::function<QCoro::Task<void>()> CareTemplateScreen<Family>::reopening(QString id, QString reason)
{
    TasksChecklistsSource *source = &m_source;
    const auto reopen = m_family.reopen;
    return [source, reopen, id, reason]() { return (source->*reopen)(id, reason); };
}

template<typename Family>
QCoro::Task<void> CareTemplateScreen<Family>::reopenDated(Dated record)
{
    const std::optional<QString> id = m_family.datedId(record);
    // A record without an id cannot be addressed at the source, so the method ends before asking
    // for a reason.
    if (!id)
        co_return;
    QPointer<CareTemplateScreen> self(this);
    const QString context = m_family.reopenContext(record);
    const auto reason = co_await RecordReopenDialog::ask(this, m_family.datedTitle(record), context);
    if (!reason || !self)
        co_return;
    const bool done = co_await ScreenAction::run(this, reopening(*id, *reason), caretasks::changeReport());
    // The list is loaded again instead of patching the record, which also rebuilds the open detail
    // through refreshDatedDetail().
    if (done && self)
        co_await loadDated();
}

// --- print -----------------------------------------------------------------------------------------

template<typename Family>
QCoro::Task<void> CareTemplateScreen<Family>::printReport()
{
    // The tab is read once, before any wait, so the check and the choice of rows below refer to
    // the same tab.
    const bool templatesTab = m_tabs->currentIndex() == 0;
    if (caretasks::refusePrint(this, templatesTab, m_templatesReceived, m_datedLoading, m_datedLoaded,
                               m_family.templatesNotLoaded))
        co_return;
    PdfReportRequest request;
    QString fileName;
    // The derived screen fills the request and the file name from the rows held now, without a new
    // query. This is finished before the wait below, and no member is touched after it, so no
    // QPointer is needed here.
    if (templatesTab)
        templatesPrint(m_lastTemplates, request, fileName);
    else
        datedPrint(m_dated->model()->records(), request, fileName);
    co_await caretasks::printWithOrganisation(this, m_source, std::move(request), std::move(fileName), m_print);
}
