// The team leaders screen's client tab over 300 clients and 2,000 staff: how long the tab takes from the
// two lists arriving to a painted list, and how long one client's new team leader takes to show (one
// card changes; every drop-down shares the one staff list). The lists come from an in-memory source. The
// prints of the team leaders, the groups (300 clients of 30 members), 60 shift patterns and the shift type
// allowances, each the application's whole way, with the window's longest hold.
#include "app/models/employee_model.h"
#include "app/models/organization_model.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/models/shift_type_models.h"
#include "app/models/staff_client_results.h"
#include "app/services/live/live_value.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/staff_records/client_staffing.h"
#include "app/services/staff_records/staff_records_service.h"
#include "app/ui/layout/shell_appbar_controller.h"
#include "app/ui/screens/staff_sites/groups_screen.h"
#include "app/ui/screens/staff_sites/shift_settings_screen.h"
#include "app/ui/screens/staff_sites/shift_type_allowances_screen.h"
#include "app/ui/screens/staff_sites/team_leader_tabs.h"
#include "app/ui/screens/staff_sites/team_leaders_screen.h"
#include "app/ui/screens/staff_sites/teams_source.h"
#include "app/ui/widgets/busy_action.h"
#include "app/ui/widgets/record_table_model.h"
#include "platform/stores/memory_preference_store.h"
#include "tests/support/fake_org_directory.h"

#include "bench/support/window_hold.h"
#include "bench/support/widget_bench_main.h"

#include <QApplication>
#include <QListView>
#include <QPointer>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Fills the team screens from an in-memory source, then times how they show, update and print.
// BenchTeamsSource stands behind the screens: the live staff and clients go in through its
// directory, while patterns and allowances are plain lists set before a screen is built. The two
// client tab benchmarks push lists into a shown window and force a paint; the print benchmarks
// wait until their screen has its data, then hand the print to benchhold::holdsOf. Each screen
// keeps a pointer to its source, so the source has to outlive it. These two sizes shape the client
// tab, team leaders and groups data.
constexpr int kClients = 300;
constexpr int kStaff = 2000;

/// The team leader writes' steps, each accepted at once.
class BenchTeamRecords final : public StaffRecordsService
{
public:
    // The write steps finish without suspending, so a caller that awaits one carries straight on
    // and no server time enters a measurement.
    QCoro::Task<void> updateServiceUserFields(QString, DocMap) override { co_return; }
    QCoro::Task<void> updateEmployee(QString, EmployeeModel) override { co_return; }
    QCoro::Task<QList<ClientResolveWarning>> resolveClientIds(QList<ServiceUserModel>, QSet<QString>) override
    {
        // An empty list means that no client came back with a warning.
        co_return QList<ClientResolveWarning>();
    }
    QCoro::Task<void> resolveStaffIds(QList<EmployeeModel>, bool) override { co_return; }
    // Both id lookups hand back the id they were given, so the records and the rota side share one
    // set of ids here.
    QString brokerStaffId(const QString &id) override { return id; }
    QString brokerClientId(const QString &id) override { return id; }
    QCoro::Task<void> updateClientTeamLeader(QString, std::optional<QString>) override { co_return; }
    QCoro::Task<void> updateStaffEmploymentDetails(EmployeeModel) override { co_return; }
};

/// Every write is accepted at once; the live lists come from the directory, which the benchmark fills.
class BenchTeamsSource final : public TeamsSource
{
public:
    // Declared first, so it exists before the constructor body sets its flag and is destroyed
    // after the other members.
    testsupport::FakeOrgDirectory::Installed directory;

    BenchTeamsSource() { directory->holdLiveLists = true; }
    /// The first staff list handed out, and the latest clients list.
    LiveValue<QList<EmployeeModel>> *staff() const { return directory->staffLives.value(0); }
    // The pointer is null until a screen has asked for the clients, which is why printHold_groups
    // tests it before use. Its target can change when a screen asks again, so fetch it afresh and
    // don't keep it.
    LiveValue<QList<ServiceUserModel>> *clients() const { return directory->liveClientList; }

