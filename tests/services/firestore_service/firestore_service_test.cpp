// The document store service against the local back end: organisation document, staff, clients, the
// group batch and team-leader assignments.
#include "tests/services/firestore_service/store_fixture.h"

#include "app/models/bootstrap_credentials.h"
#include "app/models/doc_value.h"
#include "app/models/employee_model.h"
#include "app/models/organization_model.h"
#include "app/models/record_error.h"
#include "app/models/service_user_model.h"
#include "app/models/team_leader_assignment.h"
#include "platform/cloud/cloud_error.h"
#include "platform/cloud/document_query.h"
#include "platform/cloud/document_store.h"
#include "tests/support/wait_until.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

using storetest::failureText;
using storetest::run;

// Runs the document store service against the local back end and compares what it returns with
// what ends up stored. Tests prepare documents through the service or directly through m_store,
// drive each operation with run, and read the result back through models or raw snapshots. Paths
// built from orgDoc and orgCollection depend on the account signed in at that moment, so a test
// that switches accounts also switches documents. To imitate another client, a test makes a second
// write between an earlier read and the service's own write, then checks that both changes are
// still there.
class FirestoreServiceTest : public storetest::StoreFixture
{
protected:
    DocumentSnapshot read(const StorePath &path) { return run(m_store->getDocument(path)); }

    EmployeeModel employee(const QString &id, const QString &name)
    {
        EmployeeModel::Fields f;
        f.id = id;
        f.name = name;
        return EmployeeModel(f);
    }
    ServiceUserModel client(const QString &id, const QString &name)
    {
        ServiceUserModel::Fields f;
        f.id = id;
        f.name = name;
        return ServiceUserModel(f);
    }
};

TEST_F(FirestoreServiceTest, SignedOutOperationsFailWithoutTouchingTheSharedProfileDocument)
{
    // A signed-out client must never read or write organizations/profile, which all of them would share.
    m_auth->signOut();
    // The id is resolved in a plain call, so the error comes out of orgId itself and needs no run.
    EXPECT_THROW(service().orgId(), CloudAuthError);
    EXPECT_THROW(run(service().fetchOrganization()), CloudAuthError);
    EXPECT_THROW(run(service().updateOrganizationFields({{u"name"_s, DocValue(u"y"_s)}})), CloudAuthError);
    EXPECT_THROW(run(service().fetchEmployees()), CloudAuthError);
    // This one reports "no credentials" when signed out, where the calls above throw.
    EXPECT_EQ(run(service().fetchBootstrapCredentials()), std::nullopt);
}

TEST_F(FirestoreServiceTest, OrganisationIdFollowsTheSignedInAccountAtEveryCall)
{
    run(service().updateOrganizationFields({{u"name"_s, DocValue(u"First"_s)}}));
    m_auth->signOut();
    const QString second = signInNewOrg(u"second@example.org"_s);
    // If the two ids were equal, the checks below would pass even with an id kept from the first
    // account.
    ASSERT_NE(second, m_uid);
    // The id must come from the account signed in now. One remembered from the first sign-in would
    // send the "Second" name into the first organisation's document.
    EXPECT_EQ(service().orgId(), second);
    EXPECT_EQ(run(service().fetchOrganization()).fields().name, QString()); // nothing yet for the second
    run(service().updateOrganizationFields({{u"name"_s, DocValue(u"Second"_s)}}));
    const OrganizationModel org = run(service().fetchOrganization());
    EXPECT_EQ(org.fields().name, u"Second"_s);
    EXPECT_EQ(org.fields().id, second);
}

