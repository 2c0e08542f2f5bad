// The client record dialog's save against the in-process back end: the document store, the rota
// server's resolve with the position, the site move, and the bar for each outcome (green with the
// server up, "couldn't be moved to" when the site is gone, "couldn't be synced" with the server away).
#include "app/models/employee_model.h"
#include "app/models/organization_model.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/models/site_model.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_sites.h"
#include "app/services/rota_api/rota_api_staff_clients.h"
#include "app/ui/screens/staff_sites/client_record_dialog.h"
#include "app/models/doc_value.h"
#include "app/ui/screens/staff_sites/clients_source.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/widgets/snack_bar.h"
#include "platform/cloud/rest_document_store.h"
#include "platform/cloud/rest_file_storage.h"
#include "platform/stores/memory_preference_store.h"
#include "tests/support/local_backend_fixture.h"
#include "tests/support/qt_printers.h"

#include <QComboBox>
#include <QLineEdit>

#include <gmock/gmock.h>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

/// The real services, over instances of this test rather than the process-wide ones.
class SaveLocalSource final : public ClientsSource
{
public:
    // Neither service is owned here. Both have to outlive this object, and TearDown destroys it
    // before them.
    SaveLocalSource(FirestoreService &store, RotaApiService &rota)
        : m_store(store)
        , m_rota(rota)
        , m_sites(&rota)
        , m_people(&rota)
    {
    }
    // Sends all later rota calls to another service, also for a dialog that is already open, since
    // it goes through this object. The two helpers were built on the old service's address and
    // have to be made again, or they would go on calling the old server.
    void useRota(RotaApiService &rota)
    {
        m_rota = std::ref(rota);
        m_sites = RotaApiSites(&rota);
        m_people = RotaApiStaffClients(&rota);
    }

    StoreValueStream<QList<ServiceUserModel>> *streamServiceUsers(QObject *owner) override
    {
        return m_store.streamServiceUsers(owner);
    }
    QCoro::Task<QList<ShiftPattern>> getShiftPatterns() override { return m_sites.getShiftPatterns(); }
    QCoro::Task<QList<SiteModel>> getSites() override { return m_sites.getSites(); }
    QCoro::Task<QList<EmployeeModel>> fetchEmployees() override { return m_store.fetchEmployees(); }
    QCoro::Task<QString> addServiceUser(ServiceUserModel c) override { return m_store.addServiceUser(std::move(c)); }
    QCoro::Task<void> updateServiceUserFields(QString id, DocMap f) override
    {
        return m_store.updateServiceUserFields(std::move(id), std::move(f));
    }
    QCoro::Task<void> deleteServiceUser(QString id) override { return m_store.deleteServiceUser(std::move(id)); }
    QCoro::Task<BulkDeleteResult> deleteBrokerClients(QList<ServiceUserModel> c) override
    {
        return m_people.deleteBrokerClients(std::move(c));
    }
    QCoro::Task<QList<ClientResolveWarning>> resolveClientIds(QList<ServiceUserModel> c, QSet<QString> g) override
    {
        return m_rota.get().resolveClientIds(std::move(c), std::move(g));
    }
    QString brokerClientId(const QString &id) override { return m_rota.get().brokerClientId(id); }
    QCoro::Task<QHash<QString, QString>> getClientBranchIds() override { return m_rota.get().getClientBranchIds(); }
    QCoro::Task<void> updateClientBranch(QString id, QString site) override
    {
        return m_people.updateClientBranch(std::move(id), std::move(site));
    }
    // Printing has no part in these tests. The co_return makes this a coroutine that finishes at
    // once.
    QCoro::Task<void> printReport(PdfReportRequest, QString) override { co_return; }

private:
    FirestoreService &m_store;
    // A wrapper and not a plain reference, because a reference cannot be pointed at another
    // service in useRota().
    std::reference_wrapper<RotaApiService> m_rota;
    RotaApiSites m_sites;
    RotaApiStaffClients m_people;
};

class ClientSaveLocalTest : public testsupport::LocalBackendFixture
{
protected:
    void SetUp() override
    {
        LocalBackendFixture::SetUp();
        // A fatal failure in the base SetUp returns from that method alone, so it is checked here
        // before its services are used.
        if (HasFatalFailure())
            return;
        PreferenceStore::install(std::make_unique<MemoryPreferenceStore>());
        m_docs = std::make_unique<RestDocumentStore>(cloudOptions(), &CloudAuth::instance());
        m_files = std::make_unique<RestFileStorage>(cloudOptions(), &CloudAuth::instance());
        m_store = std::make_unique<FirestoreService>(*m_docs, CloudAuth::instance(), *m_files);
        signIn();
        m_source = std::make_unique<SaveLocalSource>(*m_store, *m_service);
        m_host = std::make_unique<QWidget>();
        m_host->resize(1000, 800);
        m_host->show();
    }
    // Taken down from the user to the used: the dialog before the source it calls, the source
    // before the services, and the store before the documents and files it was built on. It also
    // runs when SetUp stopped early, where the members not yet made are null and reset() does
    // nothing.
    void TearDown() override
    {
        m_dialog.reset();
        m_host.reset();
        m_source.reset();
        m_away.reset();
        m_store.reset();
        m_files.reset();
        m_docs.reset();
        PreferenceStore::install(nullptr);
        LocalBackendFixture::TearDown();
    }

