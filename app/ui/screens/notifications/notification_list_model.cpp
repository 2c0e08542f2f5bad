/*
 * Tells the record table how to read a notification: the id identifies a row, the one column gives
 * the title and the creation time, and the extra roles carry what the tile delegate paints.
 */
#include "app/ui/screens/notifications/notification_list_model.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

NotificationListModel::NotificationListModel(QObject *parent)
    : RecordTableModel<NotificationModel>(
        [](const NotificationModel &n) { return n.id; },
        {{u"Notification"_s, [](const NotificationModel &n) { return QVariant(n.title); },
          [](const NotificationModel &n) { return QVariant(n.createdAt); }}},
        parent)
{
    setRoleData(BodyRole, [](const NotificationModel &n) { return QVariant(n.body); });
    setRoleData(ReadRole, [](const NotificationModel &n) { return QVariant(n.read); });
    // Travels as an int; the delegate casts it back.
    setRoleData(TypeRole, [](const NotificationModel &n) { return QVariant(static_cast<int>(n.type)); });
    setRoleData(CreatedAtRole, [](const NotificationModel &n) { return QVariant(n.createdAt); });
}
