// The sidebar, the conflict panel and the candidate picker hung on a rota screen over scripted sources:
// the sidebar stands in for the plain card list, a refresh without a data change works nothing out again,
// a drop does, and a choice in the picker is one undo step.
#include "app/models/organization_model.h"
#include "app/models/priority_config.h"
#include "app/models/site_model.h"
#include "app/models/worker_checks/right_to_work_records.h"
#include "app/models/worker_checks/sponsorship_records.h"
#include "app/ui/layout/page_over.h"
#include "app/ui/layout/screen_registry.h"
#include "app/ui/screens/leave_availability/availability_grid_screen.h"
#include "app/ui/screens/leave_availability/shift_availability_list_screen.h"
#include "app/ui/screens/rota/candidate_picker_wiring.h"
#include "app/ui/screens/rota/rota_grid_view.h"
#include "app/ui/screens/rota/rota_legend.h"
#include "app/ui/screens/rota/rota_screen.h"
#include "app/ui/screens/rota/rota_screen_state.h"
#include "app/ui/screens/rota/rota_staff_list.h"
#include "app/ui/screens/rota/rota_tabs_conflict_panel.h"
#include "app/ui/screens/rota/staff_sidebar.h"
#include "app/ui/screens/rota/staff_sidebar_wiring.h"
#include "tests/ui/leave_availability/fake_availability_source.h"
#include "tests/ui/rota/rota_actions_fakes.h"
#include "tests/support/wait_until.h"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using namespace rotaactions;

// Drives a real RotaScreen over scripted data and checks what its attached parts do to the shared
// screen state. Each test starts with open(), which shows the screen, makes sure the sidebar
// wiring exists and waits for loading to end. From there a test acts through a drop, a signal, the
// picker or a key press, then compares the state, the undo history, computation counters or widget
// geometry. Much of this finishes in the event loop, so results are polled with qWaitFor or read
// after settle().
class RotaActionsWiringTest : public RotaActionsScreenTest
{
protected:
    RotaScreen *open()
    {
        auto *screen = show(new RotaScreen(scripted.sources()));
        // A second wiring on the same screen is avoided by asking for an existing one first.
        if (!StaffSidebarWiring::of(screen)) // the start-up extension may have wired it already
            new StaffSidebarWiring(screen);
        // An EXPECT rather than an ASSERT, because gtest's fatal assertions return without a value
        // and this method returns the screen.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !screen->state().isLoading; }));
        settle();
        return screen;
    }
    Scripted scripted;
};

// Compares computation counters before and after: two refreshes over unchanged data must leave
// them alone, and one drop must raise each by exactly one.
TEST_F(RotaActionsWiringTest, TheSidebarStandsInForTheCardListAndARefreshWorksNothingOutAgain)
{
    RotaScreen *screen = open();
    StaffSidebarWiring *wiring = StaffSidebarWiring::of(screen);
    ASSERT_NE(wiring, nullptr);
    EXPECT_FALSE(screen->staffList()->isVisible());
    EXPECT_TRUE(wiring->sidebar()->isVisible());
    EXPECT_EQ(wiring->sidebar()->staffList()->view()->model()->rowCount(), 2);
    // Taken as a baseline, since opening the screen may already have computed more than once.
    const int hours = wiring->sidebar()->staffList()->fairness().computations();
    const int reports = wiring->conflictPanel()->cache().computations();
    screen->refresh();
    screen->refresh();
    EXPECT_EQ(wiring->sidebar()->staffList()->fairness().computations(), hours);
    EXPECT_EQ(wiring->conflictPanel()->cache().computations(), reports);

    // Puts Bob, the second scripted worker, on Monday's long shift.
    screen->assignFromDrop(slotOn(monday, u"long"_s), scripted.staff[1]);
    settle();
    EXPECT_EQ(wiring->sidebar()->staffList()->fairness().computations(), hours + 1);
    EXPECT_EQ(wiring->conflictPanel()->cache().computations(), reports + 1);
    // One shift from 08:00 to 20:00 gives the 12.0h; the 20h and 24h are Bob's scripted contract
    // and maximum.
    EXPECT_EQ(wiring->sidebar()->staffList()->row(u"bob"_s)->fairness.text, u"12.0h / contract 20h \u00B7 max 24h"_s);

    // The chosen tab is the screen's and survives a reload.
    wiring->sidebar()->setTab(StaffSidebar::shiftsTab);
    EXPECT_EQ(screen->state().sidebarTab, 1);
    screen->reload();
    // Loading ends in the event loop, so the tab is compared after the flag has cleared.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->state().isLoading; }));
    EXPECT_EQ(wiring->sidebar()->tab(), StaffSidebar::shiftsTab);
}