    // Opening reads shifts, staff and sites through the real services, so the server has to be up
    // at this point. A new call deletes the previous dialog and makes earlier pointers invalid.
    ClientRecordDialog *open(std::optional<ServiceUserModel> client)
    {
        auto in = testsupport::runTask(
            ClientRecordDialog::prepare(*m_source, QPointer<QWidget>(m_host.get()), std::move(client)));
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(in.has_value());
        m_dialog.reset(new ClientRecordDialog(std::move(*in), *m_source, m_host.get(), m_host.get()));
        m_dialog->open();
        return m_dialog.get();
    }
    QString bar() const
    {
        return SnackBar::current(m_host.get()) ? SnackBar::current(m_host.get())->text() : QString();
    }
    // Reads the clients back from the store to see what was really written. The search is by name,
    // since the test does not know the id the store gave. A missing client throws, which fails the
    // test.
    ServiceUserModel stored(const QString &name)
    {
        for (const ServiceUserModel &c : testsupport::runTask(m_store->fetchServiceUsers()))
            if (c.name() == name)
                return c;
        throw std::runtime_error("no such client");
    }

    std::unique_ptr<RestDocumentStore> m_docs;
    std::unique_ptr<RestFileStorage> m_files;
    std::unique_ptr<FirestoreService> m_store;
    std::unique_ptr<RotaApiService> m_away;
    std::unique_ptr<SaveLocalSource> m_source;
    std::unique_ptr<QWidget> m_host;
    std::unique_ptr<ClientRecordDialog> m_dialog;
};

TEST_F(ClientSaveLocalTest, AddEditMoveAndTheBarsOfEachOutcome)
{
    // One client goes through the whole story, and each step starts from what the last one left on
    // the server, so the steps cannot be reordered.
    RotaApiSites sites(m_service.get());
    const SiteModel north =
        testsupport::runTask(sites.createSite(u"North"_s, u"2 Mill Lane"_s, u"Europe/London"_s, 51.5, -0.12));
    const SiteModel south =
        testsupport::runTask(sites.createSite(u"South"_s, u"9 Quay"_s, u"Europe/London"_s, 50.5, -4.1));

    // A new client, left at the default site: added, mirrored with its position, green.
    ClientRecordDialog *d = open(std::nullopt);
    d->nameField()->edit()->setText(u"Ada Brook"_s);
    d->latitudeField()->edit()->setText(u"52.5"_s);
    d->longitudeField()->edit()->setText(u"-1.25"_s);
    testsupport::runTask(d->save());
    EXPECT_EQ(bar(), u"Ada Brook added successfully"_s);
    const ServiceUserModel ada = stored(u"Ada Brook"_s);
    // The branch list is keyed by the server's id, so the store's id is translated once here and
    // used for the later checks.
    const QString serverId = m_service->brokerClientId(ada.id());
    const QString defaultSite = testsupport::runTask(m_service->getClientBranchIds()).value(serverId);
    // The new client was placed at a site other than North, so the move to North below is a real
    // change.
    EXPECT_NE(defaultSite, north.id());
    EXPECT_FALSE(defaultSite.isEmpty());

    // Edited and moved to North: green, and the server has it at North.
    d = open(ada);
    EXPECT_EQ(d->chosenBranch(), defaultSite);
    // Found by the site's id, as the order of the list is not something the test sets.
    d->siteBox()->setCurrentIndex(d->siteBox()->findData(north.id()));
    Q_EMIT d->siteBox()->activated(d->siteBox()->currentIndex());
    testsupport::runTask(d->save());
    EXPECT_EQ(bar(), u"Ada Brook updated successfully"_s);
    EXPECT_EQ(testsupport::runTask(m_service->getClientBranchIds()).value(serverId), north.id());

    // A move to a site deleted meanwhile is refused: the client stays at North.
    d = open(ada);
    d->siteBox()->setCurrentIndex(d->siteBox()->findData(south.id()));
    Q_EMIT d->siteBox()->activated(d->siteBox()->currentIndex());
    // Deleted after the choice and before the save. Earlier, the dialog would not have offered
    // South at all.
    testsupport::runTask(sites.deleteSite(south.id()));
    testsupport::runTask(d->save());
    EXPECT_EQ(bar(), u"Ada Brook updated, but couldn't be moved to South \u2014 it is still at its previous site. "
                     "Try again from Edit Client."_s);
    EXPECT_EQ(testsupport::runTask(m_service->getClientBranchIds()).value(serverId), north.id());

    // With the rota server away, the store write still lands; the position only the save sends is named.
    d = open(ada);
    m_away = std::make_unique<RotaApiService>(u"http://127.0.0.1:9/v1/ostrail"_s);
    // Bounds the wait if the connection hangs instead of being refused.
    m_away->setRequestTimeout(std::chrono::milliseconds(800));
    // Adopted by hand, as there is no server at that address to sign in to.
    m_away->adoptSessionToken(u"token"_s);
    // Switched after the dialog has opened, because opening still needs the live server.
    m_source->useRota(*m_away);
    d->initialsField()->edit()->setText(u"AB"_s);
    testsupport::runTask(d->save());
    EXPECT_EQ(bar(), u"Ada Brook updated, but couldn't be synced to Ostrail yet. Re-save to retry."_s);
    // The store does not depend on the rota service, so the initials are saved although the sync
    // failed.
    EXPECT_EQ(stored(u"Ada Brook"_s).initials(), u"AB"_s);
}

} // namespace TAVRIN_UNIT
} // namespace
