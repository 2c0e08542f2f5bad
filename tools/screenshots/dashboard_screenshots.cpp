// Writes pictures of the dashboard, light and dark, expanded and compact, inside the main layout and over
// the real services, on the demo organisation (screenshot_support.h says how to run it).
#include "app/ui/layout/main_layout.h"
#include "app/ui/screens/overview/dashboard_screen.h"
#include "app/ui/screens/overview/dashboard_widgets.h"
#include "app/ui/widgets/screen_load.h"
#include "tools/screenshots/screenshot_support.h"
#include "tests/support/wait_until.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

TEST(DashboardScreenshots, WritesPicturesWhenAsked)
{
    if (!screenshots::DemoSession::wanted())
        GTEST_SKIP() << screenshots::DemoSession::skipReason();
    const screenshots::DemoSession &demo = screenshots::DemoSession::shared();
    ASSERT_TRUE(demo.error().isEmpty()) << demo.error().toStdString();

    screenshots::forEachTheme([&](bool, const QString &suffix) {
        for (const bool compact : {false, true}) {
            MainLayout layout;
            layout.setGeometry(0, 0, compact ? 420 : 1280, compact ? 1000 : 720);
            layout.show();
            layout.navigateTo(AppScreen::dashboard);
            DashboardScreen *dashboard = screenshots::waitForChild<DashboardScreen>(layout);
            ASSERT_NE(dashboard, nullptr);
            ASSERT_TRUE(testsupport::waitUntil(
                [&] {
                    return dashboard->screenLoad()->state() == ScreenLoad::State::content
                           && dashboard->unfilledCard()->state() != DashboardCard::State::busy;
                },
                15000));
            screenshots::settle(800);
            layout.grab().save(screenshots::outputDir() + (compact ? u"/dashboard_compact"_s : u"/dashboard"_s)
                               + suffix);
            if (!compact) {
                // The lower cards: the column scrolled to its end.
                dashboard->column()->verticalScrollBar()->setValue(dashboard->column()->verticalScrollBar()->maximum());
                screenshots::settle(300);
                layout.grab().save(screenshots::outputDir() + u"/dashboard_lower"_s + suffix);
            }
        }
    });
}

} // namespace TAVRIN_UNIT
} // namespace
