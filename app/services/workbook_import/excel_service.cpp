/*
 * Turns an uploaded spreadsheet into stored shift patterns, staff, clients and training sessions.
 * Bytes are parsed on a worker thread into a Workbook, and the import methods then find their
 * sheet in it by key words, map the header to columns and pass rows to the backend one after
 * another. Rows that cannot be used become warnings in the result and the import goes on. A full
 * import passes a single row counter through the sheets in turn, so progress runs on from one to
 * the next. Training comes last because its bookings are matched against the staff list.
 */
#include "app/services/workbook_import/excel_service.h"

#include "app/models/compliance/training_model.h"
#include "app/models/employee_model.h"
#include "app/models/shift_pattern.h"
#include "app/services/reports/file_delivery_service.h"
#include "app/services/workbook_import/workbook_columns.h"
#include "app/services/workbook_import/workbook_import_backend.h"
#include "platform/workbook/workbook_reader.h"

#include <QHash>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace excel_import_detail {

// The same word lists serve both the row count and the import, so the progress total is taken from
// the sheet that is then read.
const QStringList kShiftWords{u"shift"_s};
const QStringList kStaffWords{u"staff"_s};
const QStringList kClientWords{u"client"_s, u"service"_s};
const QStringList kTrainingWords{u"train"_s};

// Counts the rows below the header: 5 rows give 4, while a missing, empty or header-only sheet
// gives 0. The size is tested before subtracting because it is unsigned and would wrap at zero.
int dataRows(const WorkbookSheet *sheet)
{
    return sheet && sheet->rows.size() > 1 ? int(sheet->rows.size()) - 1 : 0;
}

/// Ticks the run's progress once per data row.
struct RowTicker
{
    // Both references belong to the caller and must outlive the ticker. Because done is shared,
    // rows ticked for one sheet stay counted when the next begins.
    const WorkbookImportProgress &progress;
    int &done;
    int total;
    void tick() const
    {
        // Counted even without a callback, and before reporting, so the first row is reported as 1
        // rather than 0.
        ++done;
        if (progress)
            progress(done, total);
    }
};

// The sheet must not be null, as its name is read here. Warnings are stored twice, once in the
// flat list and once under their sheet.
void addSheet(WorkbookImportResult &result, const QString &kind, const WorkbookSheet *sheet, const SheetImportResult &r)
{
    result.counts.append({kind, r.count});
    result.warnings << r.warnings;
    result.bySheet.append({kind, sheet->name, r.warnings});
}

Workbook readBytes(const QByteArray &bytes)
{
    WorkbookReadOptions options;
    options.keepSheet = &ExcelService::isImportSheet;
    return makeWorkbookReader()->read(bytes, options);
}

// Holds either a workbook or the text of an error; the error stays empty when reading succeeded.
struct ReadOutcome
{
    std::optional<Workbook> workbook;
    QString error;
};

// Runs on the worker thread and turns exceptions into text. The reader's own error is caught first
// so that its message is passed on unchanged, without the general prefix.
ReadOutcome readOutcome(const QByteArray &bytes)
{
    try {
        return {readBytes(bytes), QString()};
    } catch (const WorkbookReadError &e) {
        return {std::nullopt, e.message()};
    } catch (const std::exception &e) {
        return {std::nullopt, u"The workbook could not be read: "_s + QString::fromUtf8(e.what())};
    }
}

} // namespace excel_import_detail

ExcelService::ExcelService() : m_backend(makeServerWorkbookImportBackend()) {}

// Lets the caller supply the backend; the default constructor uses the server one.
ExcelService::ExcelService(std::shared_ptr<WorkbookImportBackend> backend) : m_backend(std::move(backend)) {}

ExcelService::~ExcelService() = default;

