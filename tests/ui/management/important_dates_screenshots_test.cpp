// Writes pictures of the important dates screen (a client's dates beside the list, the important-date
// dialog) and of the manager page with its range dialog, light and dark, inside the main layout and over
// the real services, from a copy of a data folder filled by the demo-organisation program. Skipped unless
// TAVRIN_SCREENSHOT_DIR, TAVRIN_DEMO_DATA, TAVRIN_DEMO_EMAIL and TAVRIN_ORG_PASSWORD are set; run it on its own (it
// points the process's cloud and rota-server clients at that folder's back end). Used to look at the screens, not to
// check them.
#include "app/models/bootstrap_credentials.h"
#include "app/models/service_user_model.h"
#include "app/models/staff_user_model.h"
#include "app/services/auth_service.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/rota_api/rota_api_client.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/session_service.h"
#include "app/services/theme_service.h"
#include "app/ui/layout/main_layout.h"
#include "app/ui/layout/shell_theme.h"
#include "app/ui/screens/management/important_date_dialogs.h"
#include "app/ui/screens/management/important_dates_manager_screen.h"
#include "app/ui/screens/management/important_dates_screen.h"
#include "app/ui/screens/sections/screen_sections.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_load.h"
#include "platform/cloud/cloud_options.h"
#include "platform/stores/memory_preference_store.h"
#include "platform/stores/memory_protected_store.h"
#include "platform/stores/protected_store.h"
#include "server/local_backend.h"
#include "server/rota/rota_server.h"
#include "tests/support/run_task.h"

#include <QApplication>
#include <QScreen>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {

void datesShotsCopy(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + u'/' + QDir(from).relativeFilePath(file);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(file, target);
    }
}

// Polls for up to five seconds, because a screen may appear in the layout only some time after
// navigateTo(). Returns null on timeout, so callers assert the result. The layout keeps ownership
// of the widget.
template<typename Widget>
Widget *datesShotsFind(MainLayout &layout)
{
    Widget *found = nullptr;
    if (!QTest::qWaitFor([&] { return (found = layout.findChild<Widget *>()) != nullptr; }, 5000))
        return nullptr;
    return found;
}

/// The window with the dialogs over it, as the screen shows them (a dialog is a window of its own).
void datesShotsScreen(QWidget &window, const QString &file)
{
    // Takes the rectangle from the desktop rather than from the widget, since grab() would leave
    // out the dialogs. The window frame is included, and so is any other window lying over that
    // area.
    const QRect area = window.frameGeometry();
    window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(file);
}

void datesShotsSettle(int ms = 400)
{
    // Runs the event loop for the given time, so that layouts, animations and late repaints can
    // finish before a picture is taken.
    QTest::qWait(ms);
    QCoreApplication::processEvents();
}

