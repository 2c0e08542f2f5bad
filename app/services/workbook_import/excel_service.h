// The workbook import: choosing sheets and columns, reading cells, matching names, and the sheet imports
// that turn a filled-in workbook into shift patterns and training sessions.
#pragma once

#include "app/models/workbook.h"
#include "app/services/workbook_import/bulk_upload_template.h"
#include "app/services/workbook_import/import_warnings.h"

#include "app/models/doc_value.h"
#include "app/models/employee_model.h"
#include "app/models/important_date_model.h"
#include "app/models/service_user_model.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

struct AscWdsReference;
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
    ImportWarnings warnings;
};

/// What parseStaffSheet built: the staff members in row order, each one's branch (a server site id, or
/// none), and the warnings.
struct StaffSheetReading
{
    QList<std::optional<QString>> branchIds;
    QList<EmployeeModel> staff;
    ImportWarnings warnings;
};

/// A whole workbook's import: counts by sheet kind ("Shifts", "Staff", "Clients", "Training") in the
/// order the sheets were imported, and every warning in the order it was produced.
struct WorkbookImportResult
{
    /// One sheet's warnings, under the sheet they are about (its rows are that sheet's rows).
    struct SheetWarnings
    {
        QString kind;
        QString sheetName; ///< as in the workbook
        ImportWarnings warnings;
    };
    QList<QPair<QString, int>> counts;
    ImportWarnings warnings;
    QList<SheetWarnings> bySheet; ///< the same warnings, by sheet, in the order of `counts`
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
    /// The staff sheet (else the first sheet): new people created, existing names skipped.
    QCoro::Task<SheetImportResult> importEmployees(const Workbook &workbook, WorkbookImportProgress progress = {});
    /// The clients sheet (else the first sheet): new clients written, existing names skipped.
    QCoro::Task<SheetImportResult> importServiceUsers(const Workbook &workbook, WorkbookImportProgress progress = {});
    /// Every recognised sheet: shift patterns, staff, clients, then training. Throws WorkbookImportError.
    QCoro::Task<WorkbookImportResult> importWorkbook(const Workbook &workbook, WorkbookImportProgress progress = {});
    /// The data rows the run of importWorkbook goes through (the "m" of its progress).
    static int importRowCount(const Workbook &workbook);

    // --- sheet choice and columns -----------------------------------------------------------------
    /// The first sheet whose lower-cased name holds one of the words; nothing when none does.
    static const WorkbookSheet *sheetNamed(const Workbook &workbook, const QStringList &words);
    /// The sheet importEmployees reads: the first named with "staff", else the first sheet; nothing in a
    /// workbook without sheets.
    static const WorkbookSheet *staffSheet(const Workbook &workbook);
    /// The sheet importServiceUsers reads: the first named with "client" or "service", else the first sheet.
    static const WorkbookSheet *clientsSheet(const Workbook &workbook);
    static int findColumn(const WorkbookRow &header, const QStringList &candidates, const QStringList &noneOf = {});
    static bool headerMatches(const QString &header, const QString &candidate);
    /// Throws WorkbookImportError naming the sheet when the index is -1.
    static void requireNameColumnFound(int columnIndex, const QString &sheetName);

    // --- cell readers -----------------------------------------------------------------------------
    static std::optional<QString> blankToNull(const std::optional<QString> &text);
    static std::optional<QDateTime> parseDateString(const std::optional<QString> &text);
    static std::optional<QDateTime> parseDateCell(const std::optional<QString> &text, const QString &label,
                                                  int rowNumber, QStringList &warnings);
    static std::optional<QDateTime> parseDateCell(const std::optional<QString> &text, const QString &label,
                                                  int rowNumber, ImportWarnings &warnings);
    static QStringList parseListCell(const std::optional<QString> &text);
    static bool parseYesNo(const std::optional<QString> &text);
    static double parseNumOrDefault(const std::optional<QString> &text, const QString &label, int rowNumber,
                                    QStringList &warnings, double defaultValue);
    static QString _trimNum(double value);
    static std::optional<QString> parseTimeString(const std::optional<QString> &text);
    /// A time column's cell: typed text by parseTimeString; a time-of-day cell on a whole minute (a typed
    /// "08:00" the spreadsheet saved as a time) as that time.
    static std::optional<QString> timeCell(const WorkbookRow &row, int column);

