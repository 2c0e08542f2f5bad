/*
 * Shows one worker's right to work evidence and lets the office change it: a status line, the
 * current check with its evidence panel, the overrides and the earlier checks. fetch() reads
 * everything from RightToWorkSource and hands back a closure that fills m_checks, m_overrides and
 * m_facts; refresh() redraws the widgets from those members. The four write actions share one
 * path: stop if the card is busy, ask the user, make sure the card still exists, then pass the
 * write to ScreenAction::run. Widgets are built once in the constructor, except the status glyph
 * and the evidence panel, which refresh() replaces.
 */
#include "app/ui/widgets/worker_checks/employee_right_to_work_card.h"

#include "app/base/app_clock.h"
#include "app/services/core/worker_checks/right_to_work_card_rules.h"
#include "app/services/core/worker_checks/right_to_work_labels.h"
#include "app/services/logger_service.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/theme/shell_icon_label.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/date_choice_button.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/document_attachments_panel.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/role_label.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "app/ui/widgets/worker_checks/right_to_work_check_wizard.h"
#include "app/ui/widgets/worker_checks/right_to_work_source.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using RightToWorkCard::cardDate;

namespace {

/// The first subtitle line of a check; a share code only ever by its last three characters.
QString checkSummary(const RightToWorkCheckModel &check)
{
    // Date and outcome are present for every check; the other parts depend on its type and on what
    // was filled in. A manual document check with an end of permission gives four parts: checked
    // date, outcome, document type, permission end.
    QStringList parts{u"Checked "_s + cardDate(check.checkedOn), rightToWorkOutcomeLabel(check.outcome)};
    // A missing or empty code adds no part, so the line never shows the bare word "Code".
    if (check.checkType == u"online_share_code"_s && check.shareCode && !check.shareCode->isEmpty())
        parts << u"Code "_s + maskedShareCode(check.shareCode);
    if (check.checkType == u"manual_document"_s)
        parts << rightToWorkDocumentTypeLabel(check.documentType);
    if (check.checkType == u"idsp_digital"_s && check.idspName && !check.idspName->isEmpty())
        parts << u"Provider "_s + *check.idspName;
    // Tested apart from the check type, because a time limit can come with any of them.
    if (check.permissionExpiresOn)
        parts << u"Permission ends "_s + cardDate(*check.permissionExpiresOn);
    return parts.join(u" · "_s);
}

// Builds an override's subtitle from who recorded it, its period and whether it applies. Without
// an end the period reads "From <start>, no end date"; with one it is "<start> – <end>".
QString overrideSummary(const RightToWorkOverrideRecord &record)
{
    QStringList parts{u"Recorded by "_s + record.createdByName};
    const QString from = cardDate(record.effectiveFrom.date());
    if (!record.effectiveTo)
        parts << u"From "_s + from + u", no end date"_s;
    else
        parts << from + u" – "_s + cardDate(record.effectiveTo->date());
    // Taken from the record as delivered; the period above is not compared with today's date here.
    if (!record.active)
        parts << u"Not in force today"_s;
    return parts.join(u" · "_s);
}

// Gives the value for the status label's "tone" style property. Muted leaves the switch for the
// final return, so a value outside the enumerators is muted too. There is no default branch, which
// lets a compiler that checks enum switches report a newly added tone.
QString toneName(RightToWorkCard::Tone tone)
{
    switch (tone) {
    case RightToWorkCard::Tone::success:
        return u"success"_s;
    case RightToWorkCard::Tone::warning:
        return u"warning"_s;
    case RightToWorkCard::Tone::error:
        return u"error"_s;
    case RightToWorkCard::Tone::muted:
        break;
    }
    return u"muted"_s;
}

// The glyph's counterpart to toneName(): both must learn a new tone together, or the text and its
// icon will disagree. Muted has the colour role named subdued.
ShellIconLabel::ColorRole toneColour(RightToWorkCard::Tone tone)
{
    switch (tone) {
    case RightToWorkCard::Tone::success:
        return &ShellColors::success;
    case RightToWorkCard::Tone::warning:
        return &ShellColors::warning;
    case RightToWorkCard::Tone::error:
        return &ShellColors::error;
    case RightToWorkCard::Tone::muted:
        break;
    }
    return &ShellColors::subdued;
}

// Makes a one-line field for the dialogs below. It has no parent yet; the caller passes it on in
// the dialog's field list. The placeholder is also the accessible name because the field gets no
// separate label here.
QLineEdit *cardLine(const QString &name, const QString &placeholder)
{
    auto *edit = new QLineEdit();
    edit->setObjectName(name);
    edit->setPlaceholderText(placeholder);
    edit->setAccessibleName(placeholder);
    edit->setMinimumHeight(40);
    return edit;
}

} // namespace

