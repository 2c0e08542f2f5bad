// The leave manager of one staff member in an organisation of 700 staff with 40,000 leave requests on
// that person's page: how long the page takes from opening to a painted first screen (the loads answer at
// once from an in-memory source, so this is the page's own work); and the review's daily cover for 700
// staff over a 28-day request, which is worked out again on every rebuild of the review dialog. The prints of
// the same organisation, each the application's whole way with the longest the window's thread was held:
// the page's leave report, the statutory leave records (all 700 staff over six leave years, and one staff
// member's six), and the profile change requests of every staff member (all pages listed). And choosing
// all staff on the statutory leave records (700 or 4,200 rows).
#include "app/models/leave/annual_leave_record.h"
#include "app/models/staff_request_models.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/screens/leave_availability/annual_leave_records_screen.h"
#include "app/ui/screens/leave_availability/profile_requests_screen.h"
#include "app/services/rota_api/rota_api_profile_changes.h"
#include "app/ui/screens/leave_availability/profile_requests_source.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/screens/leave_availability/leave_manager_page.h"
#include "app/ui/screens/leave_availability/leave_texts.h"
#include "app/ui/widgets/busy_action.h"
#include "app/ui/widgets/record_list_pane.h"
#include "app/ui/widgets/record_table_model.h"
#include "platform/stores/memory_preference_store.h"
#include "tests/ui/leave_availability/fake_leave_source.h"

#include "bench/support/window_hold.h"
#include "bench/support/widget_bench_main.h"

#include <QApplication>
#include <QListView>

#include <benchmark/benchmark.h>

#include <memory>

#include <time.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kStaff = 700;
constexpr int kRequests = 40000;

QList<EmployeeModel> benchStaff(bool withLeave)
{
    QList<EmployeeModel> staff;
    staff.reserve(kStaff);
    const QDate first(2026, 3, 1);
    for (int i = 0; i < kStaff; ++i) {
        EmployeeModel::Fields f;
        f.id = u"staff%1"_s.arg(i, 4, 10, QLatin1Char('0'));
        f.name = u"Staff member %1"_s.arg(i);
        f.contractStatus = i % 50 == 0 ? u"Suspended"_s : u"Active"_s;
        if (withLeave)
            for (int d = 0; d < 5; ++d)
                f.holidays.append(QDateTime(first.addDays((i * 3 + d * 7) % 60), QTime(0, 0)));
        staff.append(EmployeeModel(f));
    }
    return staff;
}

QList<TimeOffRequestModel> benchRequests()
{
    static const QStringList types{u"annual"_s, u"sick"_s, u"unpaid"_s, u"family"_s, u"other"_s};
    QList<TimeOffRequestModel> requests;
    requests.reserve(kRequests);
    const QDate first(2000, 1, 1);
    for (int i = 0; i < kRequests; ++i) {
        const QDate start = first.addDays(i);
        const auto status = i % 3 == 0 ? TimeOffRequestStatus::pending
                                       : (i % 3 == 1 ? TimeOffRequestStatus::approved : TimeOffRequestStatus::denied);
        requests.append(leavetest::request(u"r%1"_s.arg(i), start, start.addDays(i % 4), status, types[i % 5],
                                           i % 2 == 0 ? std::optional<double>(1 + i % 4) : std::nullopt,
                                           i % 7 == 0 ? u"Note %1"_s.arg(i) : QString(), u"staff0000"_s));
    }
    return requests;
}

