// The compliance reports of the local back end, routed in-process over a large organisation: 2,000
// workers with 17 weeks published (five shifts a week each, 170,000 shifts) over two clients, 40,000
// shift offers over the last 12 months, and the last four weeks' approved timesheets with their pay
// records (8,000 periods of 40,000 shift lines). Measures the 48-hour report, the 12-month inspection
// pack (with its travel-time rows), and the travel-time minimum wage check and the regulator report over
// the month.
//
//   compliance_bench [Google Benchmark flags]
#include "bench/bench_organisation.h"
#include "server/local_backend.h"
#include "server/rota/people/people_store.h"
#include "server/rota/rota_http.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota/rota_shift_store.h"
#include "server/rota/rota_store.h"
#include "server/rota/timesheets/timesheet_store.h"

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

// Fills a local back end with a large, repeatable organisation and times four compliance reports
// against it through in-process HTTP requests. Seeding runs once, when the first benchmark asks
// for the shared instance, and the other benchmarks then read the same data. The seed also fixes
// the two date ranges that the report paths use: twelve months up to today, and the four full
// weeks that have timesheets. A reply other than 200 marks the benchmark as failed, so an error
// page is not reported as a fast result.
constexpr int kWorkers = 2000;
constexpr int kWeeks = 17;
constexpr int kShiftsPerWeek = 5;
constexpr int kOffers = 40000;
constexpr int kTimesheetWeeks = 4;

struct ComplianceBench : benchkit::BenchOrganisation
{
    ComplianceBench() : BenchOrganisation(QStringLiteral("planner"), QStringLiteral("planner-pass")) { seed(); }

