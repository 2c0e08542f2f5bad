/*
 * Forwards the contracts screen's print requests to PdfReportService and gives out one shared
 * source, taken from a holder.
 */
#include "app/ui/screens/compliance/contracts_source.h"

#include "app/services/reports/pdf_report_service.h"

#include <qcoro/qcorotask.h>

QCoro::Task<void> ContractsSource::printReport(PdfReportRequest request, QString fileName)
{
    co_await PdfReportService::printReport(std::move(request), std::move(fileName));
}

ServiceHolder<ContractsSource> &ContractsSource::holder()
{
    // Built on the first call, so other static initialisers can ask for it without it being still
    // unmade.
    static ServiceHolder<ContractsSource> h(AppServices::Tier::screens,
                                            [] { return std::make_unique<ContractsSource>(); });
    return h;
}

ContractsSource &ContractsSource::instance()
{
    return holder().instance();
}
