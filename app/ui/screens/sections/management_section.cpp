// The screens of the sidebar's MANAGEMENT section.
#include "app/ui/screens/sections/screen_sections.h"

#include "app/ui/screens/care_notes/handover_notes_screen.h"
#include "app/ui/screens/care_tasks/tasks_and_checklists_screen.h"
#include "app/ui/screens/compliance/compliance_centre_screen.h"
#include "app/ui/screens/compliance/contracts_list_screen.h"
#include "app/ui/screens/compliance/regulatory_updates_screen.h"
#include "app/ui/screens/compliance_registers/compliance_screen.h"
#include "app/ui/screens/compliance_registers/regulatory_notifications_screen.h"
#include "app/ui/screens/compliance_registers/training_management_screen.h"
#include "app/ui/screens/leave_availability/team_leave_calendar_screen.h"
#include "app/ui/screens/leave_availability/annual_leave_records_screen.h"
#include "app/ui/screens/leave_availability/holidays_list_screen.h"
#include "app/ui/screens/leave_availability/important_dates_screen.h"
#include "app/ui/screens/leave_availability/profile_requests_screen.h"
#include "app/ui/screens/leave_availability/swap_approval_screen.h"
#include "app/ui/screens/reports/reports_screen.h"
#include "app/ui/screens/rota/awake_period_action.h"
#include "app/ui/screens/timesheets/attendance_screen.h"
#include "app/ui/screens/timesheets/sleep_in_awake_periods_screen.h"
#include "app/ui/screens/timesheets/timesheets_screen.h"
#include "app/ui/screens/worker_checks/asc_wds_export_screen.h"
#include "app/ui/screens/worker_checks/extended_liability_screen.h"
#include "app/ui/screens/worker_checks/right_to_work_screen.h"
#include "app/ui/screens/worker_checks/sponsorship_screen.h"
#include "app/ui/screens/worker_checks/workplace_adjustments_screen.h"

// Apart from the awake-period factory, each line calls a static function of one screen class, so a
// screen's own setup stays with that class and this function only decides which ones take part. It
// takes no arguments, returns nothing and reports no failure. Removing a line here drops that
// screen's registration without any compile error.
void registerManagementScreens()
{
    ImportantDatesScreen::registerForImportantDates();
    ProfileRequestsScreen::registerForProfileRequests();
    SwapApprovalScreen::registerForSwaps();
    TeamLeaveCalendarScreen::registerForTeamLeaveCalendar();
    HolidaysListScreen::registerForHolidays();
    AnnualLeaveRecordsScreen::registerForAnnualLeaveRecords();
    RightToWorkScreen::registerForRightToWork();
    SponsorshipScreen::registerForSponsorship();
    ExtendedLiabilityScreen::registerForExtendedLiability();
    WorkplaceAdjustmentsScreen::registerForAdjustments();
    AscWdsExportScreen::registerForAscWdsExport();
    HandoverNotesScreen::registerForHandoverNotes();
    TasksAndChecklistsScreen::registerForChecklists();
    ComplianceCentreScreen::registerForComplianceCentre();
    TimesheetsScreen::registerForTimesheets();
    AttendanceScreen::registerForAttendance();
    // This hands over a way to build a page rather than registering a destination. The lambda
    // captures nothing, so it can be kept and called long after this function has returned. Its
    // declared return type turns the concrete screen pointer into the plain QWidget pointer that
    // the factory promises.
    AwakePeriodAction::setPageFactory([](const AwakePeriodAction::Target &t) -> QWidget * {
        // The inner braces fill the screen's argument by position, so the five values must keep
        // this order: call-outs, shift id, staff id, title, date. The widget is created without a
        // parent, so whoever calls the factory must take ownership of it.
        return new SleepInAwakePeriodsScreen({t.callOuts, t.shiftId, t.staffId, t.title, t.date});
    });
    RegulatoryNotificationsScreen::registerForRegulatoryNotifications();
    ComplianceScreen::registerForCompliance();
    TrainingManagementScreen::registerForTraining();
    RegulatoryUpdatesScreen::registerForRegulatoryUpdates();
    ReportsScreen::registerForReports();
    ContractsListScreen::registerForContracts();
}