TEST_F(FirestoreServiceTest, MissingOrganisationDocumentReadsAsEmptyAndMergeKeepsOtherKeys)
{
    // A missing document is not an error: the fetch gives the empty model, with the empty model's
    // id.
    EXPECT_EQ(run(service().fetchOrganization()).fields().id, OrganizationModel::empty().fields().id);

    run(m_store->setDocument(service().orgDoc(),
                             {{u"name"_s, DocValue(u"Acme Care"_s)}, {u"orgCode"_s, DocValue(u"AC1"_s)}}));
    // Only one key is sent, and it is not among those stored above. An overwrite in place of a
    // merge would lose name and orgCode, which the next checks look for.
    run(service().updateOrganizationFields({{u"shiftPatternBreakMinutes"_s, DocValue(30)}}));
    const DocumentSnapshot stored = read(service().orgDoc());
    EXPECT_EQ(stored.data.value(u"name"_s), DocValue(u"Acme Care"_s));
    EXPECT_EQ(stored.data.value(u"orgCode"_s), DocValue(u"AC1"_s));
    EXPECT_EQ(stored.data.value(u"shiftPatternBreakMinutes"_s), DocValue(30));
    EXPECT_EQ(run(service().fetchOrganization()).fields().orgCode, u"AC1"_s);
}

TEST_F(FirestoreServiceTest, OrganisationStreamFollowsChanges)
{
    // Lives in the test body, so it outlasts both waits on the stream that was given it.
    QObject owner;
    auto *stream = service().getOrganizationStream(&owner);
    // The stream delivers a first value even though no organisation document has been written yet.
    // The name is then empty, as the next check shows.
    ASSERT_TRUE(testsupport::waitUntil([&] { return stream->hasValue(); }, 10000));
    EXPECT_EQ(stream->value().fields().name, QString());
    run(service().updateOrganizationFields({{u"name"_s, DocValue(u"Renamed"_s)}}));
    // The update reaches the stream in its own time, so the test waits for the new name and does
    // not read the value just once.
    EXPECT_TRUE(testsupport::waitUntil([&] { return stream->value().fields().name == u"Renamed"_s; }, 10000));
}

TEST_F(FirestoreServiceTest, LogoUploadNamesTheFileByEpochMillisecondsBelowTheOrganisation)
{
    // A fixed clock makes the file name predictable: 1700000000123 gives logo_1700000000123.jpg.
    service().logoClock = [] { return qint64(1700000000123); };
    // The length is 8: three escaped bytes and the five characters of " jpeg". The space also ends
    // the last hex escape.
    const QString url = run(service().uploadOrganizationLogo(QByteArray("\xFF\xD8\xFF jpeg", 8)));
    EXPECT_TRUE(url.contains(u"logo_1700000000123.jpg"_s)) << url.toStdString();
    EXPECT_TRUE(url.contains(m_uid)) << url.toStdString();
    const StoredFile stored =
        run(m_files->upload(u"organization_logos/"_s + m_uid + u"/probe"_s, "x", u"text/plain"_s));
    const FolderListing listing = run(m_files->list(u"organization_logos/"_s + m_uid));
    // Accepts the listed entry either as a full path or as a name relative to the folder.
    EXPECT_TRUE(listing.files.contains(u"organization_logos/"_s + m_uid + u"/logo_1700000000123.jpg"_s)
                || listing.files.contains(u"logo_1700000000123.jpg"_s));
    EXPECT_FALSE(stored.name.isEmpty());
}

TEST_F(FirestoreServiceTest, LogoUploadFailureCarriesTheFixedPrefix)
{
    m_auth->signOut(); // the storage refuses an anonymous upload
    const QString a = signInNewOrg(u"third@example.org"_s);
    // The account is disabled after it signed in, so the client still has a user when it starts
    // the upload, and the refusal comes from the back end.
    m_backend->setAccountDisabled(a, true);
    const std::string text = failureText([&] { run(service().uploadOrganizationLogo("x")); });
    // rfind with position 0 can only match at the very start, so this is a "starts with" test. The
    // rest of the text is printed on failure but not fixed.
    EXPECT_EQ(text.rfind("Failed to upload logo: ", 0), 0u) << text;
}

