/*
 * Shows how many documents are held, due or on hold, lists the retention rules, and lets the user
 * place or lift a hold over the whole organisation. load fetches the schedule and then the hold,
 * stores both in members, and showSchedule rebuilds the column from them. toggleHold asks for a
 * reason or a confirmation first, sends the change, and redraws only the hold card from the
 * server's answer. print works from the stored schedule and fetches nothing. After each wait the
 * screen checks that it still exists before it touches its members.
 */
#include "app/ui/screens/compliance/retention_screen.h"

#include "app/services/core/date_text.h"
#include "app/services/core/reports/data_protection_report_rows.h"
#include "app/services/logger_service.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_documents.h"
#include "app/ui/screens/compliance/data_protection_source.h"
#include "app/ui/screens/compliance/data_protection_widgets.h"
#include "app/ui/theme/shell_icon_label.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/busy_spinner.h"
#include "app/ui/widgets/confirm_dialog.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/flow_layout.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/screen_size.h"
#include "app/ui/widgets/snack_bar.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

/// Places or lifts the organisation's hold; the server's answer goes to `answer`.
QCoro::Task<void> setHold(DataProtectionSource *source, bool placing, std::optional<QString> reason,
                          std::optional<OrgLegalHold> *answer)
{
    *answer = co_await source->setOrganisationHold(placing, std::move(reason));
}

// Adds a plain "s" for any number but 1: 1 gives "1 document", 0 gives "0 documents". It suits
// only words whose plural is formed that way.
QString retentionCount(qint64 n, const QString &word)
{
    return QString::number(n) + u' ' + word + (n == 1 ? QString() : u"s"_s);
}

// `name` also names the figure inside the tile, with "Number" added: tileDue holds tileDueNumber.
QWidget *retentionTile(const QString &caption, qint64 number, const QString &note, const QString &name)
{
    QFrame *tile = dpui::card();
    tile->setObjectName(name);
    auto *layout = new QVBoxLayout(tile);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(2);
    layout->addWidget(dpui::text(caption, u"dpLabel"_s));
    QLabel *figure = dpui::text(QString::number(number), u"dpLarge"_s);
    figure->setObjectName(name + u"Number"_s);
    layout->addWidget(figure);
    layout->addWidget(dpui::text(note, u"dpMuted"_s));
    return tile;
}

} // namespace

// --- the hold dialog ---------------------------------------------------------------------------------

OrgLegalHoldDialog::OrgLegalHoldDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"orgLegalHoldDialog"_s);
    setWindowTitle(u"Hold every document?"_s);
    setMinimumWidth(460);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(dpui::text(u"Hold every document?"_s, u"dialogTitle"_s));
    layout->addWidget(dpui::text(u"Nothing in this organisation can then be disposed of or erased, and the "
                                 u"organisation itself cannot be deleted, until you lift this."_s));
    layout->addWidget(dpui::text(u"Use it when an investigation or a claim means records must be preserved and you "
                                 u"do not yet know which ones. Routine retention stops while it is in force."_s));
    layout->addSpacing(8);
    m_reason = FormField::add(layout, {.label = u"Why is this being held?"_s, .name = u"orgHoldReason"_s}, this);
    m_reason->edit()->setPlaceholderText(u"e.g. CQC investigation opened 5 Sep 2026"_s);
    m_reason->edit()->setMaxLength(500);
    connect(m_reason->edit(), &QLineEdit::returnPressed, this, &OrgLegalHoldDialog::submit);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *cancel = buttons->addButton(u"Cancel"_s, QDialogButtonBox::RejectRole);
    cancel->setObjectName(u"orgHoldCancel"_s);
    // A button with the action role does not make the box signal acceptance, so submit alone
    // decides whether the dialog closes and can keep it open for a blank reason.
    m_place = buttons->addButton(u"Place hold"_s, QDialogButtonBox::ActionRole);
    m_place->setObjectName(u"orgHoldPlace"_s);
    m_place->setProperty("variant", u"filled"_s);
    // In a QDialog, Enter can press an auto-default button. With both buttons opted out, Enter in
    // the reason field goes through returnPressed to submit and cannot land on Cancel.
    m_place->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_place, &QPushButton::clicked, this, &OrgLegalHoldDialog::submit);
    layout->addWidget(buttons);
    m_reason->edit()->setFocus();
}

