/*
 * Builds the admin page and keeps its two account lists in step with one polled stream of
 * accounts. The constructor settles access: without the admin flag it leaves a message and makes
 * no lists, actions or stream. Otherwise buildPage() makes the widgets, listen() feeds them, and
 * m_lastList holds the latest delivery for printing. Add, edit and delete are coroutines that ask
 * through a dialog, write through m_source and then call pollNow(), so the lists change through
 * the stream and not by hand. Link cards open further pages over this one, looked up by title.
 */
#include "app/ui/screens/admin/admin_settings_screen.h"

#include "app/models/organization_model.h"
#include "app/services/core/date_text.h"
#include "app/services/logger_service.h"
#include "app/services/reports/office_staff_rows.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_error_texts.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_office_staff.h"
#include "app/ui/dialogs/whatsapp_delivery_dialog.h"
#include "app/ui/layout/page_over.h"
#include "app/ui/layout/placeholder_screen.h"
#include "app/ui/layout/screen_registry.h"
#include "app/ui/screens/admin/admin_settings_source.h"
#include "app/ui/screens/admin/admin_settings_support.h"
#include "app/ui/screens/admin/note_types_screen.h"
#include "app/ui/screens/admin/compliance_thresholds_panel.h"
#include "app/ui/screens/admin/data_tools_cards.h"
#include "app/ui/screens/admin/office_staff_account_list.h"
#include "app/ui/screens/admin/office_staff_dialog.h"
#include "app/ui/screens/admin/optional_features_panel.h"
#include "app/ui/screens/admin/travel_time_panel.h"
#include "app/ui/theme/shell_icon_label.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/app_lock_settings_tile.h"
#include "app/ui/widgets/confirm_dialog.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/screen_size.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/ui/widgets/team_screen_support.h"
#include "app/services/org_directory/org_directory.h"

#include <QAction>
#include <QHash>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

/// A raised card that opens another page when pressed anywhere (or with Space or Return when focused).
class AdminLinkCard final : public QFrame
{
public:
    AdminLinkCard(const QString &title, const QString &subtitle, const QString &icon, std::function<void()> open,
                  QWidget *parent)
        : QFrame(parent)
        , m_open(std::move(open))
    {
        setProperty("role", u"card"_s);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // The frame has no text of its own for a screen reader, so the title and subtitle are
        // given to it here as well as to the labels.
        setAccessibleName(title);
        setAccessibleDescription(subtitle);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 14, 16, 14);
        row->setSpacing(16);
        row->addWidget(new ShellIconLabel(icon, &ShellColors::primary, 32, this));
        auto *texts = new QVBoxLayout();
        texts->setSpacing(2);
        auto *heading = new QLabel(title, this);
        heading->setProperty("role", u"heading"_s);
        auto *line = new QLabel(subtitle, this);
        line->setProperty("role", u"subdued"_s);
        line->setWordWrap(true);
        texts->addWidget(heading);
        texts->addWidget(line);
        row->addLayout(texts, 1);
        row->addWidget(new ShellIconLabel(u"chevron_right"_s, &ShellColors::subdued, 24, this));
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // After a drag the release can arrive with the pointer outside the card, and then nothing
        // opens. m_open runs before the base handler, so it must not delete the card on the spot.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_open();
        QFrame::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Key_Return is the main key and Key_Enter the keypad one. Returning without the base
        // handler keeps the key from travelling on to the parent.
        if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            m_open();
            return;
        }
        QFrame::keyPressEvent(event);
    }

private:
    std::function<void()> m_open;
};

// Adds a plain "s" for every count but 1: "0 accounts", "1 account", "3 accounts". It suits only
// words that form their plural that way.
QString adminPlural(qsizetype n, const QString &word)
{
    return QString::number(n) + u' ' + word + (n == 1 ? QString() : u"s"_s);
}

/// Awaits a write that answers the stored account; the page sees the change at its next poll.
QCoro::Task<void> adminAccountWrite(QCoro::Task<OfficeStaffModel> write)
{
    // The task is a by-value parameter, so it lives in this coroutine's frame until the write
    // ends. An exception from it passes on to whoever awaits; the stored account is dropped
    // because the dialog's Submit returns nothing.
    co_await std::move(write);
}

