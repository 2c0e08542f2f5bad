// The screens of the sidebar's SYSTEM section.
#include "app/ui/screens/sections/screen_sections.h"

#include "app/ui/screens/admin/app_lock_settings_host_screen.h"

void registerSystemScreens()
{
    AppLockSettingsHostScreen::registerForAdminSettings();
}
