/*
 * Runs the two ways of asking for a notes summary and shows the answer. Both resolve the source
 * first, wrap the request with summaryTask and run it through ScreenAction::run, which leaves the
 * answer in a shared optional. The period route keeps its dialog open while the request runs, so a
 * failure can be read and tried again there. The shift route asks for consent, shows a progress
 * dialog and reports failure in the message bar. Widgets can vanish during a wait, so QPointers
 * are tested before the screen is used again, and an answer to a dismissed dialog is dropped.
 */
#include "app/ui/screens/care_notes/handover_summary_dialogs.h"

#include "app/models/care_notes/handover_note_summary.h"
#include "app/services/core/date_text.h"
#include "app/services/core/reports/report_window.h"
#include "app/services/logger_service.h"
#include "app/services/org_directory/org_directory.h"
#include "app/ui/screens/care_notes/handover_note_source.h"
#include "app/ui/screens/care_notes/handover_note_widgets.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/busy_spinner.h"
#include "app/ui/widgets/confirm_dialog.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/snack_bar.h"

#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace handover_summary_ui {

// Each label is paired with its length in days, and that number becomes the combo box item's data.
// The list is built on first use and lives until the program ends, so the returned reference stays
// valid.
const QList<std::pair<QString, int>> &summaryPeriods()
{
    static const QList<std::pair<QString, int>> values = {
        {u"Last 7 days"_s, 7}, {u"Last 14 days"_s, 14}, {u"Last 30 days"_s, 30}, {u"Last 90 days"_s, 90}};
    return values;
}

// A null source means the standard one. Callers keep the address across their waits, so a source
// passed in must outlive the request it serves.
HandoverNoteSource &summarySource(HandoverNoteSource *source)
{
    return source ? *source : HandoverNoteSource::standard();
}

/// The period dialog: its controls, and the one request it may have running.
class SummaryScopeDialog final : public QDialog
{
public:
    // Builds the controls but does not connect the Summarise button: openScopeDialog does that, as
    // the request also needs the screen and the source.
    SummaryScopeDialog(QWidget *parent, const QList<ServiceUserModel> &clients, const std::optional<QString> &initial)
        : QDialog(parent)
    {
        setObjectName(u"summaryScopeDialog"_s);
        setWindowTitle(u"Summarise notes"_s);
        setWindowModality(Qt::WindowModal);
        setMinimumWidth(460);
        auto *column = new QVBoxLayout(this);
        column->addWidget(handover_ui::plainLabel(u"Summarise notes"_s, u"dialogTitle"_s, this));
        column->addWidget(handover_ui::plainLabel(
            u"Generates an AI summary of the handover notes in the period you choose. It is a reading aid, not the record."_s,
            QString(), this));
        QLabel *consent = handover_ui::plainLabel(handoverSummaryConsentText(), u"note"_s, this);
        consent->setObjectName(u"summaryConsent"_s);
        column->addWidget(consent);
        auto *form = new QFormLayout();
        period = new QComboBox(this);
        period->setObjectName(u"summaryPeriod"_s);
        for (const auto &[label, days] : summaryPeriods())
            period->addItem(label, days);
        form->addRow(u"Period"_s, period);
        client = new QComboBox(this);
        client->setObjectName(u"summaryClient"_s);
        client->setProperty("role", u"longList"_s);
        // The empty id stands for no client filter; runScopeSummary tests for it before looking up
        // a client.
        client->addItem(u"All clients"_s, QString());
        for (const ServiceUserModel &c : clients)
            client->addItem(c.name(), c.id());
        // findData gives -1 for an id that is not in the list, and max turns that into 0, so an
        // unknown client selects "All clients" rather than leaving the box blank. A client listed
        // third among the clients is found at index 3, because entry 0 is taken.
        if (initial)
            client->setCurrentIndex(std::max(0, client->findData(*initial)));
        form->addRow(u"Client"_s, client);
        column->addLayout(form);
        error = handover_ui::plainLabel(QString(), u"error"_s, this);
        error->setObjectName(u"summaryError"_s);
        error->hide();
        column->addWidget(error);
        auto *buttons = new QHBoxLayout();
        buttons->addStretch(1);
        cancel = new QPushButton(u"Cancel"_s, this);
        cancel->setObjectName(u"summaryCancel"_s);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        buttons->addWidget(cancel);
        go = new QPushButton(u"Summarise"_s, this);
        go->setObjectName(u"summaryGo"_s);
        go->setProperty("variant", u"filled"_s);
        // setBusy empties the button's text, and without a minimum width the button could shrink
        // around the spinner.
        go->setMinimumWidth(110);
        spinner = new BusySpinner(go);
        spinner->hide();
        buttons->addWidget(go);
        column->addLayout(buttons);
    }

