// Writes pictures of the request queues (profile requests with the amend dialog, shift swaps) and of the
// team leave calendar with its day sheet, light and dark, inside the main layout and over the real
// services, from a copy of a data folder filled by the demo-organisation program (a few absences are added
// for the calendar). Skipped unless TAVRIN_SCREENSHOT_DIR, TAVRIN_DEMO_DATA, TAVRIN_DEMO_EMAIL and
// TAVRIN_ORG_PASSWORD are set; run it on its own. Used to look at the screens, not to check them.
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
#include "app/models/employee_model.h"
#include "app/services/rota_api/rota_api_leave.h"
#include "app/ui/screens/leave_calendar/team_leave_calendar_screen.h"
#include "app/ui/screens/requests/profile_amend_dialog.h"
#include "app/ui/screens/requests/profile_requests_screen.h"
#include "app/ui/screens/requests/swap_approval_screen.h"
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

void queueShotsCopy(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + u'/' + QDir(from).relativeFilePath(file);
        // QFile::copy does not create missing folders, so the parent has to exist first.
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(file, target);
    }
}

// Runs the event loop until a child of this type turns up anywhere below the layout, for up to 5
// seconds, so a screen that is built after navigateTo returns is still found. Gives null on
// timeout, which callers must check. The layout keeps ownership.
template<typename Widget>
Widget *queueShotsFind(MainLayout &layout)
{
    Widget *found = nullptr;
    if (!QTest::qWaitFor([&] { return (found = layout.findChild<Widget *>()) != nullptr; }, 5000))
        return nullptr;
    return found;
}

/// The window with the dialogs over it, as the screen shows them (a dialog is a window of its own).
void queueShotsScreen(QWidget &window, const QString &file)
{
    // For a top-level window this includes the title bar and is in desktop coordinates.
    const QRect area = window.frameGeometry();
    // Window id 0 means the whole desktop, so whatever lies over this area is in the picture.
    // QWidget::grab() would paint only the window itself, without separate dialog windows.
    window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(file);
}

// Keeps the event loop running for a fixed time so that timers and repaints can finish. It is used
// after the waits on a condition, as there is nothing to poll for a finished paint.
void queueShotsSettle(int ms = 400)
{
    QTest::qWait(ms);
    QCoreApplication::processEvents();
}

