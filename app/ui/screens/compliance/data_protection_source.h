// The rota-server calls of the data protection, retention and regulatory update pages, and their print
// preview. The organisation for the printed header comes from the directory. Replaceable by tests.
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
struct CareRecordDisposalReport;
struct DpiaFacts;
struct LiveInAgreement;
struct OrgLegalHold;
struct PdfReportRequest;
struct PolicyDocument;
struct PolicyDraft;
struct RetentionSchedule;

class DataProtectionSource
{
public:
    virtual ~DataProtectionSource() = default;

    virtual QCoro::Task<DpiaFacts> dpiaFacts() = 0;
    virtual QCoro::Task<QList<PolicyDocument>> policyHistory() = 0;
    virtual QCoro::Task<CareRecordDisposalReport> careRecordDisposals() = 0;
    virtual QCoro::Task<PolicyDraft> policyDraft() = 0;
    /// The role goes trimmed, or null when blank; the name and the text go unchanged.
    virtual QCoro::Task<PolicyDocument> adoptPolicyDocument(QString adoptedByName, QString adoptedByRole,
                                                            QString content) = 0;

    virtual QCoro::Task<RetentionSchedule> retentionSchedule() = 0;
    virtual QCoro::Task<OrgLegalHold> organisationHold() = 0;
    virtual QCoro::Task<OrgLegalHold> setOrganisationHold(bool on, std::optional<QString> reason) = 0;

    /// A worker's live-in daily-average agreements, addressed by the id the employees screen hands over
    /// (it goes to the server unchanged).
    virtual QCoro::Task<QList<LiveInAgreement>> liveInAgreements(QString staffId) = 0;
    virtual QCoro::Task<LiveInAgreement> createLiveInAgreement(QString staffId, qint64 agreedDailyMinutes,
                                                               QDate agreedOn, QDate effectiveFrom,
                                                               std::optional<QDate> effectiveTo,
                                                               std::optional<QString> notes) = 0;
    /// Gives the agreement its last day.
    virtual QCoro::Task<LiveInAgreement> endLiveInAgreement(QString agreementId, QDate lastDay) = 0;

    /// Lays the report out off the window's thread and opens the print preview.
    virtual QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) = 0;

    static DataProtectionSource &instance();
    static ServiceHolder<DataProtectionSource> &holder();
};
