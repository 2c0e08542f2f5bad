/*
 * Shows a worker's open requests for check codes and the checks carried out as two tile lists, and
 * runs the writes on them. fetch() reads both lists from the licence source and returns a closure
 * that stores them in m_requests and m_checks; refresh() turns those and m_busy into model rows.
 * Buttons and tiles start a coroutine that, except when cancelling a request, first awaits a
 * dialog. It then wraps the source call as an action for ScreenAction::run with the report from
 * writeReport().
 */
#include "app/ui/widgets/worker_checks/employee_driving_licence_card.h"

#include "app/services/rota_api/rota_api_worker_checks.h"
#include "app/ui/widgets/divider_line.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/role_label.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "app/ui/widgets/worker_checks/driving_licence_source.h"
#include "app/ui/widgets/worker_checks/record_licence_check_dialog.h"

#include <QDialog>
#include <QFrame>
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

namespace {

const QString kRecordGlyph = u"check_circle"_s;
const QString kCancelGlyph = u"close"_s;

/// A small dialog: a paragraph, one field under its caption, "Cancel" and the confirming button.
QDialog *licenceDialog(QWidget *parent, const QString &name, const QString &title, const QString &text, QWidget *field,
                       const FormField::Options &caption, QPushButton *confirm)
{
    // Only builds the window. Both callers keep their pointer to `field` and pass the returned
    // dialog to awaitDialogText(), which gives them the answer.
    return workerCheckDialog(parent,
                             {.objectName = name,
                              .title = title,
                              .paragraphs = {text},
                              .fields = {new FormField(field, caption)},
                              .width = 460},
                             confirm);
}

} // namespace

