// The rota planner over scripted sources: the load and its generations, the window and the shell title, drag
// checks and drops, undo and copy last week, the keyboard (cells, Enter, Delete, undo keys), the frozen client
// column and day columns that fit their headings, undoing back to the saved rota, filters, banners, the unsaved-changes
// question, and a differential check of the cached validation against a full re-validation after random drops.
#include "app/services/core/rota/assignment_validation.h"
#include "app/services/core/rota/conflict_report.h"
#include "app/services/core/rota/rota_grid_logic.h"
#include "app/services/core/rota/rule_priorities.h"
#include "app/services/core/rota/slot_id.h"
#include "app/services/core/rota/rota_load_logic.h"
#include "app/ui/layout/shell_appbar_controller.h"
#include "app/ui/screens/rota/rota_filter_sheet.h"
#include "app/ui/screens/rota/rota_grid_model.h"
#include "app/ui/screens/rota/rota_grid_view.h"
#include "app/ui/screens/rota/rota_screen.h"
#include "app/ui/screens/rota/rota_screen_state.h"
#include "app/ui/widgets/snack_bar.h"
#include "platform/stores/memory_preference_store.h"
#include "tests/support/qt_printers.h"
#include "tests/support/screen_host_fixture.h"
#include "tests/ui/rota/rota_test_sources.h"
#include "tests/support/wait_until.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QHeaderView>
#include <QTableView>
#include <QToolButton>
#include <QTest>
#include <QVBoxLayout>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Builds a shift pattern whose type defaults to "standard", so that a saved type of "standard"
// equals the pattern's own and one like "sleep_in" differs from it. Times are "HH:mm" strings;
// 08:00 to 14:00 makes the six-hour shift that the hour checks below count with.
ShiftPattern rotaUiPattern(const QString &id, const QString &name, const QString &start, const QString &end,
                           const QString &type = u"standard"_s)
{
    ShiftPattern::Fields f;
    f.id = id;
    f.name = name;
    f.startTime = start;
    f.endTime = end;
    f.colorValue = 0xFFBBDEFB;
    f.shiftType = type;
    return ShiftPattern(std::move(f));
}

// Staff made here differ in id, name and groups alone. The hour limit stays at the model's
// default, so a test that needs one rebuilds the model from its fields.
EmployeeModel rotaUiStaff(const QString &id, const QString &name, QStringList groups = {})
{
    EmployeeModel::Fields f;
    f.id = id;
    f.name = name;
    f.role = u"Carer"_s;
    f.assignedGroups = std::move(groups);
    f.colorValue = 0xFFFFF59D;
    return EmployeeModel(std::move(f));
}

// `needs` maps a pattern id to the number of people wanted. A pattern id that is left out gives
// the client no need for that shift, which is how Elm Court gets late cells without a position.
ServiceUserModel rotaUiClient(const QString &id, const QString &name, QMap<QString, int> needs)
{
    ServiceUserModel::Fields f;
    f.id = id;
    f.name = name;
    f.shiftStaffingRequirements = std::move(needs);
    return ServiceUserModel(std::move(f));
}

// Reduces assignments to slot id and staff id so two states can be compared without comparing
// whole staff models. A slot that is present but empty becomes an empty string, so it still
// differs from a slot that is absent.
QMap<QString, QString> rotaUiHolders(const RotaAssignments &a)
{
    QMap<QString, QString> out;
    for (auto it = a.cbegin(); it != a.cend(); ++it)
        out.insert(it.key(), *it ? (*it)->id() : QString());
    return out;
}

// Shared setup for the tests below: a scripted world, a screen that reads from it, and helpers
// that wait, drag and find dialogs. The world is filled in SetUp, changed by the test where
// needed, and then read by the screen when open() starts the load.
class RotaScreenTest : public testsupport::ScreenHostFixture
{
protected:
    // The size is set in the constructor because GoogleTest runs that before SetUp, where the base
    // fixture does its own setup. At 1400 by 900 the screen shows the whole week; the compact and
    // medium test resizes the host itself.
    RotaScreenTest() { hostSize = QSize(1400, 900); }

    void SetUp() override
    {
        ScreenHostFixture::SetUp();
        // A new world for every test, so held calls, failures and edits in one test cannot leak
        // into the next.
        world = std::make_shared<RotaTestWorld>();
        world->patterns = {rotaUiPattern(u"early"_s, u"Early"_s, u"08:00"_s, u"14:00"_s),
                           rotaUiPattern(u"late"_s, u"Late"_s, u"14:00"_s, u"22:00"_s)};
        // Oak House wants two people early and one late, Elm Court one early. These counts give
        // the positions that the grid, drag and keyboard tests rely on, so changing them changes
        // expected slot ids such as "c1_2025-03-03_early_1".
        world->clients = {rotaUiClient(u"c1"_s, u"Oak House"_s, {{u"early"_s, 2}, {u"late"_s, 1}}),
                          rotaUiClient(u"c2"_s, u"Elm Court"_s, {{u"early"_s, 1}})};
        // Ben is the one with a group, and no client here has it, so placing him gives the group
        // mismatch warning while Ann and Cat can be placed without it.
        world->staff = {rotaUiStaff(u"w1"_s, u"Ann"_s), rotaUiStaff(u"w2"_s, u"Ben"_s, {u"Emergency"_s}),
                        rotaUiStaff(u"w3"_s, u"Cat"_s)};
        // The one saved assignment: Ann holds the first early position on Monday. The first
        // position has no number in its key; the second ends in "_1". Several tests count on
        // exactly one loaded assignment.
        world->published.insert(u"c1_2025-03-03_early"_s, u"w1"_s);
    }

    // World changes that the first load must see have to be made before this call. Pass false to
    // look at the screen while that load is still held; the test then calls waitLoaded() itself.
    // Calling it again shows a new screen and points `screen` at it.
    RotaScreen *open(bool wait = true)
    {
        screen = show(new RotaScreen(rotaTestSources(world)));
        if (wait)
            waitLoaded();
        return screen;
    }
    // Kept apart from open() because ASSERT macros need a function that returns void. A timeout
    // here ends this helper but not the calling test, which goes on after recording the failure.
    void waitLoaded()
    {
        // Covers the main load alone. The legal rule sources finish on their own count,
        // legalRuleLoadsRunning, so tests that depend on them wait for that as well.
        ASSERT_TRUE(testsupport::waitUntil([this] { return !screen->state().isLoading; }));
        QCoreApplication::processEvents();
    }

