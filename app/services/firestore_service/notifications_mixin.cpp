/*
 * Streams notifications and marks them read. The three streams each pair a query with a mapping
 * that runs again on every snapshot. The two bulk operations share markNotificationsReadWhere,
 * which reads the unread documents, filters them and commits the changes in slices.
 */
#include "app/services/firestore_service/notifications_mixin.h"

#include "app/models/doc_value.h"
#include "app/models/notification_model.h"
#include "platform/cloud/document_query.h"
#include "platform/cloud/document_store.h"
#include "platform/cloud/write_batch.h"

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

QList<NotificationModel> notificationsFromDocs(const std::vector<DocumentSnapshot> &docs)
{
    QList<NotificationModel> out;
    for (const DocumentSnapshot &d : docs)
        out.append(NotificationModel::fromSnapshot(d.data, d.path.toString()));
    return out;
}

} // namespace

namespace {

// Shared by the unread streams and the bulk marking, so that they agree on what counts as unread.
DocumentQuery notificationsUnread(const StorePath &col)
{
    DocumentQuery q(col);
    q.where(u"read"_s, DocumentQuery::Op::Equal, DocValue(false));
    return q;
}

} // namespace

StoreValueStream<QList<NotificationModel>> *NotificationsMixin::streamNotifications(QObject *owner)
{
    DocumentQuery q(orgCollection(u"notifications"_s));
    q.orderBy(u"createdAt"_s, true).limit(200);
    auto *stream = new StoreValueStream<QList<NotificationModel>>(owner);
    stream->followQuery(store().watchQuery(q, stream), notificationsFromDocs);
    return stream;
}

StoreValueStream<QList<NotificationModel>> *NotificationsMixin::streamUnreadNotifications(QObject *owner)
{
    const DocumentQuery q = notificationsUnread(orgCollection(u"notifications"_s));
    auto *stream = new StoreValueStream<QList<NotificationModel>>(owner);
    stream->followQuery(store().watchQuery(q, stream), notificationsFromDocs);
    return stream;
}

StoreValueStream<int> *NotificationsMixin::streamUnreadNotificationCount(QObject *owner)
{
    const DocumentQuery q = notificationsUnread(orgCollection(u"notifications"_s));
    auto *stream = new StoreValueStream<int>(owner);
    // Counts the whole unread result, which has no limit here, so the number can exceed the 200
    // entries of streamNotifications.
    stream->followQuery(store().watchQuery(q, stream),
                        [](const std::vector<DocumentSnapshot> &docs) { return int(docs.size()); });
    return stream;
}

QCoro::Task<void> NotificationsMixin::markNotificationRead(QString id)
{
    const DocMap fields{{u"read"_s, DocValue(true)}};
    co_await store().updateDocument(orgCollection(u"notifications"_s).child(id), fields);
}

QCoro::Task<void> NotificationsMixin::markAllNotificationsRead()
{
    // An empty function means no filter.
    return markNotificationsReadWhere({});
}

QCoro::Task<void> NotificationsMixin::markNotificationsReadForEmployee(QString employeeId, NotificationType type)
{
    // Captured by value because the filter runs after the query has been awaited, when this method
    // may have returned and its parameters are gone.
    return markNotificationsReadWhere([employeeId, type](const DocumentSnapshot &d) {
        const NotificationModel n = NotificationModel::fromSnapshot(d.data, d.path.toString());
        return n.employeeId == employeeId && n.type == type;
    });
}

QCoro::Task<void> NotificationsMixin::markNotificationsReadWhere(std::function<bool(const DocumentSnapshot &)> keep)
{
    // Read once, so a notification that arrives later stays unread.
    const auto docs = co_await store().runQuery(notificationsUnread(orgCollection(u"notifications"_s)));
    std::vector<StorePath> paths;
    for (const DocumentSnapshot &d : docs)
        if (!keep || keep(d))
            paths.push_back(d.path);
    const DocMap fields{{u"read"_s, DocValue(true)}};
    // With maxWrites at 500, 1100 paths go out as 0-499, 500-999 and 1000-1099. Each slice commits
    // on its own: if the second fails, the first stays read and the error reaches the caller, and
    // a repeat call finds just the ones still unread. No paths means no commit.
    for (std::size_t from = 0; from < paths.size(); from += WriteBatch::maxWrites) {
        WriteBatch batch;
        for (std::size_t i = from; i < paths.size() && i < from + WriteBatch::maxWrites; ++i)
            batch.update(paths[i], fields);
        co_await store().commit(batch);
    }
}
