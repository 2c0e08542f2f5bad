#include "app/services/workbook_import/workbook_import_job.h"

#include "app/services/logger_service.h"
#include "app/services/workbook_import/workbook_import_backend.h"

#include <QPointer>
#include <QTimer>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

QCoro::Task<WorkbookPlan> planWorkbookImport(Workbook workbook, std::shared_ptr<WorkbookImportBackend> backend)
{
    WorkbookPlan plan;
    plan.rows = ExcelService::importRowCount(workbook);
    auto planning = std::make_shared<PlanningWorkbookImportBackend>(std::move(backend));
    ExcelService service(planning);
    try {
        const WorkbookImportResult result = co_await service.importWorkbook(workbook);
        plan.warnings = result.warnings;
        for (const auto &[kind, count] : result.counts) {
            WorkbookPlan::Sheet sheet;
            sheet.kind = kind;
            if (kind == u"Shifts"_s) {
                sheet.sheetName = ExcelService::sheetNamed(workbook, {u"shift"_s})->name;
                sheet.creates = planning->createdShiftPatterns();
                sheet.updates = planning->updatedShiftPatterns();
            } else if (kind == u"Training"_s) {
                sheet.sheetName = ExcelService::sheetNamed(workbook, {u"train"_s})->name;
                sheet.creates = planning->createdTrainings();
            }
            Q_UNUSED(count);
            plan.sheets << sheet;
        }
    } catch (const WorkbookImportError &e) {
        plan.failure = e.message();
    } catch (const std::exception &) {
        plan.failure = LoggerService::describeForUser(std::current_exception());
    }
    co_return plan;
}

WorkbookImportJob::WorkbookImportJob(Workbook workbook, std::shared_ptr<WorkbookImportBackend> backend)
    : m_workbook(std::move(workbook))
    , m_backend(std::move(backend))
{
}

WorkbookImportJob *WorkbookImportJob::start(Workbook workbook, std::shared_ptr<WorkbookImportBackend> backend)
{
    auto *job = new WorkbookImportJob(std::move(workbook), std::move(backend));
    // Started on the next turn of the event loop, so the caller can connect to the signals first.
    QTimer::singleShot(0, job, [job] { job->run(); });
    return job;
}

QString WorkbookImportJob::progressText(int done, int total)
{
    return QString::number(done) + u" of "_s + QString::number(total);
}

WorkbookImportProgress WorkbookImportJob::progressReporter()
{
    return [self = QPointer<WorkbookImportJob>(this)](int done, int total) {
        if (self)
            Q_EMIT self->progressed(done, total);
    };
}

QCoro::Task<void> WorkbookImportJob::run()
{
    ExcelService service(m_backend);
    const WorkbookImportProgress progress = progressReporter();
    try {
        const WorkbookImportResult result = co_await service.importWorkbook(m_workbook, progress);
        Q_EMIT finished(result);
    } catch (const WorkbookImportError &e) {
        Q_EMIT failed(e.message());
    } catch (const std::exception &) {
        LoggerService::error(u"Workbook import failed"_s, std::current_exception());
        Q_EMIT failed(LoggerService::describeForUser(std::current_exception()));
    }
    deleteLater();
}