    /// Sends a drag of staff `staffId` over `slotId` and, when `drop`, lets it go there.
    bool dragOnto(const QString &slotId, const QString &staffId, bool drop)
    {
        RotaGridView *grid = screen->gridView();
        const std::optional<QPoint> at = grid->slotCentre(slotId);
        // EXPECT with an early return, since ASSERT cannot be used in a function that returns
        // bool. A slot that is not laid out has no centre point to aim at.
        EXPECT_TRUE(at.has_value()) << slotId.toStdString();
        if (!at)
            return false;
        QMimeData mime;
        mime.setData(RotaGridView::staffMimeType(), staffId.toUtf8());
        // Enter, move and drop go straight to the viewport, which is where Qt delivers drag events
        // for item views. This avoids a real QDrag, whose own event loop would block the test.
        QDragEnterEvent enter(*at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(grid->viewport(), &enter);
        QDragMoveEvent move(*at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(grid->viewport(), &move);
        // The answer is taken from the move event, before any drop, so it tells whether the grid
        // would let the staff member go there.
        const bool accepted = move.isAccepted();
        // The drop is sent even when the move was refused. That lets a test check that a blocked
        // drop assigns nothing, as with Ann's second position on Monday early.
        if (drop) {
            QDropEvent dropEvent(QPointF(*at), Qt::CopyAction, &mime, Qt::LeftButton, {});
            QApplication::sendEvent(grid->viewport(), &dropEvent);
        }
        return accepted;
    }
    // Polls until a visible dialog with this object name appears, and returns null on timeout, so
    // callers assert on the result before using it.
    QDialog *openDialog(const QString &name)
    {
        QDialog *found = nullptr;
        (void)testsupport::waitUntil([&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible() && d->objectName() == name)
                    found = d;
            // Dialogs may also live as children of the host widget, so both places are searched.
            // If several match, the last one found is returned.
            for (QDialog *d : host->findChildren<QDialog *>())
                if (d->isVisible() && d->objectName() == name)
                    found = d;
            return found != nullptr;
        });
        return found;
    }
    // Returns null for an unknown name; the tests dereference the result directly, so renaming an
    // action in the screen stops them here.
    QAction *action(const QString &name) { return screen->findChild<QAction *>(name); }

    // Shared with the sources given to the screen, so edits made after open() take effect on the
    // next load. The failed load test uses this to break the rota source and then repair it.
    std::shared_ptr<RotaTestWorld> world;
    RotaScreen *screen = nullptr;
};

TEST_F(RotaScreenTest, OpensLiveOnThisMondayAndLaysOutTheGrid)
{
    // Holds the first staff call open, so the busy state can be looked at without racing the load.
    // Clearing the set further down lets the call finish.
    world->heldStaffCalls = {1};
    open(false);
    // While the first load runs only the progress indicator shows and Auto-Fill is off.
    EXPECT_TRUE(screen->state().isLoading);
    EXPECT_TRUE(screen->findChild<QWidget *>(u"rotaBusy"_s)->isVisible());
    EXPECT_FALSE(screen->findChild<QPushButton *>(u"rotaAutoFillButton"_s)->isEnabled());
    EXPECT_FALSE(screen->findChild<QWidget *>(u"rotaLoadFailureBanner"_s)->isVisible());
    world->heldStaffCalls.clear();
    waitLoaded();
    const RotaScreenState &s = screen->state();
    EXPECT_EQ(s.weekStart, QDate(2025, 3, 3));
    EXPECT_FALSE(s.isDraftMode);
    EXPECT_EQ(screen->findChild<QLabel *>(u"rotaWeekCaption"_s)->text(), u"Week of 3 Mar 2025"_s);
    EXPECT_TRUE(screen->findChild<QPushButton *>(u"rotaAutoFillButton"_s)->isEnabled());
    EXPECT_FALSE(action(u"rotaPublishDraft"_s)->isVisible());
    EXPECT_TRUE(action(u"rotaRefresh"_s)->isVisible());

    RotaGridModel *model = screen->gridModel();
    ASSERT_EQ(model->rowCount(), 2);
    // One client column, then one column for each pattern of each day: 1 + 7 * 2 = 15. Day d,
    // counted from 0 on Monday, and pattern p sit at column 1 + d * 2 + p.
    EXPECT_EQ(model->columnCount(), 1 + 7 * 2);
    const std::optional<RotaGridModel::Cell> monEarly = model->cellAt(model->indexOfSlot(u"c1_2025-03-03_early"_s));
    ASSERT_TRUE(monEarly);
    // Two positions because Oak House needs two early. Ann fills the first, and the second is
    // shown open, with a null `assigned`.
    ASSERT_EQ(monEarly->positions.size(), 2);
    ASSERT_NE(monEarly->positions[0].assigned, nullptr);
    EXPECT_EQ(monEarly->positions[0].assigned->name(), u"Ann"_s);
    EXPECT_TRUE(monEarly->positions[0].validation.isValid);
    EXPECT_EQ(monEarly->positions[1].assigned, nullptr);
    // Elm Court needs nobody late: its late cells show no position.
    EXPECT_TRUE(model->cellAt(model->indexOfSlot(u"c2_2025-03-03_late"_s))->positions.isEmpty());
    // The headings mark the screen clock's today (Wednesday 5 March), whatever the machine's date.
    QList<int> today;
    // Starts at 1 to skip the client column. Wednesday is day 2, so its columns are 1 + 2 * 2 = 5
    // and 6.
    for (int c = 1; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal, RotaGridModel::todayRole).toBool())
            today << c;
    ASSERT_EQ(today.size(), 2); // its early and late columns
    for (int c : today)
        EXPECT_EQ(model->headerData(c, Qt::Horizontal, RotaGridModel::dayRole).toDate(), QDate(2025, 3, 5));
}

// A key numbered above the need widens its cell, up to a limit. "_120" would ask for 121 positions
// and gets 50, while "_01" and "_+1" are not the way positions are written and so add nothing.
TEST_F(RotaScreenTest, PositionsFollowTheHighestKeyUpToFifty)
{
    world->published.insert(u"c1_2025-03-05_late_120"_s, u"w3"_s);
    world->published.insert(u"c1_2025-03-06_late_01"_s, u"w3"_s);
    world->published.insert(u"c1_2025-03-07_late_+1"_s, u"w3"_s);
    open();
    RotaGridModel *model = screen->gridModel();
    EXPECT_EQ(model->cellAt(model->indexOfSlot(u"c1_2025-03-05_late"_s))->positions.size(), 50);
    // Column 1 + 3 * 2 + 1 = 8: Thursday is day 3 and late is the second pattern. Had "_01" been
    // read as position 1, this cell would show two positions.
    EXPECT_EQ(model->cellAt(model->index(0, 1 + 3 * 2 + 1))->positions.size(), 1); // Thursday late: still 1
    EXPECT_EQ(model->cellAt(model->index(0, 1 + 4 * 2 + 1))->positions.size(), 1);
}

