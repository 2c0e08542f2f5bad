// The compliance reports of the local back end, routed in-process over a large organisation: 2,000
// workers with 17 weeks published (five shifts a week each, 170,000 shifts) and 40,000 shift offers over
// the last 12 months. Measures the 48-hour report and the 12-month inspection pack.
//
//   compliance_bench [Google Benchmark flags]
#include "bench/bench_organisation.h"
#include "server/local_backend.h"
#include "server/rota/people/people_store.h"
#include "server/rota/rota_http.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota/rota_shift_store.h"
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

namespace {

using Json = nlohmann::ordered_json;

constexpr int kWorkers = 2000;
constexpr int kWeeks = 17;
constexpr int kShiftsPerWeek = 5;
constexpr int kOffers = 40000;

struct ComplianceBench : benchkit::BenchOrganisation
{
    ComplianceBench() : BenchOrganisation(QStringLiteral("planner"), QStringLiteral("planner-pass")) { seed(); }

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
        QStringList staff;
        for (const auto &[staffId, site] : people.resolveStaff(org, rows))
            staff << staffId;
        backend::rota::ClientResolveRow home;
        home.firestoreId = QStringLiteral("client");
        home.name = QStringLiteral("Home");
        const QString client = people.resolveClients(org, {home}).first();
        const QDate today = QDate::fromString(backend::rota::rotaTodayUk(), Qt::ISODate);
        backend::rota::RotaShiftStore shifts(db);
        db.transaction([&] {
            for (int w = 0; w < kWorkers; ++w)
                for (int k = 0; k < kWeeks * 7; ++k) {
                    if ((k + w) % 7 >= kShiftsPerWeek)
                        continue;
                    const QString date = today.addDays(-k).toString(Qt::ISODate);
                    backend::rota::RotaShift s;
                    s.clientId = client;
                    s.date = date;
                    s.shiftPatternId = QStringLiteral("pattern");
                    s.staffId = staff[w];
                    s.shiftType = QStringLiteral("standard");
                    s.startTime = QStringLiteral("08:00");
                    s.endTime = QStringLiteral("18:00");
                    s.startsAt = date + QStringLiteral("T08:00:00.000Z");
                    s.endsAt = date + QStringLiteral("T18:00:00.000Z");
                    s.netMinutes = 540 + (w % 5) * 60;
                    s.publishedAt = backend::rota::rotaNowText();
                    shifts.insertPublished(org, s);
                }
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
        from = today.addYears(-1).addDays(1);
        to = today;
    }

    QDate from;
    QDate to;
};

ComplianceBench &bench()
{
    static ComplianceBench b;
    return b;
}

void expectOk(benchmark::State &state, const backend::HttpResponse &r)
{
    if (r.status != 200)
        state.SkipWithError(("status " + std::to_string(r.status) + ": " + r.body.left(200).toStdString()).c_str());
}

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
    const QString path = QStringLiteral("/admin/compliance/inspection-pack?from_date=") + b.from.toString(Qt::ISODate)
                         + QStringLiteral("&to_date=") + b.to.toString(Qt::ISODate);
    for (auto _ : state) {
        const backend::HttpResponse r = b.send("GET", path);
        expectOk(state, r);
        benchmark::DoNotOptimize(r.body.size());
    }
}
BENCHMARK(BM_InspectionPackTwelveMonths)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
