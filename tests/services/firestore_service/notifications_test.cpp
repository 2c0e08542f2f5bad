// In-app notifications against the local back end: reading, streams and marking read in slices.
#include "tests/services/firestore_service/store_fixture.h"

#include "app/models/doc_value.h"
#include "app/models/notification_model.h"
#include "app/models/record_error.h"
#include "platform/cloud/document_query.h"
#include "platform/cloud/write_batch.h"
#include "tests/support/wait_until.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

using storetest::run;

/// Forwards to the REST store and records the size of every committed batch.
class CommitCountingStore final : public storetest::ForwardingStore
{
public:
    using ForwardingStore::ForwardingStore;
    // Notes the batch size before forwarding, so a commit that the inner store goes on to reject
    // is recorded too.
    QCoro::Task<void> commit(const WriteBatch &b, int t) override
    {
        commits.push_back(b.size());
        return m_inner.commit(b, t);
    }
    // Sizes stay in call order and are not cleared between steps, so a test that compares the
    // whole list must account for each commit the service has made since SetUp.
    std::vector<int> commits;
};

class NotificationsTest : public storetest::StoreFixture
{
protected:
    // Swaps the fixture's service for one that commits through the counting wrapper. Writes made
    // directly on m_store bypass the wrapper and leave the count alone, which is how the tests
    // seed data.
    void SetUp() override
    {
        // The base set-up comes first because the lines below dereference m_store, m_auth and
        // m_files.
        StoreFixture::SetUp();
        m_counting = std::make_unique<CommitCountingStore>(*m_store);
        m_service = std::make_unique<FirestoreService>(*m_counting, *m_auth, *m_files);
    }
    void TearDown() override
    {
        // Teardown goes from user to used: the service was built on the wrapper, and the wrapper
        // on *m_store, so each is dropped before the object it refers to.
        m_service.reset();
        m_counting.reset();
        StoreFixture::TearDown();
    }
    StorePath col() const { return m_service->orgCollection(u"notifications"_s); }
    std::unique_ptr<CommitCountingStore> m_counting;
};

TEST_F(NotificationsTest, RecordReadingTable)
{
    struct Case
    {
        const char *name;
        DocMap data;
        NotificationType type;
    };
    // The stored text must match exactly, letter case included: "Sick_Request" reads as other, not
    // as sickRequest. A missing or null type also falls back to other instead of throwing.
    const std::vector<Case> cases = {
        {"known", {{u"type"_s, DocValue(u"sick_request"_s)}}, NotificationType::sickRequest},
        {"other letter case", {{u"type"_s, DocValue(u"Sick_Request"_s)}}, NotificationType::other},
        {"missing", {}, NotificationType::other},
        {"null", {{u"type"_s, DocValue()}}, NotificationType::other},
        {"last", {{u"type"_s, DocValue(u"shift_no_show"_s)}}, NotificationType::shiftNoShow},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NotificationModel::fromMap(c.data, u"n"_s).type, c.type) << c.name;
    // An empty record is still readable: it counts as unread, gets a valid creation time and has
    // no employee.
    const NotificationModel bare = NotificationModel::fromMap({}, u"n1"_s);
    EXPECT_FALSE(bare.read);
    EXPECT_TRUE(bare.createdAt.isValid());
    EXPECT_EQ(bare.employeeId, std::nullopt);
    // The leniency covers absent fields, not wrong types. A number where text belongs, or text
    // where a date belongs, throws and is not replaced by a default.
    EXPECT_THROW(NotificationModel::fromMap({{u"relatedRequestId"_s, DocValue(5)}}, u"n"_s), RecordTypeError);
    EXPECT_THROW(NotificationModel::fromMap({{u"createdAt"_s, DocValue(u"2026"_s)}}, u"n"_s), RecordTypeError);
}