// Recomputes the count of every cell from its full id through RotaGridLogic and compares it with
// what the model shows, so a shortcut in the model that reads a key wrongly is caught in the cell
// where it happens.
TEST_F(RotaScreenTest, EveryCellShowsThePositionsItsSlotIdsGive)
{
    // The counts are read from the keys into the cells without writing any cell's id out; each must be the
    // count the cell's own id gives. A pattern id with "_", positions above the need, keys of a client not
    // shown and of a day not shown, and keys whose last piece is no position.
    world->patterns << rotaUiPattern(u"long_day"_s, u"Long day"_s, u"08:00"_s, u"20:00"_s);
    world->published.insert(u"c1_2025-03-04_early_3"_s, u"w1"_s);
    world->published.insert(u"c2_2025-03-05_late_2"_s, u"w2"_s);
    // The "_" inside "long_day" is the hard part: the key must be split into pattern "long_day"
    // and position 4, not into pattern "long" and some remainder.
    world->published.insert(u"c1_2025-03-06_long_day_4"_s, u"w3"_s);
    world->published.insert(u"c2_2025-03-07_long_day"_s, u"w3"_s);
    world->published.insert(u"c1_2025-03-08_long_01"_s, u"w3"_s);
    // Client c9 is not in the world and 20 March is outside the week. Their numbers would give six
    // and eight positions, so the final check that the largest count is 5 also shows that neither
    // reached a cell.
    world->published.insert(u"c9_2025-03-04_early_5"_s, u"w1"_s);
    world->published.insert(u"c1_2025-03-20_early_7"_s, u"w1"_s);
    open();
    const RotaScreenState &s = screen->state();
    RotaGridModel *model = screen->gridModel();
    ASSERT_EQ(model->columnCount(), 1 + 7 * 3);
    // Maps a slot id without its position number to the highest position in use. The expected
    // count below combines this with the client's need for the pattern.
    const QHash<QString, qint64> highest = RotaGridLogic::highestAssignedSlotIndexByBase(s.assignments);
    QList<int> counts;
    for (int row = 0; row < model->rowCount(); ++row)
        for (int column = 1; column < model->columnCount(); ++column) {
            const auto col = model->columnAt(column);
            ASSERT_TRUE(col);
            // Rows are looked up in shownClients(), the model's own order, so the check does not
            // depend on the order in which the world lists its clients.
            const ServiceUserModel &client = model->shownClients()[row];
            const ShiftPattern &pattern = s.shiftPatterns[col->second];
            const QString base = client.id() + u'_' + col->first.toString(u"yyyy-MM-dd"_s) + u'_' + pattern.id();
            const int expected = RotaGridLogic::visibleSlotCount(
                base, highest, client.staffingRequirementFor(pattern.id(), s.shiftPatterns));
            const std::optional<RotaGridModel::Cell> cell = model->cellAt(model->index(row, column));
            ASSERT_TRUE(cell);
            // The id is compared before the count, so a cell that stands for another client, day
            // or pattern is reported as such and not just as a wrong count.
            EXPECT_EQ(cell->baseId, base);
            ASSERT_EQ(cell->positions.size(), expected) << base.toStdString();
            for (int i = 0; i < expected; ++i)
                EXPECT_EQ(cell->positions[i].slotId, RotaGridLogic::slotIdFor(base, i));
            // The row and column figures must be at least as large as the count of each cell in
            // them; otherwise that cell would have more positions than its row or column accounts
            // for.
            EXPECT_LE(expected, model->positionsInRow(row));
            EXPECT_LE(expected, model->positionsInColumn(column));
            counts << expected;
        }
    // The keys above reach the cells they name: four early positions on Tuesday, three late on Wednesday, five
    // long days on Thursday.
    EXPECT_EQ(model->cellAt(model->indexOfSlot(u"c1_2025-03-04_early"_s))->positions.size(), 4);
    EXPECT_EQ(model->cellAt(model->indexOfSlot(u"c2_2025-03-05_late"_s))->positions.size(), 3);
    EXPECT_EQ(model->cellAt(model->indexOfSlot(u"c1_2025-03-06_long_day"_s))->positions.size(), 5);
    EXPECT_EQ(*std::max_element(counts.cbegin(), counts.cend()), 5);
}

// Both saved types arrive with the load, but "standard" is what the early pattern already has, so
// just the "sleep_in" entry is kept. Filling the overrides while loading must not count as an
// edit, hence the check on unsaved changes.
TEST_F(RotaScreenTest, SavedShiftTypesOtherThanThePatternsBecomeOverrides)
{
    world->published.insert(u"c1_2025-03-04_late"_s, u"w2"_s);
    world->savedTypes.insert(u"c1_2025-03-04_late"_s, u"sleep_in"_s);
    world->savedTypes.insert(u"c1_2025-03-03_early"_s, u"standard"_s);
    open();
    EXPECT_EQ(screen->state().shiftTypeOverrides, (QHash<QString, QString>{{u"c1_2025-03-04_late"_s, u"sleep_in"_s}}));
    EXPECT_FALSE(screen->state().hasUnsavedChanges);
}

// Follows one worker who is blocked and one who is merely warned about. A block leaves assignments
// and history untouched; a warning assigns, adds a single undo step and stays readable on the
// slot.
TEST_F(RotaScreenTest, ABlockedDragIsRefusedOnRedAndAWarningDropAssignsOneUndoStep)
{
    open();
    // Ann already works Monday early: a second position of that shift is a double booking.
    EXPECT_FALSE(dragOnto(u"c1_2025-03-03_early_1"_s, u"w1"_s, true));
    SnackBar *bar = SnackBar::current(screen);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->kind(), SnackBar::Kind::error);
    EXPECT_EQ(bar->text(), u"Conflict: Busy on another shift"_s);
    EXPECT_FALSE(screen->state().assignments.contains(u"c1_2025-03-03_early_1"_s));
    // A refused drop must not leave an empty undo step behind, or the first undo would appear to
    // do nothing.
    EXPECT_FALSE(screen->state().history.canUndo());

    // Ben's group is not the client's: allowed, flagged orange.
    EXPECT_TRUE(dragOnto(u"c1_2025-03-04_early"_s, u"w2"_s, true));
    ASSERT_TRUE(screen->state().assignments.value(u"c1_2025-03-04_early"_s).has_value());
    EXPECT_EQ(screen->state().assignments.value(u"c1_2025-03-04_early"_s)->id(), u"w2"_s);
    EXPECT_EQ(screen->state().history.undoDepth(), 1);
    EXPECT_TRUE(screen->state().hasUnsavedChanges);
    // Asked again after the drop, the slot gives the same warning that the tooltip shows, so the
    // reason remains visible once the drag is over.
    const ValidationResult v = screen->validationFor(u"c1_2025-03-04_early"_s);
    EXPECT_EQ(v.severity, ValidationSeverity::warning);
    EXPECT_EQ(v.message, u"P3 Warning: Group mismatch"_s);
    EXPECT_EQ(screen->gridView()->tooltipAt(*screen->gridView()->slotCentre(u"c1_2025-03-04_early"_s)),
              u"P3 Warning: Group mismatch"_s);

    // Undo and redo through the app bar; a new change clears redo.
    action(u"rotaUndo"_s)->trigger();
    EXPECT_FALSE(screen->state().assignments.contains(u"c1_2025-03-04_early"_s));
    EXPECT_TRUE(action(u"rotaRedo"_s)->isEnabled());
    action(u"rotaRedo"_s)->trigger();
    EXPECT_TRUE(screen->state().assignments.contains(u"c1_2025-03-04_early"_s));
    // Undone once more so that a redo step exists when the next drop comes. Without it, the check
    // that redo is disabled would pass for the wrong reason.
    action(u"rotaUndo"_s)->trigger();
    screen->assignFromDrop(u"c2_2025-03-05_early"_s, world->staff[2]);
    EXPECT_FALSE(action(u"rotaRedo"_s)->isEnabled());
}