// Gives no value when nothing was picked, and throws WorkbookReadError when the file is too large
// or cannot be read.
QCoro::Task<std::optional<Workbook>> ExcelService::pickWorkbook()
{
    const QStringList extensions(u"xlsx"_s);
    const qint64 maxBytes = WorkbookLimits().maxFileBytes;
    const auto picked = co_await FileDeliveryService::pickFileUpTo(extensions, maxBytes);
    if (!picked)
        co_return std::nullopt;
    // Empty bytes with a size above the limit mean the content was withheld for being too large. A
    // file of size 0 does not match and goes on to the reader. The 64 MB in the message is fixed
    // text, so it has to change together with the limit.
    if (picked->bytes.isEmpty() && picked->size > maxBytes)
        throw WorkbookReadError(u"The file is larger than 64 MB, the most a workbook may be."_s);
    co_return co_await readWorkbook(picked->bytes);
}

// The bytes are taken by value, so they remain valid while the coroutine is suspended.
QCoro::Task<Workbook> ExcelService::readWorkbook(QByteArray bytes)
{
    // The reader's error is carried back as text: an exception does not cross the worker thread here.
    const excel_import_detail::ReadOutcome outcome =
        co_await QtConcurrent::run(&excel_import_detail::readOutcome, bytes);
    if (!outcome.workbook)
        throw WorkbookReadError(outcome.error);
    co_return *outcome.workbook;
}

// Blank and rejected rows count too, because the row loops tick for them as well; leaving them out
// would push progress past its total.
int ExcelService::importRowCount(const Workbook &workbook)
{
    using namespace excel_import_detail;
    return dataRows(sheetNamed(workbook, kShiftWords)) + dataRows(sheetNamed(workbook, kStaffWords))
           + dataRows(sheetNamed(workbook, kClientWords)) + dataRows(sheetNamed(workbook, kTrainingWords));
}

// The workbook is held by reference across suspensions, so the caller must keep it alive until the
// task finishes.
QCoro::Task<SheetImportResult> ExcelService::importShiftPatterns(const Workbook &workbook,
                                                                 WorkbookImportProgress progress)
{
    using namespace excel_import_detail;
    // Lives in this coroutine's frame, which stays in place while the counted import is awaited,
    // so the reference passed on remains valid.
    int done = 0;
    co_return co_await importShiftPatternsCounted(workbook, progress, done,
                                                  dataRows(sheetNamed(workbook, kShiftWords)));
}

QCoro::Task<SheetImportResult> ExcelService::importTrainings(const Workbook &workbook, WorkbookImportProgress progress)
{
    using namespace excel_import_detail;
    int done = 0;
    co_return co_await importTrainingsCounted(workbook, progress, done, dataRows(sheetNamed(workbook, kTrainingWords)));
}

// Creates or updates one pattern per usable row, matching by name key. The caller owns done and
// total, which may cover more sheets than this one.
QCoro::Task<SheetImportResult> ExcelService::importShiftPatternsCounted(const Workbook &workbook,
                                                                        WorkbookImportProgress progress, int &done,
                                                                        int total)
{
    using namespace excel_import_detail;
    SheetImportResult result;
    const WorkbookSheet *sheet = sheetNamed(workbook, kShiftWords);
    if (!sheet || sheet->rows.empty())
        co_return result;
    const WorkbookRow &header = sheet->rows.front();
    const int nameCol = findWorkbookColumn(header, WorkbookSheetKind::shifts, u"name");
    const int startCol = findWorkbookColumn(header, WorkbookSheetKind::shifts, u"start_time");
    const int endCol = findWorkbookColumn(header, WorkbookSheetKind::shifts, u"end_time");
    requireNameColumnFound(nameCol, sheet->name);

    const QList<ShiftPattern> existing = co_await m_backend->shiftPatterns();
    QHash<QString, ShiftPattern> byKey; // a later pattern of the same key wins
    for (const ShiftPattern &p : existing)
        byKey.insert(nameMatchKey(p.name()), p);

    const RowTicker ticker{progress, done, total};
    for (std::size_t i = 1; i < sheet->rows.size(); ++i) {
        const WorkbookRow &row = sheet->rows[i];
        const auto name = blankToNull(row.text(nameCol));
        if (!name) {
            ticker.tick();
            continue;
        }
        // Both times are needed or the row is rejected whole. They are not compared with each
        // other, so a night shift from 20:30 to 08:00 is accepted.
        const auto start = timeCell(row, startCol);
        const auto end = timeCell(row, endCol);
        if (!start || !end) {
            result.warnings
                << u"Row "_s + QString::number(row.number) + u": the shift '"_s + *name
                       + u"' was NOT imported — 'Start Time' and 'End Time' must both be a 24-hour time like 08:00 or 20:30."_s;
            ticker.tick();
            continue;
        }
        const QString key = nameMatchKey(*name);
        const auto found = byKey.constFind(key);
        if (found != byKey.constEnd()) {
            // An update keeps the pattern's own shift type and colour.
            ShiftPattern::Fields fields;
            fields.id = found->id();
            fields.name = *name;
            fields.startTime = *start;
            fields.endTime = *end;
            fields.colorValue = found->colorValue();
            fields.shiftType = found->shiftType();
            const ShiftPattern saved = co_await m_backend->updateShiftPattern(ShiftPattern(fields));
            // Later rows of the same key then start from the saved pattern instead of the one
            // loaded at the beginning.
            byKey.insert(key, saved);
        } else {
            ShiftPattern::Fields fields;
            fields.name = *name;
            fields.startTime = *start;
            fields.endTime = *end;
            fields.colorValue = ShiftPattern::defaultColorValue;
            fields.shiftType = u"standard"_s;
            const ShiftPattern saved = co_await m_backend->createShiftPattern(ShiftPattern(fields));
            // Without this, a second row with the same name would create a second pattern instead
            // of updating the first.
            byKey.insert(key, saved);
        }
        // Counts saved rows, not distinct patterns: two rows with one name add 2.
        ++result.count;
        ticker.tick();
    }
    co_return result;
}