/// Deletes the account, then starts the clean-up of its push tokens without waiting for it.
QCoro::Task<void> adminDeleteAccount(AdminSettingsSource *source, OfficeStaffModel account)
{
    // `account` is held by value so that it outlives this suspension. If the delete throws, the
    // clean-up below is not started.
    co_await source->deleteOfficeStaff(account.id);
    source->cleanupOrphanedStaffPushDocs(account.id, account.username);
}

} // namespace

// A null `source` means the shared instance; a given one is kept by reference and must outlive the
// screen. The admin flag is read once here, so a later change of rights does not alter an open
// screen.
AdminSettingsScreen::AdminSettingsScreen(QWidget *parent, AdminSettingsSource *source)
    : ShellScreen(parent)
    , m_source(source ? *source : AdminSettingsSource::instance())
    , m_admin(m_source.isAdmin())
{
    setObjectName(u"adminSettingsScreen"_s);
    if (!m_admin) {
        // Nothing of the page, not even its title, for an account without the admin flag.
        ownTitleBar()->hide();
        auto *denied = new QLabel(accessDeniedText(), this);
        denied->setObjectName(u"adminSettingsAccessDenied"_s);
        denied->setAlignment(Qt::AlignCenter);
        denied->setWordWrap(true);
        bodyLayout()->addWidget(denied, 1);
        // Leaves before the print actions, the lists and m_load are made, so code that can still
        // run on a denied screen has to test for that, as resizeEvent(), showsSections() and
        // pollNow() do.
        return;
    }
    setScreenTitle(u"Admin Settings"_s);
    m_print = new QAction(ShellIcons::icon(u"print"_s, ShellTheme::current().text, 22), u"Print accounts"_s, this);
    m_print->setObjectName(u"print-office-accounts"_s);
    m_print->setToolTip(u"Print accounts"_s);
    m_printShell = new QAction(m_print->icon(), u"Print accounts"_s, this);
    m_printShell->setObjectName(u"print-office-accounts-shell"_s);
    m_printShell->setToolTip(u"Print accounts"_s);
    for (QAction *action : {m_print, m_printShell})
        connect(action, &QAction::triggered, this, [this] { printAccounts(); });
    chooseTitleActions();
    // Must come before listen(), which uses m_load and the two lists made here.
    buildPage();
    listen();
}

AdminSettingsScreen::~AdminSettingsScreen() = default;

// The registered factory passes no source, so screens opened through the registry use
// AdminSettingsSource::instance().
void AdminSettingsScreen::registerForAdminSettings()
{
    ScreenRegistry::registerScreen(AppScreen::adminSettings, [](const ScreenContext &, QWidget *parent) -> QWidget * {
        return new AdminSettingsScreen(parent);
    });
}

QString AdminSettingsScreen::accessDeniedText()
{
    return u"Access Denied. Only an admin can access this page."_s;
}

// Five accounts, two of them admins, give "5 accounts · 2 with admin access"; the printed report
// uses this as its subtitle.
QString AdminSettingsScreen::accountsSubtitle(const QList<OfficeStaffModel> &accounts)
{
    const auto admins = std::count_if(accounts.cbegin(), accounts.cend(), [](const auto &a) { return a.isAdmin; });
    return adminPlural(accounts.size(), u"account"_s) + u" \u00b7 "_s + QString::number(admins)
           + u" with admin access"_s;
}

// Section headers and link cards together, in page order, as collected while buildPage() runs;
// empty when access was denied.
QStringList AdminSettingsScreen::sectionTitles() const
{
    return m_sectionTitles;
}

bool AdminSettingsScreen::showsSections() const
{
    return m_load && m_load->state() == ScreenLoad::State::content;
}

void AdminSettingsScreen::resizeEvent(QResizeEvent *event)
{
    // The size class can change with the window, so the choice is made again at each resize; a
    // denied screen has no actions to choose from.
    if (m_admin)
        chooseTitleActions();
    ShellScreen::resizeEvent(event);
}

void AdminSettingsScreen::chooseTitleActions()
{
    // The shell's bar carries its own copy of the print button, under its own key.
    const bool expanded = ScreenSizeOf::of(this) == ScreenSize::expanded;
    setScreenActions({expanded ? m_print : m_printShell});
}

QLabel *AdminSettingsScreen::addSectionHeader(QVBoxLayout *column, const QString &title, const QString &name)
{
    auto *label = new QLabel(title);
    label->setObjectName(name);
    label->setProperty("role", u"heading"_s);
    label->setContentsMargins(0, 8, 0, 8);
    // The label was made without a parent; the column already belongs to the page, so adding the
    // label gives it one.
    column->addWidget(label);
    m_sectionTitles << title;
    return label;
}

