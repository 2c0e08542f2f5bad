// In-app notifications: live lists and counts, and marking them read.
#pragma once

#include "app/services/firestore_service/firestore_service_base.h"

#include <QList>

namespace QCoro {
template<typename T>
class Task;
}
class NotificationModel;
enum class NotificationType;

class NotificationsMixin : public virtual FirestoreServiceBase
{
public:
    /// The 200 newest by "createdAt", read and unread.
    StoreValueStream<QList<NotificationModel>> *streamNotifications(QObject *owner);
    StoreValueStream<QList<NotificationModel>> *streamUnreadNotifications(QObject *owner);
    StoreValueStream<int> *streamUnreadNotificationCount(QObject *owner);
    QCoro::Task<void> markNotificationRead(QString id);
    /// Reads the unread ones once and marks them read in committed slices of at most 500.
    QCoro::Task<void> markAllNotificationsRead();
    /// The same, for the unread notifications of exactly this employee and type.
    QCoro::Task<void> markNotificationsReadForEmployee(QString employeeId, NotificationType type);

private:
    /// Marks read the unread notifications `keep` accepts (all when empty), 500 per committed batch.
    QCoro::Task<void> markNotificationsReadWhere(std::function<bool(const DocumentSnapshot &)> keep);
};
