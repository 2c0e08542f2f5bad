// Writes pictures of the leave screens and dialogs, light and dark, from a real run: the main layout over
// the real services on a copy of a data folder filled by the demo-organisation program, with a few
// requests, dual holiday pay, a saved holiday-pay calculation and a statutory record added through the
// rota server first (the conflict dialog falls back to a scripted answer when no pending request of the
// demo rota collides with a published shift). Skipped unless
// TAVRIN_SCREENSHOT_DIR, TAVRIN_DEMO_DATA, TAVRIN_DEMO_EMAIL and TAVRIN_ORG_PASSWORD are set; run it on its
// own (it points the process's cloud and rota-server clients at that folder's back end). Used to look at
// the screens, not to check them.
#include "app/models/bootstrap_credentials.h"
#include "app/models/staff_user_model.h"
#include "app/services/auth_service.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/rota_api/rota_api_client.h"
#include "app/services/rota_api/rota_api_leave.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/session_service.h"
#include "app/services/theme_service.h"
#include "app/ui/layout/main_layout.h"
#include "app/ui/layout/shell_theme.h"
#include "app/ui/screens/leave/annual_leave_records_screen.h"
#include "app/ui/screens/leave/holiday_pay_dialogs.h"
#include "app/ui/screens/leave/holidays_list_screen.h"
#include "app/ui/screens/leave/leave_dialogs.h"
#include "app/ui/screens/leave/leave_manager_page.h"
#include "app/ui/screens/leave/leave_review.h"
#include "app/ui/screens/sections/screen_sections.h"
#include "platform/cloud/cloud_options.h"
#include "platform/stores/memory_preference_store.h"
#include "platform/stores/memory_protected_store.h"
#include "platform/stores/protected_store.h"
#include "server/local_backend.h"
#include "server/rota/rota_server.h"
#include "tests/support/run_task.h"
#include "app/models/organisation_settings.h"
#include "app/services/rota_api/rota_api_organisation.h"
#include "app/ui/screens/leave/leave_source.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {

void leaveShotsCopy(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + u'/' + QDir(from).relativeFilePath(file);
        // QFile::copy does not create folders, so the parent has to exist first. mkpath also
        // succeeds when the folder is already there, as it is for the second file of a folder.
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(file, target);
    }
}

// Keeps the event loop running for the given time, so replies, timers and repaints go on before a
// picture is taken. A plain sleep would freeze the widgets instead.
void leaveShotsSettle(int ms = 400)
{
    QTest::qWait(ms);
    QCoreApplication::processEvents();
}

// Polls for up to eight seconds for a visible child dialog of type D, running events meanwhile, so
// a dialog opened a little later is still found. Hidden ones are passed over, and the last visible
// one wins if there are several. Gives null on a timeout, so callers must test the result.
template<typename D>
D *leaveShotsDialog(QWidget *within)
{
    D *found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (D *d : within->findChildren<D *>())
                if (d->isVisible())
                    found = d;
            return found != nullptr;
        },
        8000);
    return found;
}

/// The window with the dialogs over it, as the screen shows them (a dialog is a window of its own).
void leaveShotsScreen(QWidget &window, const QString &file)
{
    // Window id 0 means the whole screen, cropped here to the window's frame. QWidget::grab()
    // would draw only the window itself and miss the dialogs above it, so nothing else should
    // cover that area.
    const QRect area = window.frameGeometry();
    window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(file);
}

