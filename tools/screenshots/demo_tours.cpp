/*
 * Walks the main layout through the rota, employees, leave, availability, timesheets and admin
 * settings screens, and hands each stop to a visit callback as a name, the widget to look at and
 * whether its dialogs belong to it. The walking is thus kept apart from what is done at a stop;
 * pictureVisit() supplies the callback that saves pictures. Screens load asynchronously, so the
 * tours poll a screen's own state before they go on. leaveTour() needs the person whose requests
 * leaveTourPerson() has already put on the server. A failed ASSERT returns from the function it
 * stands in, so it ends that tour but not its caller.
 */
#include "tools/screenshots/demo_tours.h"

#include "app/base/app_clock.h"
#include "app/models/organisation/organisation_settings.h"
#include "app/models/service_user_model.h"
#include "app/services/core/rota/slot_id.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/org_admin/organisation_deletion.h"
#include "app/services/rota_api/rota_api_leave.h"
#include "app/services/rota_api/rota_api_organisation.h"
#include "app/services/rota_api/rota_api_rota.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/ui/dialogs/typed_confirmation_dialog.h"
#include "app/ui/layout/main_layout.h"
#include "app/ui/screens/admin/admin_settings_screen.h"
#include "app/ui/screens/admin/data_tools_cards.h"
#include "app/ui/screens/leave_availability/annual_leave_records_screen.h"
#include "app/ui/screens/leave_availability/availability_dialogs.h"
#include "app/ui/screens/leave_availability/availability_grid_model.h"
#include "app/ui/screens/leave_availability/availability_grid_screen.h"
#include "app/ui/screens/leave_availability/holiday_pay_dialogs.h"
#include "app/ui/screens/leave_availability/holidays_list_screen.h"
#include "app/ui/screens/leave_availability/leave_dialogs.h"
#include "app/ui/screens/leave_availability/leave_manager_page.h"
#include "app/ui/screens/leave_availability/leave_review.h"
#include "app/ui/screens/leave_availability/leave_source.h"
#include "app/ui/screens/leave_availability/request_availability_dialog.h"
#include "app/ui/screens/leave_availability/shift_availability_list_screen.h"
#include "app/ui/screens/rota/candidate_picker_wiring.h"
#include "app/ui/screens/rota/custom_rota_view_screen.h"
#include "app/ui/screens/rota/priority_settings_screen.h"
#include "app/ui/screens/rota/rota_grid_view.h"
#include "app/ui/screens/rota/rota_screen.h"
#include "app/ui/screens/rota/rota_screen_state.h"
#include "app/ui/screens/rota/rota_tabs_conflict_panel.h"
#include "app/ui/screens/rota/staff_sidebar_wiring.h"
#include "app/ui/screens/staff_sites/employee_dialog.h"
#include "app/ui/screens/staff_sites/employees_screen.h"
#include "app/ui/screens/timesheets/adjust_hours_dialog.h"
#include "app/ui/screens/timesheets/timesheet_detail_dialog.h"
#include "app/ui/screens/timesheets/timesheets_screen.h"
#include "app/ui/screens/timesheets/timesheets_source.h"
#include "app/ui/widgets/address_autocomplete_field.h"
#include "app/ui/widgets/record_list_pane.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/staff_list_widget.h"
#include "tests/support/run_task.h"
#include "tests/support/wait_until.h"
#include "tools/screenshots/screenshot_support.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace screenshots {

namespace {

/// The last visible dialog of type D among `within`'s children, waited for.
template<typename D>
D *tourChildDialog(QWidget *within)
{
    // Only visible dialogs count, so one that was rejected but not yet destroyed is passed over.
    // When 8 seconds go by without a match the result is null, with no failure recorded here; the
    // caller decides whether that matters.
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

/// The visible top-level dialog of type D (named `name` when one is given), waited for.
template<typename D = QDialog>
D *tourTopDialog(const QString &name = {}, int ms = 5000)
{
    // This looks through the application's top-level widgets, so the dialog's parent need not be
    // known. An empty name accepts any object name. With the default type QDialog, the name is
    // what tells one dialog from another.
    D *found = nullptr;
    (void)testsupport::waitUntil(
        [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<D *>(w); d && d->isVisible() && (name.isEmpty() || d->objectName() == name))
                    found = d;
            return found != nullptr;
        },
        ms);
    return found;
}

// Focuses the control and presses Return on it, so the control need not be in view for a mouse
// click. A missing control ends only this helper; the caller carries on and fails at its next
// check, when the dialog it waits for doesn't appear.
void tourPress(QWidget *root, const QString &name)
{
    auto *target = root->findChild<QWidget *>(name);
    ASSERT_NE(target, nullptr) << name.toStdString();
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Return);
}

