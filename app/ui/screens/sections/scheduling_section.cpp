// The screens of the sidebar's SCHEDULING section.
#include "app/ui/screens/sections/screen_sections.h"

void registerSchedulingScreens()
{
    // None built yet: every destination of the section shows the "not available yet" page.
}
