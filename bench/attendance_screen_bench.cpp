// The attendance screen with a month's 5,000 check-ins: the Checked-in tab painted, and the needs-attention
// filter toggled (the list filtered and its visible rows painted again). The check-ins' print, and the
// timesheets' print of the same month (700 staff, each a period of the shifts they checked into), with the
// longest the window's thread was held.
#include "app/models/attendance/checkin_records.h"
#include "app/models/attendance/timesheet_records.h"
#include "app/models/organisation/organisation_settings.h"
#include "app/models/organization_model.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/screens/timesheets/attendance_screen.h"
#include "app/ui/screens/timesheets/attendance_source.h"
#include "app/ui/screens/timesheets/timesheets_screen.h"
#include "app/ui/screens/timesheets/timesheets_source.h"
#include "platform/stores/memory_preference_store.h"
#include "tests/support/fake_org_directory.h"

#include "bench/support/widget_bench_main.h"
#include "bench/support/window_hold.h"

#include <QApplication>
#include <QListView>
#include <QPushButton>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <stdexcept>

namespace {

// Runs the attendance and timesheets screens on data held in memory, so the figures cover the
// screens and their printing and not a server. One generator, benchCheck, feeds both: the
// attendance source holds its 5,000 rows, and the timesheets source groups the same rows by staff
// member. Both sources ignore the date range they are asked for and answer with a copy of their
// list, while a print is handed on to PdfReportService. A source is filled before its screen is
// built, and a benchmark throws if the data has not arrived, so timing starts on a loaded screen.
class BenchAttendanceSource final : public AttendanceSource
{
public:
    QList<ShiftCheckinRecord> checks;
    QCoro::Task<QList<ShiftCheckinRecord>> checkins(QDate, QDate) override
    {
        // The source keeps its list for the next request; QList is implicitly shared, so the copy
        // costs a reference count and not 5,000 records.
        co_return QList<ShiftCheckinRecord>(checks);
    }
    QCoro::Task<QList<MissedCheckinRecord>> missed(QDate, QDate) override { co_return QList<MissedCheckinRecord>(); }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        co_await PdfReportService::printReport(std::move(request), std::move(fileName));
    }
};

// Every field follows from n alone, so the timesheets below rebuild the same shift from the same
// number. Check-in 24, for example, is Worker 24 at Client 24 on 25 March (1 + 24), in at 08:05
// because 24 % 13 is 11 and 11 - 6 is 5.
ShiftCheckinRecord benchCheck(int n)
{
    ShiftCheckinRecord r;
    r.id = QStringLiteral("c%1").arg(n);
    r.staffName = QStringLiteral("Worker %1").arg(n % 700);
    r.siteName = QStringLiteral("Client %1").arg(n % 40);
    r.shiftStartsAt = QDateTime(QDate(2025, 3, 1 + n % 31), QTime(8, 0));
    r.shiftEndsAt = r.shiftStartsAt.addSecs(8 * 3600);
    r.checkedInAt = r.shiftStartsAt.addSecs(60 * (n % 13 - 6));
    // Every seventeenth shift has no check-out, 295 of the 5,000; these are the ones the
    // timesheets count as needing attention.
    if (n % 17)
        r.checkedOutAt = r.shiftEndsAt.addSecs(300);
    r.checkInWithinGeofence = n % 9 != 0;
    r.checkInDistanceMeters = n % 9 ? 12.0 : 1480.5;
    // Only remainders 11 and 12 set this field, to 5 and 6 minutes; arrivals one to four minutes
    // late leave it unset here.
    if (n % 13 > 10)
        r.checkInMinutesLate = n % 13 - 6;
    // A fixed figure, 485 minutes in hours, which matches the timesheet entries; it does not
    // follow the arrival time or a missing check-out.
    r.workedHours = 8.08;
    return r;
}

struct BenchScreen
{
    BenchScreen()
    {
        PreferenceStore::install(std::make_unique<MemoryPreferenceStore>());
        for (int n = 0; n < 5000; ++n)
            source.checks << benchCheck(n);
        screen = std::make_unique<AttendanceScreen>(QDateTime(QDate(2025, 3, 31), QTime(12, 0)), nullptr, &source);
        screen->resize(1280, 900);
        screen->show();
        // Loading finishes on the event loop, so it gets up to five turns; the row count below
        // then tells a full list from one that is late or short.
        for (int i = 0; i < 5 && screen->isLoading(); ++i)
            QCoreApplication::processEvents();
        if (screen->checkinList()->model()->rowCount() != 5000)
            throw std::runtime_error("the list did not arrive");
    }
    // The screen was given a pointer to source, so it must go first. Declaring source before
    // screen gives the same order if this line is ever dropped.
    ~BenchScreen() { screen.reset(); }
    BenchAttendanceSource source;
    std::unique_ptr<AttendanceScreen> screen;
};