// The source is taken once, here, so a replacement for it must be in place before the card is
// built. The id and name parameters are moved into the base, so the code below reads
// m_employeeName instead.
EmployeeDrivingLicenceCard::EmployeeDrivingLicenceCard(QString employeeId, QString employeeName,
                                                       std::optional<QDate> today, QWidget *parent)
    : WorkerCheckCard(std::move(employeeId), std::move(employeeName), today, parent)
    , m_source(DrivingLicenceSource::instance())
{
    setObjectName(u"employeeDrivingLicenceCard"_s);
    auto *outer = new QVBoxLayout(this);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);

    // Made without a parent: makeLoad() receives it further down, once its layout is filled, and
    // what that returns becomes the scroll area's widget.
    auto *content = new QWidget();
    auto *column = new QVBoxLayout(content);
    column->addWidget(roleLabel(u"Driving licence"_s, u"heading"_s, content));
    column->addWidget(roleLabel(m_employeeName, u"subdued"_s, content));
    column->addWidget(makeErrorLine(u"licence-error"_s, u"errorBox"_s, content));

    auto *requestsHeader = new QHBoxLayout();
    requestsHeader->addWidget(roleLabel(u"Check codes"_s, u"strong"_s, content), 1);
    m_askButton = new QPushButton(u"Ask for a code"_s, content);
    m_askButton->setObjectName(u"licence-ask-code"_s);
    m_askButton->setProperty("variant", u"outlined"_s);
    // Keeps Enter in the surrounding dialog from pressing this button.
    m_askButton->setAutoDefault(false);
    requestsHeader->addWidget(m_askButton);
    column->addLayout(requestsHeader);
    column->addWidget(roleLabel(u"You cannot generate a DVLA check code yourself — only the driver can, from their "
                                u"own DVLA account. Asking sends them a notification in Ostrail. A code lasts 21 "
                                u"days and can only be used once."_s,
                                u"subdued"_s, content));
    m_noRequests = roleLabel(u"No outstanding requests."_s, u"subdued"_s, content);
    m_noRequests->setObjectName(u"licence-no-requests"_s);
    column->addWidget(m_noRequests);
    // Each row brings its tile and busy state ready-made from refresh(), so the role functions
    // read only the row and never the card.
    m_requestsModel = new RecordTableModel<LicenceRequestRow>(
        [](const LicenceRequestRow &r) { return r.request.id; },
        {{u"Request"_s, [](const LicenceRequestRow &r) { return QVariant(r.tile.title); }}}, this);
    m_requestsModel->setRoleData(TileRoles::titleTone,
                                 [](const LicenceRequestRow &r) { return QVariant(r.tile.tone); });
    m_requestsModel->setRoleData(TileRoles::subtitle,
                                 [](const LicenceRequestRow &r) { return QVariant(r.tile.lines.join(u'\n')); });
    // The order is part of the contract with the click handler below, which knows a button only by
    // its position: with canRecord, 0 records and 1 withdraws; without it, the single button 0
    // withdraws.
    m_requestsModel->setRoleData(TileRoles::buttons, [](const LicenceRequestRow &r) {
        return QVariant(r.tile.canRecord ? QStringList{kRecordGlyph, kCancelGlyph} : QStringList{kCancelGlyph});
    });
    // The tips and the colours are matched to the buttons by position, so these lists must keep
    // the same length and order as the one above.
    m_requestsModel->setRoleData(TileRoles::buttonTips, [](const LicenceRequestRow &r) {
        return QVariant(r.tile.canRecord ? QStringList{u"Record check"_s, u"Withdraw this request"_s}
                                         : QStringList{u"Withdraw this request"_s});
    });
    m_requestsModel->setRoleData(TileRoles::buttonColors, [](const LicenceRequestRow &r) {
        return QVariant(r.tile.canRecord ? QStringList{u"primary"_s, u"text"_s} : QStringList{u"text"_s});
    });
    // The flag is a copy taken when the row was made; a change of m_busy reaches the tiles only
    // through another refresh().
    m_requestsModel->setRoleData(TileRoles::disabled, [](const LicenceRequestRow &r) { return QVariant(r.busy); });
    m_requestsView = tileListView(u"licence-requests"_s, m_requestsModel, content);
    column->addWidget(m_requestsView);

    auto *divider = dividerLine(content);
    column->addWidget(divider);

    auto *checksHeader = new QHBoxLayout();
    checksHeader->addWidget(roleLabel(u"Checks carried out"_s, u"strong"_s, content), 1);
    m_recordButton = new QPushButton(u"Record a check"_s, content);
    m_recordButton->setObjectName(u"licence-record-check"_s);
    m_recordButton->setProperty("variant", u"filled"_s);
    m_recordButton->setAutoDefault(false);
    checksHeader->addWidget(m_recordButton);
    column->addLayout(checksHeader);
    m_noChecks = roleLabel(u"No checks recorded. A licence expiry date on its own is not evidence that anybody "
                           u"verified it."_s,
                           u"subdued"_s, content);
    m_noChecks->setObjectName(u"licence-no-checks"_s);
    column->addWidget(m_noChecks);
    m_checksModel = new RecordTableModel<LicenceCheckRow>(
        [](const LicenceCheckRow &r) { return r.check.id; },
        {{u"Check"_s, [](const LicenceCheckRow &r) { return QVariant(r.tile.title); }}}, this);
    m_checksModel->setRoleData(TileRoles::titleStrike,
                               [](const LicenceCheckRow &r) { return QVariant(r.tile.struck); });
    m_checksModel->setRoleData(TileRoles::shaded, [](const LicenceCheckRow &r) { return QVariant(r.tile.shaded); });
    m_checksModel->setRoleData(TileRoles::subtitle,
                               [](const LicenceCheckRow &r) { return QVariant(r.tile.lines.join(u'\n')); });
    // The notes become one text with a line each, and the tones role below lists their tones in
    // the same order. Two notes "a" and "b" give "a\nb" and two tones, so a line break inside a
    // note would put the tones out of step.
    m_checksModel->setRoleData(TileRoles::accent, [](const LicenceCheckRow &r) {
        QStringList texts;
        for (const DrivingLicenceCard::ToneLine &note : r.tile.notes)
            texts << note.text;
        return QVariant(texts.join(u'\n'));
    });
    m_checksModel->setRoleData(TileRoles::accentTones, [](const LicenceCheckRow &r) {
        QStringList tones;
        for (const DrivingLicenceCard::ToneLine &note : r.tile.notes)
            tones << note.tone;
        return QVariant(tones);
    });
    m_checksModel->setRoleData(TileRoles::buttons, [](const LicenceCheckRow &r) {
        return QVariant(r.tile.canWithdraw ? QStringList{u"undo"_s} : QStringList());
    });
    // The tip and the colour are the same for all rows; where canWithdraw is false the button list
    // is empty, and they have nothing to apply to.
    m_checksModel->setRoleData(TileRoles::buttonTips, [](const LicenceCheckRow &) {
        return QVariant(QStringList{u"Withdraw — recorded in error"_s});
    });
    m_checksModel->setRoleData(TileRoles::buttonColors,
                               [](const LicenceCheckRow &) { return QVariant(QStringList{u"error"_s}); });
    m_checksModel->setRoleData(TileRoles::disabled, [](const LicenceCheckRow &r) { return QVariant(r.busy); });
    m_checksView = tileListView(u"licence-checks"_s, m_checksModel, content);
    column->addWidget(m_checksView);
    column->addStretch(1);
    scroll->setWidget(makeLoad(content, scroll));

    connect(m_askButton, &QPushButton::clicked, this, [this] { askForCode(); });
    connect(m_recordButton, &QPushButton::clicked, this, [this] { recordCheck(); });
    connect(delegateOf(m_requestsView), &TileRowDelegate::buttonClicked, this,
            [this](const QModelIndex &index, int button) {
                if (m_busy || !index.isValid())
                    return;
                // The row is a reference into the model, which refresh() refills. Both calls below
                // take the id by value, so their coroutines keep it when the row is replaced.
                const LicenceRequestRow &row = m_requestsModel->at(index.row());
                // Position 0 means "record" only when the tile has that button; on a tile without
                // it, the same position is the withdraw button.
                if (row.tile.canRecord && button == 0)
                    recordCheck(row.request.id);
                else
                    cancelRequest(row.request.id);
            });
    connect(delegateOf(m_checksView), &TileRowDelegate::buttonClicked, this, [this](const QModelIndex &index, int) {
        if (!m_busy && index.isValid())
            withdrawCheck(m_checksModel->at(index.row()).check.id);
    });
    // The lists are still empty, so this first refresh() shows the two "nothing here" labels and
    // hides both views until data arrives.
    refresh();
    reload();
}

