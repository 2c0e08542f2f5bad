// The notification centre's rows: the live list's notifications in its order, one row each, updated by
// id (a new notification is one inserted row, one read elsewhere one changed row).
#pragma once

#include "app/models/notification_model.h"
#include "app/ui/widgets/record_table_model.h"

class NotificationListModel final : public RecordTableModel<NotificationModel>
{
public:
    /// Roles the tile delegate paints from (the title is the display text).
    enum Role { BodyRole = RecordTableRoles::firstCustomRole, ReadRole, TypeRole, CreatedAtRole };
    static constexpr int IdRole = RecordTableRoles::idRole;

    explicit NotificationListModel(QObject *parent = nullptr);

    /// Takes a new value of the live list (see RecordTableModel::setRecords).
    void setNotifications(const QList<NotificationModel> &notifications) { setRecords(notifications); }
    const QList<NotificationModel> &notifications() const { return records(); }
};
