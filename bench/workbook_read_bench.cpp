// The workbook reader over a 10,000-row staff sheet under the template's 41 headers, written by
// libxlsxwriter (shared strings, numbers and dates), timed beside openpyxl reading the same file
// (bench/peers/openpyxl_read.py), with the peak memory; the dry run of that sheet and of a 1,000-row shifts
// and training workbook, the latter's import in rows a second; and a 1,000-staff import on the local back
// end (document store, id bridge and rota server) in rows a second.
// Then each crafted input the reader must refuse or read (forged zip fields, formulas, damaged parts, inputs
// sized to exhaust memory), with its time and the peak memory it added.
// The last line printed is "workbook: reader R s, openpyxl D s, read-only O s".
// "workbook_read_bench staff-plan" runs only the dry run of the staff sheet and "workbook_read_bench
// staff-import" only the import on the local back end, each with its CPU time, so that a profiler or
// /usr/bin/time sees that part alone.
#include "app/models/compliance/training_model.h"
#include "app/models/employee_model.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/models/site_model.h"
#include "app/models/worker_checks/asc_wds_export_records.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/workbook_import/excel_service.h"
#include "app/services/workbook_import/workbook_columns.h"
#include "app/services/workbook_import/workbook_import_backend.h"
#include "app/services/workbook_import/workbook_import_job.h"
#include "platform/cloud/callable_functions.h"
#include "platform/cloud/cloud_auth.h"
#include "platform/cloud/cloud_options.h"
#include "platform/cloud/document_store.h"
#include "platform/cloud/file_storage.h"
#include "platform/cloud/rest_cloud_auth.h"
#include "platform/stores/memory_preference_store.h"
#include "platform/stores/memory_protected_store.h"
#include "platform/stores/preference_store.h"
#include "platform/stores/protected_store.h"
#include "platform/workbook/workbook_reader.h"
#include "server/core/crypto.h"
#include "server/local_backend.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"
#include "tests/platform/workbook/workbook_test_zip.h"
#include "tests/support/run_task.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QEventLoop>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>
#include <sys/resource.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

// Writes a staff workbook to a temporary folder and reads, plans and imports it and smaller
// workbooks made in memory, printing times, memory and digests of the answers. main writes the
// file first, then either runs the one part named on the command line or goes through all of them
// in order. The imports run against MemoryBackend, which answers from memory, or against
// LocalImportBackend, which starts a real server in this process. The memory figures are the whole
// process's, so the order of the parts affects them.
constexpr int kRows = 10'000;
constexpr int kColumns = 41;

// Fills row 0 with the headers and rows 1 to 10,000 with data, since libxlsxwriter counts rows and
// columns from 0. With the headers that makes 410,041 cells.
void writeStaffSheet(const QString &path)
{
    lxw_workbook *book = workbook_new(path.toUtf8().constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Staff");
    // A date cell is stored as a plain number; this number format is what marks it as a date for a
    // reader.
    lxw_format *date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    const QStringList headers = workbookTemplateHeaders(WorkbookSheetKind::staff, QStringLiteral("£"), true, true);
    for (int c = 0; c < kColumns; ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), headers.value(c).toUtf8().constData(), nullptr);
    for (int r = 1; r <= kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            // The remainder shares the 41 columns out as 11 of text and 10 each of decimals, dates
            // and whole numbers.
            switch (c % 4) {
            case 0:
                // r % 500 repeats the texts, so the 110,000 text cells hold only 5,500 different
                // strings and the shared string table is really shared.
                worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c),
                                       QStringLiteral("Text %1-%2").arg(r % 500).arg(c).toUtf8().constData(), nullptr);
                break;
            case 1:
                worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), 12.5 + r % 37, nullptr);
                break;
            case 2: {
                // The month stays within 1 to 12 and the day within 1 to 28, so every combination
                // is a real date.
                lxw_datetime when{2026, 1 + r % 12, 1 + r % 28, 0, 0, 0};
                worksheet_write_datetime(sheet, lxw_row_t(r), lxw_col_t(c), &when, date);
                break;
            }
            default:
                worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), r * 3 + c, nullptr);
            }
        }
    }
    // The file is written out here and the book freed; nothing made from it can be used
    // afterwards.
    workbook_close(book);
}

