// Assignment validation and the conflict report on a rota of 120 clients x 4 shift patterns x 7 days with 700
// staff.
#include "app/models/employee_model.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/services/core/rota/conflict_report.h"
#include "app/services/core/rota/validation_index.h"

#include <benchmark/benchmark.h>

#include <QDate>

#include <random>

using namespace Qt::StringLiterals;
namespace E = RotaRulesEngine;

namespace {

// Builds one fixed, fully assigned week in memory and times the rules engine on it in three ways:
// building a validation index and checking each slot, changing one slot in a live index and
// checking it again, and computing the whole conflict report. The benchmarks share one const rota
// through get(), so they measure the same data, and each fetches it before its timed loop.
struct BenchRota
{
    QList<ShiftPattern> patterns;
    QList<ServiceUserModel> clients;
    QList<EmployeeModel> staff;
    RotaAssignments current;
    QDate weekStart{2025, 3, 3};

    static const BenchRota &get()
    {
        static const BenchRota rota = make();
        return rota;
    }

    static BenchRota make()
    {
        BenchRota r;
        // Start and end times in pairs: pattern p uses entries 2p and 2p + 1, so p = 2 runs from
        // 22:00 to 07:00, over midnight.
        const QStringList times{u"07:00"_s, u"15:00"_s, u"14:00"_s, u"22:00"_s,
                                u"22:00"_s, u"07:00"_s, u"09:00"_s, u"17:00"_s};
        for (int p = 0; p < 4; ++p)
            r.patterns << ShiftPattern(
                ShiftPattern::Fields{u"P"_s + QString::number(p), u"Pattern "_s + QString::number(p), times[2 * p],
                                     times[2 * p + 1], ShiftPattern::defaultColorValue, u"standard"_s});
        for (int c = 0; c < 120; ++c) {
            ServiceUserModel::Fields f;
            f.id = f.name = u"client"_s + QString::number(c);
            r.clients << ServiceUserModel(f);
        }
        // The fixed seed and the plain modulo below give the same rota in each run, because the
        // C++ standard sets this generator's sequence.
        std::mt19937 rng(7);
        for (int s = 0; s < 700; ++s) {
            EmployeeModel::Fields f;
            f.id = u"staff"_s + QString::number(s);
            f.name = f.id;
            f.role = u"Carer"_s;
            r.staff << EmployeeModel(f);
        }
        // Fills 120 x 7 x 4 = 3360 slots, with keys such as client5_2025-03-04_P2. Workers are
        // drawn without regard to clashes, so one may hold overlapping shifts.
        for (const ServiceUserModel &c : r.clients)
            for (int d = 0; d < 7; ++d)
                for (const ShiftPattern &p : r.patterns)
                    r.current.insert(c.id() + u'_' + r.weekStart.addDays(d).toString(u"yyyy-MM-dd"_s) + u'_' + p.id(),
                                     r.staff[int(rng() % 700)]);
        return r;
    }

    E::RotaValidationIndex::Inputs inputs() const
    {
        E::RotaValidationIndex::Inputs in;
        in.currentAssignments = current;
        in.shiftPatterns = patterns;
        in.weekStart = weekStart;
        return in;
    }
};

void BM_ValidateEveryFilledSlot(benchmark::State &state)
{
    const BenchRota &rota = BenchRota::get();
    for (auto _ : state) {
        // Built inside the loop, so the time covers the index as well as the 3360 checks.
        const E::RotaValidationIndex index(rota.inputs());
        int blocked = 0;
        for (auto it = rota.current.cbegin(); it != rota.current.cend(); ++it)
            blocked += !index.validate(*it.value(), &rota.clients[0], it.key(), std::nullopt).isValid;
        benchmark::DoNotOptimize(blocked);
    }
    state.SetItemsProcessed(state.iterations() * rota.current.size());
}
BENCHMARK(BM_ValidateEveryFilledSlot)->Unit(benchmark::kMillisecond);

void BM_ValidateAfterOneChange(benchmark::State &state)
{
    const BenchRota &rota = BenchRota::get();
    // Built once, outside the loop: the changes pile up in this index while the shared rota stays
    // as it was.
    E::RotaValidationIndex index(rota.inputs());
    const QStringList slots = rota.current.keys();
    int i = 0;
    for (auto _ : state) {
        const QString &slot = slots[i % slots.size()];
        // 37 and 700 share no factor, so 700 iterations in a row name 700 different workers; i =
        // 19 gives 703 % 700 = 3.
        const EmployeeModel &worker = rota.staff[(i * 37) % rota.staff.size()];
        index.setAssignment(slot, worker);
        benchmark::DoNotOptimize(index.validate(worker, &rota.clients[0], slot, std::nullopt));
        ++i;
    }
}
BENCHMARK(BM_ValidateAfterOneChange)->Unit(benchmark::kMicrosecond);

void BM_ConflictReport(benchmark::State &state)
{
    const BenchRota &rota = BenchRota::get();
    for (auto _ : state)
        benchmark::DoNotOptimize(E::computeConflicts({}, {}, {}, {}, rota.clients, {}, {}, {}, {}, rota.current,
                                                     rota.patterns, {}, rota.staff, {}, rota.weekStart));
}
BENCHMARK(BM_ConflictReport)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
