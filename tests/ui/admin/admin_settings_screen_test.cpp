// The admin settings page by clicks and typing, over the program's own back end: who may open it, what
// shows before and after the first poll, the office-staff accounts (add, edit, delete, the server's
// refusals) and their print-out, a server that cannot be reached, and the shell's copy of the print button.
#include "app/ui/layout/page_over.h"
#include "app/ui/screens/compliance/data_protection_screen.h"
#include "app/ui/screens/compliance/retention_screen.h"
#include "app/ui/screens/timesheets/accounting_integration_screen.h"
#include "app/ui/screens/admin/office_staff_account_list.h"
#include "app/ui/screens/admin/office_staff_dialog.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "tests/ui/admin/admin_settings_test_support.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Finds widgets by object name, sends them simulated clicks and keys, and waits until the page, a
// dialog or the stored accounts have changed. The two account lists are one class under two object
// names, so `usernames` and `pressRowButton` work on either. Most tests begin with `showPage`,
// which returns once the first poll is answered. A change made through a dialog reaches the lists
// only with a later poll, so a check of a list after a change has to wait for it. Two tests build
// OfficeStaffDialog directly and read `fields()` with no page around it.
class AdminSettingsScreenTest : public admintest::AdminSettingsFixture
{
protected:
    // `findChild` gives null when the section is not there, and callers use the result unchecked,
    // so ask only once `showsSections()` holds.
    OfficeStaffAccountList *adminList(AdminSettingsScreen *screen)
    {
        return screen->findChild<OfficeStaffAccountList *>(u"adminAccountsSection"_s);
    }
    OfficeStaffAccountList *staffList(AdminSettingsScreen *screen)
    {
        return screen->findChild<OfficeStaffAccountList *>(u"officeStaffAccountsSection"_s);
    }
    // Keeps the order of the list, so comparing the result with a QStringList checks the order as
    // well as the names.
    static QStringList usernames(const OfficeStaffAccountList *list)
    {
        QStringList out;
        for (const OfficeStaffModel &a : list->accounts())
            out << a.username;
        return out;
    }
    // Replaces the field's text as a user would. An empty `text` sends no key at all, so the field
    // then keeps what it held. The ASSERT leaves only this helper; the calling test carries on.
    static void type(QDialog *dialog, const QString &field, const QString &text)
    {
        auto *edit = dialog->findChild<QLineEdit *>(field);
        ASSERT_NE(edit, nullptr) << field.toStdString();
        // The first key replaces the selection; without it the text would be added to what an edit
        // dialog has already filled in.
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    /// Presses button `button` (0 edit, 1 delete) of the row of `username`.
    static void pressRowButton(OfficeStaffAccountList *list, const QString &username, int button)
    {
        QListView *view = list->view();
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            // Row numbers of the model and positions in `accounts()` are taken to be the same, so
            // the name found at position `row` gives the row to click.
            if (list->accounts().at(row).username != username)
                continue;
            const QModelIndex index = view->model()->index(row, 0);
            // A row scrolled out of view has no place in the viewport where a click could land, so
            // it is brought in and the events handled before its rectangle is read.
            view->scrollTo(index);
            QCoreApplication::processEvents();
            const QRect rect = view->visualRect(index);
            // The row's buttons are not widgets that `findChild` could return; the delegate lays
            // them out, so it is asked where they are.
            auto *delegate = qobject_cast<TileRowDelegate *>(view->itemDelegate());
            QStyleOptionViewItem option;
            option.rect = rect;
            // The layout gets the row's real width so that the buttons come out where the row
            // shows them. Their rectangles count from the row's own corner: a row at (0, 120) with
            // a button centred on (300, 20) is clicked at (300, 140).
            const TileRowDelegate::Geometry geometry = delegate->layout(option, index, rect.width());
            ASSERT_GT(geometry.buttons.size(), button);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                              rect.topLeft() + geometry.buttons.at(button).center());
            return;
        }
        // Reached only when the loop has passed every row without finding the name.
        FAIL() << "no row for " << username.toStdString();
    }
    // Fills in and submits the add form, leaving the role at its starting value. It returns
    // straight after the click without waiting for the server, so the caller waits for the new row
    // or for the refusal's bar.
    void addThroughDialog(AdminSettingsScreen *screen, const QString &name, const QString &password, bool admin,
                          bool sensitiveHr)
    {
        QTest::mouseClick(screen->findChild<QPushButton *>(u"addOfficeStaff"_s), Qt::LeftButton);
        QDialog *dialog = dialogNamed(u"officeStaffAddDialog"_s);
        ASSERT_NE(dialog, nullptr);
        type(dialog, u"staffFormUsernameField"_s, name);
        type(dialog, u"staffFormPasswordField"_s, password);
        // `click()` toggles the box, which ticks it because a new account's form starts with it
        // unticked.
        if (admin)
            dialog->findChild<QCheckBox *>(u"staffFormAdminCheckbox"_s)->click();
        // `setChecked` sets the box even while it is disabled, as it is without the admin flag;
        // `click()` would do nothing then.
        if (sensitiveHr)
            dialog->findChild<QCheckBox *>(u"staffFormSensitiveHrCheckbox"_s)->setChecked(true);
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"staffFormSubmit"_s), Qt::LeftButton);
    }
};