// Builds the widget tree from top to bottom, connects the buttons, and only then calls refresh()
// and reload(). That order matters: refresh() uses nearly every widget and model created here
// without testing for null.
EmployeeRightToWorkCard::EmployeeRightToWorkCard(QString employeeId, QString employeeName,
                                                 std::optional<QString> employmentType, std::optional<QDate> today,
                                                 QWidget *parent)
    : WorkerCheckCard(std::move(employeeId), std::move(employeeName), today, parent)
    , m_employmentType(std::move(employmentType))
    , m_source(RightToWorkSource::instance())
{
    setObjectName(u"employeeRightToWorkCard"_s);
    auto *outer = new QVBoxLayout(this);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    auto *column = new QVBoxLayout(body);
    scroll->setWidget(body);
    outer->addWidget(scroll);

    auto *header = new QHBoxLayout();
    header->addWidget(roleLabel(u"Right to work"_s, u"heading"_s, body), 1);
    m_recordButton = new QPushButton(u"Record a check"_s, body);
    m_recordButton->setObjectName(u"rtw-record-check"_s);
    m_recordButton->setProperty("variant", u"filled"_s);
    // Stays hidden until refresh() finds that loading is over.
    m_recordButton->hide();
    header->addWidget(m_recordButton);
    column->addLayout(header);
    // Reads the member, since the employeeName parameter has already been moved into the base
    // class.
    column->addWidget(roleLabel(u"The evidence you would need in order to demonstrate a statutory excuse for "_s
                                    + m_employeeName + u"."_s,
                                u"subdued"_s, body));
    column->addWidget(makeErrorLine(u"rtw-error"_s, u"error"_s, body));

    // Everything that depends on loaded data goes into this widget, which is given to makeLoad()
    // at the end. The header and the error line stay outside it.
    auto *content = new QWidget();
    auto *list = new QVBoxLayout(content);
    // Kept as a member because refresh() later inserts the evidence panel into this layout;
    // m_statusRow is kept for the same reason, to exchange the glyph.
    m_content = list;
    list->setContentsMargins(0, 0, 0, 0);
    auto *statusRow = new QHBoxLayout();
    m_statusRow = statusRow;
    m_statusIcon = new ShellIconLabel(u"help_outline"_s, &ShellColors::subdued, 20, content);
    m_status = roleLabel(QString(), u"statusLine"_s, content);
    m_status->setObjectName(u"rtw-status-line"_s);
    statusRow->addWidget(m_statusIcon, 0, Qt::AlignTop);
    statusRow->addWidget(m_status, 1);
    list->addLayout(statusRow);
    m_noCheck = roleLabel(u"No check has been recorded here yet."_s, u"subdued"_s, content);
    m_noCheck->setObjectName(u"rtw-no-check"_s);
    list->addWidget(m_noCheck);

    const auto checkTitle = [](const RightToWorkCheckModel &c) {
        return QVariant(rightToWorkCheckTypeLabel(c.checkType));
    };
    // The first function supplies each record's id. The click handlers below read it back through
    // RecordTableRoles::idRole, so a row is acted on by id and not by its position.
    m_currentModel = new RecordTableModel<RightToWorkCheckModel>([](const RightToWorkCheckModel &c) { return c.id; },
                                                                 {{u"Check"_s, checkTitle}}, this);
    m_historyModel = new RecordTableModel<RightToWorkCheckModel>([](const RightToWorkCheckModel &c) { return c.id; },
                                                                 {{u"Check"_s, checkTitle}}, this);
    // Both lists share the same tile wording. The flag is captured by value for each model and
    // separates the current check from the earlier ones.
    for (auto *model : {m_currentModel, m_historyModel}) {
        const bool current = model == m_currentModel;
        model->setRoleData(TileRoles::subtitle, [current](const RightToWorkCheckModel &c) {
            QString lines = checkSummary(c);
            // Withdrawn is tested first and wins: an earlier check that was withdrawn says so and
            // is not also called superseded. The current check, if not withdrawn, gets no second
            // line.
            if (c.isWithdrawn()) {
                lines += u"\nWithdrawn — entered in error"_s;
                if (c.withdrawnReason && !c.withdrawnReason->isEmpty())
                    lines += u": "_s + *c.withdrawnReason;
            } else if (!current) {
                lines += u"\nSuperseded by a later check"_s;
            }
            return QVariant(lines);
        });
        model->setRoleData(TileRoles::avatar, [current](const RightToWorkCheckModel &c) {
            return QVariant(c.isWithdrawn() ? u"×"_s : current ? u"✓"_s : u"↺"_s);
        });
        // Reads m_busy each time the role is asked for, so a tile offers no button while a write
        // is running. A superseded check can still be withdrawn; one already withdrawn cannot.
        model->setRoleData(TileRoles::buttons, [this](const RightToWorkCheckModel &c) {
            return QVariant(c.isWithdrawn() || m_busy ? QStringList() : QStringList{u"delete"_s});
        });
        // Tips and colours are lists that match the button list by position. A second button would
        // need a second entry in each.
        model->setRoleData(TileRoles::buttonTips, [](const RightToWorkCheckModel &) {
            return QVariant(QStringList{u"Withdraw this check"_s});
        });
        model->setRoleData(TileRoles::buttonColors,
                           [](const RightToWorkCheckModel &) { return QVariant(QStringList{u"error"_s}); });
    }
    m_currentView = tileListView(u"rtw-current-check"_s, m_currentModel, content);
    list->addWidget(m_currentView);

    auto *overridesHeader = new QHBoxLayout();
    overridesHeader->addWidget(roleLabel(u"Overrides"_s, u"strong"_s, content), 1);
    m_overrideButton = new QPushButton(u"Record an override"_s, content);
    m_overrideButton->setObjectName(u"rtw-record-override"_s);
    m_overrideButton->setProperty("variant", u"outlined"_s);
    overridesHeader->addWidget(m_overrideButton);
    list->addLayout(overridesHeader);
    m_overridesNote = roleLabel(QString(), u"subdued"_s, content);
    m_overridesNote->setObjectName(u"rtw-overrides-note"_s);
    list->addWidget(m_overridesNote);
    m_overridesModel = new RecordTableModel<RightToWorkOverrideRecord>(
        [](const RightToWorkOverrideRecord &o) { return o.id; },
        {{u"Override"_s, [](const RightToWorkOverrideRecord &o) { return QVariant(o.reason); }}}, this);
    m_overridesModel->setRoleData(TileRoles::subtitle,
                                  [](const RightToWorkOverrideRecord &o) { return QVariant(overrideSummary(o)); });
    // Depends on m_busy alone: outside a write, each listed override can be withdrawn, including
    // one that is not in force today.
    m_overridesModel->setRoleData(TileRoles::buttons, [this](const RightToWorkOverrideRecord &) {
        return QVariant(m_busy ? QStringList() : QStringList{u"delete"_s});
    });
    m_overridesModel->setRoleData(TileRoles::buttonTips, [](const RightToWorkOverrideRecord &) {
        return QVariant(QStringList{u"Withdraw this override"_s});
    });
    m_overridesView = tileListView(u"rtw-overrides"_s, m_overridesModel, content);
    list->addWidget(m_overridesView);

    // Heading, explanation and list share one widget so that refresh() can hide them together when
    // there are no earlier checks.
    m_historyBlock = new QWidget(content);
    auto *history = new QVBoxLayout(m_historyBlock);
    history->setContentsMargins(0, 0, 0, 0);
    history->addWidget(roleLabel(u"Earlier checks"_s, u"strong"_s, m_historyBlock));
    history->addWidget(roleLabel(u"Kept exactly as they were recorded. A superseded check is still a true record of a "
                                 u"check carried out on that date."_s,
                                 u"subdued"_s, m_historyBlock));
    m_historyView = tileListView(u"rtw-history"_s, m_historyModel, m_historyBlock);
    history->addWidget(m_historyView);
    list->addWidget(m_historyBlock);
    list->addStretch(1);
    column->addWidget(makeLoad(content, body), 1);

    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // Task object. That is also why each action must check that the card still exists after
    // waiting.
    connect(m_recordButton, &QPushButton::clicked, this, [this] { recordCheck(); });
    connect(m_overrideButton, &QPushButton::clicked, this, [this] { recordOverride(); });
    for (QListView *view : {m_currentView, m_historyView}) {
        auto *model = view == m_currentView ? m_currentModel : m_historyModel;
        connect(delegateOf(view), &TileRowDelegate::buttonClicked, this, [this, model](const QModelIndex &index, int) {
            // The button number is ignored because a tile has only one button. Busy is tested here
            // as well as in the model, since a click can arrive from a tile drawn before the write
            // began.
            if (!m_busy && index.isValid())
                withdrawCheck(model->data(index, RecordTableRoles::idRole).toString());
        });
    }
    connect(delegateOf(m_overridesView), &TileRowDelegate::buttonClicked, this, [this](const QModelIndex &index, int) {
        if (!m_busy && index.isValid())
            revokeOverride(m_overridesModel->data(index, RecordTableRoles::idRole).toString());
    });
    // Draws the empty state first, so that labels and visibility are settled before the first load
    // brings any records.
    refresh();
    reload();
}

