// The automatic scheduler on seeded rotas: small (140 slots, 30 staff), medium (1,050 slots, 180 staff), large
// (5,040 slots, 700 staff), an understaffed medium (110 staff) and the medium scaled by 2, 4 and 8 for the growth
// with the organisation's size. Besides the time of one run, each prints the
// fill rate, the important-slot fill rate and the total score of the new assignments as counters.
#include "bench/support/scheduler_instances.h"
#include "bench/support/scheduler_measures.h"

#include <benchmark/benchmark.h>

namespace {

void schedulerBenchRun(benchmark::State &state, const SchedulerInstanceSize &size)
{
    const AutoScheduler::Inputs in = makeSchedulerInstance(size);
    ScheduleResult result;
    for (auto _ : state) {
        result = AutoScheduler::generateSchedule(in);
        benchmark::DoNotOptimize(result);
    }
    const SchedulerMeasures m = measureSchedule(in, result.proposals);
    state.counters["slots"] = m.slots;
    state.counters["staff"] = double(in.staff.size());
    state.counters["fill"] = m.fillRate();
    state.counters["important_fill"] = m.importantFillRate();
    state.counters["added"] = m.added;
    state.counters["score"] = double(m.totalScore);
    state.counters["unfilled"] = double(result.warnings.size());
    state.counters["refused"] = m.refused;
}

} // namespace

BENCHMARK_CAPTURE(schedulerBenchRun, small, schedulerSmall())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(schedulerBenchRun, medium, schedulerMedium())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(schedulerBenchRun, understaffed_medium, schedulerUnderstaffedMedium())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(schedulerBenchRun, large, schedulerLarge())->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(schedulerBenchRun, medium_x2, schedulerMediumScaled(2))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(schedulerBenchRun, medium_x4, schedulerMediumScaled(4))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(schedulerBenchRun, medium_x8, schedulerMediumScaled(8))->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
