// The notification centre's rows: the live list's notifications in its order, one row each.
#pragma once

#include "app/models/notification_model.h"

#include <QAbstractListModel>
#include <QList>

class NotificationListModel final : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotificationListModel)

public:
    enum Role { BodyRole = Qt::UserRole + 1, ReadRole, TypeRole, CreatedAtRole, IdRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    /// Takes a new value of the live list: rows whose notification changed are updated in place when
    /// the same notifications stand in the same order, otherwise the model is reset.
    void setNotifications(const QList<NotificationModel> &notifications);
    const QList<NotificationModel> &notifications() const { return m_rows; }
    /// The notification of `row`; `row` must be valid.
    const NotificationModel &at(int row) const { return m_rows.at(row); }

private:
    QList<NotificationModel> m_rows;
};
