/*
 * Calls the six registration functions in turn, sidebar sections first, outside destinations last.
 */
#include "app/ui/screens/sections/screen_sections.h"

void registerAllScreens()
{
    registerOverviewScreens();
    registerSchedulingScreens();
    registerPeopleScreens();
    registerManagementScreens();
    registerSystemScreens();
    registerOutsideSectionScreens();
}
