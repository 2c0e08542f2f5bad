// The workplace adjustments register with 500 requests and 800 rota constraints, and the workforce data
// set export with 2,000 workers. For the register: its rows (four sections, every card's lines, the
// constraints grouped by request) worked out once, as one load does; the open screen from the answers to
// the painted list; and one step of a scroll through the painted list (the redraw). For the export: from
// the answers to the incomplete workers' painted list shown.
//
//   workplace_adjustments_bench [Google Benchmark flags]
#include "app/base/app_services.h"
#include "app/models/employee_model.h"
#include "app/models/worker_checks/adjustment_models.h"
#include "app/models/worker_checks/asc_wds_export_records.h"
#include "app/models/worker_checks/workplace_adjustment_records.h"
#include "app/services/core/worker_checks/workplace_adjustment_register.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/screens/worker_checks/asc_wds_export_screen.h"
#include "app/ui/screens/worker_checks/workplace_adjustments_screen.h"
#include "app/ui/screens/worker_checks/workplace_adjustments_source.h"
#include "platform/stores/memory_preference_store.h"
#include "tests/support/fake_org_directory.h"

#include "bench/support/window_hold.h"

#include <QApplication>
#include <QListView>
#include <QScrollBar>
#include <QToolButton>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <memory>
#include <stdexcept>

namespace {

// Times two screens and the register's row builder on generated data, so nothing depends on a
// server or on random input. Each fixture source is installed in its process-wide holder before a
// screen is built, because the screen loads through that holder. The source coroutines that feed a
// load never suspend, so a load costs the screen's own work and not waiting. Event pumping and a
// forced repaint then carry the screen to painted rows, and the screen must be gone before its
// source is reset.
const QStringList kBenchStatuses = {QStringLiteral("requested"), QStringLiteral("under_review"),
                                    QStringLiteral("agreed"),    QStringLiteral("declined"),
                                    QStringLiteral("withdrawn"), QStringLiteral("expired")};

// Every field derives from n by a remainder, so each run gets the same 500 requests. Request dates
// run from 1 January to 29 June 2026, all before the fixed day the row benchmark uses.
QList<WorkplaceAdjustment> benchAdjustments()
{
    QList<WorkplaceAdjustment> out;
    for (int n = 0; n < 500; ++n) {
        WorkplaceAdjustment a;
        a.id = QStringLiteral("a%1").arg(n);
        // The ids e0 to e199 match the employees BenchRegister puts in the directory. The first
        // 100 staff get three requests and the others two.
        a.staffId = QStringLiteral("e%1").arg(n % 200);
        a.status = kBenchStatuses.at(n % kBenchStatuses.size());
        a.summary = QStringLiteral("Adjustment %1: a later start and no lone working after dark").arg(n);
        a.requestedOn = QDate(2026, 1, 1).addDays(n % 180);
        a.requestedBy = QStringLiteral("staff");
        a.daysSinceRequested = n % 90;
        // Day 28 is still within the target and day 29 is past it, so 61 of every 90 requests are
        // late.
        a.pastResponseTarget = n % 90 > 28;
        a.responseTargetLabel = QStringLiteral("Our target: 28 days");
        // A third of the requests carry a review date, between 1 June and 28 July, which falls on
        // both sides of 1 July; n = 30 lands on that day exactly.
        if (n % 3 == 0)
            a.reviewDueOn = QDate(2026, 6, 1).addDays(n % 60);
        out << a;
    }
    return out;
}

QList<AdjustmentConstraint> benchConstraints()
{
    QList<AdjustmentConstraint> out;
    const QStringList &types = AdjustmentConstraintType::values();
    for (int n = 0; n < 800; ++n) {
        AdjustmentConstraint::Fields f;
        f.id = QStringLiteral("c%1").arg(n);
        // Steps of six modulo 500 reach only the 250 even-numbered requests before repeating: n =
        // 0 and n = 250 both give a2. Over 800 constraints, 200 requests get three, 50 get four
        // and the odd-numbered ones none, so grouping meets both filled and empty cases.
        f.adjustmentId = QStringLiteral("a%1").arg((n * 6 + 2) % 500);
        f.constraintType = types.at(n % types.size());
        // Only numeric types get a value, from 7.5 to 36.5; the others keep the field's default.
        if (AdjustmentConstraintType::isNumeric(f.constraintType))
            f.numericValue = 7.5 + n % 30;
        f.effectiveFrom = QDate(2026, 1, 1).addDays(n % 200);
        out << AdjustmentConstraint(f);
    }
    return out;
}

// Answers from memory. The lists are handed out as copies because one source serves every
// reopening of the screen, while printing goes through the real report service so that its cost is
// measured.
class BenchAdjustmentsSource final : public WorkplaceAdjustmentsSource
{
public:
    QList<WorkplaceAdjustment> list = benchAdjustments();
    QList<AdjustmentConstraint> constraintList = benchConstraints();

