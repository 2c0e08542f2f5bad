// Data tools against the local back end: the integrity report, the clean-up of the old root collections
// and the deletion of an organisation's data.
#include "tests/services/firestore_service/store_fixture.h"

#include "app/models/doc_value.h"
#include "platform/cloud/cloud_error.h"
#include "server/core/rpc_status.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <map>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

using storetest::run;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

/// Serves the root collections from memory, as a project whose old layout still holds documents of
/// several organisations would (the local back end keeps them empty); everything else goes to the
/// REST store.
class LegacyRootStore final : public storetest::ForwardingStore
{
public:
    using ForwardingStore::ForwardingStore;

    // Answers a query on a one-segment path from root and forwards the rest. Documents come in id
    // order, as the map keeps them, and the limit applies after the filters: with 120 matching and
    // 6 other documents, a limit of 50 gives 50 matching ones.
    QCoro::Task<std::vector<DocumentSnapshot>> runQuery(const DocumentQuery &query, int timeoutMs) override
    {
        // The coroutine may suspend while the caller's query goes away, so it works on its own
        // copy.
        const DocumentQuery q = query;
        if (q.collection().segments().size() != 1)
            co_return co_await m_inner.runQuery(q, timeoutMs);
        const QString name = q.collection().id();
        if (refused.contains(name))
            throw DocumentStoreError(u"PERMISSION_DENIED"_s, u"Missing or insufficient permissions."_s);
        std::vector<DocumentSnapshot> out;
        for (const auto &[id, fields] : root[name]) {
            const auto &data = fields; // a lambda may not capture a binding
            // Equality on a plain field is the one filter handled; with another operator, or a
            // filter on the document id, nothing matches. A document without the field does not
            // equal the owner's id, so ownerless ones are left out.
            const bool matches = std::all_of(q.filters().cbegin(), q.filters().cend(), [&](const auto &f) {
                return f.op == DocumentQuery::Op::Equal && !f.onDocumentId && data.value(f.field) == f.value;
            });
            if (!matches)
                continue;
            if (q.limitCount() && int(out.size()) == *q.limitCount())
                break;
            DocumentSnapshot snapshot;
            snapshot.path = q.collection().child(id);
            snapshot.exists = true;
            snapshot.data = data;
            out.push_back(snapshot);
        }
        co_return out;
    }

    // Applies batches whose first write names a document directly under a root collection, a path
    // of two segments such as employees/own0. That first write decides for the whole batch, so a
    // batch must not mix root collections with others.
    QCoro::Task<void> commit(const WriteBatch &batch, int timeoutMs) override
    {
        const WriteBatch b = batch;
        if (b.isEmpty() || b.writes().front().path.segments().size() != 2) {
            co_await m_inner.commit(b, timeoutMs);
            co_return;
        }
        // Refusing before the first erase keeps the batch all-or-nothing: its documents stay and
        // commits gets no entry.
        if (refusedCommits.contains(b.writes().front().path.parent().id()))
            throw DocumentStoreError(u"UNAVAILABLE"_s, u"The service is unavailable."_s);
        // Other kinds of write are skipped here, though b.size() below still counts them.
        for (const WriteBatch::Write &w : b.writes())
            if (w.kind == WriteBatch::Kind::Delete)
                root[w.path.parent().id()].erase(w.path.id());
        commits.emplace_back(b.writes().front().path.parent().id(), b.size());
        co_return;
    }

    std::map<QString, std::map<QString, DocMap>> root;
    QStringList refused;
    QStringList refusedCommits; ///< collections whose deletion batch fails
    // Root batches that went through, in order: collection name and number of writes.
    std::vector<std::pair<QString, int>> commits;
};

/// Fails the removal of the files it is told to; forwards the rest.
class RefusingFiles final : public FileStorage
{
public:
    // Keeps a reference, so inner has to outlive this object.
    explicit RefusingFiles(FileStorage &inner) : m_inner(inner) {}
    QCoro::Task<StoredFile> upload(const QString &n, const QByteArray &d, const QString &t) override
    {
        return m_inner.upload(n, d, t);
    }
    QCoro::Task<QUrl> downloadUrl(const QString &n) override { return m_inner.downloadUrl(n); }
    QCoro::Task<FolderListing> list(const QString &f) override { return m_inner.list(f); }
    // Names are compared as full paths, folder included. A refused file throws before the inner
    // storage is asked, so it remains there and can be listed afterwards.
    QCoro::Task<void> remove(const QString &name) override
    {
        const QString n = name;
        if (refused.contains(n))
            throw FileStorageError(u"unauthorized"_s, u"refused"_s);
        co_await m_inner.remove(n);
    }
    QStringList refused;

private:
    FileStorage &m_inner;
};

