/*
 * Passes the register's reads, writes and print job on to the shared rota services and the PDF
 * report service, keeping no state of its own. The reads and the print return the service's task
 * directly, so no extra coroutine stands in between. The writes are coroutines that await the
 * service call and give back no value: a caller learns that the write ended or, through an
 * exception passing out of the await, that it failed. Nothing here reloads after a write, so a
 * caller that needs the new state reads again.
 */
#include "app/ui/screens/worker_checks/extended_liability_source.h"

#include "app/models/worker_checks/extended_liability_records.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_liability.h"
#include "app/services/rota_api/rota_api_staff_clients.h"

#include <qcoro/qcorotask.h>

// The function-local static is built on the first call and lives until the program exits, so
// callers may keep the reference.
ExtendedLiabilitySource &ExtendedLiabilitySource::shared()
{
    static ExtendedLiabilitySource source;
    return source;
}

QCoro::Task<QList<ExtendedLiabilityArrangement>> ExtendedLiabilitySource::arrangements(bool includeEnded)
{
    return RotaApiLiability::instance().listExtendedLiabilityArrangements(includeEnded);
}

QCoro::Task<ExtendedLiabilitySummary> ExtendedLiabilitySource::summary()
{
    return RotaApiLiability::instance().getExtendedLiabilitySummary();
}

QCoro::Task<ExtendedLiabilityArrangementDetail> ExtendedLiabilitySource::detail(QString arrangementId)
{
    return RotaApiLiability::instance().getExtendedLiabilityArrangement(std::move(arrangementId));
}

QCoro::Task<QMap<QString, std::optional<QString>>> ExtendedLiabilitySource::contractBases()
{
    return RotaApiStaffClients::instance().getStaffContractBases();
}

// Both strings are taken by value and so live in the coroutine's own frame; they can be moved on
// because nothing reads them after the await.
QCoro::Task<void> ExtendedLiabilitySource::setContractBasis(QString staffId, QString basis)
{
    co_await RotaApiStaffClients::instance().setStaffContractBasis(std::move(staffId), std::move(basis));
}

// `startedOn` goes on as it came: an empty optional is not replaced by a date here.
QCoro::Task<void> ExtendedLiabilitySource::createArrangement(QString counterpartyName, QString role,
                                                             QString createdByName, QString description,
                                                             std::optional<QDate> startedOn)
{
    co_await RotaApiLiability::instance().createExtendedLiabilityArrangement(
        std::move(counterpartyName), std::move(role), std::move(createdByName), std::move(description), startedOn);
}

QCoro::Task<void> ExtendedLiabilitySource::closeArrangement(QString arrangementId, QDate endedOn)
{
    co_await RotaApiLiability::instance().closeExtendedLiabilityArrangement(std::move(arrangementId), endedOn);
}

QCoro::Task<void> ExtendedLiabilitySource::recordRequirement(ExtendedLiabilityRequirementInput input)
{
    co_await RotaApiLiability::instance().recordExtendedLiabilityRequirement(std::move(input));
}

QCoro::Task<void> ExtendedLiabilitySource::withdrawRequirement(QString requirementId, QString reason)
{
    co_await RotaApiLiability::instance().withdrawExtendedLiabilityRequirement(std::move(requirementId),
                                                                               std::move(reason));
}

QCoro::Task<void> ExtendedLiabilitySource::recordScopeAnswer(ExtendedLiabilityScopeAnswerInput input)
{
    co_await RotaApiLiability::instance().recordExtendedLiabilityScopeAnswer(std::move(input));
}

QCoro::Task<void> ExtendedLiabilitySource::withdrawScopeAnswer(QString answerId, QString reason)
{
    co_await RotaApiLiability::instance().withdrawExtendedLiabilityScopeAnswer(std::move(answerId), std::move(reason));
}

QCoro::Task<void> ExtendedLiabilitySource::printReport(PdfReportRequest request, QString fileName)
{
    return PdfReportService::printReport(std::move(request), std::move(fileName));
}
