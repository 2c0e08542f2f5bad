// The Reports screen's two heavy reads: the hours worked rows of 500 staff over a month's rota of 300
// clients (300 × 31 days × 4 patterns × 3 positions = 111,600 filled slots), and the leave balances tab
// over 2,000 staff records, from the list arriving to a painted table and for one changed record (one
// row updated by id, never a reset). The lists come from an in-memory source.
#include "app/models/attendance/timesheet_records.h"
#include "app/models/employee_model.h"
#include "app/models/organization_model.h"
#include "app/models/shift_pattern.h"
#include "app/models/worker_checks/workplace_adjustment_records.h"
#include "app/services/core/reports/reports_screen_rows.h"
#include "app/services/live/live_value.h"
#include "app/services/reports/csv_export_service.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/layout/shell_appbar_controller.h"
#include "app/ui/screens/reports/adjustment_breaches_tab.h"
#include "app/ui/screens/reports/hours_worked_tab.h"
#include "app/ui/screens/reports/leave_balances_tab.h"
#include "app/ui/screens/reports/reports_screen.h"
#include "app/ui/screens/reports/reports_source.h"
#include "app/ui/screens/reports/reports_tab_kit.h"
#include "app/ui/widgets/busy_action.h"
#include "app/ui/widgets/record_table_model.h"
#include "platform/stores/memory_preference_store.h"
#include "bench/support/window_hold.h"
#include "bench/support/widget_bench_main.h"
#include "tests/support/fake_org_directory.h"

#include <QApplication>
#include <QTableView>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Generates staff, shift patterns and a rota in memory, then times the Reports screen as it lists,
// updates, prints and exports them. BenchWindow puts a ReportsScreen on top of a
// BenchReportsSource, so data goes into the source first and the tabs read it from there. Leave
// balances arrive as a pushed live staff list, while the rota and the breaches must be in the
// source before their tab is selected. Prints and exports reach the services once throughServices
// is set. The hours worked row builder is also timed alone, without a window.
constexpr int kStaff = 500;
constexpr int kClients = 300;
constexpr int kDays = 31;
constexpr int kPositions = 3;
constexpr int kLeaveStaff = 2000;

QList<ShiftPattern> benchPatterns()
{
    // Waking night and sleep-in end at an earlier clock time than they start, so both run past
    // midnight: 22:00 to 07:30 is nine and a half hours. They also set a shiftType, which early
    // and late leave at its default.
    return {ShiftPattern({.id = u"early"_s, .name = u"Early"_s, .startTime = u"07:00"_s, .endTime = u"14:30"_s}),
            ShiftPattern({.id = u"late"_s, .name = u"Late"_s, .startTime = u"14:00"_s, .endTime = u"22:30"_s}),
            ShiftPattern({.id = u"night"_s,
                          .name = u"Waking night"_s,
                          .startTime = u"22:00"_s,
                          .endTime = u"07:30"_s,
                          .shiftType = u"waking_night"_s}),
            ShiftPattern({.id = u"sleep"_s,
                          .name = u"Sleep-in"_s,
                          .startTime = u"22:00"_s,
                          .endTime = u"08:00"_s,
                          .shiftType = u"sleep_in"_s})};
}

// The same count gives the same list each time, except that the record at index changed has one
// more holidayTaken. The default of -1 matches no index. Two lists that differ in one record can
// therefore be made from two calls.
QList<EmployeeModel> benchStaff(int count, int changed = -1)
{
    QList<EmployeeModel> staff;
    staff.reserve(count);
    for (int i = 0; i < count; ++i) {
        EmployeeModel::Fields f;
        // The index is padded to five digits, so record 7 is staff00007 and the ids sort as text
        // in the same order as the records.
        f.id = u"staff%1"_s.arg(i, 5, 10, QLatin1Char('0'));
        f.name = u"Staff member %1"_s.arg(i);
        f.role = i % 7 == 0 ? u"Senior Carer"_s : u"Carer"_s;
        f.annualLeaveEntitlement = 28;
        f.holidayCarriedOver = i % 3;
        // Record 7 normally has 7 taken; with changed equal to 7 it has 8, and the other records
        // stay as they were.
        f.holidayTaken = (i % 20) + (i == changed ? 1 : 0);
        // One record in 50 is expired, which is 40 of 2,000. BM_LeaveBalancesShow counts on this
        // share when it checks the number of rows.
        f.contractStatus = i % 50 == 0 ? u"Expired"_s : u"Active"_s;
        staff.append(EmployeeModel(f));
    }
    return staff;
}

