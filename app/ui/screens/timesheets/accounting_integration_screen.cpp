/*
 * Connects the organisation to an accounting provider and shows what still has to be mapped before
 * wages can be exported. The last status read from the source decides which of two pages shows:
 * the provider buttons, or a connected page rebuilt from that status. Connecting opens the browser
 * and then polls until the status says connected or the waits run out. Account, staff and
 * disconnect actions do not edit the kept status; they call the source and then load it again.
 * Since every server call suspends, the coroutines check that the screen still exists before
 * touching it, and the loading, busy and waiting flags decide which buttons are enabled.
 */
#include "app/ui/screens/timesheets/accounting_integration_screen.h"

#include "app/services/core/timesheets/accounting_texts.h"
#include "app/services/rota_api/rota_api_error_texts.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/screens/timesheets/accounting_source.h"
#include "app/ui/theme/button_text.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/dialog_controller_scope.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/snack_bar.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

/// The text shown for a failure: the refused export's sentence, else the server's detail, else `fallback`.
QLabel *accountingLabel(const QString &text, const QString &role, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Staff and account names are shown through this label, so the text format is fixed: QLabel's
    // default would render a name that looks like markup as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!role.isEmpty())
        label->setProperty("role", role);
    return label;
}

// A card: a title and a subtitle on the left, an optional button on the right.
QFrame *accountingCard(const QString &title, const QString &subtitle, QPushButton *button, const QString &icon,
                       QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setProperty("role", u"card"_s);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 12, 10);
    if (!icon.isEmpty()) {
        auto *glyph = new QLabel(card);
        glyph->setPixmap(ShellIcons::pixmap(icon, card->palette().color(QPalette::Highlight), 24));
        glyph->setObjectName(u"accountingCardIcon"_s);
        row->addWidget(glyph);
    }
    auto *column = new QVBoxLayout;
    auto *titleLabel = accountingLabel(title, u"semibold"_s, card);
    titleLabel->setObjectName(u"accountingCardTitle"_s);
    column->addWidget(titleLabel);
    // Without a subtitle no label is made, so the card leaves no empty line; this happens when the
    // status has no connection date.
    if (!subtitle.isEmpty()) {
        auto *sub = accountingLabel(subtitle, u"subdued"_s, card);
        sub->setObjectName(u"accountingCardSubtitle"_s);
        column->addWidget(sub);
    }
    row->addLayout(column, 1);
    if (button) {
        // The button arrives without a parent. From here the card owns it, so removing the card in
        // rebuildConnected() removes the button as well.
        button->setParent(card);
        row->addWidget(button);
    }
    return card;
}

QPushButton *accountingTextButton(const QString &text, const QString &name)
{
    auto *button = new QPushButton(buttonText(text));
    button->setObjectName(name);
    button->setProperty("variant", u"text"_s);
    return button;
}

} // namespace

