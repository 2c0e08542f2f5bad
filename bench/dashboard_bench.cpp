// The dashboard's unfilled-shift computation on a large week: 300 clients x 7 days x 6 shift patterns with
// one or two staff each (about 19,000 slots), half of them filled. Aim: under 50 ms.
#include "app/models/employee_model.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/services/core/dashboard_service.h"
#include "app/services/core/rota/slot_id.h"
#include "app/services/core/rota/slot_regeneration.h"

#include <benchmark/benchmark.h>

#include <QDate>

using namespace Qt::StringLiterals;

namespace {

// Shared input of the three benchmarks: 300 clients, 6 patterns and 7 days give 12,600
// client-day-pattern combinations. Each benchmark keeps its own static const instance, so the
// set-up falls outside the timed loops and no run can change the data.
struct DashBenchWeek
{
    QList<ServiceUserModel> clients;
    QList<ShiftPattern> patterns;
    QList<QDate> days;
    DashboardService::Assignments assignments;

    DashBenchWeek()
    {
        for (int p = 0; p < 6; ++p) {
            ShiftPattern::Fields f;
            // Slot ids join client, date and pattern with the same underscore, so long_day gives
            // an id of four pieces when split on it; a reader has to keep everything after the
            // date together.
            f.id = p == 5 ? u"long_day"_s : u"p"_s + QString::number(p); // one id holding "_"
            f.name = u"Pattern "_s + QString::number(p);
            f.startTime = u"08:00"_s;
            f.endTime = u"14:00"_s;
            patterns << ShiftPattern(std::move(f));
        }
        for (int d = 0; d < 7; ++d)
            days << QDate(2025, 3, 3).addDays(d);
        const EmployeeModel worker(u"w"_s, u"Worker"_s, u"Carer"_s, 37.5);
        for (int c = 0; c < 300; ++c) {
            ServiceUserModel::Fields f;
            f.id = u"client"_s + QString::number(c);
            f.name = u"Client "_s + QString::number(c);
            // Pattern ids are 2 or 8 characters long, both even, so the client number alone
            // decides: client0 needs one person per shift, client1 two. That averages 1.5, or
            // 18,900 places in the week.
            for (const ShiftPattern &p : patterns)
                f.shiftStaffingRequirements.insert(p.id(), 1 + (c + int(p.id().size())) % 2);
            clients << ServiceUserModel(std::move(f));
        }
        int n = 0;
        for (const ServiceUserModel &client : clients) {
            for (const QDate &day : days) {
                for (const ShiftPattern &p : patterns) {
                    const QString id = client.id() + u'_' + day.toString(Qt::ISODate) + u'_' + p.id();
                    // Six patterns a day is an even count, so the parity of n equals that of the
                    // pattern's index: p0, p2 and p4 hold the worker on each day, while p1, p3 and
                    // long_day have a key with an empty value.
                    if (n++ % 2 == 0)
                        assignments.insert(id, worker);
                    else
                        assignments.insert(id, std::nullopt);
                }
            }
        }
    }
};

void BM_ComputeUnfilledShifts(benchmark::State &state)
{
    static const DashBenchWeek week;
    qsizetype rows = 0;
    for (auto _ : state) {
        const QList<UnfilledShift> out =
            DashboardService::computeUnfilledShifts(week.clients, week.assignments, week.patterns, week.days);
        rows = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_ComputeUnfilledShifts)->Unit(benchmark::kMillisecond);

/// The two steps it is built on, for comparison: every slot id of the week, and reading each back.
void BM_BuildAllSlotIds(benchmark::State &state)
{
    static const DashBenchWeek week;
    for (auto _ : state)
        benchmark::DoNotOptimize(AutoScheduler::buildAllSlotIds(week.clients, week.patterns, week.days));
}
BENCHMARK(BM_BuildAllSlotIds)->Unit(benchmark::kMillisecond);

void BM_ReadSlotIds(benchmark::State &state)
{
    static const DashBenchWeek week;
    // Built from week, so it has to be declared after it.
    static const QStringList ids = AutoScheduler::buildAllSlotIds(week.clients, week.patterns, week.days);
    for (auto _ : state) {
        // One iteration reads the whole list, so the reported time is for the week and not for one
        // id.
        for (const QString &id : ids)
            benchmark::DoNotOptimize(RotaSlotId::tryParse(id));
    }
}
BENCHMARK(BM_ReadSlotIds)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
