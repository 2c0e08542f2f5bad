// Writes pictures of the leave screens and dialogs, light and dark, on the demo organisation
// (screenshot_support.h says how to run it), with a few requests, dual holiday pay, a saved holiday-pay
// calculation and a statutory record added through the rota server first (the conflict dialog falls back
// to a scripted answer when no pending request of the demo rota collides with a published shift).
#include "app/ui/layout/main_layout.h"
#include "tools/screenshots/demo_tours.h"
#include "tools/screenshots/screenshot_support.h"

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

TEST(LeaveScreenshots, WritesPicturesWhenAsked)
{
    if (!screenshots::DemoSession::wanted())
        GTEST_SKIP() << screenshots::DemoSession::skipReason();
    const screenshots::DemoSession &demo = screenshots::DemoSession::shared();
    ASSERT_TRUE(demo.error().isEmpty()) << demo.error().toStdString();
    const std::optional<EmployeeModel> who = screenshots::leaveTourPerson();
    ASSERT_TRUE(who.has_value());
    screenshots::forEachTheme([&](bool, const QString &suffix) {
        MainLayout layout;
        layout.setGeometry(0, 0, 1280, 720);
        layout.show();
        screenshots::leaveTour(layout, *who, screenshots::pictureVisit(suffix));
    });
}

} // namespace TAVRIN_UNIT
} // namespace
