// The screens of the sidebar's SYSTEM section.
#include "app/ui/screens/sections/screen_sections.h"

#include "app/ui/screens/admin/admin_settings_screen.h"
#include "app/ui/screens/admin/profile/organization_profile_screen.h"
#include "app/ui/screens/bulk_data/bulk_upload_screen.h"
#include "app/ui/screens/compliance/data_protection_screen.h"
#include "app/ui/screens/compliance/retention_screen.h"
#include "app/ui/screens/rota/priority_settings_screen.h"
#include "app/ui/screens/staff_sites/sites_screen.h"
#include "app/ui/screens/staff_sites/shift_settings_screen.h"
#include "app/ui/screens/staff_sites/shift_type_allowances_screen.h"
#include "app/ui/screens/timesheets/accounting_integration_screen.h"

void registerSystemScreens()
{
    AdminSettingsScreen::registerForAdminSettings();
    // Accounting Integration, Records & Retention and Data Protection have no registerFor call in
    // this function. Each is handed to the admin settings screen instead, as a title paired with a
    // lambda that builds the page.
    AdminSettingsScreen::setLinkedPage(QStringLiteral("Accounting Integration"),
                                       [] { return new AccountingIntegrationScreen(); });
    // Each lambda creates a new page per call, with no parent set, so the caller has to own it.
    // They capture nothing and therefore depend on no object that could be gone by the time the
    // page is opened.
    AdminSettingsScreen::setLinkedPage(QStringLiteral("Records & Retention"), [] { return new RetentionScreen(); });
    AdminSettingsScreen::setLinkedPage(QStringLiteral("Data Protection"), [] { return new DataProtectionScreen(); });
    OrganizationProfileScreen::registerForOrgProfile();
    BulkUploadScreen::registerForBulkUpload();
    SitesScreen::registerForSites();
    ShiftSettingsScreen::registerForShiftPatterns();
    ShiftTypeAllowancesScreen::registerForShiftAllowances();
    PrioritySettingsScreen::registerForPriorities();
}