TEST(LeaveScreenshots, WritesPicturesWhenAsked)
{
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    const QString demo = qEnvironmentVariable("TAVRIN_DEMO_DATA");
    const QString email = qEnvironmentVariable("TAVRIN_DEMO_EMAIL");
    const QString password = qEnvironmentVariable("TAVRIN_ORG_PASSWORD");
    // An empty value counts as unset. The check comes before any process-wide store or client is
    // replaced, so a skipped run leaves them as they were.
    if (dir.isEmpty() || demo.isEmpty() || email.isEmpty() || password.isEmpty())
        GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR, TAVRIN_DEMO_DATA, TAVRIN_DEMO_EMAIL or TAVRIN_ORG_PASSWORD not set";
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    // Declared before the back end and the rota server, so it is destroyed after them and the
    // folder outlives the servers that use it.
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    // The run adds requests and changes settings, so it works on a copy and the demo folder stays
    // the same for the next run.
    leaveShotsCopy(demo, data.path());

    PreferenceStore::install(std::make_unique<MemoryPreferenceStore>());
    ProtectedStore::install(std::make_unique<MemoryProtectedStore>());
    backend::BackendOptions options;
    options.dataDir = data.path();
    backend::LocalBackend local(options);
    // The rota server is attached to the back end before start(), and the rota client is later
    // pointed at a path under that same back end's address.
    backend::rota::RotaServer rotaServer(local, options.passwordIterations);
    QString error;
    ASSERT_TRUE(local.start(&error)) << error.toStdString();
    // The address is read only once start() has succeeded, and both clients are configured before
    // the first sign-in.
    CloudOptions::setActive(
        CloudOptions::loopback(local.baseUrl(), u"local"_s, local.projectId(), local.defaultBucket()));
    RotaApiClient::setConfiguredBaseUrl(local.baseUrl().toString() + u"/v1/ostrail"_s);
    AuthService auth;
    // The order matters from here: the cloud sign-in comes first, then the administrator's
    // credentials are read from the cloud store, and these open the rota server session that the
    // leave calls use.
    testsupport::runTask(auth.signInWithEmail(email, password));
    const std::optional<BootstrapCredentials> admin =
        testsupport::runTask(FirestoreService::instance().fetchBootstrapCredentials());
    ASSERT_TRUE(admin.has_value());
    testsupport::runTask(RotaApiService::instance().loginOfficeStaff(admin->orgCode, admin->seededAdminUsername,
                                                                     admin->seededAdminPassword));
    const QList<EmployeeModel> staff = testsupport::runTask(FirestoreService::instance().fetchEmployees());
    ASSERT_FALSE(staff.isEmpty());
    // Done before the first leave call, since those calls name the employee by the id in this
    // list.
    testsupport::runTask(RotaApiService::instance().resolveStaffIds(staff));
    ThemeService::holder().install(std::make_unique<ThemeService>());
    testsupport::runTask(SessionService::instance().loginStaff(
        StaffUserModel(u"s1"_s, admin->seededAdminUsername, true, u"Manager"_s, QDateTime::currentDateTime()), true,
        false));
    registerAllScreens();

    // A few requests for the first active staff member: one pending, two booked, one sick day.
    EmployeeModel who = staff.first();
    // The first employee of the list stays chosen when nobody has an active contract.
    for (const EmployeeModel &e : staff)
        if (e.contractStatus() == u"Active") {
            who = e;
            break;
        }
    const QDate today = QDate::currentDate();
    RotaApiLeave &leave = RotaApiLeave::instance();
    // Waits for each request to be stored before returning, so the requests exist in the order of
    // the calls. An empty paid value leaves the number of paid days unstated.
    auto add = [&](QDate start, QDate end, const QString &type, std::optional<double> paid, const QString &note) {
        testsupport::runTask(leave.createLeave(who.id(), start, end, type, paid, note));
    };
    // Both ends of a range count: 40 to 38 days ago is three days, matching the 3.0 paid days, and
    // day 30 to day 34 below is five.
    add(today.addDays(-40), today.addDays(-38), u"annual"_s, 3.0, u"Family visit"_s);
    add(today.addDays(-12), today.addDays(-12), u"sick"_s, std::nullopt, QString());
    add(today.addDays(30), today.addDays(34), u"annual"_s, 5.0, u"Half term"_s);
    // With no status set, the filter returns whatever requests this person has, so the loop below
    // approves the demo data's own ones along with the three just added.
    RotaApiLeave::RequestFilter mine;
    mine.staffId = who.id();
    for (const TimeOffRequestModel &r : testsupport::runTask(leave.getTimeOffRequests(mine)))
        testsupport::runTask(leave.approveLeave(r.id));
    // Added after the approval loop so that it stays pending; the review dialog needs a pending
    // annual request.
    add(today.addDays(1), today.addDays(3), u"annual"_s, std::nullopt, u"Wedding in Chester"_s);
    // No staff id is set here, so this filter covers the whole organisation when a conflict is
    // looked for.
    RotaApiLeave::RequestFilter pendingOnly;
    pendingOnly.statuses = {u"pending"_s};
    // The current toggles are read first and sent back with one changed, so the others keep their
    // values.
    OrgFeatureToggles toggles = testsupport::runTask(RotaApiOrganisation::instance().getOrgFeatureToggles());
    toggles.dualHolidayPayEnabled = true;
    testsupport::runTask(RotaApiOrganisation::instance().updateOrgFeatureToggles(toggles));
    // The list is fetched again because the approvals changed the statuses. The type test leaves
    // out the sick day, and the pending request fails the status test.
    for (const TimeOffRequestModel &r : testsupport::runTask(leave.getTimeOffRequests(mine)))
        if (r.status == TimeOffRequestStatus::approved && r.leaveType == u"annual")
            testsupport::runTask(
                leave.saveHolidayPayCalculation(r.id, r.startDate.date(), r.endDate.date(), r.paidDays, std::nullopt));
    // A refusal is only logged, because the other pictures do not depend on this record.
    try {
        testsupport::runTask(leave.createAnnualLeaveRecord(who.id()));
    } catch (const std::exception &e) {
        qWarning() << "LeaveScreenshots: no statutory record saved:" << e.what();
    }

    for (const bool dark : {false, true}) {
        // toggle() only flips the theme, so it is called just when the current one differs from
        // the one wanted.
        if (ThemeService::instance().isDark() != dark)
            testsupport::runTask(ThemeService::instance().toggle());
        // Applied before the layout is built, and every widget is built anew in each pass, so none
        // carries over the other theme.
        ShellTheme::apply(*app, dark);
        const QString suffix = dark ? u"_dark.png"_s : u"_light.png"_s;

        MainLayout layout;
        layout.setGeometry(0, 0, 1400, 900);
        layout.show();
        layout.navigateTo(AppScreen::holidays);
        HolidaysListScreen *screen = nullptr;
        // The wait itself fills the pointer, as the screen may not exist yet when navigateTo()
        // returns.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return (screen = layout.findChild<HolidaysListScreen *>()) != nullptr; }, 5000));
        // The screen can exist before its data does, so the picture waits until the approved days
        // are known.
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->approvedDays().has_value(); }, 8000));
        leaveShotsSettle(800);
        layout.grab().save(dir + u"/leave_staff_list"_s + suffix);

        // The unique_ptr takes ownership of the page, which is released by hand below before the
        // variable is used again.
        std::unique_ptr<LeaveManagerPage> page(screen->openManager(who));
        page->setGeometry(0, 0, 1400, 900);
        page->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page->isLoading(); }, 8000));
        leaveShotsSettle(600);
        page->grab().save(dir + u"/leave_manager"_s + suffix);

        page->addLeave();
        if (auto *added = leaveShotsDialog<AddLeaveDialog>(page.get())) {
            // Five days, clear of the ranges added above, which end 34 days from now.
            added->setRange(today.addDays(60), today.addDays(64));
            leaveShotsSettle(300);
            leaveShotsScreen(*page, dir + u"/leave_add_dialog"_s + suffix);
            added->reject();
        }
        leaveShotsSettle(100);

        // An empty id means that no pending annual request was found, and the review picture is
        // then left out. With several matches the last one is used.
        TimeOffRequestModel pending;
        for (const TimeOffRequestModel &r : page->requests())
            if (r.status == TimeOffRequestStatus::pending && r.leaveType == u"annual")
                pending = r;
        if (!pending.id.isEmpty()) {
            page->reviewRequest(pending);
            if (auto *review = leaveShotsDialog<LeaveReviewDialog>(page.get())) {
                (void)QTest::qWaitFor([&] { return review->panel() && !review->panel()->isLoading(); }, 8000);
                leaveShotsSettle(300);
                // The picture is taken even if the panel is still loading after eight seconds,
                // since that wait's result is ignored.
                leaveShotsScreen(*page, dir + u"/leave_review_dialog"_s + suffix);
                review->reject();
            }
            leaveShotsSettle(100);
        }
        page.reset();

        // The conflict dialog: the first pending request of the organisation that collides with a
        // published shift, or, when the demo rota has none, a scripted answer.
        std::optional<LeaveConflictPreview> preview;
        // Stops at the first request with something to show, which may belong to another employee
        // than the one chosen above.
        for (const TimeOffRequestModel &r : testsupport::runTask(leave.getTimeOffRequests(pendingOnly))) {
            LeaveConflictPreview p =
                testsupport::runTask(leavereview::fetchLeaveConflictPreview(r.id, LeaveSource::instance()));
            if (p.hasAnything()) {
                preview = p;
                break;
            }
        }
        if (!preview) {
            // The first scripted shift runs tomorrow from 07:00 for 8 * 3600 seconds, to 15:00.
            // The second is today from 07:00 to 08:00 and has no place name, so the dialog is
            // shown both with and without one.
            const QDateTime start(today.addDays(1), QTime(7, 0));
            LeaveShiftConflicts scripted;
            scripted.conflicts = {
                LeaveShiftConflict{u"Rose House"_s, start, start.addSecs(8 * 3600), true},
                LeaveShiftConflict{std::nullopt, start.addDays(-1), start.addDays(-1).addSecs(3600), false}};
            preview = LeaveConflictPreview{scripted, std::nullopt};
        }
        QWidget host;
        host.setGeometry(0, 0, 1000, 800);
        host.show();
        auto *conflicts = new LeaveConflictDialog(*preview, &host);
        conflicts->show();
        leaveShotsSettle(300);
        conflicts->grab().save(dir + u"/leave_conflict_dialog"_s + suffix);
        delete conflicts;

        // The holiday pay record of a booked request and its correction.
        page = std::make_unique<LeaveManagerPage>(who);
        page->setGeometry(0, 0, 1400, 900);
        page->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page->isLoading(); }, 8000));
        // The calculations were saved for approved annual requests, the same kind picked here, so
        // the record dialog has one to load.
        TimeOffRequestModel booked;
        for (const TimeOffRequestModel &r : page->requests())
            if (r.status == TimeOffRequestStatus::approved && r.leaveType == u"annual")
                booked = r;
        if (!booked.id.isEmpty()) {
            auto *record = new HolidayPayRecordDialog(booked, who.name(), LeaveSource::instance(), page.get());
            record->show();
            (void)QTest::qWaitFor([&] { return record->chain().has_value(); }, 8000);
            leaveShotsSettle(300);
            record->grab().save(dir + u"/holiday_pay_record_dialog"_s + suffix);
            // The correction starts from the calculation now in force; without one, only the
            // record is pictured.
            if (const std::optional<HolidayPayCalculation> live = record->operative()) {
                auto *correction = new HolidayPayCorrectionDialog(booked, *live, LeaveSource::instance(), record);
                correction->show();
                leaveShotsSettle(800);
                correction->grab().save(dir + u"/holiday_pay_correction_dialog"_s + suffix);
                // The correction is a child of the record dialog, so it must go first. Deleting
                // the record would delete it too and leave this pointer dangling.
                delete correction;
            }
            delete record;
        }
        page.reset();

        // Leave Records, on the destination, with the record the server would keep now.
        layout.navigateTo(AppScreen::annualLeaveRecords);
        AnnualLeaveRecordsScreen *records = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (records = layout.findChild<AnnualLeaveRecordsScreen *>()) != nullptr; }, 5000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !records->isLoading(); }, 8000));
        // The employee is selected only after loading has ended, and the preview is run for that
        // selection.
        records->select(who.id());
        records->runPreview();
        (void)QTest::qWaitFor([&] { return records->previewRecord().has_value() && !records->isBusy(); }, 8000);
        leaveShotsSettle(600);
        layout.grab().save(dir + u"/leave_records"_s + suffix);
    }

    // Signing out comes while the back end is still running, as it stops only when the locals are
    // destroyed at the end of the test.
    testsupport::runTask(auth.signOut());
    // The holders are process-wide, so they are emptied to keep this theme service and session
    // from outliving the test.
    ThemeService::holder().reset();
    SessionService::holder().reset();
}

} // namespace