    QCoro::Task<void> updateClientStaffing(ClientAssignmentWrite) override { co_return; }
    QCoro::Task<void> updateShiftPatternBreak(QString, std::optional<int>) override { co_return; }
    QCoro::Task<void> updateGroupMembership(QString, QStringList, QList<GroupMemberGroups>) override { co_return; }
    StaffRecordsService &records() override { return m_records; }
    // Set this and the allowances before building the screen that reads them; the getters return
    // copies, so the members stay filled for a later call.
    QList<ShiftPattern> patterns;
    QList<ShiftTypeAllowance> allowances;
    QCoro::Task<QList<ShiftPattern>> getShiftPatterns() override { co_return QList<ShiftPattern>(patterns); }
    // Create and update echo the pattern without adding it to the list above, so a later
    // getShiftPatterns() still returns what the benchmark put in.
    QCoro::Task<ShiftPattern> createShiftPattern(ShiftPattern p) override { co_return p; }
    QCoro::Task<ShiftPattern> updateShiftPattern(ShiftPattern p) override { co_return p; }
    QCoro::Task<void> deleteShiftPattern(QString) override { co_return; }
    QCoro::Task<QList<ShiftTypeAllowance>> getShiftTypeAllowances() override
    {
        co_return QList<ShiftTypeAllowance>(allowances);
    }
    QCoro::Task<void> setShiftTypeAllowance(QString, qint64, QDate) override { co_return; }
    QCoro::Task<void> clearShiftTypeAllowance(QString) override { co_return; }
    QCoro::Task<QList<ShiftTypeBehaviourRow>> getShiftTypeBehaviours() override
    {
        co_return QList<ShiftTypeBehaviourRow>();
    }
    QStringList offeredShiftTypes() const override { return {}; }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        // The one method here that does real work: it passes the request to the application's own
        // print service, so the print benchmarks measure the report being made and not a stub.
        co_await PdfReportService::printReport(std::move(request), std::move(fileName));
    }

private:
    BenchTeamRecords m_records;
};

// Gives kStaff records with ids padded to five digits, such as staff00007. benchClients() builds
// its leader ids in the same form, so a change to the padding has to be made in both places.
QList<EmployeeModel> benchStaff()
{
    QList<EmployeeModel> staff;
    staff.reserve(kStaff);
    for (int i = 0; i < kStaff; ++i) {
        EmployeeModel::Fields f;
        f.id = u"staff%1"_s.arg(i, 5, 10, QLatin1Char('0'));
        f.name = u"Staff member %1"_s.arg(i);
        // Every seventh record from 0 is senior, which makes 286 of the 2,000.
        f.role = i % 7 == 0 ? u"Senior Carer"_s : u"Carer"_s;
        staff.append(EmployeeModel(f));
    }
    return staff;
}

// Builds the clients, each with its own team leader; passing an index as changed moves that one
// client to another leader, and the default of -1 matches no client.
QList<ServiceUserModel> benchClients(int changed = -1)
{
    QList<ServiceUserModel> clients;
    clients.reserve(kClients);
    for (int i = 0; i < kClients; ++i) {
        ServiceUserModel::Fields f;
        f.id = u"client%1"_s.arg(i, 4, 10, QLatin1Char('0'));
        f.name = u"Client %1"_s.arg(i);
        // Client i is led by staff number i * 6, so client 3 has staff00018. With changed = 3 the
        // sum becomes 4 * 6 and the leader staff00024, which client 4 has too. The highest number
        // is 1,794, below kStaff, so the remainder only matters if the sizes change.
        f.teamLeaderId = u"staff%1"_s.arg((i == changed ? i + 1 : i) * 6 % kStaff, 5, 10, QLatin1Char('0'));
        clients.append(ServiceUserModel(f));
    }
    return clients;
}