EmployeeDrivingLicenceCard::~EmployeeDrivingLicenceCard() = default;

// Rebuilds all rows from m_requests, m_checks and m_busy, and must run after one of them changes.
// It can be repeated freely, as it keeps nothing from the rows before.
void EmployeeDrivingLicenceCard::refresh()
{
    m_askButton->setEnabled(!m_busy);
    m_recordButton->setEnabled(!m_busy);

    QList<LicenceRequestRow> requests;
    // Only open requests get a row, so a row number does not index m_requests; the click handler
    // therefore looks the row up in the model.
    for (const DrivingLicenceCodeRequest &request : DrivingLicenceCard::openRequests(m_requests))
        requests << LicenceRequestRow{request, DrivingLicenceCard::requestTile(request), m_busy};
    m_requestsModel->setRecords(requests);
    // The list and its "nothing here" label take turns: exactly one of them is set visible.
    m_requestsView->setVisible(!requests.isEmpty());
    m_noRequests->setVisible(requests.isEmpty());

    QList<LicenceCheckRow> checks;
    // checkTile() is given the whole list besides its own check, so a tile may depend on the other
    // checks; that is why one change rebuilds them all.
    for (const DrivingLicenceCheck &check : m_checks)
        checks << LicenceCheckRow{check, DrivingLicenceCard::checkTile(check, m_checks), m_busy};
    m_checksModel->setRecords(checks);
    m_checksView->setVisible(!checks.isEmpty());
    m_noChecks->setVisible(checks.isEmpty());
}