void OrgLegalHoldDialog::submit()
{
    // A reason made only of spaces is refused like an empty one, and the stored answer has no
    // spaces at either end.
    const QString trimmed = m_reason->edit()->text().trimmed();
    if (trimmed.isEmpty()) {
        // The error stays until the dialog closes; typing does not clear it.
        m_reason->setError(u"Give a reason."_s);
        return;
    }
    // Set before accept, because accept emits the signal on which ask reads the reason.
    m_answer = trimmed;
    accept();
}

// Gives the trimmed reason when the hold was confirmed, and none when the dialog was cancelled or
// closed in another way. An engaged answer is therefore never blank.
QCoro::Task<std::optional<QString>> OrgLegalHoldDialog::ask(QWidget *parent)
{
    auto *dialog = new OrgLegalHoldDialog(parent);
    QPointer<OrgLegalHoldDialog> guard(dialog);
    // The answer is read before the dialog goes: openAndAwait deletes it once it has finished.
    std::optional<QString> answer;
    // `answer` lives in this coroutine's frame, which stays alive during the wait below, so the
    // slot may write to it by reference.
    connect(dialog, &QDialog::accepted, dialog, [dialog, &answer] { answer = dialog->reason(); });
    const int result = co_await DialogAwait::openAndAwait(dialog);
    co_return result == QDialog::Accepted ? answer : std::nullopt;
}

// --- the screen --------------------------------------------------------------------------------------

RetentionScreen::RetentionScreen(QWidget *parent, DataProtectionSource *source)
    : ShellScreen(parent)
    , m_source(source ? *source : DataProtectionSource::instance())
    , m_print(new QAction(this))
    , m_refresh(new QAction(this))
{
    setObjectName(u"retentionScreen"_s);
    setScreenTitle(u"Records & Retention"_s);
    dpui::setPrintAndRefresh(
        this, m_print, u"print-retention-schedule"_s, u"Print schedule"_s, [this] { print(); }, m_refresh,
        u"retentionRefresh"_s, [this] { load(); }, [this] { return m_loading; });
    m_load = dpui::addScrollingLoad(this, &m_column, u"retentionColumn"_s, u"Could not load the retention schedule."_s,
                                    [this] { load(); });
    // There is no hold card until the first schedule is shown; rebuildHoldCard tests this pointer
    // and does nothing while it is null.
    m_holdSlot = nullptr;
    refreshActions();
}

RetentionScreen::~RetentionScreen() = default;

void RetentionScreen::showEvent(QShowEvent *event)
{
    ShellScreen::showEvent(event);
    // A show event comes again whenever the screen is hidden and shown, so the flag limits the
    // automatic load to the first time. Later loads come from Refresh or the retry.
    if (!m_started) {
        m_started = true;
        load();
    }
}

void RetentionScreen::resizeEvent(QResizeEvent *event)
{
    // The tile width is worked out from the window, so it has to follow each resize.
    ShellScreen::resizeEvent(event);
    sizeTiles();
}

// Derives both actions from m_loading, m_schedule and m_printing, and has to be called after any
// of them changes. A failed reload leaves the earlier schedule in m_schedule, so printing it
// becomes possible again.
void RetentionScreen::refreshActions()
{
    m_refresh->setEnabled(!m_loading);
    m_print->setEnabled(!m_loading && m_schedule && !m_printing);
}