EmployeeRightToWorkCard::~EmployeeRightToWorkCard() = default;

// Brings all widgets into line with the members and may be called any number of times. With no
// checks it offers "Record a check", empties the current list and hides it, removes the evidence
// panel and hides the history.
void EmployeeRightToWorkCard::refresh()
{
    const std::optional<RightToWorkCheckModel> current = RightToWorkCard::currentCheck(m_checks);
    // Whether this would be a first or a repeat check is known only after loading, so the button
    // is hidden until then. While a write runs it stays visible but disabled.
    m_recordButton->setVisible(!m_loading);
    m_recordButton->setText(current ? u"Record a repeat check"_s : u"Record a check"_s);
    m_recordButton->setEnabled(!m_busy);
    m_overrideButton->setEnabled(!m_busy);

    const RightToWorkCard::StatusLine line =
        RightToWorkCard::statusLine(m_employmentType, m_facts, current, m_overrides, today());
    m_status->setText(line.text);
    ShellTheme::setStyleProperty(m_status, "tone", toneName(line.tone));
    // m_statusToneSet forces the exchange on the first pass. Without it, a first tone equal to the
    // initial m_statusTone would keep the constructor's subdued placeholder glyph.
    if (line.tone != m_statusTone || !m_statusToneSet) {
        // The glyph's colour is fixed when it is drawn: a new tone gets a new glyph.
        auto *icon = new ShellIconLabel(line.icon, toneColour(line.tone), 20, m_statusIcon->parentWidget());
        m_statusRow->replaceWidget(m_statusIcon, icon);
        delete m_statusIcon;
        m_statusIcon = icon;
        m_statusTone = line.tone;
        m_statusToneSet = true;
    } else {
        m_statusIcon->setIcon(line.icon);
    }
    // Set on every pass because a replacement glyph starts without an object name.
    m_statusIcon->setObjectName(u"rtw-status-icon"_s);

    m_noCheck->setVisible(!current);
    m_currentModel->setRecords(current ? QList<RightToWorkCheckModel>{*current} : QList<RightToWorkCheckModel>{});
    m_currentView->setVisible(current.has_value());
    // The evidence panel belongs to one check: a new current check gets a panel of its own.
    const QString evidenceOwner = current ? current->id : QString();
    // With no current check the owner is empty, so an old panel goes and none follows. When check
    // A gives way to check B, A's panel is deleted here and B's is created just below, in the same
    // pass. An unchanged id keeps the panel and its state across reloads.
    if (m_evidence && m_evidence->ownerId() != evidenceOwner) {
        delete m_evidence;
        m_evidence = nullptr;
    }
    if (!m_evidence && current) {
        m_evidence = new DocumentAttachmentsPanel(u"right_to_work_check"_s, current->id, u"Evidence for this check"_s,
                                                  QStringList{u"rtw_evidence"_s, u"proof_of_identity"_s},
                                                  m_currentView->parentWidget());
        m_evidence->setObjectName(u"rtw-evidence"_s);
        // The position is looked up and not fixed, which keeps the panel directly under the
        // current check and above the overrides even if the layout gains rows.
        m_content->insertWidget(m_content->indexOf(m_currentView) + 1, m_evidence);
    }
    m_overridesNote->setText(
        m_overrides.isEmpty()
            ? u"Nothing recorded. Use an override when you hold a statutory excuse this system cannot see — a paper "
              u"check, or one carried out by a previous employer."_s
            : u"A statutory excuse held outside this system. Recorded, not asserted — this is a statement about your "
              u"own paperwork, never a claim that you are compliant."_s);
    m_overridesModel->setRecords(m_overrides);
    m_overridesView->setVisible(!m_overrides.isEmpty());
    const QList<RightToWorkCheckModel> earlier = RightToWorkCard::earlierChecks(m_checks);
    m_historyModel->setRecords(earlier);
    m_historyBlock->setVisible(!earlier.isEmpty());
}

