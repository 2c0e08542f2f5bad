/*
 * Connects the Reports screen to the application's shared services. SharedReportsSource keeps no
 * data of its own: its methods pass their arguments to a service and return that service's task or
 * live value. ReportsSource::instance() gets it through a ServiceHolder, whose factory creates it.
 */
#include "app/ui/screens/reports/reports_source.h"

#include "app/base/app_services.h"
#include "app/models/attendance/timesheet_records.h"
#include "app/models/employee_model.h"
#include "app/models/organization_model.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/models/worker_checks/workplace_adjustment_records.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/live/live_sources.h"
#include "app/services/reports/csv_export_service.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_liability.h"
#include "app/services/rota_api/rota_api_rota.h"
#include "app/services/rota_api/rota_api_sites.h"
#include "app/services/rota_api/rota_api_timesheets.h"

#include <qcoro/qcorotask.h>

namespace {

class SharedReportsSource final : public ReportsSource
{
public:
    LiveValue<OrganizationModel> *liveOrganization(QObject *owner) override
    {
        return liveFromStore(FirestoreService::instance().getOrganizationStream(owner), owner);
    }
    // Not a coroutine itself: it returns the service's task as it is, as do the other task methods
    // here except rotaForAllSites().
    QCoro::Task<QList<ShiftPattern>> shiftPatterns() override
    {
        return RotaApiSites::instance().getShiftPatternsWithFallback();
    }
    QCoro::Task<RotaAssignments> rotaForAllSites(QList<ServiceUserModel> clients, QDate from,
                                                 QList<EmployeeModel> staff, QDate to) override
    {
        // The lists are taken by value and moved on, so the caller's own need not survive the
        // wait.
        const RotaSlotMap<EmployeeModel> published =
            co_await RotaApiRota::instance().getRotaForAllSites(std::move(clients), from, std::move(staff), to);
        // The API answers with a different map type from the one the reports index, so the slots
        // are carried over one by one under the same keys.
        RotaAssignments out;
        for (const auto &entry : published)
            out.insert(entry.first, entry.second);
        co_return out;
    }
    QCoro::Task<QList<TimesheetPeriod>> approvedTimesheets(QDate from, QDate to) override
    {
        return RotaApiTimesheets::instance().getTimesheets(from, to, TimesheetStatus::approved);
    }
    // The flag lives in the shared service, not in the returned list, and speaks for the last list
    // fetched. Ask once approvedTimesheets() has finished and before another fetch.
    bool timesheetsTruncated() const override { return RotaApiTimesheets::instance().timesheetsTruncated(); }
    QCoro::Task<QList<AdjustmentBreach>> adjustmentBreaches(QDate from, QDate to) override
    {
        return RotaApiLiability::instance().getAdjustmentBreaches(from, to);
    }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        return PdfReportService::printReport(std::move(request), std::move(fileName));
    }
    QCoro::Task<bool> exportCsv(QString fileName, CsvRow headings, QList<CsvRow> rows) override
    {
        return CsvExportService::exportAndShare(std::move(fileName), std::move(headings), std::move(rows));
    }
};

} // namespace

ServiceHolder<ReportsSource> &ReportsSource::holder()
{
    // A function-local static, built on the first call, so it does not depend on the order in
    // which other files' globals are initialised.
    static ServiceHolder<ReportsSource> h(AppServices::Tier::screens,
                                          [] { return std::make_unique<SharedReportsSource>(); });
    return h;
}

ReportsSource &ReportsSource::instance()
{
    // Asks the holder each time and caches nothing, so a replaced source is seen by the next
    // caller. A screen already built keeps the reference it took.
    return holder().instance();
}
