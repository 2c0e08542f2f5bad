// Writes pictures of "Attendance" (both tabs, and the needs-attention filter), the accounting connection
// with the refused sign-in, and a sleep-in night's awake periods with the period dialog, light and dark,
// over the real services on the demo organisation (screenshot_support.h says how to run it).
#include "app/models/attendance/awake_period_records.h"
#include "app/models/attendance/checkin_records.h"
#include "app/services/rota_api/rota_api_awake_periods.h"
#include "app/services/rota_api/rota_api_timesheets.h"
#include "app/ui/layout/main_layout.h"
#include "app/ui/screens/timesheets/accounting_integration_screen.h"
#include "app/ui/screens/timesheets/attendance_screen.h"
#include "app/ui/screens/timesheets/awake_period_dialog.h"
#include "app/ui/screens/timesheets/sleep_in_awake_periods_screen.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/snack_bar.h"
#include "tests/support/run_task.h"
#include "tests/support/wait_until.h"
#include "tools/screenshots/screenshot_support.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

/// A sleep-in of the demo's last weeks with something recorded against it, found through its check-ins.
std::optional<SleepInNight> demoSleepIn(const attendance_texts::DateRange &range)
{
    // The caller's range is reached back seven more days, so a screen range starting on the 15th
    // is searched from the 8th. The caller has already moved the screen's own start back a week by
    // then.
    const QList<ShiftCheckinRecord> checks =
        testsupport::runTask(RotaApiTimesheets::instance().getShiftCheckins(range.start.addDays(-7), range.end));
    // Takes the first check-in whose shift has at least one awake period, at the cost of one
    // request per check-in tried.
    for (const ShiftCheckinRecord &c : checks) {
        try {
            const AwakeSummary s = testsupport::runTask(RotaApiAwakePeriods::instance().getAwakePeriods(c.shiftId));
            if (!s.periods.isEmpty())
                return SleepInNight{false, c.shiftId, c.staffId, c.staffName.value_or(QString()) + u" · Sleep-in"_s,
                                    c.shiftStartsAt.date()};
        } catch (...) {
            // Whatever the call throws only moves the search on, so one refused shift does not end
            // it.
            continue; // not a shift with awake periods
        }
    }
    // Reached when there are no check-ins or none led to a period; the test turns this into a
    // failure.
    return std::nullopt;
}

TEST(AttendanceScreenshots, WritesPicturesWhenAsked)
{
    if (!screenshots::DemoSession::wanted())
        GTEST_SKIP() << screenshots::DemoSession::skipReason();
    const screenshots::DemoSession &demo = screenshots::DemoSession::shared();
    ASSERT_TRUE(demo.error().isEmpty()) << demo.error().toStdString();

    // Kept outside the lambda so that the search runs once and both themes picture the same night.
    std::optional<SleepInNight> night;
    // A failed ASSERT_ in here returns from the lambda only, ending that theme's pictures at that
    // point.
    screenshots::forEachTheme([&](bool, const QString &suffix) {
        MainLayout layout;
        layout.setGeometry(0, 0, 1280, 720);
        layout.show();
        layout.navigateTo(AppScreen::attendance);
        AttendanceScreen *screen = screenshots::waitForChild<AttendanceScreen>(layout);
        ASSERT_NE(screen, nullptr);
        // Last week's checks, where the demo's verdicts are.
        screen->setRange(screen->range().start.addDays(-7), screen->range().end);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->isLoading(); }, 8000));
        screenshots::settle(800);
        screenshots::save(layout, u"attendance"_s, suffix);
        screen->attentionChip()->click();
        screenshots::settle(400);
        screenshots::save(layout, u"attendance_needs_attention"_s, suffix);
        // The second click takes the filter off again, so the next tab is pictured without it.
        screen->attentionChip()->click();
        screen->tabs()->setCurrentIndex(1);
        screenshots::settle(400);
        screenshots::save(layout, u"attendance_missed"_s, suffix);

        // The accounting connection, and what "Connect Xero" answers here.
        {
            AccountingIntegrationScreen accounting;
            accounting.setGeometry(0, 0, 1280, 720);
            accounting.show();
            // Waits for any state other than loading, whatever the outcome. The provider buttons
            // are read only afterwards, and first() needs a list that is not empty.
            ASSERT_TRUE(testsupport::waitUntil(
                [&] { return accounting.screenLoad()->state() != ScreenLoad::State::loading; }, 8000));
            accounting.providerButtons().first()->click();
            ASSERT_TRUE(testsupport::waitUntil([&] { return SnackBar::current(&accounting) != nullptr; }, 8000));
            screenshots::settle(400);
            screenshots::save(accounting, u"accounting_integration"_s, suffix);
        }

        if (!night)
            night = demoSleepIn(screen->range());
        // Must stay ahead of the page below, which dereferences the night.
        ASSERT_TRUE(night.has_value()) << "no sleep-in with awake periods in the demo";
        SleepInAwakePeriodsScreen page(*night);
        page.setGeometry(0, 0, 1280, 720);
        page.show();
        ASSERT_TRUE(testsupport::waitUntil([&] { return page.summary().has_value(); }, 8000));
        screenshots::settle(400);
        screenshots::save(page, u"sleep_in_awake_periods"_s, suffix);
        // trigger() runs the connected slots before it returns, so the dialog has to open without
        // blocking for the next line to find it.
        page.addAction()->trigger();
        auto *dialog = screenshots::waitForChild<AwakePeriodDialog>(page);
        ASSERT_NE(dialog, nullptr);
        // The times cross midnight: 22:40 to 01:10 is 80 minutes before it and 70 after, 150 in
        // all. Both fields are looked up by object name, and findChild gives null if the dialog
        // names them otherwise.
        dialog->findChild<QLineEdit *>(u"awakeStartField"_s)->setText(u"22:40"_s);
        dialog->findChild<QLineEdit *>(u"awakeEndField"_s)->setText(u"01:10"_s);
        screenshots::settle(400);
        screenshots::saveWithDialogs(page, u"sleep_in_awake_period_dialog"_s, suffix);
        // Rejected, not accepted, so that the typed period is not submitted and the next theme
        // finds the night as this one did. The short settle lets the closing finish before the
        // page is destroyed.
        dialog->reject();
        screenshots::settle(100);
    });
}

} // namespace TAVRIN_UNIT
} // namespace
