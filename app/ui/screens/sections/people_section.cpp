// The screens of the sidebar's PEOPLE section.
#include "app/ui/screens/sections/screen_sections.h"

#include "app/ui/screens/bulk_data/bulk_connect_instructions_screen.h"
#include "app/ui/screens/compliance/live_in_agreements_screen.h"
#include "app/ui/screens/staff_sites/clients_screen.h"
#include "app/ui/screens/staff_sites/employees_screen.h"
#include "app/ui/screens/staff_sites/groups_screen.h"
#include "app/ui/screens/staff_sites/team_leaders_screen.h"

void registerPeopleScreens()
{
    EmployeesScreen::registerForEmployees();
    // The employees screen receives a builder for the live-in page, which keeps the dependency on
    // that page in this file. Only the employee's id and name are passed on, and the new widget
    // has no parent until the caller gives it one.
    EmployeesScreen::setLiveInPageFactory([](const EmployeeModel &employee) -> QWidget * {
        return new LiveInAgreementsScreen(employee.id(), employee.name());
    });
    // Works like the live-in factory above, but needs no employee.
    EmployeesScreen::setConnectInstructionsPageFactory(
        []() -> QWidget * { return new BulkConnectInstructionsScreen(); });
    ClientsScreen::registerForClients();
    TeamLeadersScreen::registerForTeamLeaders();
    GroupsScreen::registerForGroups();
}
