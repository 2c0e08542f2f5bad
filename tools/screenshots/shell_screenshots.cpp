// Writes pictures of the shell, light and dark, on the demo organisation (screenshot_support.h says how to
// run it): the main layout wide, with the error bar and as a rail on a medium window, then the staff
// sign-in and the change-password screens.
#include "app/ui/layout/main_layout.h"
#include "app/ui/layout/shell_app_bar.h"
#include "app/ui/screens/auth/change_password_screen.h"
#include "app/ui/screens/auth/staff_login_screen.h"
#include "app/ui/widgets/screen_size.h"
#include "app/ui/widgets/snack_bar.h"
#include "tests/support/wait_until.h"
#include "tools/screenshots/screenshot_support.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

void shellShow(QWidget &widget)
{
    widget.resize(1280, 720);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    QCoreApplication::processEvents(); // the frame's queued app-bar content
}

TEST(ShellScreenshots, WritesDemoPicturesWhenAsked)
{
    if (!screenshots::DemoSession::wanted())
        GTEST_SKIP() << screenshots::DemoSession::skipReason();
    const screenshots::DemoSession &demo = screenshots::DemoSession::shared();
    ASSERT_TRUE(demo.error().isEmpty()) << demo.error().toStdString();

    screenshots::forEachTheme([](bool, const QString &suffix) {
        MainLayout layout;
        shellShow(layout);
        screenshots::save(layout, u"main_layout"_s, suffix);
        SnackBar::show(&layout, u"Could not save the rota. Please try again."_s, SnackBar::Kind::error);
        screenshots::save(layout, u"main_layout_error_bar"_s, suffix);
        delete SnackBar::current(&layout);
        layout.resize(720, 720);
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return layout.frame() == ScreenSize::medium && layout.appBar()->isVisible(); }));
        screenshots::save(layout, u"main_layout_rail"_s, suffix);

        StaffLoginScreen staff;
        shellShow(staff);
        screenshots::save(staff, u"staff_login"_s, suffix);
        ChangePasswordScreen change;
        shellShow(change);
        screenshots::save(change, u"change_password"_s, suffix);
    });
}

} // namespace TAVRIN_UNIT
} // namespace
