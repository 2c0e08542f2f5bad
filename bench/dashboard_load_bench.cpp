// The dashboard's unfilled-shifts load against the local back end over its loopback port: this week's
// rota of 120 clients (the built-in or served patterns, one or two staff each) with 200 staff read as the dashboard
// asks for it (getRotaForAllSites, Monday to Sunday, ids resolved on each call as it does), then the unfilled
// slots worked out. Nothing is published, so every read answers an empty week: the figure is the round trips.
//
//   dashboard_load_bench [Google Benchmark flags]
#include "app/models/employee_model.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/services/core/dashboard_service.h"
#include "app/services/rota_api/rota_api.h"
#include "app/services/rota_api/rota_api_service.h"
#include "platform/cloud/cloud_auth.h"
#include "platform/cloud/cloud_options.h"
#include "platform/cloud/rest_cloud_auth.h"
#include "platform/stores/memory_protected_store.h"
#include "platform/stores/protected_store.h"
#include "server/core/crypto.h"
#include "server/local_backend.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"
#include "tests/support/run_task.h"

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

constexpr int kClients = 120;
constexpr int kStaff = 200;
// Password hashing rounds, given to the back end, the rota server and the stored hash alike; the
// number of timed runs is set separately at registration.
constexpr int kIterations = 1000;

// Members are destroyed in reverse order: rota, built on *server, goes before server, and dir,
// which holds the server's data, goes last. Keep that order when adding members.
struct DashLoadBench
{
    QTemporaryDir dir;
    std::unique_ptr<backend::LocalBackend> server;
    std::unique_ptr<backend::rota::RotaServer> rota;
    std::unique_ptr<RotaApiService> service;
    QList<ServiceUserModel> clients;
    QList<EmployeeModel> staff;
    QList<ShiftPattern> patterns;
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Wednesday moves by 1 - 3 = -2 days
    // and a Sunday by -6, which keeps Sunday in the week that is ending.
    QDate monday = QDate::currentDate().addDays(1 - QDate::currentDate().dayOfWeek());

    DashLoadBench()
    {
        backend::BackendOptions options;
        options.dataDir = dir.path();
        options.passwordIterations = kIterations;
        server = std::make_unique<backend::LocalBackend>(options);
        rota = std::make_unique<backend::rota::RotaServer>(*server, kIterations);
        QString error;
        // The server is started before its baseUrl goes into the cloud options and the service
        // below. A failure throws before anything is installed process-wide, so nothing is left to
        // undo although the destructor won't run.
        if (!server->start(&error))
            throw std::runtime_error(error.toStdString());
        ProtectedStore::install(std::make_unique<MemoryProtectedStore>());
        const CloudOptions cloud =
            CloudOptions::loopback(server->baseUrl(), u"local-key"_s, server->projectId(), server->defaultBucket());
        CloudAuth::install(std::make_unique<RestCloudAuth>(cloud));
        const QString org = server->createOrganisationAccount(u"bench@example.org"_s, u"bench-password"_s);
        // The office account is tied to the organisation through orgUid, and its hash is made from
        // the same password that loginOfficeStaff sends below; change one without the other and
        // the login no longer matches.
        backend::rota::OfficeStaffRow row;
        row.orgUid = org;
        row.username = u"bench"_s;
        row.passwordHash = backend::crypto::PasswordHash::make(u"Bench-pass-1"_s, kIterations);
        row.isAdmin = true;
        row.role = u"Manager"_s;
        rota->store().addStaff(row);
        service = std::make_unique<RotaApiService>(server->baseUrl().toString() + u"/v1/ostrail"_s);
        service->setRequestTimeout(std::chrono::seconds(30));
        // Two sign-ins follow in order: the organisation's cloud account, then the office user,
        // named by organisation code and user name. The patterns are requested after both.
        testsupport::runTask(
            CloudAuth::instance().signInWithEmailAndPassword(u"bench@example.org"_s, u"bench-password"_s));
        testsupport::runTask(service->loginOfficeStaff(*rota->store().orgCodeFor(org), u"bench"_s, u"Bench-pass-1"_s));

        patterns = testsupport::runTask(RotaApi(service.get()).sites.getShiftPatternsWithFallback());
        for (int s = 0; s < kStaff; ++s)
            staff << EmployeeModel(u"staff"_s + QString::number(s), u"Staff "_s + QString::number(s), u"Carer"_s, 37.5);
        for (int c = 0; c < kClients; ++c) {
            ServiceUserModel::Fields f;
            f.id = u"client"_s + QString::number(c);
            f.name = u"Client "_s + QString::number(c);
            // Even clients ask for one person and odd ones for two on each pattern: 60 + 120 = 180
            // places per pattern and day, 1,260 over the week, so the load depends on how many
            // patterns came back.
            for (const ShiftPattern &p : patterns)
                f.shiftStaffingRequirements.insert(p.id(), 1 + c % 2);
            clients << ServiceUserModel(std::move(f));
        }
        testsupport::runTask(service->resolveStaffIds(staff));
        testsupport::runTask(service->resolveClientIds(clients));
    }

    // The service is dropped first, while the process-wide auth and store are still installed; the
    // members, server included, are destroyed after this body.
    ~DashLoadBench()
    {
        service.reset();
        CloudAuth::install(nullptr);
        ProtectedStore::install(nullptr);
    }
};

void BM_UnfilledShiftsLoad(benchmark::State &state)
{
    // Built on the first call, ahead of the loop, so start-up and sign-in are not in the figure.
    static DashLoadBench bench;
    QList<QDate> days;
    for (int d = 0; d < 7; ++d)
        days << bench.monday.addDays(d);
    qsizetype rows = 0;
    for (auto _ : state) {
        const RotaSlotMap<EmployeeModel> filled =
            testsupport::runTask(RotaApi(bench.service.get())
                                     .rota.getRotaForAllSites(bench.clients, days.first(), bench.staff, days.last()));
        // The reply maps a slot to an employee, while computeUnfilledShifts takes its own
        // Assignments type; the conversion happens inside the loop and so counts towards the time.
        DashboardService::Assignments assignments;
        for (const auto &entry : filled)
            assignments.insert(entry.first, entry.second);
        rows = DashboardService::computeUnfilledShifts(bench.clients, assignments, bench.patterns, days).size();
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_UnfilledShiftsLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    // Qt's event loop needs an application object, which BENCHMARK_MAIN would not create; it has
    // to exist before the first benchmark builds its static fixture.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