void BM_PaintTheCheckedInTab(benchmark::State &state)
{
    BenchScreen bench;
    for (auto _ : state) {
        // repaint() paints before it returns, where update() would only queue a paint that could
        // be merged with others.
        bench.screen->checkinList()->viewport()->repaint();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_PaintTheCheckedInTab)->Unit(benchmark::kMillisecond);

void BM_ToggleNeedsAttention(benchmark::State &state)
{
    BenchScreen bench;
    for (auto _ : state) {
        // Each pass flips the filter, so the time is an average over switching it on and switching
        // it off.
        bench.screen->attentionChip()->toggle();
        bench.screen->checkinList()->viewport()->repaint();
        QCoreApplication::processEvents();
    }
    // Read after the last pass, so it depends on whether the number of passes was odd or even: an
    // even number leaves the filter as it started.
    state.counters["shown"] = double(bench.screen->checkinList()->model()->rowCount());
}
BENCHMARK(BM_ToggleNeedsAttention)->Unit(benchmark::kMillisecond);

/// The check-ins' print of 5,000 check-ins, the application's whole way: the longest the window's thread
/// was held.
void printHold_attendance(benchmark::State &state)
{
    // The print reads the organisation for its letterhead first: without a directory that read fails and
    // the print stops before its report reaches the printer.
    testsupport::FakeOrgDirectory::Installed directory;
    benchhold::PrintCapture capture;
    // Declared last and so destroyed first, while the capture and the directory its print relies
    // on still exist.
    BenchScreen bench;
    benchhold::holdsOf(state, capture, [&] { bench.screen->printAction()->trigger(); });
}
BENCHMARK(printHold_attendance)->Unit(benchmark::kMillisecond)->Iterations(3);

/// The month's timesheets: one period a staff member, its entries the shifts of the check-ins above.
class BenchTimesheetsSource final : public TimesheetsSource
{
public:
    BenchTimesheetsSource()
    {
        for (int s = 0; s < 700; ++s) {
            TimesheetPeriod p;
            p.id = QStringLiteral("ts%1").arg(s);
            p.staffId = QStringLiteral("srv-emp%1").arg(s);
            p.staffName = QStringLiteral("Worker %1").arg(s);
            p.periodStart = QDate(2025, 3, 1);
            p.periodEnd = QDate(2025, 3, 31);
            p.status = s % 5 ? TimesheetStatus::draft : TimesheetStatus::approved;
            // Steps of 700 reach exactly the check-ins whose n % 700 is s, so names and shifts
            // agree with the attendance data. Staff 0 to 99 get eight entries and the other 600
            // get seven, which makes 5,000.
            for (int n = s; n < 5000; n += 700) {
                const ShiftCheckinRecord check = benchCheck(n);
                TimesheetEntry e;
                e.id = QStringLiteral("te%1").arg(n);
                e.siteName = check.siteName;
                e.shiftStartsAt = check.shiftStartsAt;
                e.shiftEndsAt = check.shiftEndsAt;
                e.scheduledMinutes = 480;
                e.actualMinutes = 485;
                e.payableMinutes = 480;
                p.entries.append(e);
                p.scheduledMinutes += 480;
                p.actualMinutes += 485;
                p.payableMinutes += 480;
                // Only a missing check-out counts here, not lateness or distance. Staff member 0
                // has entries 0, 700 and so on to 4900, of which only 0 divides by 17, so the
                // count rises by one.
                if (!check.checkedOutAt)
                    ++p.entriesNeedingAttention;
            }
            // Taken after the loop, once both totals are complete: five minutes an entry, so 40
            // for eight entries and 35 for seven.
            p.varianceMinutes = p.actualMinutes - p.scheduledMinutes;
            sheets.append(p);
        }
    }
    QList<TimesheetPeriod> sheets;
    QCoro::Task<OrgFeatureToggles> features() override
    {
        OrgFeatureToggles on;
        on.timesheetsEnabled = true;
        on.payRecordsEnabled = true;
        co_return on;
    }
    QCoro::Task<QList<TimesheetPeriod>> timesheets(QDate, QDate) override { co_return QList<TimesheetPeriod>(sheets); }
    bool timesheetsTruncated() const override { return false; }
    QCoro::Task<QList<PayRecord>> payRecords(QDate, QDate) override { co_return QList<PayRecord>(); }
    bool payRecordsTruncated() const override { return false; }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        co_await PdfReportService::printReport(std::move(request), std::move(fileName));
    }
};

/// The Timesheets tab's print of the month's 700 timesheets, the application's whole way.
void printHold_timesheets(benchmark::State &state)
{
    testsupport::FakeOrgDirectory::Installed directory;
    PreferenceStore::install(std::make_unique<MemoryPreferenceStore>());
    benchhold::PrintCapture capture;
    BenchTimesheetsSource source;
    TimesheetsScreen screen(QDateTime(QDate(2025, 3, 31), QTime(12, 0)), nullptr, &source);
    screen.setRange(QDate(2025, 3, 1), QDate(2025, 3, 31));
    screen.resize(1280, 900);
    screen.show();
    // The print action becoming enabled is the sign that the timesheets are in; triggering it
    // earlier would not measure the full print.
    if (!benchhold::waitUntil([&] { return screen.printAction()->isEnabled(); }))
        throw std::runtime_error("the timesheets did not arrive");
    benchhold::holdsOf(state, capture, [&] { screen.printAction()->trigger(); });
    PreferenceStore::install(nullptr);
}
BENCHMARK(printHold_timesheets)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return benchkit::widgetBenchMain(argc, argv);
}