TEST_F(RotaScreenTest, ADropOverTheWorkersOwnMaximumSaysSoAndMarksTheSlot)
{
    // The model is rebuilt from a copy of its fields, and this happens before open() because the
    // screen works on the staff it loaded.
    EmployeeModel::Fields cat = world->staff[2].fields();
    cat.maxHours = 6;
    world->staff[2] = EmployeeModel(std::move(cat));
    open();
    // Six hours reach the maximum; the drop is clean.
    EXPECT_TRUE(dragOnto(u"c2_2025-03-03_early"_s, u"w3"_s, true));
    EXPECT_EQ(screen->validationFor(u"c2_2025-03-03_early"_s), ValidationResult::valid());
    // Six more go over it: allowed, and both the drop and the slot say why.
    EXPECT_TRUE(dragOnto(u"c2_2025-03-04_early"_s, u"w3"_s, true));
    const QString over = u"P5: Over Max Hours (12.0 > 6.0)"_s;
    SnackBar *bar = SnackBar::current(screen);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), over);
    EXPECT_EQ(bar->kind(), SnackBar::Kind::warning);
    const ValidationResult v = screen->validationFor(u"c2_2025-03-04_early"_s);
    EXPECT_EQ(v.severity, ValidationSeverity::warning);
    EXPECT_EQ(v.message, over);
    EXPECT_EQ(screen->gridView()->tooltipAt(*screen->gridView()->slotCentre(u"c2_2025-03-04_early"_s)), over);
}

// Leave comes from its own source and is added to the staff as holidays during the load. A holiday
// blocks its own day and leaves the day after free.
TEST_F(RotaScreenTest, ApprovedLeaveBecomesHolidaysThatBlockTheDay)
{
    world->leaveDays.insert(u"w3"_s, {QDate(2025, 3, 4)});
    open();
    const EmployeeModel *cat = nullptr;
    // Looks in the screen's staff and not in the world's, since the holiday exists only on the
    // loaded copy.
    for (const EmployeeModel &e : screen->state().staff)
        if (e.id() == u"w3"_s)
            cat = &e;
    ASSERT_NE(cat, nullptr);
    ASSERT_EQ(cat->holidays().size(), 1);
    EXPECT_EQ(cat->holidays().first().date(), QDate(2025, 3, 4));
    EXPECT_EQ(screen->checkAssignment(*cat, u"c2_2025-03-04_early"_s).severity, ValidationSeverity::block);
    EXPECT_EQ(screen->checkAssignment(*cat, u"c2_2025-03-05_early"_s).severity, ValidationSeverity::ok);
    EXPECT_FALSE(dragOnto(u"c2_2025-03-04_early"_s, u"w3"_s, true));
    EXPECT_FALSE(screen->state().assignments.contains(u"c2_2025-03-04_early"_s));
}

// Nothing was published last week, so the copy has to fall back to last week's draft. It
// overwrites the matching slots, keeps the others, switches to draft mode and can be undone in one
// step.
TEST_F(RotaScreenTest, CopyLastWeekTakesTheDraftWhenNothingWasPublished)
{
    // Twelve filled slots in last week's draft, one explicitly empty slot left out by the source anyway.
    int n = 0;
    // Three slots a day from Monday 24 February fill the twelve by Thursday the 27th. Friday stays
    // empty, which is why Ben's slot on Friday 7 March has nothing copied over it.
    for (int day = 24; day <= 28 && n < 12; ++day)
        for (const QString &slot : {u"c1_2025-02-%1_early"_s, u"c1_2025-02-%1_late"_s, u"c2_2025-02-%1_early"_s})
            if (n++ < 12)
                world->draft.insert(slot.arg(day), u"w3"_s);
    open();
    // An edit made before the copy. It has to survive the copy and also the undo, so `before` is
    // taken after it.
    screen->assignFromDrop(u"c2_2025-03-07_early"_s, world->staff[1]);
    const RotaAssignments before = screen->state().assignments;
    screen->copyLastWeek();
    // The copy reads last week from the sources, so its result is checked after the busy flag has
    // gone down again.
    ASSERT_TRUE(testsupport::waitUntil([this] { return !screen->state().isLoading; }));
    SnackBar *bar = SnackBar::current(screen);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), u"Copied 12 assignments from last week into the DRAFT — review and publish when ready"_s);
    EXPECT_EQ(bar->kind(), SnackBar::Kind::warning);
    EXPECT_TRUE(screen->state().isDraftMode);
    EXPECT_EQ(screen->state().assignments.value(u"c1_2025-03-03_early"_s)->id(), u"w3"_s); // replaced Ann
    EXPECT_EQ(screen->state().assignments.value(u"c2_2025-03-07_early"_s)->id(), u"w2"_s); // kept
    screen->undo();
    // Undo brings back the assignments, Ann on Monday included, but not the mode: the screen stays
    // in draft.
    EXPECT_EQ(rotaUiHolders(screen->state().assignments), rotaUiHolders(before));
    EXPECT_TRUE(screen->state().isDraftMode);
}

// With neither a published rota nor a draft last week, the copy must leave the screen as it was:
// still live, and with no undo step.
TEST_F(RotaScreenTest, CopyLastWeekWithNothingToCopySaysSo)
{
    open();
    screen->copyLastWeek();
    ASSERT_TRUE(testsupport::waitUntil([this] { return !screen->state().isLoading; }));
    ASSERT_NE(SnackBar::current(screen), nullptr);
    EXPECT_EQ(SnackBar::current(screen)->text(), u"Last week has no saved rota to copy"_s);
    EXPECT_FALSE(screen->state().isDraftMode);
    EXPECT_FALSE(screen->state().history.canUndo());
}

TEST_F(RotaScreenTest, FiltersNarrowRowsOnlyAndAnEmptyResultOffersClearFilters)
{
    open();
    // Writing through mutableState() changes the filter without updating the view, so refresh()
    // has to follow. It redraws from the loaded data and does not start a load.
    screen->mutableState().staffFilter = u"w1"_s;
    screen->refresh();
    // Ann works at Oak House alone, so Elm Court's row goes. Cat holds no shift at all, which is
    // how the second filter empties the grid.
    EXPECT_EQ(screen->gridModel()->rowCount(), 1);
    EXPECT_TRUE(screen->findChild<QWidget *>(u"rotaFilterBar"_s)->isVisible());
    EXPECT_EQ(screen->findChild<QPushButton *>(u"rotaStaffChip"_s)->text(), u"Staff: Ann  ✕"_s);
    EXPECT_EQ(screen->state().assignments.size(), 1); // nothing reloaded or dropped

    screen->mutableState().staffFilter = u"w3"_s;
    screen->refresh();
    QWidget *noMatch = screen->findChild<QWidget *>(u"rotaNoMatch"_s);
    EXPECT_TRUE(noMatch->isVisible());
    EXPECT_EQ(screen->findChild<QLabel *>(u"rotaNoMatchText"_s)->text(), u"No clients match the current filters."_s);
    QTest::mouseClick(screen->findChild<QPushButton *>(u"rotaNoMatchClear"_s), Qt::LeftButton);
    EXPECT_FALSE(screen->state().anyFilter());
    EXPECT_FALSE(noMatch->isVisible());
    EXPECT_FALSE(screen->findChild<QWidget *>(u"rotaFilterBar"_s)->isVisible());
}

// Replacing the patterns by "am" and "pm" leaves every client's need pointing at a pattern id that
// does not exist, so the banner names all three clients, including the two from SetUp.
TEST_F(RotaScreenTest, BannersForPlaceholderPatternsAndOrphanedStaffing)
{
    world->patterns = {rotaUiPattern(u"am"_s, u"AM"_s, u"08:00"_s, u"14:00"_s),
                       rotaUiPattern(u"pm"_s, u"PM"_s, u"14:00"_s, u"20:00"_s)};
    world->clients << rotaUiClient(u"c3"_s, u"Ash Lodge"_s, {{u"gone"_s, 1}});
    open();
    EXPECT_TRUE(screen->findChild<QWidget *>(u"rotaPlaceholderBanner"_s)->isVisible());
    EXPECT_TRUE(screen->findChild<QWidget *>(u"rotaOrphanBanner"_s)->isVisible());
    EXPECT_THAT(screen->findChild<QLabel *>(u"rotaOrphanBannerText"_s)->text().toStdString(),
                ::testing::StartsWith("Oak House, Elm Court, Ash Lodge have shift requirements"));
    EXPECT_FALSE(screen->findChild<QWidget *>(u"rotaLoadFailureBanner"_s)->isVisible());
}