TEST_F(FirestoreServiceTest, BootstrapCredentialsTable)
{
    struct Case
    {
        const char *name;
        DocMap bootstrap;
        DocMap org;
        std::optional<BootstrapCredentials> expected;
    };
    // The password alone decides whether there is a result: missing, empty or not text gives
    // nullopt, even beside a valid user name. A missing or null user name becomes "admin", and a
    // missing organisation code becomes an empty string.
    const std::vector<Case> cases = {
        {"complete",
         {{u"seededAdminUsername"_s, DocValue(u"boss"_s)}, {u"seededAdminPassword"_s, DocValue(u"pw1"_s)}},
         {{u"orgCode"_s, DocValue(u"XY"_s)}},
         BootstrapCredentials{u"boss"_s, u"pw1"_s, u"XY"_s}},
        {"no user name, no org code",
         {{u"seededAdminPassword"_s, DocValue(u"pw2"_s)}},
         {{u"name"_s, DocValue(u"n"_s)}},
         BootstrapCredentials{u"admin"_s, u"pw2"_s, QString()}},
        {"null user name",
         {{u"seededAdminUsername"_s, DocValue()}, {u"seededAdminPassword"_s, DocValue(u"pw3"_s)}},
         {},
         BootstrapCredentials{u"admin"_s, u"pw3"_s, QString()}},
        {"empty password", {{u"seededAdminPassword"_s, DocValue(QString())}}, {}, std::nullopt},
        {"missing password", {{u"seededAdminUsername"_s, DocValue(u"boss"_s)}}, {}, std::nullopt},
        {"password of another type", {{u"seededAdminPassword"_s, DocValue(42)}}, {}, std::nullopt},
        {"no bootstrap document", {}, {}, std::nullopt},
    };
    const StorePath boot = service().orgDoc().child(u"private"_s).child(u"bootstrap"_s);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both documents are removed so that no key from the case before leaks into this one. In
        // the first case neither has been written, so deleting a missing document has to succeed
        // too.
        run(m_store->deleteDocument(boot));
        run(m_store->deleteDocument(service().orgDoc()));
        // An empty map in the table means that the document does not exist, which differs from
        // storing an empty one.
        if (!c.bootstrap.isEmpty())
            run(m_store->setDocument(boot, c.bootstrap));
        if (!c.org.isEmpty())
            run(m_store->setDocument(service().orgDoc(), c.org));
        EXPECT_EQ(run(service().fetchBootstrapCredentials()), c.expected);
    }
}

TEST_F(FirestoreServiceTest, EmployeesReadUpdateDeleteAndStream)
{
    // An organisation without staff gives an empty list, and an unknown id gives nullopt. Neither
    // is a failure.
    EXPECT_TRUE(run(service().fetchEmployees()).isEmpty());
    EXPECT_EQ(run(service().fetchEmployeeById(u"nobody"_s)), std::nullopt);

    QObject owner;
    auto *stream = service().streamEmployees(&owner);
    // Waiting for the empty first value makes sure that the size of 1 seen later is a delivered
    // change and not the initial read.
    ASSERT_TRUE(testsupport::waitUntil([&] { return stream->hasValue(); }, 10000));
    EXPECT_TRUE(stream->value().isEmpty());

    const StorePath e1 = service().orgCollection(u"employees"_s).child(u"e1"_s);
    // Written past the service, so the stream has to notice a change that the service did not make
    // itself.
    run(m_store->setDocument(e1, employee(u"e1"_s, u"Ann"_s).toMap()));
    EXPECT_TRUE(testsupport::waitUntil([&] { return stream->value().size() == 1; }, 10000));
    ASSERT_EQ(run(service().fetchEmployees()).size(), 1);
    EXPECT_EQ(run(service().fetchEmployeeById(u"e1"_s))->fields().name, u"Ann"_s);

    // Another client keeps the push tokens and lock overrides; a copy read before must not undo them.
    const EmployeeModel stale = *run(service().fetchEmployeeById(u"e1"_s));
    run(m_store->mergeDocument(e1,
                               {{u"fcm_tokens"_s, DocValue::fromStringList({u"tok"_s})},
                                {u"availabilityLockOverrides"_s, DocValue(DocMap{{u"2026-01"_s, DocValue(true)}})}}));
    // These fields were read before the merge and hold neither the token nor the lock. Storing the
    // whole record as it stands would erase both.
    EmployeeModel::Fields renamed = stale.fields();
    renamed.name = u"Ann B"_s;
    run(service().updateEmployee(u"e1"_s, EmployeeModel(renamed)));
    const EmployeeModel after = *run(service().fetchEmployeeById(u"e1"_s));
    EXPECT_EQ(after.fields().name, u"Ann B"_s);
    EXPECT_EQ(after.fcmTokens(), QStringList{u"tok"_s});
    EXPECT_EQ(after.availabilityLockOverrides().value(u"2026-01"_s), true);

    // Updating an unknown id must fail and not create the document. The message keeps the store's
    // NOT_FOUND behind the service's own prefix.
    const std::string missing = failureText([&] { run(service().updateEmployee(u"ghost"_s, stale)); });
    EXPECT_EQ(missing.rfind("Failed to update employee: ", 0), 0u) << missing;
    EXPECT_NE(missing.find("NOT_FOUND"), std::string::npos) << missing;

    run(service().deleteEmployee(u"e1"_s));
    EXPECT_EQ(run(service().fetchEmployeeById(u"e1"_s)), std::nullopt);
    // The open stream must also report the removal, going back to an empty list.
    EXPECT_TRUE(testsupport::waitUntil([&] { return stream->value().isEmpty(); }, 10000));
}