/// A month's rota of every client, each slot filled in turn by the staff.
RotaAssignments benchRota(const QList<EmployeeModel> &staff, const QList<ShiftPattern> &patterns)
{
    RotaAssignments rota;
    int next = 0;
    for (int c = 0; c < kClients; ++c)
        for (int d = 0; d < kDays; ++d) {
            const QString day = QDate(2026, 3, 1).addDays(d).toString(u"yyyy-MM-dd"_s);
            for (const ShiftPattern &p : patterns)
                for (int pos = 0; pos < kPositions; ++pos) {
                    // The first position has no suffix and later ones add their number:
                    // client0_2026-03-01_early, then client0_2026-03-01_early_1 and
                    // client0_2026-03-01_early_2. Each combination has its own key, so no insert
                    // overwrites another and the rota's size equals the number of slots.
                    QString slot = u"client%1_"_s.arg(c) + day + u'_' + p.id();
                    if (pos > 0)
                        slot += u'_' + QString::number(pos);
                    // The counter runs on across clients and days, so the work is spread evenly:
                    // with 500 staff, the first 100 get 224 slots and the others 223. The staff
                    // list must not be empty, because its size is the divisor.
                    rota.insert(slot, staff[next++ % staff.size()]);
                }
        }
    return rota;
}

void BM_BuildHoursWorkedRows(benchmark::State &state)
{
    const QList<EmployeeModel> staff = benchStaff(kStaff);
    const QList<ShiftPattern> patterns = benchPatterns();
    const RotaAssignments rota = benchRota(staff, patterns);
    reportsrows::PayableHours payable;
    // Every second staff member gets payable hours, 250 of the 500, so the builder meets staff
    // both with and without an entry.
    for (int i = 0; i < kStaff; i += 2)
        payable.hours.insert(staff[i].id(), 150.5);
    // Night and sleep-in have no entry here, so the builder also handles patterns without a break
    // length.
    const QMap<QString, int> breaks = {{u"early"_s, 30}, {u"late"_s, 30}};
    for (auto _ : state) {
        const QList<reportsrows::HoursWorkedRow> rows =
            reportsrows::buildHoursWorkedRows(breaks, staff, payable, rota, patterns);
        // The size is handed to the library so that the compiler cannot drop the build as unused
        // work.
        benchmark::DoNotOptimize(rows.size());
    }
    state.counters["slots"] = double(rota.size());
}
BENCHMARK(BM_BuildHoursWorkedRows)->Unit(benchmark::kMillisecond)->Iterations(10);

/// The leave tab reads the organisation from here and the staff from the directory.
class BenchReportsSource final : public ReportsSource
{
public:
    testsupport::FakeOrgDirectory::Installed directory;

    BenchReportsSource() { directory->holdLiveLists = true; }
    // Setting a list on this value is how a benchmark delivers staff to the leave tab. The pointer
    // is read from the directory at each call and is not kept here.
    LiveValue<QList<EmployeeModel>> *staff() const { return directory->liveStaff; }

    LiveValue<OrganizationModel> *liveOrganization(QObject *owner) override
    {
        auto *live = new LiveValue<OrganizationModel>(owner);
        // The value is filled before it is returned, so the caller receives an organisation, with
        // default fields, without waiting for a later change.
        live->set(OrganizationModel(OrganizationModel::Fields{}));
        return live;
    }
    QList<ShiftPattern> patterns;
    RotaAssignments rota;
    bool throughServices = false; ///< prints and exports go the application's whole way

