// Writes pictures of the leave screens, light and dark. The leave destination, one person's leave manager,
// "Add Leave", the review and the conflict dialog come from a real run: the main layout over the real
// services on a copy of a data folder filled by the demo-organisation program, with a few requests added
// through the rota server first. The holiday pay panel and dialogs and the statutory records screen are
// pictured over a scripted source while the rota server does not offer their operations. Skipped unless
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
#include "tests/ui/leave/fake_leave_source.h"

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
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(file, target);
    }
}

void leaveShotsSettle(int ms = 400)
{
    QTest::qWait(ms);
    QCoreApplication::processEvents();
}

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
    const QRect area = window.frameGeometry();
    window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(file);
}

/// Calculations and records for the pictures of the parts the rota server does not offer yet.
void fillScripted(leavetest::FakeLeaveSource &fake, const EmployeeModel &who)
{
    fake.staff = {who};
    fake.toggles.dualHolidayPayEnabled = true;
    HolidayPayCalculation preview;
    preview.id = u"hp2"_s;
    preview.timeOffRequestId = u"p1"_s;
    preview.currency = u"GBP"_s;
    preview.status = HolidayPayStatus::complete;
    preview.referenceWeeksUsed = 52;
    preview.referenceWeeksZeroPay = 3;
    preview.averagedHolidayPayPence = 41250;
    preview.contractedHolidayPayPence = 38813;
    preview.holidayPayPence = 41250;
    preview.methodSource = u"derived"_s;
    preview.employmentType = u"zero_hours"_s;
    preview.generatedAt = QDateTime(QDate(2026, 11, 20), QTime(10, 0));
    fake.previewAnswer = preview;
    HolidayPayCalculation older = preview;
    older.id = u"hp1"_s;
    older.holidayPayPence = 38813;
    older.method = HolidayPayMethod::contracted;
    older.generatedAt = QDateTime(QDate(2026, 11, 2), QTime(9, 0));
    older.voidedAt = QDateTime(QDate(2026, 11, 20), QTime(9, 59));
    HolidayPayCalculation current = preview;
    current.supersedesId = u"hp1"_s;
    fake.calculations = {older, current};

    AnnualLeaveRecordModel record;
    record.id = u"alr1"_s;
    record.staffId = who.id();
    record.staffName = who.name();
    record.leaveYearStart = QDate(2025, 4, 1);
    record.leaveYearEnd = QDate(2026, 3, 31);
    record.workerLeaveType = u"regular"_s;
    record.accrualMethod = u"fixed"_s;
    record.payMethod = u"brazel_52_week"_s;
    record.entitlementTotalHours = 210;
    record.accruedHours = 210;
    record.carriedOverHours = 7.5;
    record.takenHours = 180;
    record.remainingHours = 37.5;
    record.totalHolidayPayPence = 265012;
    record.unevidencedWeeks = 1;
    record.computedAt = QDateTime(QDate(2026, 4, 8), QTime(14, 5));
    record.retainUntil = QDate(2032, 4, 8);
    record.sourceSummary = {
        {u"accrual_events"_s, 12}, {u"approved_annual_leave_requests"_s, 6}, {u"holiday_pay_calculations"_s, 5}};
    record.coverage = {{u"16B(2)(a)"_s, u"Leave entitlement"_s, true, std::nullopt},
                       {u"16B(2)(b)"_s, u"Leave taken"_s, true, std::nullopt},
                       {u"16B(2)(c)"_s, u"Holiday pay for leave taken"_s, false, u"1 week without a calculation"_s},
                       {u"16B(2)(d)"_s, u"Payment in lieu"_s, true, u"No termination in this leave year"_s}};
    record.fullyEvidenced = false;
    fake.records = {record};
    fake.recordPreview = record;
    fake.recordPreview.id.reset();
    fake.recordPreview.leaveYearStart = QDate(2026, 4, 1);
    fake.recordPreview.leaveYearEnd = QDate(2027, 3, 31);
    fake.recordPreview.unevidencedWeeks = 0;
    fake.recordPreview.fullyEvidenced = true;
    fake.recordPreview.coverage[2].evidenced = true;
    fake.recordPreview.coverage[2].reason.reset();
}

