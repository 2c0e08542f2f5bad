// Writes pictures of the request queues (profile requests with the amend dialog, shift swaps) and of the
// team leave calendar with its day sheet, light and dark, inside the main layout and over the real
// services, on the demo organisation with a few absences added for the calendar (screenshot_support.h
// says how to run it).
#include "app/models/service_user_model.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/ui/layout/main_layout.h"
#include "app/models/employee_model.h"
#include "app/services/rota_api/rota_api_leave.h"
#include "app/ui/screens/leave_availability/team_leave_calendar_screen.h"
#include "app/ui/screens/leave_availability/profile_amend_dialog.h"
#include "app/ui/screens/leave_availability/profile_requests_screen.h"
#include "app/ui/screens/leave_availability/swap_approval_screen.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_load.h"
#include "tests/support/run_task.h"
#include "tests/support/wait_until.h"
#include "tools/screenshots/screenshot_support.h"

#include <QScreen>

#include <algorithm>
#include <QDialog>
#include <QTest>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Seeds the absences once, before the theme loop, so the light and the dark pictures show the same
// data. Inside the loop a failed ASSERT leaves just the lambda, so the other theme still gets its
// turn.
TEST(RequestQueuesScreenshots, WritesPicturesWhenAsked)
{
    if (!screenshots::DemoSession::wanted())
        GTEST_SKIP() << screenshots::DemoSession::skipReason();
    // The first call signs in to the demo organisation. A failure there is kept as text and not
    // thrown, which is why error() is asserted before the services are used.
    const screenshots::DemoSession &demo = screenshots::DemoSession::shared();
    ASSERT_TRUE(demo.error().isEmpty()) << demo.error().toStdString();
    const QString dir = screenshots::outputDir();

    // A few absences this month and next, so the calendar has something to show.
    const QList<EmployeeModel> staff = testsupport::runTask(FirestoreService::instance().fetchEmployees());
    testsupport::runTask(RotaApiService::instance().resolveStaffIds(staff));
    // The dates below are offsets from the first of the current month, so the pictures follow the
    // calendar.
    const QDate first(QDate::currentDate().year(), QDate::currentDate().month(), 1);
    // Here staff is an index into the free list below, not into the full staff list; from counts
    // days after the first and days includes the first day off. The row {7, 26, 8} starts on the
    // 27th and ends at offset 33, which is in the next month whatever its length.
    const struct
    {
        int staff, from, days;
        const char *type;
        bool approve;
    } absences[] = {{0, 3, 5, "annual", true},  {1, 4, 2, "sick", true},    {2, 4, 1, "annual", false},
                    {3, 4, 3, "annual", true},  {4, 11, 1, "sick", false},  {5, 16, 7, "annual", true},
                    {6, 18, 2, "family", true}, {7, 26, 8, "annual", false}};
    // Only people with no leave of their own over these weeks (the demo books some), so none is refused
    // as an overlap.
    const QList<TimeOffRequestModel> booked = testsupport::runTask(RotaApiLeave::instance().getTimeOffRequests());
    // Offset 40 lies past the latest end in the table (26 + 8 - 1 = 33), so the window covers all
    // the rows.
    const QDate last = first.addDays(40);
    // People are tested against the whole window and not against one row, so a row can go to
    // whoever lands at its index. Both comparisons are inclusive: leave that ends on the first
    // still rules a person out.
    QList<EmployeeModel> free;
    for (const EmployeeModel &e : staff)
        if (std::none_of(booked.cbegin(), booked.cend(), [&](const TimeOffRequestModel &r) {
                return r.staffId == e.id() && r.startDate.date() <= last && r.endDate.date() >= first;
            }))
            free.append(e);
    for (const auto &a : absences) {
        // With fewer than eight free people the later rows are dropped: five free people give rows
        // 0 to 4. The approval loop repeats this bound before it indexes free.
        if (a.staff >= free.size())
            continue;
        // The end date is inclusive, hence days - 1: the row {0, 3, 5} runs from the 4th to the
        // 8th.
        const QDate start = first.addDays(a.from);
        testsupport::runTask(RotaApiLeave::instance().createLeave(free[a.staff].id(), start, start.addDays(a.days - 1),
                                                                  QString::fromLatin1(a.type), std::nullopt,
                                                                  QString()));
    }
    // No ids are kept from the creation above, so the pending requests are read back and matched
    // by staff id and start date. A person has at most one row, so that pair picks out a single
    // absence. Rows with approve false are left pending.
    RotaApiLeave::RequestFilter pending;
    pending.statuses = {u"pending"_s};
    const QList<TimeOffRequestModel> made = testsupport::runTask(RotaApiLeave::instance().getTimeOffRequests(pending));
    for (const TimeOffRequestModel &r : made)
        for (const auto &a : absences)
            if (a.approve && a.staff < free.size() && free[a.staff].id() == r.staffId
                && r.startDate.date() == first.addDays(a.from))
                testsupport::runTask(RotaApiLeave::instance().approveLeave(r.id));

    screenshots::forEachTheme([&](bool, const QString &suffix) {
        MainLayout layout;
        layout.setGeometry(0, 0, 1280, 720);
        layout.show();
        layout.navigateTo(AppScreen::profileRequests);
        ProfileRequestsScreen *requests = screenshots::waitForChild<ProfileRequestsScreen>(layout);
        ASSERT_NE(requests, nullptr);
        // Waits for a row and not just for the screen, because at(0) is read below.
        ASSERT_TRUE(testsupport::waitUntil([&] { return requests->model()->rowCount() > 0; }, 8000));
        screenshots::settle(600);
        layout.grab().save(dir + u"/profile_requests"_s + suffix);
        // Falls back to the first row when no request carries a photo; with several, the last one
        // wins, as the loop does not stop at a match.
        ProfileEditRequestModel withPhoto = requests->model()->at(0);
        for (const ProfileEditRequestModel &r : requests->requests())
            if (r.hasRequestedPhoto)
                withPhoto = r;
        requests->amendAndApprove(withPhoto);
        // The predicate sets this pointer as it polls, so after the wait it holds the visible
        // dialog.
        ProfileAmendDialog *amend = nullptr;
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return (amend = layout.findChild<ProfileAmendDialog *>()) && amend->isVisible(); }, 8000));
        screenshots::settle(800);
        // The dialog is a window of its own, which layout.grab() would not paint, so this picture
        // is taken from the screen.
        screenshots::saveWithDialogs(layout, u"profile_amend_dialog"_s, suffix);
        amend->reject();
        screenshots::settle(100);
        requests->selectStatus(u"amended"_s);
        // The row count alone could be met by rows of the earlier queue, so the status is checked
        // with it.
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return requests->status() == u"amended"_s && requests->model()->rowCount() > 0; }, 8000));
        screenshots::settle(400);
        layout.grab().save(dir + u"/profile_requests_amended"_s + suffix);

        layout.navigateTo(AppScreen::swaps);
        SwapApprovalScreen *swaps = screenshots::waitForChild<SwapApprovalScreen>(layout);
        ASSERT_NE(swaps, nullptr);
        // Waits for the end of loading and asks for no rows, so an empty swap queue still gives a
        // picture.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !swaps->isLoading(); }, 8000));
        screenshots::settle(600);
        layout.grab().save(dir + u"/shift_swaps"_s + suffix);

        layout.navigateTo(AppScreen::teamLeaveCalendar);
        TeamLeaveCalendarScreen *calendar = screenshots::waitForChild<TeamLeaveCalendarScreen>(layout);
        ASSERT_NE(calendar, nullptr);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !calendar->isLoading(); }, 8000));
        screenshots::settle(600);
        layout.grab().save(dir + u"/team_leave_calendar"_s + suffix);
        // Offset 4 is the busiest day of the table: rows 0 to 3 all cover it, if there are enough
        // free people.
        calendar->showDaySheet(first.addDays(4));
        screenshots::settle(600);
        screenshots::saveWithDialogs(layout, u"team_leave_day_sheet"_s, suffix);
        // Closes the sheet while the layout that holds it still exists.
        for (QDialog *d : layout.findChildren<QDialog *>())
            d->close();
        screenshots::settle(100);
    });
}

} // namespace TAVRIN_UNIT
} // namespace
