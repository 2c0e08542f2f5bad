// The notification centre over a scripted notifications source: the body's four states, what a tap
// on each kind writes and opens, the failures of marking read, and the title and action handed to
// the shell's app bar.
#include "app/models/notification_model.h"
#include "app/ui/layout/screen_registry.h"
#include "app/ui/layout/shell_appbar_controller.h"
#include "app/ui/screens/notifications/notification_centre_screen.h"
#include "app/ui/screens/notifications/notification_list_model.h"
#include "app/ui/screens/notifications/notification_source.h"
#include "app/ui/screens/notifications/notification_tile_delegate.h"
#include "app/ui/widgets/snack_bar.h"
#include "platform/cloud/document_watch.h"
#include "platform/stores/memory_preference_store.h"
#include "tests/support/qt_printers.h"
#include "tests/support/screen_host_fixture.h"
#include "tests/support/wait_until.h"

#include <QAction>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <gmock/gmock.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

/// Hands out live lists it is told to deliver and records every write.
class NotifCentreFakeSource final : public NotificationSource
{
public:
    // Read by the stream's decoder whenever it runs, so a change here shows up with the next
    // queryChanged.
    QList<NotificationModel> list;
    // Belongs to the newest subscription; a later one replaces it, and it turns null when the
    // watch is destroyed.
    QPointer<DocumentWatch> watch;
    int subscriptions = 0;
    // Makes streamNotifications() throw before any stream exists.
    bool refuseSubscription = false;
    // Ids in the order of the calls, including those whose write then fails.
    QStringList marked;
    int markAllCalls = 0;
    // Empty means that marking succeeds; otherwise this is the text of the exception.
    QString markFailure;
    QString markAllFailure;

    // Gives each caller a new stream and a new watch. Nothing is sent on subscribing, so a screen
    // stays in its loading state until deliver() or a failure is emitted on the watch.
    StoreValueStream<QList<NotificationModel>> *streamNotifications(QObject *owner) override
    {
        // Counted before the refusal, so a refused attempt counts too.
        ++subscriptions;
        if (refuseSubscription)
            throw std::runtime_error("NO_CURRENT_USER");
        auto *stream = new StoreValueStream<QList<NotificationModel>>(owner);
        watch = new DocumentWatch(stream);
        // The snapshots are ignored: the signal is just the trigger, and the value is whatever
        // list holds at that moment. The lambda keeps a pointer to this source, which therefore
        // has to outlive the stream.
        stream->followQuery(watch, [this](const std::vector<DocumentSnapshot> &) { return list; });
        return stream;
    }
    // A QCoro task starts running at the call, so the id is recorded at once. An exception is kept
    // in the task and reaches the caller when it awaits the result.
    QCoro::Task<void> markNotificationRead(QString id) override
    {
        marked << id;
        if (!markFailure.isEmpty())
            throw std::runtime_error(markFailure.toStdString());
        // This keyword makes the function a coroutine. Without it the throw above would leave the
        // call directly instead of travelling through the task.
        co_return;
    }
    // Works as markNotificationRead() does: the call is counted first and may fail afterwards, so
    // failed attempts are part of the count.
    QCoro::Task<void> markAllNotificationsRead() override
    {
        ++markAllCalls;
        if (!markAllFailure.isEmpty())
            throw std::runtime_error(markAllFailure.toStdString());
        co_return;
    }

    // Stores the list before emitting, because the decoder reads it during the emission. A screen
    // must have subscribed first, or there is no watch to emit on.
    void deliver(const QList<NotificationModel> &value)
    {
        list = value;
        Q_EMIT watch->queryChanged({});
    }
};

// Builds an item whose title and body follow from its id and whose time is fixed, so no test
// depends on the real clock.
NotificationModel notifCentreItem(const QString &id, NotificationType type, bool read, int minutesAgo = 0)
{
    NotificationModel n;
    n.id = id;
    n.type = type;
    n.title = u"Title "_s + id;
    n.body = u"Body of "_s + id;
    n.read = read;
    // addSecs() counts in seconds: minutesAgo = 5 gives -300 seconds, which is 08:55.
    n.createdAt = QDateTime(QDate(2026, 3, 5), QTime(9, 0)).addSecs(-60 * minutesAgo);
    return n;
}

