// The team leave calendar over 40,000 leave requests of 700 staff across two years: how long a month
// switch takes from the click to a painted grid (the requests are bucketed onto the 42 days once per
// switch and the grid is one painted widget). The lists come from an in-memory source.
#include "app/models/employee_model.h"
#include "app/models/organization_model.h"
#include "app/models/staff_request_models.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/layout/shell_appbar_controller.h"
#include "app/ui/screens/leave_availability/leave_calendar_source.h"
#include "app/ui/screens/leave_availability/team_leave_calendar_screen.h"
#include "platform/stores/memory_preference_store.h"
#include "tests/support/fake_org_directory.h"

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
    QCoro::Task<void> printReport(PdfReportRequest, QString) override { co_return; }

    QList<TimeOffRequestModel> requests;
};

void BM_LeaveCalendarMonthSwitch(benchmark::State &state)
{
    BenchLeaveSource source;
    testsupport::FakeOrgDirectory::Installed directory;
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
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    auto *controller = new ShellAppBarController(&host);
    auto *scope = new ShellAppBarScope(controller, &host);
    layout->addWidget(scope);
    host.resize(1400, 900);
    auto *screen = new TeamLeaveCalendarScreen(&host, &source);
    scope->setScreen(screen);
    host.show();
    while (screen->isLoading())
        QCoreApplication::processEvents();
    int step = 1;
    for (auto _ : state) {
        screen->changeMonth(step);
        step = -step;
        screen->grid()->repaint();
    }
}
BENCHMARK(BM_LeaveCalendarMonthSwitch)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PreferenceStore::install(std::make_unique<MemoryPreferenceStore>());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PreferenceStore::install(nullptr);
    return 0;
}
