// The compliance evidence page's Shift offers tab with a year's ledger of 40,000 offers for 700 staff: from
// the moment the answers are in (the scripted source answers at once) to the rows set on the model and the
// tab painted by the row delegate, no widget per row; and a scroll through the painted list.
//
//   compliance_evidence_screen_bench [Google Benchmark flags]
#include "app/base/app_services.h"
#include "app/models/compliance/evidence_register_records.h"
#include "app/models/employee_model.h"
#include "app/ui/screens/compliance/compliance_evidence_screen.h"
#include "app/ui/screens/compliance/compliance_evidence_source.h"
#include "platform/stores/memory_preference_store.h"
#include "tests/support/fake_org_directory.h"

#include "bench/support/window_hold.h"

#include <QApplication>
#include <QListView>
#include <QScrollBar>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <memory>
#include <stdexcept>

namespace {

class BenchEvidenceSource final : public ComplianceEvidenceSource
{
public:
    OfferLedgerReport ledger;

    QCoro::Task<NoticeSummary> noticeSummary(QDate, QDate) override
    {
        NoticeSummary s;
        s.totalOffers = ledger.rows.size();
        s.metThresholdCount = s.totalOffers * 6 / 7;
        s.breachCount = s.totalOffers - s.metThresholdCount;
        s.notDeliveredCount = s.totalOffers;
        s.noticeComplianceRate = 85.7;
        co_return s;
    }
    QCoro::Task<OfferLedgerReport> offerLedger(QDate, QDate) override { co_return OfferLedgerReport(ledger); }
    QCoro::Task<CancellationRegisterReport> cancellationRegister(QDate, QDate) override { co_return {}; }
    QCoro::Task<GuaranteedHoursReport> guaranteedHoursReport() override { co_return {}; }
    QCoro::Task<QList<GuaranteedHoursOffer>> guaranteedHoursOffers() override { co_return {}; }
    QCoro::Task<GuaranteedHoursAssessment> assessGuaranteedHours(QString) override
    {
        throw std::runtime_error("not in the bench");
    }
    QCoro::Task<void> recordGuaranteedHoursOffer(QString, QString, QString, QString, std::optional<double>,
                                                 QString) override
    {
        throw std::runtime_error("not in the bench");
    }
};

struct BenchLedger
{
    BenchLedger()
    {
        PreferenceStore::install(std::make_unique<MemoryPreferenceStore>());
        for (int n = 0; n < 700; ++n) {
            const QString id = QStringLiteral("e%1").arg(n);
            staff << EmployeeModel(id, QStringLiteral("Worker %1").arg(n, 4, 10, QLatin1Char('0')),
                                   QStringLiteral("Carer"), 37.5);
        }
        directory->employees = staff;
        for (int n = 0; n < 40000; ++n) {
            OfferLedgerEntry e;
            e.id = QStringLiteral("offer-%1").arg(n);
            e.shiftId = QStringLiteral("shift-%1").arg(n);
            e.staffId = QStringLiteral("srv-e%1").arg(n % 700);
            e.outcome = QStringLiteral("offered");
            e.noticeHours = 24.0 + n % 200;
            e.metThreshold = n % 7 != 0;
            e.channel = QStringLiteral("not_delivered");
            e.recordedAt = QDateTime(QDate(2026, 1, 1).addDays(n % 365), QTime(n % 24, n % 60));
            source.ledger.rows << e;
        }
        open();
    }
    void open()
    {
        screen.reset();
        screen = std::make_unique<ComplianceEvidenceScreen>(ComplianceEvidenceTab::offers, staff, nullptr, &source);
        screen->setMayLiveOutsideShell(true);
        screen->resize(1280, 900);
        screen->show();
        settle();
        if (screen->offersList()->model()->rowCount() != 40000)
            throw std::runtime_error("the ledger did not load");
    }
    void settle()
    {
        while (screen->isLoading())
            QCoreApplication::processEvents();
        screen->offersList()->viewport()->repaint();
        QCoreApplication::processEvents();
    }
    ~BenchLedger() { screen.reset(); }

    testsupport::FakeOrgDirectory::Installed directory;
    QList<EmployeeModel> staff;
    BenchEvidenceSource source;
    std::unique_ptr<ComplianceEvidenceScreen> screen;
};

/// The page opened on the Shift offers tab: 40,000 rows set and the visible ones painted.
void offerLedgerFirstShown(benchmark::State &state)
{
    BenchLedger bench;
    for (auto _ : state)
        bench.open();
    state.counters["rows"] = double(bench.screen->offersList()->model()->rowCount());
}
BENCHMARK(offerLedgerFirstShown)->Unit(benchmark::kMillisecond);

/// A refresh of the open tab: the same 40,000 rows again.
void offerLedgerReload(benchmark::State &state)
{
    BenchLedger bench;
    for (auto _ : state) {
        bench.screen->load();
        bench.settle();
    }
    state.counters["rows"] = double(bench.screen->offersList()->model()->rowCount());
}
BENCHMARK(offerLedgerReload)->Unit(benchmark::kMillisecond);

/// One step of a scroll through the ledger: the list moved by a page and repainted.
void offerLedgerScrollStep(benchmark::State &state)
{
    BenchLedger bench;
    QScrollBar *bar = bench.screen->offersList()->verticalScrollBar();
    int step = 0;
    for (auto _ : state) {
        bar->setValue((++step * bar->pageStep()) % qMax(1, bar->maximum()));
        bench.screen->offersList()->viewport()->repaint();
    }
}
BENCHMARK(offerLedgerScrollStep)->Unit(benchmark::kMillisecond);

/// The Shift offers tab's print of the year's 40,000 offers, the application's whole way (rows, layout,
/// the preview opened): the longest the window's thread was held.
void printHold_offerLedger(benchmark::State &state)
{
    benchhold::PrintCapture capture;
    BenchLedger bench;
    benchhold::holdsOf(state, capture, [&] { bench.screen->printAction()->trigger(); });
}
BENCHMARK(printHold_offerLedger)->Unit(benchmark::kMillisecond)->Iterations(3);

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
