// The conventions every part of the document store service follows: which reads and commits wait at
// most 10 s, the shape each operation's failure takes, and failures arriving on live streams.
#include "tests/services/firestore_service/store_fixture.h"

#include "app/models/bootstrap_credentials.h"
#include "app/models/doc_value.h"
#include "app/models/employee_model.h"
#include "app/models/notification_model.h"
#include "app/models/organization_model.h"
#include "app/models/priority_config.h"
#include "app/models/service_user_model.h"
#include "app/models/team_leader_assignment.h"
#include "platform/cloud/cloud_error.h"
#include "tests/support/wait_until.h"

#include <QSignalSpy>
#include <QTest>

#include <gmock/gmock.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

using storetest::run;

/// Records the time-out of every read and commit.
class TimeoutRecordingStore final : public storetest::ForwardingStore
{
public:
    using ForwardingStore::ForwardingStore;
    // Like the two overrides below, records the operation's name and the time-out it was given,
    // then passes both on unchanged, so the service still works on real data.
    QCoro::Task<DocumentSnapshot> getDocument(const StorePath &d, int t) override
    {
        calls.push_back({"get", t});
        return m_inner.getDocument(d, t);
    }
    QCoro::Task<std::vector<DocumentSnapshot>> runQuery(const DocumentQuery &q, int t) override
    {
        calls.push_back({"query", t});
        return m_inner.runQuery(q, t);
    }
    QCoro::Task<void> commit(const WriteBatch &b, int t) override
    {
        calls.push_back({"commit", t});
        return m_inner.commit(b, t);
    }
    // Kept in call order, so a comparison checks the sequence of operations as well as their
    // time-outs.
    std::vector<std::pair<std::string, int>> calls;
};

/// Refuses every read and write.
class RefusingStore final : public storetest::ForwardingStore
{
public:
    using ForwardingStore::ForwardingStore;
    // These overrides are plain functions and not coroutines, so the exception leaves at the call
    // itself, before a task exists to await.
    QCoro::Task<DocumentSnapshot> getDocument(const StorePath &, int) override { refuse(); }
    QCoro::Task<std::vector<DocumentSnapshot>> runQuery(const DocumentQuery &, int) override { refuse(); }
    QCoro::Task<void> setDocument(const StorePath &, const DocMap &) override { refuse(); }
    QCoro::Task<void> mergeDocument(const StorePath &, const DocMap &) override { refuse(); }
    QCoro::Task<void> updateDocument(const StorePath &, const DocMap &) override { refuse(); }
    QCoro::Task<void> deleteDocument(const StorePath &) override { refuse(); }
    QCoro::Task<QString> addDocument(const StorePath &, const DocMap &) override { refuse(); }
    QCoro::Task<void> commit(const WriteBatch &, int) override { refuse(); }

private:
    // Being noreturn lets the overrides above end without returning a task. The code and message
    // given here reappear in the text the failure test expects, so they must change together.
    [[noreturn]] static void refuse() { throw DocumentStoreError(u"UNAVAILABLE"_s, u"store down"_s); }
};

// Sets only the id and name; the remaining fields keep the defaults of Fields.
EmployeeModel conventionsEmployee(const QString &id)
{
    EmployeeModel::Fields f;
    f.id = id;
    f.name = u"Ann"_s;
    return EmployeeModel(f);
}

ServiceUserModel conventionsClient(const QString &id)
{
    ServiceUserModel::Fields f;
    f.id = id;
    f.name = u"Cara"_s;
    return ServiceUserModel(f);
}

class StoreConventionsTest : public storetest::StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // Installed after the base set-up, and given a pointer to m_logged so that a test can read
        // the reasons the service logs.
        LoggerService::setCrashReporter(std::make_unique<storetest::RecordingReporter>(&m_logged));
    }
    void TearDown() override
    {
        // The reporter holds a pointer into this fixture, so it is removed before the fixture goes
        // away.
        LoggerService::setCrashReporter(nullptr);
        StoreFixture::TearDown();
    }
    // Shared by the rows of a table test, which must clear it before each operation.
    QStringList m_logged;
};

