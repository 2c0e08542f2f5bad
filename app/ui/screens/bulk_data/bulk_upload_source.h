// What the Bulk Data page asks of the back ends: the workbook picker, the preview of an import, the
// backends the import and delete jobs run on, and the template. Tests script every answer; the default
// forwards to ExcelService, the rota server and the document store.
#pragma once

#include "app/models/workbook.h"
#include "app/services/bulk_data/bulk_data_activity.h"
#include "app/services/bulk_data/bulk_delete_service.h"
#include "app/services/bulk_data/workbook_preview.h"

#include <QString>

#include <memory>
#include <optional>

class WorkbookImportBackend;
namespace QCoro {
template<typename T>
class Task;
}

/// How a request for the template ended.
struct BulkTemplateOutcome
{
    bool delivered = false; ///< written and handed to the share sheet
    /// What the template lacks because something could not be read, and why; empty when it is whole.
    QString missing;
};

class BulkUploadSource
{
public:
    virtual ~BulkUploadSource() = default;

    /// The picker and the read; none when the user picked nothing.
    virtual QCoro::Task<std::optional<Workbook>> pickWorkbook();
    /// What the import (of one sheet kind only, with `onlyKind`) would do; writes nothing.
    virtual QCoro::Task<WorkbookPreview> preview(Workbook workbook, std::optional<QString> onlyKind);
    virtual std::shared_ptr<WorkbookImportBackend> importBackend();
    virtual std::shared_ptr<BulkDeleteBackend> deleteBackend();
    virtual QCoro::Task<BulkTemplateOutcome> generateTemplate();

    static BulkUploadSource &instance();
    static void install(BulkUploadSource *source); ///< tests; nullptr restores the default
};