// The title is the card's heading, an entry in sectionTitles() and the key that openLinkedPage()
// looks up. Renaming a card therefore means changing the matching setLinkedPage() call and the
// title comparisons in openLinkedPage() too.
void AdminSettingsScreen::addLinkCard(QVBoxLayout *column, const QString &title, const QString &subtitle,
                                      const QString &icon, const QString &name)
{
    auto *card = new AdminLinkCard(
        title, subtitle, icon, [this, title, icon] { openLinkedPage(title, icon); }, nullptr);
    card->setObjectName(name);
    column->addWidget(card);
    m_sectionTitles << title;
}

namespace {

// One table for the whole process, made on first use, so a page can be registered before any
// screen exists.
QHash<QString, std::function<QWidget *()>> &adminLinkedPages()
{
    static QHash<QString, std::function<QWidget *()>> pages;
    return pages;
}

} // namespace

// A second call with the same title replaces the first. The factory runs at each opening, so it
// should build a new widget every time; an empty function brings back the built-in choice.
void AdminSettingsScreen::setLinkedPage(const QString &title, std::function<QWidget *()> factory)
{
    adminLinkedPages().insert(title, std::move(factory));
}

void AdminSettingsScreen::openLinkedPage(const QString &title, const QString &icon)
{
    // A registered page wins over the choices further down. Testing *page skips an empty function,
    // which would throw std::bad_function_call if called.
    if (const auto page = adminLinkedPages().constFind(title); page != adminLinkedPages().cend() && *page) {
        QWidget *built = (*page)();
        // A screen brings its own bar with its title: the way back goes before that title, and no second
        // bar repeats it.
        if (auto *screen = qobject_cast<ShellScreen *>(built)) {
            screen->setMayLiveOutsideShell(true);
            PageOver::addBackButton(screen);
            PageOver::openWithOwnBar(this, screen);
        } else {
            PageOver::open(this, built, title);
        }
        return;
    }
    // The linked screens belong to other parts of the program; until they are built each opens the page
    // that says so, over this one, with a back action that returns here.
    const auto open = [this, title, icon]() -> QCoro::Task<void> {
        return PageOver::open(this, new PlaceholderScreen(title, icon), title);
    };
    // Titles without a case of their own get the placeholder. Nothing awaits open() in the last
    // branch: a QCoro task runs on after its Task object is dropped.
    if (title == u"Note Types"_s)
        NoteTypesScreen::openOver(this);
    else if (title == u"Records & Retention"_s)
        ScreenAction::run(this, open, ScreenAction::covered(this, u"open Records & Retention"_s));
    else
        open();
}

