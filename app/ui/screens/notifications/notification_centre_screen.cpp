/*
 * Joins a live list of notifications to a list view and turns a chosen row into navigation. The
 * constructor builds the view, wraps it in the load widget and ends with subscribe(), which Retry
 * runs again. Values go to the model, whose row signals switch the mark-all action. A click or
 * Return passes through onRowChosen(), which waits one event-loop turn before openNotification()
 * marks the row read and calls the navigation callback. That callback may destroy the screen, so
 * the order of its last steps matters.
 */
#include "app/ui/screens/notifications/notification_centre_screen.h"

#include "app/models/notification_model.h"
#include "app/services/live/live_sources.h"
#include "app/services/logger_service.h"
#include "app/ui/screens/notifications/notification_kind.h"
#include "app/ui/screens/notifications/notification_list_model.h"
#include "app/ui/screens/notifications/notification_source.h"
#include "app/ui/screens/notifications/notification_tile_delegate.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/snack_bar.h"

#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QListView>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

/// Opens the focused row on Return or Enter, as a press does.
class NotificationKeyOpener final : public QObject
{
public:
    // The list is also the parent, so the filter is deleted with it and the bare m_list pointer
    // needs no guard.
    NotificationKeyOpener(QListView *list, std::function<void(const QModelIndex &)> open)
        : QObject(list)
        , m_list(list)
        , m_open(std::move(open))
    {
        list->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Return and Enter are swallowed only when a row is current; other keys reach the base
        // class, which lets them through, so the arrow keys still move in the list.
        if (watched == m_list && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_list->currentIndex().isValid()) {
                m_open(m_list->currentIndex());
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QListView *m_list;
    std::function<void(const QModelIndex &)> m_open;
};

/// Marks one read where the user sees it (not a coroutine itself, so no closure lives in a frame).
QCoro::Task<bool> notificationMarkReadVisibly(QWidget *context, NotificationSource &source, const QString &id)
{
    // The id is copied into the closure, but the source is held by reference and must outlive the
    // task.
    return ScreenAction::run(
        context, [&source, id]() { return source.markNotificationRead(id); },
        ScreenAction::covered(context, u"mark this notification as read"_s));
}

/// Marking every notification read, as a task for ScreenAction::run (made outside the coroutine).
std::function<QCoro::Task<void>()> notificationMarkAllRead(NotificationSource &source)
{
    return [&source] { return source.markAllNotificationsRead(); };
}

} // namespace

// The source is kept as a reference, so one passed in must outlive the screen; null picks the
// shared one.
NotificationCentreScreen::NotificationCentreScreen(Navigate onNavigate, QWidget *parent, NotificationSource *source)
    : ShellScreen(parent)
    , m_onNavigate(std::move(onNavigate))
    , m_source(source ? *source : NotificationSource::instance())
    , m_markAll(new QAction(u"Mark all read"_s, this))
    , m_list(new QListView())
    , m_model(new NotificationListModel(this))
{
    setObjectName(u"notificationCentreScreen"_s);
    m_markAll->setObjectName(u"markAllRead"_s);
    connect(m_markAll, &QAction::triggered, this, [this] { markAllRead(); });
    setScreenTitle(u"Notifications"_s);
    setScreenActions({m_markAll});

    m_list->setObjectName(u"notificationsList"_s);
    m_list->setProperty("role", u"tiles"_s);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new NotificationTileDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    // Rows are opened, not selected. The current index still moves with the keys, and that is what
    // NotificationKeyOpener reads.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // A tile's height depends on the width its text wraps in, so a resize must lay the rows out
    // again, and the sizes cannot be taken as uniform.
    m_list->setResizeMode(QListView::Adjust);
    m_list->setUniformItemSizes(false);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setMouseTracking(true);
    m_list->viewport()->setCursor(Qt::PointingHandCursor);
    m_list->setAccessibleName(u"Notifications"_s);
    // Opening a row may replace this screen: never do it inside the list's own event handler.
    connect(m_list, &QListView::clicked, this, &NotificationCentreScreen::onRowChosen);
    new NotificationKeyOpener(m_list, [this](const QModelIndex &index) { onRowChosen(index); });

    // A list that cannot be read is not known, never "none".
    m_load = new ScreenLoad(m_list,
                            {.emptyIcon = u"notifications"_s,
                             .emptyTitle = u"No notifications yet."_s,
                             .errorTitle = u"Your notifications could not be loaded."_s,
                             .errorMessage = u"This is not the same as having none \u2014 there may be unread "
                                             "requests waiting. Reopen this screen to try again."_s},
                            this);
    m_load->setRetry([this] { subscribe(); });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &NotificationCentreScreen::updateMarkAll);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &NotificationCentreScreen::updateMarkAll);
    // The model is empty and has sent no row signal yet, so the action is set once by hand: no
    // rows, disabled.
    updateMarkAll();
    bodyLayout()->addWidget(m_load, 1);
    // Comes last because it uses both m_model and m_load.
    subscribe();
}