TEST_F(FirestoreServiceTest, ServiceUsersAddUpdateDelete)
{
    // The listed record carries the id returned here, so the update and the delete below use that
    // and not the id set in the model.
    const QString id = run(service().addServiceUser(client(u"own-id"_s, u"Bob"_s)));
    const QList<ServiceUserModel> listed = run(service().fetchServiceUsers());
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].fields().id, id);

    ServiceUserModel::Fields f = listed[0].fields();
    f.name = u"Bobby"_s;
    run(service().updateServiceUser(id, ServiceUserModel(f)));
    EXPECT_EQ(run(service().fetchServiceUsers())[0].fields().name, u"Bobby"_s);

    // The full update refuses an unknown id as well, under its own prefix.
    const std::string missing = failureText([&] { run(service().updateServiceUser(u"ghost"_s, ServiceUserModel(f))); });
    EXPECT_EQ(missing.rfind("Failed to update service user: ", 0), 0u) << missing;

    run(service().deleteServiceUser(id));
    EXPECT_TRUE(run(service().fetchServiceUsers()).isEmpty());
}

TEST_F(FirestoreServiceTest, KeyedServiceUserUpdateLeavesOtherKeysAsStored)
{
    const QString id = run(service().addServiceUser(client(u"own-id"_s, u"Bob"_s)));
    ServiceUserModel::Fields stale = run(service().fetchServiceUsers())[0].fields();

    // Someone else renames the client after our read; our keyed write must not revert it.
    ServiceUserModel::Fields renamed = stale;
    renamed.name = u"Robert"_s;
    run(service().updateServiceUser(id, ServiceUserModel(renamed)));
    // Sends team_leader_id and nothing else, so the stored name stays "Robert". Writing the whole
    // stale record with a new leader would have brought "Bob" back.
    run(service().updateServiceUserFields(id, DocMap{{u"team_leader_id"_s, DocValue(u"e7"_s)}}));

    const ServiceUserModel::Fields now = run(service().fetchServiceUsers())[0].fields();
    EXPECT_EQ(now.name, u"Robert"_s);
    EXPECT_EQ(now.teamLeaderId.value_or(QString()), u"e7"_s);

    // The keyed update also needs an existing document, and fails with the same prefix as the full
    // update.
    const std::string missing = failureText([&] {
        run(service().updateServiceUserFields(u"ghost"_s, DocMap{{u"name"_s, DocValue(u"x"_s)}}));
    });
    EXPECT_EQ(missing.rfind("Failed to update service user: ", 0), 0u) << missing;
}