TEST_F(AdminSettingsScreenTest, AnAccountWithoutTheAdminFlagSeesOnlyTheRefusal)
{
    // Set before the page is constructed, so the page finds no admin flag from its first look at
    // the source.
    source.admin = false;
    auto *screen = new AdminSettingsScreen(nullptr, &source);
    scope->setScreen(screen);
    host->show();
    QCoreApplication::processEvents();
    const auto *denied = screen->findChild<QLabel *>(u"adminSettingsAccessDenied"_s);
    ASSERT_NE(denied, nullptr);
    EXPECT_EQ(denied->text(), u"Access Denied. Only an admin can access this page."_s);
    EXPECT_TRUE(screen->sectionTitles().isEmpty());
    // Without a ScreenLoad there is no spinner behind the refusal that could later turn into the
    // sections.
    EXPECT_EQ(screen->findChild<ScreenLoad *>(), nullptr);
    EXPECT_FALSE(screen->ownTitleBar()->isVisible());
}

TEST_F(AdminSettingsScreenTest, OneSpinnerBeforeTheFirstPollThenTheSectionsInOrder)
{
    // Built by hand because `showPage` returns only when the sections are there, which is too late
    // to see the spinner.
    auto *screen = new AdminSettingsScreen(nullptr, &source);
    scope->setScreen(screen);
    host->show();
    // Read before any wait for the server's answer, while the first poll is still open.
    EXPECT_EQ(screen->findChild<ScreenLoad *>()->state(), ScreenLoad::State::loading);
    EXPECT_FALSE(screen->showsSections());
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->showsSections(); }, 10000));

    // Compares the whole list, so a section that is missing, added or moved fails here.
    EXPECT_EQ(screen->sectionTitles(),
              (QStringList{u"Admin Accounts"_s, u"Optional Features"_s, u"Note Types"_s, u"Accounting Integration"_s,
                           u"Records & Retention"_s, u"Data Protection"_s, u"Compliance Thresholds"_s,
                           u"Office Staff Accounts"_s, u"Security (this device)"_s, u"System Maintenance"_s,
                           u"Legal & Account Compliance"_s}));
    // The administrator the organisation was made with, then the fixture's manager, in the server's order.
    EXPECT_EQ(usernames(adminList(screen)), (QStringList{u"admin"_s, managerName()}));
    // Row 1 is the fixture's manager, the second name in the list checked above.
    EXPECT_EQ(adminList(screen)->view()->model()->index(1, 0).data(TileRoles::subtitle).toString(),
              u"Admin \u2022 Manager"_s);
    // Both accounts have the admin flag, so none is left for this list and it shows its notice
    // instead of rows.
    EXPECT_EQ(staffList(screen)->noticeText(), u"No other office staff accounts found."_s);
}