AccountingIntegrationScreen::AccountingIntegrationScreen(QWidget *parent, AccountingSource *source)
    : ShellScreen(parent)
    , m_source(source ? *source : AccountingSource::shared())
    , m_views(new QStackedWidget)
{
    setObjectName(u"accountingIntegrationScreen"_s);
    setMayLiveOutsideShell(true);
    setScreenTitle(u"Accounting Integration"_s);
    m_refresh = new QAction(ShellIcons::icon(u"refresh"_s, palette().color(QPalette::WindowText)), u"Refresh"_s, this);
    m_refresh->setObjectName(u"accountingRefresh"_s);
    m_refresh->setToolTip(u"Refresh"_s);
    connect(m_refresh, &QAction::triggered, this, [this] { load(); });
    setScreenActions({m_refresh});

    // Not connected: the three providers, and the wait for a sign-in started in the browser.
    m_notConnected = new QWidget;
    m_notConnected->setObjectName(u"accountingNotConnected"_s);
    auto *offColumn = new QVBoxLayout(m_notConnected);
    offColumn->setContentsMargins(24, 24, 24, 24);
    offColumn->setSpacing(12);
    offColumn->addWidget(
        accountingLabel(u"Connect an accounting system to export approved pay periods as a wages journal entry."_s,
                        QString(), m_notConnected));
    m_waitingSpinner = new QLabel(m_notConnected);
    m_waitingSpinner->setProperty("role", u"thinProgress"_s);
    offColumn->addWidget(m_waitingSpinner);
    m_waitingLabel = accountingLabel(u"Waiting for the connection to complete…"_s, QString(), m_notConnected);
    m_waitingLabel->setObjectName(u"accountingWaiting"_s);
    m_waitingLabel->setAlignment(Qt::AlignCenter);
    offColumn->addWidget(m_waitingLabel);
    for (const accounting_texts::Provider &p : accounting_texts::providers()) {
        auto *button = new QPushButton(ShellIcons::icon(p.icon, palette().color(QPalette::ButtonText)),
                                       u"Connect "_s + p.name, m_notConnected);
        button->setObjectName(u"accountingConnect-"_s + p.key);
        button->setProperty("variant", u"filled"_s);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Copied because the click handler runs long after the loop variable is gone.
        const QString key = p.key;
        connect(button, &QPushButton::clicked, this, [this, key] { connectProvider(key); });
        offColumn->addWidget(button);
        m_providerButtons << button;
    }
    offColumn->addStretch(1);

    // Connected: rebuilt from each status.
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_connected = new QWidget;
    m_connected->setObjectName(u"accountingConnected"_s);
    m_connectedColumn = new QVBoxLayout(m_connected);
    m_connectedColumn->setContentsMargins(24, 24, 24, 24);
    m_connectedColumn->setSpacing(8);
    scroll->setWidget(m_connected);

    m_views->addWidget(m_notConnected);
    m_views->addWidget(scroll);
    // The load wrapper holds the stack of both pages, so a failed load can take the place of
    // either one.
    m_load = new ScreenLoad(m_views, {}, this);
    m_load->setObjectName(u"accountingLoad"_s);
    m_load->setRetry([this] { load(); });
    bodyLayout()->addWidget(m_load, 1);
    showStatus();
    // A QCoro task starts running at once, so load() executes up to its first suspension inside
    // this constructor. Everything it touches, such as m_load, m_refresh and the pages, has to be
    // set up before this line.
    load();
}

AccountingIntegrationScreen::~AccountingIntegrationScreen() = default;

// The flag is changed through here so that the buttons follow it at once.
void AccountingIntegrationScreen::setBusy(bool busy)
{
    m_busy = busy;
    showStatus();
}

// Applies the three flags and the kept status to the widgets, and can be called at any time.
// Example: while waiting for a sign-in, with nothing loading or busy, Refresh is enabled and the
// provider buttons are not, so the user can look for the connection by hand but cannot start a
// second one.
void AccountingIntegrationScreen::showStatus()
{
    m_refresh->setEnabled(!m_loading && !m_busy);
    m_waitingLabel->setVisible(m_waiting);
    m_waitingSpinner->setVisible(m_waiting);
    for (QPushButton *b : std::as_const(m_providerButtons))
        b->setEnabled(!m_busy && !m_waiting);
    for (QPushButton *b : std::as_const(m_connectedButtons))
        b->setEnabled(!m_busy);
    // Page 0 is the provider list and page 1 the connected view, in the order they were added.
    // Before the first status arrives there is nothing to call connected, so page 0 is chosen.
    m_views->setCurrentIndex(m_status && m_status->connected ? 1 : 0);
}

