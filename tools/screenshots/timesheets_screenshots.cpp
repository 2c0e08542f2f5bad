// Writes pictures of "Timesheets & Pay" (both tabs), a timesheet's detail and its hours dialog, light and
// dark, inside the main layout and over the real services, on the demo organisation
// (screenshot_support.h says how to run it).
#include "app/ui/layout/main_layout.h"
#include "app/ui/screens/timesheets/adjust_hours_dialog.h"
#include "app/ui/screens/timesheets/timesheet_detail_dialog.h"
#include "app/ui/screens/timesheets/timesheets_screen.h"
#include "app/ui/screens/timesheets/timesheets_source.h"
#include "app/ui/widgets/record_list_pane.h"
#include "app/ui/widgets/screen_load.h"
#include "tests/support/wait_until.h"
#include "tools/screenshots/screenshot_support.h"

#include <QTabBar>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

TEST(TimesheetsScreenshots, WritesPicturesWhenAsked)
{
    if (!screenshots::DemoSession::wanted())
        GTEST_SKIP() << screenshots::DemoSession::skipReason();
    const screenshots::DemoSession &demo = screenshots::DemoSession::shared();
    ASSERT_TRUE(demo.error().isEmpty()) << demo.error().toStdString();

    screenshots::forEachTheme([&](bool, const QString &suffix) {
        MainLayout layout;
        layout.setGeometry(0, 0, 1280, 720);
        layout.show();
        layout.navigateTo(AppScreen::timesheets);
        TimesheetsScreen *screen = screenshots::waitForChild<TimesheetsScreen>(layout);
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return screen->timesheetPane()->load()->state() != ScreenLoad::State::loading; }, 8000));
        ASSERT_GT(screen->timesheetPane()->model()->rowCount(), 0);
        screenshots::settle(800);
        screenshots::save(layout, u"timesheets"_s, suffix);

        screen->tabs()->setCurrentIndex(1);
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return screen->payPane()->load()->state() != ScreenLoad::State::loading; }, 8000));
        screenshots::settle(600);
        screenshots::save(layout, u"timesheets_pay_records"_s, suffix);
        screen->tabs()->setCurrentIndex(0);

        // The detail of a timesheet that still needs hours, then its hours dialog.
        const auto rows = screen->timesheetPane()->model()->records();
        const auto needing = std::find_if(rows.begin(), rows.end(),
                                          [](const TimesheetPeriod &p) { return p.entriesNeedingAttention > 0; });
        const TimesheetPeriod chosen = needing == rows.end() ? rows.first() : *needing;
        auto *detail = new TimesheetDetailDialog(chosen.id, TimesheetsSource::shared(), &layout);
        detail->open();
        ASSERT_TRUE(testsupport::waitUntil([&] { return detail->timesheet().has_value(); }, 8000));
        screenshots::settle(600);
        screenshots::saveWithDialogs(layout, u"timesheet_detail"_s, suffix);
        const auto &entries = detail->timesheet()->entries;
        const auto missing =
            std::find_if(entries.begin(), entries.end(), [](const TimesheetEntry &e) { return e.needsManualEntry; });
        if (missing != entries.end()) {
            detail->adjust(*missing);
            auto *adjust = screenshots::waitForChild<AdjustHoursDialog>(layout);
            ASSERT_NE(adjust, nullptr);
            screenshots::settle(600);
            screenshots::saveWithDialogs(layout, u"timesheet_adjust_hours"_s, suffix);
            adjust->reject();
            screenshots::settle(100);
        }
        detail->reject();
        screenshots::settle(100);
    });
}

} // namespace TAVRIN_UNIT
} // namespace
