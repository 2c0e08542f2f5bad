// The rota's sidebar and conflict panel as standalone widgets over plain inputs: the fairness figures and
// colours, hours equal to the one-by-one sum, leavers greyed and never dragged, the staff sheet's sizes, the tabs, the
// shift-pattern dialog and delete, the conflict heading, and nothing worked out again for a rebuild of the same
// revision.
#include "app/services/core/rota/weekly_hours.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "app/ui/screens/rota/fairness_bar.h"
#include "app/ui/screens/rota/rota_grid_view.h"
#include "app/ui/dialogs/shift_pattern_dialog.h"
#include "app/ui/screens/rota/rota_tabs.h"
#include "app/ui/screens/rota/rota_tabs_conflict_panel.h"
#include "app/ui/screens/rota/staff_sidebar.h"
#include "app/ui/screens/rota/staff_sidebar_list.h"
#include "app/ui/screens/rota/staff_sidebar_sheet.h"
#include "app/ui/screens/rota/rota_staff_list.h"
#include "tests/ui/rota/rota_actions_fixture.h"
#include "tests/support/wait_until.h"

#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using namespace rotaactions;

// The level is tested against the maximum, the contract and the minimum, while the fraction only
// fills the bar: hours divided by the maximum, capped at 1. So 30 hours against 24 give 1.0 and
// not 1.25.
TEST(FairnessBar, FiguresAndColourFollowTheStaffMembersLimits)
{
    // The numbers after the name are contract, minimum and maximum hours. With a maximum of 0 the
    // fraction divides by 48 instead, so 2 hours give 2/48, yet the level still compares with 0
    // and reads over maximum. Exactly 16 hours against a minimum of 16 is within range; 15.5 is
    // below.
    const struct
    {
        const char *what;
        EmployeeModel staff;
        double hours;
        FairnessLevel level;
        double fraction;
        QString text;
    } cases[] = {
        {"over contract", worker(u"a"_s, u"A"_s, 37.5, 0, 48), 40, FairnessLevel::overContract, 40.0 / 48,
         u"40.0h / contract 37.5h \u00B7 max 48h"_s},
        {"no maximum", worker(u"a"_s, u"A"_s, 0, 0, 0), 2, FairnessLevel::overMaximum, 2.0 / 48,
         u"2.0h / contract 0h \u00B7 max 0h"_s},
        {"over maximum", worker(u"a"_s, u"A"_s, 20, 0, 24), 30, FairnessLevel::overMaximum, 1.0,
         u"30.0h / contract 20h \u00B7 max 24h"_s},
        {"half-hour maximum", worker(u"a"_s, u"A"_s, 22.5, 0, 47.5), 10, FairnessLevel::withinRange, 10.0 / 47.5,
         u"10.0h / contract 22.5h \u00B7 max 47.5h"_s},
        {"below minimum", worker(u"a"_s, u"A"_s, 37.5, 16, 48), 15.5, FairnessLevel::belowMinimum, 15.5 / 48,
         u"15.5h / contract 37.5h \u00B7 max 48h"_s},
        {"at minimum", worker(u"a"_s, u"A"_s, 37.5, 16, 48), 16, FairnessLevel::withinRange, 16.0 / 48,
         u"16.0h / contract 37.5h \u00B7 max 48h"_s},
        {"none yet", worker(u"a"_s, u"A"_s, 36.5, 0, 48), 0, FairnessLevel::withinRange, 0,
         u"0.0h / contract 36.5h \u00B7 max 48h"_s},
    };
    for (const auto &c : cases) {
        const FairnessFigures f = fairnessFor(c.staff, c.hours);
        EXPECT_EQ(f.level, c.level) << c.what;
        EXPECT_DOUBLE_EQ(f.fraction, c.fraction) << c.what;
        // The worked hours carry one decimal even when whole, while the limits drop a trailing
        // zero: 40.0h beside 48h and 37.5h.
        EXPECT_EQ(f.text, c.text) << c.what;
    }
    EXPECT_EQ(fairnessColor(FairnessLevel::overContract), QColor::fromRgba(0xFFFF9800));
    EXPECT_EQ(fairnessColor(FairnessLevel::belowMinimum), QColor::fromRgba(0xFF607D8B));
}