// Empties the connected page and builds it again from m_status; with no status or an unconnected
// one it stays empty. Call showStatus() afterwards, because new buttons start enabled whatever the
// busy flag says.
void AccountingIntegrationScreen::rebuildConnected()
{
    // The old rows go after the current event: one of their buttons may be the one being clicked.
    while (QLayoutItem *item = m_connectedColumn->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Nameless until it goes, so nothing looks it up by name meanwhile.
            w->hide();
            w->setObjectName(QString());
            for (QObject *child : w->findChildren<QObject *>())
                child->setObjectName(QString());
            w->deleteLater();
        }
        // takeAt() hands the layout item to the caller, and deleting the item does not delete its
        // widget, which is why the widget is dealt with separately above. The trailing stretch is
        // an item with no widget.
        delete item;
    }
    // These pointers lead to buttons now due for deletion, and showStatus() would otherwise go on
    // using them.
    m_connectedButtons.clear();
    if (!m_status || !m_status->connected)
        return;
    const AccountingStatus status = *m_status;
    auto *disconnectButton = accountingTextButton(u"Disconnect"_s, u"accountingDisconnect"_s);
    connect(disconnectButton, &QPushButton::clicked, this, [this] { disconnectProvider(); });
    // Each button that must be locked during an action goes into this list. With two unmapped
    // staff members it ends up holding four: Disconnect, two Map buttons and the accounts button.
    m_connectedButtons << disconnectButton;
    m_connectedColumn->addWidget(
        accountingCard(u"Connected to "_s + accounting_texts::providerName(status.provider),
                       status.connectedAt ? u"Since "_s + accounting_texts::sinceText(*status.connectedAt) : QString(),
                       disconnectButton, u"check_circle"_s, m_connected));
    if (!status.unmappedStaff.isEmpty()) {
        m_connectedColumn->addWidget(accountingLabel(
            u"Unmapped staff ("_s + QString::number(status.unmappedStaff.size()) + u")"_s, u"heading"_s, m_connected));
        for (const AccountingUnmappedStaff &staff : status.unmappedStaff) {
            auto *map = accountingTextButton(u"Map"_s, u"accountingMap-"_s + staff.staffId);
            // The staff record is captured by value, since the local status copy ends with this
            // function.
            connect(map, &QPushButton::clicked, this, [this, staff] { resolveUnmappedStaff(staff); });
            m_connectedButtons << map;
            m_connectedColumn->addWidget(accountingCard(staff.staffName, u"No matching contact found automatically"_s,
                                                        map, QString(), m_connected));
        }
    }
    m_connectedColumn->addWidget(accountingLabel(u"Wages accounts"_s, u"heading"_s, m_connected));
    m_connectedColumn->addWidget(accountingCard(status.wagesExpenseAccountId.value_or(u"Not set"_s),
                                                u"Wages Expense account"_s, nullptr, QString(), m_connected));
    m_connectedColumn->addWidget(accountingCard(status.wagesPayableAccountId.value_or(u"Not set"_s),
                                                u"Wages Payable account"_s, nullptr, QString(), m_connected));
    // A widget and not a bare layout, because the loop that clears the page removes widgets; a
    // button in a nested layout would be left behind on the page.
    auto *accountsRow = new QWidget(m_connected);
    auto *row = new QHBoxLayout(accountsRow);
    row->setContentsMargins(0, 0, 0, 0);
    auto *accounts = new QPushButton(status.mappingComplete ? u"Change accounts"_s : u"Set accounts"_s, accountsRow);
    accounts->setObjectName(u"accountingPickAccounts"_s);
    connect(accounts, &QPushButton::clicked, this, [this] { pickAccounts(); });
    m_connectedButtons << accounts;
    row->addWidget(accounts);
    row->addStretch(1);
    m_connectedColumn->addWidget(accountsRow);
    // Either gap is enough to show the hint: with both accounts set and one person unmapped, it
    // still appears.
    if (!status.mappingComplete || !status.unmappedStaff.isEmpty()) {
        auto *hint = accountingLabel(u"Export is available from the Pay Records tab once every staff member is mapped "
                                     u"and both wages accounts are set."_s,
                                     u"subdued"_s, m_connected);
        hint->setObjectName(u"accountingExportHint"_s);
        m_connectedColumn->addWidget(hint);
    }
    m_connectedColumn->addStretch(1);
}

