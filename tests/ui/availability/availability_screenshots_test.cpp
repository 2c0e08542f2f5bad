// Writes pictures of the availability list, a staff member's grid (wide and narrow), the copy forward
// question, the company lock, the overview and the request dialog, light and dark, inside the main layout
// and over the real services, from a copy of a data folder filled by the demo-organisation program. Skipped unless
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
#include "app/ui/screens/availability/availability_dialogs.h"
#include "app/ui/screens/availability/availability_grid_screen.h"
#include "app/ui/screens/availability/request_availability_dialog.h"
#include "app/ui/screens/availability/shift_availability_list_screen.h"
#include "app/ui/screens/sections/screen_sections.h"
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
#include <QListWidget>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Copies a folder tree file by file, keeping each path relative to the source: a/b.txt under the
// source lands at a/b.txt under the target. The test works on such a copy, so whatever its back
// end writes stays out of the demo folder.
void availabilityShotsCopy(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + u'/' + QDir(from).relativeFilePath(file);
        // QFile::copy does not create folders, so the parent must exist before the copy.
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(file, target);
    }
}

// Waits up to five seconds for a child of that class to appear in the layout, with events running
// so the page can be built meanwhile. Returns null on a timeout, which callers must check.
template<typename Widget>
Widget *availabilityShotsFind(MainLayout &layout)
{
    Widget *found = nullptr;
    if (!QTest::qWaitFor([&] { return (found = layout.findChild<Widget *>()) != nullptr; }, 5000))
        return nullptr;
    return found;
}

/// The window with the dialogs over it, as the screen shows them (a dialog is a window of its own).
void availabilityShotsScreen(QWidget &window, const QString &file)
{
    // Grabs the screen area under the window's frame, because grabbing the widget itself would
    // leave out dialogs, which are separate windows. The window therefore has to be visible on a
    // real screen with nothing else over it.
    const QRect area = window.frameGeometry();
    window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(file);
}

// A fixed pause with the event loop running, for painting and animations that offer no condition
// to wait for. Loading is awaited separately, through conditions, before this is called.
void availabilityShotsSettle(int ms = 400)
{
    QTest::qWait(ms);
    QCoreApplication::processEvents();
}

/// The first visible top-level dialog of that class, waited for.
template<typename Dialog>
Dialog *availabilityShotsDialog()
{
    Dialog *found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            // The loop does not stop at a match, so with several visible dialogs of the class the
            // last one listed is returned. The test rejects each dialog before opening the next,
            // which keeps the choice clear.
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<Dialog *>(w); d && d->isVisible())
                    found = d;
            return found != nullptr;
        },
        5000);
    return found;
}