// Two different requests, a signal from the sidebar and one from the screen, must end in the same
// kind of page, titled for the person asked about.
TEST_F(RotaActionsWiringTest, EveryAvailabilityActionOpensThatPersonsGridOverTheRota)
{
    auto fake = std::make_unique<availabilitytest::FakeAvailabilitySource>();
    // The same people as on the planner, so the ids sent below can be resolved to the names in the
    // titles.
    fake->directory->employees = scripted.staff;
    AvailabilitySource::holder().install(std::move(fake));
    ShiftAvailabilityListScreen::registerForShiftAvailability();
    RotaScreen *screen = open();
    StaffSidebarWiring *wiring = StaffSidebarWiring::of(screen);
    ASSERT_NE(wiring, nullptr);
    // The ids alternate between Bob and Ann, so a page left over from the first case could not
    // satisfy the second.
    const struct
    {
        const char *what;
        std::function<void()> ask;
        QString title;
    } cases[] = {
        {"the sidebar's availability action",
         [&] { Q_EMIT wiring->sidebar()->staffList()->availabilityRequested(u"bob"_s); }, u"Bob Availability"_s},
        {"a double click on a planner card", [&] { Q_EMIT screen->staffCardActivated(u"ann"_s); },
         u"Ann Availability"_s},
    };
    for (const auto &c : cases) {
        c.ask();
        ASSERT_TRUE(QTest::qWaitFor([&] { return PageOver::current(screen) != nullptr; })) << c.what;
        PageOver *over = PageOver::current(screen);
        // The cast gives null for a page of another class, which is how a list of all staff would
        // be told apart.
        auto *grid = qobject_cast<AvailabilityGridScreen *>(over->page());
        ASSERT_NE(grid, nullptr) << c.what << ": the person's grid, not the list of all staff";
        EXPECT_EQ(grid->screenTitle(), c.title) << c.what;
        bool titled = false;
        // screenTitle() alone would not show that the title is displayed, so a label carrying the
        // text is looked for as well.
        for (const QLabel *label : over->findChildren<QLabel *>())
            titled = titled || label->text() == c.title;
        EXPECT_TRUE(titled) << c.what;
        over->closePage();
        // The old page has to be gone before the next case, or the wait at the top of the loop
        // would be met by it at once.
        ASSERT_TRUE(QTest::qWaitFor([&] { return PageOver::current(screen) == nullptr; })) << c.what;
    }
    // The holder is not part of the fixture, so the fake is taken out here and does not carry over
    // to later tests.
    AvailabilitySource::holder().reset();
}

// Runs the picker twice on one slot, first empty and then filled, and follows the undo depth from
// 1 to 2.
TEST_F(RotaActionsWiringTest, ChoosingInThePickerAssignsWithOneUndoStepAndRemovingEmptiesTheSlot)
{
    RotaScreen *screen = open();
    // Tuesday's slot, with the key "c1_2026-06-09_long".
    const QString slot = slotOn(monday.addDays(1), u"long"_s);
    CandidatePickerDialog *dialog = CandidatePickerWiring::showCandidatePicker(screen, slot, u"c1"_s);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->entries().size(), 2);
    // Nobody is on the slot yet, so there is nobody to remove and the action row is absent.
    EXPECT_EQ(dialog->actionRow(u"remove-staff-action"_s), nullptr);
    int row = 0;
    // Ann is found by id, so the test does not depend on how the picker orders its candidates.
    while (dialog->entries()[row].emp.id() != u"ann"_s)
        ++row;
    dialog->choose(row);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->state().assignments.contains(slot); }));
    EXPECT_EQ(screen->state().assignments.value(slot)->id(), u"ann"_s);
    EXPECT_EQ(screen->state().history.undoDepth(), 1);

    CandidatePickerDialog *again = CandidatePickerWiring::showCandidatePicker(screen, slot, u"c1"_s);
    ASSERT_NE(again->actionRow(u"remove-staff-action"_s), nullptr);
    QTest::mouseClick(again->actionRow(u"remove-staff-action"_s), Qt::LeftButton);
    settle();
    EXPECT_FALSE(screen->state().assignments.contains(slot));
    // Removing is recorded as a step of its own on top of the choice; it does not take the first
    // step back.
    EXPECT_EQ(screen->state().history.undoDepth(), 2);
}