// After a failed reload the screen still shows the earlier rota, but it must not save until a load
// succeeds: what it holds may no longer match what is stored.
TEST_F(RotaScreenTest, AFailedMainLoadKeepsTheDataAndRefusesSaving)
{
    open();
    ASSERT_EQ(screen->state().assignments.size(), 1);
    // Set after a first good load, so there is data on screen that the failed reload could wrongly
    // clear.
    world->failMain = u"rota"_s;
    screen->reload();
    waitLoaded();
    EXPECT_EQ(screen->state().loadError, u"Failed to load rota data. Please try again."_s); // "rota down" is the log's
    EXPECT_EQ(screen->state().assignments.size(), 1);                                       // what was shown stays
    EXPECT_EQ(screen->gridModel()->rowCount(), 2);
    EXPECT_TRUE(screen->findChild<QWidget *>(u"rotaLoadFailureBanner"_s)->isVisible());
    EXPECT_FALSE(screen->findChild<QPushButton *>(u"rotaAutoFillButton"_s)->isEnabled());
    ASSERT_NE(SnackBar::current(screen), nullptr);
    EXPECT_EQ(SnackBar::current(screen)->text(), u"Failed to load rota data. Please try again."_s);

    // Save refuses with the dialog; its Reload closes it and loads again.
    bool saveAsked = false;
    // Connected before Save is triggered, so a request sent at once would be noticed as well. The
    // flag has to stay false while the dialog is shown.
    QObject::connect(screen, &RotaScreen::saveRequested, screen, [&saveAsked] { saveAsked = true; });
    action(u"rotaSave"_s)->trigger();
    QDialog *dialog = openDialog(u"rotaLoadFailedDialog"_s);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel *>(u"rotaLoadFailedTitle"_s)->text(), u"Cannot save yet"_s);
    EXPECT_THAT(dialog->findChild<QLabel *>(u"rotaLoadFailedText"_s)->text().toStdString(),
                ::testing::EndsWith("blank one.\n\nFailed to load rota data. Please try again."));
    EXPECT_FALSE(saveAsked);
    world->failMain.clear();
    // Counted just before the click, so calls + 1 afterwards means the button started exactly one
    // new load.
    const int calls = world->staffCalls;
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"rotaLoadFailedReload"_s), Qt::LeftButton);
    waitLoaded();
    EXPECT_EQ(world->staffCalls, calls + 1);
    EXPECT_FALSE(screen->state().loadError);
}

// Two loads overlap and the older one ends first, with a failure. Its result belongs to an earlier
// generation, so it may neither show its error nor clear the busy flag the newer load still needs.
TEST_F(RotaScreenTest, AnOlderLoadThatEndsLateAppliesNothing)
{
    // Both calls are held from the start. Release order then decides which load ends first, not
    // timing.
    world->heldStaffCalls = {1, 2};
    world->failedStaffCalls = {1};
    open(false);
    screen->reload(); // the second load, while the first still waits
    world->heldStaffCalls.remove(1);
    // The first load fails, but it is stale: no message, and the busy flag stays with the second.
    QTest::qWait(50);
    EXPECT_TRUE(screen->state().isLoading);
    EXPECT_FALSE(screen->state().loadError);
    world->heldStaffCalls.remove(2);
    waitLoaded();
    EXPECT_FALSE(screen->state().loadError);
    EXPECT_EQ(screen->state().assignments.size(), 1);
}

// The constraint is known only after a first load with the shorter reach, so the screen loads
// again with the wider one. It must then stop: the same constraint on the second load asks for no
// more than is already loaded.
TEST_F(RotaScreenTest, ConstraintsThatWidenTheReachReloadOnce)
{
    AdjustmentConstraint::Fields f;
    f.id = u"a1"_s;
    f.staffId = u"w1"_s;
    f.adjustmentId = u"adj"_s;
    f.constraintType = u"min_rest_hours"_s;
    // 192 hours / 24 = 8 days of rest, which the screen turns into a reach of 10 days around the
    // week.
    f.numericValue = 192; // eight days: a reach of 10
    world->constraints = {AdjustmentConstraint(f)};
    open();
    // Two clients loaded twice make four rota calls. The short wait that follows would let an
    // unwanted third load show itself as more than four.
    ASSERT_TRUE(testsupport::waitUntil([this] { return world->rotaCalls == 4 && !screen->state().isLoading; }));
    QTest::qWait(50);
    EXPECT_EQ(world->rotaCalls, 4); // one load per client, twice
    EXPECT_EQ(screen->state().loadedReachDays, 10);
}

// Each legal rule source has its own flag. A failure there must not become a load error, since
// that would also refuse saving; the grid and its assignment remain.
TEST_F(RotaScreenTest, AFailedLegalRuleSourceRaisesItsFlagOnly)
{
    world->failRightToWork = true;
    world->failAdjustments = true;
    open();
    // These loads end apart from the main one, so their flags are settled only when the running
    // count is back at 0.
    ASSERT_TRUE(testsupport::waitUntil([this] { return screen->state().legalRuleLoadsRunning == 0; }));
    EXPECT_TRUE(screen->state().rightToWorkLoadFailed);
    EXPECT_TRUE(screen->state().adjustmentsLoadFailed);
    EXPECT_FALSE(screen->state().sponsorshipLoadFailed);
    EXPECT_FALSE(screen->state().loadError);
    EXPECT_EQ(screen->gridModel()->rowCount(), 2);
    EXPECT_EQ(screen->state().assignments.size(), 1);
}

// Goes through both answers of the same question. Keeping the edits must leave week and assignment
// alone; discarding moves on and leaves no unsaved mark on the new week.
TEST_F(RotaScreenTest, UnsavedChangesAskBeforeTheWeekMoves)
{
    open();
    screen->assignFromDrop(u"c2_2025-03-04_early"_s, world->staff[2]);
    action(u"rotaNextWeek"_s)->trigger();
    QDialog *ask = openDialog(u"confirmDialog"_s);
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->findChild<QLabel *>(u"confirmDialogTitle"_s)->text(), u"Discard unsaved changes?"_s);
    EXPECT_EQ(ask->findChild<QPushButton *>(u"confirmDialogCancel"_s)->text(), u"Keep editing"_s);
    EXPECT_EQ(ask->findChild<QPushButton *>(u"confirmDialogConfirm"_s)->text(), u"Discard changes"_s);
    QTest::mouseClick(ask->findChild<QPushButton *>(u"confirmDialogCancel"_s), Qt::LeftButton);
    // Leaves time for a wrongly started move to show before the week is checked.
    QTest::qWait(20);
    EXPECT_EQ(screen->state().weekStart, QDate(2025, 3, 3));
    EXPECT_TRUE(screen->state().assignments.contains(u"c2_2025-03-04_early"_s));

    action(u"rotaNextWeek"_s)->trigger();
    ask = openDialog(u"confirmDialog"_s);
    ASSERT_NE(ask, nullptr);
    QTest::mouseClick(ask->findChild<QPushButton *>(u"confirmDialogConfirm"_s), Qt::LeftButton);
    // The week changes some time after the click, and only then does its load start. Waiting for
    // the load first could return at once, while the old week is still shown.
    ASSERT_TRUE(testsupport::waitUntil([this] { return screen->state().weekStart == QDate(2025, 3, 10); }));
    waitLoaded();
    EXPECT_FALSE(screen->state().hasUnsavedChanges);
}

