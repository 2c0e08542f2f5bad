// Writes pictures of the rota's slot actions and side panels, the priorities and the custom rota view, light
// and dark, inside the main layout on the demo organisation (screenshot_support.h says how to run it): the
// planner with its staff sidebar and the conflict panel open, the candidate picker of a filled slot, the
// priority settings and the custom rota view.
#include "app/ui/layout/main_layout.h"
#include "app/ui/screens/rota/candidate_picker_wiring.h"
#include "app/ui/screens/rota/custom_rota_view_screen.h"
#include "app/ui/screens/rota/priority_settings_screen.h"
#include "app/ui/screens/rota/rota_grid_view.h"
#include "app/ui/screens/rota/rota_screen.h"
#include "app/ui/screens/rota/rota_screen_state.h"
#include "app/ui/screens/rota/rota_tabs_conflict_panel.h"
#include "app/ui/screens/rota/staff_sidebar_wiring.h"
#include "tools/screenshots/screenshot_support.h"

#include <QTest>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

TEST(RotaActionsScreenshots, WritesDemoPicturesWhenAsked)
{
    if (!screenshots::DemoSession::wanted())
        GTEST_SKIP() << screenshots::DemoSession::skipReason();
    const screenshots::DemoSession &demo = screenshots::DemoSession::shared();
    ASSERT_TRUE(demo.error().isEmpty()) << demo.error().toStdString();

    screenshots::forEachTheme([&](bool, const QString &suffix) {
        MainLayout layout;
        layout.setGeometry(0, 0, 1600, 1000);
        layout.show();
        layout.navigateTo(AppScreen::rota);
        RotaScreen *rota = screenshots::waitForChild<RotaScreen>(layout);
        ASSERT_NE(rota, nullptr);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !rota->state().isLoading && rota->state().legalRuleLoadsRunning == 0; }, 20000));
        if (StaffSidebarWiring *wiring = StaffSidebarWiring::of(rota))
            wiring->conflictPanel()->setExpanded(true);
        screenshots::settle(800);
        layout.grab().save(screenshots::outputDir() + u"/rota_sidebar_conflicts_demo"_s + suffix);

        // The picker of the first filled slot the grid shows.
        const RotaScreenState &s = rota->state();
        for (auto it = s.assignments.cbegin(); it != s.assignments.cend(); ++it) {
            if (!*it || !rota->gridView()->slotCentre(it.key()))
                continue;
            CandidatePickerDialog *picker =
                CandidatePickerWiring::showCandidatePicker(rota, it.key(), it.key().section(u'_', 0, 0));
            if (!picker)
                continue;
            screenshots::settle(400);
            screenshots::saveWithDialogs(layout, u"candidate_picker_demo"_s, suffix);
            picker->close();
            break;
        }

        layout.navigateTo(AppScreen::priorities);
        auto *priorities = screenshots::waitForChild<PrioritySettingsScreen>(layout);
        ASSERT_NE(priorities, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !priorities->isLoading(); }, 20000));
        screenshots::settle(400);
        layout.grab().save(screenshots::outputDir() + u"/priorities_demo"_s + suffix);

        layout.navigateTo(AppScreen::customRotaView);
        auto *custom = screenshots::waitForChild<CustomRotaViewScreen>(layout);
        ASSERT_NE(custom, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !custom->isLoading(); }, 20000));
        screenshots::settle(400);
        layout.grab().save(screenshots::outputDir() + u"/custom_rota_view_demo"_s + suffix);
    });
}

} // namespace TAVRIN_UNIT
} // namespace
