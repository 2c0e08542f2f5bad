// The dry run of a workbook import and the import itself as a job that outlives the screen that began it.
#pragma once

#include "app/models/workbook.h"
#include "app/services/workbook_import/excel_service.h"

#include <QObject>

#include <memory>
#include <optional>

class WorkbookImportBackend;
namespace QCoro {
template<typename T>
class Task;
}

/// Which sheets a run imports: the whole workbook, or only its staff or its clients sheet (each falling back
/// to the first sheet, as the single-sheet imports do).
enum class WorkbookImportScope {
    wholeWorkbook,
    staffOnly,
    clientsOnly,
};

/// What an import of the workbook would do, sheet by sheet, with the warnings it would give.
struct WorkbookPlan
{
    struct Sheet
    {
        QString kind;      ///< "Shifts", "Staff", "Clients", "Training"
        QString sheetName; ///< as in the workbook
        int creates = 0;
        int updates = 0;
        ImportWarnings warnings; ///< this sheet's own, so each row named is one of its rows
    };
    QList<Sheet> sheets;
    ImportWarnings warnings;
    /// Why the import would stop (a sheet without a name column, a failed read); nothing when it would not.
    std::optional<QString> failure;
    int rows = 0; ///< the data rows the import goes through
};

/// Plans over the current records through `backend`, writing nothing: every read goes to it, every write
/// is kept in a recording stand-in so that later sheets see what earlier ones would create.
QCoro::Task<WorkbookPlan> planWorkbookImport(Workbook workbook, std::shared_ptr<WorkbookImportBackend> backend,
                                             WorkbookImportScope scope = WorkbookImportScope::wholeWorkbook);

/// Runs the imports of `scope` (importWorkbook, importEmployees or importServiceUsers); the counts of a
/// single sheet come under its kind.
QCoro::Task<WorkbookImportResult> runWorkbookImport(ExcelService &service, const Workbook &workbook,
                                                    WorkbookImportScope scope, WorkbookImportProgress progress = {});

/// Runs importWorkbook on its own (taking back a run that fails after writing): not a child of any window, so closing
/// the screen loses nothing; it deletes itself once it has told how it ended.
class WorkbookImportJob final : public QObject
{
    Q_OBJECT
public:
    /// Starts at once (on the caller's thread, the window's); the signals come on it.
    static WorkbookImportJob *start(Workbook workbook, std::shared_ptr<WorkbookImportBackend> backend,
                                    WorkbookImportScope scope = WorkbookImportScope::wholeWorkbook);

    /// "n of m" for the rows done so far.
    static QString progressText(int done, int total);

Q_SIGNALS:
    void progressed(int done, int total);
    void finished(const WorkbookImportResult &result);
    void failed(const QString &message);

private:
    WorkbookImportJob(Workbook workbook, std::shared_ptr<WorkbookImportBackend> backend, WorkbookImportScope scope);
    QCoro::Task<void> run();
    WorkbookImportProgress progressReporter();

    Workbook m_workbook;
    std::shared_ptr<WorkbookImportBackend> m_backend;
    WorkbookImportScope m_scope;
};