    // Works in dependency order: staff and clients are resolved to ids first, shifts are inserted
    // with those ids, timesheet lines quote the stored shifts, and pay records quote the stored
    // periods. The data follows from the loop indexes and today's date, with no random values.
    void seed()
    {
        backend::SqlDatabase &db = rota->store().database();
        backend::rota::PeopleStore people(db);
        QList<backend::rota::StaffResolveRow> rows;
        for (int i = 0; i < kWorkers; ++i) {
            backend::rota::StaffResolveRow r;
            r.firestoreId = QStringLiteral("emp-%1").arg(i);
            r.fullName = QStringLiteral("Worker %1").arg(i, 4, 10, QLatin1Char('0'));
            rows.append(r);
        }
        // The loops below index this list by worker number, so it needs an id for each of the
        // kWorkers rows.
        QStringList staff;
        for (const auto &[staffId, site] : people.resolveStaff(org, rows))
            staff << staffId;
        backend::rota::ClientResolveRow home, lodge;
        home.firestoreId = QStringLiteral("client");
        home.name = QStringLiteral("Home");
        lodge.firestoreId = QStringLiteral("client-2");
        lodge.name = QStringLiteral("Lodge");
        const QStringList clients = people.resolveClients(org, {home, lodge});
        const QString client = clients.first();
        // Today comes from the back end's own function rather than the machine's local date, so
        // the seeded days line up with what the server calls today.
        const QDate today = QDate::fromString(backend::rota::rotaTodayUk(), Qt::ISODate);
        backend::rota::RotaShiftStore shifts(db);
        backend::rota::TimesheetStore timesheets(db);
        const backend::rota::StaffCaller office{org, QString(), true, QString()};
        // The last four Monday-to-Sunday weeks before this one hold the timesheets.
        const QDate firstMonday = today.addDays(1 - today.dayOfWeek() - 7 * kTimesheetWeeks);
        // One transaction around all the inserts avoids a commit for each of the several hundred
        // thousand rows.
        db.transaction([&] {
            for (int w = 0; w < kWorkers; ++w) {
                // Collects each worker's timesheet lines by week while the shifts are inserted, so
                // that a period can be written with its lines complete.
                std::vector<Json> weekEntries(kTimesheetWeeks, Json::array());
                // Walks back day by day from today, k = 0, over 119 days.
                for (int k = 0; k < kWeeks * 7; ++k) {
                    // Any seven days in a row give five shifts, and adding w staggers the days off
                    // between workers. Worker 0 works for k = 0 to 4 and is off for 5 and 6. That
                    // is 85 shifts a worker, or 170,000 in all.
                    if ((k + w) % 7 >= kShiftsPerWeek)
                        continue;
                    const QDate day = today.addDays(-k);
                    const QString date = day.toString(Qt::ISODate);
                    backend::rota::RotaShift s;
                    // Alternates the two clients from one day to the next, so workers move between
                    // sites within a week.
                    s.clientId = clients[(k + w) % 2];
                    s.date = date;
                    s.shiftPatternId = QStringLiteral("pattern");
                    s.staffId = staff[w];
                    s.shiftType = QStringLiteral("standard");
                    s.startTime = QStringLiteral("08:00");
                    s.endTime = QStringLiteral("18:00");
                    s.startsAt = date + QStringLiteral("T08:00:00.000Z");
                    s.endsAt = date + QStringLiteral("T18:00:00.000Z");
                    // Gives 540 to 780 minutes a shift. Five shifts make weeks of 45, 50, 55, 60
                    // or 65 hours, so one worker in five stays under 48 hours and the others go
                    // over.
                    s.netMinutes = 540 + (w % 5) * 60;
                    s.publishedAt = backend::rota::rotaNowText();
                    // The returned row carries the id the store gave it, which the timesheet line
                    // below must quote.
                    const backend::rota::RotaShift made = shifts.insertPublished(org, s);
                    // Integer division rounds towards zero, so a day three days before firstMonday
                    // also gives week 0; the test for a non-negative day count keeps it out. Days
                    // of the current week give 4 or more and fail the upper test.
                    const qint64 week = firstMonday.daysTo(day) / 7;
                    if (firstMonday.daysTo(day) >= 0 && week < kTimesheetWeeks)
                        weekEntries[size_t(week)].push_back(Json{{"shift_id", made.id.toStdString()},
                                                                 {"shift_date", date.toStdString()},
                                                                 {"shift_starts_at", made.startsAt.toStdString()},
                                                                 {"shift_ends_at", made.endsAt.toStdString()},
                                                                 {"scheduled_minutes", s.netMinutes},
                                                                 {"payable_minutes", s.netMinutes},
                                                                 {"needs_manual_entry", false}});
                }
                for (int week = 0; week < kTimesheetWeeks; ++week) {
                    const QDate monday = firstMonday.addDays(7 * week);
                    // The total is summed from the lines themselves, so the period and its pay
                    // record agree with them.
                    qint64 minutes = 0;
                    for (const Json &e : weekEntries[size_t(week)])
                        minutes += e["payable_minutes"].get<qint64>();
                    // Must come before the pay record, which takes its id and dates from the
                    // stored period.
                    const Json period = timesheets.addPeriod(
                        office, Json{{"staff_id", staff[w].toStdString()},
                                     {"staff_name", QStringLiteral("Worker %1").arg(w).toStdString()},
                                     {"period_start", monday.toString(Qt::ISODate).toStdString()},
                                     {"period_end", monday.addDays(6).toString(Qt::ISODate).toStdString()},
                                     {"status", "approved"},
                                     {"scheduled_minutes", minutes},
                                     {"payable_minutes", minutes},
                                     {"entries_needing_attention", 0},
                                     {"entries", weekEntries[size_t(week)]}});
                    // Four rates, 1265 to 1295 pence. Worker 1 has 5 x 600 = 3000 minutes at 1275
                    // pence, so the gross is 1275 * 3000 / 60 = 63750 pence.
                    const qint64 rate = 1265 + 10 * (w % 4);
                    timesheets.addPayRecord(office, Json{{"staff_id", staff[w].toStdString()},
                                                         {"timesheet_period_id", period["id"]},
                                                         {"period_start", period["period_start"]},
                                                         {"period_end", period["period_end"]},
                                                         {"currency", "GBP"},
                                                         {"payable_minutes", minutes},
                                                         {"standard_minutes", minutes},
                                                         {"overtime_minutes", 0},
                                                         {"hourly_rate_pence", rate},
                                                         {"gross_pay_pence", rate * minutes / 60},
                                                         {"allowance_pence", 0}});
                }
            }
            // Gives each worker 20 offers, spread from today to 364 days back. Every third offer
            // has 10 hours' notice and misses the threshold, 13,334 in all; noticeHours and
            // metThreshold use the same test so that they cannot disagree. The shift ids are made
            // from i, not taken from the shifts inserted above.
            for (int i = 0; i < kOffers; ++i) {
                backend::rota::OfferLedgerRow offer;
                offer.shiftId = QStringLiteral("shift-%1").arg(i);
                offer.staffId = staff[i % kWorkers];
                offer.clientId = client;
                offer.noticeHours = (i % 3) ? 200 : 10;
                offer.metThreshold = (i % 3) != 0;
                offer.payloadHash = QStringLiteral("ab");
                offer.recordedAt = today.addDays(-(i % 365)).toString(Qt::ISODate) + QStringLiteral("T09:00:00.000Z");
                shifts.addOffer(org, offer);
            }
        });
        // The extra day makes the range exactly twelve months with both ends counted: if today is
        // 10 June, it starts on 11 June of the year before. The oldest offer, 364 days back, still
        // falls inside.
        from = today.addYears(-1).addDays(1);
        to = today;
        monthFrom = firstMonday;
        // The last day is the Sunday 27 days after firstMonday, so the range matches the four
        // timesheet periods exactly.
        monthTo = firstMonday.addDays(7 * kTimesheetWeeks - 1);
        // Switches the travel-time check on through the same HTTP route a client would use. A
        // failure throws, because the travel-time report would otherwise be timed without the
        // setting it is meant to measure.
        const backend::HttpResponse on =
            send("PATCH", QStringLiteral("/admin/travel-times/settings"),
                 Json{{"travel_time_nmw_check_enabled", true}, {"default_travel_time_minutes", 15}});
        if (on.status != 200)
            throw std::runtime_error("the travel-time check could not be switched on");
    }

