/*
 * Feeds a tile list from a poll stream and runs the add, edit, delete and print actions on it.
 * Each list that arrives is kept in m_trainings for printing and handed to the pane's model, while
 * an error goes to the pane's load state alone. The dialog and the delete are coroutines that end
 * by asking the stream to poll at once, so a change reaches the list through the stream and the
 * model is not edited locally. Both hold the screen through a QPointer, because it can be
 * destroyed while they wait.
 */
#include "app/ui/screens/compliance_registers/training_management_screen.h"

#include "app/base/app_clock.h"
#include "app/services/core/compliance_registers/compliance_register_display.h"
#include "app/services/core/date_text.h"
#include "app/services/core/reports/people_report_rows.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_error_texts.h"
#include "app/ui/layout/screen_registry.h"
#include "app/ui/screens/compliance_registers/compliance_registers_source.h"
#include "app/ui/screens/compliance_registers/training_dialog.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/help_button.h"
#include "app/ui/widgets/help_topic.h"
#include "app/ui/widgets/record_list_pane.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/ui/widgets/tile_row_delegate.h"

#include <QAction>
#include <QDialog>
#include <QHBoxLayout>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

HelpTopic trainingHelp()
{
    return HelpTopic{u"Training"_s,
                     {HelpSection{u"What this screen does"_s,
                                  u"Record training sessions and who attends. Assigned staff are BLOCKED from rota "
                                  u"shifts for the whole training period (single day or range)."_s}}};
}

// Cuts the optional end timestamp down to its day. A training without an end stays nullopt here,
// so trainingDates() can tell a session with no recorded end from a range.
std::optional<QDate> endDay(const TrainingModel &t)
{
    return t.endDate() ? std::optional<QDate>(t.endDate()->date()) : std::nullopt;
}

} // namespace

TrainingManagementScreen::TrainingManagementScreen(ComplianceRegistersSource &source, PollTimerFactory timers,
                                                   QWidget *parent)
    : ShellScreen(parent)
    , m_source(source)
{
    setObjectName(u"trainingScreen"_s);
    setScreenTitle(u"Training"_s);
    m_print = new QAction(ShellIcons::icon(u"print"_s, ShellTheme::current().text, 20), u"Print Training"_s, this);
    m_print->setObjectName(u"print-training"_s);
    m_print->setToolTip(u"Print Training"_s);
    connect(m_print, &QAction::triggered, this, [this] { print(); });
    setScreenActions({new HelpButton(trainingHelp(), this), m_print});

    // The first lambda gives a row its key, the training's id. The single column carries the name;
    // the other parts of a tile come from the role data set below.
    m_pane = new RecordListPane<TrainingModel>(
        [](const TrainingModel &t) { return t.id(); },
        {{u"Training"_s, [](const TrainingModel &t) { return QVariant(t.name()); }}},
        {.objectName = u"trainingList"_s,
         .texts = {.emptyIcon = u"school"_s, .emptyTitle = u"No training sessions scheduled."_s},
         .cards = true},
        this);
    RecordTableModel<TrainingModel> *model = m_pane->model();
    // Three lines joined by line breaks: the dates, the place and the head count. A training with
    // three assigned ids ends in "Staff Assigned: 3".
    model->setRoleData(TileRoles::subtitle, [](const TrainingModel &t) {
        return QVariant(complianceregister::trainingDates(t.date().date(), endDay(t)) + u'\n' + t.location() + u'\n'
                        + u"Staff Assigned: "_s + QString::number(t.assignedStaffIds().size()));
    });
    model->setRoleData(TileRoles::icon, [](const TrainingModel &) { return QVariant(u"school"_s); });
    model->setRoleData(TileRoles::iconTone, [](const TrainingModel &) { return QVariant(u"primary"_s); });
    // Position is what identifies a button: 0 is edit and 1 is delete. The colours and tips below
    // are parallel lists in the same order, and the click handler tests the same number, so all
    // four places have to change together.
    model->setRoleData(TileRoles::buttons, [](const TrainingModel &) {
        return QVariant(QStringList{u"edit"_s, u"delete"_s});
    });
    model->setRoleData(TileRoles::buttonColors, [](const TrainingModel &) {
        return QVariant(QStringList{u"primary"_s, u"error"_s});
    });
    model->setRoleData(TileRoles::buttonTips, [](const TrainingModel &) {
        return QVariant(QStringList{u"Edit training"_s, u"Delete training"_s});
    });
    if (auto *tiles = qobject_cast<TileRowDelegate *>(m_pane->list()->itemDelegate()))
        connect(tiles, &TileRowDelegate::buttonClicked, this, [this](const QModelIndex &index, int button) {
            // The index belongs to the proxy, so it is mapped to the source model before its row
            // can pick a record. A click on a row that no longer has a record does nothing.
            const auto training = m_pane->recordAt(m_pane->proxy()->mapToSource(index).row());
            if (!training)
                return;
            if (button == 0)
                showTrainingDialog(*training);
            else
                confirmDelete(training->id());
        });
    bodyLayout()->addWidget(m_pane, 1);

    auto *actions = new QHBoxLayout();
    actions->setContentsMargins(16, 4, 16, 12);
    actions->addStretch(1);
    m_new = new QPushButton(ShellIcons::icon(u"add"_s, ShellTheme::current().onPrimary, 18), u"New Training"_s, this);
    m_new->setObjectName(u"trainingNew"_s);
    m_new->setProperty("role", u"rotaFab"_s);
    connect(m_new, &QPushButton::clicked, this, [this] { showTrainingDialog(std::nullopt); });
    actions->addWidget(m_new);
    bodyLayout()->addLayout(actions);

    // The stream runs while the screen exists; its last list stays for printing, also after an error.
    m_stream = std::make_unique<PollStream<QList<TrainingModel>>>(
        [&source] { return source.trainings(); },
        [](const QList<TrainingModel> &a, const QList<TrainingModel> &b) { return a == b; },
        PollStream<QList<TrainingModel>>::defaultInterval, std::move(timers));
    // The retry is set before the first listen(), so a failure of the very first poll can already
    // be retried. m_stream has to exist by then too, since listen() uses it straight away.
    m_pane->load()->setRetry([this] { listen(); });
    listen();
}

