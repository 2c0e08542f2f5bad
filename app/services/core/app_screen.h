// The main layout's destinations. Services name a destination (a push message opens one) without the
// UI's table of labels, sections and icons (app/ui/layout/app_screen.h).
#pragma once

enum class AppScreen {
    dashboard, rota, employees, clients, shiftAvailability, holidays, teamLeaveCalendar, contracts,
    importantDates, teamLeaders, groups, bulkUpload, customRotaView, training, priorities, orgProfile,
    adminSettings, compliance, rightToWork, extendedLiability, annualLeaveRecords, ascWdsExport,
    adjustments, sponsorship, complianceCentre, regulatoryUpdates, handoverNotes,
    regulatoryNotifications, checklists, attendance, timesheets, swaps, notifications, reports,
    shiftPatterns, shiftAllowances, profileRequests, sites,
};