QCoro::Task<void> RetentionScreen::load()
{
    QPointer<RetentionScreen> self(this);
    // The ticket ties the answers to this one load. If it is no longer current after a wait, the
    // answers are dropped.
    const ScreenLoad::Ticket ticket = m_load->begin();
    m_loading = true;
    refreshActions();
    DataProtectionSource &source = m_source;
    const Partial<RetentionSchedule> schedule =
        co_await attempt(source.retentionSchedule(), u"Could not load the retention schedule"_s);
    // Starts out as a failure, so that when the schedule could not be fetched the hold request is
    // skipped and the test further down still takes the failure branch.
    Partial<OrgLegalHold> hold = Partial<OrgLegalHold>::failed(schedule.error());
    if (schedule && self && ticket.current())
        hold = co_await attempt(source.organisationHold(), u"Could not load the retention schedule"_s);
    // m_loading is left set when the ticket is out of date, because the newer load owns the flag
    // by then and clears it when it ends.
    if (!self || !ticket.current())
        co_return;
    m_loading = false;
    // Both answers are needed, since the page shows the figures and the hold together. If either
    // fails, none of the stored values change.
    if (!schedule || !hold) {
        m_load->fail(ticket, u"Could not load the retention schedule."_s);
    } else {
        m_schedule = *schedule.get();
        m_holdOn = hold.get()->legalHold;
        m_holdReason = hold.get()->reason;
        // Reads m_schedule, m_holdOn and m_holdReason, so all three have to be set first.
        showSchedule();
        m_load->finish(ticket, true);
    }
    refreshActions();
}

void RetentionScreen::showSchedule()
{
    // The column is rebuilt from nothing each time. m_tiles and m_holdSlot point to widgets inside
    // it, so they are reset in the same step; otherwise a resize or a hold change could reach
    // widgets that are gone.
    dpui::clear(m_column);
    m_tiles.clear();
    m_holdSlot = nullptr;
    if (!m_schedule)
        return;
    const RetentionSchedule &s = *m_schedule;
    auto *tiles = new QWidget();
    tiles->setObjectName(u"retentionSummary"_s);
    auto *flow = new FlowLayout(12, 12, tiles);
    flow->setContentsMargins(0, 0, 0, 0);
    m_tiles = {retentionTile(u"Documents held"_s, s.totalDocuments, formatFileSize(s.totalBytes), u"tileHeld"_s),
               retentionTile(u"Due for disposal"_s, s.dueNow, u"Retention period has run"_s, u"tileDue"_s),
               retentionTile(u"Clock not started"_s, s.awaitingAnchor, u"Kept until the period can begin"_s,
                             u"tileAwaiting"_s),
               retentionTile(u"On legal hold"_s, s.onLegalHold, u"Kept regardless of date"_s, u"tileOnHold"_s)};
    for (QWidget *tile : std::as_const(m_tiles))
        flow->addWidget(tile);
    m_column->addWidget(tiles);
    // Sized here because new tiles do not bring a resize event of the screen with them.
    sizeTiles();

    // An empty holder keeps the card's place in the column, so rebuildHoldCard can swap the card
    // alone while the tiles and the rules stay as they are.
    m_holdSlot = new QWidget();
    m_holdSlot->setObjectName(u"orgHoldSlot"_s);
    auto *slotLayout = new QVBoxLayout(m_holdSlot);
    slotLayout->setContentsMargins(0, 4, 0, 4);
    m_column->addWidget(m_holdSlot);
    rebuildHoldCard();

    m_column->addWidget(dpui::heading(u"By retention rule"_s));
    // The heading appears even when there are no rules; the line below then explains the gap and
    // the loop adds nothing.
    if (s.rules.isEmpty()) {
        QLabel *none = dpui::text(u"No documents are being retained yet."_s, u"dpMuted"_s);
        none->setObjectName(u"retentionNoRules"_s);
        m_column->addWidget(none);
    }
    for (const RetentionRuleSummary &rule : s.rules) {
        const auto [card, layout] = dpui::cardColumn(u"retentionRule"_s, {}, 10, 2);
        QLabel *count = dpui::text(retentionCount(rule.documentCount, u"document"_s), u"dpTitle"_s);
        count->setObjectName(u"retentionRuleCount"_s);
        QLabel *basis =
            rule.isStatutory() ? dpui::chip(u"Statutory"_s, u"primary"_s) : dpui::chip(u"Common practice"_s);
        basis->setObjectName(u"retentionRuleBasis"_s);
        dpui::addTitleRow(layout, count, basis);
        layout->addWidget(dpui::text(rule.label));
        // Left out at zero, so only rules with something falling due carry the line. With 3 due
        // and a horizon of 90 it reads "3 due for disposal within 90 days".
        if (rule.dueWithinHorizon > 0) {
            QLabel *due = dpui::text(QString::number(rule.dueWithinHorizon) + u" due for disposal within "_s
                                         + QString::number(s.horizonDays) + u" days"_s,
                                     u"dpPrimary"_s);
            due->setObjectName(u"retentionRuleDue"_s);
            layout->addWidget(due);
        }
        m_column->addWidget(card);
    }
    m_column->addStretch(1);
}