// The WhatsApp delivery log is reached from the page: "Delivery" reads it and shows it.
TEST_F(AdminSettingsScreenTest, DeliveryOpensTheWhatsAppDeliveryLog)
{
    AdminSettingsScreen *screen = showPage();
    auto *delivery = screen->findChild<QPushButton *>(u"whatsappDeliveryButton"_s);
    ASSERT_NE(delivery, nullptr);
    EXPECT_EQ(delivery->text(), u"Delivery"_s);
    delivery->click();
    QDialog *dialog = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        // The cast gives null when no modal widget is open or it is not a dialog, so the lambda
        // tests the pointer before reading the name. The dialog found is kept for the checks
        // below.
        dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        return dialog && dialog->objectName() == u"whatsappDeliveryDialog"_s;
    }));
    QStringList shown;
    for (const QLabel *label : dialog->findChildren<QLabel *>())
        shown << label->text();
    EXPECT_TRUE(shown.contains(u"WhatsApp delivery"_s)) << shown.join(u" | "_s).toStdString();
    // Closed here so that no modal dialog is left open when the fixture takes the window down.
    dialog->findChild<QPushButton *>(u"whatsappDeliveryClose"_s)->click();
}

TEST_F(AdminSettingsScreenTest, AnAddedAccountShowsAtTheNextPollAndSignsIn)
{
    AdminSettingsScreen *screen = showPage();
    addThroughDialog(screen, u"alice"_s, u"Alice-pass-1"_s, false, false);
    // The list is filled from polls and not by the dialog, so the new name appears only after the
    // server has stored the account and a later poll has brought it back.
    ASSERT_TRUE(testsupport::waitUntil([&] { return usernames(staffList(screen)) == QStringList{u"alice"_s}; }, 10000));
    EXPECT_EQ(staffList(screen)->view()->model()->index(0, 0).data(TileRoles::subtitle).toString(), u"Role: Staff"_s);
    // A closed dialog may still exist until its deferred deletion, so visibility is checked and
    // not mere presence.
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->objectName() == u"officeStaffAddDialog"_s && w->isVisible());

    // Signs in through the service and not the page, which proves that the password typed into the
    // dialog is the one the server stored.
    const OfficeStaffLoginResult login = run(makeService()->loginOfficeStaff(m_orgCode, u"alice"_s, u"Alice-pass-1"_s));
    EXPECT_FALSE(login.isAdmin);
    // The password was chosen by somebody else, so the account has to change it after signing in.
    EXPECT_TRUE(login.mustChangePassword);

    // The same name again: the server's words after the prefix, over the dialog, which stays open.
    addThroughDialog(screen, u"alice"_s, u"Other-pass-2"_s, false, false);
    QDialog *dialog = dialogNamed(u"officeStaffAddDialog"_s);
    ASSERT_NE(dialog, nullptr);
    // A refusal puts its bar over the dialog and not over the page, so waiting on
    // `barOver(screen)` would miss it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !barOver(dialog).isEmpty(); }, 10000));
    EXPECT_EQ(barOver(dialog), u"Failed to add staff: An account with the username \"alice\" already exists."_s);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->findChild<QLineEdit *>(u"staffFormUsernameField"_s)->text(), u"alice"_s);
}