// Checks focus after both ways of leaving the dialog, then uses that focus for undo and redo.
TEST_F(RotaActionsWiringTest, ThePickerHandsTheKeyboardBackToTheGridAndCtrlZCtrlYUndoAndRedoItsChoice)
{
    RotaScreen *screen = open();
    screen->window()->activateWindow();
    // A widget reports hasFocus() only in an active window, so the focus checks below depend on
    // this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen->window()));
    const QString slot = slotOn(monday.addDays(1), u"long"_s);
    // Cancelling comes first and must leave the slot empty, so the assignment found after the loop
    // comes from the second case.
    const struct
    {
        const char *how;
        bool choose;
    } cases[] = {{"cancelled", false}, {"a choice made", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        screen->setFocus(); // somewhere on the planner other than the grid
        CandidatePickerDialog *dialog = CandidatePickerWiring::showCandidatePicker(screen, slot, u"c1"_s);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        if (c.choose) {
            int row = 0;
            while (dialog->entries()[row].emp.id() != u"ann"_s)
                ++row;
            dialog->choose(row);
        } else {
            dialog->reject();
        }
        // The grid is the window's focus widget again, and has the keyboard once the window is active.
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->window()->focusWidget() == screen->gridView(); }))
            << "the window's focus is on "
            << (screen->window()->focusWidget() ? screen->window()->focusWidget()->metaObject()->className()
                                                : "nothing");
        // focusWidget() already answers in an inactive window, but hasFocus() does not, so the
        // window is activated again once the dialog has closed.
        screen->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen->window()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen->gridView()->hasFocus(); }));
    }
    ASSERT_EQ(screen->state().assignments.value(slot)->id(), u"ann"_s);

    // The planner's keys, from the grid: Ctrl+Z takes the choice back, Ctrl+Y and the platform's redo put it back.
    QTest::keyClick(screen->gridView(), Qt::Key_Z, Qt::ControlModifier);
    // value() gives an empty optional for a missing key, so this holds whether undo drops the
    // entry or clears it.
    EXPECT_FALSE(screen->state().assignments.value(slot).has_value());
    QTest::keyClick(screen->gridView(), Qt::Key_Y, Qt::ControlModifier);
    ASSERT_TRUE(screen->state().assignments.value(slot).has_value());
    EXPECT_EQ(screen->state().assignments.value(slot)->id(), u"ann"_s);
    // Undone once more, so that the platform's redo shortcut has a step to put back.
    QTest::keyClick(screen->gridView(), Qt::Key_Z, Qt::ControlModifier);
    // The platform's first redo binding; value(0) yields an empty sequence if it has none, which
    // the next line rejects.
    const QKeySequence redo = QKeySequence::keyBindings(QKeySequence::Redo).value(0);
    ASSERT_FALSE(redo.isEmpty());
    QTest::keySequence(screen->gridView(), redo);
    ASSERT_TRUE(screen->state().assignments.value(slot).has_value());
    EXPECT_EQ(screen->state().assignments.value(slot)->id(), u"ann"_s);
}

// Fills the legend as far as it goes in a small window, then measures each visible label against
// its own size hint and the planner's bounds.
TEST_F(RotaActionsWiringTest, At1280By720TheLegendShowsEveryItemWhole)
{
    // Resized before the screen opens, so it is laid out at this size from the start.
    host->resize(1280, 720);
    RotaScreen *screen = open();
    auto *legend = screen->findChild<RotaLegend *>();
    ASSERT_NE(legend, nullptr);
    // Every shift type in use as well: the longest the legend gets.
    legend->setShiftTypes({u"waking_night"_s, u"sleep_in"_s, u"on_call"_s, u"standby"_s, u"split"_s, u"live_in"_s}, {});
    settle();
    ASSERT_TRUE(legend->isVisible());
    // Collects the text of each failing label, so one run names them together instead of stopping
    // at the first.
    QStringList cut;
    for (QLabel *label : legend->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(legend) || label->text().isEmpty())
            continue;
        // Whole, and inside the planner (a legend wider than its column pushes its end off the window).
        const QRect box(label->mapTo(screen, QPoint(0, 0)), label->size());
        // One pixel of rounding is allowed: with a hint of 80, a width of 79 passes and 78 counts
        // as cut.
        if (label->width() + 1 < label->sizeHint().width() || !screen->rect().contains(box))
            cut << label->text();
    }
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u" | "_s).toStdString();
    // The legend must also get the height its contents need at this width, again to within one
    // pixel, or its lower rows would be clipped.
    EXPECT_GE(legend->height() + 1, legend->heightForWidth(legend->width()));
}

} // namespace TAVRIN_UNIT
} // namespace