/// Calls that change nothing; the rota server step fails as an unreachable server would.
class TourScriptedDeletionCalls final : public OrganisationDeletionCalls
{
public:
    QCoro::Task<void> reauthenticate(QString) override { co_return; }
    QCoro::Task<std::optional<QString>> findServerOrganisation() override { co_return u"demo"_s; }
    QCoro::Task<bool> organisationOnLegalHold() override { co_return false; }
    QCoro::Task<QStringList> deleteDocuments() override
    {
        co_return QStringList{u"organization_logos/demo/logo_1718000000.jpg"_s};
    }
    QCoro::Task<void> deleteServerOrganisation(QString) override
    {
        // The co_return after the throw is never reached, but it makes this function a coroutine.
        // Without it the exception would leave the call itself, instead of being held in the task
        // and raised where the task is awaited.
        throw std::runtime_error("Could not reach the rota server. Check the connection and try again.");
        co_return;
    }
    QCoro::Task<void> signOut() override { co_return; }
    QCoro::Task<void> deleteSignInAccount(QString) override { co_return; }
    QCoro::Task<void> endSession() override { co_return; }
};

} // namespace

TourVisit pictureVisit(const QString &suffix)
{
    // The suffix is captured by value because the returned callback outlives this call; a
    // reference could be left pointing at a string that is gone.
    return [suffix](const TourStop &stop) {
        if (stop.withDialogs)
            saveWithDialogs(*stop.shown, stop.name, suffix);
        else
            save(*stop.shown, stop.name, suffix);
    };
}

void rotaActionsTour(MainLayout &layout, const TourVisit &visit)
{
    layout.navigateTo(AppScreen::rota);
    RotaScreen *rota = waitForChild<RotaScreen>(layout);
    ASSERT_NE(rota, nullptr);
    // Two kinds of loading have to finish: the rota itself and the legal rule loads, which are
    // counted separately. Waiting for the first alone could picture the sidebar while rule loads
    // are still running.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return !rota->state().isLoading && rota->state().legalRuleLoadsRunning == 0; }, 20000));
    if (StaffSidebarWiring *wiring = StaffSidebarWiring::of(rota))
        wiring->conflictPanel()->setExpanded(true);
    settle(800);
    visit({u"rota_sidebar_conflicts_demo"_s, &layout});

    // The picker of the first filled slot the grid shows.
    const RotaScreenState &s = rota->state();
    // Slots without an assignment, and slots the grid gives no centre for, are skipped. The loop
    // stops after the first picker it pictures, and if no slot yields one the tour goes on without
    // that stop.
    for (auto it = s.assignments.cbegin(); it != s.assignments.cend(); ++it) {
        if (!*it || !rota->gridView()->slotCentre(it.key()))
            continue;
        // The third argument is the part of the slot key before its first underscore: a key
        // "a_b_c" would give "a".
        CandidatePickerDialog *picker =
            CandidatePickerWiring::showCandidatePicker(rota, it.key(), it.key().section(u'_', 0, 0));
        if (!picker)
            continue;
        settle(400);
        visit({u"candidate_picker_demo"_s, &layout, true});
        picker->close();
        break;
    }

    layout.navigateTo(AppScreen::priorities);
    auto *priorities = waitForChild<PrioritySettingsScreen>(layout);
    ASSERT_NE(priorities, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !priorities->isLoading(); }, 20000));
    settle(400);
    visit({u"priorities_demo"_s, &layout});

    layout.navigateTo(AppScreen::customRotaView);
    auto *custom = waitForChild<CustomRotaViewScreen>(layout);
    ASSERT_NE(custom, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !custom->isLoading(); }, 20000));
    settle(400);
    visit({u"custom_rota_view_demo"_s, &layout});
}

