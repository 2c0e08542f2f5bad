// Writes pictures of the notification centre and the help dialog, light and dark, when
// TAVRIN_SCREENSHOT_DIR names a folder; otherwise skipped. Used to look at them, not to check them.
#include "app/models/notification_model.h"
#include "app/services/session_service.h"
#include "app/services/theme_service.h"
#include "app/ui/widgets/app_help.h"
#include "app/ui/layout/main_layout.h"
#include "app/ui/layout/screen_registry.h"
#include "app/ui/layout/shell_appbar_controller.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/screens/notifications/notification_centre_screen.h"
#include "app/ui/screens/notifications/notification_source.h"
#include "app/models/staff_user_model.h"
#include "platform/cloud/document_watch.h"
#include "platform/stores/memory_preference_store.h"

#include "tests/support/run_task.h"
#include "tools/screenshots/screenshot_support.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// A notification source driven by hand. A screen asks for its stream, the test fills list and then
// emits a signal on watch, and the stream takes its value from list. Nothing arrives until the
// test emits.
class NotifShotSource final : public NotificationSource
{
public:
    // The latest stream's watch; a new call to streamNotifications() replaces it, so only the
    // newest screen can be driven. It is a QPointer because the watch belongs to its stream and is
    // deleted with it, after which this reads null.
    QPointer<DocumentWatch> watch;
    // Read when the stream maps a query result, so it has to be set before queryChanged is
    // emitted.
    QList<NotificationModel> list;
    StoreValueStream<QList<NotificationModel>> *streamNotifications(QObject *owner) override
    {
        auto *stream = new StoreValueStream<QList<NotificationModel>>(owner);
        watch = new DocumentWatch(stream);
        // The documents passed in are ignored, which is why the test can emit an empty vector and
        // still get a full list. The lambda holds this, so the source has to outlive its streams.
        stream->followQuery(watch, [this](const std::vector<DocumentSnapshot> &) { return list; });
        return stream;
    }
    // Marking as read does nothing, so the read flags in the pictures stay as the list sets them.
    QCoro::Task<void> markNotificationRead(QString) override { co_return; }
    QCoro::Task<void> markAllNotificationsRead() override { co_return; }
};

// Builds the same eleven notifications on every call, newest first, the first three unread, with a
// different type in each row.
QList<NotificationModel> notifShotList()
{
    struct Row
    {
        NotificationType type;
        const char16_t *title;
        const char16_t *body;
        bool read;
        int hoursAgo;
    };
    const std::vector<Row> rows = {
        {NotificationType::sickRequest, u"Sickness reported",
         u"Ann Hughes reported sick for her shift on Thursday 5 March.", false, 1},
        {NotificationType::holidayRequest, u"New holiday request", u"Bob Price asked for 9\u201313 March off (5 days).",
         false, 3},
        {NotificationType::swapRequest, u"Shift swap request",
         u"Cara Doyle wants to swap her Saturday early with Dee Shah.", false, 5},
        {NotificationType::availabilitySubmitted, u"Availability submitted",
         u"Eli Ward submitted availability for April.", true, 20},
        {NotificationType::credentialExpiryDue, u"DBS check expires soon",
         u"Fay Moss's enhanced DBS check expires on 31 March.", true, 26},
        {NotificationType::handoverNoteFollowUpDue, u"Handover follow-up due",
         u"A follow-up on the medication note for Rose Lane is due today.", true, 30},
        {NotificationType::taskOverdue, u"Task overdue", u"Weekly fridge temperature log at Oak House is overdue.",
         true, 50},
        {NotificationType::rightToWorkFollowUpDue, u"Right-to-work follow-up",
         u"Gil Amos's time-limited permission needs a follow-up check.", true, 70},
        {NotificationType::shiftNoShow, u"Missed shift", u"Hal Reed did not check in for the 07:00 shift at Elm Court.",
         true, 90},
        {NotificationType::profileEditRequest, u"Profile change request", u"Ivy Cole asked to change her phone number.",
         true, 120},
        {NotificationType::other, u"Welcome to Tavrin", u"Notifications about requests and reminders appear here.",
         true, 200},
    };
    QList<NotificationModel> out;
    // A fixed moment instead of the clock, so the stored times match the dates in the texts, such
    // as Thursday 5 March in the first one.
    const QDateTime now(QDate(2026, 3, 5), QTime(10, 30));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        NotificationModel n;
        // Ids run from n0 to n10, unique within the list.
        n.id = u"n%1"_s.arg(i);
        n.type = rows[i].type;
        // Called without a length, fromUtf16 reads up to the terminating zero, which the u""
        // literals carry.
        n.title = QString::fromUtf16(rows[i].title);
        n.body = QString::fromUtf16(rows[i].body);
        n.read = rows[i].read;
        // Hours are turned into seconds and subtracted: 26 hours before 5 March 10:30 gives 4
        // March 08:30, and 200 hours gives 25 February 02:30.
        n.createdAt = now.addSecs(-3600 * rows[i].hoursAgo);
        out << n;
    }
    return out;
}

