/*
 * Connects the swap approval queue to the rota server and the PDF reports. The adapter keeps no
 * state: its methods pick the service and hand back that service's own task, so results and
 * failures reach the awaiting caller unchanged. One holder, built on first use, supplies the
 * adapter to its callers.
 */
#include "app/ui/screens/leave_availability/swap_approval_source.h"

#include "app/models/employee_model.h"
#include "app/models/organisation/organisation_model.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/models/staff_request_models.h"
#include "app/services/org_directory/org_directory.h"
#include "app/services/rota_api/rota_api_organisation.h"
#include "app/services/rota_api/rota_api_shift_changes.h"
#include "app/services/rota_api/rota_api_sites.h"

#include "app/models/organization_model.h"
#include "app/services/reports/pdf_report_service.h"

#include <qcoro/qcorotask.h>

namespace {

/// Reads the shared services at every call, so replaced services are followed.
class ServicesSwapApprovalSource final : public SwapApprovalSource
{
public:
    QCoro::Task<QList<ShiftPattern>> getShiftPatterns() override
    {
        // A plain function rather than a coroutine: the service is called at once and its task is
        // returned as it is, with no second coroutine frame around it.
        return RotaApiSites::instance().getShiftPatternsWithFallback();
    }
    QCoro::Task<OrganisationModel> getOrganisation() override
    {
        return RotaApiOrganisation::instance().getOrganisation();
    }
    QCoro::Task<QList<SwapRequestModel>> getOpenSwapRequests() override
    {
        return RotaApiShiftChanges::instance().getOpenSwapRequests();
    }
    QCoro::Task<void> decideSwap(QString swapId, QString decision, std::optional<QString> coverer,
                                 std::optional<QString> note) override
    {
        // The strings come in by value and are moved on, since nothing here reads them after the
        // call.
        return RotaApiShiftChanges::instance().decideSwap(std::move(swapId), std::move(decision), std::move(coverer),
                                                          std::move(note));
    }
    QCoro::Task<void> setSwapsRequireAdminApproval(bool on) override
    {
        return RotaApiOrganisation::instance().setSwapsRequireAdminApproval(on);
    }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        return PdfReportService::printReport(std::move(request), std::move(fileName));
    }
};

} // namespace

ServiceHolder<SwapApprovalSource> &SwapApprovalSource::holder()
{
    // A function-local static is built once, on the first call, even when threads race for it, so
    // it does not depend on the order in which globals are built.
    static ServiceHolder<SwapApprovalSource> h(AppServices::Tier::screens,
                                               [] { return std::make_unique<ServicesSwapApprovalSource>(); });
    return h;
}

SwapApprovalSource &SwapApprovalSource::instance()
{
    return holder().instance();
}