void RetentionScreen::sizeTiles()
{
    // Resize events can come before the first schedule has been shown, when there are no tiles
    // yet.
    if (m_tiles.isEmpty())
        return;
    const bool compact = ScreenSizeOf::of(this) == ScreenSize::compact;
    // On a compact screen two tiles share the window's width: 360 gives (360 - 44) / 2 = 158,
    // while 280 gives 118, which is raised to the minimum of 120. On other sizes the width is a
    // fixed 200.
    const int width = compact ? std::max(120, (window()->width() - 44) / 2) : 200;
    for (QWidget *tile : std::as_const(m_tiles))
        tile->setFixedWidth(width);
}

// Draws the card from m_holdOn, m_holdReason and m_changingHold, so it has to be called after any
// of them changes. The old card is cleared first, which leaves one card in the slot.
void RetentionScreen::rebuildHoldCard()
{
    if (!m_holdSlot)
        return;
    dpui::clear(m_holdSlot->layout());
    const auto [card, layout] =
        dpui::cardColumn(m_holdOn ? u"orgHoldCardOn"_s : u"orgHoldCardOff"_s, m_holdOn ? u"error"_s : QString());
    auto *top = new QHBoxLayout();
    top->addWidget(new ShellIconLabel(u"gavel"_s, m_holdOn ? &ShellColors::error : &ShellColors::subdued, 24));
    QLabel *title =
        dpui::text(m_holdOn ? u"Every document is on legal hold"_s : u"Organisation-wide legal hold"_s, u"dpTitle"_s);
    title->setObjectName(u"orgHoldTitle"_s);
    top->addWidget(title, 1);
    // While a change is on its way the spinner stands in place of the button, so there is nothing
    // to click a second time.
    if (m_changingHold) {
        top->addWidget(new BusySpinner(card, 18));
    } else {
        auto *button = new QPushButton(m_holdOn ? u"Lift hold"_s : u"Place hold"_s, card);
        button->setObjectName(u"orgHoldToggle"_s);
        button->setProperty("variant", m_holdOn ? u"outlined"_s : u"filled"_s);
        connect(button, &QPushButton::clicked, this, [this] { toggleHold(); });
        top->addWidget(button);
    }
    layout->addLayout(top);
    layout->addWidget(dpui::text(
        m_holdOn ? u"No document in this organisation can be disposed of or erased, and the organisation itself "
                   u"cannot be deleted, until this is lifted."_s
                 : u"For an investigation whose scope is not yet known. Holds every document, present and future — "
                   u"use a per-document hold when you know which records are involved."_s));
    // A reason is shown only while the hold is on, and a missing or blank one adds no line.
    if (m_holdOn && m_holdReason && !m_holdReason->trimmed().isEmpty()) {
        QLabel *reason = dpui::text(u"Reason: "_s + *m_holdReason, u"dpItalic"_s);
        reason->setObjectName(u"orgHoldReason"_s);
        layout->addWidget(reason);
    }
    m_holdSlot->layout()->addWidget(card);
}

