// The clients register with 500 clients and 20 shift patterns: one keystroke's filter (the search box's
// text changes, the list is filtered and laid out again), and one changed client from the live stream
// (a single row change, never a reset).
#include "app/models/employee_model.h"
#include "app/models/organization_model.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/models/site_model.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/screens/staff_sites/clients_screen.h"
#include "app/ui/screens/staff_sites/clients_source.h"
#include "app/ui/widgets/record_filter_proxy.h"
#include "app/ui/widgets/screen_load.h"
#include "platform/cloud/document_watch.h"
#include "platform/stores/memory_preference_store.h"
#include "tests/support/fake_org_directory.h"

#include "bench/support/widget_bench_main.h"
#include "bench/support/window_hold.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QPointer>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <stdexcept>

namespace {

// Sets up the clients screen over an in-memory source and times one filter keystroke, one live
// change and one print. The source hands the screen a stream tied to a DocumentWatch, and each
// deliver() pushes whatever the list holds at that moment down that stream. BenchScreen fills the
// source, shows the screen, delivers once and checks that the rows arrived. Each benchmark builds
// its own BenchScreen before its timed work, so set-up stays out of the measurement.
class BenchClientsSource final : public ClientsSource
{
public:
    QList<ServiceUserModel> list;
    QList<ShiftPattern> patterns;
    QPointer<DocumentWatch> watch;

    // The mapper ignores the snapshots it is given and returns the list as it stands when the
    // signal fires, so a benchmark edits the list first and delivers second. The watch is a child
    // of the stream, and the QPointer turns null when the stream goes.
    StoreValueStream<QList<ServiceUserModel>> *streamServiceUsers(QObject *owner) override
    {
        auto *stream = new StoreValueStream<QList<ServiceUserModel>>(owner);
        watch = new DocumentWatch(stream);
        stream->followQuery(watch, [this](const std::vector<DocumentSnapshot> &) { return list; });
        return stream;
    }
    // Goes through the watch, so the screen must have asked for the stream before the first call.
    void deliver() { Q_EMIT watch->queryChanged({}); }
    QCoro::Task<QList<ShiftPattern>> getShiftPatterns() override { co_return QList<ShiftPattern>(patterns); }
    QCoro::Task<QList<SiteModel>> getSites() override { co_return QList<SiteModel>(); }
    QCoro::Task<void> deleteServiceUser(QString) override { co_return; }
    QCoro::Task<BulkDeleteResult> deleteBrokerClients(QList<ServiceUserModel>) override
    {
        co_return BulkDeleteResult{};
    }
    QCoro::Task<QHash<QString, QString>> getClientBranchIds() override { co_return QHash<QString, QString>(); }
    // Unlike the calls above, this one is not stubbed: it runs the real report service, so the
    // print benchmark includes its work.
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        co_await PdfReportService::printReport(std::move(request), std::move(fileName));
    }
};

// Ann, Joanne and Hannah contain "ann" when case is ignored. With names dealt out by n % 8, that
// makes 189 of the 500 clients.
const QStringList &benchFirstNames()
{
    static const QStringList names = {QStringLiteral("Ann"),     QStringLiteral("Joanne"), QStringLiteral("Bob"),
                                      QStringLiteral("Hannah"),  QStringLiteral("Walter"), QStringLiteral("Irene"),
                                      QStringLiteral("Stanley"), QStringLiteral("Doreen")};
    return names;
}

// The same n and group give the same record, so a second call with another group differs in that
// field alone. Client 250 is "Bob Client 250" (250 % 8 = 2) at "Location 2".
ServiceUserModel benchClient(int n, int patterns, const QString &group)
{
    ServiceUserModel::Fields f;
    f.id = QStringLiteral("c%1").arg(n);
    f.name = benchFirstNames().at(n % benchFirstNames().size()) + QStringLiteral(" Client %1").arg(n);
    f.initials = f.name.left(2).toUpper();
    f.address = QStringLiteral("%1 Mill Lane, Preston PR1 %2AB").arg(n).arg(n % 9);
    f.location = QStringLiteral("Location %1").arg(n % 4);
    f.group = group;
    // Steps of 7 keep the three keys distinct with 20 patterns. Client 250 needs p10 once, p17
    // twice and p4 three times.
    for (int p = 0; p < 3; ++p)
        f.shiftStaffingRequirements.insert(QStringLiteral("p%1").arg((n + p * 7) % patterns), 1 + p);
    f.assignedStaffIds = {QStringLiteral("e1"), QStringLiteral("e2")};
    return ServiceUserModel(f);
}

