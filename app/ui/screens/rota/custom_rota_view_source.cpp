/*
 * Connects the custom rota view to the rota, PDF and calendar services: patterns and published
 * assignments come in, a printed list and a calendar file go out. Callers start at instance(),
 * which asks holder(), whose factory builds the service-backed source. That source keeps no data
 * of its own, so its methods may be called in whatever order the view needs.
 */
#include "app/ui/screens/rota/custom_rota_view_source.h"

#include "app/models/employee_model.h"
#include "app/models/organization_model.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/services/org_directory/org_directory.h"
#include "app/services/reports/ics_export_service.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/reports/rota_pdf_service.h"
#include "app/services/rota_api/rota_api_rota.h"
#include "app/services/rota_api/rota_api_sites.h"

#include <qcoro/qcorotask.h>

namespace {

/// Reads the shared services at every call, so a replaced service is followed.
class SharedCustomRotaViewSource final : public CustomRotaViewSource
{
public:
    QCoro::Task<QList<ShiftPattern>> getShiftPatterns() override
    {
        // Passes the service's own task on without awaiting it, so no second coroutine is needed
        // here.
        return RotaApiSites::instance().getShiftPatternsWithFallback();
    }
    QCoro::Task<RotaAssignments> getRotaForAllSites(QList<ServiceUserModel> clients, QDate from,
                                                    QList<EmployeeModel> staff, QDate to) override
    {
        const RotaSlotMap<EmployeeModel> published =
            co_await RotaApiRota::instance().getRotaForAllSites(std::move(clients), from, std::move(staff), to);
        // The view works on RotaAssignments, so the slots are copied over one by one under the
        // same slot ids.
        RotaAssignments out;
        for (const auto &entry : published)
            out.insert(entry.first, entry.second);
        co_return out;
    }
    QCoro::Task<void> printList(RotaPrintInput input) override
    {
        // The layout has to be finished before printing starts, and the bytes live in this
        // coroutine until printBytes ends.
        const QByteArray bytes = co_await RotaPdfService::generateListPdfBytes(std::move(input));
        co_await PdfReportService::printBytes(bytes, QStringLiteral("Custom_Rota.pdf"));
    }
    QCoro::Task<bool> exportCalendar(QList<MyShift> shifts, QString staffId, QString staffName,
                                     QString subject) override
    {
        return IcsExportService::exportAndShare(std::move(shifts), std::move(staffId), std::move(staffName),
                                                std::move(subject));
    }
};

} // namespace

ServiceHolder<CustomRotaViewSource> &CustomRotaViewSource::holder()
{
    static ServiceHolder<CustomRotaViewSource> h(AppServices::Tier::screens,
                                                 [] { return std::make_unique<SharedCustomRotaViewSource>(); });
    return h;
}

CustomRotaViewSource &CustomRotaViewSource::instance()
{
    return holder().instance();
}
