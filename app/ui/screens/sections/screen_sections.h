// Which screen each destination opens, one registration function per sidebar section (and one for the
// destinations outside the sidebar). A new screen adds one line to its section's function, in that
// section's own file here; start-up calls registerAllScreens() once.
//
//     // management_section.cpp
//     void registerManagementScreens()
//     {
//         HolidaysScreen::registerForHolidays();       // each screen's own ScreenRegistry::registerScreen
//         ChecklistsScreen::registerForChecklists();
//     }
//
// A destination left out gets the "not available yet" page.
#pragma once

void registerOverviewScreens();
void registerSchedulingScreens();
void registerPeopleScreens();
void registerManagementScreens();
void registerSystemScreens();
/// The destinations outside the sidebar's sections (the bell's notification centre).
void registerOutsideSectionScreens();

/// Every section's screens, in the sidebar's order.
void registerAllScreens();