namespace {

/// The worker's scope facts, or none when the staff list cannot be read (only logged: the card then judges by
/// the staff record alone).
QCoro::Task<std::optional<RightToWorkScopeFacts>> scopeFactsOf(RightToWorkSource &source, QString employeeId)
{
    std::optional<RightToWorkScopeFacts> facts;
    const Partial<QHash<QString, RightToWorkScopeFacts>> all =
        co_await attempt(source.scopeFacts(), u"Could not read right-to-work scope columns for this worker"_s);
    // The id is looked up before value() is called, because QHash::value() returns default facts
    // for a missing key and those would pass for real ones. A worker who is not in the list
    // therefore ends with no facts, just as after a failed read.
    if (all && all.get()->contains(employeeId))
        facts = all.get()->value(employeeId);
    co_return facts;
}

} // namespace

// Reads checks, overrides and scope facts one after another and changes no member itself, so the
// card keeps its old, consistent data until the closure runs. A failure to read checks or
// overrides leaves as an exception; only the scope facts may be missing.
QCoro::Task<std::function<void()>> EmployeeRightToWorkCard::fetch(std::function<bool()> current)
{
    // Local copies, so that the code after each co_await does not go through `this`, which may
    // have been destroyed in the meantime.
    RightToWorkSource &source = m_source;
    const QString employeeId = m_employeeId;
    const QList<RightToWorkCheckModel> checks = co_await source.checksOf(employeeId);
    // An empty function tells the caller that this load is out of date and there is nothing to
    // apply.
    if (!current())
        co_return std::function<void()>();
    const QList<RightToWorkOverrideRecord> overrides = co_await source.overridesOf(employeeId);
    if (!current())
        co_return std::function<void()>();
    const std::optional<RightToWorkScopeFacts> facts = co_await scopeFactsOf(source, employeeId);
    // Replaces all three members together, so refresh() never mixes results from two loads. The
    // closure uses `this` and may run only while the card exists.
    std::function<void()> take = [this, checks, overrides, facts] {
        m_checks = checks;
        m_overrides = overrides;
        m_facts = facts;
    };
    co_return take;
}