    QCoro::Task<QList<WorkplaceAdjustment>> adjustments() override { co_return QList<WorkplaceAdjustment>(list); }
    QCoro::Task<WorkplaceAdjustment> adjustment(QString) override { co_return list.first(); }
    QCoro::Task<QList<AdjustmentConstraint>> constraints() override
    {
        co_return QList<AdjustmentConstraint>(constraintList);
    }
    QCoro::Task<QList<std::pair<QString, QString>>> sites() override { co_return {}; }
    QCoro::Task<QList<std::pair<QString, QString>>> shiftPatterns() override { co_return {}; }
    QCoro::Task<void> decide(QString, QString, QString) override { co_return; }
    QCoro::Task<void> review(QString, QDate) override { co_return; }
    QCoro::Task<void> createConstraint(AdjustmentConstraintDraft) override { co_return; }
    QCoro::Task<void> endConstraint(QString) override { co_return; }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        co_await PdfReportService::printReport(std::move(request), std::move(fileName));
    }
};

struct BenchRegister
{
    // The preferences, employees and source must all be in place before open(), which builds a
    // screen that starts loading from them.
    BenchRegister()
    {
        PreferenceStore::install(std::make_unique<MemoryPreferenceStore>());
        for (int n = 0; n < 200; ++n)
            directory->employees << EmployeeModel(QStringLiteral("e%1").arg(n), QStringLiteral("Worker %1").arg(n),
                                                  QStringLiteral("Carer"), 37.5);
        auto made = std::make_unique<BenchAdjustmentsSource>();
        WorkplaceAdjustmentsSource::holder().install(std::move(made));
        open();
    }
    // Replaces the current screen and returns once the new one has loaded and painted. Pointers
    // taken from the earlier screen, such as its list or scroll bar, are dead afterwards.
    void open()
    {
        screen.reset();
        screen = std::make_unique<WorkplaceAdjustmentsScreen>();
        screen->setMayLiveOutsideShell(true);
        screen->resize(1280, 900);
        screen->show();
        while (screen->isLoading())
            QCoreApplication::processEvents();
        // repaint() paints before it returns, whereas update() would only queue the work and could
        // leave it out of the measured time.
        screen->registerList()->viewport()->repaint();
        QCoreApplication::processEvents();
        // Stops the run if too few rows arrived, so that a failed load is not reported as a fast
        // one.
        if (screen->registerList()->model()->rowCount() < 300)
            throw std::runtime_error("the register did not load");
    }
    // The screen goes first, while the source it was built on is still installed.
    ~BenchRegister()
    {
        screen.reset();
        WorkplaceAdjustmentsSource::holder().reset();
    }

    testsupport::FakeOrgDirectory::Installed directory;
    std::unique_ptr<WorkplaceAdjustmentsScreen> screen;
};

