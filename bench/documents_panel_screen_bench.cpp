// The documents panel of a staff file at its largest, and its biggest upload:
// - 500 documents shown: the panel made, its list filled from a scripted vault and laid out (aim: 50 ms);
// - a 10 MB PDF uploaded through the program's own services to the local back end over its loopback
//   port, as the panel sends it. Beside the time, the longest the window's event loop went without
//   turning while the upload ran ("longest_gap_ms": the window stays responsive when it is small).
//
//   documents_panel_screen_bench [Google Benchmark flags]
#include "app/models/care_notes/document_records.h"
#include "app/services/rota_api/rota_api_documents.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/ui/widgets/document_attachments_panel.h"
#include "platform/cloud/cloud_auth.h"
#include "platform/cloud/cloud_options.h"
#include "platform/cloud/rest_cloud_auth.h"
#include "platform/delivery/file_picker.h"
#include "platform/stores/memory_preference_store.h"
#include "platform/stores/memory_protected_store.h"
#include "platform/stores/preference_store.h"
#include "platform/stores/protected_store.h"
#include "server/core/crypto.h"
#include "server/local_backend.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"
#include "tests/support/record_builders.h"
#include "tests/support/run_task.h"

#include "bench/support/widget_bench_main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Answers the panel from memory: documentsOf ignores whose documents are asked for, and the other
// calls finish at once without effect, so the first benchmark measures the panel and no network.
class BenchVault final : public DocumentAttachmentsSource
{
public:
    QList<DocumentModel> documents;

    QCoro::Task<QList<DocumentModel>> documentsOf(QString, QString) override
    {
        // Returns a copy, so the list stays in place for the next iteration's panel.
        co_return QList<DocumentModel>(documents);
    }
    QCoro::Task<void> upload(QString, QByteArray, QString, QString, QString, QString, QString) override { co_return; }
    QCoro::Task<void> setLegalHold(QString, bool, std::optional<QString>) override { co_return; }
    QCoro::Task<void> dispose(QString) override { co_return; }
    QCoro::Task<void> erase(QString, QString) override { co_return; }
    QCoro::Task<std::optional<PickedFile>> pickFile(QStringList, qint64) override { co_return std::nullopt; }
};

// The remainders of i mix the rows in a repeatable way. Of 500 documents, 125 have no retention
// date and 50 are on legal hold, document 0 being both; sizes run from 40,000 to 539,000 bytes.
QList<DocumentModel> benchDocuments(int count)
{
    const QStringList types = documentTypeKeys();
    QList<DocumentModel> out;
    for (int i = 0; i < count; ++i) {
        DocumentModel d;
        d.id = u"doc-%1"_s.arg(i);
        d.ownerType = u"staff"_s;
        d.ownerId = u"staff-1"_s;
        // Cycles through the type keys, which needs documentTypeKeys to return at least one, as
        // the remainder divides by their number.
        d.docType = types.at(i % types.size());
        d.originalFilename = u"Scanned document %1.pdf"_s.arg(i);
        d.mimeType = i % 3 == 0 ? u"image/jpeg"_s : u"application/pdf"_s;
        d.sizeBytes = 40'000 + i * 1'000;
        d.retentionRule = u"general_hr"_s;
        d.retentionLabel = u"General HR records"_s;
        if (i % 4 != 0)
            d.retainUntil = QDateTime(QDate(2026, 1, 1).addDays(i), QTime(0, 0));
        d.legalHold = i % 10 == 0;
        out << d;
    }
    return out;
}

void panelOf500Shown(benchmark::State &state)
{
    auto vault = std::make_unique<BenchVault>();
    // Filled before the move, since vault is null once the holder owns it. The panel is handed no
    // source in its constructor, so the vault is installed before the first panel is made.
    vault->documents = benchDocuments(500);
    DocumentAttachmentsSource::holder().install(std::move(vault));
    for (auto _ : state) {
        // Made and destroyed in each iteration, so tearing the window down is timed too. The panel
        // is a child of window and is deleted with it.
        QWidget window;
        window.resize(1280, 720);
        auto *panel =
            new DocumentAttachmentsPanel(u"staff"_s, u"staff-1"_s, u"Staff file documents"_s, std::nullopt, &window);
        panel->resize(1240, 700);
        window.show();
        // The load is followed through the event loop: events are pumped until the panel reports
        // it done, and the extra pass afterwards handles what the filling has posted, such as
        // layout requests.
        while (panel->isLoading())
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(panel->listView()->model()->rowCount());
    }
    // The last window is gone at this point, so no panel made here outlives its source.
    DocumentAttachmentsSource::holder().reset();
}
BENCHMARK(panelOf500Shown)->Unit(benchmark::kMillisecond);

constexpr int kIterations = 1000; // password hashing rounds of the bench's account

/// The local back end on its loopback port, an organisation with its admin signed in on the process-wide
/// services, and one staff member known to the rota server.
struct UploadBench
{
    QTemporaryDir dir;
    std::unique_ptr<backend::LocalBackend> server;
    std::unique_ptr<backend::rota::RotaServer> rota;
    QString staffId;