// Runs a task to its end from ordinary code by turning the event loop until the result is there.
// It polls without sleeping, so the waiting itself uses CPU time; waitIdle suits work done on
// other threads.
template<typename T>
T wait(QCoro::Task<T> task)
{
    std::optional<T> result;
    // The coroutine reaches result and task through this lambda object, so the lambda needs a name
    // that lives until the loop ends. A temporary would be gone after the first suspension.
    auto body = [&]() -> QCoro::Task<void> { result = co_await task; };
    auto running = body();
    while (!result)
        QCoreApplication::processEvents();
    return std::move(*result);
}

/// As wait, sleeping between events as the program's own event loop does, so that the loop does not take
/// the CPU from the back end's threads it waits on.
template<typename T>
T waitIdle(QCoro::Task<T> task)
{
    std::optional<T> result;
    auto body = [&]() -> QCoro::Task<void> { result = co_await task; };
    auto running = body();
    // A task that finishes without suspending has set the result already, so the loop is skipped
    // and does not sleep waiting for an event that never comes.
    while (!result)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return std::move(*result);
}

/// Holds the records in memory and answers at once: the import's own cost, not a server's.
class MemoryBackend final : public WorkbookImportBackend
{
public:
    // Patterns and sessions are the two kinds of record kept between calls, so what one create
    // adds, a later read returns. Created staff and clients are only counted.
    QList<ShiftPattern> patterns;
    QList<TrainingModel> sessions;
    QCoro::Task<QList<ShiftPattern>> shiftPatterns() override { co_return QList<ShiftPattern>(patterns); }
    QCoro::Task<ShiftPattern> createShiftPattern(ShiftPattern p) override
    {
        // The id is the new pattern's position counted from 1, so the first made in an empty
        // backend is "1". Ids stay unique because nothing is ever removed.
        ShiftPattern made(ShiftPattern::Fields{QString::number(patterns.size() + 1), p.name(), p.startTime(),
                                               p.endTime(), p.colorValue(), p.shiftType()});
        patterns << made;
        co_return made;
    }
    QCoro::Task<ShiftPattern> updateShiftPattern(ShiftPattern p) override { co_return p; }
    QCoro::Task<QList<TrainingModel>> trainings() override { co_return QList<TrainingModel>(sessions); }
    QCoro::Task<TrainingModel> createTraining(TrainingModel t) override
    {
        sessions << t;
        co_return t;
    }
    // Staff, sites and clients come back empty, so an import finds no existing person or site to
    // match its rows against.
    QCoro::Task<QList<EmployeeModel>> employees() override { co_return QList<EmployeeModel>{}; }
    QCoro::Task<void> resolveStaffIds(QList<EmployeeModel>) override { co_return; }
    QCoro::Task<QList<SiteModel>> sites() override { co_return QList<SiteModel>{}; }
    QCoro::Task<AscWdsReference> ascWdsReference() override { co_return AscWdsReference{}; }
    QCoro::Task<QList<ServiceUserModel>> clients() override { co_return QList<ServiceUserModel>{}; }
    QCoro::Task<ImportedRecordsOutcome> createEmployees(QList<EmployeeModel> staff, QList<std::optional<QString>>,
                                                        ImportedRecordsProgress) override
    {
        // Reports every record as created, with nothing in the second field.
        co_return ImportedRecordsOutcome{int(staff.size()), {}};
    }
    QCoro::Task<ImportedRecordsOutcome> createClients(QList<ServiceUserModel> made, QList<EmployeeModel>,
                                                      QList<std::optional<QString>>, ImportedRecordsProgress) override
    {
        co_return ImportedRecordsOutcome{int(made.size()), {}};
    }
};