void employeesTour(MainLayout &layout, const TourVisit &visit)
{
    layout.navigateTo(AppScreen::employees);
    EmployeesScreen *screen = nullptr;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            // The screen is looked up again on each poll, since it may not exist on the first one,
            // and the null test comes before its members are used. More than ten people must be
            // listed and the organisation must be present before the dialogs are opened.
            screen = layout.findChild<EmployeesScreen *>();
            return screen && screen->visibleIds().size() > 10 && screen->dialogContext().organization.has_value();
        },
        20000));
    visit({u"staff_register"_s, &layout});
    screen->setFilters(u"Expired"_s, std::nullopt);
    visit({u"staff_register_filtered"_s, &layout});
    // Both filters are cleared again so that the later steps, such as the choice of preselected
    // people for the picker, work on the whole register.
    screen->setFilters(std::nullopt, std::nullopt);

    // The dialog for a new person, then the suggestions under its address box (when a places service answers).
    testsupport::runTask(screen->showEmployeeDialog());
    // The task finishes while the dialog is still open, so the dialog is fetched from the screen
    // afterwards.
    EmployeeDialog *fresh = screen->openDialog();
    ASSERT_NE(fresh, nullptr);
    visit({u"employee_dialog_new"_s, fresh});
    auto *address = fresh->findChild<AddressAutocompleteField *>();
    ASSERT_NE(address, nullptr);
    address->editor()->setFocus();
    // The text is typed key by key, so the field goes through the same key handling as it does for
    // a person typing.
    QTest::keyClicks(address->editor(), u"10 Mill"_s);
    auto *list = fresh->findChild<QListView *>(u"employeeAddressBoxSuggestions"_s);
    // A missing list and a list that stays hidden are treated alike: after 3 seconds the tour
    // moves on without this stop, because the suggestions depend on an outside service.
    if (testsupport::waitUntil([&] { return list && list->isVisible(); }, 3000)) {
        if (auto *scroll = fresh->findChild<QScrollArea *>())
            scroll->ensureWidgetVisible(list, 20, 40);
        visit({u"employee_dialog_address_suggestions"_s, fresh});
    }
    // A few holiday dates, each with its remove glyph.
    fresh->addHolidays(QDate(2027, 1, 4), QDate(2027, 1, 6));
    fresh->addHolidays(QDate(2027, 2, 15));
    if (auto *scroll = fresh->findChild<QScrollArea *>())
        scroll->ensureWidgetVisible(fresh->holidayList(), 20, 120);
    visit({u"employee_dialog_holidays"_s, fresh});
    // This dialog is dismissed before the next one is shown, as openDialog() is asked again for
    // the edit dialog.
    fresh->reject();

    // The first demo staff member: a photo, a mobile number and WhatsApp on; then their link code.
    std::optional<EmployeeModel> person;
    // The person is recognised by phone number rather than by position in the list. An employee
    // without a number can't match, and if several had this one the last would be taken.
    for (const EmployeeModel &e : testsupport::runTask(FirestoreService::instance().fetchEmployees()))
        if (e.phone() == std::optional<QString>(u"+447700900123"_s))
            person = e;
    ASSERT_TRUE(person.has_value());
    testsupport::runTask(screen->showEmployeeDialog(person));
    EmployeeDialog *edit = screen->openDialog();
    ASSERT_NE(edit, nullptr);
    // The photo arrives after the dialog is shown, so the label's property is polled. EXPECT
    // records a photo that never came and still lets the remaining stops run.
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return edit->findChild<QLabel *>(u"employeePhoto"_s)->property("hasPhoto").toBool(); }, 5000));
    visit({u"employee_dialog_edit"_s, edit});
    if (auto *scroll = edit->findChild<QScrollArea *>())
        scroll->ensureWidgetVisible(edit->findChild<QPushButton *>(u"emailConnectInstructions"_s), 20, 120);
    visit({u"employee_dialog_app_access"_s, edit});
    testsupport::runTask(edit->generateLinkCode());
    auto *code = edit->findChild<QDialog *>(u"linkCodeDialog"_s);
    ASSERT_NE(code, nullptr);
    visit({u"link_code_dialog"_s, code});
    // The code dialog is a child of the edit dialog, so the inner one is closed first.
    code->reject();
    edit->reject();
    // Runs the events that closing the dialogs has queued before the next dialog is put up.
    QCoreApplication::processEvents();

    // The staff list picker in selection mode, as the groups and team-leader screens use it.
    QDialog pickerDialog(&layout);
    auto *pickerLayout = new QVBoxLayout(&pickerDialog);
    // Takes the second, third and fourth ids: from a, b, c, d, e it gives b, c, d. The wait for
    // more than ten people at the start means there are enough to take.
    const QStringList some = screen->visibleIds().mid(1, 3);
    auto *picker = new StaffListWidget({.selectionMode = true, .initialSelectedIds = some}, &pickerDialog);
    pickerLayout->addWidget(picker);
    pickerDialog.resize(460, 600);
    pickerDialog.show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return picker->shownIds().size() > 10; }, 10000));
    visit({u"staff_list_picker"_s, &pickerDialog});
    pickerDialog.reject();
}