TrainingManagementScreen::~TrainingManagementScreen() = default;

void TrainingManagementScreen::listen()
{
    // Listening again (Retry) polls at once; the poll then keeps its schedule.
    m_subscription.cancel();
    // Both callbacks below carry the ticket of their own listen() call, so what they report is
    // tied to that call and not to a later retry.
    const ScreenLoad::Ticket ticket = m_pane->load()->begin();
    m_subscription = m_stream->listen(
        this,
        [this, ticket](const QList<TrainingModel> &list) {
            m_trainings = list;
            // Set by the first list and not cleared afterwards. An empty list counts as loaded
            // too: print() then produces a report with its empty message instead of refusing.
            m_loaded = true;
            m_pane->model()->setRecords(list);
            m_pane->load()->finish(ticket, !list.isEmpty());
        },
        [this, ticket](std::exception_ptr error) {
            m_pane->load()->fail(ticket, u"Error: "_s + rotaapi::userText(error));
        });
}

void TrainingManagementScreen::registerForTraining()
{
    ScreenRegistry::registerScreen(AppScreen::training, [](const ScreenContext &, QWidget *parent) -> QWidget * {
        return new TrainingManagementScreen(ComplianceRegistersSource::instance(), {}, parent);
    });
}

// An empty `training` opens the dialog for a new session, a filled one for editing. The dialog
// gets the source itself, so this coroutine only looks at how it was closed. After the wait the
// screen may be gone, which is why only `self` is used from there on.
QCoro::Task<void> TrainingManagementScreen::showTrainingDialog(std::optional<TrainingModel> training)
{
    QPointer<TrainingManagementScreen> self(this);
    const int result = co_await DialogAwait::openAndAwait(new TrainingDialog(std::move(training), m_source, this));
    // Saved: the list shows the session now, not at the next poll.
    if (result == QDialog::Accepted && self)
        self->m_stream->pollNow();
}

// The id is taken by value because the coroutine outlives the click handler, whose record is gone
// once the first wait begins.
QCoro::Task<void> TrainingManagementScreen::confirmDelete(QString trainingId)
{
    // The delete task captures the source and the id, not the screen, so it does not reach through
    // a screen that was closed while the request was running.
    ComplianceRegistersSource *source = &m_source;
    const std::function<QCoro::Task<void>()> remove = [source, trainingId] {
        return source->deleteTraining(trainingId);
    };
    QPointer<TrainingManagementScreen> self(this);
    const ConfirmDialogOptions question{.title = u"Delete Training?"_s,
                                        .text = u"This will remove the training record and assignments."_s,
                                        .confirmLabel = u"Delete"_s,
                                        .destructive = true};
    const ScreenAction::Report report{.logText = u"Could not delete a training session"_s,
                                      .messagePrefix = u"Failed to delete training: "_s,
                                      .words = {.fallback = rotaapi::genericFailureText()}};
    const bool deleted = co_await ScreenAction::confirmThenRun(this, question, remove, report);
    if (deleted && self)
        self->m_stream->pollNow();
}

QCoro::Task<void> TrainingManagementScreen::print()
{
    if (!m_loaded) {
        SnackBar::show(this, u"Cannot print - the training list has not loaded yet."_s, SnackBar::Kind::neutral, 4000);
        co_return;
    }
    // The same action is passed to printReport() below, which ties the running state to it; a
    // second trigger during a print ends here.
    if (ScreenAction::isRunning(m_print))
        co_return;
    // The count in the subtitle and the rows are both taken from this one list, so they agree with
    // each other.
    const QList<TrainingModel> trainings = m_trainings;
    PdfReportRequest request;
    request.title = u"Training"_s;
    request.subtitle = complianceregister::trainingSubtitle(trainings.size());
    request.headers = {u"Training"_s, u"Dates"_s, u"Location"_s, u"Staff Assigned"_s};
    request.sections = {PdfReportSection{QString(), reportrows::buildTrainingReportRows(trainings)}};
    request.landscape = false;
    request.emptyMessage = u"No training sessions scheduled."_s;
    const ScreenAction::Printer printer = ScreenAction::printerOf(m_source);
    co_await ScreenAction::printReport(
        this, request, u"Training_"_s + DateText::format(AppClock::today(), DateText::CompactDay) + u".pdf"_s, printer,
        {.logText = u"Could not print the training list"_s, .messagePrefix = u"Error generating PDF: "_s}, m_print);
}