/// A 1,000-row staff sheet as an office fills it in: name, hours, pay, e-mail and mobile.
Workbook staffWorkbook(int rows)
{
    Workbook book;
    WorkbookSheet staff{QStringLiteral("Staff"), true, {}};
    // Every cell is text, the hours, pay and dates too, so the import has to parse them all.
    const auto text = [](int col, const QString &t) { return WorkbookCell{col, WorkbookCellKind::Text, t}; };
    staff.rows.push_back({1,
                          {text(0, QStringLiteral("Full Name")), text(1, QStringLiteral("Contract Hours")),
                           text(2, QStringLiteral("Hourly Rate (£)")), text(3, QStringLiteral("Email")),
                           text(4, QStringLiteral("Mobile Number")), text(5, QStringLiteral("Start Date"))}});
    // Row numbers follow the sheet, where the header is row 1, so 1,000 rows run from 2 to 1001.
    // Name, e-mail and mobile are built from the row number, which keeps each worker distinct; the
    // mobile's last five digits for row 2 are 00002.
    for (int r = 2; r < 2 + rows; ++r)
        staff.rows.push_back({r,
                              {text(0, QStringLiteral("Worker %1").arg(r)), text(1, QStringLiteral("37.5")),
                               text(2, QStringLiteral("12.50")), text(3, QStringLiteral("w%1@example.org").arg(r)),
                               text(4, QStringLiteral("+4477009%1").arg(r, 5, 10, QLatin1Char('0'))),
                               text(5, QStringLiteral("2025-04-01"))}});
    book.sheets = {staff};
    return book;
}

/// The local back end with the process-wide services pointed at it and signed in, as the program runs.
struct LocalImportBackend
{
    // One low count serves the back end, the rota server and the hash made below, so that password
    // hashing takes little of the run.
    static constexpr int kIterations = 1000;
    // The member order matters on the way out: the rota server goes first, then the back end it
    // refers to, and the data folder last.
    QTemporaryDir dir;
    std::unique_ptr<backend::LocalBackend> server;
    std::unique_ptr<backend::rota::RotaServer> rota;

    LocalImportBackend()
    {
        backend::BackendOptions options;
        options.dataDir = dir.path();
        options.passwordIterations = kIterations;
        server = std::make_unique<backend::LocalBackend>(options);
        rota = std::make_unique<backend::rota::RotaServer>(*server, kIterations);
        QString error;
        // The base URL is read only after a successful start, because the cloud options and the
        // rota service below are built from it.
        if (!server->start(&error))
            throw std::runtime_error(error.toStdString());
        // The secret and preference stores are kept in memory, so the run neither reads nor
        // changes those of the user's own installation.
        ProtectedStore::install(std::make_unique<MemoryProtectedStore>());
        PreferenceStore::install(std::make_unique<MemoryPreferenceStore>());
        const CloudOptions cloud = CloudOptions::loopback(server->baseUrl(), QStringLiteral("local-key"),
                                                          server->projectId(), server->defaultBucket());
        CloudOptions::setActive(cloud);
        CloudAuth::install(std::make_unique<RestCloudAuth>(cloud));
        // Clears any instance installed earlier, so that none set up for other options stays in
        // use.
        DocumentStore::install(nullptr);
        CallableFunctions::install(nullptr);
        FileStorage::install(nullptr);
        const QString org =
            server->createOrganisationAccount(QStringLiteral("bench@example.org"), QStringLiteral("bench-password"));
        // The office user is put straight into the rota store, since there is no signed-in
        // administrator yet to create one. Its name and password have to match the login at the
        // end of the constructor.
        backend::rota::OfficeStaffRow row;
        row.orgUid = org;
        row.username = QStringLiteral("bench");
        row.passwordHash = backend::crypto::PasswordHash::make(QStringLiteral("Bench-pass-1"), kIterations);
        row.isAdmin = true;
        row.role = QStringLiteral("Manager");
        rota->store().addStaff(row);
        FirestoreService::holder().install(std::make_unique<FirestoreService>());
        auto service = std::make_unique<RotaApiService>(server->baseUrl().toString() + QStringLiteral("/v1/ostrail"));
        // Allows a slow request a full minute, so that a busy machine does not fail the import.
        service->setRequestTimeout(std::chrono::seconds(60));
        RotaApiService::holder().install(std::move(service));
        // There are two sign-ins: the organisation's cloud account first, then the office user at
        // the rota service. Both services have to be installed before this point.
        testsupport::runTask(CloudAuth::instance().signInWithEmailAndPassword(QStringLiteral("bench@example.org"),
                                                                              QStringLiteral("bench-password")));
        testsupport::runTask(RotaApiService::instance().loginOfficeStaff(
            *rota->store().orgCodeFor(org), QStringLiteral("bench"), QStringLiteral("Bench-pass-1")));
    }

