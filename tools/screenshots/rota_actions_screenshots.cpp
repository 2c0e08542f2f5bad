// Writes pictures of the rota's slot actions and side panels, the priorities and the custom rota view, light
// and dark, inside the main layout on the demo organisation (screenshot_support.h says how to run it): the
// planner with its staff sidebar and the conflict panel open, the candidate picker of a filled slot, the
// priority settings and the custom rota view.
#include "app/ui/layout/main_layout.h"
#include "tools/screenshots/demo_tours.h"
#include "tools/screenshots/screenshot_support.h"

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

TEST(RotaActionsScreenshots, WritesDemoPicturesWhenAsked)
{
    if (!screenshots::DemoSession::wanted())
        GTEST_SKIP() << screenshots::DemoSession::skipReason();
    const screenshots::DemoSession &demo = screenshots::DemoSession::shared();
    ASSERT_TRUE(demo.error().isEmpty()) << demo.error().toStdString();

    screenshots::forEachTheme([&](bool, const QString &suffix) {
        MainLayout layout;
        layout.setGeometry(0, 0, 1280, 720);
        layout.show();
        screenshots::rotaActionsTour(layout, screenshots::pictureVisit(suffix));
    });
}

} // namespace TAVRIN_UNIT
} // namespace