// The expected hours come from calculateWeeklyHours and not from fixed numbers, so a change to the
// counting rules there must be made in fairnessHours too, or the bars and the rules engine
// disagree.
TEST(FairnessBar, OnePassGivesTheOneByOneHoursAndIsKeptPerRevision)
{
    const QList<ShiftPattern> patterns{shiftPattern(u"early"_s, u"Early"_s, u"07:00"_s, u"15:00"_s),
                                       shiftPattern(u"night"_s, u"Night"_s, u"21:00"_s, u"07:00"_s)};
    // Only the early pattern has a break entry; the night pattern covers the case where the map
    // holds none.
    const QMap<QString, int> breaks{{u"early"_s, 30}};
    const QList<EmployeeModel> staff{worker(u"ann"_s, u"Ann"_s), worker(u"bob"_s, u"Bob"_s), worker(u"cy"_s, u"Cy"_s)};
    RotaAssignments rota;
    rota.insert(slotOn(monday, u"early"_s), staff[0]);
    // Same day and pattern as Ann's slot, but the last argument makes it a different key, so Bob
    // is added without replacing her.
    rota.insert(slotOn(monday, u"early"_s, u"c1"_s, 1), staff[1]);
    rota.insert(slotOn(monday.addDays(1), u"night"_s), staff[0]);
    rota.insert(slotOn(monday.addDays(2), u"gone"_s), staff[1]); // a deleted pattern still counts
    // An open slot has a key but nobody assigned, so its hours must go to no one.
    rota.insert(slotOn(monday.addDays(3), u"early"_s), std::nullopt);
    const QHash<QString, double> hours = fairnessHours(rota, patterns, breaks);
    // Cy has no shift and may be absent from the hash, so the default of 0.0 lets a missing entry
    // equal the engine's zero.
    for (const EmployeeModel &e : staff)
        EXPECT_DOUBLE_EQ(hours.value(e.id(), 0.0),
                         RotaRulesEngine::calculateWeeklyHours(breaks, e.id(), rota, patterns))
            << e.id().toStdString();

    // The cache is keyed by the revision number alone. Whoever changes the rota, patterns or
    // breaks must also pass a new revision, or the old hours are returned.
    FairnessCache cache;
    cache.hours(1, rota, patterns, breaks);
    cache.hours(1, {}, patterns, breaks); // same revision: the inputs are not read
    EXPECT_EQ(cache.computations(), 1);
    EXPECT_EQ(cache.hours(1, {}, patterns, breaks).value(u"ann"_s), hours.value(u"ann"_s));
    // A new revision with an empty rota gives an empty hash, not zeros per person, so readers need
    // a default value.
    EXPECT_TRUE(cache.hours(2, {}, patterns, breaks).isEmpty());
    EXPECT_EQ(cache.computations(), 2);
}

// The collapsed sheet wants 124 pixels, expressed as a fraction of the available height, and the
// expanded one normally takes 0.7 of it. The cases cover the places where those two collide or the
// height is unusable.
TEST(StaffSheet, FractionsFollowTheAvailableHeight)
{
    // At 150 pixels the collapsed size is about 0.83, already above 0.7, so the expanded size
    // becomes that plus 0.1. At 100 the 124 pixels do not fit, leaving one full-height size. At
    // 5000 the quotient of 0.0248 is raised to 0.05. Zero and infinite heights fall back to 0.12
    // and 0.7.
    const struct
    {
        double height;
        double collapsed;
        double expanded;
        int snaps;
    } cases[] = {{300, 124.0 / 300, 0.7, 2},
                 {150, 124.0 / 150, 124.0 / 150 + 0.1, 2},
                 {100, 1.0, 1.0, 1},
                 {0, 0.12, 0.7, 2},
                 {std::numeric_limits<double>::infinity(), 0.12, 0.7, 2},
                 {5000, 0.05, 0.7, 2}};
    for (const auto &c : cases) {
        const StaffSheetFractions f = staffSheetFractions(c.height);
        EXPECT_NEAR(f.collapsed, c.collapsed, 1e-9) << c.height;
        EXPECT_NEAR(f.expanded, c.expanded, 1e-9) << c.height;
        EXPECT_EQ(f.snaps.size(), c.snaps) << c.height;
    }
    EXPECT_NEAR(staffSheetFractions(300).collapsed, 0.4133, 1e-4);
    const StaffSheetFractions f = staffSheetFractions(300);
    // For 300 pixels the midpoint is about 0.557. A release exactly on it opens the sheet;
    // anything below falls back to the collapsed size.
    const double midpoint = (f.collapsed + f.expanded) / 2;
    EXPECT_EQ(staffSheetReleaseSize(f, midpoint - 0.001), f.collapsed);
    EXPECT_EQ(staffSheetReleaseSize(f, midpoint), f.expanded);
}

// Supplies the sidebar tests with one small week of plain data on top of the shared screen
// fixture.
class StaffSidebarTest : public RotaActionsScreenTest
{
protected:
    // Each call builds equal data and changes only the revision, so a test can tell a rebuild of
    // the same revision from a new one.
    StaffSidebarInputs inputs(quint64 revision) const
    {
        StaffSidebarInputs in;
        in.revision = revision;
        in.staff = {worker(u"ann"_s, u"Ann"_s, 37.5, 0, 48), worker(u"bob"_s, u"Bob"_s, 20, 10, 24)};
        in.shiftPatterns = {shiftPattern(u"long"_s, u"Long"_s, u"08:00"_s, u"18:00"_s),
                            shiftPattern(u"sleep"_s, u"Sleep"_s, u"22:00"_s, u"07:00"_s, u"sleep_in"_s)};
        // Four ten-hour shifts give Ann 40 hours, over her 37.5 contract but under her maximum of
        // 48. Bob gets none and so starts below his minimum of 10.
        for (int d = 0; d < 4; ++d)
            in.assignments.insert(slotOn(monday.addDays(d), u"long"_s), in.staff[0]);
        return in;
    }
};