TEST(RequestQueuesScreenshots, WritesPicturesWhenAsked)
{
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    const QString demo = qEnvironmentVariable("TAVRIN_DEMO_DATA");
    const QString email = qEnvironmentVariable("TAVRIN_DEMO_EMAIL");
    const QString password = qEnvironmentVariable("TAVRIN_ORG_PASSWORD");
    // An unset variable reads as an empty string, so both cases skip here, before any store or
    // server is touched.
    if (dir.isEmpty() || demo.isEmpty() || email.isEmpty() || password.isEmpty())
        GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR, TAVRIN_DEMO_DATA, TAVRIN_DEMO_EMAIL or TAVRIN_ORG_PASSWORD not set";
    // ShellTheme::apply dereferences this below, so the test runner must have created a
    // QApplication and not a plain QCoreApplication.
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    // Declared before the backend, so it is destroyed after it and the folder outlives the server
    // that works in it.
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    queueShotsCopy(demo, data.path());

    PreferenceStore::install(std::make_unique<MemoryPreferenceStore>());
    ProtectedStore::install(std::make_unique<MemoryProtectedStore>());
    backend::BackendOptions options;
    options.dataDir = data.path();
    backend::LocalBackend local(options);
    backend::rota::RotaServer rotaServer(local, options.passwordIterations);
    QString error;
    ASSERT_TRUE(local.start(&error)) << error.toStdString();
    CloudOptions::setActive(
        CloudOptions::loopback(local.baseUrl(), u"local"_s, local.projectId(), local.defaultBucket()));
    // The rota client uses the same local server as the cloud options above, under its own path.
    // The base address is read only once start() has succeeded.
    RotaApiClient::setConfiguredBaseUrl(local.baseUrl().toString() + u"/v1/ostrail"_s);
    AuthService auth;
    testsupport::runTask(auth.signInWithEmail(email, password));
    // The rota login below needs the organisation code and the seeded admin's name and password,
    // which are read here after the email sign-in. An empty result ends the test before they are
    // dereferenced.
    const std::optional<BootstrapCredentials> admin =
        testsupport::runTask(FirestoreService::instance().fetchBootstrapCredentials());
    ASSERT_TRUE(admin.has_value());
    testsupport::runTask(RotaApiService::instance().loginOfficeStaff(admin->orgCode, admin->seededAdminUsername,
                                                                     admin->seededAdminPassword));
    testsupport::runTask(RotaApiService::instance().resolveClientIds(
        testsupport::runTask(FirestoreService::instance().fetchServiceUsers())));
    ThemeService::holder().install(std::make_unique<ThemeService>());
    testsupport::runTask(SessionService::instance().loginStaff(
        StaffUserModel(u"s1"_s, admin->seededAdminUsername, true, u"Manager"_s, QDateTime::currentDateTime()), true,
        false));
    registerAllScreens();

    // A few absences this month and next, so the calendar has something to show.
    const QList<EmployeeModel> staff = testsupport::runTask(FirestoreService::instance().fetchEmployees());
    testsupport::runTask(RotaApiService::instance().resolveStaffIds(staff));
    // Offsets in the table count from the first of the current month, so the pictures do not
    // depend on when the test is run.
    const QDate first(QDate::currentDate().year(), QDate::currentDate().month(), 1);
    const struct
    {
        // from is zero-based and days includes both ends: {0, 3, 5} starts on the 4th and ends on
        // the 8th. The last row starts on the 27th and ends 7 days later, always in the next
        // month.
        int staff, from, days;
        const char *type;
        bool approve;
    } absences[] = {{0, 3, 5, "annual", true},  {1, 4, 2, "sick", true},    {2, 4, 1, "annual", false},
                    {3, 4, 3, "annual", true},  {4, 11, 1, "sick", false},  {5, 16, 7, "annual", true},
                    {6, 18, 2, "family", true}, {7, 26, 8, "annual", false}};
    for (const auto &a : absences) {
        // A smaller demo organisation just gets fewer absences.
        if (a.staff >= staff.size())
            continue;
        const QDate start = first.addDays(a.from);
        testsupport::runTask(RotaApiLeave::instance().createLeave(staff[a.staff].id(), start, start.addDays(a.days - 1),
                                                                  QString::fromLatin1(a.type), std::nullopt,
                                                                  QString()));
    }
    // Approval is a second pass: the pending requests are read back to get their ids. Requests
    // that were in the demo data already are left alone unless staff member and start day both
    // match a row marked approve.
    RotaApiLeave::RequestFilter pending;
    pending.statuses = {u"pending"_s};
    const QList<TimeOffRequestModel> made = testsupport::runTask(RotaApiLeave::instance().getTimeOffRequests(pending));
    for (const TimeOffRequestModel &r : made)
        for (const auto &a : absences)
            if (a.approve && a.staff < staff.size() && staff[a.staff].id() == r.staffId
                && r.startDate.date() == first.addDays(a.from))
                testsupport::runTask(RotaApiLeave::instance().approveLeave(r.id));

    for (const bool dark : {false, true}) {
        // toggle() only flips the current state, so it is called just when the theme differs from
        // the one wanted.
        if (ThemeService::instance().isDark() != dark)
            testsupport::runTask(ThemeService::instance().toggle());
        ShellTheme::apply(*app, dark);
        const QString suffix = dark ? u"_dark.png"_s : u"_light.png"_s;

        // A new layout for each theme, destroyed at the end of the pass, so queueShotsFind cannot
        // return a screen from the previous pass.
        MainLayout layout;
        layout.setGeometry(0, 0, 1400, 900);
        layout.show();
        layout.navigateTo(AppScreen::profileRequests);
        ProfileRequestsScreen *requests = queueShotsFind<ProfileRequestsScreen>(layout);
        ASSERT_NE(requests, nullptr);
        // Needs at least one request in the demo data under the status shown first; at(0) below
        // relies on it too.
        ASSERT_TRUE(QTest::qWaitFor([&] { return requests->model()->rowCount() > 0; }, 8000));
        queueShotsSettle(600);
        layout.grab().save(dir + u"/profile_requests"_s + suffix);
        // Prefers a request with a photo, so the dialog has one to show. The last such request
        // wins, and the first row is used when there is none.
        ProfileEditRequestModel withPhoto = requests->model()->at(0);
        for (const ProfileEditRequestModel &r : requests->requests())
            if (r.hasRequestedPhoto)
                withPhoto = r;
        requests->amendAndApprove(withPhoto);
        ProfileAmendDialog *amend = nullptr;
        // The dialog is not there as soon as amendAndApprove returns, so both its existence and
        // its visibility are polled.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (amend = layout.findChild<ProfileAmendDialog *>()) && amend->isVisible(); }, 8000));
        queueShotsSettle(800);
        queueShotsScreen(layout, dir + u"/profile_amend_dialog"_s + suffix);
        // Dismissed and not accepted, as the dark pass goes through the same queue again on the
        // same data.
        amend->reject();
        queueShotsSettle(100);
        requests->selectStatus(u"amended"_s);
        // The row count alone could still be that of the previous list, so the status is checked
        // as well. The demo data must hold an amended request.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return requests->status() == u"amended"_s && requests->model()->rowCount() > 0; }, 8000));
        queueShotsSettle(400);
        layout.grab().save(dir + u"/profile_requests_amended"_s + suffix);

        layout.navigateTo(AppScreen::swaps);
        SwapApprovalScreen *swaps = queueShotsFind<SwapApprovalScreen>(layout);
        ASSERT_NE(swaps, nullptr);
        // Waits for loading to end and not for rows, so an empty swap queue is pictured as well.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !swaps->isLoading(); }, 8000));
        queueShotsSettle(600);
        layout.grab().save(dir + u"/shift_swaps"_s + suffix);

        layout.navigateTo(AppScreen::teamLeaveCalendar);
        TeamLeaveCalendarScreen *calendar = queueShotsFind<TeamLeaveCalendarScreen>(layout);
        ASSERT_NE(calendar, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !calendar->isLoading(); }, 8000));
        queueShotsSettle(600);
        layout.grab().save(dir + u"/team_leave_calendar"_s + suffix);
        // This is the 5th of the month, which the first four rows of the table all cover, approved
        // and pending ones among them.
        calendar->showDaySheet(first.addDays(4));
        queueShotsSettle(600);
        queueShotsScreen(layout, dir + u"/team_leave_day_sheet"_s + suffix);
        // The sheet is closed before the layout goes out of scope at the end of the pass.
        for (QDialog *d : layout.findChildren<QDialog *>())
            d->close();
        queueShotsSettle(100);
    }

    // Sign-out and the resets come while the local server is still alive; it is destroyed only
    // when the function returns.
    testsupport::runTask(auth.signOut());
    ThemeService::holder().reset();
    SessionService::holder().reset();
}

} // namespace
