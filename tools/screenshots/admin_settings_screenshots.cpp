// Writes pictures of the admin settings page (wide at the top and at its data tools, and compact) and its
// dialogs (adding an office-staff account, the health report, the clean-up and deletion confirmations, the
// deletion's password and, over scripted calls that touch nothing, a deletion stopped at a failed step),
// light and dark, inside the main layout and over the real services, on the demo organisation
// (screenshot_support.h says how to run it). Nothing of the demo organisation is deleted or cleaned.
#include "app/ui/layout/main_layout.h"
#include "app/ui/screens/admin/admin_settings_screen.h"
#include "tests/support/wait_until.h"
#include "tools/screenshots/demo_tours.h"
#include "tools/screenshots/screenshot_support.h"

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

AdminSettingsScreen *adminShotsOpen(MainLayout &layout)
{
    layout.navigateTo(AppScreen::adminSettings);
    auto *screen = screenshots::waitForChild<AdminSettingsScreen>(layout);
    if (!screen || !testsupport::waitUntil([&] { return screen->showsSections(); }, 10000))
        return nullptr;
    screenshots::settle(1500);
    return screen;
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
            layout.setGeometry(0, 0, 1280, 720);
            layout.show();
            screenshots::adminSettingsTour(layout, screenshots::pictureVisit(suffix));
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
