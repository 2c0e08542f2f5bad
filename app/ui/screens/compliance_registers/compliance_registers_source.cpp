/*
 * Connects the compliance registers to the rota server and the print preview. Reads and writes are
 * passed straight to RotaApiTraining and reports to PdfReportService, with nothing cached or
 * checked on the way. Callers reach the implementation through instance(), which asks the shared
 * holder for it.
 */
#include "app/ui/screens/compliance_registers/compliance_registers_source.h"

#include "app/models/compliance/compliance_record_model.h"
#include "app/models/compliance/training_model.h"
#include "app/models/worker_checks/credential_type_models.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_training.h"

#include <qcoro/qcorotask.h>

namespace {

class ServerRegistersSource final : public ComplianceRegistersSource
{
    // Looked up on each call, so this class keeps no state of its own.
    static RotaApiTraining &api() { return RotaApiTraining::instance(); }

public:
    QCoro::Task<QList<CredentialTypeOption>> credentialTypes() override { return api().getCredentialTypes(); }
    QCoro::Task<QList<ComplianceRecordModel>> complianceRecords(bool includeHistory) override
    {
        return api().getComplianceRecords(std::nullopt, includeHistory);
    }
    QCoro::Task<void> createComplianceRecord(ComplianceRecordModel record) override
    {
        // Awaiting here keeps this coroutine suspended until the server call ends, and an
        // exception from that call passes on to the caller. Withdrawing and deleting are not
        // coroutines: they hand back the API's own task.
        co_await api().createComplianceRecord(std::move(record));
    }
    QCoro::Task<void> updateComplianceRecord(ComplianceRecordModel record, QString reason) override
    {
        co_await api().updateComplianceRecord(std::move(record), std::move(reason));
    }
    QCoro::Task<void> withdrawComplianceRecord(QString recordId, QString reason) override
    {
        return api().withdrawComplianceRecord(std::move(recordId), std::move(reason));
    }
    QCoro::Task<QList<TrainingModel>> trainings() override { return api().getTrainings(); }
    QCoro::Task<void> createTraining(TrainingModel training) override
    {
        co_await api().createTraining(std::move(training));
    }
    QCoro::Task<void> updateTraining(TrainingModel training) override
    {
        co_await api().updateTraining(std::move(training));
    }
    QCoro::Task<void> deleteTraining(QString trainingId) override
    {
        return api().deleteTraining(std::move(trainingId));
    }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        return PdfReportService::printReport(std::move(request), std::move(fileName));
    }
};

} // namespace

// The static inside the function is built on the first call, and C++ makes that safe across
// threads, so it does not depend on the start-up order of other globals. The holder receives a
// factory, which keeps the server class private to this file.
ServiceHolder<ComplianceRegistersSource> &ComplianceRegistersSource::holder()
{
    static ServiceHolder<ComplianceRegistersSource> h(AppServices::Tier::screens,
                                                      [] { return std::make_unique<ServerRegistersSource>(); });
    return h;
}

ComplianceRegistersSource &ComplianceRegistersSource::instance()
{
    return holder().instance();
}