std::optional<EmployeeModel> leaveTourPerson()
{
    // The person is kept for the rest of the process, so the requests below are created once
    // however often this is called. It is set only at the very end; a call that returns early or
    // throws leaves it empty, and the next call starts over.
    static std::optional<EmployeeModel> made;
    if (made)
        return *made;
    const QList<EmployeeModel> staff = testsupport::runTask(FirestoreService::instance().fetchEmployees());
    // EXPECT is used together with an explicit return because gtest's ASSERT macros can only stand
    // in a function that returns void.
    EXPECT_FALSE(staff.isEmpty());
    if (staff.isEmpty())
        return std::nullopt;
    testsupport::runTask(RotaApiService::instance().resolveStaffIds(staff));
    // A few requests for the first active staff member whose leave leaves the tour's days free (the demo
    // books leave of its own for some people): one pending, two booked, one sick day.
    const QDate today = AppClock::today();
    RotaApiLeave &leave = RotaApiLeave::instance();
    // These are the earliest and latest days of the requests created below, so both limits have to
    // move if a request is added outside them.
    const QDate tourFirst = today.addDays(-40), tourLast = today.addDays(34);
    const QList<TimeOffRequestModel> booked = testsupport::runTask(leave.getTimeOffRequests());
    // Two date ranges overlap when each starts no later than the other ends, with both end days
    // included. Leave that ended 41 days ago doesn't count against a person, while leave that
    // ended 40 days ago does. Requests are compared whatever their status.
    const auto freeOverTheTour = [&](const EmployeeModel &e) {
        return std::none_of(booked.cbegin(), booked.cend(), [&](const TimeOffRequestModel &r) {
            return r.staffId == e.id() && r.startDate.date() <= tourLast && r.endDate.date() >= tourFirst;
        });
    };
    // The first person in the list stands in when nobody is both active and free over the whole
    // span.
    EmployeeModel who = staff.first();
    for (const EmployeeModel &e : staff)
        if (e.contractStatus() == u"Active" && freeOverTheTour(e)) {
            who = e;
            break;
        }
    // An empty paid value means that no number of paid days is given, as for the sick day and the
    // pending request. The other two give the length of their range: 40 to 38 days ago is 3 days,
    // and 30 to 34 days ahead is 5.
    auto add = [&](QDate start, QDate end, const QString &type, std::optional<double> paid, const QString &note) {
        testsupport::runTask(leave.createLeave(who.id(), start, end, type, paid, note));
    };
    add(today.addDays(-40), today.addDays(-38), u"annual"_s, 3.0, u"Family visit"_s);
    add(today.addDays(-12), today.addDays(-12), u"sick"_s, std::nullopt, QString());
    add(today.addDays(30), today.addDays(34), u"annual"_s, 5.0, u"Half term"_s);
    // The filter holds nothing but the staff id, so the loop approves every request it returns for
    // this person. That is why the request meant to stay pending is created only after it.
    RotaApiLeave::RequestFilter mine;
    mine.staffId = who.id();
    for (const TimeOffRequestModel &r : testsupport::runTask(leave.getTimeOffRequests(mine)))
        testsupport::runTask(leave.approveLeave(r.id));
    // Left unapproved on purpose: leaveTour() looks for a pending annual request to open in the
    // review dialog.
    add(today.addDays(1), today.addDays(3), u"annual"_s, std::nullopt, u"Wedding in Chester"_s);
    // The whole set of toggles is read, one is changed and the set is written back, so the others
    // keep their values. The change stays in force after this function returns.
    OrgFeatureToggles toggles = testsupport::runTask(RotaApiOrganisation::instance().getOrgFeatureToggles());
    toggles.dualHolidayPayEnabled = true;
    testsupport::runTask(RotaApiOrganisation::instance().updateOrgFeatureToggles(toggles));
    // The requests are fetched again because their status has changed since they were created. Of
    // the four made here, the two approved annual ones get a calculation; the sick day and the
    // pending request are passed over.
    for (const TimeOffRequestModel &r : testsupport::runTask(leave.getTimeOffRequests(mine)))
        if (r.status == TimeOffRequestStatus::approved && r.leaveType == u"annual")
            testsupport::runTask(
                leave.saveHolidayPayCalculation(r.id, r.startDate.date(), r.endDate.date(), r.paidDays, std::nullopt));
    // The statutory record is optional for the tour, so a failure is only logged and the person is
    // still returned.
    try {
        testsupport::runTask(leave.createAnnualLeaveRecord(who.id()));
    } catch (const std::exception &e) {
        qWarning() << "leaveTourPerson: no statutory record saved:" << e.what();
    }
    made = who;
    return made;
}

