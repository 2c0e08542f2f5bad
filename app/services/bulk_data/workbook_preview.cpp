#include "app/services/bulk_data/workbook_preview.h"

#include "app/services/logger_service.h"
#include "app/services/workbook_import/excel_service.h"
#include "app/services/workbook_import/workbook_import_backend.h"

#include <qcoro/qcorotask.h>

#include <functional>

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
    const std::function<bool(const QString &)> wanted = [&onlyKind](const QString &kind) {
        return !onlyKind || *onlyKind == kind;
    };
    WorkbookPreview preview;
    preview.rows = ExcelService::importRowCount(workbook);
    auto planning = std::make_shared<PlanningWorkbookImportBackend>(std::move(backend));
    ExcelService service(planning);
    try {
        // The order of the full import: shift patterns, then training (which names staff).
        if (const WorkbookSheet *sheet = ExcelService::sheetNamed(workbook, {u"shift"_s});
            sheet && wanted(u"Shifts"_s)) {
            const int created = planning->createdShiftPatterns();
            const int updated = planning->updatedShiftPatterns();
            const SheetImportResult r = co_await service.importShiftPatterns(workbook);
            preview.sheets << WorkbookPreview::Sheet{u"Shifts"_s, sheet->name,
                                                     planning->createdShiftPatterns() - created,
                                                     planning->updatedShiftPatterns() - updated, r.warnings};
        }
        if (const WorkbookSheet *sheet = ExcelService::sheetNamed(workbook, {u"train"_s});
            sheet && wanted(u"Training"_s)) {
            const int created = planning->createdTrainings();
            const SheetImportResult r = co_await service.importTrainings(workbook);
            preview.sheets << WorkbookPreview::Sheet{u"Training"_s, sheet->name, planning->createdTrainings() - created,
                                                     0, r.warnings};
        }
    } catch (const WorkbookImportError &e) {
        preview.failure = e.message();
    } catch (...) {
        LoggerService::error(u"Workbook preview failed"_s, std::current_exception());
        preview.failure = LoggerService::describeForUser(std::current_exception());
    }
    co_return preview;
}