TEST_F(StaffSidebarTest, StaffCardsCarryTheirBarsAndARebuildOfTheSameRevisionChangesNothing)
{
    StaffSidebar sidebar;
    sidebar.resize(StaffSidebar::sidebarWidth, 700);
    sidebar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sidebar));
    StaffSidebarList *list = sidebar.staffList();
    sidebar.setInputs(inputs(1), {});
    ASSERT_EQ(list->view()->model()->rowCount(), 2);
    EXPECT_EQ(list->row(u"ann"_s)->fairness.text, u"40.0h / contract 37.5h \u00B7 max 48h"_s);
    EXPECT_EQ(list->row(u"ann"_s)->fairness.level, FairnessLevel::overContract);
    EXPECT_EQ(list->row(u"bob"_s)->fairness.level, FairnessLevel::belowMinimum);

    // The spy is attached after the first fill, so it counts only what later calls change.
    QSignalSpy changed(list->view()->model(), &QAbstractItemModel::dataChanged);
    sidebar.setInputs(inputs(1), {});
    // Still one computation after two calls with revision 1: the second one neither adds up the
    // hours nor touches a row.
    EXPECT_EQ(list->fairness().computations(), 1);
    EXPECT_EQ(changed.count(), 0);

    StaffSidebarInputs next = inputs(2);
    // Another client's Monday slot gives Bob ten hours, exactly his minimum, which moves him from
    // below minimum to within range while Ann's figures stay as they were.
    next.assignments.insert(slotOn(monday, u"long"_s, u"c2"_s), next.staff[1]);
    sidebar.setInputs(next, {});
    EXPECT_EQ(list->fairness().computations(), 2);
    EXPECT_EQ(changed.count(), 1); // only Bob's row
    EXPECT_EQ(list->row(u"bob"_s)->fairness.level, FairnessLevel::withinRange);

    // A card drags its staff member's id; a double click asks for the availability.
    const QModelIndex ann = list->view()->model()->index(0, 0);
    EXPECT_TRUE(list->view()->model()->flags(ann) & Qt::ItemIsDragEnabled);
    // mimeData returns a new object that the caller owns, hence the unique_ptr.
    std::unique_ptr<QMimeData> mime(list->view()->model()->mimeData({ann}));
    EXPECT_EQ(mime->data(RotaGridView::staffMimeType()), QByteArray("ann"));
    QSignalSpy availability(list, &StaffSidebarList::availabilityRequested);
    // Row 1 is Bob. The single click before the double click must not ask for anything, which is
    // why the count is exactly one after both.
    const QPoint centre = list->view()->visualRect(list->view()->model()->index(1, 0)).center();
    QTest::mouseClick(list->view()->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(list->view()->viewport(), Qt::LeftButton, {}, centre);
    ASSERT_EQ(availability.count(), 1);
    EXPECT_EQ(availability[0][0].toString(), u"bob"_s);
}

