/*
 * Connects the dashboard's callables to the live directory, the rota services and the application
 * clock. Most are thin forwards; the week's rota and the important dates go through coroutines
 * that adapt arguments and results. The service instances are looked up when a callable runs, so
 * building the set starts no request.
 */
#include "app/ui/screens/overview/dashboard_sources.h"

#include "app/base/app_clock.h"
#include "app/models/compliance/compliance_record_model.h"
#include "app/models/employee_model.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/models/worker_checks/expiring_credential.h"
#include "app/models/staff_client_results.h"
#include "app/services/org_directory/org_directory.h"
#include "app/services/rota_api/rota_api_important_dates.h"
#include "app/services/rota_api/rota_api_leave.h"
#include "app/services/rota_api/rota_api_rota.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_sites.h"
#include "app/services/rota_api/rota_api_training.h"

#include <qcoro/qcorotask.h>

namespace {

// Takes its lists by value so that the coroutine owns them across the wait. The service expects
// the start date before the staff, unlike this signature, and its map is copied entry by entry
// into the type the dashboard calculates with.
QCoro::Task<DashboardService::Assignments> dashboardWeekRota(QList<ServiceUserModel> clients,
                                                             QList<EmployeeModel> staff, QDate from, QDate to)
{
    const RotaSlotMap<EmployeeModel> filled =
        co_await RotaApiRota::instance().getRotaForAllSites(std::move(clients), from, std::move(staff), to);
    DashboardService::Assignments out;
    out.reserve(filled.size());
    for (const auto &entry : filled)
        out.insert(entry.first, entry.second);
    co_return out;
}

/// The clients with the server's important dates of today and the 14 days after it.
QCoro::Task<QList<ServiceUserModel>> dashboardImportantDates(QList<ServiceUserModel> clients, QDate today)
{
    // Must finish before the clients are moved into the next request, which depends on the
    // resolved ids.
    co_await OrgDirectory::instance().resolveClientIds(clients);
    // For 1 March the range ends on 15 March.
    QList<ServiceUserModel> withDates = co_await RotaApiImportantDates::instance().withBrokerImportantDates(
        std::move(clients), today, today.addDays(14));
    co_return withDates;
}

} // namespace

DashboardSources DashboardSources::live()
{
    DashboardSources s;
    s.staff = [] { return OrgDirectory::instance().fetchResolvedEmployees(); };
    s.clients = [] { return OrgDirectory::instance().fetchClients(); };
    s.shiftPatterns = [] { return RotaApiSites::instance().getShiftPatternsWithFallback(); };
    s.weekRota = &dashboardWeekRota;
    s.complianceRecords = [] { return RotaApiTraining::instance().getComplianceRecordsOfDirectoryStaff(); };
    s.expiringCredentials = [] { return RotaApiTraining::instance().getExpiringCredentials(); };
    s.importantDates = &dashboardImportantDates;
    // Names no staff member and asks for the pending status alone, so the request is not narrowed
    // to one person.
    s.pendingLeave = [] {
        return RotaApiLeave::instance().getTimeOffRequests(
            {.staffId = std::nullopt, .statuses = {QStringLiteral("pending")}});
    };
    s.now = [] { return AppClock::now(); };
    return s;
}