// Adds to the store fixture a recorder of logged errors, a fixed clock for the integrity check and
// short helpers that write documents of the signed-in organisation.
class AdminTest : public storetest::StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // The reporter is set on LoggerService itself and writes into m_logged, so TearDown has to
        // take it out again before this object is destroyed.
        LoggerService::setCrashReporter(std::make_unique<storetest::RecordingReporter>(&m_logged));
        // A fixed "now": the rota days from 30 days before it are checked.
        m_service->integrityClock = [] { return QDateTime(QDate(2026, 6, 15), QTime(12, 0)); };
    }
    void TearDown() override
    {
        LoggerService::setCrashReporter(nullptr);
        StoreFixture::TearDown();
    }

    void put(const QString &collection, const QString &id, const DocMap &data)
    {
        run(m_store->setDocument(service().orgCollection(collection).child(id), data));
    }
    // Without this document the integrity check reports the organisation as missing.
    void putOrganisation() { run(m_store->setDocument(service().orgDoc(), {{u"name"_s, DocValue(u"Acme"_s)}})); }
    static DocMap named(const QString &name) { return {{u"name"_s, DocValue(name)}}; }
    // One rota day with one assignment, from slot key to staff id. In a key such as
    // c1_2026-06-01_p1 the client id is the part before the first underscore.
    static DocMap day(const QString &slot, const QString &staffId)
    {
        return {{u"assignments"_s, DocValue(DocMap{{slot, DocValue(staffId)}})}};
    }

    QStringList m_logged;
};

TEST_F(AdminTest, CompleteCurrentOrganisationHasFourEmptySections)
{
    putOrganisation();
    put(u"employees"_s, u"e1"_s, named(u"Ann"_s));
    put(u"service_users"_s, u"c1"_s, named(u"Cara"_s));
    // 1 June is 14 days before the fixed clock, so the day is checked, and both c1 and e1 exist.
    put(u"rota_days"_s, u"2026-06-01"_s, day(u"c1_2026-06-01_p1"_s, u"e1"_s));

    const IntegrityReport report = run(service().verifyDataIntegrity());
    EXPECT_THAT(report.sections(), ElementsAre(u"Employees"_s, u"ServiceUsers"_s, u"Organization"_s,
                                               u"Legacy rota data (pre-migration)"_s));
    EXPECT_TRUE(report.isClean());
}