    UploadBench()
    {
        backend::BackendOptions options;
        options.dataDir = dir.path();
        options.passwordIterations = kIterations;
        server = std::make_unique<backend::LocalBackend>(options);
        rota = std::make_unique<backend::rota::RotaServer>(*server, kIterations);
        QString error;
        if (!server->start(&error))
            throw std::runtime_error(error.toStdString());
        // Installed process-wide because the upload goes through RotaApiDocuments::instance(),
        // which is handed no service by this bench. The active options have to be set before
        // RestCloudAuth is made from them.
        PreferenceStore::install(std::make_unique<MemoryPreferenceStore>());
        ProtectedStore::install(std::make_unique<MemoryProtectedStore>());
        CloudOptions::setActive(
            CloudOptions::loopback(server->baseUrl(), u"local-key"_s, server->projectId(), server->defaultBucket()));
        CloudAuth::install(std::make_unique<RestCloudAuth>(CloudOptions::active()));
        RotaApiService::holder().install(
            std::make_unique<RotaApiService>(server->baseUrl().toString() + u"/v1/ostrail"_s));

        const QString email = u"bench@example.org"_s;
        const QString password = u"bench-password"_s;
        const QString uid = server->createOrganisationAccount(email, password);
        // The rota server's office user is added before the two sign-ins: first the organisation's
        // cloud account, then this planner, with the password hashed here.
        backend::rota::OfficeStaffRow row;
        row.orgUid = uid;
        row.username = u"planner"_s;
        row.passwordHash = backend::crypto::PasswordHash::make(u"Planner-pass-1"_s, kIterations);
        row.isAdmin = true;
        row.role = u"Manager"_s;
        rota->store().addStaff(row);
        testsupport::runTask(CloudAuth::instance().signInWithEmailAndPassword(email, password));
        testsupport::runTask(RotaApiService::instance().loginOfficeStaff(*rota->store().orgCodeFor(uid), u"planner"_s,
                                                                         u"Planner-pass-1"_s));
        // The worker is resolved first and brokerStaffId asked afterwards, as the lookup relies on
        // the match made by resolveStaffIds. The uploads name this id as their owner.
        const EmployeeModel worker = testsupport::numberedEmployee(1);
        testsupport::runTask(RotaApiService::instance().resolveStaffIds({worker}));
        staffId = RotaApiService::instance().brokerStaffId(worker.id());
    }

    // Takes the service away first, then the auth and the stores it was set up with; rota, server
    // and the data directory are destroyed after this body.
    ~UploadBench()
    {
        RotaApiService::holder().reset();
        CloudAuth::install(nullptr);
        ProtectedStore::install(nullptr);
        PreferenceStore::install(nullptr);
    }
};

void tenMegabytePdfUploaded(benchmark::State &state)
{
    // A local and not a static, so the process-wide services are removed again when the function
    // returns; set-up and teardown both lie outside the timed loop.
    UploadBench bench;
    QByteArray pdf = "%PDF-1.7\n";
    // The 9 header bytes count towards the size, so the filler is maxDocumentUploadBytes - 9 and
    // the file lands exactly on the limit.
    pdf.append(QByteArray(int(maxDocumentUploadBytes) - pdf.size(), 'x'));
    qint64 longestGap = 0;
    for (auto _ : state) {
        // A tick every millisecond: the gap between two is how long the loop was kept from turning.
        QElapsedTimer clock;
        // last starts at 0 together with the clock, so the wait before the first tick counts as a
        // gap as well.
        clock.start();
        qint64 last = 0;
        QTimer tick;
        tick.setInterval(1);
        // Ticks at 1, 2 and 45 ms give a longest gap of 43. The lambda holds clock and last by
        // reference; tick is declared after them and so is destroyed before them.
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 at = clock.elapsed();
            longestGap = std::max(longestGap, at - last);
            last = at;
        });
        tick.start();
        const DocumentModel stored = testsupport::runTask(RotaApiDocuments::instance().uploadDocument(
            u"contract"_s, pdf, u"Contract.pdf"_s, u"application/pdf"_s, bench.staffId, u"staff"_s, u"general_hr"_s));
        tick.stop();
        // A stall at the very end has no tick after it: with the last tick at 30 ms and the upload
        // done at 95, this step brings in the 65 that would otherwise be missed.
        longestGap = std::max(longestGap, clock.elapsed() - last);
        benchmark::DoNotOptimize(stored.sizeBytes);
    }
    // The worst gap over the whole run and not an average, since longestGap is declared outside
    // the loop.
    state.counters["longest_gap_ms"] = double(longestGap);
    state.counters["megabytes"] = double(pdf.size()) / 1e6;
}
// Fixed at five uploads to the same back end; without Iterations the library would choose the
// count itself.
BENCHMARK(tenMegabytePdfUploaded)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return benchkit::widgetBenchMain(argc, argv);
}
