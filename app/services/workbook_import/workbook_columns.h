// The one table of the importable sheets' columns, shared by the workbook import (which finds each
// column by words in its header) and the bulk upload template (which writes the headers and the Column
// Guide), so that the two sides cannot drift apart.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

struct WorkbookRow;

/// The four sheets an import reads.
enum class WorkbookSheetKind {
    staff,
    clients,
    shifts,
    training,
};

/// When the template writes a column. `importOnly` columns are found by the import but never written
/// (a retired column whose values are reported and ignored).
enum class WorkbookColumnPresence {
    always,
    multiSite,  ///< only when the organisation has two or more branches
    codeTables, ///< only when the workforce data set code tables are available
    importOnly,
};

/// The three explaining cells of a column's Column Guide row ("Required?", "What to put in it", "If you
/// leave it blank"), with the organisation's words already put in.
struct WorkbookColumnGuide
{
    QString required;
    QString whatToPut;
    QString ifBlank;
};

/// What the guide texts are written for: the organisation's currency symbol and its words for one worker
/// and for several, lower-cased.
struct WorkbookGuideContext
{
    QString currencySymbol;
    QString worker;
    QString workers;
};

/// One column of one sheet.
struct WorkbookColumn
{
    WorkbookSheetKind sheet = WorkbookSheetKind::staff;
    /// Stable name of the column within its sheet: the wire key of the field it fills where there is one
    /// ("name", "contract_hours", "main_job_role_code"), else a name of its own ("location", "branch").
    QString key;
    /// The header the template writes; "{currency}" stands for the currency symbol. Empty for an
    /// import-only column.
    QString header;
    QStringList candidates; ///< findColumn candidates
    QStringList noneOf;     ///< findColumn exclusions
    WorkbookColumnPresence presence = WorkbookColumnPresence::always;

    /// The header with the currency symbol put in.
    QString headerFor(const QString &currencySymbol) const;
    /// The column's index in `header` by its candidates and exclusions, or -1.
    int findIn(const WorkbookRow &headerRow) const;
};

/// The kind of value a workforce data set column holds.
enum class AscWdsColumnKind {
    codeList,    ///< a served code table (`table`)
    fixedChoice, ///< the record's own fixed choices
    year,
    yesNo,
};

/// One of the fifteen workforce data set columns of the Staff sheet.
struct AscWdsColumn
{
    QString fieldKey; ///< the AscWdsRecord wire key
    QString header;   ///< the template's header
    QStringList candidates;
    QStringList noneOf;
    QString label; ///< the field's name in the import's warnings
    AscWdsColumnKind kind = AscWdsColumnKind::codeList;
    QString table; ///< the code table of a code-list column ("MAINJOBROLE"); empty otherwise
};

/// The fifteen workforce data set columns in the data set's field order (the Staff sheet's column order).
const QList<AscWdsColumn> &ascWdsColumns();

/// Every column of the sheet: the template's columns in the template's order (the Staff sheet's
/// workforce data set columns among them, by their AscWdsColumn entries), then the import-only columns.
const QList<WorkbookColumn> &workbookColumns(WorkbookSheetKind sheet);

/// The column of `sheet` named `key`. Asking for a key the table does not have is a programming error
/// (it aborts in a debug build and gives an empty column, found nowhere, otherwise).
const WorkbookColumn &workbookColumn(WorkbookSheetKind sheet, QStringView key);

/// The index in `headerRow` of the column of `sheet` named `key`, or -1 (`workbookColumn(sheet, key).findIn`).
int findWorkbookColumn(const WorkbookRow &headerRow, WorkbookSheetKind sheet, QStringView key);

/// The template's header row of the sheet: its columns present under these conditions, in order, the
/// currency symbol put in.
QStringList workbookTemplateHeaders(WorkbookSheetKind sheet, const QString &currencySymbol, bool multiSite,
                                    bool hasCodeTables);

/// The sheet's name on the template ("Staff", "Clients", "Shifts", "Training"): the Sheet cell of its
/// guide rows.
QString workbookSheetTitle(WorkbookSheetKind sheet);

/// The Column Guide texts of one column (defined beside the guide's other rows, in
/// workbook_column_guide.cpp). A column without guide texts gives three empty texts.
WorkbookColumnGuide workbookColumnGuide(const WorkbookColumn &column, const WorkbookGuideContext &context);