// Puts the screen into the base fixture's host with a scripted source and a callback that records
// navigations. GoogleTest builds a new fixture for each test, so counters and lists start empty.
class NotificationCentreTest : public testsupport::ScreenHostFixture
{
protected:
    // At 1000 wide the screen shows its own title bar; the test of the shell's bar narrows the
    // host to 700 to change that.
    NotificationCentreTest() { hostSize = QSize(1000, 700); }

    // Builds a new screen on each call and hands it to the scope, so a second call replaces the
    // first screen. Pointers from an earlier call must not be used after that.
    NotificationCentreScreen *open()
    {
        auto *screen = new NotificationCentreScreen(
            [this](const DashboardNavigation &navigation) { navigations.append(navigation); }, nullptr, &source);
        scope->setScreen(screen);
        host->show();
        return screen;
    }

    // Clicks the middle of a row once the view has laid it out. A failed ASSERT_ leaves this
    // helper and not the calling test, so callers wait for the navigation themselves.
    void tap(NotificationCentreScreen *screen, int row)
    {
        QListView *list = screen->list();
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return list->isVisible() && list->visualRect(screen->model()->index(row)).isValid(); }));
        // visualRect() is in viewport coordinates, so the click goes to the viewport and not to
        // the list itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(screen->model()->index(row)).center());
    }

    NotifCentreFakeSource source;
    QList<DashboardNavigation> navigations;
};

// Takes one subscription from loading through empty to a list, then changes a row that is already
// shown. The count of 1 at the end proves that every update came over the same stream.
TEST_F(NotificationCentreTest, BodyFollowsTheLiveList)
{
    NotificationCentreScreen *screen = open();
    EXPECT_EQ(screen->state(), NotificationCentreScreen::State::loading);

    // An empty list that has arrived is a state of its own; until then the screen may not claim
    // there is nothing.
    source.deliver({});
    EXPECT_EQ(screen->state(), NotificationCentreScreen::State::empty);
    auto *empty = screen->findChild<QLabel *>(u"emptyStateTitle"_s);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), u"No notifications yet."_s);

    source.deliver({notifCentreItem(u"a"_s, NotificationType::sickRequest, false),
                    notifCentreItem(u"b"_s, NotificationType::other, true, 5)});
    EXPECT_EQ(screen->state(), NotificationCentreScreen::State::list);
    // Stops the test here if a row is missing, since at(0) and at(1) below need both.
    ASSERT_EQ(screen->model()->rowCount(), 2);
    EXPECT_EQ(screen->model()->at(0).id, u"a"_s);
    EXPECT_EQ(screen->model()->at(1).id, u"b"_s);

    // A change elsewhere (the first one read on another device) shows at once, in place.
    source.deliver({notifCentreItem(u"a"_s, NotificationType::sickRequest, true),
                    notifCentreItem(u"b"_s, NotificationType::other, true, 5)});
    EXPECT_TRUE(screen->model()->index(0).data(NotificationListModel::ReadRole).toBool());
    EXPECT_EQ(source.subscriptions, 1);
}