TEST_F(AdminSettingsScreenTest, TheAddDialogSendsNothingUntilItIsCompleteAndKeepsAnUntickedAdminsHrFlag)
{
    // `std::nullopt` in place of an account makes this the add form. It needs neither a window nor
    // a server, since `fields()` can be read without showing it.
    OfficeStaffDialog dialog(std::nullopt, {});
    EXPECT_EQ(dialog.fields(), std::nullopt); // no name or password yet
    type(&dialog, u"staffFormUsernameField"_s, u"   "_s);
    type(&dialog, u"staffFormPasswordField"_s, u"  "_s);
    // Blanks pass as typed and are sent trimmed: the server refuses them in its own words.
    ASSERT_TRUE(dialog.fields().has_value());
    // The three blanks typed above come out trimmed to nothing. QString compares an empty and a
    // null string as equal, so QString() matches either.
    EXPECT_EQ(dialog.fields()->username, QString());
    EXPECT_EQ(dialog.fields()->password, QString());
    // The role is judged after trimming, unlike the name and the password. It also has a starting
    // value, since the form above was complete before anything was typed here.
    type(&dialog, u"staffFormRoleField"_s, u"  "_s);
    EXPECT_EQ(dialog.fields(), std::nullopt);
    type(&dialog, u"staffFormRoleField"_s, u"Office"_s);

    auto *admin = dialog.findChild<QCheckBox *>(u"staffFormAdminCheckbox"_s);
    auto *hr = dialog.findChild<QCheckBox *>(u"staffFormSensitiveHrCheckbox"_s);
    auto *hrSubtitle = dialog.findChild<QLabel *>(u"staffFormSensitiveHrSubtitle"_s);
    // The sensitive HR box can be used only while the admin box is ticked, and its subtitle
    // changes along with that.
    EXPECT_FALSE(hr->isEnabled());
    EXPECT_EQ(hrSubtitle->text(), OfficeStaffDialog::sensitiveHrSubtitle(false));
    admin->click();
    // Takes effect only because the click before it has enabled the box; a disabled button ignores
    // `click()`.
    hr->click();
    EXPECT_EQ(hrSubtitle->text(), OfficeStaffDialog::sensitiveHrSubtitle(true));
    admin->click();
    EXPECT_FALSE(hr->isEnabled());
    // Unticking admin disables the box but does not clear it, so the form still sends the flag:
    // `isAdmin` false together with `canViewSensitiveHr` true.
    EXPECT_TRUE(hr->isChecked());
    EXPECT_FALSE(dialog.fields()->isAdmin);
    EXPECT_TRUE(dialog.fields()->canViewSensitiveHr);
}

// "Add" and "Save" say by their state whether the form can be sent: each is usable only while its
// dialog's condition holds (add: a user name and a password as typed, a role not blank; edit: a user name
// and a role not blank, the password may stay empty). The required fields' captions carry the "*".
TEST_F(AdminSettingsScreenTest, AddAndSaveAreUsableOnlyWhileTheFormIsComplete)
{
    // The account that the edit cases open. It is filled in by a lambda called on the spot so that
    // it can be const.
    const OfficeStaffModel existing = [] {
        OfficeStaffModel a;
        a.id = u"acc-1"_s;
        a.username = u"alice"_s;
        a.role = u"Staff"_s;
        return a;
    }();
    const struct
    {
        // Chooses between opening `existing` and starting an empty add form. Two blanks as the
        // user name show the difference: they are usable when adding and refused when editing.
        bool editing;
        // An empty string types nothing, so that field stays as the dialog opened it. The edit
        // cases with an empty password therefore leave the new password blank.
        const char *username, *password, *role;
        bool usable;
    } cases[] = {
        {false, "", "", "Staff", false},         {false, "bob", "", "Staff", false},
        {false, "", "Pass-1", "Staff", false},   {false, "bob", "Pass-1", "  ", false},
        {false, "bob", "Pass-1", "Staff", true}, {false, "  ", " ", "Staff", true},
        {true, "alice", "", "Staff", true},      {true, "  ", "", "Staff", false},
        {true, "alice", "", " ", false},         {true, "alice", "New-pass-2", "Office", true},
    };
    for (const auto &c : cases) {
        // A new dialog for each case, so no text or button state carries over from the case
        // before.
        OfficeStaffDialog dialog(c.editing ? std::optional<OfficeStaffModel>(existing) : std::nullopt, {});
        type(&dialog, u"staffFormUsernameField"_s, QString::fromLatin1(c.username));
        type(&dialog, u"staffFormPasswordField"_s, QString::fromLatin1(c.password));
        type(&dialog, u"staffFormRoleField"_s, QString::fromLatin1(c.role));
        EXPECT_EQ(dialog.findChild<QPushButton *>(u"staffFormSubmit"_s)->isEnabled(), c.usable)
            << (c.editing ? "edit" : "add") << " '" << c.username << "' '" << c.password << "' '" << c.role << "'";
        // The button's state and `fields()` have to agree: a usable button with no fields would
        // submit nothing, and the reverse would lock a complete form.
        EXPECT_EQ(dialog.fields().has_value(), c.usable);
    }
    OfficeStaffDialog add(std::nullopt, {});
    EXPECT_EQ(add.findChild<QLabel *>(u"staffFormUsernameFieldLabel"_s)->text(), u"Username *"_s);
    EXPECT_EQ(add.findChild<QLabel *>(u"staffFormPasswordFieldLabel"_s)->text(), u"Password *"_s);
    EXPECT_EQ(add.findChild<QLabel *>(u"staffFormRoleFieldLabel"_s)->text(), u"Role *"_s);
    OfficeStaffDialog edit(existing, {});
    // No "*" here, because an edit may leave the password empty.
    EXPECT_EQ(edit.findChild<QLabel *>(u"staffFormPasswordFieldLabel"_s)->text(),
              u"New Password (leave blank to keep current)"_s);
}