void AdminSettingsScreen::buildPage()
{
    auto *scroll = new QScrollArea();
    scroll->setObjectName(u"adminSettingsPage"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget();
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);

    addSectionHeader(column, u"Admin Accounts"_s, u"adminSectionAdminAccounts"_s);
    m_adminAccounts = new OfficeStaffAccountList(OfficeStaffAccountList::Kind::admins, u"adminAccounts"_s);
    column->addWidget(m_adminAccounts);

    addSectionHeader(column, u"Optional Features"_s, u"adminSectionOptionalFeatures"_s);
    column->addWidget(new OptionalFeaturesPanel(m_source));
    column->addWidget(new TravelTimePanel(m_source));

    addLinkCard(column, u"Note Types"_s, u"Choose what your team can record, and add types of your own"_s, u"notes"_s,
                u"adminLinkNoteTypes"_s);
    addLinkCard(column, u"Accounting Integration"_s, u"Connect Xero, QuickBooks, or Sage and export pay periods"_s,
                u"payments"_s, u"adminLinkAccounting"_s);
    addLinkCard(column, u"Records & Retention"_s, u"What you are holding, under which rule, and until when"_s,
                u"inbox"_s, u"adminLinkRetention"_s);
    addLinkCard(column, u"Data Protection"_s, u"The facts your own impact assessment needs, and your policy document"_s,
                u"verified_user"_s, u"adminLinkDataProtection"_s);

    addSectionHeader(column, u"Compliance Thresholds"_s, u"adminSectionComplianceThresholds"_s);
    column->addWidget(new ComplianceThresholdsPanel(m_source));

    // This title shares its row with two buttons, so it is built by hand and has to add itself to
    // m_sectionTitles. The row's widgets get their parent when addLayout() ties the row to the
    // column.
    auto *staffHeader = new QHBoxLayout();
    auto *staffTitle = new QLabel(u"Office Staff Accounts"_s);
    staffTitle->setObjectName(u"adminSectionOfficeStaff"_s);
    staffTitle->setProperty("role", u"heading"_s);
    staffTitle->setContentsMargins(0, 8, 0, 8);
    m_sectionTitles << staffTitle->text();
    m_addStaff = new QPushButton(ShellIcons::icon(u"add"_s, ShellTheme::current().onPrimary, 18), u"Add Staff"_s);
    m_addStaff->setObjectName(u"addOfficeStaff"_s);
    m_addStaff->setProperty("variant", u"filled"_s);
    connect(m_addStaff, &QPushButton::clicked, this, [this] { addStaff(); });
    // What became of the messages sent to staff (link codes among them).
    AdminSettingsSource *source = &m_source;
    m_delivery = new WhatsAppDeliveryButton(nullptr, [source] { return source->whatsAppDeliveryLog(); });
    staffHeader->addWidget(staffTitle, 1);
    staffHeader->addWidget(m_delivery);
    staffHeader->addWidget(m_addStaff);
    column->addLayout(staffHeader);
    m_staffAccounts = new OfficeStaffAccountList(OfficeStaffAccountList::Kind::staff, u"officeStaffAccounts"_s);
    column->addWidget(m_staffAccounts);

    addSectionHeader(column, u"Security (this device)"_s, u"adminSectionSecurity"_s);
    column->addWidget(new AppLockSettingsTile(nullptr));

    addSectionHeader(column, u"System Maintenance"_s, u"adminSectionMaintenance"_s);
    column->addWidget(new MaintenanceCard(m_source));
    addSectionHeader(column, u"Legal & Account Compliance"_s, u"adminSectionLegal"_s);
    column->addWidget(new LegalCard(m_source));
    column->addStretch(1);

    // Both lists lead to the same handlers. The signal passes a reference, and each handler takes
    // the account by value, so its coroutine owns a copy before it first suspends.
    for (OfficeStaffAccountList *list : {m_adminAccounts, m_staffAccounts}) {
        connect(list, &OfficeStaffAccountList::editRequested, this,
                [this](const OfficeStaffModel &account) { editAccount(account); });
        connect(list, &OfficeStaffAccountList::deleteRequested, this,
                [this](const OfficeStaffModel &account) { confirmDelete(account); });
    }

    // Comes after the page has its layout, as QScrollArea requires, and makes the scroll area the
    // page's owner.
    scroll->setWidget(page);
    m_load = new ScreenLoad(scroll, {}, this);
    bodyLayout()->addWidget(m_load, 1);
}

void AdminSettingsScreen::listen()
{
    m_stream = m_source.streamOfficeStaff();
    const ScreenLoad::Ticket ticket = m_load->begin();
    m_subscription = m_stream->listen(
        this,
        [this, ticket](const QList<OfficeStaffModel> &accounts) {
            takeAccounts(accounts);
            m_load->finish(ticket, true);
        },
        [this, ticket](std::exception_ptr failure) {
            LoggerService::error(u"Could not load the office-staff accounts"_s, failure);
            takeFailure(rotaapi::userText(failure));
            // Finishes just as a delivery does: the two lists carry the error text themselves, and
            // the rest of the page is not filled from this stream.
            m_load->finish(ticket, true);
        });
}

// Splits the accounts by admin flag in the order received: five with two admins become two in the
// upper list and three in the lower. An account whose flag changes moves to the other list at the
// next delivery.
void AdminSettingsScreen::takeAccounts(const QList<OfficeStaffModel> &accounts)
{
    m_lastList = accounts;
    QList<OfficeStaffModel> admins;
    QList<OfficeStaffModel> others;
    for (const OfficeStaffModel &account : accounts)
        (account.isAdmin ? admins : others) << account;
    m_adminAccounts->setAccounts(admins);
    m_staffAccounts->setAccounts(others);
}

void AdminSettingsScreen::takeFailure(const QString &error)
{
    // Emptied so that printAccounts() answers that there is nothing to print instead of printing
    // accounts from before the failure.
    m_lastList.clear();
    m_adminAccounts->setFailure(error);
    m_staffAccounts->setFailure(error);
}

