/*
 * Fits the shared template-and-records screen to shift checklists: one static table supplies
 * texts, member pointers and lambdas, and the overrides add the filter, the query, extra buttons
 * and print content. Samples take a path of their own, in which either sample button opens a
 * catalogue dialog and the key picked there is sent to the source to be copied. The "Not finished"
 * filter travels through two flags, one set when a query goes out and one when its answer is
 * shown, so the empty page and the print describe the rows on screen and not the chip's latest
 * state. Pages can be deleted while a task is waiting, so the catalogue coroutine checks the
 * screen again after its waits.
 */
#include "app/ui/screens/care_tasks/checklists_screen.h"

#include "app/models/care_notes/sample_checklist_model.h"
#include "app/services/core/care_tasks/task_checklist_texts.h"
#include "app/services/core/date_text.h"
#include "app/services/core/organisation_sector.h"
#include "app/services/core/reports/task_checklist_report_rows.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/screens/care_tasks/care_template_screen_impl.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/empty_state.h"
#include "app/ui/widgets/screen_action.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

// The header declares this instantiation extern, so users of that header rely on the member
// definitions emitted here, with the bodies coming from the impl header included above. Without
// this line they would fail to link.
template class CareTemplateScreen<ChecklistFamily>;

namespace {

QLabel *catalogueLabel(const QString &text, QWidget *parent, const QString &role = {})
{
    auto *label = new QLabel(text, parent);
    // Qt labels guess the format by default, so a sample name or item containing something like
    // "<b>" would be rendered as markup; plain text shows it literally.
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
    // Builds all cards up front with their item bodies hidden, so opening a card later only
    // changes visibility and reads nothing more. The samples are used only during construction;
    // whatever a click needs later is copied.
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
        // Lets the list follow the viewport's width, which the word-wrapped labels need in order
        // to wrap instead of scrolling sideways.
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
            // The stretch gives the texts all the spare width and so keeps the toggle at the right
            // edge of the card.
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
            // The click arrives long after the loop and the constructor have ended, so the lambda
            // takes its own copy of the key and not the reference to the sample.
            const QString key = sample.key();
            connect(use, &QPushButton::clicked, this, [this, key] {
                // The key must be stored before accept(), because accept() emits accepted at once
                // and showSampleCatalogue() reads m_chosen in its handler for that signal.
                m_chosen = key;
                accept();
            });
            items->addWidget(use, 0, Qt::AlignRight);
            // An explicit hide survives the showing of the parent dialog, so the cards start
            // closed.
            body->hide();
            column->addWidget(body);
            // isVisible() is also false while a parent is hidden, but a click can only come from a
            // dialog on screen, so here it tells the body's own state. Using the body as context
            // ends the connection with it.
            connect(toggle, &QToolButton::clicked, body, [body] { body->setVisible(!body->isVisible()); });
            rows->addWidget(card);
        }
        // Takes up leftover height, so a short list of cards stays at the top and is not spread
        // out.
        rows->addStretch(1);
        scroll->setWidget(list);
        // Has to follow setWidget(), which switches the background fill of the widget it receives
        // on; set earlier, this would be undone.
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
        // Keeps the dialog lower than the window it opens over: a window 600 high gives 540, one
        // 900 high gives the full 620. With no parent there is nothing to measure, so 620 is used.
        resize(560, parent ? std::min(620, parent->window()->height() - 60) : 620);
    }
    // Key of the sample picked. It stays empty until a "Use this checklist" button is clicked, so
    // closing the dialog leaves nothing to copy.
    QString m_chosen;
};

} // namespace caretasks