TEST_F(StaffSidebarTest, LeaversAreGreyedStruckAndNeverDragged)
{
    // The day is fixed and handed in through the inputs, so the result does not depend on the
    // clock of the machine running the test.
    const QDate today(2025, 3, 5);
    const auto leaver = [](const QString &id, const QString &status, std::optional<QDate> end) {
        EmployeeModel::Fields f;
        f.id = id;
        f.name = id;
        f.contractStatus = status;
        // The end date is stored as a moment, here noon. Only its day may count, or somebody whose
        // last day is today would turn inactive in the afternoon.
        if (end)
            f.serviceEndDate = QDateTime(*end, QTime(12, 0));
        f.colorValue = 0xFF2196F3;
        return EmployeeModel(f);
    };
    // Either sign is enough on its own: an expired status, in any letter case, or an end date
    // before today. The last day itself still counts as employed.
    const struct
    {
        EmployeeModel staff;
        bool inactive;
    } cases[] = {
        {leaver(u"active"_s, u"Active"_s, std::nullopt), false},
        {leaver(u"expired"_s, u"EXPIRED"_s, std::nullopt), true},
        {leaver(u"endedYesterday"_s, u"Active"_s, today.addDays(-1)), true},
        {leaver(u"endsToday"_s, u"Active"_s, today), false},
    };
    StaffSidebarInputs in = inputs(1);
    in.staff.clear();
    for (const auto &c : cases)
        in.staff << c.staff;
    in.today = today;
    StaffSidebar sidebar;
    sidebar.resize(StaffSidebar::sidebarWidth, 700);
    sidebar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sidebar));
    sidebar.setInputs(in, {});
    QAbstractItemModel *model = sidebar.staffList()->view()->model();
    ASSERT_EQ(model->rowCount(), int(std::size(cases)));
    // The model keeps the order in which the staff were passed in, so a row number also indexes
    // the cases.
    for (int row = 0; row < model->rowCount(); ++row) {
        const auto &c = cases[row];
        SCOPED_TRACE(c.staff.id().toStdString());
        EXPECT_EQ(sidebar.staffList()->row(c.staff.id())->inactive, c.inactive);
        const QModelIndex index = model->index(row, 0);
        EXPECT_EQ(bool(model->flags(index) & Qt::ItemIsDragEnabled), !c.inactive);
        // Beyond the missing drag flag, the model hands out no drag data for an inactive person,
        // so a drag started some other way carries nothing either.
        std::unique_ptr<QMimeData> mime(model->mimeData({index}));
        EXPECT_EQ(mime == nullptr, c.inactive);
    }
    // A leaver's card is painted in the subdued greys, not in the staff member's own colour: no pixel of the
    // avatar's blue appears on it.
    sidebar.staffList()->view()->doItemsLayout();
    QCoreApplication::processEvents();
    const QImage shot = sidebar.staffList()->view()->viewport()->grab().toImage();
    // Row rectangles are in widget pixels, but on a scaled display the grabbed image is larger.
    // Each point is therefore multiplied by image size over viewport size: at a scale of 2, x = 10
    // reads image column 20.
    const auto hasOwnColour = [&](int row) {
        const QRect r = sidebar.staffList()->view()->visualRect(model->index(row, 0));
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (QColor(shot.pixel(x * shot.width() / sidebar.staffList()->view()->viewport()->width(),
                                      y * shot.height() / sidebar.staffList()->view()->viewport()->height()))
                    == QColor(0x21, 0x96, 0xF3))
                    return true;
        return false;
    };
    // The active row must contain the colour. Without this check the one for the leaver would also
    // pass if the scan looked in the wrong place.
    EXPECT_TRUE(hasOwnColour(0));
    EXPECT_FALSE(hasOwnColour(1));
}

// New inputs arrive whenever the rota reloads, so setInputs must refresh the contents of the tabs
// without going back to the first one.
TEST_F(StaffSidebarTest, TheChosenTabSurvivesReloadsAndTheStaffListStaysDraggable)
{
    StaffSidebar sidebar;
    // The window has to be shown, because isVisible is false for any child of a hidden window and
    // the checks below rely on it.
    sidebar.show();
    sidebar.setInputs(inputs(1), {});
    const struct
    {
        int tab;
        QString label;
    } tabs[] = {{0, u"Staff"_s}, {1, u"Shifts"_s}, {2, u"Train"_s}, {3, u"Priorities"_s}};
    for (const auto &t : tabs)
        EXPECT_EQ(sidebar.tabButton(t.tab)->text(), t.label);
    QTest::mouseClick(sidebar.tabButton(3), Qt::LeftButton);
    EXPECT_EQ(sidebar.tab(), 3);
    EXPECT_TRUE(sidebar.prioritiesLink()->isVisible());
    QSignalSpy edit(sidebar.prioritiesLink(), &RotaPrioritiesLink::prioritySettingsRequested);
    QTest::mouseClick(sidebar.prioritiesLink()->findChild<QPushButton *>(u"editPrioritySettings"_s), Qt::LeftButton);
    EXPECT_EQ(edit.count(), 1);
    // A new revision forces a real refresh here; repeating revision 1 could be skipped and would
    // prove less.
    sidebar.setInputs(inputs(2), {});
    EXPECT_EQ(sidebar.tab(), 3);
    QTest::mouseClick(sidebar.tabButton(0), Qt::LeftButton);
    EXPECT_TRUE(sidebar.staffList()->isVisible());
    EXPECT_TRUE(sidebar.staffList()->view()->dragEnabled());
    // The shifts tab lists the patterns, naming a type only where it is not the plain one.
    EXPECT_EQ(sidebar.shiftsList()->view()->model()->rowCount(), 2);
    // Row 0 is the long pattern without a special type and so has an empty subtitle. Row 1 is the
    // sleep_in pattern, whose subtitle must say something.
    QAbstractItemModel *patterns = sidebar.shiftsList()->view()->model();
    EXPECT_EQ(patterns->index(0, 0).data().toString(), u"Long (08:00-18:00)"_s);
    EXPECT_EQ(patterns->index(0, 0).data(TileRoles::subtitle).toString(), QString());
    EXPECT_FALSE(patterns->index(1, 0).data(TileRoles::subtitle).toString().isEmpty());
}