// There are no edits yet, so switching the mode asks nothing. Ann's published shift is absent
// afterwards because the draft is a separate set of assignments.
TEST_F(RotaScreenTest, DraftCaptionAndButtons)
{
    open();
    QTest::mouseClick(screen->findChild<QPushButton *>(u"rotaModeDraft"_s), Qt::LeftButton);
    waitLoaded();
    EXPECT_TRUE(screen->state().isDraftMode);
    EXPECT_EQ(screen->findChild<QLabel *>(u"rotaWeekCaption"_s)->text(), u"DRAFT: Week of 3 Mar 2025"_s);
    EXPECT_TRUE(action(u"rotaPublishDraft"_s)->isVisible());
    EXPECT_FALSE(action(u"rotaRefresh"_s)->isVisible());
    EXPECT_EQ(action(u"rotaSave"_s)->text(), u"Save to Drafts"_s);
    EXPECT_TRUE(screen->state().assignments.isEmpty()); // nothing in the draft
}

TEST_F(RotaScreenTest, CompactAndMediumPageByDaysUnderTheShellTitle)
{
    // At 500 wide a page is one day, 1 + 1 * 2 = 3 columns; at 700 it is three days, 1 + 3 * 2 =
    // 7. The title names the days shown.
    const struct
    {
        int width;
        QString title;
        int columns;
    } cases[] = {{500, u"Mon 03 Mar"_s, 1 + 2}, {700, u"03 Mar - 05 Mar"_s, 1 + 3 * 2}};
    for (const auto &c : cases) {
        // Resized before open(), so every round lays out a new screen at its own width and starts
        // from day offset 0.
        host->resize(c.width, 800);
        open();
        ASSERT_TRUE(testsupport::waitUntil([&] { return controller->content().title() == c.title; }))
            << c.width << " " << controller->content().title().value_or(QString()).toStdString();
        EXPECT_EQ(screen->gridModel()->columnCount(), c.columns);
        EXPECT_FALSE(screen->findChild<QWidget *>(u"screenTitleBar"_s)->isVisible());
        // The next page moves by a page of days.
        action(u"rotaNextDay"_s)->trigger();
        QCoreApplication::processEvents();
        EXPECT_EQ(screen->state().dayOffset, c.width == 500 ? 1 : 3);
    }
}

// Validation answers are cached and each drop can change those of other slots, for instance
// through weekly hours or a double booking. After many random changes, every filled slot is
// compared with an answer worked out from scratch.
TEST_F(RotaScreenTest, CachedValidationMatchesAFullRevalidationAfterRandomDrops)
{
    AdjustmentConstraint::Fields f;
    f.id = u"a1"_s;
    f.staffId = u"w2"_s;
    f.adjustmentId = u"adj"_s;
    f.constraintType = u"max_weekly_hours"_s;
    // Twelve hours are used up by two early shifts, so Ben reaches this limit quickly and his
    // slots change their answers often.
    f.numericValue = 12;
    world->constraints = {AdjustmentConstraint(f)};
    // Five more workers, w4 to w8; the odd ones, w5 and w7, belong to a group, so group checks
    // take part too.
    for (int i = 4; i <= 8; ++i)
        world->staff << rotaUiStaff(u"w"_s + QString::number(i), u"Worker "_s + QString::number(i),
                                    i % 2 ? QStringList{u"Weekend"_s} : QStringList{});
    open();
    ASSERT_TRUE(testsupport::waitUntil([this] { return screen->state().legalRuleLoadsRunning == 0; }));
    // A fixed seed, so a failure can be repeated.
    QRandomGenerator random(20250303);
    const QList<QDate> days = screen->state().visibleDates();
    for (int round = 0; round < 120; ++round) {
        const ServiceUserModel &client = world->clients[random.bounded(int(world->clients.size()))];
        const ShiftPattern &pattern = world->patterns[random.bounded(int(world->patterns.size()))];
        // Position 0 or 1, which includes positions above the need, such as a second early at Elm
        // Court.
        const QString slot =
            RotaSlotId::build(client.id(), days[random.bounded(int(days.size()))], pattern.id(), random.bounded(2));
        const EmployeeModel &staff = world->staff[random.bounded(int(world->staff.size()))];
        // About one round in five clears a slot, because removing someone must refresh cached
        // answers just as adding does. Drops that the rules block are simply refused.
        if (random.bounded(5) == 0)
            screen->setAssignment(slot, std::nullopt);
        else
            screen->assignFromDrop(slot, staff);
        // Read a few cached answers between drops, as painting does.
        for (auto it = screen->state().assignments.cbegin(); it != screen->state().assignments.cend(); ++it)
            if (random.bounded(3) == 0)
                screen->validationFor(it.key());
    }
    const RotaScreenState &s = screen->state();
    int filled = 0;
    for (auto it = s.assignments.cbegin(); it != s.assignments.cend(); ++it) {
        // Cleared slots may stay in the map with no value; they have nobody to validate.
        if (!*it)
            continue;
        ++filled;
        const ServiceUserModel *client = nullptr;
        // The client id is the part before the first "_". That holds here because the test's
        // client ids contain none.
        for (const ServiceUserModel &c : s.clients)
            if (c.id() == it.key().section(u'_', 0, 0))
                client = &c;
        // Hours for the week including this slot's own shift. The same figure goes into the rule
        // engine and into the maximum hours warning, so both judge the same total.
        const double hours =
            RotaLoadLogic::weeklyHoursAfterTaking(s.breakMinutesByPattern(), s.contextAssignments, (*it)->id(),
                                                  s.assignments, s.shiftPatterns, it.key(), s.weekStart);
        const ValidationResult full = RotaRulesEngine::withMaxHoursWarning(
            RotaRulesEngine::validateAssignment(
                s.adjustmentConstraints, s.trainings, s.breakMinutesByPattern(), **it, s.complianceRecords,
                s.contextAssignments, s.assignments, s.priorityConfigs, hours, s.rightToWorkStatuses, s.shiftPatterns,
                s.sponsorshipStatuses, client, it.key(), s.teamLeaderAssignments, s.weekStart,
                client ? screen->branchIdForClient(*client) : std::nullopt),
            hours, **it, RulePriorities::fromConfigs(s.priorityConfigs));
        EXPECT_EQ(screen->validationFor(it.key()), full) << it.key().toStdString();
    }
    // Guards against an empty comparison: if nearly all drops were refused, the loop above would
    // pass without having tested much.
    EXPECT_GT(filled, 20);
}

// Sites are used by the filter sheet test alone; an id and a name are enough for its site box.
SiteModel rotaUiSite(const QString &id, const QString &name)
{
    SiteModel::Fields f;
    f.id = id;
    f.name = name;
    return SiteModel(std::move(f));
}

