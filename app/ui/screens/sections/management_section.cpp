// The screens of the sidebar's MANAGEMENT section.
#include "app/ui/screens/sections/screen_sections.h"

#include "app/ui/screens/leave_calendar/team_leave_calendar_screen.h"
#include "app/ui/screens/leave/annual_leave_records_screen.h"
#include "app/ui/screens/leave/holidays_list_screen.h"
#include "app/ui/screens/management/important_dates_screen.h"
#include "app/ui/screens/requests/profile_requests_screen.h"
#include "app/ui/screens/requests/swap_approval_screen.h"

void registerManagementScreens()
{
    ImportantDatesScreen::registerForImportantDates();
    ProfileRequestsScreen::registerForProfileRequests();
    SwapApprovalScreen::registerForSwaps();
    TeamLeaveCalendarScreen::registerForTeamLeaveCalendar();
    HolidaysListScreen::registerForHolidays();
    AnnualLeaveRecordsScreen::registerForAnnualLeaveRecords();
}