// Records a first check, or a repeat that supersedes the current one. Unlike the other actions it
// also refuses while loading, because m_checks decides which of the two it is.
QCoro::Task<void> EmployeeRightToWorkCard::recordCheck()
{
    if (m_busy || m_loading)
        co_return;
    QPointer<EmployeeRightToWorkCard> self(this);
    const std::optional<RightToWorkCheckModel> current = RightToWorkCard::currentCheck(m_checks);
    const std::optional<RightToWorkCheckDraft> draft = co_await showRightToWorkCheckWizard(
        this, m_employeeName, current ? u"Record repeat check"_s : u"Record check"_s,
        current ? u"Record a repeat check"_s : u"Record a right to work check"_s, today().startOfDay());
    // The card may be closed while the wizard is open, so `self` is tested before any member is
    // used. No draft means the user gave up.
    if (!self || !draft)
        co_return;
    // The check that was current when the wizard opened, the same one that chose its titles. With
    // an id the draft supersedes that check; without one it is recorded as new for this worker.
    const std::optional<QString> supersedes = current ? std::optional<QString>(current->id) : std::nullopt;
    std::function<QCoro::Task<void>()> write = [this, entered = *draft, supersedes] {
        if (supersedes)
            return discardAnswer(m_source.supersedeCheck(*supersedes, entered));
        return discardAnswer(m_source.recordCheck(entered, m_employeeId));
    };
    co_await ScreenAction::run(this, std::move(write), writeReport());
}