TEST_F(StoreConventionsTest, OneShotReadsAndRulePriorityCommitsWaitTenSecondsOthersDoNotLimit)
{
    // Seeded through m_store, so these writes are not among the recorded calls. The rows below
    // look up or update e1 and c1.
    run(m_store->setDocument(service().orgCollection(u"employees"_s).child(u"e1"_s),
                             conventionsEmployee(u"e1"_s).toMap()));
    run(m_store->setDocument(service().orgCollection(u"service_users"_s).child(u"c1"_s),
                             conventionsClient(u"c1"_s).toMap()));
    run(m_store->setDocument(service().orgDoc().child(u"private"_s).child(u"bootstrap"_s),
                             {{u"seededAdminPassword"_s, DocValue(u"pw"_s)}}));
    // One unread notification has to exist, because marking all as read commits no batch when
    // there is nothing to mark, and the row below expects a commit.
    run(m_store->setDocument(service().orgCollection(u"notifications"_s).child(u"n1"_s),
                             {{u"read"_s, DocValue(false)}}));

    // The wrapper is declared before the service that refers to it, so it is destroyed after it.
    TimeoutRecordingStore recording(*m_store);
    FirestoreService s(recording, *m_auth, *m_files);
    using Calls = std::vector<std::pair<std::string, int>>;
    const int limit = FirestoreServiceBase::readTimeoutMs;
    // The rows compare against the constant itself and would accept any value, so the actual 10
    // seconds is pinned here.
    ASSERT_EQ(limit, 10000);
    const QDateTime now = QDateTime::currentDateTime();
    struct Row
    {
        const char *name;
        std::function<void()> op;
        Calls expected;
    };
    // A time-out of 0 stands for no limit. Rows run in order on one store, and the seeding row
    // relies on no earlier row having filled the priorities: it reads, commits the seeds and reads
    // again. Saving an empty order still commits once.
    const std::vector<Row> rows = {
        {"fetchOrganization", [&] { run(s.fetchOrganization()); }, {{"get", limit}}},
        {"fetchEmployees", [&] { run(s.fetchEmployees()); }, {{"query", limit}}},
        {"fetchEmployeeById", [&] { run(s.fetchEmployeeById(u"e1"_s)); }, {{"get", limit}}},
        {"fetchServiceUsers", [&] { run(s.fetchServiceUsers()); }, {{"query", limit}}},
        {"fetchAssignmentsForDateRange", [&] { run(s.fetchAssignmentsForDateRange(now, now)); }, {{"query", limit}}},
        {"fetchPriorityConfigs (seeding)",
         [&] { run(s.fetchPriorityConfigs()); },
         {{"query", limit}, {"commit", limit}, {"query", limit}}},
        {"saveRuleOrder", [&] { run(s.saveRuleOrder({})); }, {{"commit", limit}}},
        {"fetchBootstrapCredentials", [&] { run(s.fetchBootstrapCredentials()); }, {{"get", 0}, {"get", 0}}},
        {"batchAddServiceUsers", [&] { run(s.batchAddServiceUsers({conventionsClient(u"x"_s)})); }, {{"commit", 0}}},
        {"batchUpdateGroupMembership",
         [&] { run(s.batchUpdateGroupMembership(conventionsClient(u"c1"_s), {conventionsEmployee(u"e1"_s)})); },
         {{"commit", 0}}},
        {"markAllNotificationsRead", [&] { run(s.markAllNotificationsRead()); }, {{"query", 0}, {"commit", 0}}},
        {"verifyDataIntegrity",
         [&] { run(s.verifyDataIntegrity()); },
         {{"get", 0}, {"query", 0}, {"query", 0}, {"query", 0}}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // Emptied for each row, so the comparison sees only the calls of that one operation.
        recording.calls.clear();
        r.op();
        // The whole list must match, so an extra, missing or reordered call fails just as a wrong
        // time-out does.
        EXPECT_EQ(recording.calls, r.expected);
    }
}

TEST_F(StoreConventionsTest, EachOperationFailsInItsOwnShape)
{
    RefusingStore refusing(*m_store);
    FirestoreService s(refusing, *m_auth, *m_files);
    // The text that what() gives for the refusal: the code, a colon and the message.
    const std::string cause = "UNAVAILABLE: store down";
    // Raised lets the store's error through unchanged. Wrapped turns it into a StoreOperationError
    // with a prefix. Swallowed lets nothing out, and the caller sees an empty result or a report
    // instead.
    enum class Shape { Raised, Wrapped, Swallowed };
    // `text`: for Wrapped the prefix of the general error, otherwise the logged reason ("" for none).
    struct Row
    {
        const char *name;
        std::function<void()> op;
        Shape shape;
        const char *text;
    };
    const QDateTime now = QDateTime::currentDateTime();
    // The shape and the logging vary independently. Fetching staff raises and logs a reason,
    // fetching the organisation raises without logging, and fetching one employee logs but returns
    // nothing. Rows that return a substitute value check it inside their own lambda.
    const std::vector<Row> rows = {
        {"fetchOrganization", [&] { run(s.fetchOrganization()); }, Shape::Raised, ""},
        {"updateOrganizationFields",
         [&] {
             run(s.updateOrganizationFields({{u"a"_s, DocValue(1)}}));
         },
         Shape::Raised, ""},
        {"fetchBootstrapCredentials", [&] { EXPECT_EQ(run(s.fetchBootstrapCredentials()), std::nullopt); },
         Shape::Swallowed, ""},
        {"fetchEmployees", [&] { run(s.fetchEmployees()); }, Shape::Raised, "Error fetching staff"},
        {"fetchEmployeeById", [&] { EXPECT_EQ(run(s.fetchEmployeeById(u"e1"_s)), std::nullopt); }, Shape::Swallowed,
         "Error fetching employee"},
        {"updateEmployee", [&] { run(s.updateEmployee(u"e1"_s, conventionsEmployee(u"e1"_s))); }, Shape::Wrapped,
         "Failed to update employee: "},
        {"deleteEmployee", [&] { run(s.deleteEmployee(u"e1"_s)); }, Shape::Wrapped, "Failed to delete employee: "},
        {"fetchServiceUsers", [&] { run(s.fetchServiceUsers()); }, Shape::Raised, "Error fetching service users"},
        {"addServiceUser", [&] { run(s.addServiceUser(conventionsClient(u"c1"_s))); }, Shape::Wrapped,
         "Failed to add service user: "},
        {"updateServiceUser", [&] { run(s.updateServiceUser(u"c1"_s, conventionsClient(u"c1"_s))); }, Shape::Wrapped,
         "Failed to update service user: "},
        {"deleteServiceUser", [&] { run(s.deleteServiceUser(u"c1"_s)); }, Shape::Wrapped,
         "Failed to delete service user: "},
        {"batchAddServiceUsers", [&] { run(s.batchAddServiceUsers({conventionsClient(u"c1"_s)})); }, Shape::Raised, ""},
        {"batchUpdateGroupMembership",
         [&] { run(s.batchUpdateGroupMembership(conventionsClient(u"c1"_s), {conventionsEmployee(u"e1"_s)})); },
         Shape::Raised, ""},
        {"fetchAssignmentsForDateRange", [&] { run(s.fetchAssignmentsForDateRange(now, now)); }, Shape::Raised,
         "Error fetching assignments for date range"},
        {"fetchPriorityConfigs", [&] { run(s.fetchPriorityConfigs()); }, Shape::Raised, ""},
        {"saveRuleOrder", [&] { run(s.saveRuleOrder({})); }, Shape::Raised, ""},
        {"markNotificationRead", [&] { run(s.markNotificationRead(u"n1"_s)); }, Shape::Raised, ""},
        {"markAllNotificationsRead", [&] { run(s.markAllNotificationsRead()); }, Shape::Raised, ""},
        {"markNotificationsReadForEmployee",
         [&] { run(s.markNotificationsReadForEmployee(u"e1"_s, NotificationType::sickRequest)); }, Shape::Raised, ""},
        {"verifyDataIntegrity",
         [&] {
             // The check does not throw when the store fails: the error text becomes the only
             // message in the report's organisation section.
             const QStringList org = run(s.verifyDataIntegrity()).messages(IntegrityReport::organizationSection());
             EXPECT_EQ(org, QStringList{u"Critical Error during verification: UNAVAILABLE: store down"_s});
         },
         Shape::Swallowed, ""},
        {"cleanupLegacyRootData", [&] { run(s.cleanupLegacyRootData()); }, Shape::Swallowed, ""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // Without this, a reason logged by one row would be counted against the next.
        m_logged.clear();
        std::string raised;
        std::string wrapped;
        // Two separate strings record which error type arrived, and both stay empty if nothing was
        // thrown. An exception of another type is not caught here and fails the test.
        try {
            r.op();
        } catch (const DocumentStoreError &e) {
            raised = e.what();
        } catch (const StoreOperationError &e) {
            wrapped = e.what();
        }
        const QString text = QString::fromUtf8(r.text);
        switch (r.shape) {
        case Shape::Raised:
            // If nothing was thrown, or the error came wrapped, raised is still empty and this
            // comparison fails.
            EXPECT_EQ(raised, cause);
            // Exactly one log entry is allowed when a reason is given, and none when the text is
            // empty.
            EXPECT_EQ(m_logged, text.isEmpty() ? QStringList() : QStringList{text});
            break;
        case Shape::Wrapped:
            // The prefix and the cause are joined, as in "Failed to update employee: UNAVAILABLE:
            // store down", so the original reason must survive the wrapping.
            EXPECT_EQ(wrapped, r.text + cause);
            // A wrapped error already names the operation, and nothing is logged in addition.
            EXPECT_TRUE(m_logged.isEmpty());
            break;
        case Shape::Swallowed:
            // Both texts are streamed out so that a failure shows which error escaped.
            EXPECT_TRUE(raised.empty() && wrapped.empty()) << raised << wrapped;
            EXPECT_EQ(m_logged, text.isEmpty() ? QStringList() : QStringList{text});
            break;
        }
    }
}

TEST_F(StoreConventionsTest, StreamsFollowChangesAndAnUnreadableSnapshotEndsThem)
{
    QObject owner;
    auto *clients = service().streamServiceUsers(&owner);
    auto *unread = service().streamUnreadNotifications(&owner);
    // The spy is connected before the unreadable document is written, so the failure signal cannot
    // slip by unseen.
    QSignalSpy unreadFailed(unread, &StoreStream::failed);
    // Once both streams have a value, the empty client list below is a real answer from the store
    // and not merely a stream that has yet to report.
    ASSERT_TRUE(testsupport::waitUntil([&] { return clients->hasValue() && unread->hasValue(); }, 10000));
    EXPECT_TRUE(clients->value().isEmpty());

    // The stream is already open, so the new client has to arrive as a change. Its model must
    // carry the id that addServiceUser returned.
    const QString id = run(service().addServiceUser(conventionsClient(u"own"_s)));
    ASSERT_TRUE(testsupport::waitUntil([&] { return clients->value().size() == 1; }, 10000));
    EXPECT_EQ(clients->value()[0].fields().id, id);

    // A notification whose "relatedRequestId" is not text cannot be read: the stream reports it once.
    run(m_store->setDocument(service().orgCollection(u"notifications"_s).child(u"bad"_s),
                             {{u"read"_s, DocValue(false)}, {u"relatedRequestId"_s, DocValue(5)}}));
    // The document is unread and so falls within the stream's query, and the number 5 makes its
    // conversion throw. That error must surface through the failed signal.
    ASSERT_TRUE(testsupport::waitUntil([&] { return unreadFailed.size() == 1; }, 10000));
    // The signal's first argument has to name the offending field, so that the bad record can be
    // traced.
    EXPECT_TRUE(unreadFailed[0][0].toString().contains(u"relatedRequestId"_s))
        << unreadFailed[0][0].toString().toStdString();
}

} // namespace TAVRIN_UNIT
} // namespace