TEST(LeaveScreenshots, WritesPicturesWhenAsked)
{
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    const QString demo = qEnvironmentVariable("TAVRIN_DEMO_DATA");
    const QString email = qEnvironmentVariable("TAVRIN_DEMO_EMAIL");
    const QString password = qEnvironmentVariable("TAVRIN_ORG_PASSWORD");
    if (dir.isEmpty() || demo.isEmpty() || email.isEmpty() || password.isEmpty())
        GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR, TAVRIN_DEMO_DATA, TAVRIN_DEMO_EMAIL or TAVRIN_ORG_PASSWORD not set";
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    leaveShotsCopy(demo, data.path());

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
    RotaApiClient::setConfiguredBaseUrl(local.baseUrl().toString() + u"/v1/ostrail"_s);
    AuthService auth;
    testsupport::runTask(auth.signInWithEmail(email, password));
    const std::optional<BootstrapCredentials> admin =
        testsupport::runTask(FirestoreService::instance().fetchBootstrapCredentials());
    ASSERT_TRUE(admin.has_value());
    testsupport::runTask(RotaApiService::instance().loginOfficeStaff(admin->orgCode, admin->seededAdminUsername,
                                                                     admin->seededAdminPassword));
    const QList<EmployeeModel> staff = testsupport::runTask(FirestoreService::instance().fetchEmployees());
    ASSERT_FALSE(staff.isEmpty());
    testsupport::runTask(RotaApiService::instance().resolveStaffIds(staff));
    ThemeService::holder().install(std::make_unique<ThemeService>());
    testsupport::runTask(SessionService::instance().loginStaff(
        StaffUserModel(u"s1"_s, admin->seededAdminUsername, true, u"Manager"_s, QDateTime::currentDateTime()), true,
        false));
    registerAllScreens();

    // A few requests for the first active staff member: one pending, two booked, one sick day.
    EmployeeModel who = staff.first();
    for (const EmployeeModel &e : staff)
        if (e.contractStatus() == u"Active") {
            who = e;
            break;
        }
    const QDate today = QDate::currentDate();
    RotaApiLeave &leave = RotaApiLeave::instance();
    auto add = [&](QDate start, QDate end, const QString &type, std::optional<double> paid, const QString &note) {
        testsupport::runTask(leave.createLeave(who.id(), start, end, type, paid, note));
    };
    add(today.addDays(-40), today.addDays(-38), u"annual"_s, 3.0, u"Family visit"_s);
    add(today.addDays(-12), today.addDays(-12), u"sick"_s, std::nullopt, QString());
    add(today.addDays(30), today.addDays(34), u"annual"_s, 5.0, u"Half term"_s);
    RotaApiLeave::RequestFilter mine;
    mine.staffId = who.id();
    for (const TimeOffRequestModel &r : testsupport::runTask(leave.getTimeOffRequests(mine)))
        testsupport::runTask(leave.approveLeave(r.id));
    add(today.addDays(1), today.addDays(3), u"annual"_s, std::nullopt, u"Wedding in Chester"_s);

    for (const bool dark : {false, true}) {
        if (ThemeService::instance().isDark() != dark)
            testsupport::runTask(ThemeService::instance().toggle());
        ShellTheme::apply(*app, dark);
        const QString suffix = dark ? u"_dark.png"_s : u"_light.png"_s;

        MainLayout layout;
        layout.setGeometry(0, 0, 1400, 900);
        layout.show();
        layout.navigateTo(AppScreen::holidays);
        HolidaysListScreen *screen = nullptr;
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return (screen = layout.findChild<HolidaysListScreen *>()) != nullptr; }, 5000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->approvedDays().has_value(); }, 8000));
        leaveShotsSettle(800);
        layout.grab().save(dir + u"/leave_staff_list"_s + suffix);

        std::unique_ptr<LeaveManagerPage> page(screen->openManager(who));
        page->setGeometry(0, 0, 1400, 900);
        page->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page->isLoading(); }, 8000));
        leaveShotsSettle(600);
        page->grab().save(dir + u"/leave_manager"_s + suffix);

        page->addLeave();
        if (auto *added = leaveShotsDialog<AddLeaveDialog>(page.get())) {
            added->setRange(today.addDays(60), today.addDays(64));
            leaveShotsSettle(300);
            leaveShotsScreen(*page, dir + u"/leave_add_dialog"_s + suffix);
            added->reject();
        }
        leaveShotsSettle(100);

        TimeOffRequestModel pending;
        for (const TimeOffRequestModel &r : page->requests())
            if (r.status == TimeOffRequestStatus::pending && r.leaveType == u"annual")
                pending = r;
        if (!pending.id.isEmpty()) {
            page->reviewRequest(pending);
            if (auto *review = leaveShotsDialog<LeaveReviewDialog>(page.get())) {
                leaveShotsSettle(300);
                leaveShotsScreen(*page, dir + u"/leave_review_dialog"_s + suffix);
                review->reject();
            }
            leaveShotsSettle(100);
        }
        page.reset();

        // The parts over a scripted source.
        leavetest::FakeLeaveSource fake;
        fillScripted(fake, who);
        const QDateTime start(today.addDays(1), QTime(7, 0));
        fake.conflicts.conflicts = {
            LeaveShiftConflict{u"Rose House"_s, start, start.addSecs(8 * 3600), true},
            LeaveShiftConflict{u"Oak Lodge"_s, start.addDays(1), start.addDays(1).addSecs(8 * 3600), true},
            LeaveShiftConflict{std::nullopt, start.addDays(-1), start.addDays(-1).addSecs(3600), false}};
        auto *conflicts = new LeaveConflictDialog(LeaveConflictPreview{fake.conflicts, std::nullopt}, nullptr);
        conflicts->show();
        leaveShotsSettle(300);
        conflicts->grab().save(dir + u"/leave_conflict_dialog"_s + suffix);
        delete conflicts;

        QWidget host;
        host.setGeometry(0, 0, 1000, 800);
        host.show();
        leavereview::ReviewContext context{.anchor = &host,
                                           .source = fake,
                                           .request = leavetest::request(u"p1"_s, today.addDays(1), today.addDays(3),
                                                                         TimeOffRequestStatus::pending, u"annual"_s,
                                                                         std::nullopt, QString(), who.id()),
                                           .isAmendment = false,
                                           .unit = u"days"_s,
                                           .minimumHours = 4,
                                           .allStaff = staff,
                                           .recordsHolidayPay = true};
        auto *review = new LeaveReviewDialog(context, &host);
        review->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return review->panel() && review->panel()->preview().has_value(); }, 5000));
        leaveShotsSettle(300);
        review->grab().save(dir + u"/leave_review_holiday_pay"_s + suffix);
        delete review;

        const TimeOffRequestModel booked = leavetest::request(u"p1"_s, today.addDays(-40), today.addDays(-38),
                                                              TimeOffRequestStatus::approved, u"annual"_s, 3.0);
        auto *record = new HolidayPayRecordDialog(booked, who.name(), fake, &host);
        record->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return record->chain().has_value(); }, 5000));
        leaveShotsSettle(300);
        record->grab().save(dir + u"/holiday_pay_record_dialog"_s + suffix);
        auto *correction = new HolidayPayCorrectionDialog(booked, fake.calculations[1], fake, record);
        correction->show();
        leaveShotsSettle(300);
        correction->grab().save(dir + u"/holiday_pay_correction_dialog"_s + suffix);
        delete correction;
        delete record;

        auto *records = new AnnualLeaveRecordsScreen(who.id(), nullptr, &fake);
        records->setMayLiveOutsideShell(true);
        records->setGeometry(0, 0, 1400, 1000);
        records->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !records->isLoading(); }, 5000));
        records->runPreview();
        ASSERT_TRUE(QTest::qWaitFor([&] { return records->previewRecord().has_value(); }, 5000));
        leaveShotsSettle(400);
        records->grab().save(dir + u"/leave_records"_s + suffix);
        delete records;
    }

    testsupport::runTask(auth.signOut());
    ThemeService::holder().reset();
    SessionService::holder().reset();
}

} // namespace