void leaveTour(MainLayout &layout, const EmployeeModel &who, const TourVisit &visit)
{
    const QDate today = AppClock::today();
    layout.navigateTo(AppScreen::holidays);
    HolidaysListScreen *screen = nullptr;
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return (screen = layout.findChild<HolidaysListScreen *>()) != nullptr; }, 5000));
    // The list exists before its figures do, so the approved days are waited for separately.
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->approvedDays().has_value(); }, 8000));
    settle(800);
    visit({u"leave_staff_list"_s, &layout});

    // A row opens the leave manager as a page inside the main window, at 1280 x 720.
    {
        // This second window lives in its own block, so it and the page inside it are destroyed
        // before the manager is opened as a window of its own below.
        MainLayout small;
        small.setGeometry(0, 0, 1280, 720);
        small.show();
        small.navigateTo(AppScreen::holidays);
        HolidaysListScreen *list = nullptr;
        ASSERT_TRUE(
            testsupport::waitUntil([&] { return (list = small.findChild<HolidaysListScreen *>()) != nullptr; }, 5000));
        list->showManager(who);
        LeaveManagerPage *inside = nullptr;
        // The page is searched for on each poll and has to be both present and loaded; the null
        // test keeps isLoading() from being called too early.
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return (inside = small.findChild<LeaveManagerPage *>()) != nullptr && !inside->isLoading(); }, 8000));
        settle(600);
        visit({u"leave_manager_in_window"_s, &small});
    }

    // The pointer owns the page, so the page is also destroyed when a failed ASSERT leaves the
    // function early.
    std::unique_ptr<LeaveManagerPage> page(screen->openManager(who));
    page->setGeometry(0, 0, 1280, 720);
    page->show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !page->isLoading(); }, 8000));
    settle(600);
    visit({u"leave_manager"_s, page.get()});
    page->addLeave();
    if (auto *added = tourChildDialog<AddLeaveDialog>(page.get())) {
        // These days lie beyond the last request leaveTourPerson() creates, which ends 34 days
        // ahead. The dialog is rejected after its picture.
        added->setRange(today.addDays(60), today.addDays(64));
        settle(300);
        visit({u"leave_add_dialog"_s, page.get(), true});
        added->reject();
    }
    settle(100);
    TimeOffRequestModel pending;
    // The loop has no break, so the last pending annual request wins. An empty id afterwards means
    // there was none, and the review stops are then left out.
    for (const TimeOffRequestModel &r : page->requests())
        if (r.status == TimeOffRequestStatus::pending && r.leaveType == u"annual")
            pending = r;
    if (!pending.id.isEmpty()) {
        page->reviewRequest(pending);
        // The dialog's panel may not exist yet, so the wait tests for it before asking whether it
        // is loading. The result is dropped: the picture is taken even if the time runs out.
        if (auto *review = tourChildDialog<LeaveReviewDialog>(page.get())) {
            (void)testsupport::waitUntil([&] { return review->panel() && !review->panel()->isLoading(); }, 8000);
            settle(300);
            visit({u"leave_review_dialog"_s, page.get(), true});
            // More paid than the balance holds: said, and still allowed.
            review->paidField()->setText(u"30"_s);
            settle(300);
            visit({u"leave_review_over_balance"_s, page.get(), true});
            review->reject();
        }
        settle(100);
    }
    // Leave Records as a page over the manager, with the way back.
    page->openStatutoryRecord();
    settle(1500);
    visit({u"leave_records_page"_s, page.get()});
    // The page is destroyed here; the holiday pay part further down builds a new one, which loads
    // its requests afresh.
    page.reset();

    // The conflict dialog: the first pending request of the organisation that collides with a published
    // shift, or, when the demo rota has none, a scripted answer.
    RotaApiLeave::RequestFilter pendingOnly;
    pendingOnly.statuses = {u"pending"_s};
    std::optional<LeaveConflictPreview> preview;
    // Each preview is a separate fetch, so the loop stops at the first one that has something to
    // show.
    for (const TimeOffRequestModel &r :
         testsupport::runTask(RotaApiLeave::instance().getTimeOffRequests(pendingOnly))) {
        LeaveConflictPreview p =
            testsupport::runTask(leavereview::fetchLeaveConflictPreview(r.id, LeaveSource::instance()));
        if (p.hasAnything()) {
            preview = p;
            break;
        }
    }
    if (!preview) {
        // The first scripted shift runs tomorrow from 07:00 for 8 × 3600 seconds, so until 15:00.
        // The second is a day earlier, today from 07:00 to 08:00, with no name and the flag turned
        // off, so the picture shows both forms of a conflict.
        const QDateTime start(today.addDays(1), QTime(7, 0));
        LeaveShiftConflicts scripted;
        scripted.conflicts = {
            LeaveShiftConflict{u"Rose House"_s, start, start.addSecs(8 * 3600), true},
            LeaveShiftConflict{std::nullopt, start.addDays(-1), start.addDays(-1).addSecs(3600), false}};
        preview = LeaveConflictPreview{scripted, std::nullopt};
    }
    {
        QWidget host;
        host.setGeometry(0, 0, 1000, 800);
        host.show();
        auto *conflicts = new LeaveConflictDialog(*preview, &host);
        conflicts->show();
        settle(300);
        visit({u"leave_conflict_dialog"_s, conflicts});
        delete conflicts;
    }

    // The holiday pay record of a booked request and its correction.
    page = std::make_unique<LeaveManagerPage>(who);
    page->setGeometry(0, 0, 1280, 720);
    page->show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !page->isLoading(); }, 8000));
    TimeOffRequestModel booked;
    // Here too the last match wins. The approved annual requests are the ones leaveTourPerson()
    // saved a calculation for, which is what the record dialog displays.
    for (const TimeOffRequestModel &r : page->requests())
        if (r.status == TimeOffRequestStatus::approved && r.leaveType == u"annual")
            booked = r;
    if (!booked.id.isEmpty()) {
        auto *record = new HolidayPayRecordDialog(booked, who.name(), LeaveSource::instance(), page.get());
        record->show();
        (void)testsupport::waitUntil([&] { return record->chain().has_value(); }, 8000);
        settle(300);
        visit({u"holiday_pay_record_dialog"_s, record});
        // The correction needs a calculation to start from, so it is shown only when the record
        // has an operative one.
        if (const std::optional<HolidayPayCalculation> live = record->operative()) {
            auto *correction = new HolidayPayCorrectionDialog(booked, *live, LeaveSource::instance(), record);
            correction->show();
            settle(800);
            visit({u"holiday_pay_correction_dialog"_s, correction});
            // The correction is a child of the record dialog, so it goes first. Deleting the
            // record first would destroy the correction with it, and this delete would then act on
            // a pointer that is no longer valid.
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
    // The person is selected before the preview is run. The wait after it asks for a preview and
    // for the screen to be idle, but its result is dropped, so the stop is visited either way.
    records->select(who.id());
    records->runPreview();
    (void)testsupport::waitUntil([&] { return records->previewRecord().has_value() && !records->isBusy(); }, 8000);
    settle(600);
    visit({u"leave_records"_s, &layout});
}

void availabilityTour(MainLayout &layout, const TourVisit &visit)
{
    const QList<EmployeeModel> staff = testsupport::runTask(FirestoreService::instance().fetchEmployees());
    ASSERT_FALSE(staff.isEmpty());
    layout.navigateTo(AppScreen::shiftAvailability);
    ShiftAvailabilityListScreen *screen = waitForChild<ShiftAvailabilityListScreen>(layout);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->isLoaded(); }, 8000));
    settle(800);
    visit({u"availability_list"_s, &layout});
    // Each of the three dialogs that follow is opened, found by its type among the top-level
    // widgets, visited and rejected before the next is opened, so none is left in the next one's
    // picture.
    screen->openLockDialog();
    auto *lock = tourTopDialog<AvailabilityLockDialog>();
    ASSERT_NE(lock, nullptr);
    settle(600);
    visit({u"availability_lock_dialog"_s, &layout, true});
    lock->reject();
    settle(300);
    screen->openOverview();
    auto *overview = tourTopDialog<AvailabilityOverviewDialog>();
    ASSERT_NE(overview, nullptr);
    // The dialog opens before its rows arrive, so an empty table would be pictured without this
    // wait.
    ASSERT_TRUE(testsupport::waitUntil([&] { return overview->rows()->model()->rowCount() > 0; }, 8000));
    settle(600);
    visit({u"availability_overview"_s, &layout, true});
    overview->reject();
    settle(300);
    RequestAvailabilityDialog::showFor(screen, nullptr, std::nullopt);
    auto *request = tourTopDialog<RequestAvailabilityDialog>();
    ASSERT_NE(request, nullptr);
    settle(800);
    visit({u"availability_request_dialog"_s, &layout, true});
    request->reject();
    settle(300);

    // A staff member's grid as a page of its own: wide, then narrow, and the copy forward question.
    for (const int width : {1280, 560}) {
        auto *page = qobject_cast<AvailabilityGridScreen *>(screen->openGrid(staff.first()));
        ASSERT_NE(page, nullptr);
        // Closing the page also deletes it, so the pointer must not be used after close(). No
        // other owner deletes these pages.
        page->setAttribute(Qt::WA_DeleteOnClose);
        // The wide pass is 1280 by 720 and the narrow one 560 by 900; the limit of 600 tells them
        // apart here and again where the stop's name is chosen.
        page->setGeometry(0, 0, width, width > 600 ? 720 : 900);
        page->show();
        ASSERT_TRUE(testsupport::waitUntil([&] { return page->face() == 2 && !page->isLoading(); }, 8000));
        // Marks everything and then flips a single cell, so that one cell stands out from the
        // rest. This pass never calls save(), so the edits remain on the page.
        page->setAll(true);
        page->toggleCell(page->model()->index(1, 1));
        settle(800);
        visit({width > 600 ? u"availability_grid"_s : u"availability_grid_compact"_s, page});
        // The question is asked in the wide pass only, and it is rejected after its picture, so
        // the copy is not confirmed.
        if (width > 600) {
            page->syncForward();
            QDialog *question = tourTopDialog(u"confirmDialog"_s);
            ASSERT_NE(question, nullptr);
            settle(600);
            visit({u"availability_copy_forward"_s, page, true});
            question->reject();
            settle(300);
        }
        page->close();
        settle(200);
    }

    // A saved change that takes away a published shift the person holds: the warning names it.
    const QDate today = AppClock::today();
    const QList<ServiceUserModel> clients = testsupport::runTask(FirestoreService::instance().fetchServiceUsers());
    const RotaSlotMap<EmployeeModel> week =
        testsupport::runTask(RotaApiRota::instance().getRotaForAllSites(clients, today, staff, today.addDays(6)));
    // Tries the coming week's filled slots one after another until one gives a picture. If none
    // does, the tour ends without this stop and without a failure.
    for (const auto &entry : week.entries()) {
        // Keys that don't parse as a slot, or that parse without a day, can't be matched to a cell
        // in the grid.
        const std::optional<RotaSlotId> slot = RotaSlotId::tryParse(entry.first);
        if (!slot || !slot->day())
            continue;
        auto *page = qobject_cast<AvailabilityGridScreen *>(screen->openGrid(entry.second));
        page->setAttribute(Qt::WA_DeleteOnClose);
        page->setGeometry(0, 0, 1280, 720);
        page->show();
        (void)testsupport::waitUntil([&] { return page->face() == 2 && !page->isLoading(); }, 8000);
        // The seven days can run into the next month: from 28 January they reach 3 February. The
        // page is moved forward a month at a time until it shows the month of the shift.
        while (page->selectedMonth() < QDate(slot->day()->year(), slot->day()->month(), 1))
            page->showMonth(1);
        // With the day 2027-02-03 the cell's id is "availability_cell_2027-02-03_" followed by the
        // shift pattern's id. The lookup in currentCells() below uses the same text without the
        // "availability_cell_" prefix.
        const QString day = slot->day()->toString(Qt::ISODate);
        const QModelIndex cell =
            page->model()->indexOfCellId(u"availability_cell_"_s + day + u"_"_s + slot->shiftPatternId);
        // The cell has to be marked at present, because only then does toggling it take the
        // availability away; on an unmarked cell the toggle would add it. A key that is missing
        // from the map counts as unmarked. Such pages are closed and the next slot is tried.
        if (!cell.isValid() || !page->currentCells().value(day + u"_"_s + slot->shiftPatternId)) {
            page->close();
            continue;
        }
        page->toggleCell(cell);
        // Unlike the edits in the two passes above, this one is really saved. The picture comes
        // after it because the warning is a result of the save.
        testsupport::runTask(page->save());
        settle(800);
        visit({u"availability_saved_over_a_shift"_s, page});
        page->close();
        settle(200);
        // One example is enough, and stopping here means that only one person's availability is
        // changed.
        break;
    }
}

