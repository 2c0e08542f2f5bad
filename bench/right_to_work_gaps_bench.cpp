// The right-to-work gap summary of an organisation of 3,000 staff (types and contract bases mixed,
// starts either side of the 2026 expansion, most with a check, some superseded, withdrawn or
// time-limited, a few overridden): the whole work of GET /admin/right-to-work/gaps without the HTTP
// frame (the staff list, the checks and overrides read from the rota store, then the summary), and
// the summary alone. The target is under 200 ms for the whole.
//
//   right_to_work_gaps_bench [Google Benchmark flags]
#include "server/local_backend.h"
#include "server/rota/people/people_store.h"
#include "server/rota/record_store.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"
#include "server/rota/worker_checks/worker_check_routes.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <stdexcept>

namespace {

using Json = nlohmann::ordered_json;

// Fills a temporary back end with staff, checks and overrides, then times the gap summary over
// them. GapsOrganisation does the slow writing once and both benchmarks share it through
// gapsOrganisation(), so they summarise the same records. One reads the three lists from the
// database in each iteration, the other reads them once beforehand. The difference between their
// times is therefore roughly the cost of reading the store.
constexpr int kGapsStaff = 3000;

// Owns the data directory, the back end and the rota server. Building it starts the back end and
// writes the whole organisation, so it should be made outside any timed loop.
struct GapsOrganisation
{
    GapsOrganisation()
    {
        backend::BackendOptions options;
        options.dataDir = dir.path();
        options.passwordIterations = 1000;
        server = std::make_unique<backend::LocalBackend>(options);
        rota = std::make_unique<backend::rota::RotaServer>(*server, 1000);
        // A throw here leaves the shared instance unbuilt, so no benchmark measures an empty
        // store.
        if (!server->start())
            throw std::runtime_error("the back end did not start");
        org = server->createOrganisationAccount(QStringLiteral("gaps@example.org"), QStringLiteral("gaps-password"));
        backend::SqlDatabase &db = rota->store().database();
        backend::rota::PeopleStore people(db);
        static const char *const types[] = {"permanent", "zero_hours", "agency", "bank", "casual", "fixed_term"};
        QList<backend::rota::StaffResolveRow> rows;
        for (int i = 0; i < kGapsStaff; ++i) {
            backend::rota::StaffResolveRow row;
            row.firestoreId = QStringLiteral("emp-%1").arg(i);
            row.fullName = QStringLiteral("Worker %1").arg(i);
            row.employmentType = QString::fromLatin1(types[i % 6]);
            // Start dates run from 11 September (i % 40 is 0) to 20 October (i % 40 is 39). Half
            // fall before 1 October and half on or after it.
            row.startDate = QDate(2026, 10, 1).addDays((i % 40) - 20).toString(Qt::ISODate);
            rows << row;
        }
        // The ids are later read by index, so they must come back in the order of the rows, one
        // for each row.
        const auto ids = people.resolveStaff(org, rows);
        const backend::rota::StaffCaller caller{org, QStringLiteral("bench"), true, QStringLiteral("Admin")};
        backend::rota::RecordStore checks(db, backend::rota::rightToWorkCheckKind());
        backend::rota::RecordStore overrides(db, backend::rota::rightToWorkOverrideKind());
        // The writes for all staff go through one transaction, so they are committed together and
        // not staff member by staff member.
        db.transaction([&] {
            for (int i = 0; i < kGapsStaff; ++i) {
                const std::string staff = ids[i].first.toStdString();
                // The skip leaves out the override as well as the check. 600 of the 3,000 staff
                // have neither, and 2,400 have a check.
                if (i % 5 == 4)
                    continue; // never checked
                Json check{{"staff_id", staff},          {"check_type", "manual_document"},
                           {"outcome", "pass"},          {"permission_type", i % 7 == 0 ? "time_limited" : "unlimited"},
                           {"checked_on", "2026-09-01"}, {"document_type", "uk_passport"}};
                if (i % 7 == 0)
                    check["permission_expires_on"] = "2026-12-01";
                // The stored record supplies the id that the following set() needs, so the two
                // calls cannot change places.
                const Json stored = checks.create(caller, check);
                checks.set(org, QString::fromStdString(stored["id"]),
                           Json{{"statutory_excuse_established", i % 11 != 0},
                                {"follow_up_due_on", i % 7 == 0 ? Json("2026-12-01") : Json()},
                                {"withdrawn_at", i % 13 == 0 ? Json("2026-09-02T00:00:00.000Z") : Json()}});
                // Multiples of nine that were not skipped above get an override, 267 in all.
                if (i % 9 == 0)
                    overrides.create(
                        caller, Json{{"staff_id", staff}, {"reason", "Awaiting"}, {"effective_from", "2026-01-01"}});
            }
        });
    }

    // Members are destroyed in reverse order: the rota server goes before the back end it refers
    // to, and the directory is removed last.
    QTemporaryDir dir;
    std::unique_ptr<backend::LocalBackend> server;
    std::unique_ptr<backend::rota::RotaServer> rota;
    QString org;
};

GapsOrganisation &gapsOrganisation()
{
    // Built on the first call and then kept. The library may call a benchmark function several
    // times while it settles the iteration count, and this keeps the setup from being repeated.
    static GapsOrganisation o;
    return o;
}

void BM_RightToWorkGapsFromTheStore(benchmark::State &state)
{
    GapsOrganisation &o = gapsOrganisation();
    backend::SqlDatabase &db = o.rota->store().database();
    for (auto _ : state) {
        const Json staff = backend::rota::PeopleStore(db).listStaff(o.org);
        const Json checks = backend::rota::RecordStore(db, backend::rota::rightToWorkCheckKind()).list(o.org);
        const Json overrides = backend::rota::RecordStore(db, backend::rota::rightToWorkOverrideKind()).list(o.org);
        // On 15 December the permissions and follow-ups dated 1 December are already two weeks
        // past, so the summary meets lapsed time-limited checks.
        const Json summary = backend::rota::rightToWorkGaps(staff, checks, overrides, QDate(2026, 12, 15), o.org);
        benchmark::DoNotOptimize(summary["gaps"].get<qint64>());
    }
}
BENCHMARK(BM_RightToWorkGapsFromTheStore)->Unit(benchmark::kMillisecond);

void BM_RightToWorkGapsSummaryOnly(benchmark::State &state)
{
    GapsOrganisation &o = gapsOrganisation();
    backend::SqlDatabase &db = o.rota->store().database();
    // The three lists are read before the loop, so database time stays out of this result.
    const Json staff = backend::rota::PeopleStore(db).listStaff(o.org);
    const Json checks = backend::rota::RecordStore(db, backend::rota::rightToWorkCheckKind()).list(o.org);
    const Json overrides = backend::rota::RecordStore(db, backend::rota::rightToWorkOverrideKind()).list(o.org);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            backend::rota::rightToWorkGaps(staff, checks, overrides, QDate(2026, 12, 15), o.org)["gaps"].get<qint64>());
}
BENCHMARK(BM_RightToWorkGapsSummaryOnly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The application object exists before any benchmark runs, and so before the first call to
    // gapsOrganisation() starts the back end.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
