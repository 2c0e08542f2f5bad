// The rota routes of the local back end, routed in-process over a large organisation: 120 clients with
// 4 patterns, 700 staff, 17 weeks published (7 days x 4 patterns per client). Measures one client's week
// saved, published, both checks, a 500-proposal notice preview and the week of every client read as
// getRotaForAllSites does (120 reads).
//
//   rota_routes_bench [Google Benchmark flags]
#include "bench/bench_organisation.h"
#include "bench/support/resolve_seed.h"
#include "server/local_backend.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

// Times rota requests sent through call() against one organisation that is seeded once and shared
// by all the benchmarks. Seeding creates staff, clients and patterns, then saves and publishes
// past weeks client by client. The write benchmarks work on the week from nextMonday and leave
// their changes behind, so later ones meet that state. The working-time check and the plain reads
// use the last seeded week, which the writes don't touch.
constexpr int kClients = 120;
constexpr int kStaff = 700;
constexpr int kPatterns = 4;
constexpr int kWeeks = 17;

struct RotaBench : benchkit::BenchOrganisation
{
    RotaBench() : BenchOrganisation(QStringLiteral("planner"), QStringLiteral("planner-pass")) { seed(); }

    // The suffix goes between the client's id and the query, as in
    // /publish?from_date=...&to_date=.... The query is already open in the result, so callers add
    // further parameters with &. The client is an index into clients, not an id.
    QString rotaPath(int client, const QDate &from, const QDate &to, const char *suffix = "") const
    {
        return QStringLiteral("/admin/rota/") + QString::fromStdString(clients[static_cast<size_t>(client)])
               + QString::fromLatin1(suffix) + QStringLiteral("?from_date=") + from.toString(Qt::ISODate)
               + QStringLiteral("&to_date=") + to.toString(Qt::ISODate);
    }

    // Client c's week from `monday`: pattern p on day d goes to a worker picked so that nobody works twice a day.
    Json week(int client, const QDate &monday, int shift = 0) const
    {
        Json items = Json::array();
        for (int d = 0; d < 7; ++d)
            for (int p = 0; p < kPatterns; ++p) {
                // Client 2, pattern 3 on day 1 gets worker 10 + 3 + 3 = 16. Clients stand 5
                // workers apart and use 4 each a day, and the highest offset, 119 * 5 + 3 = 598,
                // stays below 700, so with the same shift for all clients no two meet on a day.
                // More than 140 clients would wrap round and break this.
                const int worker = (client * 5 + p + d * 3 + shift) % kStaff;
                items.push_back(Json{{"date", monday.addDays(d).toString(Qt::ISODate).toStdString()},
                                     {"shift_pattern_id", patterns[static_cast<size_t>(p)]},
                                     {"staff_id", staff[static_cast<size_t>(worker)]},
                                     {"role", nullptr},
                                     {"notes", nullptr},
                                     {"break_minutes", 30}});
            }
        return items;
    }

    // Order matters: week() indexes staff and patterns, and rotaPath() indexes clients, so all
    // three are filled before the first week is saved.
    void seed()
    {
        staff = benchkit::resolveStaff(*this, kStaff);
        clients = benchkit::resolveClients(*this, kClients);
        // The last pattern ends earlier than it starts because it runs past midnight.
        const char *times[kPatterns][2] = {
            {"07:00", "15:00"}, {"14:00", "22:00"}, {"08:00", "20:00"}, {"20:00", "08:00"}};
        for (int p = 0; p < kPatterns; ++p) {
            std::string name = "P"; // appended, not "P" + ...: GCC 12 at -O3 warns of overlapping copies
            name += std::to_string(p);
            patterns.push_back(call("POST", QStringLiteral("/admin/shift-patterns"),
                                    Json{{"name", name},
                                         {"start_time", times[p][0]},
                                         {"end_time", times[p][1]},
                                         {"color_value", 1},
                                         {"shift_type", "standard"}})["id"]);
        }
        // 17 weeks published up to last Sunday, one client at a time.
        const QDate today = QDate::currentDate();
        // dayOfWeek() runs from 1 for Monday to 7 for Sunday, so a Wednesday steps back 3 days,
        // and a Sunday steps back a full week rather than staying on today.
        lastSunday = today.addDays(-today.dayOfWeek());
        // Going back 118 days lands on a Monday, and the 119 days up to and including lastSunday
        // make 17 whole weeks.
        const QDate first = lastSunday.addDays(1 - 7 * kWeeks);
        for (int c = 0; c < kClients; ++c) {
            Json items = Json::array();
            for (int w = 0; w < kWeeks; ++w)
                for (const Json &item : week(c, first.addDays(7 * w)))
                    items.push_back(item);
            // One save carries the client's whole span, 17 * 7 * 4 = 476 shifts, and the publish
            // that follows covers the same dates.
            call("PUT", rotaPath(c, first, lastSunday), Json{{"shifts", items}});
            call("POST", rotaPath(c, first, lastSunday, "/publish"), Json::object());
        }
        // One day past lastSunday is the Monday after it; eight days is the Monday a week later,
        // which always lies after today.
        nextMonday = lastSunday.addDays(8);
    }