// Staff have sites here but clients have none. Choosing a site therefore narrows the staff on
// offer, while the client rows stay and the sheet explains why.
TEST_F(RotaScreenTest, FilterSheetNarrowsChoicesBySiteAndExplainsAMissingClientMap)
{
    world->sites = {rotaUiSite(u"s1"_s, u"North"_s), rotaUiSite(u"s2"_s, u"South"_s)};
    // Cat is left out on purpose: a worker without a known site must remain on offer whichever
    // site is chosen.
    world->staffBranches = {{u"w1"_s, u"s2"_s}, {u"w2"_s, u"s1"_s}};
    open();
    // The sites arrive apart from the main load, and the sheet is opened after them so that its
    // site box has entries to choose from.
    ASSERT_TRUE(testsupport::waitUntil([this] { return screen->state().sites.size() == 2; }));
    action(u"rotaFilter"_s)->trigger();
    auto *sheet = qobject_cast<RotaFilterSheet *>(openDialog(u"rotaFilterSheet"_s));
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sheet->siteBox(), nullptr);
    ASSERT_NE(sheet->siteNote(), nullptr);
    EXPECT_EQ(sheet->siteNote()->text(), u"Ostrail is not reporting which Site each client belongs to yet, so this "
                                         u"filter will not narrow the list."_s);
    sheet->staffBox()->setCurrentIndex(sheet->staffBox()->findData(u"w1"_s));
    EXPECT_EQ(screen->state().staffFilter, u"w1"_s);
    // North: Ann (South) is dropped; Ben (North) and Cat (no site) stay on offer.
    sheet->siteBox()->setCurrentIndex(sheet->siteBox()->findData(u"s1"_s));
    EXPECT_EQ(screen->state().siteFilter, u"s1"_s);
    // Ann was chosen first and does not belong to North, so choosing North must clear her filter
    // as well. A filter on somebody no longer offered could not be seen in the box.
    EXPECT_FALSE(screen->state().staffFilter);
    QStringList offered;
    for (int i = 0; i < sheet->staffBox()->count(); ++i)
        offered << sheet->staffBox()->itemText(i);
    EXPECT_EQ(offered, (QStringList{u"Any"_s, u"Ben"_s, u"Cat"_s}));
    QTest::mouseClick(sheet->findChild<QPushButton *>(u"rotaFilterApply"_s), Qt::LeftButton);
    // The chip is created when the filter bar is rebuilt, so the test waits until it exists before
    // reading its text.
    ASSERT_TRUE(
        testsupport::waitUntil([this] { return screen->findChild<QPushButton *>(u"rotaSiteChip"_s) != nullptr; }));
    EXPECT_EQ(screen->findChild<QPushButton *>(u"rotaSiteChip"_s)->text(), u"Site: North  ✕"_s);
    // Clients of no known site are never hidden by the site filter.
    EXPECT_EQ(screen->gridModel()->rowCount(), 2);
}

TEST_F(RotaScreenTest, TheKeyboardWalksTheGridOpensAndClearsSlotsAndRunsUndo)
{
    open();
    host->activateWindow();
    // Qt gives keyboard focus only within the active window, so the window must be active before
    // setFocus() can take effect.
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    RotaGridView *grid = screen->gridView();
    grid->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([grid] { return grid->hasFocus(); }));
    // The focus lands on the first day cell; the arrows step through a cell's positions, then the cells, and
    // never page the week.
    EXPECT_EQ(grid->focusedSlot(), u"c1_2025-03-03_early"_s);
    // One continuous walk: every step starts where the one before ended, so the order of the
    // entries matters. Two entries repeat the slot before them, to show that the edge of the grid
    // holds the focus.
    const struct
    {
        Qt::Key key;
        QString slot;
    } walk[] = {
        {Qt::Key_Right, u"c1_2025-03-03_early_1"_s}, // the second position of Monday early
        {Qt::Key_Right, u"c1_2025-03-03_late"_s},
        {Qt::Key_Left, u"c1_2025-03-03_early_1"_s}, // back in from the far side
        {Qt::Key_Down, u"c2_2025-03-03_early"_s},   // Elm Court needs one early
        {Qt::Key_Down, u"c2_2025-03-03_early"_s},   // the last row: nothing below
        {Qt::Key_Up, u"c1_2025-03-03_early"_s},
        {Qt::Key_Left, u"c1_2025-03-03_early"_s}, // the client column is not a stop
    };
    for (const auto &step : walk) {
        QTest::keyClick(grid, step.key);
        EXPECT_EQ(grid->focusedSlot(), step.slot) << step.slot.toStdString();
    }
    EXPECT_EQ(screen->state().weekStart, QDate(2025, 3, 3));

    // Enter opens the focused slot as a click does.
    QSignalSpy tapped(screen, &RotaScreen::slotTapped);
    QTest::keyClick(grid, Qt::Key_Return);
    ASSERT_EQ(tapped.count(), 1);
    EXPECT_EQ(tapped[0][0].toString(), u"c1_2025-03-03_early"_s);

    // Delete empties it as one undo step; the standard undo and redo keys run the toolbar's actions.
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_FALSE(screen->state().assignments.value(u"c1_2025-03-03_early"_s).has_value());
    EXPECT_EQ(screen->state().history.undoDepth(), 1);
    QTest::keyClick(grid, Qt::Key_Delete); // already open: no second step
    EXPECT_EQ(screen->state().history.undoDepth(), 1);
    EXPECT_TRUE(screen->hasWorkToLose());
    QTest::keySequence(grid, QKeySequence::Undo);
    ASSERT_TRUE(screen->state().assignments.value(u"c1_2025-03-03_early"_s).has_value());
    EXPECT_EQ(screen->state().assignments.value(u"c1_2025-03-03_early"_s)->id(), u"w1"_s);
    // Back at what was loaded: leaving asks nothing.
    EXPECT_FALSE(screen->hasWorkToLose());
    QTest::keySequence(grid, QKeySequence::Redo);
    EXPECT_FALSE(screen->state().assignments.value(u"c1_2025-03-03_early"_s).has_value());
    EXPECT_TRUE(screen->hasWorkToLose());
}

// Whether there is work to lose depends on where the history stands relative to the save, and not
// on how many edits were made.
TEST_F(RotaScreenTest, UndoingBackToTheSavedRotaLeavesNothingUnsavedButAnEqualRedoneChangeDoes)
{
    open();
    screen->assignFromDrop(u"c2_2025-03-05_early"_s, world->staff[2]);
    // From here the state with Cat on Wednesday counts as saved. Undo steps from before the save
    // remain available, which the second undo below uses.
    screen->markSaved();
    EXPECT_FALSE(screen->hasWorkToLose());
    screen->assignFromDrop(u"c2_2025-03-06_early"_s, world->staff[1]);
    EXPECT_TRUE(screen->hasWorkToLose());
    screen->undo(); // back at the save
    EXPECT_FALSE(screen->hasWorkToLose());
    screen->undo(); // before the save: that change was saved, so undoing it is a change
    EXPECT_TRUE(screen->hasWorkToLose());
    // Redo puts Cat back on Wednesday and so returns to the saved point.
    screen->redo();
    EXPECT_FALSE(screen->hasWorkToLose());
    // A one-off shift type is not in the undo history: undoing assignments alone cannot make it saved.
    screen->setShiftTypeOverride(u"c2_2025-03-05_early"_s, u"sleep_in"_s);
    screen->assignFromDrop(u"c2_2025-03-06_early"_s, world->staff[1]);
    screen->undo();
    EXPECT_TRUE(screen->hasWorkToLose());
}