    // These services are process-wide and point at this object's server. The body runs before the
    // members are destroyed, so they are dropped while the server still exists: first the two
    // services, then the cloud parts, then the stores.
    ~LocalImportBackend()
    {
        RotaApiService::holder().reset();
        FirestoreService::holder().reset();
        DocumentStore::install(nullptr);
        CallableFunctions::install(nullptr);
        FileStorage::install(nullptr);
        CloudAuth::install(nullptr);
        ProtectedStore::install(nullptr);
        PreferenceStore::install(nullptr);
    }
};

// Shares the rows equally between the two sheets: 1,000 gives 500 shifts and 500 courses, in sheet
// rows 2 to 501. An odd count loses one row to the division.
Workbook shiftsAndTraining(int rows)
{
    Workbook book;
    WorkbookSheet shifts{QStringLiteral("Shifts"), true, {}};
    WorkbookSheet training{QStringLiteral("Training"), true, {}};
    const auto text = [](int col, const QString &t) { return WorkbookCell{col, WorkbookCellKind::Text, t}; };
    shifts.rows.push_back({1,
                           {text(0, QStringLiteral("Name")), text(1, QStringLiteral("Start Time")),
                            text(2, QStringLiteral("End Time"))}});
    training.rows.push_back({1, {text(0, QStringLiteral("Name")), text(1, QStringLiteral("Start Date"))}});
    for (int r = 2; r < 2 + rows / 2; ++r) {
        shifts.rows.push_back({r,
                               {text(0, QStringLiteral("Shift %1").arg(r)), text(1, QStringLiteral("08:00")),
                                text(2, QStringLiteral("14:00"))}});
        training.rows.push_back(
            {r, {text(0, QStringLiteral("Course %1").arg(r)), text(1, QStringLiteral("2026-09-05"))}});
    }
    book.sheets = {shifts, training};
    return book;
}

/// The process's resident memory now, and its peak since the last reset, in MB (Linux).
double statusMegabytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Adds user and system time over all the process's threads, which takes in a back end running in
// this process but not a child process. Callers subtract two readings.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Writing 5 to this file makes Linux set the peak back to the present resident size. Where it
// can't be opened, the peak simply stays the highest so far.
void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

struct Crafted
{
    const char *name;
    QByteArray bytes;
};

