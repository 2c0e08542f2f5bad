/*
 * Connects the important dates screens to the rota server and the PDF report service. Callers
 * reach the source through a holder, which makes the forwarding implementation unless another has
 * been installed.
 */
#include "app/ui/screens/leave_availability/important_dates_source.h"

#include "app/models/important_date_model.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_important_dates.h"

#include <qcoro/qcorotask.h>

namespace {

/// Reads the shared services at every call, so replaced services are followed.
class ServicesImportantDatesSource final : public ImportantDatesSource
{
public:
    // Like the other overrides, a plain function that returns the service's task directly. The
    // arguments are moved on into that call, so the waiting coroutine does not depend on anything
    // held in this one.
    QCoro::Task<QList<ImportantDateModel>> getImportantDates(QString siteId) override
    {
        return RotaApiImportantDates::instance().getImportantDates(std::move(siteId));
    }
    QCoro::Task<ImportantDateModel> createImportantDate(QString siteId, ImportantDateModel date) override
    {
        return RotaApiImportantDates::instance().createImportantDate(std::move(siteId), std::move(date));
    }
    QCoro::Task<ImportantDateModel> updateImportantDate(QString siteId, ImportantDateModel date) override
    {
        return RotaApiImportantDates::instance().updateImportantDate(std::move(siteId), std::move(date));
    }
    QCoro::Task<void> deleteImportantDate(QString siteId, QString dateId) override
    {
        return RotaApiImportantDates::instance().deleteImportantDate(std::move(siteId), std::move(dateId));
    }
    QCoro::Task<QList<OrgImportantDate>> getOrgImportantDates(QDate from, QDate to) override
    {
        return RotaApiImportantDates::instance().getOrgImportantDates(from, to);
    }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        return PdfReportService::printReport(std::move(request), std::move(fileName));
    }
};

} // namespace

ServiceHolder<ImportantDatesSource> &ImportantDatesSource::holder()
{
    // A function-local static, so it is set up once, on first use, whatever the order of static
    // initialisation. The lambda is the factory for the default source.
    static ServiceHolder<ImportantDatesSource> h(AppServices::Tier::screens,
                                                 [] { return std::make_unique<ServicesImportantDatesSource>(); });
    return h;
}

ImportantDatesSource &ImportantDatesSource::instance()
{
    return holder().instance();
}