QCoro::Task<void> AdminSettingsScreen::addStaff()
{
    AdminSettingsSource *source = &m_source;
    // Captures the source and not the screen, so a write does not depend on the screen staying
    // alive. The lambda itself does not suspend; adminAccountWrite() holds what must last.
    const OfficeStaffDialog::Submit submit = [source](OfficeStaffFields fields) -> QCoro::Task<void> {
        return adminAccountWrite(source->createOfficeStaff(std::move(fields)));
    };
    QPointer<AdminSettingsScreen> self(this);
    const bool added = co_await OfficeStaffDialog::ask(this, std::nullopt, submit);
    // The screen may be destroyed while the dialog is open, so `self` is tested before a member is
    // used.
    if (added && self)
        self->pollNow();
}

// The id is copied out for the write, so the dialog's fields cannot change which account is
// updated. A cancelled dialog ends without a poll or a message.
QCoro::Task<void> AdminSettingsScreen::editAccount(OfficeStaffModel account)
{
    QPointer<AdminSettingsScreen> self(this);
    AdminSettingsSource *source = &m_source;
    const QString id = account.id;
    const OfficeStaffDialog::Submit submit = [source, id](OfficeStaffFields fields) -> QCoro::Task<void> {
        return adminAccountWrite(source->updateOfficeStaff(id, std::move(fields)));
    };
    const bool saved = co_await OfficeStaffDialog::ask(this, account, submit);
    if (!saved || !self)
        co_return;
    self->pollNow();
    SnackBar::show(self, u"Account updated successfully."_s, SnackBar::Kind::success);
}

// Two waits need two tests of `self`. If the screen goes while the question is open, nothing is
// deleted; if it goes during the delete, only the poll is left out.
QCoro::Task<void> AdminSettingsScreen::confirmDelete(OfficeStaffModel account)
{
    QPointer<AdminSettingsScreen> self(this);
    ConfirmDialogOptions options;
    options.title = u"Delete Account"_s;
    options.text = u"Are you sure you want to delete account: "_s + account.username + u'?';
    options.confirmLabel = u"Delete"_s;
    options.destructive = true;
    const bool confirmed = co_await ConfirmDialog::ask(this, options);
    if (!confirmed || !self)
        co_return;
    AdminSettingsSource *source = &m_source;
    const adminsettings::Work work = [source, account]() -> QCoro::Task<void> {
        return adminDeleteAccount(source, account);
    };
    const bool deleted = co_await ScreenAction::run(this, work, u"Failed to delete"_s);
    if (deleted && self)
        self->pollNow();
}

void AdminSettingsScreen::pollNow()
{
    // The lists show the account's change now, not at the next poll.
    if (m_stream)
        m_stream->pollNow();
}

// Switches both copies of the action, since a resize during printing can swap the one on view.
// Call it only on a screen that has them.
void AdminSettingsScreen::setPrinting(bool printing)
{
    m_printing = printing;
    m_print->setEnabled(!printing);
    m_printShell->setEnabled(!printing);
}

QCoro::Task<void> AdminSettingsScreen::printAccounts()
{
    // setPrinting(true) below runs before the first co_await, so a second trigger during printing
    // finds the flag set and stops here.
    if (m_printing)
        co_return;
    if (m_lastList.isEmpty()) {
        SnackBar::show(this, u"Nothing to print - no accounts loaded."_s);
        co_return;
    }
    QPointer<AdminSettingsScreen> self(this);
    // Subtitle and rows both come from this one copy, so the counts in the subtitle fit the rows
    // under it.
    const QList<OfficeStaffModel> accounts = m_lastList;
    setPrinting(true);
    PdfReportRequest request;
    request.title = u"Office Accounts"_s;
    request.subtitle = accountsSubtitle(accounts);
    request.headers = QStringList{u"Username"_s,     u"Display name"_s, u"Role (label only)"_s,
                                  u"Admin access"_s, u"Sensitive HR"_s, u"Password change pending"_s};
    request.sections = {teamscreens::untitledSection(reportrows::buildOfficeStaffRows(accounts))};
    request.landscape = true;
    request.emptyMessage = u"No office accounts."_s;
    const QString fileName = u"office-accounts-"_s + teamscreens::todayText(DateText::IsoDay) + u".pdf"_s;
    co_await ScreenAction::printReport(
        this, std::move(request), fileName, ScreenAction::printerOf(m_source),
        {.logText = u"Could not print the accounts"_s, .messagePrefix = u"Could not print the accounts - "_s});
    // Printing can outlast the screen, so the actions are enabled again only if it still exists.
    if (self)
        self->setPrinting(false);
}