TEST_F(FirestoreServiceTest, BatchAddServiceUsersSlicesAndStoresTheNewIds)
{
    run(service().batchAddServiceUsers({})); // an empty list writes nothing
    EXPECT_TRUE(run(service().fetchServiceUsers()).isEmpty());

    QList<ServiceUserModel> many;
    // 501 is one more than 500, the long-standing Firestore limit on writes in one batch, so a
    // single batch of that size could not hold the import.
    for (int i = 0; i < 501; ++i)
        many.append(client(u"import-"_s + QString::number(i), u"Client "_s + QString::number(i)));
    run(service().batchAddServiceUsers(many));
    // Queries raw documents, because the check below needs the stored id key and the document's
    // own id side by side.
    const auto docs = run(m_store->runQuery(DocumentQuery(service().orgCollection(u"service_users"_s))));
    ASSERT_EQ(docs.size(), 501u);
    // The two ids must agree. A document with a generated id that still held "import-7" from the
    // input would fail here.
    for (const DocumentSnapshot &d : docs)
        ASSERT_EQ(d.data.value(u"id"_s), DocValue(d.id()));
}

TEST_F(FirestoreServiceTest, GroupBatchIsAtomicAndKeepsOtherClientsKeys)
{
    const StorePath su = service().orgCollection(u"service_users"_s).child(u"c1"_s);
    const StorePath e1 = service().orgCollection(u"employees"_s).child(u"e1"_s);
    run(m_store->setDocument(su, client(u"c1"_s, u"Cara"_s).toMap()));
    run(m_store->setDocument(e1, employee(u"e1"_s, u"Ann"_s).toMap()));
    // The token is added only to the stored document. The models built below do not know of it, so
    // a plain overwrite of e1 would lose it.
    run(m_store->mergeDocument(e1, {{u"fcm_tokens"_s, DocValue::fromStringList({u"tok"_s})}}));

    ServiceUserModel::Fields cf = client(u"c1"_s, u"Cara"_s).fields();
    // No document exists for "gone", so the batch mixes two updates that could succeed with one
    // that cannot.
    cf.assignedStaffIds = {u"e1"_s, u"gone"_s};
    EmployeeModel::Fields ef = employee(u"e1"_s, u"Ann"_s).fields();
    ef.assignedGroups = {u"c1"_s};
    const std::string failure = failureText([&] {
        run(service().batchUpdateGroupMembership(ServiceUserModel(cf),
                                                 {EmployeeModel(ef), employee(u"gone"_s, u"G"_s)}));
    });
    EXPECT_FALSE(failure.empty());
    // Reading both sides shows that neither the group nor the member was written, although their
    // own updates were valid.
    EXPECT_TRUE(run(service().fetchServiceUsers())[0].assignedStaffIds().isEmpty()); // nothing changed
    EXPECT_TRUE(run(service().fetchEmployeeById(u"e1"_s))->assignedGroups().isEmpty());

    // Without the missing member the same change goes through, and the group and the employee then
    // point at each other.
    cf.assignedStaffIds = {u"e1"_s};
    run(service().batchUpdateGroupMembership(ServiceUserModel(cf), {EmployeeModel(ef)}));
    EXPECT_EQ(run(service().fetchServiceUsers())[0].assignedStaffIds(), QStringList{u"e1"_s});
    const EmployeeModel member = *run(service().fetchEmployeeById(u"e1"_s));
    EXPECT_EQ(member.assignedGroups(), QStringList{u"c1"_s});
    EXPECT_EQ(member.fcmTokens(), QStringList{u"tok"_s});
}

