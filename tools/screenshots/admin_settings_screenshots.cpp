// Writes pictures of the admin settings page (wide at the top and at its data tools, and compact) and its
// dialogs (adding an office-staff account, the health report, the clean-up and deletion confirmations, the
// deletion's password and, over scripted calls that touch nothing, a deletion stopped at a failed step),
// light and dark, inside the main layout and over the real services, on the demo organisation
// (screenshot_support.h says how to run it). Nothing of the demo organisation is deleted or cleaned.
#include "app/services/org_admin/organisation_deletion.h"
#include "app/ui/dialogs/typed_confirmation_dialog.h"
#include "app/ui/layout/main_layout.h"
#include "app/ui/screens/admin/admin_settings_screen.h"
#include "app/ui/screens/admin/data_tools_cards.h"
#include "tests/support/wait_until.h"
#include "tools/screenshots/screenshot_support.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gmock/gmock.h>
#include <qcoro/qcorotask.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

/// Calls that change nothing; the rota server step fails as an unreachable server would.
class AdminShotsScriptedCalls final : public OrganisationDeletionCalls
{
public:
    QCoro::Task<void> reauthenticate(QString) override { co_return; }
    QCoro::Task<std::optional<QString>> findServerOrganisation() override { co_return u"demo"_s; }
    QCoro::Task<bool> organisationOnLegalHold() override { co_return false; }
    QCoro::Task<QStringList> deleteDocuments() override
    {
        co_return QStringList{u"organization_logos/demo/logo_1718000000.jpg"_s};
    }
    QCoro::Task<void> deleteServerOrganisation(QString) override
    {
        throw std::runtime_error("Could not reach the rota server. Check the connection and try again.");
        co_return;
    }
    QCoro::Task<void> signOut() override { co_return; }
    QCoro::Task<void> deleteSignInAccount(QString) override { co_return; }
    QCoro::Task<void> endSession() override { co_return; }
};

AdminSettingsScreen *adminShotsOpen(MainLayout &layout)
{
    layout.navigateTo(AppScreen::adminSettings);
    auto *screen = screenshots::waitForChild<AdminSettingsScreen>(layout);
    if (!screen || !testsupport::waitUntil([&] { return screen->showsSections(); }, 10000))
        return nullptr;
    screenshots::settle(1500);
    return screen;
}

template<typename D = QDialog>
D *adminShotsDialog(const QString &name)
{
    D *found = nullptr;
    (void)testsupport::waitUntil([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<D *>(w); d && d->objectName() == name && d->isVisible())
                found = d;
        return found != nullptr;
    });
    return found;
}

void adminShotsPress(QWidget *root, const QString &name)
{
    auto *target = root->findChild<QWidget *>(name);
    ASSERT_NE(target, nullptr) << name.toStdString();
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Return);
}

TEST(AdminSettingsScreenshots, WritesPicturesWhenAsked)
{
    if (!screenshots::DemoSession::wanted())
        GTEST_SKIP() << screenshots::DemoSession::skipReason();
    const screenshots::DemoSession &demo = screenshots::DemoSession::shared();
    ASSERT_TRUE(demo.error().isEmpty()) << demo.error().toStdString();
    const QString dir = screenshots::outputDir();

    screenshots::forEachTheme([&](bool, const QString &suffix) {
        {
            MainLayout layout;
            layout.setGeometry(0, 0, 1400, 900);
            layout.show();
            AdminSettingsScreen *screen = adminShotsOpen(layout);
            ASSERT_NE(screen, nullptr);
            layout.grab().save(dir + u"/admin_settings"_s + suffix);

            QTest::mouseClick(screen->findChild<QPushButton *>(u"addOfficeStaff"_s), Qt::LeftButton);
            QDialog *add = adminShotsDialog(u"officeStaffAddDialog"_s);
            ASSERT_NE(add, nullptr);
            screenshots::settle(400);
            screenshots::saveWithDialogs(layout, u"admin_settings_add_staff"_s, suffix);
            add->reject();
            screenshots::settle(300);

            auto *scroll = screen->findChild<QScrollArea *>(u"adminSettingsPage"_s);
            ASSERT_NE(scroll, nullptr);
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            screenshots::settle(400);
            layout.grab().save(dir + u"/admin_settings_data_tools"_s + suffix);

            adminShotsPress(screen, u"adminVerifyDataHealth"_s);
            QDialog *report = adminShotsDialog(u"dataVerificationReport"_s);
            ASSERT_NE(report, nullptr);
            screenshots::settle(400);
            screenshots::saveWithDialogs(layout, u"admin_settings_health_report"_s, suffix);
            report->accept();
            screenshots::settle(300);

            adminShotsPress(screen, u"adminCleanupLegacyData"_s);
            auto *cleanup = adminShotsDialog<TypedConfirmationDialog>(u"typedConfirmationDialog"_s);
            ASSERT_NE(cleanup, nullptr);
            screenshots::settle(400);
            screenshots::saveWithDialogs(layout, u"admin_settings_cleanup_confirm"_s, suffix);
            cleanup->reject();
            screenshots::settle(300);

            adminShotsPress(screen, u"adminDeleteAccount"_s);
            auto *confirm = adminShotsDialog<TypedConfirmationDialog>(u"typedConfirmationDialog"_s);
            ASSERT_NE(confirm, nullptr);
            const QString phrase = confirm->findChild<QLabel *>(u"typedConfirmationRequired"_s)->text();
            QTest::keyClicks(confirm->field(), phrase.left(phrase.size() / 2));
            screenshots::settle(400);
            screenshots::saveWithDialogs(layout, u"admin_settings_delete_confirm"_s, suffix);
            QTest::keyClicks(confirm->field(), phrase.mid(phrase.size() / 2));
            QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
            auto *password = adminShotsDialog<OrganisationDeletionDialog>(u"organisationDeletionDialog"_s);
            ASSERT_NE(password, nullptr);
            screenshots::settle(400);
            screenshots::saveWithDialogs(layout, u"admin_settings_delete_account"_s, suffix);
            password->reject();
            screenshots::settle(300);

            // The same dialog over calls that touch nothing, stopped where the rota server could not be reached.
            AdminShotsScriptedCalls calls;
            auto *stopped =
                new OrganisationDeletionDialog(std::make_shared<OrganisationDeletion>(&calls), layout.window());
            stopped->setAttribute(Qt::WA_DeleteOnClose);
            stopped->open();
            QTest::keyClicks(stopped->findChild<QLineEdit *>(u"organisationDeletionPassword"_s), u"password"_s);
            QTest::mouseClick(stopped->findChild<QPushButton *>(u"organisationDeletionConfirm"_s), Qt::LeftButton);
            ASSERT_TRUE(testsupport::waitUntil([&] { return !stopped->isBusy(); }));
            screenshots::settle(600);
            screenshots::saveWithDialogs(layout, u"admin_settings_delete_failed_step"_s, suffix);
            stopped->close();
            screenshots::settle(300);
        }
        MainLayout compact;
        compact.setGeometry(0, 0, 560, 900);
        compact.show();
        ASSERT_NE(adminShotsOpen(compact), nullptr);
        compact.grab().save(dir + u"/admin_settings_compact"_s + suffix);
    });
}

} // namespace TAVRIN_UNIT
} // namespace