QCoro::Task<void> RetentionScreen::toggleHold()
{
    if (m_changingHold)
        co_return;
    QPointer<RetentionScreen> self(this);
    // The direction is fixed before the first wait. A reload that finishes while the dialog is
    // open can change m_holdOn, but it cannot turn a confirmed "place" into a "lift".
    const bool placing = !m_holdOn;
    std::optional<QString> reason;
    if (placing) {
        reason = co_await OrgLegalHoldDialog::ask(this);
        // No reason means the user backed out, so nothing is sent.
        if (!self || !reason)
            co_return;
    } else {
        const bool yes = co_await ConfirmDialog::ask(
            this, {.title = u"Lift the organisation-wide hold?"_s,
                   .text = u"Documents will go back to their own retention rules. Any hold placed on an individual "
                           u"document stays in force."_s,
                   .confirmLabel = u"Lift hold"_s});
        if (!self || !yes)
            co_return;
    }
    // Raised only once the user has confirmed, so backing out leaves the card as it was. The card
    // is redrawn at once to show the spinner.
    m_changingHold = true;
    rebuildHoldCard();
    std::optional<OrgLegalHold> answer;
    // The lambda is not a coroutine itself: it passes its captures as arguments to setHold, which
    // keeps its own copies in its frame. `answer` is handed over by address and stays valid while
    // this coroutine waits on the run below.
    const std::function<QCoro::Task<void>()> change = [source = &m_source, placing, reason, &answer] {
        return setHold(source, placing, reason, &answer);
    };
    co_await ScreenAction::run(this, change,
                               {.logText = u"Could not change the legal hold"_s,
                                .words = {.fallback = u"Could not change the legal hold."_s}});
    if (!self)
        co_return;
    // The card follows what the server replied, not what was asked for. When the call fails
    // `answer` stays empty, and the card returns to its earlier state.
    if (answer) {
        m_holdOn = answer->legalHold;
        m_holdReason = answer->reason;
    }
    // Cleared before the redraw, which would otherwise draw the spinner again in place of the
    // button.
    m_changingHold = false;
    rebuildHoldCard();
}

// Joins the figures with dots, for example "12 documents · 3 due for disposal now · 4 awaiting a
// retention anchor" after the date. The date is the schedule's own, not the day of printing.
// Without a schedule the text is empty.
QString RetentionScreen::printSubtitle() const
{
    if (!m_schedule)
        return {};
    const RetentionSchedule &s = *m_schedule;
    QStringList parts{u"As at "_s + DateText::format(s.asOf.date(), DateText::Day),
                      retentionCount(s.totalDocuments, u"document"_s),
                      QString::number(s.dueNow) + u" due for disposal now"_s,
                      QString::number(s.awaitingAnchor) + u" awaiting a retention anchor"_s};
    // Holds on single documents are mentioned only when there are some; the organisation-wide hold
    // is a separate part and comes last.
    if (s.onLegalHold > 0)
        parts << QString::number(s.onLegalHold) + u" on legal hold"_s;
    if (m_holdOn) {
        QString hold = u"ORGANISATION-WIDE LEGAL HOLD IS ACTIVE — no disposal is taking place"_s;
        // A missing or blank reason leaves out the brackets, so the line never ends in "()".
        const QString why = m_holdReason ? m_holdReason->trimmed() : QString();
        if (!why.isEmpty())
            hold += u" ("_s + why + u')';
        parts << hold;
    }
    return parts.join(u" · "_s);
}

QCoro::Task<void> RetentionScreen::print()
{
    // The schedule is read through m_schedule further down, so it must be there, and only one
    // print runs at a time.
    if (!m_schedule || m_printing)
        co_return;
    QPointer<RetentionScreen> self(this);
    m_printing = true;
    refreshActions();
    PdfReportRequest request;
    request.title = u"Retention Schedule"_s;
    // The whole request is put together before the wait, so a reload that ends while the print is
    // under way does not change what is printed.
    request.subtitle = printSubtitle();
    request.headers = {u"Rule"_s, u"Basis"_s, u"Documents"_s, u"Due within horizon"_s};
    request.sections = {PdfReportSection{QString(), reportrows::buildRetentionScheduleRows(m_schedule->rules)}};
    request.landscape = false;
    request.emptyMessage = u"No retention rules are in use yet."_s;
    co_await ScreenAction::printReport(this, std::move(request), ScreenAction::datedFileName(u"retention-schedule"_s),
                                       ScreenAction::printerOf(m_source),
                                       {.logText = u"Could not print the retention schedule"_s,
                                        .messagePrefix = u"Could not print the schedule - "_s});
    if (!self)
        co_return;
    // Cleared once the print call has returned, and followed by refreshActions, without which
    // Print would stay disabled.
    m_printing = false;
    refreshActions();
}