// Creates sessions but never updates them: a row whose name and start date are already taken is
// skipped and reported after the loop.
QCoro::Task<SheetImportResult>
ExcelService::importTrainingsCounted(const Workbook &workbook, WorkbookImportProgress progress, int &done, int total)
{
    using namespace excel_import_detail;
    SheetImportResult result;
    const WorkbookSheet *sheet = sheetNamed(workbook, kTrainingWords);
    if (!sheet || sheet->rows.empty())
        co_return result;
    const WorkbookRow &header = sheet->rows.front();
    const int nameCol = findWorkbookColumn(header, WorkbookSheetKind::training, u"name");
    const int startCol = findWorkbookColumn(header, WorkbookSheetKind::training, u"date");
    const int endCol = findWorkbookColumn(header, WorkbookSheetKind::training, u"end_date");
    const int locationCol = findWorkbookColumn(header, WorkbookSheetKind::training, u"location");
    const int staffCol = findWorkbookColumn(header, WorkbookSheetKind::training, u"assigned_staff_ids");
    requireNameColumnFound(nameCol, sheet->name);

    QSet<QString> existingKeys;
    const QList<TrainingModel> sessions = co_await m_backend->trainings();
    for (const TrainingModel &t : sessions)
        existingKeys.insert(_trainingSessionKey(t.name(), t.date().date()));
    const QList<EmployeeModel> staff = co_await m_backend->employees();
    // Awaited before the first session is created, since the bookings below are resolved against
    // this same list.
    co_await m_backend->resolveStaffIds(staff);

    // Skipped names are gathered here so that each reason gives one warning for the sheet rather
    // than one per row.
    QStringList existingNames, earlierNames;
    QSet<QString> seenKeys;
    const RowTicker ticker{progress, done, total};
    for (std::size_t i = 1; i < sheet->rows.size(); ++i) {
        const WorkbookRow &row = sheet->rows[i];
        const QString n = QString::number(row.number);
        const auto name = blankToNull(row.text(nameCol));
        if (!name) {
            ticker.tick();
            continue;
        }
        const auto start = parseDateCell(row.text(startCol), u"Start Date"_s, row.number, result.warnings);
        if (!start) {
            result.warnings
                << u"Row "_s + n + u": the training '"_s + *name
                       + u"' was NOT imported — 'Start Date' is required. Use yyyy-MM-dd (e.g. 2026-09-15)."_s;
            ticker.tick();
            continue;
        }
        // The key uses the start day, so the same course on 2026-09-15 and 2026-09-22 makes two
        // sessions.
        const QString key = _trainingSessionKey(*name, start->date());
        // Tested before seenKeys, so repeated rows that match a stored session are all reported as
        // existing, not as repeats within the sheet.
        if (existingKeys.contains(key)) {
            existingNames << *name;
            ticker.tick();
            continue;
        }
        if (seenKeys.contains(key)) {
            earlierNames << *name;
            ticker.tick();
            continue;
        }
        seenKeys.insert(key);
        std::optional<QDateTime> end = parseDateCell(row.text(endCol), u"End Date"_s, row.number, result.warnings);
        // Only days are compared: for a start on 2026-09-15, an end on the 14th is dropped and one
        // on the 15th is kept. The session itself is still imported.
        if (end && end->date() < start->date()) {
            result.warnings << u"Row "_s + n + u": the training '"_s + *name
                                   + u"' ends before it starts, so the End Date was ignored."_s;
            end.reset();
        }
        const QString location = blankToNull(row.text(locationCol)).value_or(QString());
        // Unknown or ambiguous names only add warnings; the session is created with the ids that
        // were found, even if there are none.
        const StaffNameResolution booked = resolveStaffIds(parseListCell(row.text(staffCol)), staff);
        if (const auto w = staffNameAmbiguityWarning(booked.ambiguous, u"row "_s + n + u"'s 'Assigned Staff'"_s))
            result.warnings << *w;
        if (!booked.unknown.isEmpty())
            result.warnings
                << u"Row "_s + n
                       + u": these 'Assigned Staff' names are not in your staff list and were not booked onto '"_s
                       + *name + u"': "_s + booked.unknown.join(u", "_s)
                       + u". Import the Staff sheet first (or use Import Full Workbook), and check the spelling."_s;
        // Document-store ids: the server call takes them across the identity bridge.
        TrainingModel::Fields fields;
        fields.name = *name;
        fields.date = *start;
        fields.endDate = end;
        fields.location = location;
        fields.assignedStaffIds = booked.ids;
        co_await m_backend->createTraining(TrainingModel(fields));
        ++result.count;
        ticker.tick();
    }
    if (!existingNames.isEmpty())
        result.warnings
            << QString::number(existingNames.size())
                   + u" training row(s) were skipped because a session of the same name on the same date already exists: "_s
                   + existingNames.join(u", "_s)
                   + u". A later cohort of the same course imports normally — give it its own date."_s;
    if (!earlierNames.isEmpty())
        result.warnings
            << QString::number(earlierNames.size())
                   + u" training row(s) were skipped because an EARLIER row of this sheet already names the same training on the same date: "_s
                   + earlierNames.join(u", "_s) + u". Only the first row was imported."_s;
    co_return result;
}