    // Locks the form while a request runs. The `busy` flag is what runScopeSummary checks to
    // refuse a second request. Cancel is locked as well, but Escape can still close the dialog,
    // and the answer is then dropped.
    void setBusy(bool on)
    {
        busy = on;
        for (QWidget *w : {static_cast<QWidget *>(period), static_cast<QWidget *>(client),
                           static_cast<QWidget *>(cancel), static_cast<QWidget *>(go)})
            w->setEnabled(!on);
        go->setText(on ? QString() : u"Summarise"_s);
        spinner->setVisible(on);
        // The spinner is a child of the button and in no layout, so it is centred by hand: in a
        // button 110 wide, a spinner 20 wide goes to x = 45.
        spinner->move((go->width() - spinner->width()) / 2, (go->height() - spinner->height()) / 2);
    }
    // Empty text hides the label, so clearing the error also gives its space back.
    void setError(const QString &text)
    {
        error->setText(text);
        error->setVisible(!text.isEmpty());
    }

    // The controls are public because the functions below read the choices and connect the button
    // directly.
    QComboBox *period;
    QComboBox *client;
    QLabel *error;
    QPushButton *cancel;
    QPushButton *go;
    BusySpinner *spinner;
    bool busy = false;
};

/// The summary asked for, kept in `into` when it arrives.
std::function<QCoro::Task<void>()> summaryTask(HandoverNoteSource *source, std::optional<QString> shiftEntryId,
                                               std::optional<QString> clientId, std::optional<QDate> start,
                                               std::optional<QDate> end,
                                               std::shared_ptr<std::optional<HandoverNoteSummary>> into)
{
    // This lambda is itself a coroutine, so after it suspends it still reads its captures from the
    // function object. That object has to live until the task ends. Both callers ensure this by
    // building it inside the expression that awaits the run. `into` is shared, so the caller can
    // read the answer afterwards.
    return [source, shiftEntryId, clientId, start, end, into]() -> QCoro::Task<void> {
        *into = co_await source->summarize(shiftEntryId, clientId, start, end);
    };
}

// Runs one request for the period dialog. It takes QPointers because the dialog deletes itself on
// closing and the screen may go too, either of them during the wait.
QCoro::Task<void> runScopeSummary(QPointer<SummaryScopeDialog> dialog, QPointer<QWidget> screen,
                                  HandoverNoteSource *source)
{
    if (!dialog || dialog->busy)
        co_return;
    dialog->setBusy(true);
    // A message left from an earlier attempt is cleared before the new one starts.
    dialog->setError(QString());
    const int days = dialog->period->currentData().toInt();
    const ReportWindow window = reportWindow(source->now(), days);
    const QString clientId = dialog->client->currentData().toString();
    // Left empty, this asks for all clients. A chosen client with no rota id must therefore stop
    // here: going on with an empty value would summarise everybody's notes instead of one
    // person's.
    std::optional<QString> serverClient;
    if (!clientId.isEmpty()) {
        serverClient = OrgDirectory::instance().brokerClientIdOrNull(clientId);
        if (!serverClient) {
            // The form is unlocked before the message appears, so another client can be picked at
            // once.
            dialog->setBusy(false);
            dialog->setError(u"That client is not linked to the rota yet."_s);
            co_return;
        }
    }
    const auto summary = std::make_shared<std::optional<HandoverNoteSummary>>();
    // Failures are shown inside the dialog, hence `inBar` false. The form is unlocked and keeps
    // its choices, so the same request can be sent again.
    const ScreenAction::Report report{.logText = u"Could not summarise handover notes"_s,
                                      .shown =
                                          [dialog](const QString &text) {
                                              if (!dialog->isVisible())
                                                  return;
                                              dialog->setBusy(false);
                                              dialog->setError(text);
                                          },
                                      .inBar = false,
                                      .words = rotaapi::generationFailureWords(u"summary"_s)};
    const bool summarised = co_await ScreenAction::run(
        dialog, summaryTask(source, std::nullopt, serverClient, window.start.date(), window.end.date(), summary),
        report);
    if (!summarised || !dialog || !dialog->isVisible())
        co_return; // failed (the dialog says why), or dismissed meanwhile: the answer is dropped
    // The period dialog closes before the result opens. The result is parented to the screen, not
    // to this dialog, which deletes itself on closing.
    dialog->accept();
    if (screen && *summary)
        showHandoverSummaryResult(screen, **summary);
}