// Starts a back end on a copy of the demo data, signs in, then takes seven pictures in each theme,
// fourteen in all. The assertions guard the steps a picture depends on, such as a page having
// loaded; nothing compares the images.
TEST(AvailabilityScreenshots, WritesPicturesWhenAsked)
{
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    const QString demo = qEnvironmentVariable("TAVRIN_DEMO_DATA");
    const QString email = qEnvironmentVariable("TAVRIN_DEMO_EMAIL");
    const QString password = qEnvironmentVariable("TAVRIN_ORG_PASSWORD");
    // Comes before any global state is touched, so a skipped run leaves the process as it was.
    if (dir.isEmpty() || demo.isEmpty() || email.isEmpty() || password.isEmpty())
        GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR, TAVRIN_DEMO_DATA, TAVRIN_DEMO_EMAIL or TAVRIN_ORG_PASSWORD not set";
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    // Declared before the back end, so it is destroyed after it and the folder outlives the server
    // that uses it.
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    availabilityShotsCopy(demo, data.path());

    // In-memory stores go in before any service is used, so the sign-ins and theme changes below
    // do not reach the user's own preferences or protected storage.
    PreferenceStore::install(std::make_unique<MemoryPreferenceStore>());
    ProtectedStore::install(std::make_unique<MemoryProtectedStore>());
    backend::BackendOptions options;
    options.dataDir = data.path();
    backend::LocalBackend local(options);
    backend::rota::RotaServer rotaServer(local, options.passwordIterations);
    QString error;
    // The back end must be running before its address is handed to the clients below.
    ASSERT_TRUE(local.start(&error)) << error.toStdString();
    CloudOptions::setActive(
        CloudOptions::loopback(local.baseUrl(), u"local"_s, local.projectId(), local.defaultBucket()));
    // The rota client keeps a base address of its own, so it has to be pointed at the local server
    // separately from the cloud options.
    RotaApiClient::setConfiguredBaseUrl(local.baseUrl().toString() + u"/v1/ostrail"_s);
    AuthService auth;
    // The order matters: the organisation signs in first, its bootstrap document then yields the
    // seeded admin's name and password, and those open the office staff session on the rota
    // server.
    testsupport::runTask(auth.signInWithEmail(email, password));
    const std::optional<BootstrapCredentials> admin =
        testsupport::runTask(FirestoreService::instance().fetchBootstrapCredentials());
    ASSERT_TRUE(admin.has_value());
    testsupport::runTask(RotaApiService::instance().loginOfficeStaff(admin->orgCode, admin->seededAdminUsername,
                                                                     admin->seededAdminPassword));
    const QList<EmployeeModel> staff = testsupport::runTask(FirestoreService::instance().fetchEmployees());
    // The grid pictures further down use the first employee.
    ASSERT_FALSE(staff.isEmpty());
    ThemeService::holder().install(std::make_unique<ThemeService>());
    testsupport::runTask(SessionService::instance().loginStaff(
        StaffUserModel(u"s1"_s, admin->seededAdminUsername, true, u"Manager"_s, QDateTime::currentDateTime()), true,
        false));
    // Has to happen before a layout navigates, so that the screens are known to it.
    registerAllScreens();

    for (const bool dark : {false, true}) {
        // toggle only flips the theme, so it runs just when the current one differs. The loop thus
        // works whichever theme the service starts in.
        if (ThemeService::instance().isDark() != dark)
            testsupport::runTask(ThemeService::instance().toggle());
        ShellTheme::apply(*app, dark);
        const QString suffix = dark ? u"_dark.png"_s : u"_light.png"_s;

        // A new layout for each theme; it is destroyed at the end of the pass together with its
        // child screens, so no pointer to them may be kept across passes.
        MainLayout layout;
        layout.setGeometry(0, 0, 1400, 900);
        layout.show();
        layout.navigateTo(AppScreen::shiftAvailability);
        ShiftAvailabilityListScreen *screen = availabilityShotsFind<ShiftAvailabilityListScreen>(layout);
        ASSERT_NE(screen, nullptr);
        // Without this the picture could show the page still loading.
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->isLoaded(); }, 8000));
        availabilityShotsSettle(800);
        layout.grab().save(dir + u"/availability_list"_s + suffix);

        screen->openLockDialog();
        auto *lock = availabilityShotsDialog<AvailabilityLockDialog>();
        ASSERT_NE(lock, nullptr);
        availabilityShotsSettle(600);
        availabilityShotsScreen(layout, dir + u"/availability_lock_dialog"_s + suffix);
        // Closed before the next step, or it would still lie over the window in the following
        // screen picture.
        lock->reject();
        availabilityShotsSettle(300);

        screen->openOverview();
        auto *overview = availabilityShotsDialog<AvailabilityOverviewDialog>();
        ASSERT_NE(overview, nullptr);
        // The dialog may appear before its rows do. Demo data that yields no rows fails here
        // rather than giving a picture of an empty overview.
        ASSERT_TRUE(QTest::qWaitFor([&] { return overview->rows()->count() > 0; }, 8000));
        availabilityShotsSettle(600);
        availabilityShotsScreen(layout, dir + u"/availability_overview"_s + suffix);
        overview->reject();
        availabilityShotsSettle(300);

        RequestAvailabilityDialog::showFor(screen, nullptr, std::nullopt);
        auto *request = availabilityShotsDialog<RequestAvailabilityDialog>();
        ASSERT_NE(request, nullptr);
        availabilityShotsSettle(800);
        availabilityShotsScreen(layout, dir + u"/availability_request_dialog"_s + suffix);
        request->reject();
        availabilityShotsSettle(300);

        // A staff member's grid as a page of its own: wide, then narrow, and the copy forward question.
        for (const int width : {1400, 560}) {
            auto *page = qobject_cast<AvailabilityGridScreen *>(screen->openGrid(staff.first()));
            ASSERT_NE(page, nullptr);
            // The page is shown as a window of its own, and this makes Qt delete it after close(),
            // so page must not be used past that call.
            page->setAttribute(Qt::WA_DeleteOnClose);
            page->setGeometry(0, 0, width, 900);
            page->show();
            ASSERT_TRUE(QTest::qWaitFor([&] { return page->face() == 2 && !page->isLoading(); }, 8000));
            // Sets the whole grid first, then toggles the cell in the second row and second
            // column, so that one cell stands apart from the rest.
            page->setAll(true);
            page->toggleCell(page->model()->index(1, 1));
            availabilityShotsSettle(800);
            // The width picks the name: 1400 gives availability_grid and 560 gives
            // availability_grid_compact, so the dark narrow picture is
            // availability_grid_compact_dark.png.
            page->grab().save(dir + (width > 600 ? u"/availability_grid"_s : u"/availability_grid_compact"_s) + suffix);
            if (width > 600) {
                page->syncForward();
                QDialog *question = nullptr;
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] {
                        // This question is looked up by object name, not by class as the other
                        // dialogs are, and only while visible.
                        for (QWidget *w : QApplication::topLevelWidgets())
                            if (w->objectName() == u"confirmDialog"_s && w->isVisible())
                                question = qobject_cast<QDialog *>(w);
                        return question != nullptr;
                    },
                    5000));
                availabilityShotsSettle(600);
                availabilityShotsScreen(*page, dir + u"/availability_copy_forward"_s + suffix);
                // Dismisses the question without accepting it, so the page can be closed with no
                // dialog left over it.
                question->reject();
                availabilityShotsSettle(300);
            }
            page->close();
            availabilityShotsSettle(200);
        }
    }

    // Signs out while the local back end is still running; it stops when the test's locals are
    // destroyed. The shared theme and session services are then dropped, since their holders
    // outlive this test.
    testsupport::runTask(auth.signOut());
    ThemeService::holder().reset();
    SessionService::holder().reset();
}

} // namespace TAVRIN_UNIT
} // namespace