TEST_F(FirestoreServiceTest, KeyedGroupBatchWritesOnlyTheMembershipKeysAllOrNothing)
{
    const StorePath su = service().orgCollection(u"service_users"_s).child(u"c1"_s);
    const StorePath e1 = service().orgCollection(u"employees"_s).child(u"e1"_s);
    run(m_store->setDocument(su, client(u"c1"_s, u"Cara"_s).toMap()));
    run(m_store->setDocument(e1, employee(u"e1"_s, u"Ann"_s).toMap()));
    // Changed elsewhere after the screen read them: these must survive the membership write.
    run(m_store->mergeDocument(su, {{u"name"_s, DocValue(u"Cara Bell"_s)}}));
    run(m_store->mergeDocument(e1, {{u"role"_s, DocValue(u"Senior Carer"_s)}}));

    // Here "gone" has an entry in the member map, which asks for a write to a document that does
    // not exist.
    const std::string failure = failureText([&] {
        run(service().batchUpdateGroupMembershipFields(u"c1"_s, {u"e1"_s, u"gone"_s},
                                                       {{u"e1"_s, {u"General"_s}}, {u"gone"_s, {}}}));
    });
    EXPECT_FALSE(failure.empty()); // a missing member document fails the whole batch
    EXPECT_TRUE(run(service().fetchServiceUsers())[0].assignedStaffIds().isEmpty());

    // "gone" is still in the staff list but no longer in the member map, so its missing document
    // is not written to and the batch succeeds. The staff list is stored as given, without a check
    // that each id exists.
    run(service().batchUpdateGroupMembershipFields(u"c1"_s, {u"e1"_s, u"gone"_s}, {{u"e1"_s, {u"General"_s}}}));
    const ServiceUserModel group = run(service().fetchServiceUsers())[0];
    EXPECT_EQ(group.assignedStaffIds(), (QStringList{u"e1"_s, u"gone"_s}));
    // The name and the role were changed after the first write and are not part of the call, so
    // they must read back as the newer values.
    EXPECT_EQ(group.name(), u"Cara Bell"_s);
    const EmployeeModel member = *run(service().fetchEmployeeById(u"e1"_s));
    EXPECT_EQ(member.assignedGroups(), QStringList{u"General"_s});
    EXPECT_EQ(member.role(), u"Senior Carer"_s);
}

TEST_F(FirestoreServiceTest, TeamLeaderAssignmentsByRangeIncludeBothEnds)
{
    const QDateTime start(QDate(2026, 3, 2), QTime(0, 0), QTimeZone::utc());
    // One day later, so the range runs from midnight UTC on 2 March to midnight UTC on 3 March.
    const QDateTime end = start.addSecs(86400);
    const StorePath col = service().orgCollection(u"team_leader_assignments"_s);
    struct Row
    {
        const char *id;
        QDateTime when;
        DocMap extra;
    };
    // Two rows lie exactly on the ends and two lie one millisecond outside. An exclusive
    // comparison at either end would drop a row, and a looser one would let a neighbour in.
    const std::vector<Row> rows = {
        {"before", start.addMSecs(-1), {}},
        {"atStart",
         start,
         {{u"service_user_id"_s, DocValue(u"c1"_s)},
          {u"employee_id"_s, DocValue(u"e1"_s)},
          {u"shift_id"_s, DocValue(u"PM"_s)}}},
        {"atEnd", end, {}},
        {"after", end.addMSecs(1), {}},
    };
    for (const Row &r : rows) {
        DocMap data = r.extra;
        data.set(u"assignment_date"_s, DocValue(r.when));
        run(m_store->setDocument(col.child(QString::fromUtf8(r.id)), data));
    }
    QList<TeamLeaderAssignment> got = run(service().fetchAssignmentsForDateRange(start, end));
    // Stops the test before got[0] and got[1] are read if the count is wrong.
    ASSERT_EQ(got.size(), 2);
    // Sorted by time, so that the checks below do not depend on the order in which the service
    // returns the records.
    std::sort(got.begin(), got.end(), [](const auto &a, const auto &b) { return a.assignmentDate < b.assignmentDate; });
    EXPECT_EQ(got[0], (TeamLeaderAssignment{u"c1"_s, u"e1"_s, start.toLocalTime(), u"PM"_s}));
    // This row stored only its date. The missing ids read as empty strings and the missing shift
    // reads as "AM".
    EXPECT_EQ(got[1], (TeamLeaderAssignment{QString(), QString(), end.toLocalTime(), u"AM"_s}));

    // A record without a time stamp fails to read (and so fails the whole range read).
    EXPECT_THROW(TeamLeaderAssignment::fromMap({{u"employee_id"_s, DocValue(u"e1"_s)}}), RecordTypeError);
    // A date stored as text is refused too, even in a readable form, because the field has to be a
    // real time stamp.
    EXPECT_THROW(TeamLeaderAssignment::fromMap({{u"assignment_date"_s, DocValue(u"2026-03-02"_s)}}), RecordTypeError);
}

} // namespace TAVRIN_UNIT
} // namespace
