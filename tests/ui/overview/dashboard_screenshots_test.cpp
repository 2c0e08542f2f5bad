// Writes pictures of the dashboard, light and dark, expanded and compact, inside the main layout and over
// the real services, from a copy of a data folder filled by the demo-organisation program. Skipped unless
// TAVRIN_SCREENSHOT_DIR, TAVRIN_DEMO_DATA, TAVRIN_DEMO_EMAIL and TAVRIN_ORG_PASSWORD are set; run it on its
// own (it points the process's cloud and rota-server clients at that folder's back end).
#include "app/models/bootstrap_credentials.h"
#include "app/models/staff_user_model.h"
#include "app/services/auth_service.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/rota_api/rota_api_client.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/session_service.h"
#include "app/services/theme_service.h"
#include "app/ui/layout/main_layout.h"
#include "app/ui/layout/shell_theme.h"
#include "app/ui/screens/overview/dashboard_screen.h"
#include "app/ui/screens/overview/dashboard_widgets.h"
#include "app/ui/screens/sections/screen_sections.h"
#include "app/ui/widgets/screen_load.h"
#include "platform/cloud/cloud_options.h"
#include "platform/stores/memory_preference_store.h"
#include "platform/stores/memory_protected_store.h"
#include "platform/stores/protected_store.h"
#include "server/local_backend.h"
#include "server/rota/rota_server.h"
#include "tests/support/run_task.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {

// Walks the tree file by file and rebuilds each file's relative path under `to`. Folders are made
// only where a file needs them, so an empty folder is not reproduced, and hidden files are not
// visited because the filter does not ask for them. Working on a copy keeps what the back end
// writes during the run out of the demo folder.
void dashShotsCopyFolder(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // With `from` as /demo, the file /demo/a/b.bin has the relative path a/b.bin and lands at
        // `to`/a/b.bin.
        const QString target = to + u'/' + QDir(from).relativeFilePath(file);
        // QFile::copy does not create missing parent folders, so the path has to exist first.
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(file, target);
    }
}

// Polls while the event loop runs, so a screen that is built some time after navigateTo() is still
// found. Gives null after five seconds; the caller must check for that. The widget still belongs
// to the layout and goes with it.
template<typename Widget>
Widget *dashShotsFind(MainLayout &layout)
{
    Widget *found = nullptr;
    if (!QTest::qWaitFor([&] { return (found = layout.findChild<Widget *>()) != nullptr; }, 5000))
        return nullptr;
    return found;
}

// Runs the event loop for `ms` milliseconds so that timers, repaints and late layout work can
// finish before a picture is taken, then handles whatever is still queued.
void dashShotsSettle(int ms = 400)
{
    QTest::qWait(ms);
    QCoreApplication::processEvents();
}

TEST(DashboardScreenshots, WritesPicturesWhenAsked)
{
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    const QString demo = qEnvironmentVariable("TAVRIN_DEMO_DATA");
    const QString email = qEnvironmentVariable("TAVRIN_DEMO_EMAIL");
    const QString password = qEnvironmentVariable("TAVRIN_ORG_PASSWORD");
    // One missing variable is enough to skip, and this comes before any process-wide store, option
    // or service is replaced.
    if (dir.isEmpty() || demo.isEmpty() || email.isEmpty() || password.isEmpty())
        GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR, TAVRIN_DEMO_DATA, TAVRIN_DEMO_EMAIL or TAVRIN_ORG_PASSWORD not set";
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    dashShotsCopyFolder(demo, data.path());

    // Both stores are replaced before AuthService is constructed and before the first service
    // instance is used below.
    PreferenceStore::install(std::make_unique<MemoryPreferenceStore>());
    ProtectedStore::install(std::make_unique<MemoryProtectedStore>());
    backend::BackendOptions options;
    options.dataDir = data.path();
    backend::LocalBackend local(options);
    // Locals are destroyed in reverse order: this server goes before the back end it refers to,
    // and both go before the temporary folder declared above them is deleted.
    backend::rota::RotaServer rotaServer(local, options.passwordIterations);
    QString error;
    ASSERT_TRUE(local.start(&error)) << error.toStdString();
    // The address, project and bucket are read from the back end only after start() has succeeded.
    CloudOptions::setActive(
        CloudOptions::loopback(local.baseUrl(), u"local"_s, local.projectId(), local.defaultBucket()));
    RotaApiClient::setConfiguredBaseUrl(local.baseUrl().toString() + u"/v1/ostrail"_s);
    AuthService auth;
    testsupport::runTask(auth.signInWithEmail(email, password));
    // The demo data supplies the organisation code and the administrator's login, so the
    // environment needs to name only the organisation account. The optional is checked before the
    // calls below dereference it.
    const std::optional<BootstrapCredentials> admin =
        testsupport::runTask(FirestoreService::instance().fetchBootstrapCredentials());
    ASSERT_TRUE(admin.has_value());
    testsupport::runTask(RotaApiService::instance().loginOfficeStaff(admin->orgCode, admin->seededAdminUsername,
                                                                     admin->seededAdminPassword));
    // The inner task runs to its end first; its service users are the argument of the outer one.
    testsupport::runTask(RotaApiService::instance().resolveClientIds(
        testsupport::runTask(FirestoreService::instance().fetchServiceUsers())));
    ThemeService::holder().install(std::make_unique<ThemeService>());
    testsupport::runTask(SessionService::instance().loginStaff(
        StaffUserModel(u"s1"_s, admin->seededAdminUsername, true, u"Manager"_s, QDateTime::currentDateTime()), true,
        false));
    registerAllScreens();

    // Two themes with three pictures each give six files: dashboard, dashboard_lower and
    // dashboard_compact, each ending in _light.png or _dark.png.
    for (const bool dark : {false, true}) {
        // Toggling only on a mismatch makes the result independent of the theme the service starts
        // in.
        if (ThemeService::instance().isDark() != dark)
            testsupport::runTask(ThemeService::instance().toggle());
        ShellTheme::apply(*app, dark);
        const QString suffix = dark ? u"_dark.png"_s : u"_light.png"_s;
        for (const bool compact : {false, true}) {
            // A new layout for each combination means that no scroll position or size carries over
            // from the picture before.
            MainLayout layout;
            layout.setGeometry(0, 0, compact ? 420 : 1400, compact ? 1000 : 1000);
            layout.show();
            layout.navigateTo(AppScreen::dashboard);
            DashboardScreen *dashboard = dashShotsFind<DashboardScreen>(layout);
            ASSERT_NE(dashboard, nullptr);
            // The unfilled card has a busy state of its own, so the screen reaching `content` is
            // not enough: a picture taken then could still show that card loading.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return dashboard->screenLoad()->state() == ScreenLoad::State::content
                           && dashboard->unfilledCard()->state() != DashboardCard::State::busy;
                },
                15000));
            dashShotsSettle(800);
            layout.grab().save(dir + (compact ? u"/dashboard_compact"_s : u"/dashboard"_s) + suffix);
            if (!compact) {
                // The lower cards: the column scrolled to its end.
                dashboard->column()->verticalScrollBar()->setValue(dashboard->column()->verticalScrollBar()->maximum());
                dashShotsSettle(300);
                layout.grab().save(dir + u"/dashboard_lower"_s + suffix);
            }
        }
    }

    // Signing out comes while the local back end is still running; the theme and session holders
    // are emptied afterwards so that they do not outlive this test.
    testsupport::runTask(auth.signOut());
    ThemeService::holder().reset();
    SessionService::holder().reset();
}

} // namespace