// Follows the action through loading, an empty list, a list with rows and a failed stream, and
// finds it enabled just for the list with rows. In between it checks how the model takes in a new
// item.
TEST_F(NotificationCentreTest, MarkAllReadOnlyWithNotificationsAndANewOneIsOneInsertedRow)
{
    NotificationCentreScreen *screen = open();
    EXPECT_FALSE(screen->markAllReadAction()->isEnabled()); // loading
    source.deliver({});
    EXPECT_FALSE(screen->markAllReadAction()->isEnabled());
    source.deliver({notifCentreItem(u"a"_s, NotificationType::other, false)});
    EXPECT_TRUE(screen->markAllReadAction()->isEnabled());

    // The spies start after the first delivery, so filling the model with item a is not counted.
    QSignalSpy resets(screen->model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserts(screen->model(), &QAbstractItemModel::rowsInserted);
    source.deliver({notifCentreItem(u"b"_s, NotificationType::swapRequest, false),
                    notifCentreItem(u"a"_s, NotificationType::other, false, 3)});
    // A reset would cost a view its selection and scroll position, so the new item has to arrive
    // as an insertion.
    EXPECT_EQ(resets.size(), 0);
    ASSERT_EQ(inserts.size(), 1);
    // rowsInserted carries the parent, the first row and the last row; argument 1 is the first.
    // Item b lands at row 0, above a.
    EXPECT_EQ(inserts[0][1].toInt(), 0);

    Q_EMIT source.watch->failed(u"unavailable"_s, u"the store is down"_s);
    EXPECT_FALSE(screen->markAllReadAction()->isEnabled());
}

// Retry opens a new stream, and source.watch then points at the new watch. The delivery at the end
// therefore shows that the screen listens to the second subscription.
TEST_F(NotificationCentreTest, RetryAfterAFailureSubscribesAgain)
{
    NotificationCentreScreen *screen = open();
    Q_EMIT source.watch->failed(u"unavailable"_s, u"the store is down"_s);
    ASSERT_EQ(screen->state(), NotificationCentreScreen::State::failed);
    auto *retry = screen->findChild<QPushButton *>(u"errorRetryButton"_s);
    ASSERT_NE(retry, nullptr);
    QTest::mouseClick(retry, Qt::LeftButton);
    // Checked without waiting: the click itself has to subscribe and go back to loading.
    EXPECT_EQ(source.subscriptions, 2);
    EXPECT_EQ(screen->state(), NotificationCentreScreen::State::loading);
    source.deliver({notifCentreItem(u"a"_s, NotificationType::other, false)});
    EXPECT_EQ(screen->state(), NotificationCentreScreen::State::list);
}

// Reaches the error page in two ways, by a stream that fails after delivering and by
// streamNotifications() throwing, and expects the same page for both.
TEST_F(NotificationCentreTest, ListThatCannotBeReadIsNotShownAsEmpty)
{
    // An ASSERT_ in this lambda returns from the lambda alone; the test around it carries on.
    const auto expectErrorPage = [](NotificationCentreScreen *screen) {
        EXPECT_EQ(screen->state(), NotificationCentreScreen::State::failed);
        auto *title = screen->findChild<QLabel *>(u"errorRetryTitle"_s);
        auto *detail = screen->findChild<QLabel *>(u"errorRetryMessage"_s);
        ASSERT_NE(title, nullptr);
        ASSERT_NE(detail, nullptr);
        EXPECT_TRUE(title->isVisible());
        EXPECT_EQ(title->text(), u"Your notifications could not be loaded."_s);
        EXPECT_EQ(detail->text(), u"This is not the same as having none \u2014 there may be unread requests waiting. "
                                  "Reopen this screen to try again."_s);
        EXPECT_EQ(screen->findChild<QLabel *>(u"emptyStateTitle"_s)->isVisible(), false);
    };

    // The stream fails after a value had been shown.
    NotificationCentreScreen *screen = open();
    source.deliver({notifCentreItem(u"a"_s, NotificationType::other, false)});
    Q_EMIT source.watch->failed(u"unavailable"_s, u"the store is down"_s);
    expectErrorPage(screen);
    // The item shown before the failure is dropped from the model as well, not merely covered by
    // the error page.
    EXPECT_EQ(screen->model()->rowCount(), 0);

    // Reopening subscribes again.
    screen = open();
    EXPECT_EQ(source.subscriptions, 2);
    source.deliver({});
    EXPECT_EQ(screen->state(), NotificationCentreScreen::State::empty);

    // No stream at all (the organisation signed out under the screen).
    source.refuseSubscription = true;
    screen = open();
    expectErrorPage(screen);
}

// Taps one unread item of each listed kind and checks the write, the destination and that no
// search filter goes along.
TEST_F(NotificationCentreTest, TapMarksUnreadReadAndOpensTheKindsDestination)
{
    struct Case
    {
        NotificationType type;
        AppScreen destination;
    };
    // Kinds may share a destination, as holidayRequest and sickRequest do, and other leads to the
    // dashboard.
    const std::vector<Case> cases = {
        {NotificationType::holidayRequest, AppScreen::holidays},
        {NotificationType::sickRequest, AppScreen::holidays},
        {NotificationType::availabilitySubmitted, AppScreen::shiftAvailability},
        {NotificationType::swapRequest, AppScreen::swaps},
        {NotificationType::profileEditRequest, AppScreen::profileRequests},
        {NotificationType::handoverNoteFollowUpDue, AppScreen::handoverNotes},
        {NotificationType::periodicEntryOverdue, AppScreen::handoverNotes},
        {NotificationType::taskOverdue, AppScreen::checklists},
        {NotificationType::credentialExpiryDue, AppScreen::compliance},
        {NotificationType::rightToWorkFollowUpDue, AppScreen::rightToWork},
        {NotificationType::shiftNoShow, AppScreen::attendance},
        {NotificationType::other, AppScreen::dashboard},
    };
    NotificationCentreScreen *screen = open();
    // Item i gets the id n followed by i and is i minutes old, so row i of the list belongs to
    // case i.
    QList<NotificationModel> items;
    for (std::size_t i = 0; i < cases.size(); ++i)
        items << notifCentreItem(u"n%1"_s.arg(i), cases[i].type, false, int(i));
    source.deliver(items);
    host->resize(1000, 4000); // every row on screen

    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        // Cleared so that a size of 1 below can only come from this tap.
        navigations.clear();
        tap(screen, int(i));
        ASSERT_TRUE(testsupport::waitUntil([&] { return navigations.size() == 1; }));
        // The id is written before the navigation is reported, so once the callback has run the
        // last entry belongs to this row.
        EXPECT_EQ(source.marked.last(), items[qsizetype(i)].id);
        EXPECT_EQ(navigations[0].screen, cases[i].destination);
        EXPECT_EQ(navigations[0].employeeSearchQuery, std::nullopt);
        EXPECT_EQ(navigations[0].clientSearchQuery, std::nullopt);
        EXPECT_EQ(navigations[0].importantDatesClientId, std::nullopt);
    }
    // One write per tap in total, which also rules out a second write for an earlier row.
    EXPECT_EQ(source.marked.size(), qsizetype(cases.size()));
}