// Records pattern writes in memory in place of sending them, so a test can see what the tab asked
// for and can make the next write fail.
struct PatternWrites
{
    QList<ShiftPattern> created;
    QList<ShiftPattern> updated;
    QStringList removed;
    // While this is set, each write throws it; null means success. It stays in force until a test
    // changes it.
    std::exception_ptr error;

    // The pattern is taken by value because a coroutine can outlive the call, and a reference
    // might then dangle.
    QCoro::Task<ShiftPattern> create(ShiftPattern p)
    {
        // Thrown inside the coroutine, the exception is kept in the task and reaches the caller at
        // co_await. The check comes before the append, so a refused write leaves no record.
        if (error)
            std::rethrow_exception(error);
        created.append(p);
        co_return p;
    }
    QCoro::Task<ShiftPattern> update(ShiftPattern p)
    {
        if (error)
            std::rethrow_exception(error);
        updated.append(p);
        co_return p;
    }
    QCoro::Task<void> remove(QString id)
    {
        if (error)
            std::rethrow_exception(error);
        removed.append(id);
        co_return;
    }
    // The functions capture this object by pointer, so it must stay in place and alive for as long
    // as the tab may call them.
    ShiftPatternWrites writes()
    {
        ShiftPatternWrites w;
        w.create = [this](ShiftPattern p) { return create(std::move(p)); };
        w.update = [this](ShiftPattern p) { return update(std::move(p)); };
        w.remove = [this](QString id) { return remove(std::move(id)); };
        return w;
    }
};

class ShiftPatternTabTest : public RotaActionsScreenTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, since the host widget used on the next line belongs to that
        // fixture.
        RotaActionsScreenTest::SetUp();
        // The host is the parent and deletes the tab; the fixture only keeps a plain pointer.
        tab = new RotaShiftPatternsTab(host.get(), writes.writes());
        host->layout()->addWidget(tab);
        host->show();
    }
    // Types into the open dialog as a user would and presses Save. A failed ASSERT here leaves
    // only this helper and not the calling test.
    void fillAndSave(const QString &name, const QString &start, const QString &end)
    {
        ShiftPatternDialog *dialog = tab->dialog();
        ASSERT_NE(dialog, nullptr);
        for (const auto &[field, text] :
             {std::pair{u"rotaPatternName"_s, name}, std::pair{u"rotaPatternStart"_s, start},
              std::pair{u"rotaPatternEnd"_s, end}}) {
            auto *edit = dialog->findChild<QLineEdit *>(field);
            // Edit dialogs open with the fields filled, so the old text is selected and deleted
            // before typing; otherwise the new text would be added to it.
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            QTest::keyClicks(edit, text);
        }
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"rotaPatternSave"_s), Qt::LeftButton);
        settle();
    }
    // The confirmation is its own window, so the button is searched for below every top-level
    // widget. Hidden windows are skipped, because a closed question may still exist for a while.
    // Returns null when there is none, which lets tests poll for it to appear or vanish.
    QPushButton *questionButton(const QString &name) const
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *b = w->findChild<QPushButton *>(name); b && w->isVisible())
                return b;
        return nullptr;
    }
    PatternWrites writes;
    RotaShiftPatternsTab *tab = nullptr;
};

