// The screens of the sidebar's PEOPLE section.
#include "app/ui/screens/sections/screen_sections.h"

void registerPeopleScreens()
{
    // None built yet: every destination of the section shows the "not available yet" page.
}