    std::vector<std::string> staff, clients, patterns;
    QDate lastSunday, nextMonday;
};

// Seeding happens on the first call. Each benchmark calls this before its loop, so the seeding
// stays out of the measured time.
RotaBench &bench()
{
    static RotaBench b;
    return b;
}

// Passing n as the shift moves the staff on by one each time, so when client 0 comes round again
// at n = 120 its week names other workers than at n = 0. Building the JSON is part of the measured
// time.
void BM_SaveWeek(benchmark::State &state)
{
    RotaBench &b = bench();
    int n = 0;
    for (auto _ : state)
        b.call("PUT", b.rotaPath(n % kClients, b.nextMonday, b.nextMonday.addDays(6)),
               Json{{"shifts", b.week(n % kClients, b.nextMonday, n)}}),
            ++n;
}
BENCHMARK(BM_SaveWeek)->Unit(benchmark::kMillisecond);

void BM_PublishWeek(benchmark::State &state)
{
    RotaBench &b = bench();
    int n = 0;
    for (auto _ : state) {
        // The save has to come before the publish but isn't what is measured, so the clock stops
        // for it.
        state.PauseTiming();
        b.call("PUT", b.rotaPath(n % kClients, b.nextMonday, b.nextMonday.addDays(6)),
               Json{{"shifts", b.week(n % kClients, b.nextMonday, n)}});
        state.ResumeTiming();
        b.call("POST", b.rotaPath(n % kClients, b.nextMonday, b.nextMonday.addDays(6), "/publish"), Json::object());
        ++n;
    }
}
BENCHMARK(BM_PublishWeek)->Unit(benchmark::kMillisecond);

// Reads the week that the save and publish benchmarks write; seed() stores nothing after
// lastSunday, so the result depends on which of them ran before.
void BM_NoticeCheckWeek(benchmark::State &state)
{
    RotaBench &b = bench();
    int n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            b.call("GET", b.rotaPath(n++ % kClients, b.nextMonday, b.nextMonday.addDays(6), "/notice-check")));
}
BENCHMARK(BM_NoticeCheckWeek)->Unit(benchmark::kMillisecond);

void BM_WtrCheckWeek(benchmark::State &state)
{
    RotaBench &b = bench();
    int n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            b.call("GET", b.rotaPath(n++ % kClients, b.lastSunday.addDays(-6), b.lastSunday, "/wtr-check")));
}
BENCHMARK(BM_WtrCheckWeek)->Unit(benchmark::kMillisecond);

void BM_NoticePreview500(benchmark::State &state)
{
    RotaBench &b = bench();
    Json proposals = Json::array();
    // Proposal 499 falls on day 2 with pattern 3 and worker 499. With 500 proposals and 700 staff,
    // each names a different worker. The body is built once, outside the loop.
    for (int i = 0; i < 500; ++i)
        proposals.push_back(Json{{"ref", "slot-" + std::to_string(i)},
                                 {"date", b.nextMonday.addDays(i % 7).toString(Qt::ISODate).toStdString()},
                                 {"shift_pattern_id", b.patterns[static_cast<size_t>(i % kPatterns)]},
                                 {"staff_id", b.staff[static_cast<size_t>(i % kStaff)]}});
    const Json body = {{"shifts", proposals}};
    for (auto _ : state)
        benchmark::DoNotOptimize(b.call("POST",
                                        QStringLiteral("/admin/rota/") + QString::fromStdString(b.clients[0])
                                            + QStringLiteral("/notice-preview"),
                                        body));
}
BENCHMARK(BM_NoticePreview500)->Unit(benchmark::kMillisecond);

void BM_ReadOneClientWeek(benchmark::State &state)
{
    RotaBench &b = bench();
    int n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(b.call("GET", b.rotaPath(n++ % kClients, b.lastSunday.addDays(-6), b.lastSunday)
                                                   + QStringLiteral("&draft=false")));
}
BENCHMARK(BM_ReadOneClientWeek)->Unit(benchmark::kMillisecond);

// One iteration is 120 requests, so divide its time by 120 to compare it with
// BM_ReadOneClientWeek.
void BM_RotaForAllSitesWeek(benchmark::State &state)
{
    RotaBench &b = bench();
    for (auto _ : state)
        for (int c = 0; c < kClients; ++c)
            benchmark::DoNotOptimize(
                b.call("GET", b.rotaPath(c, b.lastSunday.addDays(-6), b.lastSunday) + QStringLiteral("&draft=false")));
}
BENCHMARK(BM_RotaForAllSitesWeek)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
