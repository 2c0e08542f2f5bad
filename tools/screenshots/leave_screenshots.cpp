// Writes pictures of the leave screens and dialogs, light and dark, on the demo organisation
// (screenshot_support.h says how to run it), with a few requests, dual holiday pay, a saved holiday-pay
// calculation and a statutory record added through the rota server first (the conflict dialog falls back
// to a scripted answer when no pending request of the demo rota collides with a published shift).
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/rota_api/rota_api_leave.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/ui/layout/main_layout.h"
#include "app/ui/screens/leave_availability/annual_leave_records_screen.h"
#include "app/ui/screens/leave_availability/holiday_pay_dialogs.h"
#include "app/ui/screens/leave_availability/holidays_list_screen.h"
#include "app/ui/screens/leave_availability/leave_dialogs.h"
#include "app/ui/screens/leave_availability/leave_manager_page.h"
#include "app/ui/screens/leave_availability/leave_review.h"
#include "tests/support/run_task.h"
#include "app/models/organisation/organisation_settings.h"
#include "app/services/rota_api/rota_api_organisation.h"
#include "app/ui/screens/leave_availability/leave_source.h"
#include "tests/support/wait_until.h"
#include "tools/screenshots/screenshot_support.h"

#include <QDialog>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

template<typename D>
D *leaveShotsDialog(QWidget *within)
{
    D *found = nullptr;
    (void)testsupport::waitUntil(
        [&] {
            for (D *d : within->findChildren<D *>())
                if (d->isVisible())
                    found = d;
            return found != nullptr;
        },
        8000);
    return found;
}