TEST_F(AdminSettingsScreenTest, EditKeepsTheTitleOfTheAccountAsOpenedAndShowsTheServersRefusals)
{
    AdminSettingsScreen *screen = showPage();
    // Demoting the seeded admin: the title follows the account as opened, not the box.
    pressRowButton(adminList(screen), u"admin"_s, 0);
    // A QPointer, because a successful save closes the dialog and it may be deleted during the
    // wait below; the pointer then becomes null instead of dangling.
    QPointer<QDialog> dialog = dialogNamed(u"officeStaffEditDialog"_s);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel *>(u"officeStaffDialogTitle"_s)->text(), u"Edit Admin Account"_s);
    EXPECT_EQ(dialog->findChild<QLabel *>(u"staffFormPasswordFieldLabel"_s)->text(),
              u"New Password (leave blank to keep current)"_s);
    // The opened account is an admin, so the box starts ticked and this click unticks it.
    dialog->findChild<QCheckBox *>(u"staffFormAdminCheckbox"_s)->click();
    EXPECT_EQ(dialog->findChild<QLabel *>(u"officeStaffDialogTitle"_s)->text(), u"Edit Admin Account"_s);
    type(dialog, u"staffFormRoleField"_s, u"Deputy"_s);
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"staffFormSubmit"_s), Qt::LeftButton);
    // Success is told over the page, since the dialog closes; the refusal further down appears
    // over the dialog. Which of the two carries the bar tells the outcomes apart.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !barOver(screen).isEmpty(); }, 10000));
    EXPECT_TRUE(!dialog || !dialog->isVisible());
    EXPECT_EQ(barOver(screen), u"Account updated successfully."_s);
    EXPECT_EQ(SnackBar::current(screen)->kind(), SnackBar::Kind::success);
    // The bar can come before the next poll, so the move from one list to the other gets a wait of
    // its own.
    ASSERT_TRUE(testsupport::waitUntil([&] { return usernames(staffList(screen)) == QStringList{u"admin"_s}; }, 10000));
    EXPECT_EQ(staffList(screen)->view()->model()->index(0, 0).data(TileRoles::subtitle).toString(), u"Role: Deputy"_s);
    // Read with no further wait, which relies on both lists being refreshed together.
    EXPECT_EQ(usernames(adminList(screen)), QStringList{managerName()});

    // Demoting the only admin left: the server's words after the prefix, over the dialog, which stays.
    pressRowButton(adminList(screen), managerName(), 0);
    dialog = dialogNamed(u"officeStaffEditDialog"_s);
    ASSERT_NE(dialog, nullptr);
    // The first demotion has left the manager as the only admin, so unticking this box asks for
    // the change the server refuses.
    dialog->findChild<QCheckBox *>(u"staffFormAdminCheckbox"_s)->click();
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"staffFormSubmit"_s), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !barOver(dialog).isEmpty(); }, 10000));
    EXPECT_EQ(barOver(dialog), u"Failed to update account: This is the organisation's only admin account. Make "
                               u"another account an admin first."_s);
    EXPECT_TRUE(dialog->isVisible());
    // Closes the dialog without saving, so the sign-in below meets the account as it was.
    dialog->reject();
    // The password was left blank: the old one still signs in.
    EXPECT_NO_THROW(run(makeService()->loginOfficeStaff(m_orgCode, managerName(), managerPassword())));
}

