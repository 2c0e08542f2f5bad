#include "app/ui/widgets/worker_checks/employee_driving_licence_card.h"

#include "app/base/app_clock.h"
#include "app/services/logger_service.h"
#include "app/services/rota_api/rota_api_worker_checks.h"
#include "app/ui/widgets/busy_spinner.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/role_label.h"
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
#include <QStackedWidget>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

const QString kRecordGlyph = u"check_circle"_s;
const QString kCancelGlyph = u"close"_s;

/// A small dialog: paragraphs, one field under its caption, "Cancel" and the confirming button.
QDialog *licenceDialog(QWidget *parent, const QString &name, const QString &title, const QString &text, QWidget *field,
                       const FormField::Options &caption, QPushButton *confirm)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(name);
    dialog->setWindowTitle(title);
    auto *column = new QVBoxLayout(dialog);
    column->addWidget(roleLabel(title, u"dialogTitle"_s, dialog));
    column->addWidget(roleLabel(text, QString(), dialog));
    column->addWidget(new FormField(field, caption, dialog));
    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    auto *cancel = new QPushButton(u"Cancel"_s, dialog);
    cancel->setProperty("variant", u"text"_s);
    cancel->setAutoDefault(false);
    confirm->setParent(dialog);
    confirm->setAutoDefault(false);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->resize(460, dialog->sizeHint().height());
    return dialog;
}

template<typename T>
QCoro::Task<void> awaitAndDrop(QCoro::Task<T> task)
{
    co_await std::move(task);
}

} // namespace

EmployeeDrivingLicenceCard::EmployeeDrivingLicenceCard(QString employeeId, QString employeeName,
                                                       std::optional<QDate> today, QWidget *parent)
    : QWidget(parent)
    , m_employeeId(std::move(employeeId))
    , m_employeeName(std::move(employeeName))
    , m_today(today)
    , m_source(DrivingLicenceSource::instance())
{
    setObjectName(u"employeeDrivingLicenceCard"_s);
    auto *outer = new QVBoxLayout(this);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_pages = new QStackedWidget(scroll);
    scroll->setWidget(m_pages);
    outer->addWidget(scroll);

    auto *loading = new QWidget(m_pages);
    auto *loadingLayout = new QHBoxLayout(loading);
    loadingLayout->addStretch();
    loadingLayout->addWidget(new BusySpinner(loading, 28), 0, Qt::AlignTop);
    loadingLayout->addStretch();
    m_pages->addWidget(loading);

    auto *content = new QWidget(m_pages);
    auto *column = new QVBoxLayout(content);
    column->addWidget(roleLabel(u"Driving licence"_s, u"heading"_s, content));
    column->addWidget(roleLabel(m_employeeName, u"subdued"_s, content));
    m_error = roleLabel(QString(), u"errorBox"_s, content);
    m_error->setObjectName(u"licence-error"_s);
    m_error->hide();
    column->addWidget(m_error);

    auto *requestsHeader = new QHBoxLayout();
    requestsHeader->addWidget(roleLabel(u"Check codes"_s, u"strong"_s, content), 1);
    m_askButton = new QPushButton(u"Ask for a code"_s, content);
    m_askButton->setObjectName(u"licence-ask-code"_s);
    m_askButton->setProperty("variant", u"outlined"_s);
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
    m_requestsModel = new RecordTableModel<LicenceRequestRow>(
        [](const LicenceRequestRow &r) { return r.request.id; },
        {{u"Request"_s, [](const LicenceRequestRow &r) { return QVariant(r.tile.title); }}}, this);
    m_requestsModel->setRoleData(TileRoles::titleTone,
                                 [](const LicenceRequestRow &r) { return QVariant(r.tile.tone); });
    m_requestsModel->setRoleData(TileRoles::subtitle,
                                 [](const LicenceRequestRow &r) { return QVariant(r.tile.lines.join(u'\n')); });
    m_requestsModel->setRoleData(TileRoles::buttons, [](const LicenceRequestRow &r) {
        return QVariant(r.tile.canRecord ? QStringList{kRecordGlyph, kCancelGlyph} : QStringList{kCancelGlyph});
    });
    m_requestsModel->setRoleData(TileRoles::buttonTips, [](const LicenceRequestRow &r) {
        return QVariant(r.tile.canRecord ? QStringList{u"Record check"_s, u"Withdraw this request"_s}
                                         : QStringList{u"Withdraw this request"_s});
    });
    m_requestsModel->setRoleData(TileRoles::buttonColors, [](const LicenceRequestRow &r) {
        return QVariant(r.tile.canRecord ? QStringList{u"primary"_s, u"text"_s} : QStringList{u"text"_s});
    });
    m_requestsModel->setRoleData(TileRoles::disabled, [](const LicenceRequestRow &r) { return QVariant(r.busy); });
    m_requestsView = tileListView(u"licence-requests"_s, m_requestsModel, content);
    column->addWidget(m_requestsView);

    auto *divider = new QFrame(content);
    divider->setProperty("role", u"divider"_s);
    divider->setFixedHeight(1);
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
    m_checksModel->setRoleData(TileRoles::buttonTips, [](const LicenceCheckRow &) {
        return QVariant(QStringList{u"Withdraw — recorded in error"_s});
    });
    m_checksModel->setRoleData(TileRoles::buttonColors,
                               [](const LicenceCheckRow &) { return QVariant(QStringList{u"error"_s}); });
    m_checksModel->setRoleData(TileRoles::disabled, [](const LicenceCheckRow &r) { return QVariant(r.busy); });
    m_checksView = tileListView(u"licence-checks"_s, m_checksModel, content);
    column->addWidget(m_checksView);
    column->addStretch(1);
    m_pages->addWidget(content);

    connect(m_askButton, &QPushButton::clicked, this, [this] { askForCode(); });
    connect(m_recordButton, &QPushButton::clicked, this, [this] { recordCheck(); });
    connect(delegateOf(m_requestsView), &TileRowDelegate::buttonClicked, this,
            [this](const QModelIndex &index, int button) {
                if (m_busy || !index.isValid())
                    return;
                const LicenceRequestRow &row = m_requestsModel->at(index.row());
                if (row.tile.canRecord && button == 0)
                    recordCheck(row.request.id);
                else
                    cancelRequest(row.request.id);
            });
    connect(delegateOf(m_checksView), &TileRowDelegate::buttonClicked, this, [this](const QModelIndex &index, int) {
        if (!m_busy && index.isValid())
            withdrawCheck(m_checksModel->at(index.row()).check.id);
    });
    refresh();
    reload();
}

