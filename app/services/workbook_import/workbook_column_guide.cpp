// The Column Guide texts of the template, column by column. Kept apart from the column table so that
// the guide's wording can change without touching what the import finds.
#include "app/services/workbook_import/workbook_columns.h"

WorkbookColumnGuide workbookColumnGuide(const WorkbookColumn &column, const WorkbookGuideContext &context)
{
    Q_UNUSED(column);
    Q_UNUSED(context);
    return {};
}