// The item is already read, so the tap has nothing to mark and goes straight to its destination.
TEST_F(NotificationCentreTest, TapOnReadOneNavigatesWithoutWriting)
{
    NotificationCentreScreen *screen = open();
    source.deliver({notifCentreItem(u"r"_s, NotificationType::swapRequest, true)});
    tap(screen, 0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return navigations.size() == 1; }));
    EXPECT_EQ(navigations[0].screen, AppScreen::swaps);
    // Checked after the navigation, because a write would have come before it.
    EXPECT_TRUE(source.marked.isEmpty());
}

// Marking is a side effect of the tap: when it fails the user is told, yet still gets to the
// destination.
TEST_F(NotificationCentreTest, FailedMarkIsReportedAndTheNavigationStillFollows)
{
    NotificationCentreScreen *screen = open();
    source.markFailure = u"offline"_s;
    source.deliver({notifCentreItem(u"u"_s, NotificationType::other, false)});
    tap(screen, 0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return navigations.size() == 1; }));
    // Exactly one attempt: the failed write is not repeated.
    EXPECT_EQ(source.marked, QStringList{u"u"_s});
    EXPECT_EQ(navigations[0].screen, AppScreen::dashboard);
    SnackBar *bar = SnackBar::current(host.get());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), u"Could not mark this notification as read. Please try again."_s);
    EXPECT_EQ(bar->kind(), SnackBar::Kind::error);
}

// Builds its own screen because open() has a callback that merely records. The item is already
// read, so no write is involved.
TEST_F(NotificationCentreTest, NavigationThatReplacesTheScreenIsSafe)
{
    // The main layout deletes the screen inside the callback, as a real navigation does.
    auto *screen = new NotificationCentreScreen(
        [this](const DashboardNavigation &navigation) {
            navigations.append(navigation);
            // The screen's own code is still calling this callback when the screen is replaced, so
            // nothing that follows the call there may rely on the screen being alive.
            scope->setScreen(new QWidget());
        },
        nullptr, &source);
    scope->setScreen(screen);
    host->show();
    // A raw pointer could not tell whether the screen is gone; a QPointer turns null when it is
    // deleted.
    QPointer<NotificationCentreScreen> watched(screen);
    source.deliver({notifCentreItem(u"x"_s, NotificationType::taskOverdue, true)});
    tap(screen, 0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return navigations.size() == 1; }));
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(navigations[0].screen, AppScreen::checklists);
}