// Hands the answers back as a closure instead of storing them, so the card stays as it is until
// the caller runs it. If either call fails, no closure is returned and both lists keep their old
// contents.
QCoro::Task<std::function<void()>> EmployeeDrivingLicenceCard::fetch(std::function<bool()>)
{
    DrivingLicenceSource &source = m_source;
    // This raises an error for a worker who was never resolved. Inside the coroutine the error
    // travels in the task to whoever awaits it, and neither list is requested.
    const QString staffId = source.staffIdOf(m_employeeId);
    // Both lists are asked for at once; the load waits for the two answers.
    QCoro::Task<QList<DrivingLicenceCheck>> checksCall = source.checksOf(staffId);
    // QCoro tasks start when they are called, so this request is out before the first is awaited.
    // Awaiting each call on its own line would add the two waiting times together.
    QCoro::Task<QList<DrivingLicenceCodeRequest>> requestsCall = source.requestsOf(staffId);
    const QList<DrivingLicenceCheck> checks = co_await std::move(checksCall);
    const QList<DrivingLicenceCodeRequest> requests = co_await std::move(requestsCall);
    // From the first await on, the coroutine reads no member; it only copies `this` into the
    // closure. The caller must run the closure only while the card exists.
    std::function<void()> take = [this, checks, requests] {
        m_checks = checks;
        m_requests = requests;
    };
    co_return take;
}

QCoro::Task<void> EmployeeDrivingLicenceCard::askForCode()
{
    if (m_busy || m_loading)
        co_return;
    // The dialog can stay open for long, and the card may be destroyed meanwhile; the pointer is
    // then null, and the coroutine must stop before using a member.
    QPointer<EmployeeDrivingLicenceCard> self(this);
    auto *note = new QPlainTextEdit();
    note->setObjectName(u"licence-ask-note"_s);
    note->setPlaceholderText(u"Shown to them with the request"_s);
    note->setAccessibleName(u"Why (optional)"_s);
    // Without this, Tab would type a tab character into the note instead of moving on to the
    // buttons.
    note->setTabChangesFocus(true);
    // Two text lines plus a fixed 18 pixels: a line spacing of 16 gives 16 * 2 + 18 = 50.
    note->setFixedHeight(note->fontMetrics().lineSpacing() * 2 + 18);
    auto *confirm = workerCheckButton(u"Ask"_s, u"licence-ask-confirm"_s, u"filled"_s);
    QDialog *dialog =
        licenceDialog(this, u"licenceAskDialog"_s, u"Ask for a check code"_s,
                      m_employeeName + u" will be asked in Ostrail to generate a DVLA check code and send it to you."_s,
                      note, {.label = u"Why (optional)"_s, .name = u"licence-ask-note"_s}, confirm);
    // Holds a bare pointer to the field, so it may be called only while the dialog still exists.
    std::function<QString()> read = [note] { return note->toPlainText().trimmed(); };
    const std::optional<QString> answer = co_await awaitDialogText(dialog, std::move(read));
    // No answer means the dialog was not confirmed. An empty answer goes ahead, because the note
    // is optional.
    if (!self || !answer)
        co_return;
    // The text is copied into the action, and the staff id is looked up when the action runs.
    // discardAnswer() makes a Task<void> of the call, so the returned request is not merged into
    // m_requests here.
    std::function<QCoro::Task<void>()> action = [this, typed = *answer] {
        return discardAnswer(m_source.askForCode(m_source.staffIdOf(m_employeeId), typed));
    };
    co_await ScreenAction::run(this, std::move(action), writeReport());
}