// Opens the dialog without waiting, so the caller can await its closing. The pointer returned is
// good only until the dialog closes, because of WA_DeleteOnClose.
QDialog *openScopeDialog(QWidget *screen, const QList<ServiceUserModel> &clients,
                         const std::optional<QString> &initialClientId, HandoverNoteSource *from)
{
    QPointer<QWidget> host(screen);
    QPointer<SummaryScopeDialog> dialog(new SummaryScopeDialog(screen, clients, initialClientId));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The task returned here is dropped on purpose: a QCoro task starts at once and runs on
    // without its handle. Using the dialog as context ends the connection when the dialog goes.
    QObject::connect(dialog->go, &QPushButton::clicked, dialog,
                     [dialog, host, from] { runScopeSummary(dialog, host, from); });
    dialog->open();
    return dialog;
}

QString summaryTime(const QDateTime &at)
{
    // Converted first, so the reader sees the time on their own clock whatever zone the value
    // carries.
    return DateText::format(at.toLocalTime(), DateText::DateTimePadded, DateText::British);
}

} // namespace handover_summary_ui

QString handoverSummaryConsentText()
{
    return u"The notes you select — including the service user's name and any health details they contain — are "
           "sent to Google's Gemini API to produce it. Your organisation has turned this on; each summary is logged "
           "against the notes used and you as the person who asked."_s;
}

QCoro::Task<void> showHandoverSummaryScopeDialog(QWidget *screen, QList<ServiceUserModel> clients,
                                                 std::optional<QString> initialClientId, HandoverNoteSource *source)
{
    // Completes on the dialog's finished signal, whether it was accepted or dismissed. It does not
    // wait for the result dialog, which has a life of its own.
    QPointer<QDialog> dialog(handover_summary_ui::openScopeDialog(screen, clients, initialClientId,
                                                                  &handover_summary_ui::summarySource(source)));
    co_await qCoro(dialog.data(), &QDialog::finished);
}

QCoro::Task<void> showShiftHandoverSummaryDialog(QWidget *screen, QString shiftEntryId, HandoverNoteSource *source)
{
    QPointer<QWidget> host(screen);
    HandoverNoteSource *from = &handover_summary_ui::summarySource(source);
    // The shift's notes go to an outside service: the user sees what is sent and agrees first.
    const bool agreed = co_await ConfirmDialog::ask(
        screen, {.title = u"Summarise this shift"_s,
                 .text = u"Generates an AI summary of this shift's handover notes. It is a reading aid, not the "
                         "record.\n\n"_s
                         + handoverSummaryConsentText(),
                 .confirmLabel = u"Summarise"_s});
    // The screen may have gone while the question was open, and the progress dialog needs it as
    // parent.
    if (!agreed || !host)
        co_return;
    auto *progress = new QDialog(screen);
    progress->setObjectName(u"shiftSummaryProgress"_s);
    progress->setWindowTitle(u"Summarise this shift"_s);
    progress->setWindowModality(Qt::WindowModal);
    // With no close button in the title bar, the visible way out is Cancel.
    progress->setWindowFlag(Qt::WindowCloseButtonHint, false);
    progress->setAttribute(Qt::WA_DeleteOnClose);
    auto *row = new QHBoxLayout(progress);
    row->addWidget(new BusySpinner(progress));
    row->addWidget(handover_ui::plainLabel(u"Generating summary…"_s, QString(), progress), 1);
    auto *cancel = new QPushButton(u"Cancel"_s, progress);
    cancel->setObjectName(u"shiftSummaryCancel"_s);
    row->addWidget(cancel);
    // Shared rather than local, since the signal handlers and this coroutine both use the flag and
    // the progress dialog may be deleted before the coroutine resumes.
    auto cancelled = std::make_shared<bool>(false);
    QPointer<QDialog> open(progress);
    QObject::connect(cancel, &QPushButton::clicked, progress, [progress, cancelled] {
        *cancelled = true;
        progress->done(QDialog::Rejected);
    });
    // Escape would close it like a tap outside: only Cancel does.
    QObject::connect(progress, &QDialog::rejected, progress, [cancelled] { *cancelled = true; });
    progress->open();
    const auto summary = std::make_shared<std::optional<HandoverNoteSummary>>();
    std::optional<QString> failure;
    const ScreenAction::Report report{.logText = u"Could not summarise a shift's handover notes"_s,
                                      .shown = [&failure](const QString &text) { failure = text; },
                                      .inBar = false,
                                      .words = rotaapi::generationFailureWords(u"summary"_s)};
    // Only the shift id is given. Client and dates stay empty, as the shift alone picks the notes.
    co_await ScreenAction::run(
        host, handover_summary_ui::summaryTask(from, shiftEntryId, std::nullopt, std::nullopt, std::nullopt, summary),
        report);
    if (!host)
        co_return;
    // Closing with Accepted does not emit rejected, so a normal finish leaves `cancelled` false.
    // After a cancel the dialog may already be deleted, which the QPointer shows as null.
    if (open)
        open->done(QDialog::Accepted);
    // Tested before both outcomes, so a cancelled request shows neither a result nor a late
    // failure message.
    if (*cancelled)
        co_return;
    if (failure)
        SnackBar::show(host, *failure, SnackBar::Kind::error);
    else if (*summary)
        showHandoverSummaryResult(host, **summary);
}

