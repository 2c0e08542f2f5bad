// Writes pictures of the shell, light and dark, on the demo organisation (screenshot_support.h says how to
// run it): the main layout wide, with the error bar, as a rail on a medium window and with its drawer open on
// a narrow one, then the organisation sign-in, the staff sign-in (also with the owner's first-login card)
// and the change-password screens.
#include "app/ui/layout/main_layout.h"
#include "app/ui/layout/shell_app_bar.h"
#include "app/ui/screens/auth/auth_gateway.h"
#include "app/ui/screens/auth/change_password_screen.h"
#include "app/ui/screens/auth/login_screen.h"
#include "app/ui/screens/auth/staff_login_screen.h"
#include "app/ui/widgets/screen_size.h"
#include "app/ui/widgets/snack_bar.h"
#include "tests/support/wait_until.h"
#include "tools/screenshots/screenshot_support.h"

#include <QTest>

#include <qcoro/qcorotask.h>

#include <stdexcept>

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

/// The owner's first sign-in: the seeded administrator's credentials are still on record (the demo's
/// owner changed that password long ago, so the card is shown from a gateway of our own).
class ShellShotsFirstLogin final : public AuthGateway
{
public:
    QCoro::Task<OfficeStaffLoginResult> loginOfficeStaff(QString, QString, QString) override
    {
        throw std::runtime_error("not signed in from a picture");
        co_return OfficeStaffLoginResult{};
    }
    QCoro::Task<std::optional<FirstLoginCredentials>> fetchBootstrapCredentials() override
    {
        co_return std::optional<FirstLoginCredentials>(
            FirstLoginCredentials{u"admin"_s, u"Vq7-pL2x-9KdT"_s, u"U2F373"_s});
    }
    QCoro::Task<void> changeOwnPassword(QString, QString) override { co_return; }
};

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
        layout.resize(420, 720);
        ASSERT_TRUE(testsupport::waitUntil([&] { return layout.frame() == ScreenSize::compact; }));
        layout.openDrawer();
        ASSERT_TRUE(testsupport::waitUntil([&] { return layout.isDrawerOpen(); }));
        screenshots::settle(500);
        screenshots::save(layout, u"main_layout_drawer"_s, suffix);
        layout.closeDrawer();

        LoginScreen login;
        shellShow(login);
        screenshots::settle(1500); // the card's 1.2 s entrance
        screenshots::save(login, u"login"_s, suffix);

        StaffLoginScreen staff;
        shellShow(staff);
        screenshots::save(staff, u"staff_login"_s, suffix);
        AuthGateway::install(std::make_unique<ShellShotsFirstLogin>());
        {
            StaffLoginScreen first;
            shellShow(first);
            EXPECT_TRUE(testsupport::waitUntil(
                [&] { return first.findChild<QWidget *>(u"staffLoginBootstrapCard"_s) != nullptr; }));
            screenshots::save(first, u"staff_login_first_login"_s, suffix);
        }
        AuthGateway::install(nullptr);
        ChangePasswordScreen change;
        shellShow(change);
        screenshots::save(change, u"change_password"_s, suffix);
    });
}

} // namespace TAVRIN_UNIT
} // namespace