namespace {

// The table is built on the first call and lives until the program ends, so the reference passed
// to the base class stays valid for every screen created. Designated initialisers must follow the
// order in which the fields are declared, so a new entry belongs where its field stands.
const ChecklistFamily &careChecklistFamily()
{
    static const ChecklistFamily family{
        .name = u"checklists"_s,
        .datedName = u"completions"_s,
        .tabs = {u"Checklists"_s, u"Completions"_s},
        .printTips = {u"Print Checklists"_s, u"Print Checklist Completions"_s},
        .templatesNotLoaded = u"Cannot print - the checklist list has not loaded yet."_s,
        .warningTitle = u"Could not load checklist assignments"_s,
        .warningText = u"The checklists below are correct, but which shifts they apply to could not be read."_s,
        .column = u"Checklist"_s,
        .listName = u"checklistTemplatesList"_s,
        .listTexts = {.emptyIcon = u"checklist"_s,
                      .emptyTitle = u"No checklists yet."_s,
                      .emptyMessage = u"Staff see a checklist on their own shift and tick it off as they work."_s,
                      .errorTitle = u"Couldn't load your checklists. This will retry on its own once the connection "
                                    u"recovers."_s},
        .cardIcon = u"checklist"_s,
        .cardTips = {u"Edit checklist"_s, u"Delete checklist"_s},
        .newText = u"New Checklist"_s,
        .newName = u"newChecklist"_s,
        .nobodyText = u"Nobody sees this checklist yet — assign it to a shift type or a client."_s,
        .assignIntro = u"Staff only see this checklist on shifts matching BOTH filters below. Leave one as "
                       u"\"Any\"/\"All\" to match every value for it."_s,
        .assignPrefix = u"This checklist will apply to: "_s,
        .assignHint = u"Choose a shift type, a client, or both — a checklist cannot apply to every shift at once."_s,
        .deleteTitle = u"Delete checklist?"_s,
        .deleteText = u"This deletes \"%1\", removes it from every shift it is assigned to, and clears any items "
                      u"staff have already ticked against it. This cannot be undone."_s,
        .templateIdOf = &ChecklistAssignmentModel::checklistTemplateId,
        .cardSubtitle = [](const ChecklistTemplateModel &t,
                           qint64 assignments) { return checklistCardSubtitle(t.items.size(), assignments); },
        .chip =
            [](const ChecklistTemplateModel &t) { return t.sourceSampleKey ? u"Started from a sample"_s : QString(); },
        .dialog = [](std::optional<ChecklistTemplateModel> checklist, TasksChecklistsSource &source, QWidget *parent)
            -> QDialog * { return new ChecklistTemplateDialog(std::move(checklist), source, parent); },
        .templates = &TasksChecklistsSource::getChecklistTemplates,
        .assignments = &TasksChecklistsSource::getChecklistAssignments,
        .createAssignment = &TasksChecklistsSource::createChecklistAssignment,
        .deleteAssignment = &TasksChecklistsSource::deleteChecklistAssignment,
        .deleteTemplate = &TasksChecklistsSource::deleteChecklistTemplate,
        .bannerText = u"Showing the most recent 500 checklist completions in this date range only. Older "
                      u"completions in the selected dates are not listed here — narrow the date range to see them."_s,
        .datedColumn = u"Checklist"_s,
        .datedListName = u"checklistCompletionsList"_s,
        .datedTexts = {.emptyIcon = u"checklist"_s,
                       .emptyTitle = u"No checklists were opened in these dates."_s,
                       .emptyMessage = u"This shows checklists staff started — a checklist that was never opened at "
                                       u"all does not appear here."_s},
        .loadFailed = u"Could not load checklist completions. Please try again."_s,
        .rangeDaysAhead = 0,
        .datedKey = [](const ChecklistCompletionModel &c) -> QString {
            // A completion without an id still needs a key, so one is joined from the checklist
            // name, the shift start in ISO form and the staff name, or nothing in place of a
            // missing name. With an id present, that text is built as well but discarded.
            return c.id.value_or(c.checklistName + c.shiftStartsAt.toString(Qt::ISODate)
                                 + c.staffName.value_or(QString()));
        },
        .datedId = [](const ChecklistCompletionModel &c) { return c.id; },
        .datedTitle = [](const ChecklistCompletionModel &c) { return c.checklistName; },
        .datedSubtitle = [](const ChecklistCompletionModel &c) -> QString {
            return completionWhoAndWhere(c) + u'\n' + completionShiftLine(c);
        },
        .datedIcon = [](const ChecklistCompletionModel &c) { return c.complete ? u"check_circle"_s : u"schedule"_s; },
        .datedTone = [](const ChecklistCompletionModel &c) { return c.complete ? u"primary"_s : u"error"_s; },
        .detail =
            [](const ChecklistCompletionModel &c, bool mayReopen) {
                // Tick times are converted to local time before formatting; an item with no time
                // gets an empty string, whatever its ticked flag says.
                QList<caretasks::TickRow> items;
                for (const ChecklistCompletionItemModel &item : c.items)
                    items.append(
                        {item.text, item.ticked,
                         item.tickedAt ? DateText::format(item.tickedAt->toLocalTime(), DateText::Time) : QString()});
                const QString id = c.id.value_or(QString());
                // Reopening needs both a submission time and the caller's permission: a completion
                // still open offers no reopening even to someone allowed to do it. History is
                // offered in either case.
                return caretasks::RecordDetail{
                    .title = c.checklistName,
                    .subtitle = completionWhoAndWhere(c) + u'\n' + completionShiftLine(c),
                    .submittedAt = c.submittedAt,
                    .autoSubmitted = c.autoSubmitted,
                    .keyStem = u"completion-reopen-"_s + id,
                    .historyKey = u"completion-reopen-history-"_s + id,
                    .canReopen = c.submittedAt.has_value() && mayReopen,
                    .hasHistory = true,
                    .items = items,
                };
            },
        .reopenContext = completionReopenContext,
        .historyType = u"checklist_completion"_s,
        .reopen = &TasksChecklistsSource::reopenChecklistCompletion,
    };
    return family;
}

} // namespace

