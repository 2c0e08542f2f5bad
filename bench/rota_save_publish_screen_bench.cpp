// Save, pre-publish checks and publish of 100 clients' week against the local back end on loopback, as the
// rota planner runs them (one request per client, a few in flight at once): each client holds 14 assigned
// slots over the week.
#include "app/models/employee_model.h"
#include "app/models/rota/pre_publish_checks.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/services/rota_api/rota_api_rota.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_sites.h"
#include "app/services/rota_publish/rota_publish_coordinator.h"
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

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <memory>
#include <stdexcept>

namespace {

// Times a save and publish of one week through the client classes against a back end in the same
// process. LoopbackOrganisation does the set-up once: it starts the server, signs in to the cloud
// account and then as office staff, registers staff, clients and two shift patterns, and fills a
// RotaSaveInput. The benchmark hands that same input to RotaPublish in each iteration, so the
// later runs save and publish a week the server has already received. main creates the Qt
// application before any benchmark runs.
constexpr int kClients = 100;
constexpr int kStaff = 60;

// Members are destroyed in reverse order of declaration, so rota goes before the server it was
// built on, and the server before the temporary folder that holds its data. Keep that order when
// adding members.
struct LoopbackOrganisation
{
    LoopbackOrganisation()
    {
        backend::BackendOptions options;
        options.dataDir = dir.path();
        options.passwordIterations = 1000;
        server = std::make_unique<backend::LocalBackend>(options);
        rota = std::make_unique<backend::rota::RotaServer>(*server, 1000);
        QString error;
        // A throw here leaves the constructor, so the destructor does not run. That is why it
        // comes before the global installs below: nothing is left installed.
        if (!server->start(&error))
            throw std::runtime_error(error.toStdString());
        ProtectedStore::install(std::make_unique<MemoryProtectedStore>());
        const CloudOptions cloud = CloudOptions::loopback(server->baseUrl(), QStringLiteral("local-key"),
                                                          server->projectId(), server->defaultBucket());
        CloudAuth::install(std::make_unique<RestCloudAuth>(cloud));
        const QString uid =
            server->createOrganisationAccount(QStringLiteral("bench@example.org"), QStringLiteral("bench-password"));
        backend::rota::OfficeStaffRow row;
        row.orgUid = uid;
        row.username = QStringLiteral("planner");
        // The hash must be made from the same password that loginOfficeStaff sends below, or the
        // planner cannot log in.
        row.passwordHash = backend::crypto::PasswordHash::make(QStringLiteral("planner-pass"), 1000);
        row.isAdmin = true;
        row.role = QStringLiteral("Manager");
        rota->store().addStaff(row);
        service = std::make_unique<RotaApiService>(server->baseUrl().toString() + QStringLiteral("/v1/ostrail"));
        api = std::make_unique<RotaApiRota>(service.get());
        // The cloud sign-in runs before the staff login; runTask waits for each coroutine, so the
        // steps stay in order.
        testsupport::runTask(CloudAuth::instance().signInWithEmailAndPassword(QStringLiteral("bench@example.org"),
                                                                              QStringLiteral("bench-password")));
        testsupport::runTask(service->loginOfficeStaff(*rota->store().orgCodeFor(uid), QStringLiteral("planner"),
                                                       QStringLiteral("planner-pass")));

        for (int i = 0; i < kStaff; ++i)
            staff << EmployeeModel(QStringLiteral("emp-%1").arg(i), QStringLiteral("Worker %1").arg(i),
                                   QStringLiteral("Carer"), 37.5);
        for (int c = 0; c < kClients; ++c)
            clients << ServiceUserModel(
                {.id = QStringLiteral("cl%1").arg(c), .name = QStringLiteral("Client %1").arg(c)});
        testsupport::runTask(service->resolveStaffIds(staff));
        testsupport::runTask(service->resolveClientIds(clients));
        RotaApiSites sites(service.get());
        // The pattern is sent with an empty id and the id of the returned pattern is kept, because
        // the slot keys below are built from it.
        const QString early =
            testsupport::runTask(sites.createShiftPattern(ShiftPattern({{},
                                                                        QStringLiteral("Early"),
                                                                        QStringLiteral("08:00"),
                                                                        QStringLiteral("14:00"),
                                                                        ShiftPattern::defaultColorValue,
                                                                        QStringLiteral("standard")})))
                .id();
        const QString late =
            testsupport::runTask(sites.createShiftPattern(ShiftPattern({{},
                                                                        QStringLiteral("Late"),
                                                                        QStringLiteral("14:00"),
                                                                        QStringLiteral("22:00"),
                                                                        ShiftPattern::defaultColorValue,
                                                                        QStringLiteral("standard")})))
                .id();
        first = QDate::currentDate().addDays(30);
        input.clients = clients;
        // Fills 100 x 7 x 2 = 1400 slots. Client 5 on day 2 gets worker (35 + 2) % 60 = 37 early
        // and worker 40 late, so the offset of 3 gives the two shifts of a client's day to
        // different workers.
        for (int c = 0; c < kClients; ++c)
            for (int d = 0; d < 7; ++d)
                for (const QString &pattern : {early, late})
                    input.assignments.insert(QStringLiteral("cl%1_").arg(c) + first.addDays(d).toString(Qt::ISODate)
                                                 + u'_' + pattern,
                                             staff[(c * 7 + d + (pattern == late ? 3 : 0)) % kStaff]);
    }
    ~LoopbackOrganisation()
    {
        // api holds a raw pointer to the service, so it goes first. The global auth and store are
        // removed next, while the server members are still alive.
        api.reset();
        service.reset();
        CloudAuth::install(nullptr);
        ProtectedStore::install(nullptr);
    }

    QTemporaryDir dir;
    std::unique_ptr<backend::LocalBackend> server;
    std::unique_ptr<backend::rota::RotaServer> rota;
    std::unique_ptr<RotaApiService> service;
    std::unique_ptr<RotaApiRota> api;
    QList<EmployeeModel> staff;
    QList<ServiceUserModel> clients;
    RotaSaveInput input;
    QDate first;
};

void BM_SaveCheckAndPublishOfAHundredClients(benchmark::State &state)
{
    LoopbackOrganisation org;
    RotaApiRota &api = *org.api;
    const QList<ServiceUserModel> clients = org.clients;
    for (auto _ : state) {
        const PublishOutcome outcome = testsupport::runTask(RotaPublish::saveAndPublishRotaForAllClients(
            api, *org.service, org.input, org.first, org.first.addDays(6),
            [&api, clients](QDate a, QDate b) -> QCoro::Task<bool> {
                const PrePublishCheckReport report = co_await RotaPublish::runPrePublishChecks(api, clients, a, b);
                // True means that no client was left unchecked; whatever else the report holds
                // does not change the answer.
                co_return report.uncheckedClients().isEmpty();
            }));
        // Fewer than 100 published clients turns the result into an error, so a partial publish is
        // not reported as an ordinary timing.
        if (outcome.published.size() != kClients)
            state.SkipWithError("not every client was published");
    }
    state.counters["clients"] = kClients;
}
BENCHMARK(BM_SaveCheckAndPublishOfAHundredClients)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // Qt reads this while QApplication is constructed, so it must be set first; the offscreen
    // platform needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
