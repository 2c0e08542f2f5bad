/*
 * Lays out the plan of an import for display. The planner does the dry run, its sheets are copied
 * across in plan order, and the reader's cell problems are then shared out among them by the sheet
 * name each begins with. The two counts add up what that left.
 */
#include "app/services/bulk_data/workbook_preview.h"

#include "app/services/workbook_import/workbook_import_job.h"

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

int WorkbookPreview::warningCount() const
{
    int n = 0;
    for (const Sheet &s : sheets)
        n += int(s.warnings.size());
    return n;
}

int WorkbookPreview::cellProblemCount() const
{
    int n = int(otherCellProblems.size());
    for (const Sheet &s : sheets)
        n += int(s.cellProblems.size());
    return n;
}

QCoro::Task<WorkbookPreview> previewWorkbookImport(Workbook workbook, std::shared_ptr<WorkbookImportBackend> backend,
                                                   std::optional<QString> onlyKind)
{
    // Any other kind falls to the whole workbook, just as none does.
    const WorkbookImportScope scope = onlyKind == u"Staff"_s     ? WorkbookImportScope::staffOnly
                                      : onlyKind == u"Clients"_s ? WorkbookImportScope::clientsOnly
                                                                 : WorkbookImportScope::wholeWorkbook;
    // Both lists are copied now because the workbook is moved into the planner below.
    const QStringList cellProblems = workbook.cellProblems;
    const QStringList sheetNames = workbook.sheetNames();
    const WorkbookPlan plan = co_await planWorkbookImport(std::move(workbook), std::move(backend), scope);
    WorkbookPreview preview;
    preview.failure = plan.failure;
    preview.rows = plan.rows;
    for (const WorkbookPlan::Sheet &s : plan.sheets)
        preview.sheets << WorkbookPreview::Sheet{s.kind, s.sheetName, s.creates, s.updates, s.warnings, {}};
    // The reader names a problem's sheet first ("Sheet 'Staff', row 3, ..."); problems of sheets this import
    // does not read are left out.
    for (const QString &problem : cellProblems) {
        bool placed = false, otherSheet = false;
        for (WorkbookPreview::Sheet &sheet : preview.sheets) {
            // The closing quote and comma are part of the match, so a problem of sheet 'Staff 2'
            // is not put under 'Staff'.
            if (problem.startsWith(u"Sheet '"_s + sheet.sheetName + u"',"_s)) {
                sheet.cellProblems << problem;
                placed = true;
                break;
            }
        }
        // A problem that names an unplanned sheet is dropped; only one that names no sheet is
        // kept.
        for (const QString &name : sheetNames)
            otherSheet = otherSheet || problem.startsWith(u"Sheet '"_s + name + u"',"_s);
        if (!placed && !otherSheet)
            preview.otherCellProblems << problem;
    }
    co_return preview;
}
