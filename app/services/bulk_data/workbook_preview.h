// What an import of a workbook would do, sheet by sheet, before anything is written: the records each
// sheet would add (and, for shift patterns, update) and the warnings of its rows, under its name.
#pragma once

#include "app/models/workbook.h"
#include "app/services/workbook_import/import_warnings.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class WorkbookImportBackend;
namespace QCoro {
template<typename T>
class Task;
}

struct WorkbookPreview
{
    struct Sheet
    {
        QString kind;      ///< "Shifts", "Staff", "Clients", "Training"
        QString sheetName; ///< as in the workbook
        int creates = 0;
        int updates = 0;
        ImportWarnings warnings; ///< worded as they are read
        /// The cells of this sheet the reader passed over (they import as blank), as the reader named them.
        QStringList cellProblems;
    };
    /// In the order the import goes through them.
    QList<Sheet> sheets;
    /// Cell problems the reader gave without naming a sheet (such as a count of further ones).
    QStringList otherCellProblems;
    /// Why the import would stop (a sheet without a name column, a failed read); none when it would not.
    std::optional<QString> failure;
    int rows = 0; ///< the data rows the import goes through

    int warningCount() const;
    /// Every cell problem of the sheets imported, and those without a sheet.
    int cellProblemCount() const;
};

/// The import's dry run (planWorkbookImport) over the current records through `backend`: nothing is
/// written, and later sheets see what earlier ones would create. With `onlyKind` ("Staff", "Clients")
/// only that sheet's import runs, as its own import does.
QCoro::Task<WorkbookPreview> previewWorkbookImport(Workbook workbook, std::shared_ptr<WorkbookImportBackend> backend,
                                                   std::optional<QString> onlyKind = std::nullopt);