    // The co_return hands over a copy, so the stored list stays whole for the next read. The rota
    // and the breaches are answered in the same way.
    QCoro::Task<QList<ShiftPattern>> shiftPatterns() override { co_return QList<ShiftPattern>(patterns); }
    QCoro::Task<RotaAssignments> rotaForAllSites(QList<ServiceUserModel>, QDate, QList<EmployeeModel>, QDate) override
    {
        co_return RotaAssignments(rota);
    }
    QCoro::Task<QList<TimesheetPeriod>> approvedTimesheets(QDate, QDate) override
    {
        co_return QList<TimesheetPeriod>();
    }
    bool timesheetsTruncated() const override { return false; }
    QList<AdjustmentBreach> breaches;
    QCoro::Task<QList<AdjustmentBreach>> adjustmentBreaches(QDate, QDate) override
    {
        co_return QList<AdjustmentBreach>(breaches);
    }
    // The request and the file name are taken by value, so they live in the coroutine's own frame
    // while the service is awaited. With throughServices off, the task ends without printing.
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        if (throughServices)
            co_await PdfReportService::printReport(std::move(request), std::move(fileName));
    }
    QCoro::Task<bool> exportCsv(QString fileName, CsvRow headings, QList<CsvRow> rows) override
    {
        // With throughServices off, the export reports success at once and no file is written.
        if (!throughServices)
            co_return true;
        co_return co_await CsvExportService::exportAndShare(std::move(fileName), std::move(headings), std::move(rows));
    }
};

// A shown window with the Reports screen inside the app bar scope. The source is declared before
// the host, so it is destroyed after the host and the screen, which was given a pointer to it.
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
        // The host is the screen's Qt parent and deletes it, so the plain pointer kept here must
        // not be deleted separately.
        screen = new ReportsScreen(host.get(), &source);
        scope->setScreen(screen);
        host->show();
        // Pending events from the show are handled here, so they do not fall into the first
        // measurement.
        QCoreApplication::processEvents();
    }
    // Gives null when another tab is current. Callers, paint() among them, use the result
    // unchecked, so they must run while the leave balances tab is the selected one.
    LeaveBalancesTab *tab() const { return qobject_cast<LeaveBalancesTab *>(screen->currentTab()); }
    void paint() const
    {
        auto *view = tab()->findChild<QTableView *>();
        // The layout is forced now, and repaint() draws at once where update() would only queue a
        // paint event. Both costs therefore land inside the timed section.
        view->doItemsLayout();
        view->viewport()->repaint();
    }

    BenchReportsSource source;
    std::unique_ptr<QWidget> host;
    ReportsScreen *screen = nullptr;
};