TEST(LeaveScreenshots, WritesPicturesWhenAsked)
{
    if (!screenshots::DemoSession::wanted())
        GTEST_SKIP() << screenshots::DemoSession::skipReason();
    const screenshots::DemoSession &demo = screenshots::DemoSession::shared();
    ASSERT_TRUE(demo.error().isEmpty()) << demo.error().toStdString();
    const QString dir = screenshots::outputDir();
    const QList<EmployeeModel> staff = testsupport::runTask(FirestoreService::instance().fetchEmployees());
    ASSERT_FALSE(staff.isEmpty());
    testsupport::runTask(RotaApiService::instance().resolveStaffIds(staff));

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
    RotaApiLeave::RequestFilter pendingOnly;
    pendingOnly.statuses = {u"pending"_s};
    OrgFeatureToggles toggles = testsupport::runTask(RotaApiOrganisation::instance().getOrgFeatureToggles());
    toggles.dualHolidayPayEnabled = true;
    testsupport::runTask(RotaApiOrganisation::instance().updateOrgFeatureToggles(toggles));
    for (const TimeOffRequestModel &r : testsupport::runTask(leave.getTimeOffRequests(mine)))
        if (r.status == TimeOffRequestStatus::approved && r.leaveType == u"annual")
            testsupport::runTask(
                leave.saveHolidayPayCalculation(r.id, r.startDate.date(), r.endDate.date(), r.paidDays, std::nullopt));
    try {
        testsupport::runTask(leave.createAnnualLeaveRecord(who.id()));
    } catch (const std::exception &e) {
        qWarning() << "LeaveScreenshots: no statutory record saved:" << e.what();
    }

    screenshots::forEachTheme([&](bool, const QString &suffix) {
        MainLayout layout;
        layout.setGeometry(0, 0, 1400, 900);
        layout.show();
        layout.navigateTo(AppScreen::holidays);
        HolidaysListScreen *screen = nullptr;
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return (screen = layout.findChild<HolidaysListScreen *>()) != nullptr; }, 5000));
        ASSERT_TRUE(testsupport::waitUntil([&] { return screen->approvedDays().has_value(); }, 8000));
        screenshots::settle(800);
        layout.grab().save(dir + u"/leave_staff_list"_s + suffix);

        // A row opens the leave manager as a page inside the main window, at 1280 x 720.
        {
            MainLayout small;
            small.setGeometry(0, 0, 1280, 720);
            small.show();
            small.navigateTo(AppScreen::holidays);
            HolidaysListScreen *list = nullptr;
            ASSERT_TRUE(testsupport::waitUntil(
                [&] { return (list = small.findChild<HolidaysListScreen *>()) != nullptr; }, 5000));
            list->showManager(who);
            LeaveManagerPage *inside = nullptr;
            ASSERT_TRUE(testsupport::waitUntil(
                [&] { return (inside = small.findChild<LeaveManagerPage *>()) != nullptr && !inside->isLoading(); },
                8000));
            screenshots::settle(600);
            screenshots::save(small, u"leave_manager_in_window"_s, suffix);
        }

        std::unique_ptr<LeaveManagerPage> page(screen->openManager(who));
        page->setGeometry(0, 0, 1400, 900);
        page->show();
        ASSERT_TRUE(testsupport::waitUntil([&] { return !page->isLoading(); }, 8000));
        screenshots::settle(600);
        page->grab().save(dir + u"/leave_manager"_s + suffix);

        page->addLeave();
        if (auto *added = leaveShotsDialog<AddLeaveDialog>(page.get())) {
            added->setRange(today.addDays(60), today.addDays(64));
            screenshots::settle(300);
            screenshots::saveWithDialogs(*page, u"leave_add_dialog"_s, suffix);
            added->reject();
        }
        screenshots::settle(100);

        TimeOffRequestModel pending;
        for (const TimeOffRequestModel &r : page->requests())
            if (r.status == TimeOffRequestStatus::pending && r.leaveType == u"annual")
                pending = r;
        if (!pending.id.isEmpty()) {
            page->reviewRequest(pending);
            if (auto *review = leaveShotsDialog<LeaveReviewDialog>(page.get())) {
                (void)testsupport::waitUntil([&] { return review->panel() && !review->panel()->isLoading(); }, 8000);
                screenshots::settle(300);
                screenshots::saveWithDialogs(*page, u"leave_review_dialog"_s, suffix);
                // More paid than the balance holds: said, and still allowed.
                review->paidField()->setText(u"30"_s);
                screenshots::settle(300);
                screenshots::saveWithDialogs(*page, u"leave_review_over_balance"_s, suffix);
                review->reject();
            }
            screenshots::settle(100);
        }

        // Leave Records as a page over the manager, with the way back.
        page->openStatutoryRecord();
        screenshots::settle(1500);
        page->grab().save(dir + u"/leave_records_page"_s + suffix);
        page.reset();

        // The conflict dialog: the first pending request of the organisation that collides with a
        // published shift, or, when the demo rota has none, a scripted answer.
        std::optional<LeaveConflictPreview> preview;
        for (const TimeOffRequestModel &r : testsupport::runTask(leave.getTimeOffRequests(pendingOnly))) {
            LeaveConflictPreview p =
                testsupport::runTask(leavereview::fetchLeaveConflictPreview(r.id, LeaveSource::instance()));
            if (p.hasAnything()) {
                preview = p;
                break;
            }
        }
        if (!preview) {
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
        screenshots::settle(300);
        conflicts->grab().save(dir + u"/leave_conflict_dialog"_s + suffix);
        delete conflicts;

        // The holiday pay record of a booked request and its correction.
        page = std::make_unique<LeaveManagerPage>(who);
        page->setGeometry(0, 0, 1400, 900);
        page->show();
        ASSERT_TRUE(testsupport::waitUntil([&] { return !page->isLoading(); }, 8000));
        TimeOffRequestModel booked;
        for (const TimeOffRequestModel &r : page->requests())
            if (r.status == TimeOffRequestStatus::approved && r.leaveType == u"annual")
                booked = r;
        if (!booked.id.isEmpty()) {
            auto *record = new HolidayPayRecordDialog(booked, who.name(), LeaveSource::instance(), page.get());
            record->show();
            (void)testsupport::waitUntil([&] { return record->chain().has_value(); }, 8000);
            screenshots::settle(300);
            record->grab().save(dir + u"/holiday_pay_record_dialog"_s + suffix);
            if (const std::optional<HolidayPayCalculation> live = record->operative()) {
                auto *correction = new HolidayPayCorrectionDialog(booked, *live, LeaveSource::instance(), record);
                correction->show();
                screenshots::settle(800);
                correction->grab().save(dir + u"/holiday_pay_correction_dialog"_s + suffix);
                delete correction;
            }
            delete record;
        }
        page.reset();

        // Leave Records, on the destination, with the record the server would keep now.
        layout.navigateTo(AppScreen::annualLeaveRecords);
        AnnualLeaveRecordsScreen *records = nullptr;
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return (records = layout.findChild<AnnualLeaveRecordsScreen *>()) != nullptr; }, 5000));
        ASSERT_TRUE(testsupport::waitUntil([&] { return !records->isLoading(); }, 8000));
        records->select(who.id());
        records->runPreview();
        (void)testsupport::waitUntil([&] { return records->previewRecord().has_value() && !records->isBusy(); }, 8000);
        screenshots::settle(600);
        layout.grab().save(dir + u"/leave_records"_s + suffix);
    });
}

} // namespace TAVRIN_UNIT
} // namespace