void timesheetsTour(MainLayout &layout, const TourVisit &visit)
{
    layout.navigateTo(AppScreen::timesheets);
    TimesheetsScreen *screen = waitForChild<TimesheetsScreen>(layout);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return screen->timesheetPane()->load()->state() != ScreenLoad::State::loading; }, 8000));
    // The list must have a row, since rows.first() is the fallback when no timesheet needs
    // attention.
    ASSERT_GT(screen->timesheetPane()->model()->rowCount(), 0);
    settle(800);
    visit({u"timesheets"_s, &layout});
    screen->tabs()->setCurrentIndex(1);
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return screen->payPane()->load()->state() != ScreenLoad::State::loading; }, 8000));
    settle(600);
    visit({u"timesheets_pay_records"_s, &layout});
    // Goes back to the first tab, so that the timesheets lie behind the detail dialog in the next
    // pictures.
    screen->tabs()->setCurrentIndex(0);

    // The detail of a timesheet that still needs hours, then its hours dialog.
    const auto rows = screen->timesheetPane()->model()->records();
    const auto needing =
        std::find_if(rows.begin(), rows.end(), [](const TimesheetPeriod &p) { return p.entriesNeedingAttention > 0; });
    // The first timesheet with entries needing attention is preferred; otherwise the first row is
    // shown, and the hours dialog may then be left out.
    const TimesheetPeriod chosen = needing == rows.end() ? rows.first() : *needing;
    auto *detail = new TimesheetDetailDialog(chosen.id, TimesheetsSource::shared(), &layout);
    // open() returns at once, whereas exec() would hold the tour here until someone closed the
    // dialog.
    detail->open();
    ASSERT_TRUE(testsupport::waitUntil([&] { return detail->timesheet().has_value(); }, 8000));
    settle(600);
    visit({u"timesheet_detail"_s, &layout, true});
    const auto &entries = detail->timesheet()->entries;
    const auto missing =
        std::find_if(entries.begin(), entries.end(), [](const TimesheetEntry &e) { return e.needsManualEntry; });
    // The hours dialog is opened for the first entry that needs a manual entry. With no such entry
    // only the detail is visited.
    if (missing != entries.end()) {
        detail->adjust(*missing);
        auto *adjust = waitForChild<AdjustHoursDialog>(layout);
        ASSERT_NE(adjust, nullptr);
        settle(600);
        visit({u"timesheet_adjust_hours"_s, &layout, true});
        // The hours dialog is closed before the detail dialog that opened it.
        adjust->reject();
        settle(100);
    }
    detail->reject();
    settle(100);
}

