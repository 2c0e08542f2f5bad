// The compliance records register with 20,000 records of 2,000 staff: the first list of a new screen from
// the moment the answers are in to the rows shown; a poll that changes one record (the row updated in
// place, nothing reset); and the register's print laid out on the layout worker, with the window's thread
// measured apart from the whole. The training register's print of 832 sessions.
//
//   compliance_records_screen_bench [Google Benchmark flags]
#include "app/models/compliance/compliance_record_model.h"
#include "app/models/compliance/training_model.h"
#include "app/models/worker_checks/credential_type_models.h"
#include "app/services/core/compliance_registers/compliance_register_display.h"
#include "app/services/core/reports/compliance_register_rows.h"
#include "app/services/core/worker_checks/credential_catalogue.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/poll_timer.h"
#include "app/ui/screens/compliance_registers/compliance_registers_source.h"
#include "app/ui/screens/compliance_registers/compliance_screen.h"
#include "app/ui/screens/compliance_registers/training_management_screen.h"
#include "app/ui/widgets/record_list_pane.h"
#include "app/ui/widgets/screen_load.h"
#include "platform/stores/memory_preference_store.h"
#include "tests/support/fake_org_directory.h"

#include "bench/support/window_hold.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <stdexcept>

namespace {

// Records are dealt out by remainder, so each of the 2,000 staff holds ten of the 20,000.
constexpr int kStaff = 2000;
constexpr int kRecords = 20000;

// The register lists answer without suspending, so the benches measure the screen's work and no
// wait. The lists are public because a bench changes them between polls; the writes do nothing,
// and printing alone goes to the real service.
class BenchRegistersSource final : public ComplianceRegistersSource
{
public:
    QList<ComplianceRecordModel> records;
    QList<TrainingModel> sessions;

    QCoro::Task<QList<CredentialTypeOption>> credentialTypes() override { co_return {}; }
    QCoro::Task<QList<ComplianceRecordModel>> complianceRecords(bool) override
    {
        // The copy shares its data with `records` until the bench writes to that list. The write
        // then detaches it, so a list handed out earlier keeps the old record and the next poll
        // has a real difference to find.
        co_return QList<ComplianceRecordModel>(records);
    }
    QCoro::Task<void> createComplianceRecord(ComplianceRecordModel) override { co_return; }
    QCoro::Task<void> updateComplianceRecord(ComplianceRecordModel, QString) override { co_return; }
    QCoro::Task<void> withdrawComplianceRecord(QString, QString) override { co_return; }
    QCoro::Task<QList<TrainingModel>> trainings() override { co_return QList<TrainingModel>(sessions); }
    QCoro::Task<void> createTraining(TrainingModel) override { co_return; }
    QCoro::Task<void> updateTraining(TrainingModel) override { co_return; }
    QCoro::Task<void> deleteTraining(QString) override { co_return; }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        co_await PdfReportService::printReport(std::move(request), std::move(fileName));
    }
};

/// A poll timer the bench steps by hand.
class SteppedTimer final : public PollTimer
{
public:
    // The slot belongs to the bench and has to outlive the timer, which writes to it in both
    // start() and stop().
    explicit SteppedTimer(std::function<void()> *slot) : m_slot(slot) {}
    // The interval is ignored: the callback is just kept, and the bench calls it when it wants a
    // poll. A later start() replaces it, and after stop() the slot is empty, so calling it would
    // throw std::bad_function_call.
    void start(std::chrono::milliseconds, std::function<void()> tick) override { *m_slot = std::move(tick); }
    void stop() override { *m_slot = {}; }

private:
    std::function<void()> *m_slot;
};

// The record depends on its two arguments alone, and the version changes nothing but the name.
// benchRecord(12345, 1) belongs to e345, is of kind dbs and is named "Certificate 12345 v1".
ComplianceRecordModel benchRecord(int n, int version = 0)
{
    static const QStringList kinds{QStringLiteral("dbs"), QStringLiteral("rightToWork"), QStringLiteral("training"),
                                   QStringLiteral("drivingLicense"), QStringLiteral("siaLicence")};
    ComplianceRecordModel::Fields f;
    f.id = QStringLiteral("cr%1").arg(n);
    f.staffId = QStringLiteral("e%1").arg(n % kStaff);
    f.type = ComplianceRecordType::fromWire(kinds.at(n % kinds.size()));
    f.name = QStringLiteral("Certificate %1 v%2").arg(n).arg(version);
    f.referenceNumber = QStringLiteral("REF-%1").arg(n);
    f.issueDate = QDate(2024, 1, 1).addDays(n % 700).startOfDay();
    // Records whose number divides by 9 have no expiry, 2,223 of them. The rest expire within 900
    // days from 1 January 2026, so the print bench's date of 1 July 2026, 181 days in, finds dates
    // on both sides of it.
    if (n % 9 != 0)
        f.expiryDate = QDate(2026, 1, 1).addDays(n % 900).startOfDay();
    return ComplianceRecordModel(f);
}

