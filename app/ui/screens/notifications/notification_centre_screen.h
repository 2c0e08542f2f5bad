// The notifications destination: the organisation's in-app notifications, newest first, live; a tap
// marks one read and opens the screen where it is dealt with; "Mark all read" marks every unread one.
#pragma once

#include "app/services/firestore_service/firestore_service_base.h"
#include "app/ui/layout/screen_registry.h"
#include "app/ui/layout/shell_screen.h"

#include <QPointer>

#include <functional>

namespace QCoro {
template<typename T>
class Task;
}
template<typename T>
class LiveValue;
class NotificationListModel;
class NotificationModel;
class NotificationSource;
class QAction;
class QListView;
class ScreenLoad;

class NotificationCentreScreen final : public ShellScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotificationCentreScreen)

public:
    using Navigate = std::function<void(const DashboardNavigation &)>;

    /// `onNavigate` is the main layout's dashboard-navigate callback. A null source is the shared one.
    explicit NotificationCentreScreen(Navigate onNavigate, QWidget *parent = nullptr,
                                      NotificationSource *source = nullptr);
    ~NotificationCentreScreen() override;

    /// Builds this screen for the main layout's `notifications` destination (start-up wiring).
    static void registerForNotifications();

    enum class State { loading, failed, empty, list };
    State state() const;
    QListView *list() const { return m_list; }
    NotificationListModel *model() const { return m_model; }
    QAction *markAllReadAction() const { return m_markAll; }

    /// What a tap on the row does: marks it read when unread (a failure is logged and reported, and
    /// the navigation still follows), then opens the kind's destination while the screen exists.
    QCoro::Task<void> openNotification(NotificationModel notification);
    /// Marks every unread notification read; a failure shows "Failed to mark all as read: " and the error.
    QCoro::Task<void> markAllRead();

private:
    /// Follows a fresh live list (the first time, and on Retry); the previous one stops.
    void subscribe();
    void onRowChosen(const QModelIndex &index);
    /// "Mark all read" is offered only while notifications are listed (the model is emptied on a failure).
    void updateMarkAll();

    Navigate m_onNavigate;
    NotificationSource &m_source;
    QAction *m_markAll;
    QListView *m_list;
    NotificationListModel *m_model;
    ScreenLoad *m_load;
    QPointer<LiveValue<QList<NotificationModel>>> m_live; ///< a child of the screen
};
