// The screens of the sidebar's SCHEDULING section.
#include "app/ui/screens/availability/shift_availability_list_screen.h"
#include "app/ui/screens/sections/screen_sections.h"

#include "app/ui/screens/rota/rota_publish_extension.h"
#include "app/ui/screens/rota/rota_screen.h"

void registerSchedulingScreens()
{
    RotaScreen::registerForRota();
    RotaPublishExtension::install();
    ShiftAvailabilityListScreen::registerForShiftAvailability();
}
