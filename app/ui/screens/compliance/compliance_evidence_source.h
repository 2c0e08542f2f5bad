// Where the compliance evidence page reads and writes: the notice summary, the offer ledger and the
// cancellation register of a period, every guaranteed-hours assessment with the offers after them, a
// new assessment and a new offer event. Staff ids are the server's; the page maps them through the
// organisation directory. Replaceable by tests.
#pragma once

#include "app/base/service_holder.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
struct CancellationRegisterReport;
struct GuaranteedHoursAssessment;
struct GuaranteedHoursOffer;
struct GuaranteedHoursReport;
struct NoticeSummary;
struct OfferLedgerReport;

class ComplianceEvidenceSource
{
public:
    virtual ~ComplianceEvidenceSource() = default;

    virtual QCoro::Task<NoticeSummary> noticeSummary(QDate from, QDate to) = 0;
    virtual QCoro::Task<OfferLedgerReport> offerLedger(QDate from, QDate to) = 0;
    virtual QCoro::Task<CancellationRegisterReport> cancellationRegister(QDate from, QDate to) = 0;
    virtual QCoro::Task<GuaranteedHoursReport> guaranteedHoursReport() = 0;
    virtual QCoro::Task<QList<GuaranteedHoursOffer>> guaranteedHoursOffers() = 0;
    /// `employeeId` is a document-store id.
    virtual QCoro::Task<GuaranteedHoursAssessment> assessGuaranteedHours(QString employeeId) = 0;
    virtual QCoro::Task<void> recordGuaranteedHoursOffer(QString assessmentId, QString employeeId, QString event,
                                                         QString note, std::optional<double> offeredWeeklyHours,
                                                         QString recordedByName) = 0;

    static ComplianceEvidenceSource &instance();
    static ServiceHolder<ComplianceEvidenceSource> &holder();
};