/// A window with the screen in it, the client tab showing.
struct BenchWindow
{
    BenchWindow()
    {
        host = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(host.get());
        auto *controller = new ShellAppBarController(host.get());
        auto *scope = new ShellAppBarScope(controller, host.get());
        layout->addWidget(scope);
        host->resize(1280, 800);
        screen = new TeamLeadersScreen(host.get(), &source);
        scope->setScreen(screen);
        host->show();
        // Runs the events that showing the window has queued. The benchmarks use staff() and
        // clients() as soon as the constructor returns, so the screen must have asked for both
        // lists by then.
        QCoreApplication::processEvents();
    }
    QListView *list() const { return screen->assignmentsTab()->list(); }
    // Does the layout and the paint before returning. Left to themselves, the list view would put
    // both off to a later turn of the event loop, outside the timed section.
    void paint() const
    {
        list()->doItemsLayout();
        list()->viewport()->repaint();
    }

    // Declared before host so that it is destroyed after it: the screen is a child of host and
    // holds a pointer to this source.
    BenchTeamsSource source;
    std::unique_ptr<QWidget> host;
    // Owned through Qt's parent chain under host, so it is not deleted here.
    TeamLeadersScreen *screen = nullptr;
};

// Every iteration starts from a new window that has had no lists, since a second set on the same
// window would measure an update and not a first show.
void BM_ClientTabShows(benchmark::State &state)
{
    const QList<EmployeeModel> staff = benchStaff();
    const QList<ServiceUserModel> clients = benchClients();
    for (auto _ : state) {
        state.PauseTiming();
        BenchWindow window;
        state.ResumeTiming();
        // The clock is running from here, so it covers both lists arriving, the model taking them
        // in and the paint.
        window.source.staff()->set(staff);
        window.source.clients()->set(clients);
        window.paint();
        benchmark::DoNotOptimize(window.screen->assignmentsTab()->model()->rowCount());
        state.PauseTiming();
        // Checked with the clock stopped. A tab that showed fewer rows would look faster, so a
        // wrong count fails the run.
        if (window.screen->assignmentsTab()->model()->rowCount() != kClients)
            state.SkipWithError("the client tab did not list every client");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ClientTabShows)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_OneCardUpdates(benchmark::State &state)
{
    BenchWindow window;
    window.source.staff()->set(benchStaff());
    const QList<ServiceUserModel> before = benchClients();
    window.source.clients()->set(before);
    // The first full paint happens before the loop, so the iterations time changes to a tab that
    // is already filled.
    window.paint();
    int n = 0;
    // The list alternates so that each set differs from the one before in exactly one client:
    // client 3 goes from staff00018 to staff00024 and back. Setting the same list twice would
    // leave nothing to update.
    for (auto _ : state) {
        // The live list brings one client with a new leader (alternately back and forth).
        window.source.clients()->set(n++ % 2 == 0 ? benchClients(3) : before);
        window.paint();
    }
}
BENCHMARK(BM_OneCardUpdates)->Unit(benchmark::kMillisecond)->Iterations(50);

/// The team leaders' print (every client's and group's leaders), the application's whole way: the longest
/// the window's thread was held.
void printHold_teamLeaders(benchmark::State &state)
{
    benchhold::PrintCapture capture;
    BenchWindow window;
    window.source.staff()->set(benchStaff());
    window.source.clients()->set(benchClients());
    window.paint();
    // Calls the screen's print method directly, where the other print benchmarks trigger the
    // screen's print action.
    benchhold::holdsOf(state, capture, [&] { window.screen->printReport(); });
}
BENCHMARK(printHold_teamLeaders)->Unit(benchmark::kMillisecond)->Iterations(3);

/// The groups' print: each of the 300 clients with its 30 members named, the application's whole way.
void printHold_groups(benchmark::State &state)
{
    benchhold::PrintCapture capture;
    BenchTeamsSource source;
    const QList<EmployeeModel> staff = benchStaff();
    // The staff go into the directory's plain list here, not through a live list as in
    // BenchWindow.
    source.directory->employees = staff;
    QList<ServiceUserModel> clients;
    // Client i takes the 30 staff from i * 30 on, wrapping at 2,000: client 66 gets numbers 1980
    // to 1999 and then 0 to 9. The 9,000 places put each staff member in four or five groups, and
    // no group names anyone twice.
    for (int i = 0; i < kClients; ++i) {
        ServiceUserModel::Fields f;
        f.id = u"client%1"_s.arg(i, 4, 10, QLatin1Char('0'));
        f.name = u"Client %1"_s.arg(i);
        for (int m = 0; m < 30; ++m)
            f.assignedStaffIds << staff[(i * 30 + m) % kStaff].id();
        clients.append(ServiceUserModel(f));
    }
    QWidget host;
    host.resize(1280, 800);
    auto *screen = new GroupsScreen(&host, &source);
    screen->resize(1280, 800);
    host.show();
    // Gives the screen time to ask for its clients; the check that follows stops the run if it has
    // not.
    benchhold::drain(100);
    if (!source.clients())
        throw std::runtime_error("the groups asked for no clients");
    source.clients()->set(clients);
    // The print action becoming enabled is the sign that the clients have been taken in, so the
    // print is not started on an empty screen.
    if (!benchhold::waitUntil([&] { return screen->printAction()->isEnabled(); }))
        throw std::runtime_error("the groups did not load");
    benchhold::drain(100);
    benchhold::holdsOf(state, capture, [&] { screen->printAction()->trigger(); });
}
BENCHMARK(printHold_groups)->Unit(benchmark::kMillisecond)->Iterations(3);

/// The shift settings' print of 60 patterns.
void printHold_shiftPatterns(benchmark::State &state)
{
    benchhold::PrintCapture capture;
    BenchTeamsSource source;
    for (int p = 0; p < 60; ++p)
        source.patterns << ShiftPattern({.id = u"p"_s + QString::number(p),
                                         .name = u"Pattern "_s + QString::number(p),
                                         .startTime = u"07:00"_s,
                                         .endTime = u"14:30"_s});
    // The screen has no parent and lives on the stack. It comes after source and capture, so it is
    // destroyed before them.
    ShiftSettingsScreen screen(nullptr, &source);
    screen.resize(1280, 800);
    screen.show();
    if (!benchhold::waitUntil([&] { return !screen.isLoading(); }))
        throw std::runtime_error("the patterns did not load");
    benchhold::holdsOf(state, capture, [&] { screen.printAction()->trigger(); });
}
BENCHMARK(printHold_shiftPatterns)->Unit(benchmark::kMillisecond)->Iterations(3);

/// The shift type allowances' print: eight types, each with ten years of rates.
void printHold_shiftTypeAllowances(benchmark::State &state)
{
    benchhold::PrintCapture capture;
    BenchTeamsSource source;
    for (int t = 0; t < 8; ++t) {
        ShiftTypeAllowance a;
        a.shiftType = u"type_"_s + QString::number(t);
        a.label = u"Shift type "_s + QString::number(t);
        a.description = u"Paid on top of the hourly rate for each shift of this type"_s;
        // The current allowances run from 1,500 pence for type 0 to 2,200 for type 7.
        a.allowancePence = 1500 + 100 * t;
        a.allowanceExpected = true;
        a.effectiveFrom = QDateTime(QDate(2026, 4, 1), QTime(0, 0));
        // The ten rates start on 1 April of 2017 to 2026 and rise from 1,000 to 1,450 pence. Only
        // the last has its flag set, and its date equals effectiveFrom above.
        for (int y = 0; y < 10; ++y)
            a.history.append({QDateTime(QDate(2017 + y, 4, 1), QTime(0, 0)), 1000 + 50 * y, y == 9});
        source.allowances << a;
    }
    ShiftTypeAllowancesScreen screen(nullptr, &source);
    screen.resize(1280, 800);
    screen.show();
    if (!benchhold::waitUntil([&] { return screen.printAction()->isEnabled(); }))
        throw std::runtime_error("the allowances did not load");
    benchhold::drain(100);
    benchhold::holdsOf(state, capture, [&] { screen.printAction()->trigger(); });
}
BENCHMARK(printHold_shiftTypeAllowances)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // Widgets need a QApplication before the first one is built, and none is made here, so that is
    // left to widgetBenchMain.
    return benchkit::widgetBenchMain(argc, argv);
}