void BM_ManagerFirstPaint(benchmark::State &state)
{
    leavetest::FakeLeaveSource source;
    source.directory->employees = benchStaff(false);
    source.requests = benchRequests();
    for (auto _ : state) {
        auto page = std::make_unique<LeaveManagerPage>(source.directory->employees.first(), nullptr, &source);
        page->resize(1280, 900);
        page->show();
        while (page->isLoading())
            QCoreApplication::processEvents();
        page->repaint();
        benchmark::DoNotOptimize(page->tileModel(u"booked"_s)->rowCount());
        state.PauseTiming();
        if (page->tileModel(u"pending"_s)->rowCount() == 0)
            state.SkipWithError("the pending requests were not listed");
        page.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ManagerFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DailyCover(benchmark::State &state)
{
    const QList<EmployeeModel> staff = benchStaff(true);
    const QDate start(2026, 3, 2);
    for (auto _ : state) {
        const QList<leaveui::DayCoverageWarning> days =
            leaveui::computeCoverageWarnings(staff, start, start.addDays(27), u"staff0001"_s);
        const QList<leaveui::DayCoverageWarning> thin = leaveui::thinDays(days);
        benchmark::DoNotOptimize(thin.size());
        if (days.size() != 28)
            state.SkipWithError("not one entry per day");
    }
}
BENCHMARK(BM_DailyCover)->Unit(benchmark::kMillisecond);

/// The fake source whose prints go the application's way (the report service, the printer).
class PrintingLeaveSource final : public leavetest::FakeLeaveSource
{
public:
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        co_await PdfReportService::printReport(std::move(request), std::move(fileName));
    }
};

/// The page's leave report of the staff member's 40,000 requests, the application's whole way (rows,
/// layout, the preview opened): the longest the window's thread was held.
void printHold_leaveManager(benchmark::State &state)
{
    benchhold::PrintCapture capture;
    PrintingLeaveSource source;
    source.directory->employees = benchStaff(false);
    source.requests = benchRequests();
    auto page = std::make_unique<LeaveManagerPage>(source.directory->employees.first(), nullptr, &source);
    page->resize(1280, 900);
    page->show();
    while (page->isLoading())
        QCoreApplication::processEvents();
    benchhold::holdsOf(state, capture, [&] { page->printAction()->trigger(); });
}
BENCHMARK(printHold_leaveManager)->Unit(benchmark::kMillisecond)->Iterations(3);

/// Every staff member's record for each of `years` leave years to 2025, a tenth of them withdrawn.
QList<AnnualLeaveRecordModel> benchLeaveRecords(const QList<EmployeeModel> &staff, int years)
{
    QList<AnnualLeaveRecordModel> records;
    for (int year = 2025 - years + 1; year <= 2025; ++year)
        for (int i = 0; i < staff.size(); ++i) {
            AnnualLeaveRecordModel r;
            r.id = u"alr-%1-%2"_s.arg(year).arg(i);
            r.staffId = staff[i].id();
            r.staffName = staff[i].name();
            r.leaveYearStart = QDate(year, 4, 1);
            r.leaveYearEnd = QDate(year + 1, 3, 31);
            r.workerLeaveType = i % 3 ? u"regular_hours"_s : u"irregular_hours"_s;
            r.entitlementTotalHours = 210.0;
            r.accrualMethod = i % 3 ? u"fixed"_s : u"accrual_12_07"_s;
            r.accruedHours = 180.5 + i % 30;
            r.takenHours = 150.0 + i % 40;
            r.remainingHours = r.accruedHours - r.takenHours;
            r.payMethod = u"rolled_average_52_weeks"_s;
            r.totalHolidayPayPence = 250000 + i * 13;
            r.unevidencedWeeks = i % 11 == 0 ? 2 : 0;
            r.sourceSummary = {{u"leave_requests"_s, double(4 + i % 6)}, {u"timesheets"_s, 52.0}};
            r.computedAt = QDateTime(QDate(year + 1, 4, 2), QTime(9, 0));
            if (i % 10 == 0)
                r.voidedAt = QDateTime(QDate(year + 1, 4, 3), QTime(9, 0));
            r.fullyEvidenced = r.unevidencedWeeks == 0;
            records.append(r);
        }
    return records;
}

/// The statutory leave records' destination over `years` leave years of every staff member's records.
struct LeaveRecordsBenchScreen
{
    /// The fixture, and with `opened` the screen on it, loaded.
    explicit LeaveRecordsBenchScreen(int years, bool opened = true)
    {
        source.directory->employees = benchStaff(false);
        source.records = benchLeaveRecords(source.directory->employees, years);
        if (opened)
            open();
    }
    void open()
    {
        screen = std::make_unique<AnnualLeaveRecordsScreen>(std::nullopt, nullptr, &source);
        screen->resize(1280, 900);
        screen->show();
        if (!benchhold::waitUntil([&] { return !screen->isLoading(); }))
            throw std::runtime_error("the records did not load");
        benchhold::drain(100);
    }
    PrintingLeaveSource source;
    std::unique_ptr<AnnualLeaveRecordsScreen> screen;
};

/// The window thread's CPU time so far, in milliseconds.
double windowThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

/// Choosing "All staff" in the staff drop-down (700 staff, one or six leave years of records each: 700 or
/// 4,200 rows) on a freshly loaded screen, then going back to one staff member, each time until the list
/// is laid out and painted: the longest the window's thread was held ("longest_hold_cpu_ms", its CPU time)
/// and the window thread's CPU time for the first choice of all staff ("all_staff_cpu_ms").
void BM_LeaveRecordsAllStaff(benchmark::State &state)
{
    double longestCpu = 0;
    double allCpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        LeaveRecordsBenchScreen bench(int(state.range(0)));
        AnnualLeaveRecordsScreen &screen = *bench.screen;
        const QString first = screen.staff().first().id();
        state.ResumeTiming();
        benchhold::WindowHoldMeter meter;
        meter.start();
        const double before = windowThreadCpuMs();
        screen.select(u"all"_s);
        benchhold::drain(400);
        allCpu = std::max(allCpu, windowThreadCpuMs() - before);
        if (screen.visible().size() != int(bench.source.records.size() * 9 / 10))
            state.SkipWithError("not every current record was listed");
        screen.select(first);
        benchhold::drain(100);
        meter.stop();
        longestCpu = std::max(longestCpu, meter.longestCpu());
    }
    state.counters["longest_hold_cpu_ms"] = longestCpu;
    state.counters["all_staff_cpu_ms"] = allCpu;
}
BENCHMARK(BM_LeaveRecordsAllStaff)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->Iterations(3);

