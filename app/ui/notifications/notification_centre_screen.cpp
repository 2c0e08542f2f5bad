/*
 * Shows the user's notifications from a live stream on one of four stacked pages: waiting, failed,
 * empty or the list of tiles. The constructor builds the pages, colours them and subscribes last.
 * From then on a stream value goes into the model, whose row count picks the page, while a failure
 * empties the model and shows the error page. Choosing a tile by press or key marks it read at the
 * source, then hands its destination to the navigate callback. The page on show doubles as the
 * screen's state, which state() reads back.
 */
#include "app/ui/notifications/notification_centre_screen.h"

#include "app/models/notification_model.h"
#include "app/services/logger_service.h"
#include "app/services/theme_service.h"
#include "app/ui/layout/shell_theme.h"
#include "app/ui/notifications/notification_kind.h"
#include "app/ui/notifications/notification_list_model.h"
#include "app/ui/notifications/notification_source.h"
#include "app/ui/notifications/notification_tile_delegate.h"
#include "app/ui/widgets/busy_spinner.h"
#include "app/ui/widgets/run_visible_async.h"
#include "app/ui/widgets/shell_icons.h"
#include "app/ui/widgets/snack_bar.h"

#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

/// Opens the focused row on Return or Enter, as a press does.
class NotificationKeyOpener final : public QObject
{
public:
    // The list is the parent, so the filter is deleted with it. Whatever `open` captures must live
    // as long as the list does.
    NotificationKeyOpener(QListView *list, std::function<void(const QModelIndex &)> open)
        : QObject(list), m_list(list), m_open(std::move(open))
    {
        list->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_list && event->type() == QEvent::KeyPress) {
            // Return is the main key and Enter the one on the keypad; Qt reports them as different
            // keys. With no current row the press falls through to the list.
            const int key = static_cast<QKeyEvent *>(event)->key();
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_list->currentIndex().isValid()) {
                m_open(m_list->currentIndex());
                // True ends the event here, so the list does not also act on the same press.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QListView *m_list;
    std::function<void(const QModelIndex &)> m_open;
};

// Makes an empty page and hands back in `column` the layout the caller fills. The stretches of 1
// above and 2 below share out the spare height: with 300 pixels left over, 100 go above the column
// and 200 below, so it sits a little over the middle. The caller still has to add the page to the
// stack.
QWidget *notificationCentredPage(QWidget *parent, QVBoxLayout *&column)
{
    auto *page = new QWidget(parent);
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(32, 32, 32, 32);
    outer->addStretch(1);
    column = new QVBoxLayout();
    column->setSpacing(8);
    outer->addLayout(column);
    outer->addStretch(2);
    return page;
}

/// Marks one read where the user sees it (not a coroutine itself, so no closure lives in a frame).
QCoro::Task<bool> notificationMarkReadVisibly(QWidget *context, NotificationSource &source, const QString &id)
{
    // `id` is copied into the closure but `source` is held by reference, so the source must
    // outlive the call even when the screen does not.
    return runVisibleAsync(
        context, [&source, id]() { return source.markNotificationRead(id); }, u"mark this notification as read"_s);
}

} // namespace