// Opens and returns at once; the dialog deletes itself when closed. The texts are copied into
// labels while it is built, so `summary` need not outlive the call.
void showHandoverSummaryResult(QWidget *screen, const HandoverNoteSummary &summary)
{
    auto *dialog = new QDialog(screen);
    dialog->setObjectName(u"summaryResult"_s);
    dialog->setWindowTitle(u"Notes summary"_s);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->resize(520, 560);
    auto *outer = new QVBoxLayout(dialog);
    outer->addWidget(handover_ui::plainLabel(u"Notes summary"_s, u"dialogTitle"_s, dialog));
    auto *scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Created without a parent because the scroll area takes ownership in setWidget, once the
    // column is filled.
    auto *body = new QWidget();
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 8, 0);
    auto *banner = new QFrame(body);
    banner->setProperty("role", u"notice"_s);
    auto *bannerRow = new QHBoxLayout(banner);
    auto *sparkle = new QLabel(banner);
    // Drawn for the screen's pixel ratio, so the icon stays sharp on scaled displays.
    sparkle->setPixmap(ShellIcons::pixmap(u"auto_awesome"_s, ShellTheme::current().onPrimaryContainer, 20,
                                          dialog->devicePixelRatioF()));
    bannerRow->addWidget(sparkle, 0, Qt::AlignTop);
    bannerRow->addWidget(handover_ui::plainLabel(u"AI-generated summary. This is not the care record — read the "
                                                 "original notes before acting on anything here."_s,
                                                 QString(), banner),
                         1);
    col->addWidget(banner);
    // Used in both the coverage line and the cut-off warning. One note reads "1 note."; none or
    // several read "0 notes." and "5 notes.".
    const QString count = QString::number(summary.noteCount);
    QLabel *covers = handover_ui::plainLabel(u"Covers "_s + summary.scopeDescription + u" — "_s + count + u" note"_s
                                                 + (summary.noteCount == 1 ? QString() : u"s"_s) + u"."_s,
                                             u"bold"_s, body);
    covers->setObjectName(u"summaryCovers"_s);
    col->addWidget(covers);
    // With 200 notes used out of 350 matching, this reads "Only the most recent 200 of 350 notes",
    // so a partial summary is not taken for the whole period.
    if (summary.truncated) {
        QLabel *cut = handover_ui::plainLabel(
            u"Only the most recent "_s + count + u" of "_s + QString::number(summary.totalMatching)
                + u" notes in this period were included. Narrow the period for full coverage."_s,
            u"error"_s, body);
        cut->setObjectName(u"summaryTruncated"_s);
        col->addWidget(cut);
    }
    // A count of zero decides the text by itself, and any summary sent with it is ignored. With
    // notes counted but no summary text, the label stays empty.
    QLabel *text = handover_ui::plainLabel(
        summary.noteCount != 0 ? summary.summary.value_or(QString())
                               : u"No handover notes were recorded in this period, so there is nothing to summarise."_s,
        QString(), body);
    text->setObjectName(u"summaryText"_s);
    // Lets the reader select and copy the text by mouse or keyboard without being able to change
    // it.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    col->addWidget(text);
    QString generated = u"Generated "_s + handover_summary_ui::summaryTime(summary.generatedAt);
    if (summary.aiModel)
        generated += u" • "_s + *summary.aiModel;
    QLabel *stamp = handover_ui::plainLabel(generated, u"note"_s, body);
    stamp->setObjectName(u"summaryGenerated"_s);
    col->addWidget(stamp);
    col->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto *close = new QPushButton(u"Close"_s, dialog);
    close->setObjectName(u"summaryClose"_s);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    buttons->addWidget(close);
    outer->addLayout(buttons);
    dialog->open();
}
