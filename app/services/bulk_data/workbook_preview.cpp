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

QCoro::Task<WorkbookPreview> previewWorkbookImport(Workbook workbook, std::shared_ptr<WorkbookImportBackend> backend,
                                                   std::optional<QString> onlyKind)
{
    const WorkbookImportScope scope = onlyKind == u"Staff"_s     ? WorkbookImportScope::staffOnly
                                      : onlyKind == u"Clients"_s ? WorkbookImportScope::clientsOnly
                                                                 : WorkbookImportScope::wholeWorkbook;
    const WorkbookPlan plan = co_await planWorkbookImport(std::move(workbook), std::move(backend), scope);
    WorkbookPreview preview;
    preview.failure = plan.failure;
    preview.rows = plan.rows;
    for (const WorkbookPlan::Sheet &s : plan.sheets)
        preview.sheets << WorkbookPreview::Sheet{s.kind, s.sheetName, s.creates, s.updates, s.warnings};
    co_return preview;
}