TEST_F(ShiftPatternTabTest, TypedTimesAreSavedNormalisedOrRefusedWithTheDialogKeptOpen)
{
    // A dot is accepted as the separator and the hour is padded, so "8.05" is saved as "08:05".
    // "8.5" is refused because the minutes need two digits, and "24:00" because the day ends at
    // 23:59.
    const struct
    {
        QString start;
        std::optional<QString> saved;
    } cases[] = {
        {u"8.05"_s, u"08:05"_s}, {u"23:59"_s, u"23:59"_s}, {u"8.5"_s, std::nullopt}, {u"24:00"_s, std::nullopt}};
    QSignalSpy reloads(tab, &RotaShiftPatternsTab::reloadRequested);
    for (const auto &c : cases) {
        // Emptied for each case, so the checks for one entry or none concern this save alone.
        writes.created.clear();
        tab->showShiftEditDialog(std::nullopt);
        // The blanks around the name are typed on purpose; the saved pattern must be called
        // "Night".
        fillAndSave(u" Night "_s, c.start, u"07:00"_s);
        if (!c.saved) {
            EXPECT_EQ(bar(), u"Please enter a name and valid HH:mm times (e.g. 08:00)"_s) << c.start.toStdString();
            EXPECT_NE(tab->dialog(), nullptr);
            EXPECT_TRUE(writes.created.isEmpty());
            // A refusal leaves the dialog open, so the test closes it before the next case opens
            // another.
            tab->dialog()->close();
            settle();
            continue;
        }
        ASSERT_TRUE(testsupport::waitUntil([&] { return tab->dialog() == nullptr; }));
        ASSERT_EQ(writes.created.size(), 1);
        EXPECT_EQ(writes.created[0].name(), u"Night"_s);
        EXPECT_EQ(writes.created[0].startTime(), *c.saved);
        EXPECT_EQ(writes.created[0].id(), QString());
        // The dialog has no say in these two here: a new pattern gets the default colour and the
        // standard type.
        EXPECT_EQ(writes.created[0].colorValue(), 0xFFE0F2F1);
        EXPECT_EQ(writes.created[0].shiftType(), u"standard"_s);
    }
    // One reload for each of the two accepted times and none for the refused ones.
    EXPECT_EQ(reloads.count(), 2);

    // An edit keeps the pattern's id, colour and shift type.
    const ShiftPattern sleep({.id = u"sl1"_s,
                              .name = u"Sleep"_s,
                              .startTime = u"22:00"_s,
                              .endTime = u"07:00"_s,
                              .colorValue = 0xFF123456,
                              .shiftType = u"sleep_in"_s});
    tab->showShiftEditDialog(sleep);
    EXPECT_EQ(tab->dialog()->windowTitle(), u"Edit Shift Pattern"_s);
    fillAndSave(u"Sleep-in"_s, u"22:30"_s, u"07:00"_s);
    // The update runs asynchronously, so the test waits for the record before reading its first
    // entry.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !writes.updated.isEmpty(); }));
    EXPECT_EQ(writes.updated[0].id(), u"sl1"_s);
    EXPECT_EQ(writes.updated[0].colorValue(), 0xFF123456);
    EXPECT_EQ(writes.updated[0].shiftType(), u"sleep_in"_s);
    EXPECT_EQ(writes.updated[0].startTime(), u"22:30"_s);

    // A refused save closes the dialog and shows the server's detail.
    writes.error = std::make_exception_ptr(RotaApiException(409, u"A pattern with this name exists"_s));
    tab->showShiftEditDialog(std::nullopt);
    fillAndSave(u"AM"_s, u"08:00"_s, u"14:00"_s);
    ASSERT_TRUE(testsupport::waitUntil([&] { return tab->dialog() == nullptr; }));
    EXPECT_EQ(bar(), u"Failed to save shift: A pattern with this name exists"_s);
}

TEST_F(ShiftPatternTabTest, DeleteAsksFirstAndShowsARefusal)
{
    // One spy serves all cases, so the expected reload counts in the table are running totals:
    // cancelling leaves 0, the confirmed delete makes it 1, and the refused delete keeps it at 1.
    QSignalSpy reloads(tab, &RotaShiftPatternsTab::reloadRequested);
    const struct
    {
        QString button;
        std::exception_ptr error;
        QStringList removed;
        int reloads;
        QString bar;
    } cases[] = {
        {u"confirmDialogCancel"_s, nullptr, {}, 0, {}},
        {u"confirmDialogConfirm"_s, nullptr, {u"p1"_s}, 1, {}},
        {u"confirmDialogConfirm"_s,
         std::make_exception_ptr(RotaApiException(409, u"Used by 12 rota shifts"_s)),
         {},
         1,
         u"Failed to delete shift: Used by 12 rota shifts"_s},
    };
    for (const auto &c : cases) {
        writes.removed.clear();
        // Set on every round, so that no case inherits the previous one's outcome.
        writes.error = c.error;
        clearBar();
        tab->deleteShiftPattern(u"p1"_s);
        QPushButton *button = nullptr;
        // The question opens asynchronously, so the test polls and keeps the button as soon as it
        // is found.
        ASSERT_TRUE(testsupport::waitUntil([&] { return (button = questionButton(c.button)) != nullptr; }));
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
        EXPECT_EQ(writes.removed, c.removed);
        EXPECT_EQ(reloads.count(), c.reloads);
        EXPECT_EQ(bar(), c.bar);
        // Wait for the question to disappear, or the next round could find and click this one's
        // button.
        ASSERT_TRUE(testsupport::waitUntil([&] { return questionButton(c.button) == nullptr; }));
    }
}

