// Timesheets and pay on the local back end, routed in-process over a month for 700 staff (about 5,000
// published shifts over 40 clients, each with its check-in and check-out): the month's timesheets
// generated the first time, generated again (every one rebuilt), every timesheet approved, and the pay
// records priced.
//
//   timesheets_bench [Google Benchmark flags]
#include "bench/bench_organisation.h"
#include "bench/support/resolve_seed.h"
#include "server/local_backend.h"
#include "server/rota/rota/rota_shift_store.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"
#include "server/rota/timesheets/timesheet_store.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrlQuery>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

// Seeds one organisation on a local back end with a month of worked shifts, then times the
// timesheet and pay record requests against it. The benchmarks share the single instance from
// bench(), so each clears the rows it wants created again, with the clock stopped or before its
// loop. The counts in the answers are compared with kStaff, which holds because the shifts are
// spread so that every staff member works in the month.
constexpr int kStaff = 700;
constexpr int kClients = 40;
constexpr int kShifts = 5000;
const QDate kMonthStart(2025, 3, 1);
const QDate kMonthEnd(2025, 3, 31);

struct TimesheetBench : benchkit::BenchOrganisation
{
    TimesheetBench() : BenchOrganisation(QStringLiteral("office"), QStringLiteral("office-pass")) { seed(); }

    // Runs once, from the constructor. The settings and the people go in through requests; the
    // shifts and check-ins are written straight to the rota server's own database, which spares
    // 15,000 requests.
    void seed()
    {
        call("PATCH", QStringLiteral("/admin/organisation/features"),
             Json{{"timesheets_enabled", true}, {"pay_records_enabled", true}});
        call("PATCH", QStringLiteral("/admin/organisation"), Json{{"default_hourly_rate_pence", 1221}});
        const std::vector<std::string> staff = benchkit::resolveStaff(*this, kStaff);
        const std::vector<std::string> clients = benchkit::resolveClients(*this, kClients);

        backend::SqlDatabase &db = rota->store().database();
        backend::rota::RotaShiftStore shifts(db);
        backend::rota::TimesheetStore checkins(db);
        // One transaction holds all 5,000 shifts and their 10,000 check-in records, so they are
        // committed together.
        db.transaction([&] {
            for (int i = 0; i < kShifts; ++i) {
                const int worker = i % kStaff;
                // Each round of 700 shifts gives every worker one, four days after the last. Shift
                // 703 is worker 3 in round 1: 4 + 3 = 7, so 8 March. Shift 4903 is worker 3 in
                // round 7: 28 + 3 = 31, which wraps to 0, so 1 March. No worker gets two shifts on
                // one day, and no date leaves the month.
                const QDate day = kMonthStart.addDays(((i / kStaff) * 4 + worker % 4) % 31);
                const QDateTime start(day, QTime(8, 0), Qt::UTC);
                backend::rota::RotaShift s;
                s.clientId = QString::fromStdString(clients[static_cast<size_t>(i % kClients)]);
                s.date = day.toString(Qt::ISODate);
                s.shiftPatternId = QStringLiteral("early");
                s.staffId = QString::fromStdString(staff[static_cast<size_t>(worker)]);
                s.shiftType = QStringLiteral("standard");
                s.breakMinutes = 30;
                s.startTime = QStringLiteral("08:00");
                s.endTime = QStringLiteral("16:00");
                s.startsAt = start.toString(Qt::ISODateWithMs);
                s.endsAt = start.addSecs(8 * 3600).toString(Qt::ISODateWithMs);
                s.publishedAt = QStringLiteral("2025-02-20T09:00:00.000Z");
                // The check-ins refer to the shift by the id given on insertion, so the shift has
                // to go in first.
                const QString id = shifts.insertPublished(org, s).id;
                // In at 07:58 and out at 16:05, so the worked times differ a little from the
                // planned 08:00 to 16:00.
                checkins.recordCheckin(org, id, true, start.addSecs(-120), std::nullopt);
                checkins.recordCheckin(org, id, false, start.addSecs(8 * 3600 + 300), std::nullopt);
            }
        });
    }

    // Returns the server's answer, whose "created" and "regenerated" counts the callers check.
    Json generate()
    {
        return call("POST", QStringLiteral("/admin/timesheets/generate"),
                    Json{{"period_start", kMonthStart.toString(Qt::ISODate).toStdString()},
                         {"period_end", kMonthEnd.toString(Qt::ISODate).toStdString()}});
    }
};

// Built on first use, from inside a benchmark, by which time main has made the QCoreApplication.
// The seeding cost therefore falls before that benchmark's loop and is paid once.
TimesheetBench &bench()
{
    static TimesheetBench instance;
    return instance;
}

void BM_GenerateTheMonthTheFirstTime(benchmark::State &state)
{
    TimesheetBench &b = bench();
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh organisation's worth of timesheets: the month's are removed from the table.
        b.rota->store().database().exec(QStringLiteral("DELETE FROM timesheet_periods"));
        state.ResumeTiming();
        const Json answer = b.generate();
        // Every worker has seven or eight shifts, so each of the 700 must get a timesheet.
        if (answer["created"] != kStaff)
            state.SkipWithError("not every staff member got a timesheet");
    }
}
BENCHMARK(BM_GenerateTheMonthTheFirstTime)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GenerateTheMonthAgain(benchmark::State &state)
{
    TimesheetBench &b = bench();
    // Makes sure that the timesheets exist before the loop, so the benchmark also works when a
    // filter runs it alone.
    b.generate();
    for (auto _ : state) {
        const Json answer = b.generate();
        if (answer["regenerated"] != kStaff)
            state.SkipWithError("not every timesheet was rebuilt");
    }
}
BENCHMARK(BM_GenerateTheMonthAgain)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PriceTheMonth(benchmark::State &state)
{
    TimesheetBench &b = bench();
    b.rota->store().database().exec(QStringLiteral("DELETE FROM timesheet_periods"));
    b.generate();
    // Sets the status directly in the table, so that approval takes no part in the time. It comes
    // after generate(), since the delete above removed the earlier rows.
    b.rota->store().database().exec(QStringLiteral("UPDATE timesheet_periods SET status = 'approved'"));
    for (auto _ : state) {
        state.PauseTiming();
        // The last iteration's pay records are removed untimed, so each pass creates all 700
        // again.
        b.rota->store().database().exec(QStringLiteral("DELETE FROM pay_records"));
        state.ResumeTiming();
        // The dates repeat kMonthStart and kMonthEnd as text and have to change with them.
        const Json answer = b.call("POST", QStringLiteral("/admin/pay-records/generate"),
                                   Json{{"from_date", "2025-03-01"}, {"to_date", "2025-03-31"}});
        if (answer["created"] != kStaff)
            state.SkipWithError("not every timesheet was priced");
    }
}
BENCHMARK(BM_PriceTheMonth)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Takes the benchmark flags it knows out of argc and argv.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
