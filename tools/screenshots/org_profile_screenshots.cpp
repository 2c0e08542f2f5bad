// Writes pictures of the organisation profile (wide, scrolled to the pay and notification settings, and
// compact) and its Add Director dialog, light and dark, inside the main layout and over the real services,
// on the demo organisation (screenshot_support.h says how to run it).
#include "app/ui/layout/main_layout.h"
#include "app/ui/screens/admin/profile/organization_profile_screen.h"
#include "tests/support/wait_until.h"
#include "tools/screenshots/screenshot_support.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Opens the profile screen in a live MainLayout and photographs it step by step for each theme.
// The helper navigates, waits for the screen and then for its form, and hands back a pointer that
// the layout's widget tree owns, or null. The test uses one layout for the wide run, where every
// step builds on the last: scroll down, open the dialog, fill it in, scroll to the end. A second,
// narrow layout then needs only the opening step.
OrganizationProfileScreen *orgProfileShotsOpen(MainLayout &layout)
{
    layout.navigateTo(AppScreen::orgProfile);
    auto *screen = screenshots::waitForChild<OrganizationProfileScreen>(layout);
    // The null test comes first so that the lambda never dereferences a missing screen. A form
    // that is not shown within ten seconds gives the same null result as a screen that never
    // appeared.
    if (!screen || !testsupport::waitUntil([&] { return screen->isFormShown(); }, 10000))
        return nullptr;
    screenshots::settle(1000);
    return screen;
}

TEST(OrgProfileScreenshots, WritesPicturesWhenAsked)
{
    if (!screenshots::DemoSession::wanted())
        GTEST_SKIP() << screenshots::DemoSession::skipReason();
    const screenshots::DemoSession &demo = screenshots::DemoSession::shared();
    ASSERT_TRUE(demo.error().isEmpty()) << demo.error().toStdString();
    const QString dir = screenshots::outputDir();

    // An ASSERT that fails in here returns from the lambda for that theme, not from the test body.
    screenshots::forEachTheme([&](bool, const QString &suffix) {
        {
            // The inner block destroys the wide layout before the compact one is built.
            MainLayout layout;
            layout.setGeometry(0, 0, 1280, 720);
            layout.show();
            OrganizationProfileScreen *screen = orgProfileShotsOpen(layout);
            ASSERT_NE(screen, nullptr);
            layout.grab().save(dir + u"/org_profile"_s + suffix);

            auto *scroll = screen->findChild<QScrollArea *>(u"orgProfileScroll"_s);
            ASSERT_NE(scroll, nullptr);
            // Multiplying before dividing keeps the integer arithmetic useful: a maximum of 1500
            // gives 900, whereas 6 / 10 on its own would be 0.
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() * 6 / 10);
            screenshots::settle(300);
            layout.grab().save(dir + u"/org_profile_leave_pay"_s + suffix);
            screen->addDirector();
            // Declared outside the lambda so that the pointer found while polling is still there
            // for the typing and clicking below.
            QDialog *dialog = nullptr;
            ASSERT_TRUE(testsupport::waitUntil([&] {
                dialog = layout.window()->findChild<QDialog *>(u"addDirectorDialog"_s);
                return dialog && dialog->isVisible();
            }));
            screenshots::settle(400);
            screenshots::saveWithDialogs(layout, u"org_profile_add_director"_s, suffix);
            QTest::keyClicks(dialog->findChild<QLineEdit *>(u"directorName"_s), u"Margaret Oduya"_s);
            QTest::keyClicks(dialog->findChild<QLineEdit *>(u"directorRole"_s), u"Registered Manager"_s);
            QTest::mouseClick(dialog->findChild<QPushButton *>(u"directorAdd"_s), Qt::LeftButton);
            screenshots::settle(400);
            // The maximum is read again because a form with one more director in it can be taller
            // than when it was first scrolled.
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            screenshots::settle(300);
            layout.grab().save(dir + u"/org_profile_directors"_s + suffix);
        }
        MainLayout compact;
        compact.setGeometry(0, 0, 560, 900);
        compact.show();
        ASSERT_NE(orgProfileShotsOpen(compact), nullptr);
        compact.grab().save(dir + u"/org_profile_compact"_s + suffix);
    });
}

} // namespace TAVRIN_UNIT
} // namespace