// The client column is drawn by a second table view over the same model, placed on top of the
// grid. It must keep its place while the days move underneath.
TEST_F(RotaScreenTest, TheClientColumnStaysWhileTheDaysScroll)
{
    open(); // a week of two patterns is wider than the window
    RotaGridView *grid = screen->gridView();
    QTableView *frozen = grid->frozenColumnView();
    ASSERT_NE(frozen, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frozen->isVisible() && grid->horizontalScrollBar()->maximum() > 0; }));
    EXPECT_EQ(frozen->model(), grid->model());
    // Every day column is hidden in the second view; otherwise it would show days of its own over
    // the scrolling ones.
    for (int c = 1; c < grid->model()->columnCount(); ++c)
        EXPECT_TRUE(frozen->isColumnHidden(c)) << c;
    EXPECT_EQ(frozen->columnWidth(0), grid->columnWidth(0));
    const QPoint before = frozen->mapTo(grid, QPoint(0, 0));
    // Scrolls as far right as possible, which also puts Monday out of view for the focus check at
    // the end.
    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    QCoreApplication::processEvents();
    EXPECT_EQ(frozen->mapTo(grid, QPoint(0, 0)), before);
    EXPECT_TRUE(frozen->isVisible());
    // Its rows follow the grid's vertical scrolling, and its heading carries the add-client button.
    EXPECT_EQ(frozen->verticalScrollBar()->value(), grid->verticalScrollBar()->value());
    EXPECT_TRUE(frozen->isAncestorOf(grid->addClientButton()));
    // A day cell reached from the keyboard is brought out beside the frozen column, not left under it.
    grid->setFocus();
    grid->setFocusedSlot(u"c1_2025-03-03_early"_s);
    // The rectangle is in viewport coordinates, and the frozen view covers the width of column 0.
    // A left edge below that width would leave part of the cell hidden beneath it.
    EXPECT_GE(grid->visualRect(grid->model()->index(0, 1)).left(), grid->columnWidth(0));
}

TEST_F(RotaScreenTest, ScrollingToASlotBringsItsCellOutBesideTheClientColumn)
{
    // Cells of three positions are wider than a one-position cell, and twelve clients are taller than the
    // window: the target comes from the measured sizes.
    world->clients.clear();
    // Names are padded to two digits so that their text order equals the number order; unpadded,
    // "Client 10" would sort before "Client 2".
    for (int i = 0; i < 12; ++i)
        world->clients << rotaUiClient(u"c%1"_s.arg(i), u"Client %1"_s.arg(i, 2, 10, QChar(u'0')),
                                       {{u"early"_s, 3}, {u"late"_s, 3}});
    host->resize(1000, 600);
    open();
    RotaGridView *grid = screen->gridView();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return grid->horizontalScrollBar()->maximum() > 0 && grid->verticalScrollBar()->maximum() > 0; }));
    ASSERT_GT(grid->columnWidth(1), 115);
    // A slot in the middle, then the last row on the last day, then back to the first, so
    // scrolling is checked in both directions and at both ends.
    for (const QString &slot : {u"c7_2025-03-06_late"_s, u"c11_2025-03-09_late"_s, u"c0_2025-03-03_early"_s}) {
        SCOPED_TRACE(slot.toStdString());
        // Read before the scroll starts, so the end position is compared with a target that the
        // movement itself cannot have influenced.
        const std::optional<QPoint> target = grid->scrollTargetOf(slot);
        ASSERT_TRUE(target);
        screen->scrollToSlot(slot);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return grid->horizontalScrollBar()->value() == target->x()
                   && grid->verticalScrollBar()->value() == target->y();
        }));
        // The scroll bars alone would not show whether the target was right, so the cell's own
        // rectangle is checked too: fully inside the viewport and clear of the client column.
        const QRect cell = grid->visualRect(screen->gridModel()->indexOfSlot(slot));
        EXPECT_TRUE(grid->viewport()->rect().contains(cell)) << cell.x() << "," << cell.y();
        EXPECT_GE(cell.left(), grid->columnWidth(0)) << "not under the frozen Client/Service column";
    }
    EXPECT_EQ(grid->scrollTargetOf(u"c0_2030-01-01_early"_s), std::nullopt) << "a day not shown";
}

TEST_F(RotaScreenTest, DayColumnsAreWideEnoughForTheirHeadings)
{
    world->patterns = {rotaUiPattern(u"wn"_s, u"Waking night"_s, u"22:00"_s, u"07:00"_s, u"waking_night"_s)};
    // One position for each cell keeps the cells narrow, so it is the long pattern name that has
    // to decide the column width. Ann's saved early shift is removed as that pattern no longer
    // exists here.
    world->clients = {rotaUiClient(u"c1"_s, u"Oak House"_s, {{u"wn"_s, 1}})};
    world->published.clear();
    open();
    RotaGridView *grid = screen->gridView();
    // Rebuilds the font of the heading's pattern name, 11 pixels and bold, to measure the text. It
    // has to be kept in step with the font the heading paints with.
    QFont name = grid->horizontalHeader()->font();
    name.setPixelSize(11);
    name.setBold(true);
    // The pattern name plus the box and text insets fit the column.
    EXPECT_GE(grid->columnWidth(1), QFontMetrics(name).horizontalAdvance(u"Waking night"_s) + 20);
}

// The heading height is measured and kept, so a later font change must make it be measured anew.
// At 40 pixels the heading needs room for three lines of text.
TEST_F(RotaScreenTest, TheHeadingsGrowWithALargerFontAfterTheyWereMeasured)
{
    open();
    RotaGridView *grid = screen->gridView();
    QHeaderView *header = grid->horizontalHeader();
    // Measured once in the page's font; a font too large for the shortest heading must be measured again.
    const int before = header->sizeHint().height();
    EXPECT_GE(before, 58);
    QFont large = header->font();
    large.setPixelSize(40);
    header->setFont(large);
    EXPECT_GT(header->sizeHint().height(), before);
    EXPECT_GE(header->sizeHint().height(), 3 * QFontMetrics(large).height());
}

// Sent to the screen itself, the arrow keys change the week; inside the grid they walk the cells.
// While a load runs they are ignored, so the week cannot move under it.
TEST_F(RotaScreenTest, ArrowKeysMoveTheWeekOnlyOnceLoaded)
{
    world->heldStaffCalls = {1};
    open(false);
    QKeyEvent early(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(screen, &early);
    EXPECT_EQ(screen->state().weekStart, QDate(2025, 3, 3));
    world->heldStaffCalls.clear();
    waitLoaded();
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(screen, &right);
    ASSERT_TRUE(testsupport::waitUntil([this] { return screen->state().weekStart == QDate(2025, 3, 10); }));
    // Needed before the Left key: pressed during the new week's load, it would be ignored just
    // like the first Right.
    waitLoaded();
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QApplication::sendEvent(screen, &left);
    ASSERT_TRUE(testsupport::waitUntil([this] { return screen->state().weekStart == QDate(2025, 3, 3); }));
}

} // namespace TAVRIN_UNIT
} // namespace