// Fills the directory and the source and opens a first screen, so a bench starts with a loaded
// register and its loop times nothing of the setup.
struct BenchRegister
{
    BenchRegister()
    {
        PreferenceStore::install(std::make_unique<MemoryPreferenceStore>());
        for (int n = 0; n < kStaff; ++n) {
            EmployeeModel::Fields f;
            f.id = QStringLiteral("e%1").arg(n);
            // Padding to four digits ("Worker 0007") makes the order by name the same as the order
            // by number.
            f.name = QStringLiteral("Worker %1").arg(n, 4, 10, QLatin1Char('0'));
            directory->employees << EmployeeModel(f);
        }
        for (int n = 0; n < kRecords; ++n)
            source.records << benchRecord(n);
        open();
    }
    /// A new screen, its first list shown and painted.
    void open()
    {
        // The old screen goes before the new one is made, as their timers share the one `tick`
        // slot: a stop() from the old timer after the new one's start() would empty it.
        screen.reset();
        screen = std::make_unique<ComplianceScreen>(
            source, [this] { return std::make_unique<SteppedTimer>(&tick); }, nullptr);
        screen->resize(1200, 900);
        screen->QWidget::show(); // the screen's own show() takes a list
        // The test is for equality, so the list has to show exactly kRecords rows; a default
        // filter that hid some would keep this loop from ending.
        while (screen->pane()->model()->rowCount() != kRecords)
            QCoreApplication::processEvents();
        screen->pane()->list()->viewport()->repaint();
    }
    // The order of these members matters: they are destroyed from the last to the first, so the
    // screen goes while the slot, source and directory it uses are still there.
    testsupport::FakeOrgDirectory::Installed directory;
    BenchRegistersSource source;
    std::function<void()> tick;
    std::unique_ptr<ComplianceScreen> screen;
};

// The time of an iteration includes the teardown of the screen before it, since open() does both.
void firstListAfterTheAnswers(benchmark::State &state)
{
    BenchRegister bench;
    for (auto _ : state)
        bench.open();
    state.counters["rows"] = double(bench.screen->pane()->model()->rowCount());
}
BENCHMARK(firstListAfterTheAnswers)->Unit(benchmark::kMillisecond);

void pollChangingOneRecord(benchmark::State &state)
{
    BenchRegister bench;
    int version = 0;
    for (auto _ : state) {
        // A new version each time makes the name differ from the one shown. With the same name
        // twice, the wait below would end at once and measure nothing.
        bench.source.records[12345] = benchRecord(12345, ++version);
        const QString expected = bench.source.records[12345].name();
        // Runs the callback that the screen gave its timer, which stands for one elapsed poll
        // interval.
        bench.tick();
        // The poll's answer lands on the window's thread: from there to the row holding the new name.
        while (bench.screen->recordsShowing().at(12345).name() != expected)
            QCoreApplication::processEvents();
        bench.screen->pane()->list()->viewport()->repaint();
    }
}
BENCHMARK(pollChangingOneRecord)->Unit(benchmark::kMillisecond);

/// Lays `request` out on the worker and tells when the bytes are in.
QCoro::Task<void> layOut(PdfReportRequest request, QByteArray *bytes, bool *done)
{
    *bytes = co_await PdfReportService::buildBytes(std::move(request));
    *done = true;
}

