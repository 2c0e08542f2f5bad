// The screens of the sidebar's SCHEDULING section.
#include "app/ui/screens/availability/shift_availability_list_screen.h"
#include "app/ui/screens/sections/screen_sections.h"

void registerSchedulingScreens()
{
    ShiftAvailabilityListScreen::registerForShiftAvailability();
}