// Without a `source` the shared instance is used. One passed in is kept by reference, not owned,
// and must outlive the screen.
NotificationCentreScreen::NotificationCentreScreen(Navigate onNavigate, QWidget *parent, NotificationSource *source)
    : ShellScreen(parent)
    , m_onNavigate(std::move(onNavigate))
    , m_source(source ? *source : NotificationSource::instance())
    , m_markAll(new QAction(u"Mark all read"_s, this))
    , m_pages(new QStackedWidget(this))
    , m_model(new NotificationListModel(this))
{
    setObjectName(u"notificationCentreScreen"_s);
    m_markAll->setObjectName(u"markAllRead"_s);
    connect(m_markAll, &QAction::triggered, this, [this] { markAllRead(); });
    setScreenTitle(u"Notifications"_s);
    setScreenActions({m_markAll});

    // 1. Waiting for the first value.
    QVBoxLayout *column = nullptr;
    // `column` is set anew by each call, so a page's widgets must be added before the next page is
    // made.
    m_loadingPage = notificationCentredPage(m_pages, column);
    auto *spinner = new BusySpinner(m_loadingPage, 32);
    spinner->setObjectName(u"notificationsLoading"_s);
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    m_pages->addWidget(m_loadingPage);

    // 2. The list could not be read: not known, never "none".
    m_errorPage = notificationCentredPage(m_pages, column);
    m_errorPage->setObjectName(u"notificationsError"_s);
    m_errorIcon = new QLabel(m_errorPage);
    m_errorIcon->setAlignment(Qt::AlignCenter);
    column->addWidget(m_errorIcon);
    m_errorTitle = new QLabel(u"Your notifications could not be loaded."_s, m_errorPage);
    m_errorTitle->setObjectName(u"notificationsErrorTitle"_s);
    m_errorTitle->setAlignment(Qt::AlignCenter);
    m_errorTitle->setWordWrap(true);
    column->addWidget(m_errorTitle);
    m_errorDetail = new QLabel(u"This is not the same as having none \u2014 there may be unread requests waiting. "
                               "Reopen this screen to try again."_s,
                               m_errorPage);
    m_errorDetail->setObjectName(u"notificationsErrorDetail"_s);
    m_errorDetail->setAlignment(Qt::AlignCenter);
    m_errorDetail->setWordWrap(true);
    column->addWidget(m_errorDetail);
    m_pages->addWidget(m_errorPage);

    // 3. Nothing to show.
    m_emptyPage = notificationCentredPage(m_pages, column);
    m_emptyIcon = new QLabel(m_emptyPage);
    m_emptyIcon->setAlignment(Qt::AlignCenter);
    column->addWidget(m_emptyIcon);
    m_emptyLabel = new QLabel(u"No notifications yet."_s, m_emptyPage);
    m_emptyLabel->setObjectName(u"notificationsEmpty"_s);
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    column->addWidget(m_emptyLabel);
    m_pages->addWidget(m_emptyPage);

    // 4. The tiles.
    m_list = new QListView(m_pages);
    m_list->setObjectName(u"notificationsList"_s);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new NotificationTileDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    // Tiles are opened, not selected. The current index still moves with the arrow keys, and that
    // is what the key opener reads.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // Lays the tiles out again when the list is resized, and the next line lets their heights
    // differ, so a tile's size is not taken from the first one.
    m_list->setResizeMode(QListView::Adjust);
    m_list->setUniformItemSizes(false);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setMouseTracking(true);
    m_list->viewport()->setCursor(Qt::PointingHandCursor);
    m_list->setAccessibleName(u"Notifications"_s);
    // Opening a row may replace this screen: never do it inside the list's own event handler.
    connect(m_list, &QListView::clicked, this, &NotificationCentreScreen::onRowChosen);
    // Not kept in a member: the list owns it.
    new NotificationKeyOpener(m_list, [this](const QModelIndex &index) { onRowChosen(index); });
    m_pages->addWidget(m_list);

    bodyLayout()->addWidget(m_pages, 1);
    connect(&ThemeService::instance(), &ThemeService::changed, this, &NotificationCentreScreen::refreshTheme);
    refreshTheme();
    // Last, because a stream that already holds a value fills the model and switches the page
    // before this call returns; the pages, the list and the model must all exist by then.
    subscribe();
}

NotificationCentreScreen::~NotificationCentreScreen() = default;

// Gives the registry a factory, so no screen is built until one is asked for. The factory names no
// source and leaves that argument at its default.
void NotificationCentreScreen::registerForNotifications()
{
    ScreenRegistry::registerScreen(AppScreen::notifications, [](const ScreenContext &context, QWidget *parent) -> QWidget * {
        return new NotificationCentreScreen(context.dashboardNavigate, parent);
    });
}

void NotificationCentreScreen::subscribe()
{
    m_pages->setCurrentWidget(m_loadingPage);
    try {
        // A throw here is turned into the error page, so it never leaves the constructor that
        // called subscribe().
        m_stream = m_source.streamNotifications(this);
    } catch (...) {
        LoggerService::error(u"Could not load the notifications"_s, std::current_exception());
        showLoadFailure();
        return;
    }
    connect(m_stream, &StoreStream::changed, this, &NotificationCentreScreen::onListChanged);
    connect(m_stream, &StoreStream::failed, this, [this](const QString &error) {
        LoggerService::error(u"Could not load the notifications"_s, error);
        showLoadFailure();
    });
    // A value that arrived before the connections above were made sends no further signal, so it
    // is picked up by hand. Without this the loading page would stay until the next change.
    if (m_stream->hasValue())
        onListChanged();
}

void NotificationCentreScreen::showLoadFailure()
{
    // Old rows are dropped so the model holds nothing while the list is unknown. The stream stays
    // connected, so a later value brings the list back through onListChanged().
    m_model->setNotifications({});
    m_pages->setCurrentWidget(m_errorPage);
}