// Two times are taken: the benchmark's own covers the whole print, while ui_thread_ms stops once
// the layout has been handed over.
void printLayoutOffTheWindowThread(benchmark::State &state)
{
    BenchRegister bench;
    const QDate today(2026, 7, 1);
    QHash<QString, QString> names;
    // as_const keeps the loop from detaching the shared list, which would copy it.
    for (const EmployeeModel &e : std::as_const(bench.directory->employees))
        names.insert(e.id(), e.name());
    double uiMs = 0;
    for (auto _ : state) {
        QElapsedTimer ui;
        ui.start();
        PdfReportRequest request;
        request.title = QStringLiteral("Compliance Records");
        request.subtitle = complianceregister::printSubtitle(bench.source.records, today);
        request.headers = {QStringLiteral("Staff"),     QStringLiteral("Type"),   QStringLiteral("Name"),
                           QStringLiteral("Reference"), QStringLiteral("Issued"), QStringLiteral("Expires"),
                           QStringLiteral("Status"),    QStringLiteral("Notes")};
        request.sections = {PdfReportSection{
            QString(), reportrows::buildComplianceRecordRows(
                           bench.source.records, QStringLiteral("dd MMM yyyy"), names,
                           [today](const ComplianceRecordModel &r) {
                               return ComplianceDisplay::statusLabel(complianceregister::levelOf(r, today));
                           },
                           [](const ComplianceRecordModel &r) { return complianceregister::kindLabelOf(r); })}};
        request.landscape = true;
        bool done = false;
        QByteArray bytes;
        // The call runs up to its first suspension and returns, and the coroutine goes on without
        // its Task being kept. It writes to `bytes` and `done` through pointers, so this scope
        // must not be left before `done` is true.
        layOut(request, &bytes, &done);
        uiMs += double(ui.nsecsElapsed()) / 1e6; // rows built and the layout handed to the worker
        // WaitForMoreEvents lets the thread sleep until something arrives, so it does not compete
        // with the layout worker for the processor.
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (bytes.isEmpty())
            throw std::runtime_error("no document");
    }
    state.counters["ui_thread_ms"] = benchmark::Counter(uiMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(printLayoutOffTheWindowThread)->Unit(benchmark::kMillisecond)->Iterations(2);

/// The register's print of its 20,000 current records, the application's whole way (rows, layout, the
/// preview opened): the longest the window's thread was held.
void printHold_complianceRecords(benchmark::State &state)
{
    // Declared before the register, so the capture outlives the screen whose print it receives.
    benchhold::PrintCapture capture;
    BenchRegister bench;
    benchhold::holdsOf(state, capture, [&] { bench.screen->printAction()->trigger(); });
}
BENCHMARK(printHold_complianceRecords)->Unit(benchmark::kMillisecond)->Iterations(3);

/// The training register's print of two years of weekly sessions at 8 places (832), each with 40 staff
/// assigned: the longest the window's thread was held.
void printHold_training(benchmark::State &state)
{
    testsupport::FakeOrgDirectory::Installed directory;
    benchhold::PrintCapture capture;
    BenchRegistersSource source;
    for (int n = 0; n < 832; ++n) {
        TrainingModel::Fields f;
        f.id = QStringLiteral("t%1").arg(n);
        f.name = QStringLiteral("Moving and handling refresher %1").arg(n % 12);
        // Whole-number division puts eight sessions in each week: 0 to 7 fall on 6 January 2025, 8
        // to 15 on the 13th, and so on for 104 weeks.
        f.date = QDate(2025, 1, 6).addDays(7 * (n / 8)).startOfDay();
        if (n % 3 == 0)
            f.endDate = f.date.addDays(1);
        f.location = QStringLiteral("Training room %1, North House").arg(n % 8);
        // Forty consecutive staff per session, wrapping at 2,000: session 0 takes e0 to e39,
        // session 49 takes e1960 to e1999, and session 50 starts again at e0. No one appears twice
        // in a session.
        for (int s = 0; s < 40; ++s)
            f.assignedStaffIds << QStringLiteral("e%1").arg((n * 40 + s) % kStaff);
        source.sessions << TrainingModel(f);
    }
    std::function<void()> tick;
    TrainingManagementScreen screen(source, [&tick] { return std::make_unique<SteppedTimer>(&tick); });
    screen.resize(1200, 900);
    screen.show();
    // The print is triggered only once the sessions are in; a wait that gives up ends the bench,
    // so an empty register is not measured.
    if (!benchhold::waitUntil([&] { return screen.isLoaded(); }))
        throw std::runtime_error("the sessions did not load");
    benchhold::holdsOf(state, capture, [&] { screen.printAction()->trigger(); });
}
BENCHMARK(printHold_training)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// The application object comes first, because the screens are widgets, and the services' scope is
// closed before it is destroyed.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    AppServices::Scope services;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