    // --- the staff sheet --------------------------------------------------------------------------
    /// Reads the staff sheet against the current records; touches nothing outside its arguments. The
    /// two owner maps (contact key -> name) and the user names (lower-cased) grow as rows are read.
    /// `today` bounds the year cells.
    static StaffSheetReading parseStaffSheet(const WorkbookSheet &sheet, const AscWdsReference &codes,
                                             const QList<SiteModel> &branches, QHash<QString, QString> &emailOwners,
                                             const QSet<QString> &existingNameKeys,
                                             QHash<QString, QString> &mobileOwners, const QString &sheetName,
                                             QSet<QString> &existingUsernames, const QDate &today);
    static std::optional<double> parseRequiredHours(const std::optional<QString> &text, int rowNumber,
                                                    QStringList &warnings);
    static std::optional<double> parseOptionalPayCell(const std::optional<QString> &text, const QString &label,
                                                      int rowNumber, QStringList &warnings);
    static QString parseContractStatus(const std::optional<QString> &text, QStringList &warnings, int rowNumber);
    static std::optional<QString> parseEmploymentType(const std::optional<QString> &text, QStringList &warnings,
                                                      int rowNumber);
    static std::optional<QString> parseWorkerLeaveType(const std::optional<QString> &text, QStringList &warnings,
                                                       int rowNumber);
    /// A workforce data set cell by its column's kind: a code, a year or a flag; null when refused.
    static DocValue _parseAscWdsCell(const QString &fieldKey, const std::optional<QString> &text,
                                     const AscWdsReference &codes, const QDate &today);
    /// Like parseNumOrDefault, and a negative value also gives the default, with its own warning.
    static double parseNonNegativeOrDefault(const std::optional<QString> &text, const QString &label, int rowNumber,
                                            QStringList &warnings, double defaultValue);
    /// A plain C-locale decimal (sign, digits, one point, exponent), finite; nothing otherwise.
    static std::optional<double> parsePlainNumber(const QString &text);
    /// E-mail key: trimmed and lower-cased. Mobile key: the digits, the last nine when there are more.
    static QString emailKey(const std::optional<QString> &email);
    static QString mobileKey(const std::optional<QString> &mobile);

    // --- the clients sheet ------------------------------------------------------------------------
    /// "Shift name: number" entries: the patterns named and their staff numbers of 1 or more.
    static QMap<QString, int> parseShiftStaffingCell(const std::optional<QString> &text,
                                                     const QList<ShiftPattern> &patterns, const QString &clientName,
                                                     int rowNumber, QStringList &warnings);
    /// "date | label | requirement" entries separated by ";"; a date may be "start to end".
    static QList<ImportantDateModel> parseImportantDatesCell(const std::optional<QString> &text,
                                                             const QString &idPrefix, int rowNumber,
                                                             QStringList &warnings);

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
    /// Ticks the run's progress on to `to` rows done.
    static void advanceProgress(int &done, int to, int total, const WorkbookImportProgress &progress);
    /// Told how many of a sheet's records are through, ticks the run on from `base`.
    static std::function<void(int)> progressFrom(int &done, int base, int total, WorkbookImportProgress progress);

    QCoro::Task<SheetImportResult> importShiftPatternsCounted(const Workbook &workbook, WorkbookImportProgress progress,
                                                              int &done, int total);
    QCoro::Task<SheetImportResult> importTrainingsCounted(const Workbook &workbook, WorkbookImportProgress progress,
                                                          int &done, int total);
    QCoro::Task<SheetImportResult> importEmployeesCounted(const WorkbookSheet *sheet, WorkbookImportProgress progress,
                                                          int &done, int total);
    QCoro::Task<SheetImportResult> importServiceUsersCounted(const WorkbookSheet *sheet,
                                                             WorkbookImportProgress progress, int &done, int total);

    std::shared_ptr<WorkbookImportBackend> m_backend;
};
