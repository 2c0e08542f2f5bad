// Where the notification centre gets the organisation's in-app notifications:
// the notifications part of the shared document store service, replaceable by tests.
#pragma once

#include "app/base/service_holder.h"
#include "app/services/firestore_service/firestore_service_base.h"

#include <QList>
#include <QString>

namespace QCoro {
template<typename T>
class Task;
}
class NotificationModel;

class NotificationSource
{
public:
    virtual ~NotificationSource() = default;

    /// The 200 newest notifications, newest first; a child of `owner`. Throws when no organisation is
    /// signed in.
    virtual StoreValueStream<QList<NotificationModel>> *streamNotifications(QObject *owner) = 0;
    virtual QCoro::Task<void> markNotificationRead(QString id) = 0;
    /// Every unread one, not only those listed.
    virtual QCoro::Task<void> markAllNotificationsRead() = 0;

    /// The process-wide source: FirestoreService::instance() unless a test installed another.
    static NotificationSource &instance();
    static ServiceHolder<NotificationSource> &holder();
};
