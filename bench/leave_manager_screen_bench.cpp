// The leave manager of one staff member in an organisation of 700 staff with 40,000 leave requests on
// that person's page: how long the page takes from opening to a painted first screen (the loads answer at
// once from an in-memory source, so this is the page's own work); and the review's daily cover for 700
// staff over a 28-day request, which is worked out again on every rebuild of the review dialog.
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/screens/leave_availability/leave_manager_page.h"
#include "app/ui/screens/leave_availability/leave_texts.h"
#include "app/ui/widgets/busy_action.h"
#include "app/ui/widgets/record_table_model.h"
#include "platform/stores/memory_preference_store.h"
#include "tests/ui/leave_availability/fake_leave_source.h"

#include "bench/support/window_hold.h"

#include <QApplication>
#include <QListView>

#include <benchmark/benchmark.h>

#include <memory>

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

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PreferenceStore::install(std::make_unique<MemoryPreferenceStore>());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PreferenceStore::install(nullptr);
    return 0;
}
