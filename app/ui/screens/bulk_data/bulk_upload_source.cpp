/*
 * Forwards the requests of the bulk data page to the services behind them and keeps the one
 * process-wide slot that can replace this default. The instance method returns the installed
 * source when there is one, otherwise a fallback object built on first need.
 */
#include "app/ui/screens/bulk_data/bulk_upload_source.h"

#include "app/services/workbook_import/excel_service.h"
#include "app/services/workbook_import/workbook_import_backend.h"

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

BulkUploadSource *&installedBulkUploadSource()
{
    static BulkUploadSource *installed = nullptr;
    return installed;
}

} // namespace

QCoro::Task<std::optional<Workbook>> BulkUploadSource::pickWorkbook()
{
    ExcelService service;
    co_return co_await service.pickWorkbook();
}

QCoro::Task<WorkbookPreview> BulkUploadSource::preview(Workbook workbook, std::optional<QString> onlyKind)
{
    // The backend comes from the virtual importBackend, so overriding that alone also changes what
    // the preview runs against.
    return previewWorkbookImport(std::move(workbook), importBackend(), std::move(onlyKind));
}

std::shared_ptr<WorkbookImportBackend> BulkUploadSource::importBackend()
{
    return makeServerWorkbookImportBackend();
}

std::shared_ptr<BulkDeleteBackend> BulkUploadSource::deleteBackend()
{
    return makeBulkDeleteBackend();
}

QCoro::Task<BulkTemplateOutcome> BulkUploadSource::generateTemplate()
{
    const BulkUploadTemplateResult result = co_await ExcelService::generateBulkUploadTemplate();
    co_return BulkTemplateOutcome{result.delivered, result.missing};
}

BulkUploadSource &BulkUploadSource::instance()
{
    static BulkUploadSource fallback;
    return installedBulkUploadSource() ? *installedBulkUploadSource() : fallback;
}

void BulkUploadSource::install(BulkUploadSource *source)
{
    // Only the pointer is kept: the caller owns the source and must keep it alive until another
    // one, or nullptr, is installed.
    installedBulkUploadSource() = source;
}
