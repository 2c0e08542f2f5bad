// The screens of destinations outside the sidebar's sections.
#include "app/ui/screens/sections/screen_sections.h"

#include "app/ui/screens/notifications/notification_centre_screen.h"

void registerOutsideSectionScreens()
{
    NotificationCentreScreen::registerForNotifications();
}
