// One app-lock PIN check at the production iteration count: the pause the lock screen covers with its
// disabled pad, and the cost an unlock pays up to three times (check, unseal, re-seal).
#include "app/services/app_lock/pin_hasher.h"

#include <benchmark/benchmark.h>

namespace {

void pinCheck(benchmark::State &state)
{
    const PinHasher hasher;
    const PinCredential credential = hasher.create(QStringLiteral("482916"));
    for (auto _ : state)
        benchmark::DoNotOptimize(hasher.verify(QStringLiteral("482916"), credential));
}
BENCHMARK(pinCheck)->Unit(benchmark::kMillisecond);

void sessionKeyDerivation(benchmark::State &state)
{
    const PinHasher hasher;
    const QByteArray salt(16, '\x5a');
    for (auto _ : state)
        benchmark::DoNotOptimize(
            hasher.deriveSessionKey(QStringLiteral("482916"), salt, PinHasher::kDefaultIterations));
}
BENCHMARK(sessionKeyDerivation)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