void adminSettingsTour(MainLayout &layout, const TourVisit &visit)
{
    layout.navigateTo(AppScreen::adminSettings);
    auto *screen = waitForChild<AdminSettingsScreen>(layout);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->showsSections(); }, 10000));
    settle(1500);
    visit({u"admin_settings"_s, &layout});
    QTest::mouseClick(screen->findChild<QPushButton *>(u"addOfficeStaff"_s), Qt::LeftButton);
    QDialog *add = tourTopDialog(u"officeStaffAddDialog"_s);
    ASSERT_NE(add, nullptr);
    settle(400);
    visit({u"admin_settings_add_staff"_s, &layout, true});
    add->reject();
    settle(300);
    auto *scroll = screen->findChild<QScrollArea *>(u"adminSettingsPage"_s);
    ASSERT_NE(scroll, nullptr);
    // The travel-time pairs, each named by its two clients.
    if (auto *travel = screen->findChild<QWidget *>(u"travelTimePanel"_s); travel && scroll->widget()) {
        // mapTo() gives the top of the panel in the coordinates of the scrolled content, and 16
        // pixels are taken off to leave a margin above it. A panel at 900 scrolls the page to 884;
        // the scroll bar keeps the value within its range.
        scroll->verticalScrollBar()->setValue(travel->mapTo(scroll->widget(), QPoint(0, 0)).y() - 16);
        settle(400);
        visit({u"admin_settings_travel_time"_s, &layout});
    }
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    settle(400);
    visit({u"admin_settings_data_tools"_s, &layout});
    tourPress(screen, u"adminVerifyDataHealth"_s);
    QDialog *report = tourTopDialog(u"dataVerificationReport"_s);
    ASSERT_NE(report, nullptr);
    settle(400);
    visit({u"admin_settings_health_report"_s, &layout, true});
    report->accept();
    settle(300);
    tourPress(screen, u"adminCleanupLegacyData"_s);
    auto *cleanup = tourTopDialog<TypedConfirmationDialog>(u"typedConfirmationDialog"_s);
    ASSERT_NE(cleanup, nullptr);
    settle(400);
    visit({u"admin_settings_cleanup_confirm"_s, &layout, true});
    // Rejected, so the cleanup is never confirmed. It also has to be gone before the next step,
    // which looks for a dialog of the same type and the same object name.
    cleanup->reject();
    settle(300);
    tourPress(screen, u"adminDeleteAccount"_s);
    auto *confirm = tourTopDialog<TypedConfirmationDialog>(u"typedConfirmationDialog"_s);
    ASSERT_NE(confirm, nullptr);
    // The phrase is read from the dialog itself, so the tour follows whatever it asks for. Only
    // the first half is typed before the picture, which shows the dialog with an unfinished
    // phrase.
    const QString phrase = confirm->findChild<QLabel *>(u"typedConfirmationRequired"_s)->text();
    QTest::keyClicks(confirm->field(), phrase.left(phrase.size() / 2));
    settle(400);
    visit({u"admin_settings_delete_confirm"_s, &layout, true});
    // Types the rest from the same split point, so nothing is lost when the length is odd: 7
    // characters are typed as 3 and then 4.
    QTest::keyClicks(confirm->field(), phrase.mid(phrase.size() / 2));
    QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
    auto *password = tourTopDialog<OrganisationDeletionDialog>(u"organisationDeletionDialog"_s);
    ASSERT_NE(password, nullptr);
    settle(400);
    visit({u"admin_settings_delete_account"_s, &layout, true});
    // This dialog was opened by the screen itself, so the tour goes no further than its picture:
    // no password is entered and it is rejected.
    password->reject();
    settle(300);

    // The same dialog over calls that touch nothing, stopped where the rota server could not be reached.
    TourScriptedDeletionCalls calls;
    // The deletion is given a plain pointer to an object on this function's stack, so the run has
    // to be over before the function returns. The wait for the dialog to stop being busy is there
    // for that as well as for the picture.
    auto *stopped = new OrganisationDeletionDialog(std::make_shared<OrganisationDeletion>(&calls), layout.window());
    stopped->setAttribute(Qt::WA_DeleteOnClose);
    stopped->open();
    // Any text will do here, because the scripted reauthenticate() accepts whatever it is given.
    QTest::keyClicks(stopped->findChild<QLineEdit *>(u"organisationDeletionPassword"_s), u"password"_s);
    QTest::mouseClick(stopped->findChild<QPushButton *>(u"organisationDeletionConfirm"_s), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !stopped->isBusy(); }));
    settle(600);
    visit({u"admin_settings_delete_failed_step"_s, &layout, true});
    // The dialog deletes itself on closing, and the settle that follows gives it time to go before
    // the scripted calls are destroyed.
    stopped->close();
    settle(300);
}

} // namespace screenshots