TEST_F(AdminSettingsScreenTest, DeleteAsksFirstAndTheServerRefusesOnesOwnAccount)
{
    // Added before the page opens so that the first poll already brings it. The name becomes
    // "manager2".
    addAccount(managerName() + u"2"_s, u"Second-pass-1"_s, false);
    AdminSettingsScreen *screen = showPage();
    ASSERT_EQ(usernames(staffList(screen)), QStringList{u"manager2"_s});

    pressRowButton(adminList(screen), managerName(), 1);
    QDialog *confirm = dialogNamed(u"confirmDialog"_s);
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->findChild<QLabel *>(u"confirmDialogText"_s)->text(),
              u"Are you sure you want to delete account: manager?"_s);
    QTest::mouseClick(confirm->findChild<QPushButton *>(u"confirmDialogConfirm"_s), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !barOver(screen).isEmpty(); }, 10000));
    // The account exists and the delete was confirmed, so the refusal comes from the server. It
    // shows over the page because the confirmation is already gone.
    EXPECT_EQ(barOver(screen), u"Failed to delete: You cannot delete the account you are signed in with."_s);

    // Cancelled: nothing is deleted.
    pressRowButton(staffList(screen), u"manager2"_s, 1);
    confirm = dialogNamed(u"confirmDialog"_s);
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm->findChild<QPushButton *>(u"confirmDialogCancel"_s), Qt::LeftButton);
    // A cancelled delete gives no event to wait for. 200 ms is about five ticks of the 40 ms poll
    // timer, enough for a wrongly sent delete to show in the list.
    QTest::qWait(200);
    EXPECT_EQ(usernames(staffList(screen)), QStringList{u"manager2"_s});

    pressRowButton(staffList(screen), u"manager2"_s, 1);
    confirm = dialogNamed(u"confirmDialog"_s);
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm->findChild<QPushButton *>(u"confirmDialogConfirm"_s), Qt::LeftButton);
    // "manager2" was the only row, so an empty list means that it is gone.
    ASSERT_TRUE(testsupport::waitUntil([&] { return staffList(screen)->accounts().isEmpty(); }, 10000));
    // Looks in the server's store itself, so a row that had merely vanished from the page would
    // not pass.
    EXPECT_EQ(m_rota->store().staffByUsername(m_orgUid, u"manager2"_s), std::nullopt);
}