void adjustmentRowsOncePerLoad(benchmark::State &state)
{
    const QList<WorkplaceAdjustment> adjustments = benchAdjustments();
    const QList<AdjustmentConstraint> constraints = benchConstraints();
    // A fixed day keeps the rows that depend on dates the same whenever the benchmark runs.
    const QDate today(2026, 7, 1);
    // The staff id stands in for the name, which keeps directory look-ups out of the timing.
    const auto name = [](const WorkplaceAdjustment &a) { return a.staffId; };
    qsizetype rows = 0;
    for (auto _ : state) {
        rows = workplaceadjustments::registerRows(adjustments, constraints, today, name).size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(adjustmentRowsOncePerLoad)->Unit(benchmark::kMillisecond);

/// The register opened: staff, requests, constraints, sites and patterns answered, the rows set and painted.
void adjustmentsRegisterShown(benchmark::State &state)
{
    // The constructor already opens the register once, untimed. Each timed open() then includes
    // destroying the previous screen.
    BenchRegister bench;
    for (auto _ : state)
        bench.open();
    state.counters["rows"] = double(bench.screen->registerList()->model()->rowCount());
}
BENCHMARK(adjustmentsRegisterShown)->Unit(benchmark::kMillisecond);

/// One step of a scroll through the register: the list moved by a page and its viewport repainted.
void adjustmentsScrollRedraw(benchmark::State &state)
{
    BenchRegister bench;
    // The pointer stays valid because open() is not called again during this benchmark.
    QScrollBar *bar = bench.screen->registerList()->verticalScrollBar();
    int step = 0;
    for (auto _ : state) {
        // The remainder wraps the scroll back towards the top: with a page of 800 and a maximum of
        // 10000, step 13 goes to 400. qMax avoids a division by zero when the whole list fits in
        // the view.
        bar->setValue((++step * bar->pageStep()) % qMax(1, bar->maximum()));
        bench.screen->registerList()->viewport()->repaint();
    }
    state.counters["rows"] = double(bench.screen->registerList()->model()->rowCount());
}
BENCHMARK(adjustmentsScrollRedraw)->Unit(benchmark::kMillisecond);

// The report is public so that the benchmark can fill it before handing the source over; each load
// receives a copy.
class BenchExportSource final : public AscWdsExportSource
{
public:
    AscWdsCompleteness report;

    QCoro::Task<AscWdsCompleteness> completeness() override { co_return AscWdsCompleteness(report); }
    QCoro::Task<QList<AscWdsExport>> exports() override { co_return {}; }
    QCoro::Task<void> createExport(QString, QString, QString) override { co_return; }
    QCoro::Task<QByteArray> download(QString, AscWdsExportFile) override { co_return {}; }
    QCoro::Task<void> share(QByteArray, QString, QString) override { co_return; }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        co_await PdfReportService::printReport(std::move(request), std::move(fileName));
    }
};

/// The export screen from the answers (2,000 workers, 800 of them not complete) to the incomplete
/// workers' list opened and painted.
void ascWdsCompletenessShown(benchmark::State &state)
{
    PreferenceStore::install(std::make_unique<MemoryPreferenceStore>());
    testsupport::FakeOrgDirectory::Installed directory;
    auto made = std::make_unique<BenchExportSource>();
    AscWdsCompleteness &report = made->report;
    report.asAt = QDate(2026, 6, 30);
    // These totals are set by hand and must agree with the loop below, which leaves 800 of the
    // 2,000 workers incomplete.
    report.workerCount = 2000;
    report.completeCount = 1200;
    report.specLabel = QStringLiteral("local export");
    for (int n = 0; n < 2000; ++n) {
        AscWdsWorkerCompleteness w;
        w.staffId = QStringLiteral("s%1").arg(n);
        w.fullName = QStringLiteral("Worker %1").arg(n);
        // Two in every five workers lack fields: n = 0 and 1 do, n = 2 to 4 do not.
        if (n % 5 < 2)
            w.missingFields = {QStringLiteral("main_job_role_code"), QStringLiteral("ethnicity_code")};
        // The 200 workers with a warning are all among the incomplete ones, since a multiple of
        // ten is also a multiple of five.
        if (n % 10 == 0)
            w.warnings = {QStringLiteral("The start date is after the contract's end.")};
        report.workers << w;
    }
    AscWdsExportSource::holder().install(std::move(made));
    qsizetype rows = 0;
    for (auto _ : state) {
        auto screen = std::make_unique<AscWdsExportScreen>();
        screen->setMayLiveOutsideShell(true);
        screen->resize(1280, 900);
        screen->show();
        while (screen->isLoading())
            QCoreApplication::processEvents();
        // Checking the button does what a user's click would, and the events processed next let
        // the list settle before it is painted.
        if (auto *toggle = screen->findChild<QToolButton *>(QStringLiteral("asc-wds-incomplete-toggle")))
            toggle->setChecked(true);
        QCoreApplication::processEvents();
        screen->incompleteList()->viewport()->repaint();
        rows = screen->incompleteList()->model()->rowCount();
        // Destroying the screen is kept out of the time, unlike in the register's benchmark.
        // Timing has to resume before the next iteration begins.
        state.PauseTiming();
        screen.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
    AscWdsExportSource::holder().reset();
}
BENCHMARK(ascWdsCompletenessShown)->Unit(benchmark::kMillisecond);

/// The adjustments register's print, the application's whole way: the longest the window's thread was held.
void printHold_workplaceAdjustments(benchmark::State &state)
{
    // Declared before the register, so it is in place before anything prints and outlives the
    // screen.
    benchhold::PrintCapture capture;
    BenchRegister bench;
    benchhold::holdsOf(state, capture, [&] { bench.screen->printAction()->trigger(); });
}
// The count is fixed at three in place of the library's own choice of how often to repeat.
BENCHMARK(printHold_workplaceAdjustments)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// The application object comes first because no widget can exist without it, and the services,
// declared after it, are released before it. Qt and then the benchmark library each take their own
// flags out of the arguments.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    AppServices::Scope services;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