ChecklistsScreen::ChecklistsScreen(TasksChecklistsSource &source, QWidget *parent)
    : CareTemplateScreen(careChecklistFamily(), source, u"checklistsScreen"_s, parent)
{
    // Called here and not from the base constructor, because a virtual call made while the base is
    // being constructed does not reach this class's overrides. The button members also get their
    // null initialisers only after the base constructor, which would wipe pointers stored any
    // earlier.
    build();
}

ChecklistsScreen::~ChecklistsScreen() = default;

// Gives the base's dated load a public name and returns its task, so a caller can await the end of
// the load.
QCoro::Task<void> ChecklistsScreen::loadCompletions()
{
    return loadDated();
}

QCoro::Task<void> ChecklistsScreen::reopenCompletion(ChecklistCompletionModel completion)
{
    return reopenDated(std::move(completion));
}

// Keeps the button in m_samples because samplesButton() hands it out; until this has run, that
// accessor returns null.
void ChecklistsScreen::addTopActions(QHBoxLayout *top)
{
    m_samples = new QPushButton(u"Sample checklists"_s, this);
    m_samples->setObjectName(u"sampleChecklists"_s);
    m_samples->setProperty("variant", u"text"_s);
    // The returned task is dropped on purpose: a QCoro task starts running when called and carries
    // on after its Task object is gone.
    connect(m_samples, &QPushButton::clicked, this, [this] { showSampleCatalogue(); });
    top->addWidget(m_samples);
}

// A second way into the same catalogue. This button belongs to the page and is not kept in a
// member, so it goes when the page goes.
void ChecklistsScreen::addTemplateActions(QHBoxLayout *actions, QWidget *page)
{
    auto *fromSample = new QPushButton(u"Start from a sample checklist"_s, page);
    fromSample->setObjectName(u"startFromSample"_s);
    fromSample->setProperty("variant", u"text"_s);
    connect(fromSample, &QPushButton::clicked, this, [this] { showSampleCatalogue(); });
    actions->addWidget(fromSample);
}

// The result is written through a reference, so the caller's list must outlive the task. The
// lambda is itself a coroutine that uses its captures after the await, so the function object must
// live until then too. Capturing the source, not the screen, keeps the read independent of the
// screen's lifetime.
std::function<QCoro::Task<void>()> ChecklistsScreen::samplesRead(QList<SampleChecklistModel> &samples)
{
    TasksChecklistsSource *from = &source();
    return [from, &samples]() -> QCoro::Task<void> { samples = co_await from->getSampleChecklists(); };
}

// Holds the key by value, so the caller's string need not outlive the call. Unlike samplesRead(),
// this lambda is no coroutine: it just starts the source's task and passes it on.
std::function<QCoro::Task<void>()> ChecklistsScreen::sampleCopy(QString key)
{
    TasksChecklistsSource *to = &source();
    return [to, key]() { return to->createChecklistTemplateFromSample(key); };
}

// Waits up to three times: for the samples, for the dialog and, after a pick, for the copy. A
// failed read ends it before any dialog appears.
QCoro::Task<void> ChecklistsScreen::showSampleCatalogue()
{
    // Switching tabs deletes this screen while the coroutine may be suspended. The guarded pointer
    // turns null then, and it is tested after a wait before `this` is used again.
    QPointer<ChecklistsScreen> self(this);
    QList<SampleChecklistModel> samples;
    const bool loaded = co_await ScreenAction::run(this, samplesRead(samples), caretasks::changeReport());
    if (!loaded || !self)
        co_return;
    // The screen is the dialog's parent, so deleting the screen deletes the dialog too; the
    // guarded pointer notices that.
    QPointer<caretasks::SampleCatalogueDialog> dialog = new caretasks::SampleCatalogueDialog(samples, this);
    QString chosen;
    // Copies the key out while the dialog surely exists, since it may be gone once the await below
    // returns. The reference to `chosen` holds because the coroutine frame keeps it across the
    // suspension.
    connect(dialog.data(), &QDialog::accepted, dialog.data(), [&chosen, dialog] { chosen = dialog->m_chosen; });
    const int result = co_await DialogAwait::openAndAwait(dialog.data());
    // The copy shows at the next poll, with its "Started from a sample" chip.
    if (result == QDialog::Accepted && !chosen.isEmpty() && self)
        co_await ScreenAction::run(this, sampleCopy(chosen), caretasks::changeReport());
}