// Asks for a reason and withdraws the check with that id, current or earlier. The reason is
// compulsory, unlike in revokeOverride().
QCoro::Task<void> EmployeeRightToWorkCard::withdrawCheck(QString checkId)
{
    if (m_busy)
        co_return;
    QPointer<EmployeeRightToWorkCard> self(this);
    auto *reason = cardLine(u"rtw-withdraw-reason"_s, u"Why was it entered in error?"_s);
    auto *confirm = workerCheckButton(u"Withdraw"_s, u"rtw-withdraw-confirm"_s, u"danger"_s);
    QDialog *dialog = workerCheckDialog(
        this,
        {.objectName = u"rtwWithdrawCheckDialog"_s,
         .title = u"Withdraw this check?"_s,
         .paragraphs = {u"Withdraw a check that was entered in error — a mis-keyed share code, a check recorded "
                        u"against the wrong person, a duplicate."_s,
                        u"This is not the same as recording a repeat check. A repeat check replaces this one and "
                        u"leaves it standing as a true record of what happened on that date."_s,
                        u"The row is never deleted."_s},
         .fields = {reason}},
        confirm);
    std::function<QString()> read = [reason] { return reason->text(); };
    const std::optional<QString> answer = co_await awaitDialogText(dialog, std::move(read));
    // Cancelling and confirming with only spaces end the same way, with nothing written. The
    // trimming serves this test alone; the text is sent as typed.
    if (!self || !answer || answer->trimmed().isEmpty())
        co_return;
    std::function<QCoro::Task<void>()> write = [this, checkId, typed = *answer] {
        return discardAnswer(m_source.withdrawCheck(checkId, typed));
    };
    co_await ScreenAction::run(this, std::move(write), writeReport());
}

// Collects reason, recorder and period in one dialog and creates an override. The form is copied
// into local variables when it is accepted, then checked once the dialog has closed.
QCoro::Task<void> EmployeeRightToWorkCard::recordOverride()
{
    if (m_busy)
        co_return;
    QPointer<EmployeeRightToWorkCard> self(this);
    // Read once, so the defaults, the limits and the fallback agree even if midnight passes while
    // the dialog is open.
    const QDate day = today();
    // The limits are whole years: for any day in 2030 the start may lie from 1 January 2025 and
    // both dates may run to 1 January 2035.
    const QDate lastDay(day.year() + 5, 1, 1);
    auto *reason = new QPlainTextEdit();
    reason->setObjectName(u"rtw-override-reason"_s);
    reason->setPlaceholderText(u"Why may this worker be scheduled?"_s);
    reason->setAccessibleName(u"Why may this worker be scheduled?"_s);
    // Lets Tab move to the next field; a plain text edit would otherwise insert a tab character.
    reason->setTabChangesFocus(true);
    reason->setFixedHeight(reason->fontMetrics().lineSpacing() * 3 + 18);
    auto *recordedBy = cardLine(u"rtw-override-recorded-by"_s, u"Recorded by (your name)"_s);
    auto *from = new DateChoiceButton(u"rtw-override-from"_s);
    from->setWording(
        [](const std::optional<QDate> &d) -> QString { return u"From "_s + (d ? cardDate(*d) : QString()); });
    from->setBounds(QDate(day.year() - 5, 1, 1), lastDay);
    from->setDate(day);
    auto *to = new DateChoiceButton(u"rtw-override-to"_s);
    to->setWording(
        [](const std::optional<QDate> &d) -> QString { return d ? u"Until "_s + cardDate(*d) : u"No end date"_s; });
    // Starts at today because the start does too; the handler below moves it along. The end date
    // itself is left unset, which means an open-ended override.
    to->setBounds(day, lastDay);
    to->setFallback(day);
    // An end before a newly chosen start would make an override that never applies: the end goes.
    connect(from, &DateChoiceButton::dateChanged, to, [from, to, lastDay] {
        const QDate start = from->date().value_or(QDate());
        // The comparison is strict: with an end on the 5th, moving the start to the 10th clears
        // the end, while moving it to the 5th keeps a one-day override.
        if (to->date() && *to->date() < start)
            to->setDate(std::nullopt);
        // The lower limit follows the start, so an end before it cannot be picked afterwards. A
        // start in the past also opens past days for the end.
        to->setBounds(start, lastDay);
        to->setFallback(start);
    });
    auto *confirm = workerCheckButton(u"Record override"_s, u"rtw-override-submit"_s, u"filled"_s);
    QDialog *dialog = workerCheckDialog(
        this,
        {.objectName = u"rtwOverrideDialog"_s,
         .title = u"Record an override"_s,
         .paragraphs = {u"Use this when you hold a statutory excuse for "_s + m_employeeName
                            + u" that this system cannot see — a check carried out on paper before you moved onto "
                              u"Tavrin, a check done by a previous employer under TUPE, or an application with the "
                              u"Home Office."_s,
                        u"This records what you hold. It does not assert that you are compliant, and it is not a "
                        u"breach."_s},
         .fields = {reason, recordedBy, from, to}},
        confirm);
    // These live in the coroutine's frame, which lasts while it waits for the dialog, so the
    // handler below may fill them by reference. It has to be connected before the dialog opens.
    QString why, name;
    QDate start = day;
    std::optional<QDate> end;
    connect(dialog, &QDialog::accepted, this, [&, reason, recordedBy, from, to] {
        // Values are taken at the moment of acceptance, so nothing after the wait needs the input
        // widgets, which belong to the dialog. A start that is not set counts as today; an end
        // that is not set stays open.
        why = reason->toPlainText().trimmed();
        name = recordedBy->text().trimmed();
        start = from->date().value_or(day);
        end = to->date();
    });
    const int code = co_await DialogAwait::openAndAwait(dialog);
    // Busy is tested a second time because another action may have started while the dialog was
    // open.
    if (!self || code != QDialog::Accepted || m_busy)
        co_return;
    // The text was trimmed, so a reason of only spaces lands here too. The dialog is already
    // closed, so the message appears on the card's error line and nothing is sent.
    if (why.isEmpty()) {
        setError(u"An override must say why this worker may be scheduled. Without a reason it is indistinguishable "
                 u"from switching the check off."_s);
        co_return;
    }
    // The name is optional: a blank one is replaced by a general wording, so the record never has
    // an empty author.
    const QString byName = name.isEmpty() ? u"Recorded by an administrator"_s : name;
    std::function<QCoro::Task<void>()> write = [this, why, byName, start, end] {
        return discardAnswer(m_source.createOverride(m_employeeId, why, byName, start, end));
    };
    co_await ScreenAction::run(this, std::move(write), writeReport());
}