TEST_F(StaffSidebarTest, ConflictHeadingCountsWarningsAndASameRevisionRebuildRecomputesNothing)
{
    RotaConflictPanel panel;
    panel.show();
    RotaConflictInputs in;
    in.revision = 1;
    in.weekStart = monday;
    in.clients = {careClient(u"c1"_s, u"Elm House"_s)};
    in.shiftPatterns = {shiftPattern(u"long"_s, u"Long"_s, u"08:00"_s, u"18:00"_s)};
    panel.setInputs(in);
    EXPECT_EQ(panel.headingText(), u"No Conflicts"_s);
    // The heading doubles as the toggle: a click opens the panel, which shows its all-good label
    // as long as nothing is wrong.
    QTest::mouseClick(panel.findChild<QToolButton *>(u"conflictPanelHeading"_s), Qt::LeftButton);
    EXPECT_TRUE(panel.isExpanded());
    EXPECT_TRUE(panel.findChild<QLabel *>(u"conflictPanelAllGood"_s)->isVisible());

    EmployeeModel::Fields f;
    f.id = u"sus"_s;
    f.name = u"Sam"_s;
    f.contractStatus = u"Suspended"_s;
    // One long shift is ten hours, half of this minimum, so the single assignment breaks two rules
    // at once: the suspension and the weekly hours.
    f.minHours = 20;
    const EmployeeModel suspended(f);
    in.revision = 2;
    in.staff = {suspended};
    const QString slot = slotOn(monday, u"long"_s);
    in.assignments.insert(slot, suspended);
    panel.setInputs(in);
    ASSERT_EQ(panel.warnings().size(), 2); // the suspension on the slot, the week's hours below the minimum
    EXPECT_EQ(panel.headingText(), u"2 Conflicts"_s);
    // A slot's row names its client, day and shift; the week's hours have no slot.
    const QAbstractItemModel *rows = panel.view()->model();
    EXPECT_EQ(rows->index(0, 0).data().toString(),
              u"Elm House · Mon 08 Jun · Long — Sam: "_s + panel.warnings()[0].message);
    EXPECT_EQ(rows->index(1, 0).data().toString(), u"Sam: "_s + panel.warnings()[1].message);
    EXPECT_EQ(panel.warnings()[1].severity, ValidationSeverity::warning);
    // Icons cannot be compared directly, so their cache keys are: different keys mean that the two
    // severities use different icons.
    EXPECT_NE(rows->index(0, 0).data(Qt::DecorationRole).value<QIcon>().cacheKey(),
              rows->index(1, 0).data(Qt::DecorationRole).value<QIcon>().cacheKey())
        << "a warning does not wear the block's icon";
    // A slot's row selects its slot; the hours row has none to select.
    QStringList chosen;
    QObject::connect(&panel, &RotaConflictPanel::slotChosen, [&](const QString &id) { chosen << id; });
    for (int row = 0; row < 2; ++row)
        QTest::mouseClick(panel.view()->viewport(), Qt::LeftButton, {},
                          panel.view()->visualRect(rows->index(row, 0)).center());
    // Both rows were clicked, yet one id arrives, so the hours row must stay silent and not send
    // an empty slot.
    EXPECT_EQ(chosen, QStringList{slot});
    panel.setInputs(in);
    panel.setInputs(in);
    // Two revisions, two computations; the repeated calls with revision 2 reuse the stored result.
    EXPECT_EQ(panel.cache().computations(), 2);
    // The heading has no singular form: one finding still reads "Conflicts".
    f.minHours = 0;
    in.revision = 3;
    in.staff = {EmployeeModel(f)};
    // The assignment holds its own copy of the staff member, so changing the staff list is not
    // enough. Inserting under the same slot replaces the old copy.
    in.assignments.insert(slot, EmployeeModel(f));
    panel.setInputs(in);
    ASSERT_EQ(panel.warnings().size(), 1);
    EXPECT_EQ(panel.headingText(), u"1 Conflicts"_s);
}

TEST_F(StaffSidebarTest, TheLastConflictRowScrollsClearOfTheFloatingAutoFillButton)
{
    // The planner's bottom: the panel along it, the Auto-Fill button floating 24 pixels in from its corner.
    QWidget screen;
    // The panel and the button are children of this widget, which deletes them when the test ends.
    screen.resize(1280, 720);
    auto *column = new QVBoxLayout(&screen);
    column->setContentsMargins(0, 0, 0, 0);
    // The stretch takes all spare height, pushing the panel to the bottom edge, where it can meet
    // the button.
    column->addStretch(1);
    auto *panel = new RotaConflictPanel(&screen);
    column->addWidget(panel);
    auto *autoFill = new QPushButton(u"Auto-Fill"_s, &screen);
    autoFill->setMinimumHeight(48);
    panel->keepClearOf(autoFill);
    screen.show();
    // No layout manages the button, so it is placed by hand, again after the panel has grown, and
    // raised to lie above the panel.
    const auto placeButton = [&] {
        autoFill->adjustSize();
        autoFill->move(screen.width() - autoFill->width() - 24, screen.height() - autoFill->height() - 24);
        autoFill->raise();
    };
    placeButton();

    // Six suspended people, each on a slot and under their weekly minimum: twelve rows.
    RotaConflictInputs in;
    in.revision = 1;
    in.weekStart = monday;
    in.clients = {careClient(u"c1"_s, u"Elm House"_s)};
    in.shiftPatterns = {shiftPattern(u"long"_s, u"Long"_s, u"08:00"_s, u"18:00"_s)};
    // Each person gets a different day, Monday to Saturday, so no slot key overwrites another. At
    // two findings each, six people make twelve rows, enough to need scrolling.
    for (int i = 0; i < 6; ++i) {
        EmployeeModel::Fields f;
        f.id = u"sus%1"_s.arg(i);
        f.name = u"Sam %1"_s.arg(i);
        f.contractStatus = u"Suspended"_s;
        f.minHours = 20;
        in.staff << EmployeeModel(f);
        in.assignments.insert(slotOn(monday.addDays(i), u"long"_s), EmployeeModel(f));
    }
    panel->setInputs(in);
    ASSERT_EQ(panel->warnings().size(), 12);
    EXPECT_EQ(panel->roomBelow(), 0) << "collapsed, there is no list to keep clear";

    panel->setExpanded(true);
    QCoreApplication::processEvents();
    placeButton();
    QListView *list = panel->view();
    ASSERT_TRUE(list->isVisible());
    // Once expanded, the panel reserves space under the list so that the last row can be scrolled
    // above the button.
    EXPECT_GT(panel->roomBelow(), 0);
    list->scrollToBottom();
    QCoreApplication::processEvents();
    const QModelIndex last = list->model()->index(list->model()->rowCount() - 1, 0);
    // visualRect is relative to the viewport and the button's geometry to the screen widget, so
    // the row is mapped to the screen widget before the two are compared.
    const QRect lastRow(list->viewport()->mapTo(&screen, list->visualRect(last).topLeft()),
                        list->visualRect(last).size());
    EXPECT_FALSE(lastRow.intersects(autoFill->geometry()))
        << "last row " << lastRow.y() << "-" << lastRow.bottom() << ", button from " << autoFill->y();
    // A row scrolled out of sight would also miss the button, so it must lie wholly inside the
    // list as well.
    EXPECT_TRUE(QRect(list->mapTo(&screen, QPoint(0, 0)), list->size()).contains(lastRow)) << "and still in view";

    // Collapsed again, the room goes with the list.
    panel->setExpanded(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->roomBelow(), 0);
}