TEST(ImportantDatesScreenshots, WritesPicturesWhenAsked)
{
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    const QString demo = qEnvironmentVariable("TAVRIN_DEMO_DATA");
    const QString email = qEnvironmentVariable("TAVRIN_DEMO_EMAIL");
    const QString password = qEnvironmentVariable("TAVRIN_ORG_PASSWORD");
    // An unset variable reads as empty, so a variable set to nothing skips the test as well.
    if (dir.isEmpty() || demo.isEmpty() || email.isEmpty() || password.isEmpty())
        GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR, TAVRIN_DEMO_DATA, TAVRIN_DEMO_EMAIL or TAVRIN_ORG_PASSWORD not set";
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    // The back end runs on this copy and may write to it without touching the demo folder. The
    // temporary folder is declared before the back end, so it is removed only after the back end
    // has been destroyed.
    datesShotsCopy(demo, data.path());

    // Both stores are replaced before the first service is used, so sign-in and theme changes in
    // this run go to memory.
    PreferenceStore::install(std::make_unique<MemoryPreferenceStore>());
    ProtectedStore::install(std::make_unique<MemoryProtectedStore>());
    backend::BackendOptions options;
    options.dataDir = data.path();
    backend::LocalBackend local(options);
    backend::rota::RotaServer rotaServer(local, options.passwordIterations);
    QString error;
    ASSERT_TRUE(local.start(&error)) << error.toStdString();
    // The address is read after start() has succeeded, and the clients are pointed at it before
    // any of them sends a request.
    CloudOptions::setActive(
        CloudOptions::loopback(local.baseUrl(), u"local"_s, local.projectId(), local.defaultBucket()));
    // The rota client talks to the same local server as the cloud client, under its own path.
    RotaApiClient::setConfiguredBaseUrl(local.baseUrl().toString() + u"/v1/ostrail"_s);
    AuthService auth;
    // The order matters from here on: the email sign-in comes first, the credentials are fetched
    // with it, and those credentials then open the rota session.
    testsupport::runTask(auth.signInWithEmail(email, password));
    const std::optional<BootstrapCredentials> admin =
        testsupport::runTask(FirestoreService::instance().fetchBootstrapCredentials());
    ASSERT_TRUE(admin.has_value());
    testsupport::runTask(RotaApiService::instance().loginOfficeStaff(admin->orgCode, admin->seededAdminUsername,
                                                                     admin->seededAdminPassword));
    // The inner call loads the service users and the outer one matches them with client ids on the
    // rota side, which needs the login just made.
    testsupport::runTask(RotaApiService::instance().resolveClientIds(
        testsupport::runTask(FirestoreService::instance().fetchServiceUsers())));
    ThemeService::holder().install(std::make_unique<ThemeService>());
    // The staff member is built here rather than loaded; the session takes the administrator's
    // username and the Manager role.
    testsupport::runTask(SessionService::instance().loginStaff(
        StaffUserModel(u"s1"_s, admin->seededAdminUsername, true, u"Manager"_s, QDateTime::currentDateTime()), true,
        false));
    // Has to run before the first navigateTo(), which needs the screens to be registered.
    registerAllScreens();

    // Each pass writes four pictures, such as important_dates_light.png and
    // important_dates_dark.png, so a full run leaves eight.
    for (const bool dark : {false, true}) {
        // toggle() only flips the current state, so it is called just when that state differs from
        // the one wanted; the first pass is light whatever the service started with.
        if (ThemeService::instance().isDark() != dark)
            testsupport::runTask(ThemeService::instance().toggle());
        ShellTheme::apply(*app, dark);
        const QString suffix = dark ? u"_dark.png"_s : u"_light.png"_s;

        MainLayout layout;
        // At this width the client's dates open beside the list, reached through manager(). The
        // 560-pixel window further down opens them as a page, reached through managerPage().
        layout.setGeometry(0, 0, 1400, 900);
        layout.show();
        layout.navigateTo(AppScreen::importantDates);
        ImportantDatesScreen *screen = datesShotsFind<ImportantDatesScreen>(layout);
        ASSERT_NE(screen, nullptr);
        // The counts stay empty until loading has finished, so a value here means that the list is
        // ready. The row check after it protects at(0).
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->counts().has_value(); }, 8000));
        ASSERT_GT(screen->model()->rowCount(), 0);
        screen->openClient(screen->model()->at(0));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return screen->manager() && screen->manager()->model()->rowCount() > 0; }, 8000));
        datesShotsSettle(800);
        layout.grab().save(dir + u"/important_dates"_s + suffix);

        // The wait above guaranteed at least one date, so first() is valid. The call returns while
        // the dialog is still open, which leaves time to photograph it.
        ImportantDateDialog *dialog = screen->manager()->addOrEditDate(screen->manager()->dates().first());
        datesShotsSettle(600);
        datesShotsScreen(layout, dir + u"/important_date_dialog"_s + suffix);
        // Rejecting closes the dialog without accepting an edit, so the dark pass meets the same
        // dates as the light one.
        dialog->reject();
        datesShotsSettle(100);

        // The manager page, as a narrow window opens it.
        layout.hide();
        MainLayout narrow;
        narrow.setGeometry(0, 0, 560, 900);
        narrow.show();
        narrow.navigateTo(AppScreen::importantDates);
        // The pointer now refers to the screen inside the narrow window; the earlier one still
        // belongs to the hidden layout.
        screen = datesShotsFind<ImportantDatesScreen>(narrow);
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->counts().has_value(); }, 8000));
        screen->openClient(screen->model()->at(0));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return screen->managerPage() && screen->managerPage()->model()->rowCount() > 0; }, 8000));
        datesShotsSettle(800);
        narrow.grab().save(dir + u"/important_dates_manager"_s + suffix);
        // This call hands back no dialog, so the range dialog is searched for below the window
        // until it is visible.
        screen->managerPage()->addImportantDate();
        ImportantDateRangeDialog *range = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (range = narrow.findChild<ImportantDateRangeDialog *>()) && range->isVisible(); }, 8000));
        // The range is counted from today, so the picture always shows three coming days: on the
        // 10th it runs from the 12th to the 14th.
        range->setRange(QDate::currentDate().addDays(2), QDate::currentDate().addDays(4));
        datesShotsSettle(600);
        datesShotsScreen(narrow, dir + u"/important_dates_range_dialog"_s + suffix);
        range->reject();
        datesShotsSettle(100);
    }

    // Signing out comes while the local back end is still running. The holders are then emptied,
    // because they are shared by the whole process and would outlive this test.
    testsupport::runTask(auth.signOut());
    ThemeService::holder().reset();
    SessionService::holder().reset();
}

} // namespace