// Withdraws an override after confirmation. The reason may be left blank, so only a cancelled
// dialog stops the write; an empty answer is sent as an empty string.
QCoro::Task<void> EmployeeRightToWorkCard::revokeOverride(QString overrideId)
{
    if (m_busy)
        co_return;
    QPointer<EmployeeRightToWorkCard> self(this);
    auto *reason = cardLine(u"rtw-override-revoke-reason"_s, u"Why is it being withdrawn? (optional)"_s);
    auto *confirm = workerCheckButton(u"Withdraw override"_s, u"rtw-override-revoke-confirm"_s, u"danger"_s);
    QDialog *dialog = workerCheckDialog(
        this,
        {.objectName = u"rtwRevokeOverrideDialog"_s,
         .title = u"Withdraw this override?"_s,
         .paragraphs = {u"The block this lifted comes back. The override itself is kept, marked withdrawn — somebody "
                        u"will later ask why this worker was scheduled, and the answer has to include the "
                        u"withdrawal."_s},
         .fields = {reason}},
        confirm);
    std::function<QString()> read = [reason] { return reason->text().trimmed(); };
    const std::optional<QString> answer = co_await awaitDialogText(dialog, std::move(read));
    if (!self || !answer)
        co_return;
    std::function<QCoro::Task<void>()> write = [this, overrideId, typed = *answer] {
        return discardAnswer(m_source.revokeOverride(overrideId, typed));
    };
    co_await ScreenAction::run(this, std::move(write), writeReport());
}

// Opens the card in a window of its own. The builder captures the arguments by reference, so it
// has to be run before this function returns and must not be stored.
QDialog *openEmployeeRightToWorkCard(QWidget *parent, const QString &employeeId, const QString &employeeName,
                                     const std::optional<QString> &employmentType)
{
    return openWorkerCheckWindow(parent, u"rightToWorkCardDialog"_s, u"Right to work — "_s + employeeName,
                                 QSize(720, 680), [&](QWidget *window) {
                                     // The window becomes the card's parent and deletes it along
                                     // with itself. No fixed day is passed, so the card finds
                                     // today's date for itself.
                                     return new EmployeeRightToWorkCard(employeeId, employeeName, employmentType,
                                                                        std::nullopt, window);
                                 });
}
