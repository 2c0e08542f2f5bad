/*
 * Holds the fixed table of the main layout's destinations and answers lookups in it. The layout
 * walks the table to decide which screens to offer, and looks up single rows to check access and
 * find labels. Labels come from the table except for the clients screen, whose word the
 * organisation can choose. The section headings are a separate list that repeats the table's
 * section strings, so the two have to be changed together.
 */
#include "app/ui/layout/app_screen.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

// The table is built on the first call and lives until the program ends, so references to it and
// to its rows stay valid. A new AppScreen value needs a row here before it can be navigated to.
const QList<AppScreenInfo> &appScreenTable()
{
    using S = AppScreen;
    // The two flags in each row are adminOnly, then pendingLeaveBadge: Sites has true, false and
    // is for admins, while Holidays has false, true and carries the leave badge. Row order
    // matters, because MainLayout::offeredScreens() keeps it.
    static const QList<AppScreenInfo> table = {
        {S::dashboard, u"Dashboard"_s, u"OVERVIEW"_s, false, false, u"dashboard"_s},
        {S::rota, u"Rota"_s, u"SCHEDULING"_s, false, false, u"calendar_month"_s},
        {S::customRotaView, u"Custom Rota"_s, u"SCHEDULING"_s, false, false, u"dashboard_customize"_s},
        {S::shiftAvailability, u"Availability"_s, u"SCHEDULING"_s, false, false, u"event_available"_s},
        {S::employees, u"Staff"_s, u"PEOPLE"_s, false, false, u"people"_s},
        {S::clients, u"Clients"_s, u"PEOPLE"_s, false, false, u"accessible"_s},
        {S::teamLeaders, u"Team Leaders"_s, u"PEOPLE"_s, false, false, u"badge"_s},
        {S::groups, u"Groups"_s, u"PEOPLE"_s, false, false, u"group_work"_s},
        {S::holidays, u"Holidays"_s, u"MANAGEMENT"_s, false, true, u"beach_access"_s},
        {S::profileRequests, u"Profile Requests"_s, u"MANAGEMENT"_s, false, false, u"badge_outlined"_s},
        {S::teamLeaveCalendar, u"Leave Calendar"_s, u"MANAGEMENT"_s, false, false, u"calendar_view_month"_s},
        {S::swaps, u"Shift Swaps"_s, u"MANAGEMENT"_s, false, false, u"swap_horiz"_s},
        {S::contracts, u"Contracts"_s, u"MANAGEMENT"_s, false, false, u"assignment"_s},
        {S::training, u"Training"_s, u"MANAGEMENT"_s, false, false, u"school"_s},
        {S::compliance, u"Compliance"_s, u"MANAGEMENT"_s, false, false, u"verified_user"_s},
        {S::rightToWork, u"Right to Work"_s, u"MANAGEMENT"_s, false, false, u"badge"_s},
        {S::extendedLiability, u"Extended Liability"_s, u"MANAGEMENT"_s, false, false, u"link"_s},
        {S::annualLeaveRecords, u"Leave Records"_s, u"MANAGEMENT"_s, false, false, u"event_note"_s},
        {S::ascWdsExport, u"ASC-WDS Export"_s, u"MANAGEMENT"_s, false, false, u"upload_file"_s},
        {S::adjustments, u"Adjustments"_s, u"MANAGEMENT"_s, false, false, u"accessibility"_s},
        {S::sponsorship, u"Sponsorship"_s, u"MANAGEMENT"_s, false, false, u"card_membership"_s},
        {S::complianceCentre, u"Compliance Centre"_s, u"MANAGEMENT"_s, false, false, u"gavel"_s},
        {S::regulatoryUpdates, u"Regulatory Updates"_s, u"MANAGEMENT"_s, false, false, u"campaign"_s},
        {S::handoverNotes, u"Notes"_s, u"MANAGEMENT"_s, false, false, u"notes"_s},
        {S::regulatoryNotifications, u"Regulatory Notifications"_s, u"MANAGEMENT"_s, false, false, u"report"_s},
        {S::checklists, u"Tasks & Checklists"_s, u"MANAGEMENT"_s, false, false, u"checklist"_s},
        {S::attendance, u"Attendance"_s, u"MANAGEMENT"_s, false, false, u"how_to_reg"_s},
        {S::timesheets, u"Timesheets & Pay"_s, u"MANAGEMENT"_s, false, false, u"receipt_long"_s},
        {S::importantDates, u"Important Dates"_s, u"MANAGEMENT"_s, false, false, u"event_note"_s},
        {S::reports, u"Reports"_s, u"MANAGEMENT"_s, false, false, u"bar_chart"_s},
        {S::sites, u"Sites"_s, u"SYSTEM"_s, true, false, u"apartment"_s},
        {S::bulkUpload, u"Bulk Data"_s, u"SYSTEM"_s, false, false, u"cloud_upload"_s},
        {S::shiftPatterns, u"Shift Patterns"_s, u"SYSTEM"_s, false, false, u"schedule"_s},
        {S::shiftAllowances, u"Shift Allowances"_s, u"SYSTEM"_s, false, false, u"payments"_s},
        {S::priorities, u"Priorities"_s, u"SYSTEM"_s, false, false, u"low_priority"_s},
        {S::orgProfile, u"Org Profile"_s, u"SYSTEM"_s, true, false, u"business"_s},
        {S::adminSettings, u"Admin Settings"_s, u"SYSTEM"_s, true, false, u"settings"_s},
        {S::notifications, u"Notifications"_s, QString(), false, false, u"notifications"_s},
    };
    return table;
}

const AppScreenInfo &appScreenInfo(AppScreen screen)
{
    for (const AppScreenInfo &info : appScreenTable()) {
        if (info.screen == screen)
            return info;
    }
    // A missing row is a programming error, not a user's input, so it throws rather than falling
    // back to some other screen. MainLayout::rebuild() would meet it as soon as such a screen was
    // selected.
    throw std::logic_error("appScreenInfo: destination missing from the table");
}

QStringList appScreenSections()
{
    // The spelling must match the table's section values exactly, since nothing else ties them
    // together. The empty section of the notifications row is left out.
    return {u"OVERVIEW"_s, u"SCHEDULING"_s, u"PEOPLE"_s, u"MANAGEMENT"_s, u"SYSTEM"_s};
}

QString appScreenLabel(AppScreen screen, const QString &clientsPlural)
{
    // Handled before the table lookup, so the organisation's word wins: "Residents" gives
    // "Residents" and an empty word gives "Clients". For other screens `clientsPlural` is ignored.
    if (screen == AppScreen::clients)
        return clientsPlural.isEmpty() ? u"Clients"_s : clientsPlural;
    return appScreenInfo(screen).label;
}