// The model takes the value first, because the choice between the empty page and the list rests on
// its new row count.
void NotificationCentreScreen::onListChanged()
{
    m_model->setNotifications(m_stream->value());
    m_pages->setCurrentWidget(m_model->rowCount() == 0 ? m_emptyPage : static_cast<QWidget *>(m_list));
}

// Worked out from the page on show, so it cannot disagree with what the user sees. Anything that
// is not one of the other three pages counts as loading.
NotificationCentreScreen::State NotificationCentreScreen::state() const
{
    QWidget *page = m_pages->currentWidget();
    if (page == m_errorPage)
        return State::failed;
    if (page == m_emptyPage)
        return State::empty;
    if (page == m_list)
        return State::list;
    return State::loading;
}

void NotificationCentreScreen::onRowChosen(const QModelIndex &index)
{
    if (!index.isValid() || index.model() != m_model)
        return;
    // Copied out of the model: a new stream value may reset the rows before the timer fires, and
    // the index would then point at another notification or none.
    const NotificationModel notification = m_model->at(index.row());
    // Runs from the event loop, after the list's handler has returned. With `this` as context the
    // call is dropped if the screen is destroyed first.
    QTimer::singleShot(0, this, [this, notification] { openNotification(notification); });
}

// Takes the notification by value, so the coroutine's frame keeps its own copy across the wait.
// One already read skips the marking and goes straight on to the navigation.
QCoro::Task<void> NotificationCentreScreen::openNotification(NotificationModel notification)
{
    QPointer<NotificationCentreScreen> self(this);
    if (!notification.read) {
        // A failure is logged and reported there; the navigation follows either way.
        co_await notificationMarkReadVisibly(this, m_source, notification.id);
    }
    // The screen may have been closed during the wait, so `self` is tested before any member is
    // read. With no callback set, the marking is all that happens.
    if (!self || !self->m_onNavigate)
        co_return;
    // The callback may replace this screen; nothing of it is touched afterwards.
    const Navigate navigate = self->m_onNavigate;
    navigate(DashboardNavigation{notificationKind(notification.type).destination, std::nullopt, std::nullopt, std::nullopt});
}

// Does not touch the model: the rows turn read when the stream delivers the changed list. A
// failure is shown in a snack bar if the screen is still there.
QCoro::Task<void> NotificationCentreScreen::markAllRead()
{
    QPointer<NotificationCentreScreen> self(this);
    try {
        co_await m_source.markAllNotificationsRead();
    } catch (...) {
        const QString error = LoggerService::describe(std::current_exception());
        if (self)
            SnackBar::show(self, u"Failed to mark all as read: "_s + error, SnackBar::Kind::error);
    }
}

// Runs once from the constructor and again on each theme change. Icons and style sheets have their
// colours baked in, so they are made afresh here rather than following the palette.
void NotificationCentreScreen::refreshTheme()
{
    const ShellColors c = ShellTheme::current();
    m_errorIcon->setPixmap(ShellIcons::pixmap(u"error"_s, c.error, 48, devicePixelRatioF()));
    m_errorTitle->setStyleSheet(u"font-weight: 700; font-size: 11pt; color: %1;"_s.arg(c.text.name()));
    m_errorDetail->setStyleSheet(u"color: %1;"_s.arg(c.subdued.name()));
    m_emptyLabel->setStyleSheet(u"color: %1;"_s.arg(c.subdued.name()));
    QColor faint = c.subdued;
    faint.setAlphaF(0.6f);
    m_emptyIcon->setPixmap(ShellIcons::pixmap(u"notifications"_s, faint, 48, devicePixelRatioF()));
    // The selector matches the object name given to the list in the constructor; renaming one
    // without the other loses the background.
    m_list->setStyleSheet(u"QListView#notificationsList { background: %1; border: none; }"
                          "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }"
                          "QScrollBar::handle:vertical { background: %2; border-radius: 3px; min-height: 32px; }"
                          "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                          "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"_s
                              .arg(c.surface.name(), c.outlineStrong.name()));
    setStyleSheet(u"QWidget#screenTitleBar QToolButton { color: %1; font-weight: 600; padding: 6px 10px; }"_s.arg(c.primary.name()));
    // The tiles are painted by the delegate, so the viewport is asked to draw them again in the
    // new colours.
    m_list->viewport()->update();
}
