/*
 * Passes each sponsorship request straight to the shared rota API service, and the printed
 * register to the PDF report service, keeping no state of its own. The reads and the print hand
 * the service's task back untouched. The writes are coroutines that await the service's call and
 * return nothing, so a failure comes out as an exception where the caller awaits them.
 */
#include "app/ui/screens/worker_checks/sponsorship_source.h"

#include "app/models/worker_checks/sponsor_event_records.h"
#include "app/models/worker_checks/sponsorship_records.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_error_texts.h"
#include "app/services/rota_api/rota_api_workforce.h"

#include <qcoro/qcorotask.h>

SponsorshipSource &SponsorshipSource::shared()
{
    // Built on the first call and kept until the process ends; callers get a reference and must
    // not delete it.
    static SponsorshipSource source;
    return source;
}

QCoro::Task<QList<SponsorshipModel>> SponsorshipSource::sponsorships()
{
    return RotaApiWorkforce::instance().getSponsorships();
}

QCoro::Task<QList<SponsorEventModel>> SponsorshipSource::events()
{
    return RotaApiWorkforce::instance().getSponsorEvents();
}

QCoro::Task<void> SponsorshipSource::createSponsorship(SponsorshipDraft draft, QString employeeId)
{
    // Awaited rather than returned, so whatever the service's call yields is dropped here. The
    // parameters are taken by value and therefore live in this coroutine's frame until they are
    // moved on.
    co_await RotaApiWorkforce::instance().createSponsorship(std::move(draft), std::move(employeeId));
}

QCoro::Task<void> SponsorshipSource::updateSponsorship(SponsorshipDraft draft, QString sponsorshipId)
{
    co_await RotaApiWorkforce::instance().updateSponsorship(std::move(draft), std::move(sponsorshipId));
}

QCoro::Task<AppendixDReport> SponsorshipSource::appendixD(QString sponsorshipId)
{
    return RotaApiWorkforce::instance().getSponsorshipAppendixD(std::move(sponsorshipId));
}

QCoro::Task<SalaryEvidenceReport> SponsorshipSource::salaryEvidence(QString sponsorshipId)
{
    return RotaApiWorkforce::instance().getSponsorshipSalaryEvidence(std::move(sponsorshipId));
}

QCoro::Task<SponsorSelfCheckReport> SponsorshipSource::selfCheck()
{
    return RotaApiWorkforce::instance().getSponsorSelfCheck();
}

QCoro::Task<void> SponsorshipSource::markReported(QString eventId, std::optional<QString> smsReference)
{
    co_await RotaApiWorkforce::instance().markSponsorEventReported(std::move(eventId), std::move(smsReference));
}

QCoro::Task<void> SponsorshipSource::dismiss(QString eventId, QString reason)
{
    co_await RotaApiWorkforce::instance().dismissSponsorEvent(std::move(eventId), std::move(reason));
}

QCoro::Task<void> SponsorshipSource::printReport(PdfReportRequest request, QString fileName)
{
    return PdfReportService::printReport(std::move(request), std::move(fileName));
}