TEST_F(NotificationsTest, ThousandAndOneUnreadAreMarkedInSlicesOf500)
{
    run(service().markAllNotificationsRead());
    EXPECT_TRUE(m_counting->commits.empty()); // nothing to read, no batch

    // With 500 writes to a batch, from takes the values 0, 500 and 1000, and the last batch holds
    // the single document n1000.
    for (int from = 0; from < 1001; from += WriteBatch::maxWrites) {
        WriteBatch seed;
        for (int i = from; i < std::min(1001, from + WriteBatch::maxWrites); ++i)
            seed.set(col().child(u"n"_s + QString::number(i)), {{u"read"_s, DocValue(false)}});
        // Committed on m_store directly, so that the recorded list below holds the service's own
        // batches and not the seeding ones.
        run(m_store->commit(seed));
    }
    run(service().markAllNotificationsRead());
    EXPECT_EQ(m_counting->commits, (std::vector<int>{500, 500, 1}));
    // Batch sizes alone do not show what was written, so the store is queried again for anything
    // still unread.
    DocumentQuery unread(col());
    unread.where(u"read"_s, DocumentQuery::Op::Equal, DocValue(false));
    EXPECT_TRUE(run(m_store->runQuery(unread)).empty());
}

TEST_F(NotificationsTest, MarkForEmployeeTouchesOnlyThatEmployeeAndType)
{
    struct Row
    {
        const char *id;
        const char *employee;
        const char *type;
        bool expectRead;
    };
    // Each row after the first differs from the match in one field, so a filter that ignored
    // either the type or the employee would mark a row expected to stay unread.
    const std::vector<Row> rows = {
        {"match", "e1", "holiday_request", true},
        {"otherType", "e1", "sick_request", false},
        {"otherEmployee", "e2", "holiday_request", false},
    };
    for (const Row &r : rows)
        run(m_store->setDocument(col().child(QString::fromUtf8(r.id)),
                                 {{u"read"_s, DocValue(false)},
                                  {u"employeeId"_s, DocValue(QString::fromUtf8(r.employee))},
                                  {u"type"_s, DocValue(QString::fromUtf8(r.type))}}));
    QObject owner;
    auto *count = service().streamUnreadNotificationCount(&owner);
    // Waiting for all three first makes the later count of 2 a change seen by the live stream, not
    // a value it started with.
    ASSERT_TRUE(testsupport::waitUntil([&] { return count->hasValue() && count->value() == 3; }, 10000));

    run(service().markNotificationsReadForEmployee(u"e1"_s, NotificationType::holidayRequest));
    for (const Row &r : rows)
        EXPECT_EQ(run(m_store->getDocument(col().child(QString::fromUtf8(r.id)))).data.value(u"read"_s),
                  DocValue(r.expectRead))
            << r.id;
    // One of the three rows was marked, so the open stream has to drop from 3 to 2 without being
    // requested again.
    EXPECT_TRUE(testsupport::waitUntil([&] { return count->value() == 2; }, 10000));

    // An existing id is marked without an error, while an id that has no document throws the
    // store's own error.
    run(service().markNotificationRead(u"otherType"_s));
    EXPECT_THROW(run(service().markNotificationRead(u"gone"_s)), DocumentStoreError);
}

TEST_F(NotificationsTest, NewestStreamOrdersByCreationAndSkipsUndated)
{
    // Both dates derive from one clock reading, 60 seconds apart, so the expected order does not
    // depend on how quickly the writes follow each other.
    const QDateTime base = QDateTime::currentDateTimeUtc();
    run(m_store->setDocument(col().child(u"old"_s),
                             {{u"createdAt"_s, DocValue(base.addSecs(-60))}, {u"read"_s, DocValue(true)}}));
    run(m_store->setDocument(col().child(u"new"_s), {{u"createdAt"_s, DocValue(base)}, {u"read"_s, DocValue(false)}}));
    run(m_store->setDocument(col().child(u"undated"_s), {{u"read"_s, DocValue(false)}}));
    QObject owner;
    auto *newest = service().streamNotifications(&owner);
    auto *unread = service().streamUnreadNotifications(&owner);
    ASSERT_TRUE(testsupport::waitUntil([&] { return newest->hasValue() && unread->hasValue(); }, 10000));
    // Three documents are stored, but the one without createdAt does not appear in the stream
    // ordered by creation.
    ASSERT_EQ(newest->value().size(), 2);
    EXPECT_EQ(newest->value()[0].id, u"new"_s);
    EXPECT_EQ(newest->value()[1].id, u"old"_s);
    // The unread stream does include the undated document: "new" and "undated" make 2, and "old"
    // is left out because it is read.
    EXPECT_EQ(unread->value().size(), 2);
}

} // namespace TAVRIN_UNIT
} // namespace