TEST_F(AdminTest, ReportsMissingNamesLegacyAvailabilityAndOrphanAssignments)
{
    // No organisation document.
    struct Staff
    {
        const char *id;
        DocMap data;
    };
    const DocValue dates = DocValue::fromStringList({u"2026-01-02"_s});
    // An empty, null or absent name is reported for staff. Legacy dates are reported if
    // availability is absent or an empty map; eMigrated has an entry in that map and so passes.
    const std::vector<Staff> staff = {
        {"eEmpty", {{u"name"_s, DocValue(QString())}}},
        {"eNull", {{u"name"_s, DocValue()}}},
        {"eNone", {}},
        {"eLegacy", {{u"name"_s, DocValue(u"L"_s)}, {u"unavailableDates"_s, dates}}},
        {"eLegacyEmptyMap",
         {{u"name"_s, DocValue(u"M"_s)}, {u"unavailableDates"_s, dates}, {u"availability"_s, DocValue(DocMap())}}},
        {"eMigrated",
         {{u"name"_s, DocValue(u"N"_s)},
          {u"unavailableDates"_s, dates},
          {u"availability"_s, DocValue(DocMap{{u"2026-01-02"_s, DocValue(u"off"_s)}})}}},
    };
    for (const Staff &s : staff)
        put(u"employees"_s, QString::fromUtf8(s.id), s.data);
    put(u"service_users"_s, u"cEmpty"_s, named(QString())); // an empty client name is not reported
    put(u"service_users"_s, u"cNull"_s, {{u"name"_s, DocValue()}});
    put(u"service_users"_s, u"cNone"_s, {});

    put(u"rota_days"_s, u"2026-05-15"_s, day(u"cGone_x"_s, u"eGone"_s)); // 31 days before: not read
    // Exactly 30 days before 15 June, the earliest day still read. Neither id exists, so this one
    // assignment gives two messages.
    put(u"rota_days"_s, u"2026-05-16"_s, day(u"cGone_2026-05-16_p1"_s, u"eGone"_s));
    put(u"rota_days"_s, u"2026-05-17"_s, day(u"noUnderscore"_s, u"eGone2"_s));           // only the staff check
    // cNull has no name but its document exists, and existence is what the orphan check asks.
    put(u"rota_days"_s, u"2026-05-18"_s, day(u"cNull_2026-05-18_p1"_s, u"eMigrated"_s)); // both exist
    put(u"rota_days"_s, u"2026-05-19"_s, {});                                            // no assignments

    const IntegrityReport report = run(service().verifyDataIntegrity());
    // Compared without order, unlike the rota messages below, which come by day and with the staff
    // id before the client id.
    EXPECT_THAT(report.messages(u"Employees"_s),
                UnorderedElementsAre(
                    u"Employee eEmpty: Missing Name"_s, u"Employee eNull: Missing Name"_s,
                    u"Employee eNone: Missing Name"_s,
                    u"Employee eLegacy: Usage of legacy 'unavailableDates' detected without new map."_s,
                    u"Employee eLegacyEmptyMap: Usage of legacy 'unavailableDates' detected without new map."_s));
    EXPECT_THAT(report.messages(u"ServiceUsers"_s),
                UnorderedElementsAre(u"Client cNull: Missing Name"_s, u"Client cNone: Missing Name"_s));
    EXPECT_THAT(report.messages(u"Organization"_s), ElementsAre(u"Main Organization document is MISSING."_s));
    EXPECT_THAT(report.messages(u"Legacy rota data (pre-migration)"_s),
                ElementsAre(u"Legacy rota 2026-05-16: orphan assignment \u2014 employee id eGone does not exist."_s,
                            u"Legacy rota 2026-05-16: orphan assignment \u2014 client id cGone does not exist."_s,
                            u"Legacy rota 2026-05-17: orphan assignment \u2014 employee id eGone2 does not exist."_s));
}

TEST_F(AdminTest, OnlyTheFirstTenRotaDaysByIdAreChecked)
{
    putOrganisation();
    QStringList expected;
    // i runs from 12 June down to 1 June. The days up to 10 June, where i is below 10, are
    // expected, and prepending them leaves the list oldest first, as the report gives it. 11 and
    // 12 June fall outside the ten.
    for (int i = 11; i >= 0; --i) { // written newest first; read by id
        const QString id = QDate(2026, 6, 1).addDays(i).toString(Qt::ISODate);
        // A key without an underscore names no client, so one message per day results.
        put(u"rota_days"_s, id, day(u"slot"_s, u"eGone"_s));
        if (i < 10)
            expected.prepend(u"Legacy rota "_s + id
                             + u": orphan assignment \u2014 employee id eGone does not exist."_s);
    }
    EXPECT_EQ(run(service().verifyDataIntegrity()).messages(u"Legacy rota data (pre-migration)"_s), expected);
}