NotificationCentreScreen::~NotificationCentreScreen() = default;

void NotificationCentreScreen::registerForNotifications()
{
    ScreenRegistry::registerScreen(AppScreen::notifications,
                                   [](const ScreenContext &context, QWidget *parent) -> QWidget * {
                                       // No source is passed, so the registered screen reads the
                                       // shared one.
                                       return new NotificationCentreScreen(context.dashboardNavigate, parent);
                                   });
}

void NotificationCentreScreen::subscribe()
{
    // The old live value goes first, and its connections with it, so it cannot write to the model
    // beside the new one. On the first run the pointer is null and the delete does nothing.
    delete m_live.data();
    // Starting the stream throws when no organisation is signed in. The result is then tested
    // below instead of the exception leaving the constructor or the retry.
    const Partial<LiveValue<QList<NotificationModel>> *> followed = attemptNow<LiveValue<QList<NotificationModel>> *>(
        [this] { return liveFromStore(m_source.streamNotifications(this), this); },
        u"Could not load the notifications"_s);
    if (!followed) {
        m_model->setNotifications({});
        // There is no live value to follow here, so a load is begun just to be failed.
        m_load->fail(m_load->begin(), {});
        return;
    }
    LiveValue<QList<NotificationModel>> *live = *followed.get();
    m_live = live;
    connect(live, &LiveValueSignals::failed, this, [this](const QString &error) {
        LoggerService::error(u"Could not load the notifications"_s, error);
        // Emptying the model removes its rows, and that signal disables "Mark all read" as well.
        m_model->setNotifications({});
    });
    m_load->follow<QList<NotificationModel>>(live, [this](const QList<NotificationModel> &notifications) {
        m_model->setNotifications(notifications);
        // False for an empty list, true from one row up, so "none" stays apart from a list with
        // content.
        return !notifications.isEmpty();
    });
}

void NotificationCentreScreen::updateMarkAll()
{
    // Rows count whether read or not: the source also marks unread notifications beyond those
    // listed, so a list of read rows still offers the action.
    m_markAll->setEnabled(m_model->rowCount() > 0);
}

NotificationCentreScreen::State NotificationCentreScreen::state() const
{
    switch (m_load->state()) {
    case ScreenLoad::State::failed:
        return State::failed;
    case ScreenLoad::State::empty:
        return State::empty;
    case ScreenLoad::State::content:
        return State::list;
    case ScreenLoad::State::loading:
        break;
    }
    return State::loading;
}

void NotificationCentreScreen::onRowChosen(const QModelIndex &index)
{
    // The row number means something only in this model, so an index from another one is refused
    // before at() uses it.
    if (!index.isValid() || index.model() != m_model)
        return;
    // Copied now, since a new live value may move or remove the row before the timer fires.
    const NotificationModel notification = m_model->at(index.row());
    // Zero delay means after the current event handler has returned. With the screen as context,
    // the call is dropped if the screen is destroyed first.
    QTimer::singleShot(0, this, [this, notification] { openNotification(notification); });
}

QCoro::Task<void> NotificationCentreScreen::openNotification(NotificationModel notification)
{
    // The screen can be destroyed while the coroutine waits; after the await, members are reached
    // through this pointer only once it has been tested.
    QPointer<NotificationCentreScreen> self(this);
    if (!notification.read) {
        // A failure is logged and reported there; the navigation follows either way.
        co_await notificationMarkReadVisibly(this, m_source, notification.id);
    }
    if (!self || !self->m_onNavigate)
        co_return;
    // The callback may replace this screen; nothing of it is touched afterwards.
    const Navigate navigate = self->m_onNavigate;
    // The local copy keeps the callable alive even if the call destroys the screen and
    // m_onNavigate with it. A sick request, for example, leads to the holidays screen.
    navigate(
        DashboardNavigation{notificationKind(notification.type).destination, std::nullopt, std::nullopt, std::nullopt});
}

QCoro::Task<void> NotificationCentreScreen::markAllRead()
{
    co_await ScreenAction::run(
        this, notificationMarkAllRead(m_source),
        {.logText = u"Could not mark all notifications read"_s, .messagePrefix = u"Failed to mark all as read: "_s});
}