EmployeeDrivingLicenceCard::~EmployeeDrivingLicenceCard() = default;

TileRowDelegate *EmployeeDrivingLicenceCard::delegateOf(QListView *view) const
{
    return qobject_cast<TileRowDelegate *>(view->itemDelegate());
}

QString EmployeeDrivingLicenceCard::errorText() const
{
    return m_error->isVisibleTo(m_error->parentWidget()) ? m_error->text() : QString();
}

QDate EmployeeDrivingLicenceCard::today() const
{
    return m_today.value_or(AppClock::today());
}

void EmployeeDrivingLicenceCard::setError(const QString &text)
{
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
}

void EmployeeDrivingLicenceCard::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

void EmployeeDrivingLicenceCard::refresh()
{
    m_pages->setCurrentIndex(m_loading ? 0 : 1);
    m_askButton->setEnabled(!m_busy);
    m_recordButton->setEnabled(!m_busy);

    QList<LicenceRequestRow> requests;
    for (const DrivingLicenceCodeRequest &request : DrivingLicenceCard::openRequests(m_requests))
        requests << LicenceRequestRow{request, DrivingLicenceCard::requestTile(request), m_busy};
    m_requestsModel->setRecords(requests);
    m_requestsView->setVisible(!requests.isEmpty());
    m_noRequests->setVisible(requests.isEmpty());

    QList<LicenceCheckRow> checks;
    for (const DrivingLicenceCheck &check : m_checks)
        checks << LicenceCheckRow{check, DrivingLicenceCard::checkTile(check, m_checks), m_busy};
    m_checksModel->setRecords(checks);
    m_checksView->setVisible(!checks.isEmpty());
    m_noChecks->setVisible(checks.isEmpty());
}

QCoro::Task<void> EmployeeDrivingLicenceCard::reload()
{
    QPointer<EmployeeDrivingLicenceCard> self(this);
    const quint64 generation = ++m_generation;
    m_loading = true;
    setError(QString());
    refresh();
    DrivingLicenceSource &source = m_source;
    QList<DrivingLicenceCheck> checks;
    QList<DrivingLicenceCodeRequest> requests;
    std::exception_ptr failure;
    try {
        const QString staffId = source.staffIdOf(m_employeeId);
        // Both lists are asked for at once; the load waits for the two answers.
        QCoro::Task<QList<DrivingLicenceCheck>> checksCall = source.checksOf(staffId);
        QCoro::Task<QList<DrivingLicenceCodeRequest>> requestsCall = source.requestsOf(staffId);
        checks = co_await std::move(checksCall);
        requests = co_await std::move(requestsCall);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || generation != m_generation)
        co_return;
    if (failure) {
        // The lists keep what they held.
        setError(LoggerService::describeForUser(failure));
    } else {
        m_checks = checks;
        m_requests = requests;
    }
    m_loading = false;
    refresh();
}