// Sheets that are absent leave no entry in the result, while one with just a header is still
// listed.
QCoro::Task<WorkbookImportResult> ExcelService::importWorkbook(const Workbook &workbook,
                                                               WorkbookImportProgress progress)
{
    using namespace excel_import_detail;
    WorkbookImportResult result;
    // One total and one counter span the sheets. With 4 shift rows, 6 training rows and nothing
    // else, the first training row reports 5 of 10.
    const int total = importRowCount(workbook);
    int done = 0;
    if (const WorkbookSheet *shifts = sheetNamed(workbook, kShiftWords))
        addSheet(result, u"Shifts"_s, shifts, co_await importShiftPatternsCounted(workbook, progress, done, total));
    if (const WorkbookSheet *staff = sheetNamed(workbook, kStaffWords))
        addSheet(result, u"Staff"_s, staff, co_await importEmployeesCounted(staff, progress, done, total));
    if (const WorkbookSheet *clients = sheetNamed(workbook, kClientWords))
        addSheet(result, u"Clients"_s, clients, co_await importServiceUsersCounted(clients, progress, done, total));
    // Must follow the staff import: the employee list is fetched when this step starts, so people
    // added from the Staff sheet can be booked.
    if (const WorkbookSheet *training = sheetNamed(workbook, kTrainingWords))
        addSheet(result, u"Training"_s, training, co_await importTrainingsCounted(workbook, progress, done, total));
    co_return result;
}
