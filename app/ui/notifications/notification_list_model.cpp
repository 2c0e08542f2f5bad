/*
 * Holds a copy of the notifications and serves it to views by role. A new list with the same ids
 * in the same order is merged row by row, so a view keeps its scroll position and current row;
 * anything else resets the model.
 */
#include "app/ui/notifications/notification_list_model.h"

#include <QDateTime>

namespace {

// Leaves out the id, which the caller has already matched.
bool notificationSameShown(const NotificationModel &a, const NotificationModel &b)
{
    return a.type == b.type && a.title == b.title && a.body == b.body && a.read == b.read && a.createdAt == b.createdAt;
}

} // namespace

// A flat list: a valid parent is a row, and rows have no children.
int NotificationListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant NotificationListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const NotificationModel &n = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return n.title;
    case BodyRole: return n.body;
    case ReadRole: return n.read;
    case TypeRole: return static_cast<int>(n.type);
    case CreatedAtRole: return n.createdAt;
    case IdRole: return n.id;
    default: return {};
    }
}

void NotificationListModel::setNotifications(const QList<NotificationModel> &notifications)
{
    bool sameRows = notifications.size() == m_rows.size();
    for (qsizetype i = 0; sameRows && i < m_rows.size(); ++i)
        sameRows = notifications.at(i).id == m_rows.at(i).id;
    if (!sameRows) {
        beginResetModel();
        m_rows = notifications;
        endResetModel();
        return;
    }
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const bool same = notificationSameShown(m_rows.at(i), notifications.at(i));
        // Stored even when it looks the same, so fields not compared above stay current too.
        m_rows[i] = notifications.at(i);
        if (same)
            continue;
        const QModelIndex changed = index(int(i));
        Q_EMIT dataChanged(changed, changed);
    }
}
