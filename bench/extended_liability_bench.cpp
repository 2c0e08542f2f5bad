// The extended liability register's Agency workers section with 2,000 staff, every other one with a
// contract basis recorded: from the moment the answers are in (the scripted source and directory answer at
// once) to the rows built by the model and painted by the row delegate, no widget per row; and the reload
// an open screen makes after a write.
//
//   extended_liability_bench [Google Benchmark flags]
#include "app/base/app_services.h"
#include "app/models/employee_model.h"
#include "app/models/worker_checks/extended_liability_records.h"
#include "app/ui/screens/worker_checks/extended_liability_screen.h"
#include "app/ui/screens/worker_checks/extended_liability_source.h"
#include "platform/stores/memory_preference_store.h"
#include "tests/support/fake_org_directory.h"

#include "bench/support/window_hold.h"

#include <QApplication>
#include <QListView>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <stdexcept>

namespace {

// Stands in for the register's back end. Each coroutine runs to co_return without suspending, so a
// load waits on no reply and what gets timed is the screen's own work. The lists are filled once
// by the fixture and handed out as copies, so every open or reload gets the same data.
class BenchLiabilitySource final : public ExtendedLiabilitySource
{
public:
    QList<ExtendedLiabilityArrangement> list;
    QMap<QString, std::optional<QString>> bases;

    QCoro::Task<QList<ExtendedLiabilityArrangement>> arrangements(bool) override
    {
        co_return QList<ExtendedLiabilityArrangement>(list);
    }
    QCoro::Task<ExtendedLiabilitySummary> summary() override
    {
        ExtendedLiabilitySummary s;
        // A fixed figure, not counted from bases.
        s.workersSuppliedByEmploymentBusiness = 500;
        co_return s;
    }
    QCoro::Task<QMap<QString, std::optional<QString>>> contractBases() override
    {
        co_return QMap<QString, std::optional<QString>>(bases);
    }
};

// Dealt out in turn to the even-numbered workers: 0 gets the first, 2 the second, 8 the first
// again, which comes to 250 of each over 2,000 staff.
const QStringList kBenchBases = {QStringLiteral("contract_of_employment"),
                                 QStringLiteral("supplied_by_employment_business"), QStringLiteral("own_account"),
                                 QStringLiteral("workers_contract")};

struct BenchLiability
{
    BenchLiability()
    {
        PreferenceStore::install(std::make_unique<MemoryPreferenceStore>());
        for (int n = 0; n < 2000; ++n) {
            const QString id = QStringLiteral("e%1").arg(n);
            // Padding to four digits (Worker 0007) makes name order the same as number order.
            directory->employees << EmployeeModel(id, QStringLiteral("Worker %1").arg(n, 4, 10, QLatin1Char('0')),
                                                  QStringLiteral("Carer"), 37.5);
            if (n % 2 == 0)
                source.bases.insert(QStringLiteral("srv-") + id, kBenchBases.at((n / 2) % kBenchBases.size()));
        }
        for (int n = 0; n < 20; ++n) {
            ExtendedLiabilityArrangement a;
            a.id = QStringLiteral("a%1").arg(n);
            a.counterpartyName = QStringLiteral("Agency %1").arg(n);
            a.counterpartyRole = QStringLiteral("labour_supplier");
            a.statusNote = QStringLiteral("Scope question not answered.");
            a.startedOn = QDate(2026, 1, 1).addDays(n);
            source.list << a;
        }
        open();
    }
    // Destroys the previous screen before building the next, so two never share the source; in a
    // timed loop that teardown is part of the measurement. The row count is checked after
    // settling, so a run that loaded nothing stops instead of reporting a fast time.
    void open()
    {
        screen.reset();
        screen = std::make_unique<ExtendedLiabilityScreen>(nullptr, &source);
        screen->setMayLiveOutsideShell(true);
        screen->resize(1200, 900);
        screen->chooseSection(ExtendedLiabilityScreen::Section::agencyWorkers);
        screen->show();
        settle();
        if (screen->workerList()->model()->rowCount() != 2000)
            throw std::runtime_error("the agency workers did not load");
    }
    void settle()
    {
        // processEvents returns once nothing is pending, so this spins until the load finishes.
        while (screen->isLoading())
            QCoreApplication::processEvents();
        // repaint paints before it returns, where update would only queue it, so the row painting
        // falls inside the measured time.
        screen->workerList()->viewport()->repaint();
        QCoreApplication::processEvents();
    }
    ~BenchLiability() { screen.reset(); }

    // Members are destroyed in reverse order, so the screen stays last: it holds a pointer to
    // source.
    testsupport::FakeOrgDirectory::Installed directory;
    BenchLiabilitySource source;
    std::unique_ptr<ExtendedLiabilityScreen> screen;
};

void agencyWorkersFirstShown(benchmark::State &state)
{
    // The constructor already opens the screen once, untimed, so the loop measures later openings.
    BenchLiability bench;
    for (auto _ : state)
        bench.open();
    state.counters["rows"] = double(bench.screen->workerList()->model()->rowCount());
}
BENCHMARK(agencyWorkersFirstShown)->Unit(benchmark::kMillisecond);

void agencyWorkersReload(benchmark::State &state)
{
    BenchLiability bench;
    for (auto _ : state) {
        // The same screen is kept, so no construction or first show is counted.
        bench.screen->load();
        bench.settle();
    }
    state.counters["rows"] = double(bench.screen->workerList()->model()->rowCount());
}
BENCHMARK(agencyWorkersReload)->Unit(benchmark::kMillisecond);

/// The register's print (its arrangements), the application's whole way: the longest the window's thread
/// was held.
void printHold_extendedLiability(benchmark::State &state)
{
    // Declared before the fixture so that it outlives the screen that prints.
    benchhold::PrintCapture capture;
    BenchLiability bench;
    benchhold::holdsOf(state, capture, [&] { bench.screen->printAction()->trigger(); });
}
BENCHMARK(printHold_extendedLiability)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // Widgets need the application object first; each fixture is local to its benchmark, so its
    // screen is gone before this is destroyed.
    QApplication app(argc, argv);
    AppServices::Scope services;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
