// The sponsorship register with 500 sponsorships and 300 reportable events (half of them closed): a load
// of the open screen from the moment the answers are in to the workers' cards shown, and a change to the
// events section with its cards laid out. Cards are rows of a model painted by the row delegate; only the
// open record's detail is made of widgets.
//
//   sponsorship_screen_bench [Google Benchmark flags]
#include "app/base/app_services.h"
#include "app/ui/screens/worker_checks/sponsorship_screen.h"
#include "app/ui/screens/worker_checks/sponsorship_source.h"
#include "platform/stores/memory_preference_store.h"
#include "tests/support/fake_org_directory.h"

#include "bench/support/window_hold.h"

#include <QApplication>
#include <QListView>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <stdexcept>

namespace {

class BenchSponsorshipSource final : public SponsorshipSource
{
public:
    QList<SponsorshipModel> list;
    QList<SponsorEventModel> eventList;

    QCoro::Task<QList<SponsorshipModel>> sponsorships() override { co_return QList<SponsorshipModel>(list); }
    QCoro::Task<QList<SponsorEventModel>> events() override { co_return QList<SponsorEventModel>(eventList); }
};

struct BenchSponsorship
{
    BenchSponsorship()
    {
        PreferenceStore::install(std::make_unique<MemoryPreferenceStore>());
        const QDate today(2026, 7, 1);
        for (int n = 0; n < 500; ++n) {
            SponsorshipModel s;
            s.id = QStringLiteral("sp%1").arg(n);
            s.organisationId = QStringLiteral("org");
            s.staffId = QStringLiteral("e%1").arg(n);
            s.staffName = QStringLiteral("Sponsored worker %1").arg(n, 3, 10, QLatin1Char('0'));
            s.route = n % 3 ? QStringLiteral("health_and_care_worker") : QStringLiteral("skilled_worker");
            s.cosNumber = QStringLiteral("COS%1").arg(n);
            s.sponsorshipStartedOn = today.addDays(-400 - n);
            s.visaExpiresOn = today.addDays(n % 200 - 20);
            if (n % 10 == 0)
                s.sponsorshipEndedOn = today.addDays(-n % 60);
            s.disclaimer = QStringLiteral("Disclaimer");
            source.list << s;
        }
        for (int n = 0; n < 300; ++n) {
            SponsorEventModel e;
            e.id = QStringLiteral("ev%1").arg(n);
            e.organisationId = QStringLiteral("org");
            e.sponsorshipId = QStringLiteral("sp%1").arg(n);
            e.staffName = QStringLiteral("Sponsored worker %1").arg(n, 3, 10, QLatin1Char('0'));
            e.eventType = QStringLiteral("unauthorised_absence_10_days");
            e.detectedOn = today.addDays(-20);
            e.reportDueBy = today.addDays(n % 15 - 5);
            e.workingDaysRemaining = n % 15 - 5;
            e.status = n % 2 ? QStringLiteral("detected") : QStringLiteral("reported");
            e.summary = QStringLiteral("No check-in and no timesheet on 11 rostered working days in a row.");
            e.evidenceJson = QStringLiteral(R"({"rests_on_roster_evidence": true})");
            source.eventList << e;
        }
        screen = std::make_unique<SponsorshipScreen>(nullptr, &source);
        screen->setMayLiveOutsideShell(true);
        screen->resize(1280, 900);
        screen->show();
        settle();
        if (screen->workerList()->model()->rowCount() != 500)
            throw std::runtime_error("the register did not load");
    }
    ~BenchSponsorship() { screen.reset(); }
    void settle()
    {
        while (screen->isLoading())
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    testsupport::FakeOrgDirectory::Installed directory;
    BenchSponsorshipSource source;
    std::unique_ptr<SponsorshipScreen> screen;
};

void loadAfterTheAnswers(benchmark::State &state)
{
    BenchSponsorship bench;
    for (auto _ : state) {
        // The scripted answers are ready at once: what is measured is holding them and showing the cards.
        bench.screen->load();
        bench.settle();
        bench.screen->workerList()->viewport()->repaint();
    }
    state.counters["cards"] = double(bench.screen->workerList()->model()->rowCount());
}
BENCHMARK(loadAfterTheAnswers)->Unit(benchmark::kMillisecond);

void showTheEvents(benchmark::State &state)
{
    BenchSponsorship bench;
    for (auto _ : state) {
        bench.screen->chooseSection(SponsorshipScreen::Section::events);
        QCoreApplication::processEvents();
        bench.screen->openEventList()->viewport()->repaint();
        bench.screen->chooseSection(SponsorshipScreen::Section::workers);
        QCoreApplication::processEvents();
    }
    state.counters["events"] = double(bench.screen->openEventList()->model()->rowCount()
                                      + bench.screen->closedEventList()->model()->rowCount());
}
BENCHMARK(showTheEvents)->Unit(benchmark::kMillisecond);

/// The sponsorship register's print, the application's whole way: the longest the window's thread was held.
void printHold_sponsorship(benchmark::State &state)
{
    benchhold::PrintCapture capture;
    BenchSponsorship bench;
    benchhold::holdsOf(state, capture, [&] { bench.screen->printAction()->trigger(); });
}
BENCHMARK(printHold_sponsorship)->Unit(benchmark::kMillisecond)->Iterations(3);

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