QCoro::Task<void> EmployeeDrivingLicenceCard::run(std::function<QCoro::Task<void>()> action)
{
    if (m_busy)
        co_return;
    QPointer<EmployeeDrivingLicenceCard> self(this);
    setBusy(true);
    setError(QString());
    std::exception_ptr failure;
    try {
        QCoro::Task<void> call = action();
        co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        setError(LoggerService::describeForUser(failure));
    else
        co_await reload();
    if (self)
        setBusy(false);
}

QCoro::Task<void> EmployeeDrivingLicenceCard::askForCode()
{
    if (m_busy || m_loading)
        co_return;
    QPointer<EmployeeDrivingLicenceCard> self(this);
    auto *note = new QPlainTextEdit();
    note->setObjectName(u"licence-ask-note"_s);
    note->setPlaceholderText(u"Shown to them with the request"_s);
    note->setAccessibleName(u"Why (optional)"_s);
    note->setTabChangesFocus(true);
    note->setFixedHeight(note->fontMetrics().lineSpacing() * 2 + 18);
    auto *confirm = new QPushButton(u"Ask"_s);
    confirm->setObjectName(u"licence-ask-confirm"_s);
    confirm->setProperty("variant", u"filled"_s);
    QDialog *dialog =
        licenceDialog(this, u"licenceAskDialog"_s, u"Ask for a check code"_s,
                      m_employeeName + u" will be asked in Ostrail to generate a DVLA check code and send it to you."_s,
                      note, {.label = u"Why (optional)"_s, .name = u"licence-ask-note"_s}, confirm);
    QString typed;
    connect(dialog, &QDialog::accepted, this, [&typed, note] { typed = note->toPlainText().trimmed(); });
    const int answer = co_await DialogAwait::openAndAwait(dialog);
    if (!self || answer != QDialog::Accepted)
        co_return;
    std::function<QCoro::Task<void>()> action = [this, typed] {
        return awaitAndDrop(m_source.askForCode(m_source.staffIdOf(m_employeeId), typed));
    };
    co_await run(std::move(action));
}

QCoro::Task<void> EmployeeDrivingLicenceCard::cancelRequest(QString requestId)
{
    std::function<QCoro::Task<void>()> action = [this, requestId] {
        return awaitAndDrop(m_source.cancelRequest(requestId));
    };
    co_await run(std::move(action));
}

QCoro::Task<void> EmployeeDrivingLicenceCard::recordCheck(std::optional<QString> requestId)
{
    if (m_busy || m_loading)
        co_return;
    QPointer<EmployeeDrivingLicenceCard> self(this);
    std::optional<QString> code;
    std::optional<QDate> generatedOn;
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
        return awaitAndDrop(
            m_source.recordCheck(licenceCheckInput(entered, m_source.staffIdOf(m_employeeId), requestId)));
    };
    co_await run(std::move(action));
}

QCoro::Task<void> EmployeeDrivingLicenceCard::withdrawCheck(QString checkId)
{
    if (m_busy || m_loading)
        co_return;
    QPointer<EmployeeDrivingLicenceCard> self(this);
    auto *reason = new QLineEdit();
    reason->setObjectName(u"licence-withdraw-reason"_s);
    reason->setAccessibleName(u"Reason"_s);
    reason->setMinimumHeight(40);
    auto *confirm = new QPushButton(u"Withdraw"_s);
    confirm->setObjectName(u"licence-withdraw-confirm"_s);
    confirm->setProperty("variant", u"danger"_s);
    QDialog *dialog = licenceDialog(this, u"licenceWithdrawDialog"_s, u"Withdraw this check"_s,
                                    u"Withdrawing says this row was entered in error and is not evidence of anything. "
                                    u"It is kept, not deleted."_s,
                                    reason, {.label = u"Reason"_s, .name = u"licence-withdraw-reason"_s}, confirm);
    QString typed;
    connect(dialog, &QDialog::accepted, this, [&typed, reason] { typed = reason->text().trimmed(); });
    const int answer = co_await DialogAwait::openAndAwait(dialog);
    if (!self || answer != QDialog::Accepted || typed.isEmpty())
        co_return;
    std::function<QCoro::Task<void>()> action = [this, checkId, typed] {
        return awaitAndDrop(m_source.withdrawCheck(checkId, typed));
    };
    co_await run(std::move(action));
}

QDialog *openEmployeeDrivingLicenceCard(QWidget *parent, const QString &employeeId, const QString &employeeName)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(u"drivingLicenceCardDialog"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(u"Driving licence — "_s + employeeName);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(new EmployeeDrivingLicenceCard(employeeId, employeeName, std::nullopt, dialog));
    auto *close = new QPushButton(u"Close"_s, dialog);
    close->setProperty("variant", u"text"_s);
    close->setAutoDefault(false);
    layout->addWidget(close, 0, Qt::AlignRight);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::close);
    dialog->resize(640, 640);
    dialog->open();
    return dialog;
}