// Reads the status and rebuilds the connected page from it. On failure the previous m_status is
// kept, while the error and Retry show in place of the body.
QCoro::Task<void> AccountingIntegrationScreen::load()
{
    QPointer<AccountingIntegrationScreen> self(this);
    const ScreenLoad::Ticket ticket = m_load->begin();
    m_loading = true;
    showStatus();
    // A failure is shown in place of the body, with Retry.
    const Partial<AccountingStatus> status =
        co_await attempt(m_source.status(), u"AccountingIntegrationScreen: could not load the status"_s,
                         {.fallback = u"Could not load accounting status."_s});
    // Returning here leaves m_loading set, so Refresh stays disabled until a load with a current
    // ticket gets past this point.
    if (!self || !ticket.current())
        co_return;
    m_loading = false;
    if (!status) {
        m_load->fail(ticket, status.error());
    } else {
        m_status = status.value();
        rebuildConnected();
        m_load->finish(ticket, true);
    }
    // Runs after success and failure alike: it enables Refresh again, picks the page and applies
    // the busy flag to the rebuilt buttons.
    showStatus();
}

// Gets a sign-in address for the provider, opens it in the browser and then polls for the result.
// Only one attempt can run at a time, held off first by the busy flag and then by the waiting
// flag.
QCoro::Task<void> AccountingIntegrationScreen::connectProvider(QString provider)
{
    if (m_busy || m_waiting)
        co_return;
    QPointer<AccountingIntegrationScreen> self(this);
    setBusy(true);
    const Partial<QString> authorized = co_await attempt(
        m_source.authorizeUrl(provider), u"AccountingIntegrationScreen: could not start a connection"_s,
        {.fallback = u"Could not start the connection. Please try again."_s});
    if (!self)
        co_return;
    // Released before the result is looked at, so each early return below leaves the buttons
    // usable again.
    setBusy(false);
    if (!authorized) {
        SnackBar::show(this, authorized.error(), SnackBar::Kind::error);
        co_return;
    }
    const QString address = *authorized.get();
    // Only the provider's own sign-in page, over https, goes to the browser; nothing else is opened.
    const QUrl url(address, QUrl::StrictMode);
    // The same parsed url is checked here and opened below, so the two cannot differ; the raw
    // address is used only in messages. Strict parsing makes a malformed address an invalid url
    // and does not try to repair it.
    if (!accounting_texts::isProviderSignInAddress(provider, url)) {
        SnackBar::show(this,
                       u"The server's sign-in address is not "_s + accounting_texts::providerName(provider)
                           + u"'s own, so it was not opened: "_s + address,
                       SnackBar::Kind::error);
        co_return;
    }
    if (!m_source.openInBrowser(url)) {
        SnackBar::show(this, u"The browser could not be opened for "_s + address, SnackBar::Kind::error);
        co_return;
    }
    // Set only once the browser has opened, so a refused address or a browser that fails to open
    // never leaves the screen waiting.
    m_waiting = true;
    showStatus();
    co_await pollUntilConnected();
}

// Looks at the status once after each wait in the list, so three waits mean at most three looks,
// the first of them after the first wait. The polling writes m_status itself and does not go
// through load(), so the page is not replaced by a loading or error view meanwhile.
QCoro::Task<void> AccountingIntegrationScreen::pollUntilConnected()
{
    QPointer<AccountingIntegrationScreen> self(this);
    for (const std::chrono::seconds wait : accounting_texts::pollWaits()) {
        co_await m_source.wait(wait);
        if (!self)
            co_return;
        // A failed look is only logged: the next wait starts.
        const Partial<AccountingStatus> looked =
            co_await attempt(m_source.status(), u"AccountingIntegrationScreen: a look at the connection failed"_s);
        const std::optional<AccountingStatus> status = looked.value();
        if (!self)
            co_return;
        // A failed look has no status and is treated like one that is not connected yet.
        if (status && status->connected) {
            m_status = status;
            m_waiting = false;
            rebuildConnected();
            showStatus();
            co_return;
        }
    }
    // The waits have run out: the provider buttons come back, and a connection completed later is
    // picked up by Refresh.
    m_waiting = false;
    showStatus();
    SnackBar::show(this, u"Still waiting for the connection to complete. Pull to refresh once it has."_s,
                   SnackBar::Kind::neutral, 4000);
}