    QDate from;
    QDate to;
    QDate monthFrom;
    QDate monthTo;
};

// Built on the first call and kept for the rest of the run. The benchmarks call it before their
// timed loops, so the long seeding is not measured, and a run whose filter matches no benchmark
// does not seed at all.
ComplianceBench &bench()
{
    static ComplianceBench b;
    return b;
}

// Puts the status and the first 200 characters of the body in the benchmark's error message, so a
// failed run says why.
void expectOk(benchmark::State &state, const backend::HttpResponse &r)
{
    if (r.status != 200)
        state.SkipWithError(("status " + std::to_string(r.status) + ": " + r.body.left(200).toStdString()).c_str());
}

// This path carries no dates, so the report's period is left to the server, unlike the three
// below.
void BM_Wtr48hReport(benchmark::State &state)
{
    ComplianceBench &b = bench();
    for (auto _ : state) {
        const backend::HttpResponse r = b.send("GET", QStringLiteral("/admin/compliance/wtr/48h"));
        expectOk(state, r);
        benchmark::DoNotOptimize(r.body.size());
    }
}
BENCHMARK(BM_Wtr48hReport)->Unit(benchmark::kMillisecond);

void BM_InspectionPackTwelveMonths(benchmark::State &state)
{
    ComplianceBench &b = bench();
    // Built outside the loop, so only the request is timed.
    const QString path = QStringLiteral("/admin/compliance/inspection-pack?from_date=") + b.from.toString(Qt::ISODate)
                         + QStringLiteral("&to_date=") + b.to.toString(Qt::ISODate);
    for (auto _ : state) {
        const backend::HttpResponse r = b.send("GET", path);
        expectOk(state, r);
        benchmark::DoNotOptimize(r.body.size());
    }
}
BENCHMARK(BM_InspectionPackTwelveMonths)->Unit(benchmark::kMillisecond);

// Shared by the two monthly reports so that both cover the same 28 days, the ones with approved
// timesheets and pay records.
QString monthQuery(const ComplianceBench &b)
{
    return QStringLiteral("?from_date=") + b.monthFrom.toString(Qt::ISODate) + QStringLiteral("&to_date=")
           + b.monthTo.toString(Qt::ISODate);
}

// Target: under 500 ms a call.
void BM_TravelTimeNmwMonth(benchmark::State &state)
{
    // Relies on the check that seed() switched on, with its default of 15 minutes of travel.
    ComplianceBench &b = bench();
    const QString path = QStringLiteral("/admin/compliance/travel-time-nmw") + monthQuery(b);
    for (auto _ : state) {
        const backend::HttpResponse r = b.send("GET", path);
        expectOk(state, r);
        benchmark::DoNotOptimize(r.body.size());
    }
}
BENCHMARK(BM_TravelTimeNmwMonth)->Unit(benchmark::kMillisecond);

// Target: under 500 ms a call.
void BM_RegulatorReportMonth(benchmark::State &state)
{
    ComplianceBench &b = bench();
    const QString path = QStringLiteral("/admin/compliance/cqc-report") + monthQuery(b);
    for (auto _ : state) {
        const backend::HttpResponse r = b.send("GET", path);
        expectOk(state, r);
        benchmark::DoNotOptimize(r.body.size());
    }
}
BENCHMARK(BM_RegulatorReportMonth)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The application object must exist before the first benchmark runs, since that is when
    // bench() builds the back end.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
