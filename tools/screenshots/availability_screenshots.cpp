// Writes pictures of the availability list, a staff member's grid (wide and narrow), the copy forward
// question, the company lock, the overview and the request dialog, light and dark, inside the main layout
// and over the real services, on the demo organisation (screenshot_support.h says how to run it).
#include "app/ui/layout/main_layout.h"
#include "tools/screenshots/demo_tours.h"
#include "tools/screenshots/screenshot_support.h"

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

TEST(AvailabilityScreenshots, WritesPicturesWhenAsked)
{
    if (!screenshots::DemoSession::wanted())
        GTEST_SKIP() << screenshots::DemoSession::skipReason();
    const screenshots::DemoSession &demo = screenshots::DemoSession::shared();
    ASSERT_TRUE(demo.error().isEmpty()) << demo.error().toStdString();

    screenshots::forEachTheme([&](bool, const QString &suffix) {
        MainLayout layout;
        layout.setGeometry(0, 0, 1280, 720);
        layout.show();
        screenshots::availabilityTour(layout, screenshots::pictureVisit(suffix));
    });
}

} // namespace TAVRIN_UNIT
} // namespace