TEST_F(AdminSettingsScreenTest, PrintingNamesTheAccountsInItsSubtitleAndIsRefusedWhileOneRuns)
{
    AdminSettingsScreen *screen = showPage();
    auto *print = screen->findChild<QAction *>(u"print-office-accounts"_s);
    ASSERT_NE(print, nullptr);
    EXPECT_EQ(print->toolTip(), u"Print accounts"_s);
    print->trigger();
    // Both conditions are needed: the report is recorded while the print is still running, and the
    // check of the enabled button below holds only once it has finished.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !source.printed.empty() && !screen->isPrinting(); }, 10000));
    const PdfReportRequest &report = source.printed.front();
    EXPECT_EQ(report.title, u"Office Accounts"_s);
    // The count covers both lists, so the two administrators give "2 accounts" and "2 with admin
    // access".
    EXPECT_EQ(report.subtitle, u"2 accounts \u00b7 2 with admin access"_s);
    EXPECT_EQ(report.headers, (QStringList{u"Username"_s, u"Display name"_s, u"Role (label only)"_s, u"Admin access"_s,
                                           u"Sensitive HR"_s, u"Password change pending"_s}));
    ASSERT_EQ(report.sections.size(), 1);
    // One row per account, with administrators and other staff in the same section.
    EXPECT_EQ(report.sections.front().rows.size(), 2);
    EXPECT_TRUE(report.landscape);
    EXPECT_EQ(report.emptyMessage, u"No office accounts."_s);
    // Checks only the shape of the dated file name, so the result does not depend on the day the
    // test runs.
    EXPECT_TRUE(QRegularExpression(u"^office-accounts-\\d{4}-\\d{2}-\\d{2}\\.pdf$"_s)
                    .match(source.printedNames.front())
                    .hasMatch());
    EXPECT_TRUE(print->isEnabled());

    // Three default accounts with the flag set on the first alone give "3 accounts" and 1 admin.
    // `mid(0, 1)` keeps just that first one, which brings out the singular "1 account".
    QList<OfficeStaffModel> accounts(3);
    accounts[0].isAdmin = true;
    EXPECT_EQ(AdminSettingsScreen::accountsSubtitle(accounts), u"3 accounts \u00b7 1 with admin access"_s);
    EXPECT_EQ(AdminSettingsScreen::accountsSubtitle(accounts.mid(0, 1)), u"1 account \u00b7 1 with admin access"_s);
}

TEST_F(AdminSettingsScreenTest, AnUnreachableServerShowsTheFailureRowInBothSectionsAndTheRestWorks)
{
    // Replaces the service before the page is built, so the page's first poll already goes to an
    // address where no server answers.
    RotaApiService::holder().install(std::make_unique<RotaApiService>(u"http://127.0.0.1:9/v1/ostrail"_s));
    // Returns although the poll fails: `showsSections()` becomes true on an error too, and the
    // failure is shown inside the two lists.
    AdminSettingsScreen *screen = showPage();
    for (OfficeStaffAccountList *list : {adminList(screen), staffList(screen)}) {
        // Only the start is compared; what follows the line break is the error's own text, which
        // can differ between systems.
        EXPECT_TRUE(list->noticeText().startsWith(
            u"Couldn't load office staff accounts. Other settings on this page are unaffected.\n"_s))
            << list->noticeText().toStdString();
        EXPECT_TRUE(list->accounts().isEmpty());
    }
    // The same eleven sections as after a successful poll.
    EXPECT_EQ(screen->sectionTitles().size(), 11);
    EXPECT_TRUE(screen->findChild<QPushButton *>(u"addOfficeStaff"_s)->isEnabled());
    screen->findChild<QAction *>(u"print-office-accounts"_s)->trigger();
    // Read at once without waiting: with no accounts loaded the page refuses before it starts any
    // work.
    EXPECT_EQ(barOver(screen), u"Nothing to print - no accounts loaded."_s);
    EXPECT_TRUE(source.printed.empty());
}

TEST_F(AdminSettingsScreenTest, ACompactWindowPutsTheTitleAndTheShellsPrintButtonInTheShellBar)
{
    AdminSettingsScreen *screen = showPage();
    // The fixture's window is 1300 wide, so the page still shows its own bar here.
    EXPECT_TRUE(screen->ownTitleBar()->isVisible());
    // Narrow enough for the compact layout, in which the shell's bar takes over the title and the
    // action.
    host->resize(500, 800);
    // The shell's content follows the resize through events, so each look reads it afresh. The
    // name ending in "-shell" marks a separate action, not the page's own "print-office-accounts".
    ASSERT_TRUE(testsupport::waitUntil([&] {
        const auto &content = controller->content();
        return content.title() == u"Admin Settings"_s && content.actions().size() == 1
               && content.actions().front()->objectName() == u"print-office-accounts-shell"_s;
    }));
    EXPECT_FALSE(screen->ownTitleBar()->isVisible());
    EXPECT_EQ(controller->content().actions().front()->toolTip(), u"Print accounts"_s);
}

