// Start-up's one registration call gives every built screen its destination.
#include "app/ui/layout/screen_registry.h"
#include "app/ui/screens/sections/screen_sections.h"

#include <gmock/gmock.h>

namespace {
namespace TAVRIN_UNIT {

TEST(ScreenSections, RegisterAllGivesTheBuiltScreensTheirDestinations)
{
    ASSERT_FALSE(ScreenRegistry::hasScreen(AppScreen::notifications));
    registerAllScreens();
    EXPECT_TRUE(ScreenRegistry::hasScreen(AppScreen::notifications));
    EXPECT_TRUE(ScreenRegistry::hasScreen(AppScreen::adminSettings));
    EXPECT_TRUE(ScreenRegistry::hasScreen(AppScreen::dashboard));
    EXPECT_TRUE(ScreenRegistry::hasScreen(AppScreen::rota));
    EXPECT_TRUE(ScreenRegistry::hasScreen(AppScreen::orgProfile));
    ScreenRegistry::unregisterScreen(AppScreen::notifications);
    ScreenRegistry::unregisterScreen(AppScreen::rota);
    ScreenRegistry::unregisterScreen(AppScreen::adminSettings);
    // The layouts of later tests open on the dashboard, which would read the real services.
    ScreenRegistry::unregisterScreen(AppScreen::dashboard);
    // So would the request queues, the leave calendar and the organisation profile, which load as soon as
    // they are built.
    for (const AppScreen screen :
         {AppScreen::profileRequests, AppScreen::swaps, AppScreen::teamLeaveCalendar, AppScreen::orgProfile})
        ScreenRegistry::unregisterScreen(screen);
}

} // namespace TAVRIN_UNIT
} // namespace