// Opens no dialog and makes no busy test of its own; the click handler of the request list tests
// m_busy before calling it.
QCoro::Task<void> EmployeeDrivingLicenceCard::cancelRequest(QString requestId)
{
    std::function<QCoro::Task<void>()> action = [this, requestId] {
        return discardAnswer(m_source.cancelRequest(requestId));
    };
    co_await ScreenAction::run(this, std::move(action), writeReport());
}

// Without an id the check stands alone, as from the "Record a check" button; with one it answers
// the request whose tile was clicked.
QCoro::Task<void> EmployeeDrivingLicenceCard::recordCheck(std::optional<QString> requestId)
{
    if (m_busy || m_loading)
        co_return;
    QPointer<EmployeeDrivingLicenceCard> self(this);
    std::optional<QString> code;
    std::optional<QDate> generatedOn;
    // The request's code and its date are handed to the dialog as starting values. If the id is
    // not in m_requests, both stay empty and the dialog opens without them.
    if (requestId) {
        for (const DrivingLicenceCodeRequest &request : m_requests)
            if (request.id == *requestId) {
                code = request.providedCode;
                generatedOn = request.codeGeneratedOn;
            }
    }
    const std::optional<LicenceCheckDraft> draft =
        co_await showRecordLicenceCheckDialog(this, m_employeeName, today(), code, generatedOn);
    if (!self || !draft)
        co_return;
    const LicenceCheckDraft entered = *draft;
    // The server id is looked up now, inside the action, so an unknown worker fails like any call.
    std::function<QCoro::Task<void>()> action = [this, entered, requestId] {
        // The request id is passed on as it came, whatever the user changed in the dialog.
        return discardAnswer(
            m_source.recordCheck(licenceCheckInput(entered, m_source.staffIdOf(m_employeeId), requestId)));
    };
    co_await ScreenAction::run(this, std::move(action), writeReport());
}

// Asks for a reason and then marks the check as withdrawn through the source; m_checks is not
// edited here.
QCoro::Task<void> EmployeeDrivingLicenceCard::withdrawCheck(QString checkId)
{
    if (m_busy || m_loading)
        co_return;
    QPointer<EmployeeDrivingLicenceCard> self(this);
    auto *reason = new QLineEdit();
    reason->setObjectName(u"licence-withdraw-reason"_s);
    reason->setAccessibleName(u"Reason"_s);
    reason->setMinimumHeight(40);
    auto *confirm = workerCheckButton(u"Withdraw"_s, u"licence-withdraw-confirm"_s, u"danger"_s);
    QDialog *dialog = licenceDialog(this, u"licenceWithdrawDialog"_s, u"Withdraw this check"_s,
                                    u"Withdrawing says this row was entered in error and is not evidence of anything. "
                                    u"It is kept, not deleted."_s,
                                    reason, {.label = u"Reason"_s, .name = u"licence-withdraw-reason"_s}, confirm);
    std::function<QString()> read = [reason] { return reason->text().trimmed(); };
    const std::optional<QString> answer = co_await awaitDialogText(dialog, std::move(read));
    // Unlike the note in askForCode(), the reason is required. The text is trimmed first, so one
    // of blanks only counts as empty and ends here with nothing sent.
    if (!self || !answer || answer->isEmpty())
        co_return;
    std::function<QCoro::Task<void>()> action = [this, checkId, typed = *answer] {
        return discardAnswer(m_source.withdrawCheck(checkId, typed));
    };
    co_await ScreenAction::run(this, std::move(action), writeReport());
}

QDialog *openEmployeeDrivingLicenceCard(QWidget *parent, const QString &employeeId, const QString &employeeName)
{
    // The lambda captures the parameters by reference, so it must be called before this function
    // returns; the card takes its own copies of both strings. Passing no date leaves the choice of
    // today's date to the base card.
    return openWorkerCheckWindow(parent, u"drivingLicenceCardDialog"_s, u"Driving licence — "_s + employeeName,
                                 QSize(640, 640), [&](QWidget *window) {
                                     return new EmployeeDrivingLicenceCard(employeeId, employeeName, std::nullopt,
                                                                           window);
                                 });
}