// The shared settings for the three actions on the connected page. The busy pair lets the action
// runner read this screen's flag and change it through setBusy(), so the buttons follow. Both
// functions capture the screen itself and are valid only while it exists.
ScreenAction::Report AccountingIntegrationScreen::actionReport(QString successText)
{
    return {.logText = u"AccountingIntegrationScreen: an action failed"_s,
            .words = {.fallback = u"Something went wrong. Please try again."_s},
            .successText = std::move(successText),
            .successKind = SnackBar::Kind::success,
            .busy = {.held = [this] { return m_busy; }, .set = [this](bool busy) { setBusy(busy); }}};
}

// Loads the provider's accounts, lets the user choose two of them in a dialog, saves both together
// and reads the status again. The provider must be known, since it is dereferenced for the account
// request.
QCoro::Task<void> AccountingIntegrationScreen::pickAccounts()
{
    if (!m_status || !m_status->provider || m_busy)
        co_return;
    QPointer<AccountingIntegrationScreen> self(this);
    // A copy, because a load finishing during one of the awaits below may replace m_status.
    const AccountingStatus status = *m_status;
    const Partial<QList<AccountingAccount>> read =
        co_await attempt(m_source.accounts(*status.provider), u"AccountingIntegrationScreen: could not load accounts"_s,
                         {.fallback = u"Could not load accounts."_s});
    if (!self)
        co_return;
    if (!read) {
        SnackBar::show(this, read.error(), SnackBar::Kind::error);
        co_return;
    }
    const QList<AccountingAccount> accounts = *read.get();
    // With nothing to choose from, no dialog opens.
    if (accounts.isEmpty())
        co_return;

    auto *dialog = new QDialog(this);
    dialog->setObjectName(u"accountingAccountsDialog"_s);
    dialog->setWindowTitle(u"Wages accounts"_s);
    auto *column = new QVBoxLayout(dialog);
    column->addWidget(accountingLabel(u"Wages accounts"_s, u"dialogTitle"_s, dialog));
    QComboBox *pickers[2];
    const QString captions[2] = {u"Wages Expense account"_s, u"Wages Payable account"_s};
    const QString names[2] = {u"accountingExpensePicker"_s, u"accountingPayablePicker"_s};
    const std::optional<QString> current[2] = {status.wagesExpenseAccountId, status.wagesPayableAccountId};
    for (int i = 0; i < 2; ++i) {
        auto *combo = new QComboBox;
        combo->setObjectName(names[i]);
        for (const AccountingAccount &a : accounts)
            combo->addItem(a.name, a.externalId);
        // A current account the provider no longer lists leaves the picker empty.
        combo->setCurrentIndex(current[i] ? combo->findData(*current[i]) : -1);
        // The loop index ties caption, object name, current value and picker together: 0 is the
        // expense account and 1 the payable account, and the accepted handler reads them back in
        // that order.
        column->addWidget(new FormField(combo, {.label = captions[i], .name = names[i]}, dialog));
        pickers[i] = combo;
    }
    auto *buttons = new QDialogButtonBox(dialog);
    buttons->addButton(u"Cancel"_s, QDialogButtonBox::RejectRole)->setObjectName(u"accountingAccountsCancel"_s);
    buttons->addButton(u"Save"_s, QDialogButtonBox::AcceptRole)->setObjectName(u"accountingAccountsSave"_s);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    column->addWidget(buttons);
    QString expense, payable;
    // The choices are copied out while the dialog still exists, so nothing after the await needs
    // the pickers. The references point into this coroutine's frame, which stays alive while it is
    // suspended.
    connect(dialog, &QDialog::accepted, dialog, [&expense, &payable, pickers] {
        expense = pickers[0]->currentData().toString();
        payable = pickers[1]->currentData().toString();
    });
    const int answer = co_await DialogAwait::openAndAwait(dialog);
    // A picker left without a selection yields an empty string, so saving with only one account
    // chosen ends here and sends nothing.
    if (!self || answer != QDialog::Accepted || expense.isEmpty() || payable.isEmpty())
        co_return;
    // A coroutine lambda keeps its captures in the lambda object and not in the coroutine, so the
    // function is held in a named local that lives until the action has finished.
    const std::function<QCoro::Task<void>()> task = [this, expense, payable]() -> QCoro::Task<void> {
        // Expense first, then payable; both are strings, so the compiler would not notice a swap.
        co_await m_source.setAccounts(expense, payable);
    };
    // Done or not, the status is read again.
    co_await ScreenAction::run(this, task, actionReport(u"Account mapping saved."_s));
    if (self)
        co_await load();
}

