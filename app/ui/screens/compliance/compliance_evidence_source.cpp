/*
 * Connects the compliance evidence page to the shift-change API. Callers get the source from
 * instance(), which asks the holder for it, and the holder is given a factory that makes the
 * server-backed object. That object keeps no state: its methods pass their arguments on and give
 * back what the API answers.
 */
#include "app/ui/screens/compliance/compliance_evidence_source.h"

#include "app/models/compliance/evidence_register_records.h"
#include "app/services/rota_api/rota_api_shift_changes.h"

#include <qcoro/qcorotask.h>

namespace {

class ServerComplianceEvidenceSource final : public ComplianceEvidenceSource
{
public:
    QCoro::Task<NoticeSummary> noticeSummary(QDate from, QDate to) override
    {
        return RotaApiShiftChanges::instance().getNoticeSummary(from, to);
    }
    QCoro::Task<OfferLedgerReport> offerLedger(QDate from, QDate to) override
    {
        return RotaApiShiftChanges::instance().getOfferLedger(from, to);
    }
    QCoro::Task<CancellationRegisterReport> cancellationRegister(QDate from, QDate to) override
    {
        return RotaApiShiftChanges::instance().getCancellationRegister(from, to);
    }
    QCoro::Task<GuaranteedHoursReport> guaranteedHoursReport() override
    {
        return RotaApiShiftChanges::instance().getGuaranteedHoursReport();
    }
    QCoro::Task<QList<GuaranteedHoursOffer>> guaranteedHoursOffers() override
    {
        return RotaApiShiftChanges::instance().getGuaranteedHoursOffers();
    }
    // Takes the id by value, so it can be moved into the API call.
    QCoro::Task<GuaranteedHoursAssessment> assessGuaranteedHours(QString employeeId) override
    {
        return RotaApiShiftChanges::instance().assessGuaranteedHours(std::move(employeeId));
    }
    // Unlike the reads, this is a coroutine itself: the strings live in its frame and are moved
    // out once. Empty offeredWeeklyHours are passed on as empty, not as 0.
    QCoro::Task<void> recordGuaranteedHoursOffer(QString assessmentId, QString employeeId, QString event, QString note,
                                                 std::optional<double> offeredWeeklyHours,
                                                 QString recordedByName) override
    {
        co_await RotaApiShiftChanges::instance().recordGuaranteedHoursOffer(
            std::move(assessmentId), std::move(employeeId), std::move(event), std::move(note), offeredWeeklyHours,
            std::move(recordedByName));
    }
};

} // namespace

ServiceHolder<ComplianceEvidenceSource> &ComplianceEvidenceSource::holder()
{
    // A function-local static is built on the first call, so use from another file's static
    // initialiser still finds it constructed.
    static ServiceHolder<ComplianceEvidenceSource> h(AppServices::Tier::screens,
                                                     [] { return std::make_unique<ServerComplianceEvidenceSource>(); });
    return h;
}

ComplianceEvidenceSource &ComplianceEvidenceSource::instance()
{
    return holder().instance();
}
