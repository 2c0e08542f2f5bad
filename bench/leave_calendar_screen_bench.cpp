// The team leave calendar over 40,000 leave requests of 700 staff across two years: how long a month
// switch takes from the click to a painted grid (the requests are bucketed onto the 42 days once per
// switch and the grid is one painted widget). The lists come from an in-memory source.
#include "app/models/employee_model.h"
#include "app/models/organization_model.h"
#include "app/models/staff_request_models.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/layout/shell_appbar_controller.h"
#include "app/ui/widgets/busy_action.h"
#include "app/ui/screens/leave_availability/leave_calendar_source.h"
#include "app/ui/screens/leave_availability/team_leave_calendar_screen.h"
#include "tests/support/fake_org_directory.h"

#include "bench/support/widget_bench_main.h"
#include "bench/support/window_hold.h"

#include <QApplication>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int kStaff = 700;
constexpr int kRequests = 40000;

class BenchLeaveSource final : public LeaveCalendarSource
{
public:
    QCoro::Task<QList<TimeOffRequestModel>> getOpenAndApprovedLeave() override
    {
        co_return QList<TimeOffRequestModel>(requests);
    }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        co_await PdfReportService::printReport(std::move(request), std::move(fileName));
    }

    QList<TimeOffRequestModel> requests;
};

/// The calendar over the two years' requests, shown and loaded.
struct LeaveCalendarBench
{
    LeaveCalendarBench()
    {
        for (int i = 0; i < kStaff; ++i) {
            EmployeeModel::Fields f;
            f.id = u"e"_s + QString::number(i);
            f.name = u"Worker "_s + QString::number(i);
            directory->employees << EmployeeModel(f);
        }
        const QDate start = QDate::currentDate().addYears(-1);
        for (int i = 0; i < kRequests; ++i) {
            TimeOffRequestModel r;
            r.id = u"r"_s + QString::number(i);
            r.staffId = u"e"_s + QString::number(i % kStaff);
            const QDate first = start.addDays((i * 7919) % 730);
            r.startDate = QDateTime(first, QTime(0, 0));
            r.endDate = QDateTime(first.addDays(i % 5), QTime(0, 0));
            r.status = i % 3 == 0 ? TimeOffRequestStatus::pending : TimeOffRequestStatus::approved;
            r.leaveType = i % 4 == 0 ? u"sick"_s : u"annual"_s;
            source.requests << r;
        }
        auto *layout = new QVBoxLayout(&host);
        auto *controller = new ShellAppBarController(&host);
        auto *scope = new ShellAppBarScope(controller, &host);
        layout->addWidget(scope);
        host.resize(1400, 900);
        screen = new TeamLeaveCalendarScreen(&host, &source);
        scope->setScreen(screen);
        host.show();
        while (screen->isLoading())
            QCoreApplication::processEvents();
    }
    BenchLeaveSource source;
    testsupport::FakeOrgDirectory::Installed directory;
    QWidget host;
    TeamLeaveCalendarScreen *screen = nullptr;
};

void BM_LeaveCalendarMonthSwitch(benchmark::State &state)
{
    LeaveCalendarBench bench;
    int step = 1;
    for (auto _ : state) {
        bench.screen->changeMonth(step);
        step = -step;
        bench.screen->grid()->repaint();
    }
}
BENCHMARK(BM_LeaveCalendarMonthSwitch)->Unit(benchmark::kMillisecond);

/// The month's print (every absence of 700 staff in the month shown), the application's whole way: the
/// longest the window's thread was held.
void printHold_teamLeaveCalendar(benchmark::State &state)
{
    benchhold::PrintCapture capture;
    LeaveCalendarBench bench;
    benchhold::holdsOf(state, capture, [&] { bench.screen->printAction()->trigger(); });
}
BENCHMARK(printHold_teamLeaveCalendar)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return benchkit::widgetBenchMain(argc, argv);
}
