// Auto-Fill and its preview at scale: the 4-week instance of 700 staff and 100 clients run off the window's
// thread (the longest the window's event loop waited while it ran, as a counter), the preview of 5,000
// proposals opened and shown, and the re-solve of 150 conflicted slots of that instance.
#include "app/services/auto_fill/auto_schedule_runner.h"
#include "app/ui/screens/rota/auto_fill_preview_dialog.h"
#include "bench/support/scheduler_instances.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

// Measures filling a large rota, showing its proposals and solving part of it again. The fill and
// the re-solve read one shared instance, built on first use and kept constant; the re-solve takes
// its own copy because it writes assignments into it. The preview makes up its own proposals and
// runs no solver. main() creates the application object first, as the timers and the dialog depend
// on it.
SchedulerInstanceSize fourWeeks()
{
    SchedulerInstanceSize s = schedulerLarge(3);
    s.clients = 100;
    s.staff = 700;
    s.days = 28;
    s.needs = {{QStringLiteral("Early"), 1}, {QStringLiteral("Late"), 1}};
    s.prefilled = 0.1;
    return s;
}

const AutoScheduler::Inputs &fourWeekInstance()
{
    static const AutoScheduler::Inputs in = makeSchedulerInstance(fourWeeks());
    return in;
}

void BM_AutoFillOffTheWindowThread(benchmark::State &state)
{
    const AutoScheduler::Inputs &in = fourWeekInstance();
    qint64 worstGapMs = 0;
    for (auto _ : state) {
        AutoScheduleRunner runner;
        bool done = false;
        // Connected before start(), so the end of the run can't be missed by the loop that waits
        // on done.
        QObject::connect(&runner, &AutoScheduleRunner::ended, &runner, [&] { done = true; });
        QElapsedTimer since;
        QTimer tick;
        tick.setInterval(1);
        // restart() returns the milliseconds since the last tick and opens the next span, so a
        // tick arriving 40 ms after the one before raises the worst gap to at least 40.
        QObject::connect(&tick, &QTimer::timeout, &tick, [&] { worstGapMs = std::max(worstGapMs, since.restart()); });
        since.start();
        tick.start();
        runner.start(in);
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        tick.stop();
    }
    state.counters["slots"] = double(in.slotIds.size());
    state.counters["worst_event_loop_gap_ms"] = double(worstGapMs);
}
BENCHMARK(BM_AutoFillOffTheWindowThread)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PreviewOfFiveThousandProposals(benchmark::State &state)
{
    ScheduleResult result;
    for (int i = 0; i < 5000; ++i) {
        // Each i gives its own key, so no proposal overwrites another: 29 becomes
        // c0001_2025-03-02_early, and 4999 becomes c0178_2025-03-16_early.
        const QString slot =
            QStringLiteral("c%1_2025-03-%2_early").arg(i / 28, 4, 10, QChar(u'0')).arg(1 + i % 28, 2, 10, QChar(u'0'));
        result.proposals.insert(slot,
                                EmployeeModel(QStringLiteral("e%1").arg(i % 700),
                                              QStringLiteral("Worker %1").arg(i % 700), QStringLiteral("Carer"), 37.5));
        if (i % 3)
            result.reasons.insert(slot, QStringLiteral("Regular worker · 22 h of 37.5 h"));
    }
    const auto label = [](const QString &slotId) -> QString { return slotId.section(u'_', 0, 1); };
    AutoFillPreviewFacts facts;
    facts.figures = {5000, 40, 61};
    facts.workersLower = QStringLiteral("workers");
    for (auto _ : state) {
        AutoFillPreviewDialog dialog(result, label, {}, facts);
        dialog.show();
        QCoreApplication::processEvents();
        dialog.close();
    }
}
BENCHMARK(BM_PreviewOfFiveThousandProposals)->Unit(benchmark::kMillisecond);

void BM_ReSolveOf150ConflictedSlots(benchmark::State &state)
{
    AutoScheduler::Inputs in = fourWeekInstance();
    const ScheduleResult filled = AutoScheduler::generateSchedule(in);
    // The proposals join the assignments so that the re-solve starts from the filled rota.
    for (auto it = filled.proposals.cbegin(); it != filled.proposals.cend(); ++it)
        in.assignments.insert(it.key(), it.value());
    QStringList conflicted;
    // A stride of 37 spreads the picks over the grid. The 150th sits at index 5513, so a shorter
    // slot list yields fewer, which the counter shows.
    for (qsizetype i = 0; i < in.slotIds.size() && conflicted.size() < 150; i += 37)
        conflicted << in.slotIds[i];
    for (auto _ : state)
        benchmark::DoNotOptimize(AutoScheduler::regenerateSlots(in, conflicted));
    state.counters["slots"] = double(conflicted.size());
}
BENCHMARK(BM_ReSolveOf150ConflictedSlots)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, which picks its platform plugin as it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
