// The right-to-work register with 2,000 staff and 2,500 checks (500 of them superseded or withdrawn
// earlier ones, so the current check must be found per worker): the first load of a new screen and a
// reload of an open one, each from the moment the answers are in to the rows shown, and one change of the
// employment-type filter (rows filtered, counted and laid out again by the model and the row delegate; no
// widget per row).
//
//   right_to_work_register_screen_bench [Google Benchmark flags]
#include "app/models/employee_model.h"
#include "app/models/organization_model.h"
#include "app/models/worker_checks/right_to_work_records.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/screens/worker_checks/right_to_work_register_source.h"
#include "app/ui/screens/worker_checks/right_to_work_screen.h"
#include "platform/stores/memory_preference_store.h"
#include "bench/support/window_hold.h"
#include "tests/support/fake_org_directory.h"

#include <QApplication>
#include <QListView>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <stdexcept>

namespace {

class BenchRegisterSource final : public RightToWorkRegisterSource
{
public:
    /// Where the screen reads staff and the organisation document.
    testsupport::FakeOrgDirectory::Installed directory;
    QList<RightToWorkCheckModel> checks;
    QHash<QString, RightToWorkScopeFacts> facts;

    QCoro::Task<QList<RightToWorkCheckModel>> currentChecks() override
    {
        co_return QList<RightToWorkCheckModel>(checks);
    }
    QCoro::Task<QList<RightToWorkOverrideRecord>> overrides() override { co_return {}; }
    QCoro::Task<QHash<QString, RightToWorkScopeFacts>> scopeFacts() override
    {
        co_return QHash<QString, RightToWorkScopeFacts>(facts);
    }
    QCoro::Task<RightToWorkGapsSummary> gaps() override { co_return RightToWorkGapsSummary{}; }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        co_await PdfReportService::printReport(std::move(request), std::move(fileName));
    }
};

const QStringList kBenchTypes = {QStringLiteral("permanent"), QStringLiteral("fixed_term"), QStringLiteral("bank"),
                                 QStringLiteral("casual"), QStringLiteral("agency")};

struct BenchRegister
{
    BenchRegister()
    {
        PreferenceStore::install(std::make_unique<MemoryPreferenceStore>());
        auto made = std::make_unique<BenchRegisterSource>();
        source = made.get();
        for (int n = 0; n < 2000; ++n) {
            EmployeeModel::Fields f;
            f.id = QStringLiteral("e%1").arg(n);
            f.name = QStringLiteral("Worker %1").arg(n, 4, 10, QLatin1Char('0'));
            f.employmentType = kBenchTypes.at(n % kBenchTypes.size());
            source->directory->employees << EmployeeModel(f);
        }
        for (int n = 0; n < 2500; ++n) {
            RightToWorkCheckModel c;
            const int worker = n < 2000 ? n : n - 2000;
            c.id = QStringLiteral("c%1").arg(n);
            c.staffId = QStringLiteral("e%1").arg(worker);
            c.checkType = n % 3 == 0 ? QStringLiteral("online_share_code") : QStringLiteral("manual_document");
            c.shareCode = QStringLiteral("W12345678");
            c.checkedOn = QDate(2026, 1, 1).addDays(n % 300);
            c.permissionType = n % 7 == 0 ? QStringLiteral("time_limited") : QStringLiteral("unlimited");
            if (n % 7 == 0)
                c.followUpDueOn = QDate(2027, 1, 1).addDays(n % 90);
            c.outcome = QStringLiteral("pass");
            c.statutoryExcuseEstablished = n % 11 != 0;
            if (n >= 2000 && n % 2 == 0)
                c.withdrawnAt = QDateTime(QDate(2026, 6, 1), QTime(9, 0));
            source->checks << c;
        }
        RightToWorkRegisterSource::holder().install(std::move(made));
        open();
    }
    /// A new screen, its first load done and its rows painted.
    void open()
    {
        screen.reset();
        screen = std::make_unique<RightToWorkScreen>(QDate(2026, 12, 1));
        screen->resize(1200, 900);
        screen->show();
        settle();
        if (screen->rows()->model()->rowCount() != 2000)
            throw std::runtime_error("the register did not load");
    }
    ~BenchRegister()
    {
        screen.reset();
        RightToWorkRegisterSource::holder().reset();
    }
    void settle()
    {
        while (screen->isLoading())
            QCoreApplication::processEvents();
        screen->rows()->viewport()->repaint();
        QCoreApplication::processEvents();
    }
    BenchRegisterSource *source = nullptr;
    std::unique_ptr<RightToWorkScreen> screen;
};

void firstLoadAfterTheAnswers(benchmark::State &state)
{
    BenchRegister bench;
    for (auto _ : state)
        bench.open(); // the scripted answers are ready at once: the screen, its rows built, ordered and shown
    state.counters["rows"] = double(bench.screen->rows()->model()->rowCount());
}
BENCHMARK(firstLoadAfterTheAnswers)->Unit(benchmark::kMillisecond);

void loadAfterTheAnswers(benchmark::State &state)
{
    BenchRegister bench;
    for (auto _ : state) {
        // The scripted answers are ready at once: what is measured is building, ordering and showing the rows.
        bench.screen->reload();
        bench.settle();
    }
    state.counters["rows"] = double(bench.screen->rows()->model()->rowCount());
}
BENCHMARK(loadAfterTheAnswers)->Unit(benchmark::kMillisecond);

void filterChange(benchmark::State &state)
{
    BenchRegister bench;
    const QStringList filters = {QStringLiteral("bank"), QStringLiteral("all"), QStringLiteral("agency"),
                                 QStringLiteral("permanent")};
    int i = 0;
    for (auto _ : state) {
        bench.screen->setFilter(filters.at(i++ % filters.size()));
        bench.screen->rows()->viewport()->repaint();
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = double(bench.screen->rows()->model()->rowCount());
}
BENCHMARK(filterChange)->Unit(benchmark::kMillisecond);

/// The register's print of 2,000 workers' checks and their gaps, the application's whole way: the longest
/// the window's thread was held.
void printHold_rightToWork(benchmark::State &state)
{
    benchhold::PrintCapture capture;
    BenchRegister bench;
    benchhold::holdsOf(state, capture, [&] { bench.screen->printAction()->trigger(); });
}
BENCHMARK(printHold_rightToWork)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    AppServices::Scope services;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