TEST_F(AdminTest, AFailureEndsTheCheckWithTheCriticalMessageAndKeepsEarlierMessages)
{
    struct Case
    {
        const char *name;
        const char *collection;
        const char *id;
        DocMap data;
    };
    // Three values of a type the check cannot use: a number for the availability map, a number for
    // a staff id, and a text for the assignments map.
    const std::vector<Case> cases = {
        {"availability not a map",
         "employees",
         "e1",
         {{u"name"_s, DocValue(u"A"_s)},
          {u"unavailableDates"_s, DocValue(DocList())},
          {u"availability"_s, DocValue(3)}}},
        {"assignment not a text",
         "rota_days",
         "2026-06-01",
         {{u"assignments"_s, DocValue(DocMap{{u"c_x"_s, DocValue(7)}})}}},
        {"assignments not a map", "rota_days", "2026-06-01", {{u"assignments"_s, DocValue(u"none"_s)}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const StorePath path = service().orgCollection(QString::fromUtf8(c.collection)).child(QString::fromUtf8(c.id));
        run(m_store->setDocument(path, c.data));
        const IntegrityReport report = run(service().verifyDataIntegrity());
        const QStringList org = report.messages(u"Organization"_s);
        ASSERT_EQ(org.size(), 2);
        // The first case fails among the employees with this message already present, so the
        // organisation is checked before them, although its section is listed third.
        EXPECT_EQ(org[0], u"Main Organization document is MISSING."_s); // added before the failure
        EXPECT_TRUE(org[1].startsWith(u"Critical Error during verification: "_s)) << org[1].toStdString();
        // Removed so that the next case fails on its own document and not on this one.
        run(m_store->deleteDocument(path));
    }

    m_auth->signOut();
    const QStringList signedOut = run(service().verifyDataIntegrity()).messages(u"Organization"_s);
    // One message here: without a signed-in user the check fails before it can report the
    // organisation document, which is still missing.
    ASSERT_EQ(signedOut.size(), 1);
    EXPECT_TRUE(signedOut[0].startsWith(u"Critical Error during verification: "_s));
}

TEST_F(AdminTest, RootCleanupDeletesOnlyThisOrganisationsDocumentsFiftyAtATime)
{
    // Against the local back end the root collections are empty: nothing to do, nothing fails.
    EXPECT_NO_THROW(run(service().cleanupLegacyRootData()));

    LegacyRootStore legacy(*m_store);
    // tools shares the fixture's sign-in and files but sees the root collections through legacy.
    FirestoreService tools(legacy, *m_auth, *m_files);
    const DocMap mine{{u"orgId"_s, DocValue(m_uid)}};
    for (int i = 0; i < 120; ++i)
        legacy.root[u"employees"_s][u"own"_s + QString::number(i)] = mine;
    for (int i = 0; i < 5; ++i)
        legacy.root[u"employees"_s][u"other"_s + QString::number(i)] = {{u"orgId"_s, DocValue(u"someone-else"_s)}};
    legacy.root[u"employees"_s][u"ownerless"_s] = {{u"name"_s, DocValue(u"x"_s)}};
    legacy.root[u"locations"_s][u"own"_s] = mine;
    legacy.refused = {u"locations"_s}; // one collection failing does not stop the next
    legacy.root[u"settings"_s][u"a"_s] = mine;
    legacy.root[u"settings"_s][u"b"_s] = mine;

    using Commits = std::vector<std::pair<QString, int>>;
    // Expected batches per run, at most one of up to 50 per collection: the 120 employees go as
    // 50, 50 and 20, and the fourth run finds none left. locations is refused in these runs and so
    // has no batch.
    const std::vector<Commits> runs = {
        {{u"employees"_s, 50}, {u"settings"_s, 2}},
        {{u"employees"_s, 50}},
        {{u"employees"_s, 20}},
        {},
    };
    std::vector<LegacyCleanupReport> reports;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        legacy.commits.clear();
        EXPECT_NO_THROW(reports.push_back(run(tools.cleanupLegacyRootData())));
        EXPECT_EQ(legacy.commits, runs[i]);
    }
    // Each run says what it did to each collection, in the order they are cleaned.
    ASSERT_EQ(reports.size(), runs.size());
    // Flattens a report into comparable rows; the error text is reduced to whether there is one.
    const auto rows = [](const LegacyCleanupReport &r) {
        std::vector<std::tuple<QString, int, int, bool>> out;
        for (const auto &c : r.collections)
            out.emplace_back(c.name, c.deleted, c.failed, !c.error.isEmpty());
        return out;
    };
    using Row = std::tuple<QString, int, int, bool>;
    EXPECT_THAT(rows(reports[0]), ElementsAre(Row{u"employees"_s, 50, 0, false}, Row{u"locations"_s, 0, 0, true},
                                              Row{u"priority_configs"_s, 0, 0, false}, Row{u"rota_days"_s, 0, 0, false},
                                              Row{u"rotas"_s, 0, 0, false}, Row{u"service_users"_s, 0, 0, false},
                                              Row{u"settings"_s, 2, 0, false}));
    EXPECT_EQ(reports[0].deletedTotal(), 52);
    EXPECT_EQ(reports[2].deletedTotal(), 20);
    EXPECT_EQ(reports[3].deletedTotal(), 0);
    // Index 1 is locations, whose query is still refused in the fourth run.
    EXPECT_TRUE(reports[3].collections[1].error.contains(u"insufficient permissions"_s));

    // A batch that fails leaves all its documents and counts them as failed.
    legacy.refused.clear();
    legacy.refusedCommits = {u"locations"_s};
    const LegacyCleanupReport failing = run(tools.cleanupLegacyRootData());
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(rows(failing)[1], (Row{u"locations"_s, 0, 1, true}));
    EXPECT_EQ(failing.failedTotal(), 1);
    EXPECT_EQ(legacy.root[u"locations"_s].size(), 1u);
    legacy.refusedCommits.clear();
    EXPECT_EQ(legacy.root[u"employees"_s].size(), 6u); // the other organisation's and the ownerless stay
    EXPECT_EQ(legacy.root[u"locations"_s].size(), 1u);

    // The organisation's own locations document is still there and no refusal is set, so a
    // signed-in run would delete it; the empty commits below are due to the sign-out.
    m_auth->signOut(); // nobody to own anything: nothing is deleted
    legacy.commits.clear();
    EXPECT_NO_THROW(run(tools.cleanupLegacyRootData()));
    EXPECT_THAT(legacy.commits, IsEmpty());
}

TEST_F(AdminTest, DeleteOrganisationDataRemovesDocumentsThenLogoFiles)
{
    putOrganisation();
    put(u"employees"_s, u"e1"_s, named(u"Ann"_s));
    const QString folder = u"organization_logos/"_s + m_uid;
    for (const QString &f : {u"logo_1.jpg"_s, u"logo_2.jpg"_s, u"logo_3.jpg"_s})
        run(m_files->upload(folder + u'/' + f, "jpeg", u"image/jpeg"_s));
    const auto files = [&] { return run(m_files->list(folder)).files; };
    const auto orgExists = [&] { return run(m_store->getDocument(service().orgDoc())).exists; };

    // Signed out: nothing happens (checked after signing in again).
    m_auth->signOut();
    EXPECT_NO_THROW(run(service().deleteOrganizationData()));
    run(m_auth->signInWithEmailAndPassword(u"owner@example.org"_s, u"correct-horse"_s));
    EXPECT_TRUE(orgExists());
    EXPECT_EQ(files().size(), 3);

    // The function refuses: the error reaches the caller, logged, and no file is deleted.
    m_backend->registerCallable(u"deleteOrganizationFirestoreData"_s,
                                [](const backend::VerifiedToken &, const auto &) -> nlohmann::ordered_json {
                                    throw backend::RpcError(u"FAILED_PRECONDITION"_s, u"Not now"_s);
                                });
    // A try block instead of EXPECT_THROW, because the code of the error is checked too:
    // FAILED_PRECONDITION on the server reaches the caller as failed-precondition.
    try {
        run(service().deleteOrganizationData());
        ADD_FAILURE() << "no error";
    } catch (const CallableError &e) {
        EXPECT_EQ(e.code(), u"failed-precondition"_s);
    }
    EXPECT_THAT(m_logged, ElementsAre(u"Delete Org Data Error"_s));
    // The documents go first and the logos after, so a refusal leaves the three files in place.
    EXPECT_EQ(files().size(), 3);
    EXPECT_TRUE(orgExists());

    // Removing one file fails: it is logged and the others still go.
    nlohmann::ordered_json sent = "unset";
    // Registering the name again replaces the refusing handler. This one succeeds but deletes no
    // documents itself.
    m_backend->registerCallable(u"deleteOrganizationFirestoreData"_s,
                                [&sent](const backend::VerifiedToken &, const auto &data) {
                                    // sent started as a text, so the null expected at the end can
                                    // only come from this call, made without data.
                                    sent = data;
                                    return nlohmann::ordered_json::object();
                                });
    RefusingFiles refusing(*m_files);
    refusing.refused = {folder + u"/logo_2.jpg"_s};
    FirestoreService tools(*m_store, *m_auth, refusing);
    m_logged.clear();
    QStringList left;
    EXPECT_NO_THROW(left = run(tools.deleteOrganizationData()));
    EXPECT_THAT(m_logged, ElementsAre(u"Error deleting organization Storage files"_s));
    // logo_1 and logo_3 are gone, so the removal went on past the refused logo_2.
    EXPECT_THAT(files(), ElementsAre(folder + u"/logo_2.jpg"_s));
    // The file left behind is named to the caller, so it can be shown.
    EXPECT_THAT(left, ElementsAre(folder + u"/logo_2.jpg"_s));
    EXPECT_TRUE(sent.is_null()); // the function is called without data
}

} // namespace TAVRIN_UNIT
} // namespace
