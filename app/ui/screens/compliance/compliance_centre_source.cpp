/*
 * Connects the compliance centre to the rota API: each read is forwarded to the service that owns
 * it, and so is the single write, the opt-out. The implementation keeps no data, so every call is
 * a fresh request to its service and failures reach whoever awaits the task. Callers see just the
 * abstract ComplianceCentreSource and get the shared instance through its holder, which is why a
 * screen can also be given a different source.
 */
#include "app/ui/screens/compliance/compliance_centre_source.h"

#include "app/models/care_notes/document_records.h"
#include "app/models/compliance/compliance_centre_records.h"
#include "app/models/compliance/compliance_evidence.h"
#include "app/models/compliance/compliance_record_model.h"
#include "app/models/compliance/evidence_pack_records.h"
#include "app/models/compliance/fair_work_agency_pack.h"
#include "app/models/organisation/organisation_model.h"
#include "app/models/organisation/organisation_settings.h"
#include "app/models/worker_checks/extended_liability_records.h"
#include "app/models/worker_checks/right_to_work_records.h"
#include "app/services/rota_api/rota_api_compliance.h"
#include "app/services/rota_api/rota_api_documents.h"
#include "app/services/rota_api/rota_api_liability.h"
#include "app/services/rota_api/rota_api_organisation.h"
#include "app/services/rota_api/rota_api_training.h"
#include "app/services/rota_api/rota_api_worker_checks.h"

#include <qcoro/qcorotask.h>

namespace {

// Hidden in this file's unnamed namespace, so the holder's factory is the one place that creates
// it. Nothing is caught here: centreGather() decides which failures cost the page and which cost a
// card.
class ServerComplianceCentreSource final : public ComplianceCentreSource
{
public:
    QCoro::Task<ComplianceDashboard> dashboard() override
    {
        // The service's task is returned as it is, without a co_await, so no extra coroutine is
        // created and an error surfaces at the caller's own co_await.
        return RotaApiCompliance::instance().getComplianceDashboard();
    }
    QCoro::Task<Wtr48hReport> wtr48hReport() override { return RotaApiCompliance::instance().getWtr48hReport(); }
    QCoro::Task<QList<WtrOptOutEntry>> optOutRegister() override
    {
        return RotaApiCompliance::instance().getWtrOptOutRegister();
    }
    QCoro::Task<OrgFeatureToggles> featureToggles() override
    {
        return RotaApiOrganisation::instance().getOrgFeatureToggles();
    }
    QCoro::Task<TravelTimeNmwReport> travelTimeReport(QDate from, QDate to) override
    {
        return RotaApiOrganisation::instance().getTravelTimeNmwReport(from, to);
    }
    QCoro::Task<OrganisationModel> organisation() override { return RotaApiOrganisation::instance().getOrganisation(); }
    QCoro::Task<QList<ComplianceRecordModel>> complianceRecords() override
    {
        return RotaApiTraining::instance().getComplianceRecords();
    }
    QCoro::Task<QList<RightToWorkCheckModel>> currentRightToWorkChecks() override
    {
        return RotaApiWorkerChecks::instance().getRightToWorkChecks(std::nullopt, true);
    }
    QCoro::Task<QList<DocumentModel>> documents() override { return RotaApiDocuments::instance().getDocuments(); }
    QCoro::Task<ExtendedLiabilitySummary> extendedLiabilitySummary() override
    {
        return RotaApiLiability::instance().getExtendedLiabilitySummary();
    }
    QCoro::Task<Schedule3Status> schedule3Status() override
    {
        return RotaApiCompliance::instance().getSchedule3Status();
    }
    // centreGather() does not ask for this or the three reads after it. They serve the evidence
    // cards, which supply their own date range.
    QCoro::Task<InspectionPack> inspectionPack(QDate from, QDate to) override
    {
        return RotaApiCompliance::instance().getInspectionPack(from, to);
    }
    QCoro::Task<FairWorkAgencyPack> fairWorkAgencyPack(QDate from, QDate to) override
    {
        return RotaApiCompliance::instance().getFairWorkAgencyPack(from, to);
    }
    QCoro::Task<CqcInspectionReport> cqcInspectionReport(QDate from, QDate to) override
    {
        return RotaApiCompliance::instance().getCqcInspectionReport(from, to);
    }
    QCoro::Task<CqcNarrativeResponse> cqcNarrative(QDate from, QDate to) override
    {
        return RotaApiOrganisation::instance().getCqcNarrative(from, to);
    }
    QCoro::Task<void> setWtrOptOut(QString employeeId, bool optedOut, std::optional<QDate> signedDate,
                                   std::optional<QDate> endDate) override
    {
        // This method is itself a coroutine. employeeId is taken by value, so the text lives in
        // its frame until the call is done, and it can be moved on because it is not used again.
        co_await RotaApiCompliance::instance().setWtrOptOut(std::move(employeeId), optedOut, signedDate, endDate);
    }
};

} // namespace

ServiceHolder<ComplianceCentreSource> &ComplianceCentreSource::holder()
{
    // A function-local static is built on the first call, so the holder is ready whenever it is
    // first asked for, whatever the order in which other files' globals start up.
    static ServiceHolder<ComplianceCentreSource> h(AppServices::Tier::screens,
                                                   [] { return std::make_unique<ServerComplianceCentreSource>(); });
    return h;
}

ComplianceCentreSource &ComplianceCentreSource::instance()
{
    // The source a ComplianceCentreScreen falls back to when it is built with a null one.
    return holder().instance();
}