/// The destination opened on 4,200 records (700 staff over six leave years): from construction until the
/// records are taken in and the first staff member's (all six withdrawn, so hidden) listed and painted, the
/// longest the window's thread was held.
void BM_LeaveRecordsOpen(benchmark::State &state)
{
    double longestCpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        LeaveRecordsBenchScreen bench(6, false);
        state.ResumeTiming();
        benchhold::WindowHoldMeter meter;
        meter.start();
        bench.open();
        meter.stop();
        longestCpu = std::max(longestCpu, meter.longestCpu());
        if (bench.screen->list()->model()->rowCount() != int(bench.source.records.size()))
            state.SkipWithError("the records were not all taken in");
    }
    state.counters["longest_hold_cpu_ms"] = longestCpu;
}
BENCHMARK(BM_LeaveRecordsOpen)->Unit(benchmark::kMillisecond)->Iterations(3);

/// The statutory leave records of all staff (700 staff over six leave years, withdrawn ones shown: 4,200
/// rows), printed from the destination.
void printHold_annualLeaveRecords(benchmark::State &state)
{
    benchhold::PrintCapture capture;
    LeaveRecordsBenchScreen bench(6);
    bench.screen->select(u"all"_s);
    bench.screen->setShowWithdrawn(true);
    benchhold::holdsOf(state, capture, [&] { bench.screen->printAction()->trigger(); });
}
BENCHMARK(printHold_annualLeaveRecords)->Unit(benchmark::kMillisecond)->Iterations(3);

/// One staff member's six records (the screen opens on its first staff member), a one-page print.
void printHold_annualLeaveRecordsOnePerson(benchmark::State &state)
{
    benchhold::PrintCapture capture;
    LeaveRecordsBenchScreen bench(6);
    bench.screen->setShowWithdrawn(true);
    benchhold::holdsOf(state, capture, [&] { bench.screen->printAction()->trigger(); });
}
BENCHMARK(printHold_annualLeaveRecordsOnePerson)->Unit(benchmark::kMillisecond)->Iterations(3);

/// A pending change of every staff member's contact details, served a page of 100 at a time.
class BenchProfileRequestsSource final : public ProfileRequestsSource
{
public:
    explicit BenchProfileRequestsSource(const QList<EmployeeModel> &staff)
    {
        for (int i = 0; i < staff.size(); ++i) {
            ProfileEditRequestModel r;
            r.id = u"pr%1"_s.arg(i);
            r.staffId = u"srv-"_s + staff[i].id();
            r.staffFullName = staff[i].name();
            r.status = u"pending"_s;
            r.requestedEmail = u"staff%1@example.org"_s.arg(i);
            r.requestedPhone = u"+44 7700 9%1"_s.arg(i, 5, 10, QLatin1Char('0'));
            if (i % 3 == 0)
                r.requestedAddress = u"%1 Mill Lane, Hebden Bridge, HX7 8AB"_s.arg(i);
            r.createdAt = QDateTime(QDate(2026, 3, 1).addDays(i % 28), QTime(10, 0));
            requests.append(r);
        }
    }
    QList<ProfileEditRequestModel> requests;
    QCoro::Task<QList<ProfileEditRequestModel>> getProfileEditRequests(QString, int offset) override
    {
        co_return requests.mid(offset, 100);
    }
    QCoro::Task<void> decideProfileEditRequest(QString, QString, ProfileDecisionOptions) override { co_return; }
    QCoro::Task<QByteArray> getStaffPhotoBytes(QString) override { co_return QByteArray(); }
    QString workerLower() override { return u"staff member"_s; }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        co_await PdfReportService::printReport(std::move(request), std::move(fileName));
    }
};

void printHold_profileRequests(benchmark::State &state)
{
    benchhold::PrintCapture capture;
    leavetest::FakeLeaveSource leave; // its directory answers the letterhead's read
    BenchProfileRequestsSource source(benchStaff(false));
    ProfileRequestsScreen screen(nullptr, &source);
    screen.resize(1280, 900);
    screen.show();
    const bool listed = benchhold::waitUntil([&] {
        if (screen.isPageLoading() || screen.screenLoad()->state() == ScreenLoad::State::loading)
            return false;
        if (screen.hasMorePages()) {
            screen.loadMore();
            return false;
        }
        return true;
    });
    if (!listed || screen.requests().size() != kStaff)
        throw std::runtime_error("the requests were not all listed");
    benchhold::holdsOf(state, capture, [&] { screen.printAction()->trigger(); });
}
BENCHMARK(printHold_profileRequests)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return benchkit::widgetBenchMain(argc, argv);
}
