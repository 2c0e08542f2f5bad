// The workbook import: choosing sheets and columns, reading cells, matching names, and the sheet imports
// that turn a filled-in workbook into shift patterns and training sessions.
#pragma once

#include "app/models/workbook.h"
#include "app/services/workbook_import/bulk_upload_template.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

struct AscWdsReference;
class EmployeeModel;
class ShiftPattern;
class SiteModel;
class TrainingModel;
class WorkbookImportBackend;
namespace QCoro {
template<typename T>
class Task;
}

/// The records one sheet import brought in and what the user is told about its rows.
struct SheetImportResult
{
    int count = 0;
    QStringList warnings;
};

/// A whole workbook's import: counts by sheet kind ("Shifts", "Staff", "Clients", "Training") in the
/// order the sheets were imported, and every warning in the order it was produced.
struct WorkbookImportResult
{
    QList<QPair<QString, int>> counts;
    QStringList warnings;
};

/// An import that cannot go on (a sheet without a name column, a failed read or write); the message is
/// for the user.
class WorkbookImportError : public std::runtime_error
{
public:
    explicit WorkbookImportError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

enum class BranchNameMatch {
    matched,
    ambiguous,
    unknown,
};

struct StaffNameResolution
{
    QStringList ids;       ///< document-store ids of the names that matched one person
    QStringList unknown;   ///< the names, as written, that matched nobody
    QStringList ambiguous; ///< the names that matched two or more people
};

/// Told after each row of a run: rows done, rows in all.
using WorkbookImportProgress = std::function<void(int done, int total)>;

class ExcelService
{
public:
    /// Reads and writes through the rota server and the organisation directory of this process.
    ExcelService();
    /// Reads and writes through `backend` (tests, and the dry run's recording backend).
    explicit ExcelService(std::shared_ptr<WorkbookImportBackend> backend);
    ~ExcelService();

    // --- files ------------------------------------------------------------------------------------
    /// The picker for one ".xlsx" file, then the read (off the window's thread). Nothing on cancel;
    /// throws WorkbookReadError for a file that is not a readable workbook.
    QCoro::Task<std::optional<Workbook>> pickWorkbook();
    /// Reads workbook bytes on a worker thread, keeping only the sheets an import would choose.
    static QCoro::Task<Workbook> readWorkbook(QByteArray bytes);
    /// Whether an import would read a sheet of this name at this position (the first sheet always).
    static bool isImportSheet(const QString &name, int index);

    // --- the bulk upload template (bulk_upload_template.cpp) ----------------------------------------
    /// Reads the organisation, its branches and the Skills for Care code tables, builds and writes the
    /// template and hands it to the share step. Not delivered when the writer gave no bytes; what the
    /// template lacks because the branches or the code tables could not be read is said in `missing`.
    /// Throws when the organisation cannot be read or the file cannot be shared.
    static QCoro::Task<BulkUploadTemplateResult> generateBulkUploadTemplate();
    /// The whole template for this currency symbol, code tables and sites (no input or output).
    static BulkUploadTemplateWorkbook buildBulkUploadTemplateWorkbook(const QString &currencySymbol,
                                                                      const AscWdsReference &reference,
                                                                      const QList<SiteModel> &sites);
    /// The .xlsx bytes of the template; empty when the writer could not produce them.
    static QByteArray writeBulkUploadTemplate(const BulkUploadTemplateWorkbook &workbook);
    /// The Column Guide's rows: Sheet, Column, Required?, What to put in it, If you leave it blank.
    static QList<QStringList> _columnGuideRows(const QString &currencySymbol, bool hasCodeTables, bool multiSite);
    /// A workforce data set column's value on the first Staff sample row; `label` gives a code table's
    /// first label for a field key.
    static QString _ascWdsSampleValue(const QString &fieldKey, const std::function<QString(const QString &)> &label);

    // --- sheet imports ----------------------------------------------------------------------------
    QCoro::Task<SheetImportResult> importShiftPatterns(const Workbook &workbook, WorkbookImportProgress progress = {});
    QCoro::Task<SheetImportResult> importTrainings(const Workbook &workbook, WorkbookImportProgress progress = {});
    /// Every recognised sheet, shift patterns first, then training. Throws WorkbookImportError.
    QCoro::Task<WorkbookImportResult> importWorkbook(const Workbook &workbook, WorkbookImportProgress progress = {});
    /// The data rows the run of importWorkbook goes through (the "m" of its progress).
    static int importRowCount(const Workbook &workbook);

    // --- sheet choice and columns -----------------------------------------------------------------
    /// The first sheet whose lower-cased name holds one of the words; nothing when none does.
    static const WorkbookSheet *sheetNamed(const Workbook &workbook, const QStringList &words);
    static int findColumn(const WorkbookRow &header, const QStringList &candidates, const QStringList &noneOf = {});
    static bool headerMatches(const QString &header, const QString &candidate);
    /// Throws WorkbookImportError naming the sheet when the index is -1.
    static void requireNameColumnFound(int columnIndex, const QString &sheetName);

    // --- cell readers -----------------------------------------------------------------------------
    static std::optional<QString> blankToNull(const std::optional<QString> &text);
    static std::optional<QDateTime> parseDateString(const std::optional<QString> &text);
    static std::optional<QDateTime> parseDateCell(const std::optional<QString> &text, const QString &label,
                                                  int rowNumber, QStringList &warnings);
    static QStringList parseListCell(const std::optional<QString> &text);
    static bool parseYesNo(const std::optional<QString> &text);
    static double parseNumOrDefault(const std::optional<QString> &text, const QString &label, int rowNumber,
                                    QStringList &warnings, double defaultValue);
    static QString _trimNum(double value);
    static std::optional<QString> parseTimeString(const std::optional<QString> &text);
    /// A time column's cell: typed text by parseTimeString; a time-of-day cell on a whole minute (a typed
    /// "08:00" the spreadsheet saved as a time) as that time.
    static std::optional<QString> timeCell(const WorkbookRow &row, int column);

    // --- names ------------------------------------------------------------------------------------
    static QString nameMatchKey(const QString &text);
    static StaffNameResolution resolveStaffIds(const QStringList &names, const QList<EmployeeModel> &staff);
    static std::optional<QString> _resolveOneStaffName(const std::optional<QString> &text,
                                                       const QList<EmployeeModel> &staff, const QString &label,
                                                       int rowNumber, QStringList &warnings);
    static std::optional<QString> staffNameAmbiguityWarning(const QStringList &ambiguous, const QString &cellPhrase);
    static std::optional<QString> resolveShiftPatternIdByName(const QList<ShiftPattern> &patterns,
                                                              const QStringList &names);
    static QPair<std::optional<QString>, BranchNameMatch> resolveBranchIdByName(const QList<SiteModel> &sites,
                                                                                const QString &name);
    static std::optional<SiteModel> _defaultBranch(const QList<SiteModel> &sites);
    static QString _branchNameList(const QList<SiteModel> &sites);
    /// name key + "|" + year-month-day without leading zeros ("first aid|2026-9-5").
    static QString _trainingSessionKey(const QString &name, const QDate &date);

private:
    QCoro::Task<SheetImportResult> importShiftPatternsCounted(const Workbook &workbook, WorkbookImportProgress progress,
                                                              int &done, int total);
    QCoro::Task<SheetImportResult> importTrainingsCounted(const Workbook &workbook, WorkbookImportProgress progress,
                                                          int &done, int total);

    std::shared_ptr<WorkbookImportBackend> m_backend;
};