// Builds each input from a small valid workbook with one thing altered, so that each tries a
// single weakness of form, and ends with three files that are no zip at all. The list is complete
// before the first read, so the inputs' own bytes are already in memory when main measures what a
// read adds.
QList<Crafted> craftedInputs()
{
    using namespace workbook_test_zip;
    const auto sheet = [](const QByteArray &data) { return rawZip(bookEntries(data)); };
    const QByteArray one = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
    QList<Crafted> out;
    out.append(
        {"array formula", sheet("<row r=\"1\"><c r=\"B1\"><f t=\"array\" ref=\"B1\">1+1</f><v>2</v></c></row>")});
    // The range covers some 17 billion cells while the sheet holds one, so a reader that filled
    // the range would run out of memory.
    out.append({"large array ref",
                sheet("<row r=\"1\"><c r=\"B1\"><f t=\"array\" ref=\"B1:XFD1048576\">1+1</f><v>2</v></c></row>")});
    QList<RawEntry> mangled = bookEntries(one);
    // The closing tags are cut off and an unfinished cell tag is left in their place, so the
    // sheet's XML never ends properly.
    entryNamed(mangled, "xl/worksheets/sheet1.xml")->data.chop(20);
    entryNamed(mangled, "xl/worksheets/sheet1.xml")->data += QByteArray("<c r=\"B\x01\xFF<<", 10);
    out.append({"mangled sheet tail", rawZip(mangled)});
    QList<RawEntry> forged = bookEntries(one);
    // Claims nearly 4 GB for a tiny part. The number stays just under 0xFFFFFFFF, which zip keeps
    // to mean that the size is in a zip64 field.
    entryNamed(forged, "xl/worksheets/sheet1.xml")->declaredSize = 0xFFFFFFF0u;
    out.append({"forged central size", rawZip(forged)});
    // Every entry makes the same claim, so the sizes added together are tried too and not one
    // part's alone.
    QList<RawEntry> six = bookEntries(one);
    for (RawEntry &e : six)
        e.declaredSize = 0xFFFFFFF0u;
    out.append({"six forged sizes", rawZip(six)});
    QList<RawEntry> zip64 = bookEntries(one);
    entryNamed(zip64, "xl/worksheets/sheet1.xml")->zip64 = true;
    // A terabyte does not fit the 32-bit size field, hence the zip64 flag. The constant has to be
    // 64 bits wide as well, or the shift would overflow.
    entryNamed(zip64, "xl/worksheets/sheet1.xml")->declaredSize = 1ULL << 40;
    out.append({"zip64 sizes", rawZip(zip64)});
    QList<RawEntry> hidden = bookEntries(one);
    // The extra sheet goes in last, so size() - 1 below is its index.
    hidden << RawEntry{"xl/worksheets/sheet2.xml", QByteArray(1 << 20, ' ')};
    out.append({"hidden central record", rawZip(hidden, int(hidden.size()) - 1)});
    // The one cell refers to shared string 0, so the reader has a reason to open the strings part.
    // The ordinary part is removed to leave only the generated one under that name.
    QList<RawEntry> stringless = bookEntries("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>");
    stringless.removeIf([](const RawEntry &e) { return e.name == "xl/sharedStrings.xml"; });
    QByteArray block;
    // Each block has 1,000 empty items of five bytes. Repeated 52,000 times, that makes 52 million
    // items and about 260 MB of XML once unpacked.
    for (int i = 0; i < 1000; ++i)
        block += "<si/>";
    out.append({"52 million empty shared strings",
                zipWithGeneratedPart(stringless, "xl/sharedStrings.xml",
                                     repeated(
                                         "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">",
                                         52'000, [block](std::int64_t) { return block; }, "</sst>"))});
    QList<RawEntry> sheetless = bookEntries({});
    sheetless.removeIf([](const RawEntry &e) { return e.name == "xl/worksheets/sheet1.xml"; });
    // Makes a sheet of the given number of rows, each with 16 cells, A to P, that have a style but
    // no value. The ordinary sheet is removed beforehand so that the generated one takes its name.
    const auto emptyCells = [&sheetless](std::int64_t rows) {
        return zipWithGeneratedPart(
            sheetless, "xl/worksheets/sheet1.xml",
            repeated(
                "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>", rows,
                [](std::int64_t r) -> QByteArray {
                    // The generator counts from 0 and sheet rows from 1.
                    const QByteArray n = QByteArray::number(r + 1);
                    QByteArray row = "<row r=\"" + n + "\">";
                    for (char c = 'A'; c < 'A' + 16; ++c)
                        row += QByteArray("<c r=\"") + c + n + "\" s=\"1\"/>";
                    return row + "</row>";
                },
                "</sheetData></worksheet>"));
    };
    // 200,000 rows make 3.2 million cells and the next case's 120,000 make 1.92 million, so the
    // two lie on either side of the reader's bound.
    out.append({"formatted empty cells past the bound", emptyCells(200'000)});
    out.append({"formatted empty cells within the bound", emptyCells(120'000)});
    out.append({"1-byte file", QByteArray("P")});
    out.append({"renamed .txt", QByteArray("Name,Role\nAnn,Carer\n")});
    out.append({"OLE file", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(4096, '\0')});
    return out;
}

/// A digest of every answer of a plan or an import (sheets, counts, each warning's words), to compare builds by.
class AnswersDigest
{
public:
    // The line break keeps neighbouring texts apart: without it "ab" then "c" would give the same
    // digest as "a" then "bc".
    void add(const QString &text) { m_hash.addData(QString(text + u'\n').toUtf8()); }
    template<typename Warnings>
    void addAll(const Warnings &warnings)
    {
        for (const auto &w : warnings)
            add(w);
    }
    // Sixteen hex digits, 64 bits of the hash, are enough to compare two builds by eye.
    QByteArray hex() { return m_hash.result().toHex().left(16); }

private:
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
};

// Digests compare only between builds that add the same fields in the same order, so a change here
// makes earlier printed values useless for comparison.
QByteArray planDigest(const WorkbookPlan &plan)
{
    AnswersDigest d;
    d.add(QString::number(plan.rows) + u'\t' + plan.failure.value_or(QString()));
    d.addAll(plan.warnings);
    for (const WorkbookPlan::Sheet &s : plan.sheets) {
        d.add(s.kind + u'\t' + s.sheetName + u'\t' + QString::number(s.creates) + u'\t' + QString::number(s.updates));
        d.addAll(s.warnings);
    }
    return d.hex();
}

// Takes in the counts, the general warnings and then each sheet's own, in the order the import
// returned them; the same answers in another order give another digest.
QByteArray importDigest(const WorkbookImportResult &result)
{
    AnswersDigest d;
    for (const auto &c : result.counts)
        d.add(c.first + u'\t' + QString::number(c.second));
    d.addAll(result.warnings);
    for (const WorkbookImportResult::SheetWarnings &s : result.bySheet) {
        d.add(s.kind + u'\t' + s.sheetName);
        d.addAll(s.warnings);
    }
    return d.hex();
}

/// The dry run of the whole 10,000-row staff sheet, read as the import reads it.
void planStaffSheet(WorkbookReader &reader, const QByteArray &bytes)
{
    WorkbookReadOptions options;
    // Only sheets this function accepts are kept, as in a real import; the timed reads in main
    // pass no filter.
    options.keepSheet = &ExcelService::isImportSheet;
    Workbook staffBook = reader.read(bytes, options);
    // In a full run this peak counts from the last reset in the crafted inputs' loop; under
    // "staff-plan" it counts from the start of the process.
    std::printf("peak memory before the plan (sheet written and read): %.0f MB\n", statusMegabytes("VmHWM:"));
    QElapsedTimer timer;
    // Started after the read, so the figure is the plan's alone.
    timer.start();
    const double cpuBefore = cpuSeconds();
    // Handed over as the Bulk Data page hands its workbook to the preview: the plan keeps no second copy.
    const WorkbookPlan staffPlan = wait(planWorkbookImport(std::move(staffBook), std::make_shared<MemoryBackend>()));
    std::printf("plan of the staff sheet: %.3f s (%.3f s CPU) for %d rows (%d warnings), peak memory %.0f MB\n",
                timer.nsecsElapsed() / 1e9, cpuSeconds() - cpuBefore, staffPlan.rows, int(staffPlan.warnings.size()),
                statusMegabytes("VmHWM:"));
    std::printf("plan answers %s\n", planDigest(staffPlan).constData());
}

/// 1,000 staff on the local back end: created in the document store, bridged and pushed to the rota server.
void importStaffLocally()
{
    // Server start, sign-in and the making of the rows all come before the timer. Being declared
    // first, the back end also outlives the service that uses it.
    LocalImportBackend local;
    const Workbook staffBook = staffWorkbook(1000);
    ExcelService localService(makeServerWorkbookImportBackend());
    int progressCalls = 0;
    QElapsedTimer timer;
    timer.start();
    const double cpuBefore = cpuSeconds();
    // waitIdle matters here: the server's threads share this process, so a polling loop would take
    // CPU from them and inflate the CPU figure.
    const WorkbookImportResult done =
        waitIdle(localService.importWorkbook(staffBook, [&progressCalls](int, int) { ++progressCalls; }));
    const double seconds = timer.nsecsElapsed() / 1e9;
    // The CPU time is the whole process's: the program's side and the back end's threads alike.
    const double cpu = cpuSeconds() - cpuBefore;
    // The rates divide a literal 1000, which has to follow the number given to staffWorkbook
    // above. The lower bound of 1e-9 keeps the division away from zero.
    std::printf("staff import (local back end): %d staff in %.2f s (%.2f s CPU), %.0f rows/s, %.0f rows per CPU "
                "second (%d warnings, %d progress ticks)\n",
                done.counts.isEmpty() ? 0 : done.counts.front().second, seconds, cpu, 1000 / std::max(seconds, 1e-9),
                1000 / std::max(cpu, 1e-9), int(done.warnings.size()), progressCalls);
    std::printf("import answers %s\n", importDigest(done).constData());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("staff.xlsx"));
    // Written whichever part is chosen, since the choice is made further down.
    writeStaffSheet(path);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (only == QLatin1String("staff-plan")) {
        // "staff-plan FILE" plans that workbook instead (one written by another program).
        QByteArray other;
        if (argc > 2) {
            QFile given(QString::fromLocal8Bit(argv[2]));
            if (!given.open(QIODevice::ReadOnly))
                return 1;
            other = given.readAll();
        }
        // The reader is a temporary, which lives until the call has returned.
        planStaffSheet(*makeWorkbookReader(), argc > 2 ? other : bytes);
        return 0;
    }
    if (only == QLatin1String("write-staff")) {
        // "write-staff FILE": the bench's staff sheet, for another program to read and write again.
        return QFile::copy(path, QString::fromLocal8Bit(argc > 2 ? argv[2] : "staff.xlsx")) ? 0 : 1;
    }
    if (only == QLatin1String("staff-import")) {
        importStaffLocally();
        return 0;
    }
    std::printf("file: %.1f MB, %d rows x %d columns\n", bytes.size() / 1048576.0, kRows, kColumns);

    const auto reader = makeWorkbookReader();
    // The best of three reads is the figure compared with openpyxl; the first is kept apart
    // because it also pays for cold caches and fresh memory.
    double best = 1e9, first = 0;
    std::size_t cells = 0;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer timer;
        timer.start();
        const Workbook book = reader->read(bytes, {});
        const double seconds = timer.nsecsElapsed() / 1e9;
        best = std::min(best, seconds);
        if (i == 0)
            first = seconds;
        // Reset on each pass, so the count printed is one read's and not the sum of three.
        cells = 0;
        for (const WorkbookRow &row : book.sheets.front().rows)
            cells += row.cells.size();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kB. It is the highest since the process started, so writing the
    // sheet counts too.
    std::printf("reader: %.3f s for %zu cells (first read %.3f s), peak memory %.0f MB\n", best, cells, first,
                usage.ru_maxrss / 1024.0);

    // The crafted inputs, each on its own: refused or read, its time and the memory it added at its peak.
    for (const Crafted &c : craftedInputs()) {
        // The present size is read and the peak reset just before the read, so the difference is
        // what this input added and not what an earlier one left behind.
        const double before = statusMegabytes("VmRSS:");
        resetPeakMemory();
        QElapsedTimer timer;
        timer.start();
        QString result;
        try {
            // The book is freed at the end of the try block, before the time is taken, so the time
            // covers reading, counting and freeing.
            const Workbook book = reader->read(c.bytes, {});
            std::size_t filled = 0;
            for (const WorkbookSheet &s : book.sheets)
                for (const WorkbookRow &row : s.rows)
                    filled += row.cells.size();
            result = QStringLiteral("read (%1 cells)").arg(filled);
        } catch (const WorkbookReadError &e) {
            // Cut to 90 characters to keep each result on one printed line.
            result = QStringLiteral("refused: ") + e.message().left(90);
        }
        const double seconds = timer.nsecsElapsed() / 1e9;
        const double peak = statusMegabytes("VmHWM:");
        // The difference can come out below zero when memory is given back in between, so it is
        // held at 0.
        std::printf("crafted: %-40s %.3f s, peak %.0f MB (+%.0f MB), %s\n", c.name, seconds, peak,
                    std::max(0.0, peak - before), qPrintable(result));
    }

    const Workbook planned = shiftsAndTraining(1000);
    auto backend = std::make_shared<MemoryBackend>();
    QElapsedTimer planTimer;
    planTimer.start();
    // The same workbook and backend serve the dry run and then the import, each with a timer of
    // its own.
    const WorkbookPlan plan = wait(planWorkbookImport(planned, backend));
    const double planSeconds = planTimer.nsecsElapsed() / 1e9;
    ExcelService service(backend);
    QElapsedTimer importTimer;
    importTimer.start();
    const WorkbookImportResult imported = wait(service.importWorkbook(planned));
    const double importSeconds = importTimer.nsecsElapsed() / 1e9;
    // The import's rate uses the row count reported by the plan.
    std::printf("plan: %.3f s for %d rows; import (in memory): %.0f rows/s (%d warnings)\n", planSeconds, plan.rows,
                plan.rows / std::max(importSeconds, 1e-9), int(imported.warnings.size()));

    planStaffSheet(*reader, bytes);
    importStaffLocally();

    // The peer script beside this source (or, from a build folder at the top of the tree, two levels up).
    QString peer = QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("peers/openpyxl_read.py"));
    if (!QFileInfo::exists(peer))
        peer = QCoreApplication::applicationDirPath() + QStringLiteral("/../../bench/peers/openpyxl_read.py");
    // The distribution's interpreter, which has the distribution's openpyxl (setup installs it).
    const QString interpreter = QFileInfo::exists(QStringLiteral("/usr/bin/python3"))
                                    ? QStringLiteral("/usr/bin/python3")
                                    : QStringLiteral("python3");
    // The peer runs as a separate process, so its memory and CPU time stay out of this process's
    // figures. It is given the very file the reader was timed on, which lasts until dir is
    // destroyed at the end of main.
    QProcess python;
    python.start(interpreter, {peer, path});
    // Waits up to ten minutes, given in milliseconds; by default Qt would stop waiting after 30
    // seconds.
    python.waitForFinished(600'000);
    // The question marks stay in the last line if the script could not run or printed no such
    // figure, so a missing peer does not fail the bench.
    QString defaultSeconds = QStringLiteral("?"), readOnlySeconds = QStringLiteral("?");
    for (const QString &line : QString::fromUtf8(python.readAllStandardOutput()).split(u'\n')) {
        // The offsets are the lengths of the prefixes, 8 and 10, so "default 12.3" leaves "12.3".
        if (line.startsWith(QLatin1String("default ")))
            defaultSeconds = line.mid(8);
        else if (line.startsWith(QLatin1String("read-only ")))
            readOnlySeconds = line.mid(10);
    }
    std::printf("workbook: reader %.3f s, openpyxl %s s, read-only %s s\n", best, qPrintable(defaultSeconds),
                qPrintable(readOnlySeconds));
    return 0;
}
