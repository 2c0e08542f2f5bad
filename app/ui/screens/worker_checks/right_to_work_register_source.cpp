/*
 * Supplies the right to work register with its data and its printing through an interface whose
 * implementation sits behind a service holder. The server-backed source keeps no state and returns
 * the services' tasks as they are, so failures reach the caller unchanged. Callers go through
 * `instance`, which asks the one holder for the source.
 */
#include "app/ui/screens/worker_checks/right_to_work_register_source.h"

#include "app/models/employee_model.h"
#include "app/models/organization_model.h"
#include "app/models/worker_checks/right_to_work_records.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_worker_checks.h"

#include <qcoro/qcorotask.h>

namespace {

class ServerRegisterSource final : public RightToWorkRegisterSource
{
public:
    QCoro::Task<QList<RightToWorkCheckModel>> currentChecks() override
    {
        // Both arguments are fixed here, so a caller of `currentChecks` cannot widen or narrow the
        // read.
        return RotaApiWorkerChecks::instance().getRightToWorkChecks(std::nullopt, true);
    }
    QCoro::Task<QList<RightToWorkOverrideRecord>> overrides() override
    {
        return RotaApiWorkerChecks::instance().getRightToWorkOverrides();
    }
    QCoro::Task<QHash<QString, RightToWorkScopeFacts>> scopeFacts() override
    {
        return RotaApiWorkerChecks::instance().getStaffRightToWorkScopeFacts();
    }
    QCoro::Task<RightToWorkGapsSummary> gaps() override { return RotaApiWorkerChecks::instance().getRightToWorkGaps(); }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        return PdfReportService::printReport(std::move(request), std::move(fileName));
    }
};

} // namespace

// The holder is a function-local static, built on first use, so it does not depend on the
// initialisation order of globals in other source files.
ServiceHolder<RightToWorkRegisterSource> &RightToWorkRegisterSource::holder()
{
    static ServiceHolder<RightToWorkRegisterSource> h(AppServices::Tier::screens,
                                                      [] { return std::make_unique<ServerRegisterSource>(); });
    return h;
}

RightToWorkRegisterSource &RightToWorkRegisterSource::instance()
{
    return holder().instance();
}