TEST_F(StaffSidebarTest, TheSheetFollowsTheHandleAndSettlesOnTheNearerSize)
{
    // The area owns the sheet, and its height of 300 is what the sheet's fractions refer to.
    QWidget area;
    area.resize(400, 300);
    auto *sheet = new StaffSidebarSheet(&area);
    sheet->setInputs(inputs(1), {}, monday);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    const StaffSheetFractions f = sheet->fractions();
    EXPECT_NEAR(f.collapsed, 124.0 / 300, 1e-9);
    EXPECT_EQ(sheet->height(), 124);
    EXPECT_EQ(sheet->y(), 300 - 124);
    // The grid leaves 140 pixels free, 16 more than the collapsed sheet's 124, so its last rows
    // are not covered.
    EXPECT_EQ(sheet->gridBottomMargin(), 140);
    EXPECT_EQ(sheet->strip()->model()->rowCount(), 2);

    // Pulled up to just below the midpoint, it falls back; past it, it opens fully.
    const double midpoint = (f.collapsed + f.expanded) / 2;
    // In this area the sizes are 124 and 210 pixels, so the midpoint lies 43 above the collapsed
    // edge. A lift of about 41 falls back and one of about 45 opens; the 2 pixels to either side
    // absorb the rounding to whole pixels. A lift of 1000 goes far past the top.
    const struct
    {
        int lift; ///< pixels dragged upwards
        double settles;
    } cases[] = {{int((midpoint - f.collapsed) * 300) - 2, f.collapsed},
                 {int((midpoint - f.collapsed) * 300) + 2, f.expanded},
                 {1000, f.expanded}};
    for (const auto &c : cases) {
        // Each drag starts from the collapsed size, whatever the one before settled on.
        sheet->setSize(f.collapsed);
        QWidget *handle = sheet->handleArea();
        const QPoint start(4, 4);
        QTest::mousePress(handle, Qt::LeftButton, {}, start);
        // Built by hand so that the move reports the left button as held down, which marks it as a
        // drag. The global point is worked out before the sheet, and the handle with it, moves.
        QMouseEvent move(QEvent::MouseMove, QPointF(start.x(), start.y() - c.lift),
                         handle->mapToGlobal(QPointF(start.x(), start.y() - c.lift)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &move);
        // The limit applies during the drag and not only after the release, so a long pull cannot
        // lift the sheet beyond its expanded size.
        EXPECT_LE(sheet->size(), f.expanded);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(start.x(), start.y() - c.lift));
        // After the release the sheet moves to its final size over time, so the size is read only
        // once it has come to rest.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !sheet->isSettling(); }));
        EXPECT_NEAR(sheet->size(), c.settles, 1e-9) << c.lift;
    }

    // A shorter area: the sizes are worked out again.
    area.resize(400, 100);
    // The 124 pixels no longer fit into 100, so a single size is left and the sheet fills the
    // whole area, with no new inputs needed.
    EXPECT_EQ(sheet->fractions().snaps.size(), 1);
    EXPECT_EQ(sheet->height(), 100);
}

} // namespace TAVRIN_UNIT
} // namespace
