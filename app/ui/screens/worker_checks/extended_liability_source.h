// What the extended liability register asks of the rota server and the printer, behind an interface a
// test can script: the arrangements, the summary, one arrangement's detail, the workers' contract bases,
// the writes, and the printed list. Staff and the id bridge come from OrgDirectory, not from here.
#pragma once

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
struct ExtendedLiabilityArrangement;
struct ExtendedLiabilityArrangementDetail;
struct ExtendedLiabilityRequirementInput;
struct ExtendedLiabilityScopeAnswerInput;
struct ExtendedLiabilitySummary;
struct PdfReportRequest;

class ExtendedLiabilitySource
{
public:
    virtual ~ExtendedLiabilitySource() = default;

    /// The process-wide source over the shared rota-server service and the report printer.
    static ExtendedLiabilitySource &shared();

    virtual QCoro::Task<QList<ExtendedLiabilityArrangement>> arrangements(bool includeEnded);
    virtual QCoro::Task<ExtendedLiabilitySummary> summary();
    virtual QCoro::Task<ExtendedLiabilityArrangementDetail> detail(QString arrangementId);
    /// Server staff id -> contract basis (none when nothing is recorded).
    virtual QCoro::Task<QMap<QString, std::optional<QString>>> contractBases();
    virtual QCoro::Task<void> setContractBasis(QString staffId, QString basis);
    virtual QCoro::Task<void> createArrangement(QString counterpartyName, QString role, QString createdByName,
                                                QString description, std::optional<QDate> startedOn);
    virtual QCoro::Task<void> closeArrangement(QString arrangementId, QDate endedOn);
    virtual QCoro::Task<void> recordRequirement(ExtendedLiabilityRequirementInput input);
    virtual QCoro::Task<void> withdrawRequirement(QString requirementId, QString reason);
    virtual QCoro::Task<void> recordScopeAnswer(ExtendedLiabilityScopeAnswerInput input);
    virtual QCoro::Task<void> withdrawScopeAnswer(QString answerId, QString reason);
    virtual QCoro::Task<void> printReport(PdfReportRequest request, QString fileName);
};
