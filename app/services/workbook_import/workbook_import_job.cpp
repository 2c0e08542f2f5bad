/*
 * Plans a workbook import without writing, and runs the real one as a job that reports by signals.
 * Both paths end in runWorkbookImport(), which picks the service calls for the scope. The plan
 * gives it a service over a backend that records creates and updates instead of sending them, then
 * reads that backend's counters. The job goes through runWorkbookImportOrTakeBack(), so a run that
 * fails after writing is undone before the failure is told. A job is made by start(), begins on a
 * later turn of the event loop and deletes itself at the end.
 */
#include "app/services/workbook_import/workbook_import_job.h"

#include "app/services/logger_service.h"
#include "app/services/workbook_import/workbook_import_backend.h"
#include "app/services/workbook_import/workbook_import_undo.h"

#include <QPointer>
#include <QTimer>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace import_job_detail {

// The first row is taken as the heading: 5 rows give 4, while a heading alone, an empty sheet or a
// null sheet gives 0.
int dataRows(const WorkbookSheet *sheet)
{
    return sheet && sheet->rows.size() > 1 ? int(sheet->rows.size()) - 1 : 0;
}

int rowsOf(const Workbook &workbook, WorkbookImportScope scope)
{
    switch (scope) {
    case WorkbookImportScope::staffOnly:
        return dataRows(ExcelService::staffSheet(workbook));
    case WorkbookImportScope::clientsOnly:
        return dataRows(ExcelService::clientsSheet(workbook));
    // Leaves the switch for the count over all sheets below.
    case WorkbookImportScope::wholeWorkbook:
        break;
    }
    return ExcelService::importRowCount(workbook);
}

} // namespace import_job_detail

// The service and the workbook are held by reference across the awaits, so the caller must keep
// both alive until the task has ended.
QCoro::Task<WorkbookImportResult> runWorkbookImport(ExcelService &service, const Workbook &workbook,
                                                    WorkbookImportScope scope, WorkbookImportProgress progress)
{
    if (scope == WorkbookImportScope::wholeWorkbook)
        co_return co_await service.importWorkbook(workbook, progress);
    const bool staff = scope == WorkbookImportScope::staffOnly;
    // Each await into its own named result: GCC 12 destroys the temporary of an await inside ?: twice.
    SheetImportResult r;
    if (staff) {
        SheetImportResult employees = co_await service.importEmployees(workbook, progress);
        r = std::move(employees);
    } else {
        SheetImportResult clients = co_await service.importServiceUsers(workbook, progress);
        r = std::move(clients);
    }
    WorkbookImportResult result;
    // planWorkbookImport() chooses its counters by comparing these exact words, so a change here
    // must be made there too.
    const QString kind = staff ? u"Staff"_s : u"Clients"_s;
    const WorkbookSheet *sheet = staff ? ExcelService::staffSheet(workbook) : ExcelService::clientsSheet(workbook);
    result.counts.append({kind, r.count});
    result.warnings = r.warnings;
    // The warnings go in twice, once for the whole run and once under their sheet; the sheet name
    // is empty when no sheet was found.
    result.bySheet.append({kind, sheet ? sheet->name : QString(), r.warnings});
    co_return result;
}

QCoro::Task<WorkbookPlan> planWorkbookImport(Workbook workbook, std::shared_ptr<WorkbookImportBackend> backend,
                                             WorkbookImportScope scope)
{
    WorkbookPlan plan;
    // Counted before the try, so a plan that fails still tells its rows.
    plan.rows = import_job_detail::rowsOf(workbook, scope);
    // Kept here as well as in the service, because the counters are read once the run is over.
    auto planning = std::make_shared<PlanningWorkbookImportBackend>(std::move(backend));
    ExcelService service(planning);
    try {
        const WorkbookImportResult result = co_await runWorkbookImport(service, workbook, scope);
        plan.warnings = result.warnings;
        // Reached only when the run got to its end: a plan with a failure lists no sheets.
        for (const WorkbookImportResult::SheetWarnings &done : result.bySheet) {
            WorkbookPlan::Sheet sheet;
            sheet.kind = done.kind;
            sheet.sheetName = done.sheetName;
            sheet.warnings = done.warnings;
            if (done.kind == u"Shifts"_s) {
                sheet.creates = planning->createdShiftPatterns();
                sheet.updates = planning->updatedShiftPatterns();
            } else if (done.kind == u"Staff"_s) {
                // The counters cover the whole run, and updates stays 0 for every kind but shifts.
                sheet.creates = planning->createdEmployees();
            } else if (done.kind == u"Clients"_s) {
                sheet.creates = planning->createdClients();
            } else if (done.kind == u"Training"_s) {
                sheet.creates = planning->createdTrainings();
            }
            plan.sheets << sheet;
        }
    } catch (const WorkbookImportError &e) {
        plan.failure = e.message();
    } catch (const std::exception &) {
        plan.failure = LoggerService::describeForUser(std::current_exception());
    }
    co_return plan;
}

WorkbookImportJob::WorkbookImportJob(Workbook workbook, std::shared_ptr<WorkbookImportBackend> backend,
                                     WorkbookImportScope scope)
    : m_workbook(std::move(workbook))
    , m_backend(std::move(backend))
    , m_scope(scope)
{
}

WorkbookImportJob *WorkbookImportJob::start(Workbook workbook, std::shared_ptr<WorkbookImportBackend> backend,
                                            WorkbookImportScope scope)
{
    // The job has no parent, so nothing but its own deleteLater() at the end of run() frees it
    // here; a caller that keeps the pointer must allow for that.
    auto *job = new WorkbookImportJob(std::move(workbook), std::move(backend), scope);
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
    // The guarded pointer turns a late progress call into nothing once the job is gone.
    return [self = QPointer<WorkbookImportJob>(this)](int done, int total) {
        if (self)
            Q_EMIT self->progressed(done, total);
    };
}

QCoro::Task<void> WorkbookImportJob::run()
{
    const WorkbookImportProgress progress = progressReporter();
    try {
        // A run that fails after writing takes back what it wrote, and its failure says so.
        const WorkbookImportResult result =
            co_await runWorkbookImportOrTakeBack(m_backend, m_workbook, m_scope, progress);
        Q_EMIT finished(result);
    } catch (const WorkbookImportError &e) {
        // This message is already worded for the user and may carry the account of what was taken
        // back.
        Q_EMIT failed(e.message());
    } catch (const std::exception &) {
        LoggerService::error(u"Workbook import failed"_s, std::current_exception());
        Q_EMIT failed(LoggerService::describeForUser(std::current_exception()));
    }
    // Deletion waits for the event loop, so this coroutine is not still running inside an object
    // that has been freed.
    deleteLater();
}
