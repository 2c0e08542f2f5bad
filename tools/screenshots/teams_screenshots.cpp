// Writes pictures of the team screens, light and dark, inside the main layout at 1280x720 and over the real
// services, on the demo organisation (screenshot_support.h says how to run it): groups with a client's
// members and the member dialog; both team-leader tabs and the leader drop-down; shift patterns with the
// pattern and staffing dialogs; shift allowances with the reference table and an allowance's dialog.
#include "app/models/service_user_model.h"
#include "app/models/shift_type_models.h"
#include "app/ui/layout/main_layout.h"
#include "app/ui/screens/staff_sites/allowance_edit_dialog.h"
#include "app/ui/screens/staff_sites/client_assignments_dialog.h"
#include "app/ui/screens/staff_sites/group_members_manager.h"
#include "app/ui/screens/staff_sites/groups_screen.h"
#include "app/ui/screens/staff_sites/shift_settings_screen.h"
#include "app/ui/screens/staff_sites/shift_type_allowances_screen.h"
#include "app/ui/screens/staff_sites/team_leader_tabs.h"
#include "app/ui/screens/staff_sites/team_leaders_screen.h"
#include "app/ui/dialogs/shift_pattern_dialog.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_load.h"
#include "tests/support/wait_until.h"
#include "tools/screenshots/screenshot_support.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QListView>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Shows the layout at the pictures' size and goes to the screen once the window is exposed. A
// failed ASSERT returns from this helper only: the caller carries on, without the navigation
// having happened, so it has to check that its screen turned up.
void teamShotsFrame(MainLayout &layout, AppScreen screen)
{
    layout.setGeometry(0, 0, 1280, 720);
    layout.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&layout));
    layout.navigateTo(screen);
}

/// The visible top-level dialog of type D, waited for.
template<typename D>
D *teamShotsDialog(int ms = 8000)
{
    // Stays null when the wait runs out. The result of the wait is dropped because the pointer
    // already tells the caller, who must check it.
    D *found = nullptr;
    (void)testsupport::waitUntil(
        [&] {
            // Each match overwrites the one before, so with several visible dialogs of the type
            // the last in Qt's list is returned.
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<D *>(w); d && d->isVisible())
                    found = d;
            return found != nullptr;
        },
        ms);
    return found;
}

/// The demo session up, the pictures' folder known; skipped when no pictures are asked for.
class TeamsScreenshots : public ::testing::Test
{
protected:
    // A skip or a fatal failure here keeps the test body from running, so the tests can rely on
    // the session being up without checking again.
    void SetUp() override
    {
        if (!screenshots::DemoSession::wanted())
            GTEST_SKIP() << screenshots::DemoSession::skipReason();
        const screenshots::DemoSession &demo = screenshots::DemoSession::shared();
        ASSERT_TRUE(demo.error().isEmpty()) << demo.error().toStdString();
    }

    // Initialised when the fixture object is built, which is before SetUp, and anew for each test.
    const QString dir = screenshots::outputDir();
};

TEST_F(TeamsScreenshots, GroupsAndTeamLeaders)
{
    screenshots::forEachTheme([&](bool, const QString &suffix) {
        {
            // Each screen has its own block, so this layout and its children are gone before the
            // next one is created.
            MainLayout layout;
            teamShotsFrame(layout, AppScreen::groups);
            GroupsScreen *groups = screenshots::waitForChild<GroupsScreen>(layout);
            ASSERT_NE(groups, nullptr);
            ASSERT_TRUE(testsupport::waitUntil([&] { return groups->clientsLoaded(); }, 10000));
            // The client with the most members, so the page shows a group worth the name.
            std::optional<ServiceUserModel> fullest;
            // The first client is taken unconditionally, later ones only with strictly more staff,
            // so a tie keeps the earlier: with 3, 5 and 5 members the second client wins.
            for (const ServiceUserModel &client : groups->clients())
                if (!fullest || client.assignedStaffIds().size() > fullest->assignedStaffIds().size())
                    fullest = client;
            // Empty only when the loaded list had no clients, in which case there is no group to
            // open.
            ASSERT_TRUE(fullest.has_value());
            groups->openClient(*fullest);
            // The manager can still be null right after the client is opened, so the pointer is
            // fetched only once the wait has seen it.
            ASSERT_TRUE(testsupport::waitUntil([&] { return groups->manager() != nullptr; }, 8000));
            GroupMembersManager *manager = groups->manager();
            ASSERT_TRUE(
                testsupport::waitUntil([&] { return manager->load()->state() != ScreenLoad::State::loading; }, 10000));
            screenshots::settle(600);
            layout.grab().save(dir + u"/groups"_s + suffix);

            manager->showAddMembersDialog();
            ASSERT_TRUE(testsupport::waitUntil(
                [&] { return manager->memberDialog() && manager->memberDialog()->isVisible(); }, 8000));
            screenshots::settle(800);
            screenshots::saveWithDialogs(layout, u"group_members_dialog"_s, suffix);
            // Closed and given time to vanish before the block ends and the layout is destroyed.
            manager->memberDialog()->reject();
            screenshots::settle(200);
        }
        {
            MainLayout layout;
            teamShotsFrame(layout, AppScreen::teamLeaders);
            TeamLeadersScreen *leaders = screenshots::waitForChild<TeamLeadersScreen>(layout);
            ASSERT_NE(leaders, nullptr);
            ClientAssignmentsTab *assignments = leaders->assignmentsTab();
            ASSERT_TRUE(testsupport::waitUntil([&] { return assignments->model()->rowCount() > 0; }, 10000));
            screenshots::settle(600);
            layout.grab().save(dir + u"/team_leaders_assignments"_s + suffix);

            // The drop-down of the third client, opened as a click on its picker opens it.
            QListView *list = assignments->list();
            // Falls back to the last row when there are fewer than three: 5 rows give row 2, 2
            // rows give row 1. The wait above guarantees at least one row, so the result is not
            // negative.
            const QModelIndex row = assignments->model()->index(std::min(2, assignments->model()->rowCount() - 1), 0);
            // visualRect answers in the viewport's coordinates, so the click has to go to the
            // viewport and not to the list itself.
            const QRect rect = list->visualRect(row);
            // Aims 120 pixels in from the row's right edge, at half its height; a row whose right
            // edge is at 1000 is clicked at 880. The point depends on where the row draws its
            // picker, so a change to that layout can make the click miss.
            const QPoint at(rect.right() - 120, rect.center().y());
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            if (testsupport::waitUntil([&] { return assignments->picker()->view()->isVisible(); }, 3000)) {
                screenshots::settle(400);
                screenshots::saveWithDialogs(layout, u"team_leaders_picker"_s, suffix);
                assignments->picker()->hidePopup();
            } else {
                // Recorded without leaving the lambda, so the picture of the other tab is still
                // written.
                ADD_FAILURE() << "the leader drop-down did not open";
            }
            screenshots::settle(200);

            // The index change is confirmed through onAssignmentsTab() before the long settle,
            // which gives the second tab time to fill.
            leaders->tabBar()->setCurrentIndex(1);
            ASSERT_TRUE(testsupport::waitUntil([&] { return !leaders->onAssignmentsTab(); }, 4000));
            screenshots::settle(1000);
            layout.grab().save(dir + u"/team_leaders_general"_s + suffix);
        }
    });
}