struct BenchScreen
{
    BenchScreen()
    {
        PreferenceStore::install(std::make_unique<MemoryPreferenceStore>());
        // The ids p0 to p19 are the range benchClient reaches with modulo 20, so each requirement
        // names a pattern that exists.
        for (int p = 0; p < 20; ++p)
            source.patterns << ShiftPattern({QStringLiteral("p%1").arg(p), QStringLiteral("Pattern %1").arg(p),
                                             QStringLiteral("07:00"), QStringLiteral("14:00"),
                                             ShiftPattern::defaultColorValue, QStringLiteral("standard")});
        for (int n = 0; n < 500; ++n)
            source.list << benchClient(n, 20, QStringLiteral("General"));
        screen = std::make_unique<ClientsScreen>(std::nullopt, ClientsScreen::Navigate(), nullptr, &source);
        // A fixed size keeps the painted area the same from run to run.
        screen->resize(1200, 900);
        screen->show();
        source.deliver();
        QCoreApplication::processEvents();
        // Without this check a list that failed to load would still give a timing, and a very fast
        // one.
        if (screen->model()->rowCount() != 500)
            throw std::runtime_error("the list did not arrive");
    }
    // The screen holds a pointer to the source, so it must go while the source and the directory
    // still exist.
    ~BenchScreen() { screen.reset(); }
    /// Where the screen reads staff, the organisation document and the id bridge.
    testsupport::FakeOrgDirectory::Installed directory;
    BenchClientsSource source;
    std::unique_ptr<ClientsScreen> screen;
};

void keystrokeFilter(benchmark::State &state)
{
    BenchScreen bench;
    // Each text differs from the one before it, also on the wrap from the last "an" to "a", so
    // setText changes the field on each pass. QLineEdit sends no textChanged for an equal text.
    const QStringList typed = {QStringLiteral("a"), QStringLiteral("an"), QStringLiteral("ann"), QStringLiteral("an")};
    int i = 0;
    for (auto _ : state) {
        bench.screen->searchField()->setText(typed.at(i++ % typed.size()));
        // The list lays its rows out again and paints the visible ones.
        bench.screen->list()->viewport()->repaint();
        QCoreApplication::processEvents();
    }
    // Counts the rows for the last text typed, which depends on the number of passes: after 10
    // passes it is index 9 % 4 = 1, "an".
    state.counters["shown"] = double(bench.screen->proxy()->rowCount());
}
BENCHMARK(keystrokeFilter)->Unit(benchmark::kMillisecond);

void oneChangedClient(benchmark::State &state)
{
    BenchScreen bench;
    int resets = 0;
    int changes = 0;
    // Connected after BenchScreen has loaded the list, so the first delivery's signals are not
    // counted.
    QObject::connect(bench.screen->model(), &QAbstractItemModel::modelReset, bench.screen.get(), [&] { ++resets; });
    QObject::connect(bench.screen->model(), &QAbstractItemModel::dataChanged, bench.screen.get(), [&] { ++changes; });
    int n = 0;
    for (auto _ : state) {
        // Index 250 holds client c250 because the list was filled in order. The first pass
        // delivers "General", which the client already has; from the second pass on the group
        // flips each time.
        bench.source.list[250] = benchClient(250, 20, n++ % 2 ? QStringLiteral("Weekend") : QStringLiteral("General"));
        bench.source.deliver();
        bench.screen->list()->viewport()->repaint();
        QCoreApplication::processEvents();
    }
    state.counters["resets"] = double(resets);
    // Counts dataChanged signals rather than rows, averaged over the deliveries.
    state.counters["row_changes_per_delivery"] = double(changes) / double(state.iterations());
}
BENCHMARK(oneChangedClient)->Unit(benchmark::kMillisecond);

/// The clients' print of 500 clients, the application's whole way: the longest the window's thread was held.
void printHold_clients(benchmark::State &state)
{
    benchhold::PrintCapture capture;
    BenchScreen bench;
    benchhold::holdsOf(state, capture, [&] { bench.screen->printAction()->trigger(); });
}
// Three fixed passes, instead of letting the library choose a count for so long an operation.
BENCHMARK(printHold_clients)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return benchkit::widgetBenchMain(argc, argv);
}
