// The screens of the sidebar's PEOPLE section.
#include "app/ui/screens/sections/screen_sections.h"

#include "app/ui/screens/people/clients_screen.h"
#include "app/ui/screens/people/employees_screen.h"
#include "app/ui/screens/people/groups_screen.h"
#include "app/ui/screens/people/team_leaders_screen.h"

void registerPeopleScreens()
{
    EmployeesScreen::registerForEmployees();
    ClientsScreen::registerForClients();
    TeamLeadersScreen::registerForTeamLeaders();
    GroupsScreen::registerForGroups();
}