// Asks for the person's contact ID in the accounting system and stores the link. The staff record
// is taken by value because the card and button it came from may be rebuilt while the dialog is
// open.
QCoro::Task<void> AccountingIntegrationScreen::resolveUnmappedStaff(AccountingUnmappedStaff staff)
{
    if (!m_status || !m_status->provider || m_busy)
        co_return;
    QPointer<AccountingIntegrationScreen> self(this);
    auto *dialog = new QDialog(this);
    dialog->setObjectName(u"accountingMapDialog"_s);
    dialog->setWindowTitle(u"Map "_s + staff.staffName);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->addWidget(accountingLabel(u"Map "_s + staff.staffName, u"dialogTitle"_s, content));
    FormField *field = FormField::add(column,
                                      {.label = u"External contact ID"_s,
                                       .name = u"accountingContactId"_s,
                                       .help = u"The contact/employee ID from your accounting system"_s},
                                      content);
    auto *buttons = new QDialogButtonBox(content);
    buttons->addButton(u"Cancel"_s, QDialogButtonBox::RejectRole)->setObjectName(u"accountingMapCancel"_s);
    buttons->addButton(u"Save"_s, QDialogButtonBox::AcceptRole)->setObjectName(u"accountingMapSave"_s);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    column->addWidget(buttons);
    auto *outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new DialogControllerScope({}, content, dialog));
    QString contact;
    QLineEdit *edit = field->edit();
    // Trimmed before the check below: " 42 " is sent as "42", while blanks alone become empty and
    // end the action as Cancel does.
    connect(dialog, &QDialog::accepted, dialog, [&contact, edit] { contact = edit->text().trimmed(); });
    const int answer = co_await DialogAwait::openAndAwait(dialog);
    if (!self || answer != QDialog::Accepted || contact.isEmpty())
        co_return;
    const QString staffId = staff.staffId;
    const std::function<QCoro::Task<void>()> task = [this, contact, staffId]() -> QCoro::Task<void> {
        // The contact ID goes first and the staff id second, both as strings, so the order has to
        // be kept by hand.
        co_await m_source.mapStaff(contact, staffId);
    };
    co_await ScreenAction::run(this, task, actionReport(u"Mapped "_s + staff.staffName + u"."_s));
    // The reload is what removes the mapped person's card, as the list of unmapped staff comes
    // from the status.
    if (self)
        co_await load();
}

// Ends the connection through the source and reads the status again. If that status is no longer
// connected, the rebuild leaves the connected page empty and showStatus() brings the provider
// buttons back.
QCoro::Task<void> AccountingIntegrationScreen::disconnectProvider()
{
    QPointer<AccountingIntegrationScreen> self(this);
    const std::function<QCoro::Task<void>()> task = [this]() -> QCoro::Task<void> { co_await m_source.disconnect(); };
    co_await ScreenAction::run(this, task, actionReport(u"Disconnected."_s));
    if (self)
        co_await load();
}
