// The screens of the sidebar's OVERVIEW section.
#include "app/ui/screens/sections/screen_sections.h"

#include "app/ui/screens/overview/dashboard_screen.h"

void registerOverviewScreens()
{
    DashboardScreen::registerForDashboard();
}