// The chip must exist before the first queryDated(), which reads it without a null check.
// Listening to toggled and not clicked reloads the list on both switching on and switching off,
// including a change made from code.
QWidget *ChecklistsScreen::buildFilter(QWidget *page)
{
    m_notFinished = new QPushButton(u"Not finished"_s, page);
    m_notFinished->setObjectName(u"completionsNotFinished"_s);
    m_notFinished->setProperty("variant", u"chip"_s);
    m_notFinished->setCheckable(true);
    connect(m_notFinished, &QPushButton::toggled, this, [this] { loadDated(); });
    return m_notFinished;
}

QCoro::Task<QList<ChecklistCompletionModel>> ChecklistsScreen::queryDated(std::pair<QDate, QDate> range)
{
    // Notes the chip's state at the moment of asking, and sends that same value, so datedShown()
    // can later tell which filter the answer belongs to.
    m_askedNotFinished = m_notFinished->isChecked();
    return source().getChecklistCompletions(range.first, range.second, m_askedNotFinished);
}

void ChecklistsScreen::datedShown(bool)
{
    // Until this point a print still describes the old rows. If the chip is pressed over an
    // unfiltered list, m_askedNotFinished turns true at once, while m_shownNotFinished stays false
    // until the new answer is displayed.
    m_shownNotFinished = m_askedNotFinished;
    // The empty page says what the filter left out.
    if (auto *title = datedPane()->load()->emptyPage()->findChild<QLabel *>(u"emptyStateTitle"_s))
        title->setText(m_shownNotFinished ? u"No unfinished checklists in these dates."_s
                                          : u"No checklists were opened in these dates."_s);
    // The message explains checklists that were never opened, which fits only the unfiltered list,
    // so it is hidden while the filter applies and brought back afterwards.
    if (auto *message = datedPane()->load()->emptyPage()->findChild<QLabel *>(u"emptyStateMessage"_s))
        message->setVisible(!m_shownNotFinished);
}

// Fills the request and file name for the template print. The count picks its own noun: 1 gives "1
// checklist", while 0 and 3 give "0 checklists" and "3 checklists".
void ChecklistsScreen::templatesPrint(const QList<ChecklistTemplateModel> &list, PdfReportRequest &request,
                                      QString &fileName)
{
    request.title = u"Shift Checklists"_s;
    request.subtitle = QString::number(list.size()) + (list.size() == 1 ? u" checklist"_s : u" checklists"_s);
    request.headers = {u"#"_s, u"Item"_s};
    // The templates do not carry their assignment count, so the section builder gets a callback
    // that asks this screen for it by template id.
    request.sections =
        buildChecklistTemplateSections([this](const ChecklistTemplateModel &t) { return assignmentCount(t.id); }, list);
    request.emptyMessage = u"No checklists yet."_s;
    // The day comes from the source and not from the system clock, so the name agrees with the
    // source's idea of today.
    fileName = u"checklists-"_s + source().today().toString(Qt::ISODate) + u".pdf"_s;
}

void ChecklistsScreen::datedPrint(const QList<ChecklistCompletionModel> &list, PdfReportRequest &request,
                                  QString &fileName)
{
    const auto [from, to] = shownRange();
    const qsizetype n = list.size();
    request.title = u"Checklist Completions"_s;
    // The filter is tested before the number: one row reads "1 not finished" under the filter and
    // "1 completion" without it, and two unfiltered rows read "2 completions". It uses the shown
    // flag, so a chip pressed during a load does not mislabel the rows.
    request.subtitle = taskDayText(from) + u" - "_s + taskDayText(to) + u" · "_s + QString::number(n)
                       + (m_shownNotFinished ? u" not finished"_s
                          : n == 1           ? u" completion"_s
                                             : u" completions"_s);
    request.headers = {u"Ticked"_s, u"Item"_s, u"Ticked at"_s};
    request.sections = buildChecklistCompletionSections(list);
    request.emptyMessage = u"No checklist completions in these dates."_s;
    // Only the first day of the range goes into the name; the full range stands in the subtitle.
    fileName = u"checklist-completions-"_s + from.toString(Qt::ISODate) + u".pdf"_s;
}
