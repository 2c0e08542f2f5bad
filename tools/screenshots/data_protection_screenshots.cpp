// Writes pictures of the records and retention page with its hold dialog, the data protection page with
// the policy editor, a worker's live-in agreements with the record dialog, and the regulatory updates,
// light and dark, inside the main layout over the real services on the demo organisation
// (screenshot_support.h says how to run it). The first page of each of their prints is written too.
#include "app/models/employee_model.h"
#include "app/services/org_directory/org_directory.h"
#include "app/ui/layout/main_layout.h"
#include "app/ui/layout/page_over.h"
#include "app/ui/screens/admin/admin_settings_screen.h"
#include "app/ui/screens/compliance/data_protection_screen.h"
#include "app/ui/screens/compliance/live_in_agreements_screen.h"
#include "app/ui/screens/compliance/policy_document_editor.h"
#include "app/ui/screens/compliance/regulatory_updates_screen.h"
#include "app/ui/screens/compliance/retention_screen.h"
#include "app/ui/widgets/screen_load.h"
#include "tests/support/run_task.h"
#include "tests/support/wait_until.h"
#include "tools/screenshots/screenshot_support.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// ASSERT macros inside the lambdas return from the lambda they stand in, not from the test, so a
// failed wait drops the sizes left in that theme's pass. The staff are fetched once up front, and
// the check that the list isn't empty is what lets staff.first() be used in every pass further
// down.
TEST(DataProtectionScreenshots, WritesPicturesWhenAsked)
{
    if (!screenshots::DemoSession::wanted())
        GTEST_SKIP() << screenshots::DemoSession::skipReason();
    const screenshots::DemoSession &demo = screenshots::DemoSession::shared();
    ASSERT_TRUE(demo.error().isEmpty()) << demo.error().toStdString();
    const QList<EmployeeModel> staff = testsupport::runTask(OrgDirectory::instance().fetchEmployees());
    ASSERT_FALSE(staff.isEmpty());

    // Each page's print as its Print action hands it to the printer, once (a print has no theme).
    const auto shootPrint = [](QAction *print, const QString &name) {
        // The catcher is built before the action is triggered, so it is already in place when the
        // print starts. A print that doesn't arrive is recorded with EXPECT, which names it and
        // lets the pictures go on.
        screenshots::PrintCatcher printed;
        print->trigger();
        EXPECT_TRUE(printed.waitForPrint()) << name.toStdString();
        printed.savePrint(name);
    };
    screenshots::forEachTheme([&](bool dark, const QString &suffix) {
        // The stem goes between the picture's name and the theme suffix, so the retention page is
        // saved as "retention", "retention_large" and "retention_compact". The width doubles as
        // the key for the extras: only the 1280 pass takes dialogs, scrolled views and prints.
        for (const auto &[width, height, stem] : {std::tuple{1280, 720, QString()}, std::tuple{1600, 1000, u"_large"_s},
                                                  std::tuple{420, 860, u"_compact"_s}}) {
            MainLayout layout;
            layout.setGeometry(0, 0, width, height);
            layout.show();
            layout.navigateTo(AppScreen::adminSettings);
            auto *admin = screenshots::waitForChild<AdminSettingsScreen>(layout);
            ASSERT_NE(admin, nullptr);
            screenshots::settle(500);

            // The order of the links matters. Retention is opened first and data protection
            // second, so the pictures below are taken in reverse: data protection, close it, then
            // retention.
            for (const QString &link : {u"adminLinkRetention"_s, u"adminLinkDataProtection"_s}) {
                QWidget *card = admin->findChild<QWidget *>(link);
                ASSERT_NE(card, nullptr) << link.toStdString();
                QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
                screenshots::settle(300);
            }
            auto *retention = screenshots::waitForChild<RetentionScreen>(layout);
            auto *dp = screenshots::waitForChild<DataProtectionScreen>(layout);
            ASSERT_NE(retention, nullptr);
            ASSERT_NE(dp, nullptr);
            // Any state except loading ends this wait, not just content. Retention has a wait of
            // its own further down, once the page opened after it has been closed.
            ASSERT_TRUE(
                testsupport::waitUntil([&] { return dp->screenLoad()->state() != ScreenLoad::State::loading; }, 15000));
            screenshots::settle(600);
            screenshots::save(layout, u"data_protection"_s + stem, suffix);
            if (width == 1280) {
                // A column that isn't found only leaves out this picture, while the pages
                // themselves are asserted.
                if (auto *scroll = dp->findChild<QScrollArea *>(u"dataProtectionColumn"_s)) {
                    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
                    screenshots::settle(300);
                    screenshots::save(layout, u"data_protection_end"_s, suffix);
                }
                if (!dark)
                    shootPrint(dp->printAction(), u"data_protection_print"_s);
                // The button is optional, so the editor's picture is skipped when the page doesn't
                // have one. Once it has been clicked, the editor must appear and finish loading
                // within 15 seconds.
                if (auto *review = dp->findChild<QPushButton *>(u"dpReviewAndAdopt"_s)) {
                    review->click();
                    auto *editor = screenshots::waitForChild<PolicyDocumentEditor>(layout);
                    ASSERT_NE(editor, nullptr);
                    ASSERT_TRUE(testsupport::waitUntil([&] { return !editor->isLoading(); }, 15000));
                    screenshots::settle(500);
                    screenshots::save(layout, u"policy_document_editor"_s, suffix);
                    // The editor is closed before the data protection page it was opened from, so
                    // pages come off in the reverse of the order they went on.
                    PageOver::closeContaining(editor);
                    screenshots::settle(300);
                }
            }
            PageOver::closeContaining(dp);
            screenshots::settle(300);
            ASSERT_TRUE(testsupport::waitUntil(
                [&] { return retention->screenLoad()->state() != ScreenLoad::State::loading; }, 15000));
            screenshots::settle(400);
            screenshots::save(layout, u"retention"_s + stem, suffix);
            if (width == 1280) {
                if (!dark)
                    shootPrint(retention->printAction(), u"retention_print"_s);
                // The dialog is pictured and then closed without being confirmed, and that has to
                // happen before the page that opened it is closed.
                if (auto *toggle = retention->findChild<QPushButton *>(u"orgHoldToggle"_s)) {
                    toggle->click();
                    screenshots::settle(500);
                    screenshots::saveWithDialogs(layout, u"retention_hold_dialog"_s, suffix);
                    screenshots::closeDialogs();
                }
            }
            PageOver::closeContaining(retention);
            screenshots::settle(200);

            // A worker's live-in agreements, as the employees screen opens them.
            auto *liveIn = new LiveInAgreementsScreen(staff.first().id(), staff.first().name());
            // Both earlier pages are closed by now, so the admin screen is free to act as the base
            // for this one.
            PageOver::open(admin, liveIn, u"Live-in agreements"_s);
            ASSERT_TRUE(testsupport::waitUntil([&] { return !liveIn->isLoading(); }, 15000));
            screenshots::settle(400);
            screenshots::save(layout, u"live_in_agreements"_s + stem, suffix);
            if (width == 1280) {
                if (!dark)
                    shootPrint(liveIn->printAction(), u"live_in_agreements_print"_s);
                liveIn->addButton()->click();
                screenshots::settle(500);
                screenshots::saveWithDialogs(layout, u"live_in_agreement_dialog"_s, suffix);
                screenshots::closeDialogs();
            }
            PageOver::closeContaining(liveIn);
            screenshots::settle(200);

            // Navigation comes after the last page over the admin screen has been closed, and the
            // admin pointer is not used again in this pass.
            layout.navigateTo(AppScreen::regulatoryUpdates);
            auto *updates = screenshots::waitForChild<RegulatoryUpdatesScreen>(layout);
            ASSERT_NE(updates, nullptr);
            screenshots::settle(500);
            screenshots::save(layout, u"regulatory_updates"_s + stem, suffix);
            // Three sizes in two themes make six passes, and this condition holds in just one of
            // them, so the print is written once.
            if (width == 1280 && !dark)
                shootPrint(updates->printAction(), u"regulatory_updates_print"_s);
        }
    });
}

} // namespace TAVRIN_UNIT
} // namespace