TEST_F(TeamsScreenshots, ShiftPatternsAndAllowances)
{
    screenshots::forEachTheme([&](bool, const QString &suffix) {
        {
            MainLayout layout;
            teamShotsFrame(layout, AppScreen::shiftPatterns);
            ShiftSettingsScreen *patterns = screenshots::waitForChild<ShiftSettingsScreen>(layout);
            ASSERT_NE(patterns, nullptr);
            // Both conditions are needed: a finished load can still have left the list empty, and
            // first() below must not be called on an empty list.
            ASSERT_TRUE(testsupport::waitUntil(
                [&] { return !patterns->isLoading() && !patterns->patterns().isEmpty(); }, 10000));
            screenshots::settle(600);
            layout.grab().save(dir + u"/shift_patterns"_s + suffix);

            // A copy, so both dialogs get the same pattern even if the screen's list changes
            // between them.
            const ShiftPattern first = patterns->patterns().first();
            patterns->openPatternDialog(first);
            // The pointer is tested before isVisible() because there may be no dialog yet when the
            // wait first looks.
            ASSERT_TRUE(testsupport::waitUntil(
                [&] { return patterns->patternDialog() && patterns->patternDialog()->isVisible(); }, 8000));
            screenshots::settle(600);
            screenshots::saveWithDialogs(layout, u"shift_pattern_dialog"_s, suffix);
            patterns->patternDialog()->reject();
            screenshots::settle(300);

            patterns->showClientAssignmentsDialog(first);
            ASSERT_TRUE(testsupport::waitUntil(
                [&] { return patterns->assignmentsDialog() && patterns->assignmentsDialog()->isVisible(); }, 10000));
            screenshots::settle(800);
            screenshots::saveWithDialogs(layout, u"shift_pattern_clients"_s, suffix);
            patterns->assignmentsDialog()->reject();
            screenshots::settle(300);
        }
        {
            MainLayout layout;
            teamShotsFrame(layout, AppScreen::shiftAllowances);
            auto *allowances = screenshots::waitForChild<ShiftTypeAllowancesScreen>(layout);
            ASSERT_NE(allowances, nullptr);
            ASSERT_TRUE(testsupport::waitUntil(
                [&] { return allowances->allowances().has_value() && !allowances->behaviours().isEmpty(); }, 10000));
            screenshots::settle(600);
            layout.grab().save(dir + u"/shift_allowances"_s + suffix);

            // The same button shows and hides the reference table: this click opens it for the
            // picture, and the second one puts the page back before the dialog is opened over it.
            allowances->referenceToggle()->click();
            screenshots::settle(600);
            layout.grab().save(dir + u"/shift_allowances_reference"_s + suffix);
            allowances->referenceToggle()->click();
            screenshots::settle(300);

            // The type with the longest rate history, so the dialog shows one.
            const QList<ShiftTypeAllowance> &all = *allowances->allowances();
            // first() on an empty list is not allowed, so this has to come before the choice.
            ASSERT_FALSE(all.isEmpty());
            // Starts from the first type and moves on only for a strictly longer history: with 1,
            // 4 and 4 entries the second type is chosen.
            ShiftTypeAllowance chosen = all.first();
            for (const ShiftTypeAllowance &a : all)
                if (a.history.size() > chosen.history.size())
                    chosen = a;
            allowances->editAllowance(chosen);
            // Found by its type among the visible top-level windows, so it does not matter which
            // widget the screen made its parent.
            AllowanceEditDialog *dialog = teamShotsDialog<AllowanceEditDialog>();
            ASSERT_NE(dialog, nullptr);
            screenshots::settle(600);
            screenshots::saveWithDialogs(layout, u"shift_allowance_dialog"_s, suffix);
            dialog->reject();
            screenshots::settle(300);
        }
    });
}

} // namespace TAVRIN_UNIT
} // namespace