// Runs with or without the demo organisation. Without it the test installs its own preference
// store, theme service and login, and removes them at the end; with it only the notification
// source is swapped and the theme put back.
TEST(NotificationScreenshots, WritesPicturesWhenAsked)
{
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    // The style sheet and palette belong to the whole application and are changed for each theme
    // below, so they are kept here and restored at the end.
    const QString oldSheet = app->styleSheet();
    const QPalette oldPalette = app->palette();
    // On the demo organisation the writers share one session, its stores and its screens: this writer
    // then only swaps the notification source, and leaves the rest as it found it.
    const bool onDemo = screenshots::DemoSession::wanted();
    if (onDemo) {
        ASSERT_TRUE(screenshots::DemoSession::shared().error().isEmpty());
    }
    // The theme service is asked only on the demo organisation; otherwise its own instance is not
    // installed until the next step.
    const bool wasDark = onDemo && ThemeService::instance().isDark();
    if (!onDemo) {
        PreferenceStore::install(std::make_unique<MemoryPreferenceStore>());
        ThemeService::holder().install(std::make_unique<ThemeService>());
    }
    // Two sources are in use. This one is handed directly to the screens built in the plain host
    // widget; the installed one serves the screen that MainLayout creates.
    NotifShotSource source;
    source.list = notifShotList();
    NotificationSource::holder().install(std::make_unique<NotifShotSource>());
    // The holder owns the installed source, so this is a borrowed pointer, good until the holder
    // is reset below. The cast holds because that very type was installed on the line before.
    auto *shared = static_cast<NotifShotSource *>(&NotificationSource::instance());
    shared->list = notifShotList();
    NotificationCentreScreen::registerForNotifications();
    if (!onDemo)
        testsupport::runTask(SessionService::instance().loginStaff(
            StaffUserModel(u"s1"_s, u"amy"_s, true, u"Manager"_s, QDateTime::currentDateTime()), true, false));

    // toggle() flips the theme, so it is called only when the current one differs from the one
    // wanted. Starting light, the first pass leaves it alone and the second flips it to dark.
    for (const bool dark : {false, true}) {
        if (ThemeService::instance().isDark() != dark)
            testsupport::runTask(ThemeService::instance().toggle());
        ShellTheme::apply(*app, dark);
        const QString suffix = dark ? u"_dark.png"_s : u"_light.png"_s;

        for (const int width : {1000, 700}) {
            QWidget host;
            host.setObjectName(u"shellContent"_s);
            host.setAttribute(Qt::WA_StyledBackground);
            auto *layout = new QVBoxLayout(&host);
            layout->setContentsMargins(0, 0, 0, 0);
            auto *controller = new ShellAppBarController(&host);
            auto *scope = new ShellAppBarScope(controller, &host);
            layout->addWidget(scope);
            host.resize(width, 720);
            const QString name = width == 1000 ? u"/notification_centre"_s : u"/notification_centre_medium"_s;
            // Takes one picture of a new screen in the given state: a list, an empty list or a
            // failure. The order matters: the screen is created and shown before the signal, since
            // watch exists only once a stream has been asked for, and the list is set before the
            // signal that makes the stream read it.
            const auto shoot = [&](const QString &file, const QList<NotificationModel> &list, bool fail) {
                auto *screen = new NotificationCentreScreen([](const DashboardNavigation &) {}, nullptr, &source);
                scope->setScreen(screen);
                host.show();
                source.list = list;
                if (fail)
                    Q_EMIT source.watch->failed(u"unavailable"_s, u"down"_s);
                else
                    Q_EMIT source.watch->queryChanged({});
                // Lets the screen react to the signal and lay itself out before it is grabbed.
                QCoreApplication::processEvents();
                host.grab().save(dir + file + suffix);
            };
            shoot(name, notifShotList(), false);
            // The empty and error states are pictured at the wide size only, so each theme gives
            // three pictures at 1000 and one at 700.
            if (width == 1000) {
                shoot(u"/notification_centre_empty"_s, {}, false);
                shoot(u"/notification_centre_error"_s, {}, true);
            }
        }

        QWidget window;
        window.setObjectName(u"shellContent"_s);
        window.setAttribute(Qt::WA_StyledBackground);
        window.resize(1000, 700);
        window.show();
        AppHelp::open(
            &window,
            HelpTopic{
                u"{Clients}"_s,
                {{u"What this screen does"_s,
                  u"Lists every {client} of the organisation with the staffing each shift needs. "
                  "Search by name, or filter by group."_s},
                 {u"Adding a {client}"_s, u"Press Add and fill in the details. The {workers} who support them are "
                                          "chosen per shift pattern.\nA {client} without a shift pattern is left out "
                                          "of Auto-Fill."_s},
                 {u"Deleting"_s, u"Deleting a {client} removes their rota too. This cannot be undone."_s}}});
        QCoreApplication::processEvents();
        window.grab().save(dir + u"/help_dialog"_s + suffix);

        // Inside the main layout: the sidebar frame and the rail frame, whose app bar carries the action.
        {
            MainLayout layout;
            layout.resize(1280, 720);
            layout.show();
            layout.navigateTo(AppScreen::notifications);
            // The layout's screen listens to the installed source, so its watch is the one to
            // signal; source.watch belongs to the screens built above.
            Q_EMIT shared->watch->queryChanged({});
            QCoreApplication::processEvents();
            layout.grab().save(dir + u"/notification_centre_in_layout"_s + suffix);
            // The same window is narrowed to get the rail frame, so the screen keeps its data and
            // no second signal is sent. The second round of events gives work queued during the
            // first one its turn.
            layout.resize(760, 720);
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            layout.grab().save(dir + u"/notification_centre_in_layout_rail"_s + suffix);
        }

        QWidget narrow;
        narrow.setObjectName(u"shellContent"_s);
        narrow.setAttribute(Qt::WA_StyledBackground);
        narrow.resize(420, 560);
        narrow.show();
        HelpTopic longTopic{u"Rota Planner"_s, {}};
        // Eight sections, so the compact dialog is shown with far more text than the 420 by 560
        // window can hold at once.
        for (int i = 1; i <= 8; ++i)
            longTopic.sections.append({u"Step %1"_s.arg(i),
                                       u"Drag a {worker} from the list onto a {client}'s shift. Every assignment is "
                                       "checked against the rules before it is kept."_s});
        AppHelp::open(&narrow, longTopic);
        QCoreApplication::processEvents();
        narrow.grab().save(dir + u"/help_dialog_compact"_s + suffix);
    }

    // Done on both paths, after the layouts that used the source are gone; the shared pointer must
    // not be used past this point.
    NotificationSource::holder().reset();
    if (onDemo) {
        // The loop ends in dark, so this flips back only when the session started in light.
        if (ThemeService::instance().isDark() != wasDark)
            testsupport::runTask(ThemeService::instance().toggle());
    } else {
        // Undone only off the demo organisation, where this test installed these itself; on it the
        // other writers still need the registered screen, the session and the stores.
        ScreenRegistry::unregisterScreen(AppScreen::notifications);
        SessionService::holder().reset();
        ThemeService::holder().reset();
        PreferenceStore::install(nullptr);
    }
    // Put back last on both paths, so that nothing in the teardown above can change them again.
    app->setStyleSheet(oldSheet);
    app->setPalette(oldPalette);
}

} // namespace TAVRIN_UNIT
} // namespace
