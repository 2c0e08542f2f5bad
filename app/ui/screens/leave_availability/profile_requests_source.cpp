/*
 * Forwards each call of the profile requests queue to a shared service, and holds the one source
 * that instance() hands out. instance() goes through holder(), so a source replaced there reaches
 * later callers, while a screen that already took a reference keeps the one it has.
 */
#include "app/ui/screens/leave_availability/profile_requests_source.h"

#include "app/models/staff_request_models.h"
#include "app/services/core/sector_vocabulary.h"
#include "app/services/rota_api/rota_api_staff_clients.h"

#include "app/models/organization_model.h"
#include "app/services/reports/pdf_report_service.h"

#include <qcoro/qcorotask.h>

namespace {

/// Reads the shared services at every call, so replaced services are followed.
class ServicesProfileRequestsSource final : public ProfileRequestsSource
{
public:
    QCoro::Task<QList<ProfileEditRequestModel>> getProfileEditRequests(QString status, int offset) override
    {
        // Not a coroutine itself: the service's own task is returned, so its result or exception
        // reaches the awaiting caller unchanged.
        return RotaApiProfileChanges::instance().getProfileEditRequests(std::move(status), offset);
    }
    QCoro::Task<void> decideProfileEditRequest(QString requestId, QString action,
                                               ProfileDecisionOptions options) override
    {
        return RotaApiProfileChanges::instance().decideProfileEditRequest(std::move(requestId), std::move(action),
                                                                          std::move(options));
    }
    QCoro::Task<QByteArray> getStaffPhotoBytes(QString staffId) override
    {
        return RotaApiStaffClients::instance().getStaffPhotoBytes(std::move(staffId));
    }
    QString workerLower() override { return SectorVocabulary::instance().workerLower(); }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        return PdfReportService::printReport(std::move(request), std::move(fileName));
    }
};

} // namespace

ServiceHolder<ProfileRequestsSource> &ProfileRequestsSource::holder()
{
    // A function-local static is built on the first call, so no order of static initialisation
    // matters. The lambda tells the holder how to make the default source.
    static ServiceHolder<ProfileRequestsSource> h(AppServices::Tier::screens,
                                                  [] { return std::make_unique<ServicesProfileRequestsSource>(); });
    return h;
}

ProfileRequestsSource &ProfileRequestsSource::instance()
{
    return holder().instance();
}
