// tavrin-demo-org: fills a data folder with the demo organisation (demo_org.h).
//   tavrin-demo-org --data DIR --email E   (the password comes from TAVRIN_ORG_PASSWORD)
// Makes the organisation account when the folder has none, signs in as it, and refuses a folder whose
// organisation already holds staff or clients.
#include "app/base/app_services.h"
#include "app/services/auth_service.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/rota_api/rota_api_client.h"
#include "platform/cloud/cloud_options.h"
#include "platform/cloud/document_query.h"
#include "platform/cloud/document_snapshot.h"
#include "platform/cloud/document_store.h"
#include "platform/stores/memory_protected_store.h"
#include "platform/stores/protected_store.h"
#include "server/local_backend.h"
#include "server/rota/rota_server.h"
#include "tools/demo_org/demo_org.h"

#include <QCoreApplication>
#include <QDir>

#include <qcoro/qcorotask.h>

#include <cstdio>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

QString demoArgument(const QStringList &args, const QString &name)
{
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : QString();
}

QCoro::Task<void> demoFillSteps(backend::rota::RotaServer *rotaServer, QString email, QString password)
{
    AuthService auth;
    co_await auth.signInWithEmail(email, password);
    // One document of either collection is enough to refuse the folder.
    for (const QString &collection : {u"employees"_s, u"service_users"_s}) {
        const DocumentQuery any = DocumentQuery(FirestoreService::instance().orgCollection(collection)).limit(1);
        if (!(co_await DocumentStore::instance().runQuery(any)).empty())
            throw std::runtime_error("the organisation in this data folder already holds staff or clients");
    }

    demoorg::DemoContext ctx;
    ctx.rotaServer = rotaServer;
    ctx.orgUid = FirestoreService::instance().orgId();
    ctx.today = QDate::currentDate();
    co_await demoorg::seedOrganisation(ctx);
    co_await demoorg::seedSites(ctx);
    co_await demoorg::seedShiftPatterns(ctx);
    co_await demoorg::seedStaff(ctx);
    co_await demoorg::seedClients(ctx);
    co_await demoorg::seedServerPeople(ctx);
    co_await demoorg::seedClientsAndSites(ctx);
    co_await demoorg::seedAdjustments(ctx);
    co_await demoorg::seedTraining(ctx);
    co_await demoorg::seedWorkerChecks(ctx);
    co_await demoorg::seedSponsorship(ctx);
    co_await demoorg::seedAdjustmentRegister(ctx);
    co_await demoorg::seedStaffRecords(ctx);
    co_await demoorg::seedTeams(ctx);
    co_await demoorg::seedImportantDates(ctx);
    co_await demoorg::seedRota(ctx);
    co_await demoorg::seedProfileRequests(ctx);
    co_await demoorg::seedAvailability(ctx);
    co_await demoorg::seedLeave(ctx);
    co_await demoorg::seedTasksAndChecklists(ctx);
    co_await demoorg::seedTimesheets(ctx);
    co_await demoorg::seedPayHistory(ctx);
    co_await demoorg::seedDocuments(ctx);
    // After the documents: the notes include some of the night check type made there.
    co_await demoorg::seedHandoverNotes(ctx);
    co_await demoorg::seedComplianceFiles(ctx);
    co_await demoorg::seedExtendedLiability(ctx);
    co_await demoorg::seedEvidence(ctx);
    co_await demoorg::sayComputedAnswers(ctx);
    co_await auth.signOut();
}

// QCoro::waitFor never returns when the awaited task throws, so the failure comes back as a text.
QCoro::Task<QString> demoFill(backend::rota::RotaServer *rotaServer, QString email, QString password)
{
    try {
        co_await demoFillSteps(rotaServer, std::move(email), std::move(password));
    } catch (const std::exception &e) {
        co_return QString::fromUtf8(e.what());
    }
    co_return QString();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    AppServices::Scope services;
    const QStringList args = QCoreApplication::arguments();
    const QString dataDir = demoArgument(args, u"--data"_s);
    const QString email = demoArgument(args, u"--email"_s);
    const QString password = qEnvironmentVariable("TAVRIN_ORG_PASSWORD");
    if (dataDir.isEmpty() || email.isEmpty() || password.isEmpty()) {
        std::fprintf(stderr, "usage: TAVRIN_ORG_PASSWORD=... tavrin-demo-org --data DIR --email E\n");
        return 2;
    }
    QDir().mkpath(dataDir);

    // The program's own back end over the folder; no secret of this run outlives it.
    ProtectedStore::install(std::make_unique<MemoryProtectedStore>());
    backend::BackendOptions options;
    options.dataDir = dataDir;
    backend::LocalBackend local(options);
    backend::rota::RotaServer rotaServer(local, options.passwordIterations);
    QString error;
    if (!local.start(&error)) {
        std::fprintf(stderr, "tavrin-demo-org: the local back end could not start: %s\n", qPrintable(error));
        return 1;
    }
    CloudOptions::setActive(
        CloudOptions::loopback(local.baseUrl(), u"local"_s, local.projectId(), local.defaultBucket()));
    RotaApiClient::setConfiguredBaseUrl(local.baseUrl().toString() + u"/v1/ostrail"_s);
    try {
        local.createOrganisationAccount(email, password);
    } catch (const std::invalid_argument &e) {
        if (QString::fromUtf8(e.what()) != u"EMAIL_EXISTS"_s) {
            std::fprintf(stderr, "tavrin-demo-org: %s\n", e.what());
            return 1;
        }
    }
    if (const QString failure = QCoro::waitFor(demoFill(&rotaServer, email, password)); !failure.isEmpty()) {
        std::fprintf(stderr, "tavrin-demo-org: %s\n", qPrintable(failure));
        return 1;
    }
    demoorg::say(u"done: "_s + QDir(dataDir).absolutePath());
    return 0;
}
