// The screens of the sidebar's OVERVIEW section.
#include "app/ui/screens/sections/screen_sections.h"

void registerOverviewScreens()
{
    // None built yet: every destination of the section shows the "not available yet" page.
}
