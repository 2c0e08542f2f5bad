// The screens of the sidebar's MANAGEMENT section.
#include "app/ui/screens/sections/screen_sections.h"

void registerManagementScreens()
{
    // None built yet: every destination of the section shows the "not available yet" page.
}