void BM_LeaveBalancesShow(benchmark::State &state)
{
    const QList<EmployeeModel> staff = benchStaff(kLeaveStaff);
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration gets its own window, built with the clock paused, so the list that
        // follows is the first one this window receives.
        BenchWindow window;
        state.ResumeTiming();
        window.source.staff()->set(staff);
        window.paint();
        state.PauseTiming();
        // Expired staff are not expected in the table: 2,000 less 40 leaves 1,960 rows. A
        // different count marks the run as failed, so a time for a wrong list is not reported.
        if (window.tab()->model()->rowCount() != kLeaveStaff - kLeaveStaff / 50)
            state.SkipWithError("the leave tab did not list every current employee");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LeaveBalancesShow)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_LeaveBalanceChanges(benchmark::State &state)
{
    BenchWindow window;
    const QList<EmployeeModel> before = benchStaff(kLeaveStaff);
    const QList<EmployeeModel> after = benchStaff(kLeaveStaff, 7);
    // The table is filled and painted before the reset counter is connected, so a reset caused by
    // this first list is not counted.
    window.source.staff()->set(before);
    window.paint();
    int n = 0;
    int resets = 0;
    QObject::connect(window.tab()->model(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    for (auto _ : state) {
        // The lists alternate, starting with the one not yet shown. Each pass therefore delivers
        // exactly one changed record, staff 7 going from 7 to 8 taken and then back. Sending the
        // same list twice would measure an update with no change.
        window.source.staff()->set(n++ % 2 == 0 ? after : before);
        window.paint();
    }
    if (resets != 0)
        state.SkipWithError("a changed record reset the table");
}
BENCHMARK(BM_LeaveBalanceChanges)->Unit(benchmark::kMillisecond)->Iterations(50);

/// The Reports screen's prints and CSV exports, the application's whole way (the PDF to the preview, the
/// CSV written and shared): the longest the window's thread was held. The leave balances of 2,000 staff; the
/// hours worked of 500 staff over the month's 111,600 filled slots; a month's 5,000 adjustment breaches.
void printHold_reports(benchmark::State &state, int tab, bool csv)
{
    benchhold::PrintCapture capture;
    BenchWindow window;
    // This must be set before anything is started, otherwise the source would finish at once and
    // the measured hold would leave out the services' work.
    window.source.throughServices = true;
    const QList<EmployeeModel> staff = benchStaff(tab == 0 ? kLeaveStaff : kStaff);
    // Each tab has its own type and its own way to print or export. The branches reduce that to
    // these two functions, so the measuring code below is shared. They hold pointers into the
    // window, which outlives them.
    std::function<void()> start;
    std::function<qsizetype()> rows;
    if (tab == 0) {
        window.source.staff()->set(staff);
        auto *leave = window.tab();
        rows = [leave] { return qsizetype(leave->rows().size()); };
        start = csv ? std::function<void()>([leave] { leave->exportCsv(); })
                    : std::function<void()>([leave] { leave->print(); });
    } else if (tab == 2) {
        // Ten breaches for each of 500 staff, on days 1 to 28 and at hours 8 to 19. A quarter are
        // overridden, and as multiples of four are even, those are all of the published type.
        for (int i = 0; i < 5000; ++i) {
            AdjustmentBreach b;
            b.id = u"b"_s + QString::number(i);
            b.staffId = staff[i % kStaff].id();
            b.staffName = staff[i % kStaff].name();
            b.constraintType = i % 3 ? u"max_hours_per_day"_s : u"no_nights"_s;
            b.detectedAt = QDateTime(QDate(2026, 3, 1 + i % 28), QTime(8 + i % 12, 0));
            b.breachType = i % 2 ? u"assigned"_s : u"published"_s;
            b.wasOverridden = i % 4 == 0;
            if (b.wasOverridden)
                b.overrideReason = u"Agreed with the worker for the bank holiday cover"_s;
            window.source.breaches << b;
        }
        // The source is filled before the tab is selected, and the current tab is fetched
        // afterwards because the cast needs the breaches tab.
        window.screen->tabs()->setCurrentIndex(2);
        auto *breaches = qobject_cast<AdjustmentBreachesTab *>(window.screen->currentTab());
        benchhold::waitUntil([breaches] { return breaches->breaches().size() == 5000; });
        rows = [breaches] { return qsizetype(breaches->model()->rowCount()); };
        start = csv ? std::function<void()>([breaches] { breaches->exportCsv(); })
                    : std::function<void()>([breaches] { breaches->print(); });
    } else {
        // This tab gets its staff through the directory's employees and not through the live list.
        // Staff, patterns and rota are all in place before the tab is selected.
        window.source.directory->employees = staff;
        window.source.patterns = benchPatterns();
        window.source.rota = benchRota(staff, window.source.patterns);
        window.screen->tabs()->setCurrentIndex(1);
        auto *hours = qobject_cast<HoursWorkedTab *>(window.screen->currentTab());
        benchhold::waitUntil([hours] { return !hours->isLoading(); });
        rows = [hours] { return qsizetype(hours->findChild<QTableView *>()->model()->rowCount()); };
        start = csv ? std::function<void()>([hours] { hours->exportButton()->click(); })
                    : std::function<void()>([hours] { hours->printAction()->trigger(); });
    }
    benchhold::drain(200);
    // An empty tab would give a short and misleading hold, so the run is marked as failed. This
    // also catches a wait above that ended with nothing listed.
    if (rows() == 0) {
        state.SkipWithError("the tab listed nothing");
        return;
    }
    benchhold::holdsOf(state, capture, start);
    state.counters["rows"] = double(rows());
}
// The last two arguments are the tab index and whether to export CSV: 0 is leave balances, 1 hours
// worked and 2 adjustment breaches.
BENCHMARK_CAPTURE(printHold_reports, leaveBalancesPrint, 0, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(printHold_reports, leaveBalancesCsv, 0, true)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(printHold_reports, hoursWorkedPrint, 1, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(printHold_reports, hoursWorkedCsv, 1, true)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(printHold_reports, adjustmentBreachesPrint, 2, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(printHold_reports, adjustmentBreachesCsv, 2, true)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return benchkit::widgetBenchMain(argc, argv);
}
