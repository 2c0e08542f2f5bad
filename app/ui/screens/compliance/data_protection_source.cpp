/*
 * Passes the calls of the compliance pages straight to the rota API objects and the PDF report
 * service, adding no checks, caching or error handling of its own. A page reaches it through
 * DataProtectionSource::instance(), which asks the one static holder for its object; the holder's
 * factory makes the forwarding class, which stays private to this file. Callers therefore depend
 * on the abstract interface alone, and what they await is the underlying service's own task.
 */
#include "app/ui/screens/compliance/data_protection_source.h"

#include "app/models/care_notes/document_records.h"
#include "app/models/compliance/data_protection_models.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_compliance.h"
#include "app/models/rota/live_in_agreement.h"
#include "app/services/rota_api/rota_api_documents.h"
#include "app/services/rota_api/rota_api_rota.h"

#include <qcoro/qcorotask.h>

namespace {

// Keeps no state: the API singletons are looked up again on each call. The methods are plain
// functions rather than coroutines, so a string parameter must be moved or copied into the
// service's call before the method returns.
class ServerDataProtectionSource final : public DataProtectionSource
{
    static RotaApiCompliance &compliance() { return RotaApiCompliance::instance(); }
    static RotaApiDocuments &documents() { return RotaApiDocuments::instance(); }

public:
    QCoro::Task<DpiaFacts> dpiaFacts() override { return compliance().getDpiaFacts(); }
    QCoro::Task<QList<PolicyDocument>> policyHistory() override { return compliance().getPolicyHistory(); }
    QCoro::Task<CareRecordDisposalReport> careRecordDisposals() override
    {
        return documents().getCareRecordDisposals();
    }
    QCoro::Task<PolicyDraft> policyDraft() override { return compliance().getPolicyDraft(); }
    QCoro::Task<PolicyDocument> adoptPolicyDocument(QString name, QString role, QString content) override
    {
        return compliance().adoptPolicyDocument(std::move(name), std::move(role), std::move(content));
    }
    QCoro::Task<RetentionSchedule> retentionSchedule() override { return documents().getRetentionSchedule(); }
    QCoro::Task<OrgLegalHold> organisationHold() override { return documents().getOrgLegalHold(); }
    QCoro::Task<OrgLegalHold> setOrganisationHold(bool on, std::optional<QString> reason) override
    {
        return documents().setOrgLegalHold(on, std::move(reason));
    }
    QCoro::Task<QList<LiveInAgreement>> liveInAgreements(QString staffId) override
    {
        return RotaApiRota::instance().getLiveInAgreements(std::move(staffId));
    }
    QCoro::Task<LiveInAgreement> createLiveInAgreement(QString staffId, qint64 minutes, QDate agreedOn, QDate from,
                                                       std::optional<QDate> to, std::optional<QString> notes) override
    {
        return RotaApiRota::instance().createLiveInAgreement(std::move(staffId), minutes, agreedOn, from, to,
                                                             std::move(notes));
    }
    QCoro::Task<LiveInAgreement> endLiveInAgreement(QString agreementId, QDate lastDay) override
    {
        // Ending is an amendment that passes only the id and the last day; the agreement's other
        // terms are not sent.
        return RotaApiRota::instance().amendLiveInAgreement(std::move(agreementId), lastDay);
    }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        return PdfReportService::printReport(std::move(request), std::move(fileName));
    }
};

} // namespace

ServiceHolder<DataProtectionSource> &DataProtectionSource::holder()
{
    // A function-local static is built on the first call, so the holder does not depend on the
    // order in which other files' statics are built.
    static ServiceHolder<DataProtectionSource> h(AppServices::Tier::screens,
                                                 [] { return std::make_unique<ServerDataProtectionSource>(); });
    return h;
}

DataProtectionSource &DataProtectionSource::instance()
{
    return holder().instance();
}
