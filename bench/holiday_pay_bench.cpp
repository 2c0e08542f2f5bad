// The holiday pay of one request over a full look-back: 104 weeks of weekly pay records, with every
// fourth week a fortnightly record spanning two weeks and some zero-pay weeks (target: well under 50 ms).
#include "app/services/core/leave/holiday_pay.h"

#include <benchmark/benchmark.h>

namespace {

HolidayPayInput holidayPayBenchInput()
{
    HolidayPayInput in;
    in.leaveStart = QDate(2026, 4, 6);
    in.leaveEnd = QDate(2026, 4, 10);
    in.paidAmount = 5;
    in.contractedWeeklyHours = 37.5;
    in.hourlyRatePence = 1201;
    in.employmentType = QStringLiteral("zero_hours");
    for (int k = 0; k < 104; ++k) {
        HolidayPayPayRecord r;
        r.id = QStringLiteral("p%1").arg(k);
        r.periodEnd = in.leaveStart.addDays(-7 * k - 1);
        r.periodStart = r.periodEnd.addDays(k % 4 == 0 ? -13 : -6);
        r.grossPence = k % 9 == 0 ? 0 : 40000 + k * 37;
        r.minutes = 1800 + k;
        r.days = 4;
        in.payRecords.append(r);
    }
    return in;
}

void BM_HolidayPayOver104Weeks(benchmark::State &state)
{
    const HolidayPayInput in = holidayPayBenchInput();
    for (auto _ : state)
        benchmark::DoNotOptimize(computeHolidayPay(in));
}
BENCHMARK(BM_HolidayPayOver104Weeks)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