// Triggers the action twice on one screen, first with a write that succeeds and then with one that
// fails.
TEST_F(NotificationCentreTest, MarkAllReadAndItsFailure)
{
    NotificationCentreScreen *screen = open();
    source.deliver({notifCentreItem(u"a"_s, NotificationType::other, false)});
    ASSERT_EQ(screen->markAllReadAction()->text(), u"Mark all read"_s);

    screen->markAllReadAction()->trigger();
    ASSERT_TRUE(testsupport::waitUntil([&] { return source.markAllCalls == 1; }));
    // Success is silent, so a bar found after the second trigger must come from the failure.
    EXPECT_EQ(SnackBar::current(host.get()), nullptr);

    source.markAllFailure = u"PERMISSION_DENIED: not allowed"_s;
    screen->markAllReadAction()->trigger();
    ASSERT_TRUE(testsupport::waitUntil([&] { return SnackBar::current(host.get()) != nullptr; }));
    // The store's own code is the log's, not the user's.
    EXPECT_EQ(SnackBar::current(host.get())->text(), u"Failed to mark all as read. Please try again."_s);
    EXPECT_EQ(source.markAllCalls, 2);
    // A failed write leaves the list in place; the error page is for a stream that fails.
    EXPECT_EQ(screen->state(), NotificationCentreScreen::State::list);
}

// The title and action sit either in the screen's own bar or in the shell's, never in both, and
// follow the host's width.
TEST_F(NotificationCentreTest, TitleAndActionMoveToTheShellBarBelowTheExpandedSize)
{
    NotificationCentreScreen *screen = open();
    source.deliver({});
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->ownTitleBar()->isVisible(); }));
    EXPECT_FALSE(controller->content().title().has_value());

    host->resize(700, 700);
    ASSERT_TRUE(testsupport::waitUntil([&] { return controller->content().title() == u"Notifications"_s; }));
    // The shell gets the screen's own QAction and not a copy, so its enabled state and trigger are
    // the same in both bars.
    EXPECT_EQ(controller->content().actions(), QList<QAction *>{screen->markAllReadAction()});
    EXPECT_FALSE(screen->ownTitleBar()->isVisible());

    // A navigation clears the bar; coming back hands both over again.
    controller->clear();
    // Nothing is called on the screen after clear(), so it has to notice the cleared bar by
    // itself.
    ASSERT_TRUE(testsupport::waitUntil([&] { return controller->content().title() == u"Notifications"_s; }));
    EXPECT_EQ(controller->content().actions().size(), 1);
}

// Opens the screen through the registry, where the callback comes from the context and the source
// from the holder instead of from constructor arguments.
TEST_F(NotificationCentreTest, RegisteredForTheNotificationsDestination)
{
    NotificationCentreScreen::registerForNotifications();
    ScreenContext context;
    context.screen = AppScreen::notifications;
    context.dashboardNavigate = [this](const DashboardNavigation &navigation) { navigations.append(navigation); };
    // Installed before the build, because the screen looks for its source in the holder.
    NotificationSource::holder().install(std::make_unique<NotifCentreFakeSource>());
    // The cast holds because the line above installed exactly this type.
    auto *fake = static_cast<NotifCentreFakeSource *>(&NotificationSource::instance());
    QWidget *built = ScreenRegistry::build(context, scope);
    // Undone right after the build, before a failing ASSERT_ can leave the test, so the
    // registration does not reach other tests.
    ScreenRegistry::unregisterScreen(AppScreen::notifications);
    auto *screen = qobject_cast<NotificationCentreScreen *>(built);
    ASSERT_NE(screen, nullptr);
    scope->setScreen(screen);
    host->show();
    fake->deliver({notifCentreItem(u"h"_s, NotificationType::holidayRequest, false)});
    tap(screen, 0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return navigations.size() == 1; }));
    EXPECT_EQ(navigations[0].screen, AppScreen::holidays);
    EXPECT_EQ(fake->marked, QStringList{u"h"_s});
    // The screen goes before its source, since the stream's decoder points into the fake.
    scope->setScreen(nullptr);
    NotificationSource::holder().reset();
}

// Covers zero padding, the last minute of a year and a time given in UTC.
TEST(NotificationTile, TimeIsDayMonthAndClockInLocalTime)
{
    EXPECT_EQ(NotificationTileDelegate::timeText(QDateTime(QDate(2026, 3, 5), QTime(9, 7))), u"05 Mar, 09:07"_s);
    EXPECT_EQ(NotificationTileDelegate::timeText(QDateTime(QDate(2026, 12, 31), QTime(23, 59))), u"31 Dec, 23:59"_s);
    const QDateTime utc(QDate(2026, 7, 1), QTime(12, 0), Qt::UTC);
    // The expected text is worked out with toLocalTime(), so the check holds in whatever zone the
    // machine uses.
    EXPECT_EQ(NotificationTileDelegate::timeText(utc), utc.toLocalTime().toString(u"dd MMM, HH:mm"_s));
}

} // namespace TAVRIN_UNIT
} // namespace
