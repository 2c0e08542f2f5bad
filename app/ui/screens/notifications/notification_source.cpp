/*
 * Supplies notifications from the shared FirestoreService unless the holder has another source.
 * The adapter keeps no state and passes its calls straight on, while instance() goes through the
 * single holder.
 */
#include "app/ui/screens/notifications/notification_source.h"

#include "app/models/notification_model.h"
#include "app/services/firestore_service/firestore_service.h"

#include <qcoro/qcorotask.h>

namespace {

/// Reads the shared service at every call, so a replaced FirestoreService is followed.
class FirestoreNotificationSource final : public NotificationSource
{
public:
    StoreValueStream<QList<NotificationModel>> *streamNotifications(QObject *owner) override
    {
        return FirestoreService::instance().streamNotifications(owner);
    }
    QCoro::Task<void> markNotificationRead(QString id) override
    {
        // Not a coroutine: the service's own task is returned, and the id moves into it.
        return FirestoreService::instance().markNotificationRead(std::move(id));
    }
    QCoro::Task<void> markAllNotificationsRead() override
    {
        return FirestoreService::instance().markAllNotificationsRead();
    }
};

} // namespace

ServiceHolder<NotificationSource> &NotificationSource::holder()
{
    // Made on first use, so no order among static objects matters.
    static ServiceHolder<NotificationSource> h(AppServices::Tier::screens,
                                               [] { return std::make_unique<FirestoreNotificationSource>(); });
    return h;
}

NotificationSource &NotificationSource::instance()
{
    return holder().instance();
}