TEST_F(AdminSettingsScreenTest, ALinkCardOpensItsPageOverTheLayoutAndBackReturns)
{
    AdminSettingsScreen *screen = showPage();
    auto *card = screen->findChild<QWidget *>(u"adminLinkNoteTypes"_s);
    ASSERT_NE(card, nullptr);
    // The page scrolls and the card may lie below the visible part, so it is brought into view
    // before the click.
    screen->findChild<QScrollArea *>(u"adminSettingsPage"_s)->ensureWidgetVisible(card);
    QTest::mouseClick(card, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return PageOver::current(screen) != nullptr; }));
    PageOver::current(screen)->closePage();
    ASSERT_TRUE(testsupport::waitUntil([&] { return PageOver::current(screen) == nullptr; }));
    // The settings were covered and not rebuilt, so the sections are there again without a new
    // load.
    EXPECT_TRUE(screen->showsSections());
}

// The linked screens bring their own bar: opened from their card each shows its title once, with the way
// back at the start of that bar, and closing it returns to the settings.
TEST_F(AdminSettingsScreenTest, ALinkedScreenShowsItsTitleOnceWithAWayBack)
{
    const struct
    {
        QString title, card;
        // Handed to the page as a factory, so each screen is built when its card opens it.
        std::function<QWidget *()> build;
    } links[] = {
        {u"Accounting Integration"_s, u"adminLinkAccounting"_s, [] { return new AccountingIntegrationScreen(); }},
        {u"Records & Retention"_s, u"adminLinkRetention"_s, [] { return new RetentionScreen(); }},
        {u"Data Protection"_s, u"adminLinkDataProtection"_s, [] { return new DataProtectionScreen(); }},
    };
    AdminSettingsScreen *screen = showPage();
    for (const auto &link : links) {
        // Registered before the click, because the card's page is looked up by its title when it
        // opens. The setting is static and so belongs to the whole process, not to this page.
        AdminSettingsScreen::setLinkedPage(link.title, link.build);
        auto *card = screen->findChild<QWidget *>(link.card);
        ASSERT_NE(card, nullptr) << link.card.toStdString();
        screen->findChild<QScrollArea *>(u"adminSettingsPage"_s)->ensureWidgetVisible(card);
        QTest::mouseClick(card, Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitUntil([&] { return PageOver::current(screen) != nullptr; }));
        PageOver *over = PageOver::current(screen);
        // Visibility is read only after this, so the labels are counted as they stand in the
        // opened page.
        settle();
        int shown = 0;
        // Counts visible labels whose whole text is the title. A second bar added around the
        // screen's own would give 2, and a lost title would give 0.
        for (const QLabel *label : over->findChildren<QLabel *>())
            shown += label->isVisible() && label->text() == link.title ? 1 : 0;
        EXPECT_EQ(shown, 1) << link.title.toStdString();
        auto *back = over->findChild<QToolButton *>(u"pageBackButton"_s);
        ASSERT_NE(back, nullptr) << link.title.toStdString();
        EXPECT_TRUE(back->isVisible());
        back->click();
        ASSERT_TRUE(testsupport::waitUntil([&] { return PageOver::current(screen) == nullptr; }));
        // An empty function takes the entry out again, so pages built by later tests do not
        // inherit it.
        AdminSettingsScreen::setLinkedPage(link.title, {});
    }
    EXPECT_TRUE(screen->showsSections());
}

} // namespace TAVRIN_UNIT
} // namespace
