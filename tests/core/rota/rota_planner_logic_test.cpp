// The rota planner's pure pieces: the window and its paging, the filters, the grid's position counts and
// labels, the load split and month keys, moving a slot by a week, projected weekly hours and the undo history.
#include "app/models/service_user_model.h"
#include "app/services/core/rota/rota_filters.h"
#include "app/services/core/rota/rota_grid_logic.h"
#include "app/services/core/rota/rota_load_logic.h"
#include "app/services/core/rota/rota_undo_history.h"
#include "app/services/core/rota/validation_index.h"
#include "app/services/core/rota/rota_window.h"
#include "app/services/core/rota/weekly_hours.h"
#include "tests/core/rota/rota_test_support.h"
#include "tests/support/qt_printers.h"

#include <limits>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
namespace W = RotaScreenWindowLogic;

namespace {
namespace TAVRIN_UNIT {

// An empty name falls back to the id, so tests that don't look at names can leave it out and tests
// that do, such as the orphaned-staffing text, can use short ids as names. The needs map goes from
// a shift pattern id to the number of staff wanted on that pattern.
ServiceUserModel planClient(const QString &id, QMap<QString, int> needs = {}, const QString &name = {})
{
    ServiceUserModel::Fields f;
    f.id = id;
    f.name = name.isEmpty() ? id : name;
    f.shiftStaffingRequirements = std::move(needs);
    return ServiceUserModel(std::move(f));
}

// --- the window ------------------------------------------------------------------------------------------

TEST(RotaWindow, DaysPerPageByWidthAndPatterns)
{
    // The medium rows fit six columns shared out among the patterns, rounded down and held at one
    // day or more: 6 / 2 = 3 days, 6 / 4 = 1 day, and 5 patterns still give 1. No patterns at all
    // counts like one pattern, so there is no division by zero. Expanded gives the full week and
    // compact a single day whatever the pattern count.
    const struct
    {
        W::Width width;
        int patterns;
        int days;
    } cases[] = {{W::Width::expanded, 3, 7}, {W::Width::compact, 1, 1}, {W::Width::compact, 5, 1},
                 {W::Width::medium, 0, 6},   {W::Width::medium, 1, 6},  {W::Width::medium, 2, 3},
                 {W::Width::medium, 3, 2},   {W::Width::medium, 4, 1},  {W::Width::medium, 5, 1}};
    for (const auto &c : cases)
        EXPECT_EQ(W::daysPerPage(c.width, c.patterns), c.days) << int(c.width) << " " << c.patterns;
}

TEST(RotaWindow, MondayOfTheWeekSundayIncluded)
{
    // A Wednesday goes back two days, and the Monday in the next check must map to itself.
    EXPECT_EQ(W::mondayOf(QDate(2025, 3, 5)), QDate(2025, 3, 3));
    EXPECT_EQ(W::mondayOf(QDate(2025, 3, 3)), QDate(2025, 3, 3));
    EXPECT_EQ(W::mondayOf(QDate(2025, 3, 9)), QDate(2025, 3, 3)); // a Sunday: six days back
    // Across the spring clock change.
    EXPECT_EQ(W::mondayOf(QDate(2025, 3, 30)), QDate(2025, 3, 24));
}

TEST(RotaWindow, WindowedDatesShowAPageOrTheWholeRange)
{
    // Medium width with 2 patterns makes a page of 3 days, so offset 4 from Monday 3 March covers
    // the 7th to the 9th, the last full page of the week. At expanded width the page is the whole
    // week and the same offset of 4 takes nothing away.
    const W::Window week{QDate(2025, 3, 3), std::nullopt, 4};
    EXPECT_EQ(W::windowedDates(week, W::Width::expanded, 2).size(), 7);
    EXPECT_EQ(W::windowedDates(week, W::Width::medium, 2),
              (QList<QDate>{QDate(2025, 3, 7), QDate(2025, 3, 8), QDate(2025, 3, 9)}));
    // An offset past the last page is held at the last full page.
    const W::Window late{QDate(2025, 3, 3), std::nullopt, 6};
    // Offset 6 with a 3-day page would leave a single day, so the start is pulled back to 7 - 3 =
    // 4, which is 7 March.
    EXPECT_EQ(W::windowedDates(late, W::Width::medium, 2).first(), QDate(2025, 3, 7));
    // Both ends of a custom range belong to it: 3 to 16 March is 14 days. All of them come back
    // although the expanded page is 7 days, so a caller can't assume that a page never exceeds a
    // week.
    const W::Window range{QDate(2025, 3, 3), RotaRulesEngine::DateRange{QDate(2025, 3, 3), QDate(2025, 3, 16)}, 0};
    EXPECT_EQ(W::windowedDates(range, W::Width::expanded, 2).size(), 14);
}

TEST(RotaWindow, PagingWalksPagesAndRollsIntoTheNextAndPreviousWeek)
{
    // 7 visible days, 3 per page: forward 0, 3, 4, then next week at 0; back from 4: 3, 0, previous week at 4.
    const QDate monday(2025, 3, 3);
    W::Window w{monday, std::nullopt, 0};
    QList<int> forward;
    for (int i = 0; i < 2; ++i) {
        // Each step starts from the window the last one returned, as the screen would. From 3 a
        // full step would reach 6 and leave a short page, so the second step stops at 4 and Friday
        // to Sunday stay together, with Friday's neighbour Thursday seen on the page before.
        const W::Step s = W::shiftWindow(w, 1, W::Width::medium, 2);
        EXPECT_FALSE(s.reload);
        w = s.window;
        forward << w.dayOffset;
    }
    EXPECT_EQ(forward, (QList<int>{3, 4}));
    // Offset 4 is already the last full page, so going forward leaves the week. The reload flag
    // tells the caller that the new dates lie outside the week it holds, while steps inside the
    // week leave it false.
    W::Step roll = W::shiftWindow(W::Window{monday, std::nullopt, 4}, 1, W::Width::medium, 2);
    EXPECT_TRUE(roll.reload);
    EXPECT_EQ(roll.window.weekStart, QDate(2025, 3, 10));
    EXPECT_EQ(roll.window.dayOffset, 0);

    // Going back is not plain subtraction: 4 - 3 would give 1, a page that the forward walk never
    // shows. It lands on 3 instead, so both directions visit the same page starts of 0, 3 and 4.
    W::Step back = W::shiftWindow(W::Window{monday, std::nullopt, 4}, -1, W::Width::medium, 2);
    EXPECT_EQ(back.window.dayOffset, 3);
    back = W::shiftWindow(back.window, -1, W::Width::medium, 2);
    EXPECT_EQ(back.window.dayOffset, 0);
    back = W::shiftWindow(back.window, -1, W::Width::medium, 2);
    EXPECT_TRUE(back.reload);
    // The previous week opens on its last page, not its first. Otherwise paging back from Monday
    // would skip the days at the end of that week.
    EXPECT_EQ(back.window.weekStart, QDate(2025, 2, 24));
    EXPECT_EQ(back.window.dayOffset, 4);

    // One per page: Sunday forward opens next Monday; Monday back opens the previous Sunday.
    W::Step next = W::shiftWindow(W::Window{monday, std::nullopt, 6}, 1, W::Width::compact, 2);
    EXPECT_EQ(next.window.weekStart, QDate(2025, 3, 10));
    EXPECT_EQ(next.window.dayOffset, 0);
    W::Step prev = W::shiftWindow(W::Window{monday, std::nullopt, 0}, -1, W::Width::compact, 2);
    EXPECT_EQ(prev.window.weekStart, QDate(2025, 2, 24));
    EXPECT_EQ(prev.window.dayOffset, 6);
}

TEST(RotaWindow, WeekMovesJumpsAndRanges)
{
    // A range starting on a Wednesday: next week moves to the next Wednesday and drops the range.
    const W::Window range{QDate(2025, 3, 5), RotaRulesEngine::DateRange{QDate(2025, 3, 5), QDate(2025, 3, 18)}, 2};
    // The move counts from the window's own start, not from a Monday: 5 March plus 7 days is 12
    // March. The old offset of 2 is reset, and without the range the window falls back to seven
    // days, Wednesday to Tuesday.
    const W::Step moved = W::shiftWeek(range, 7);
    EXPECT_EQ(moved.window.weekStart, QDate(2025, 3, 12));
    EXPECT_FALSE(moved.window.customRange);
    EXPECT_EQ(moved.window.dayOffset, 0);
    EXPECT_EQ(moved.window.visibleDates().size(), 7);

    // Jump to Thursday of the shown week: no reload, the page starts on Thursday.
    const W::Step thursday = W::jumpToDay(W::Window{QDate(2025, 3, 3), std::nullopt, 0}, QDate(2025, 3, 6));
    EXPECT_FALSE(thursday.reload);
    EXPECT_EQ(thursday.window.dayOffset, 3);
    // Another week: reload from its Monday.
    const W::Step other = W::jumpToDay(W::Window{QDate(2025, 3, 3), std::nullopt, 0}, QDate(2025, 3, 23));
    EXPECT_TRUE(other.reload);
    EXPECT_EQ(other.window.weekStart, QDate(2025, 3, 17));
    EXPECT_EQ(other.window.dayOffset, 6);

    // Sunday the 9th must open the week that ends on it, not the one that starts the day after.
    const W::Step today = W::jumpToToday(QDate(2025, 3, 9));
    EXPECT_EQ(today.window.weekStart, QDate(2025, 3, 3));
    // A chosen range keeps its first day as the week start, and 5 to 7 March with both ends
    // counted is 3 days.
    const W::Step chosen = W::chooseRange({QDate(2025, 3, 5), QDate(2025, 3, 7)});
    EXPECT_EQ(chosen.window.weekStart, QDate(2025, 3, 5)); // not moved to a Monday
    EXPECT_EQ(chosen.window.visibleDates().size(), 3);
}

// --- filters ---------------------------------------------------------------------------------------------

TEST(RotaFilters, VisibleClientsCombineStaffClientAndSite)
{
    const QList<ServiceUserModel> clients = {planClient(u"c1"_s), planClient(u"c2"_s), planClient(u"c3"_s),
                                             planClient(u"c4"_s)};
    // Keys read as client, date and pattern, with an optional position at the end. The c4 entry is
    // present but has no holder, so code that tests for the key alone would wrongly count it as
    // staffed.
    RotaAssignments a;
    a.insert(u"c2_2025-03-03_am"_s, rotaTestWorker(u"w1"_s));
    a.insert(u"c3_2025-03-04_am_1"_s, rotaTestWorker(u"w1"_s));
    a.insert(u"c1_2025-03-03_am"_s, rotaTestWorker(u"w2"_s));
    a.insert(u"c4_2025-03-03_am"_s, std::nullopt);
    // c1 in site s1, c2 in s2, c3 unknown to the bridge, c4 known without a site.
    const RotaFilters::ClientBranch branch = [](const ServiceUserModel &c) -> RotaFilters::BranchLookup {
        if (c.id() == u"c1"_s)
            return {u"s1"_s, true};
        if (c.id() == u"c2"_s)
            return {u"s2"_s, true};
        if (c.id() == u"c3"_s)
            return {std::nullopt, false};
        return {std::nullopt, true};
    };
    // The filter fields are staff, client and site, in that order, and an empty one sets no limit.
    // The output keeps the order of the client list, which the comparisons below rely on.
    const auto ids = [&](RotaFilters::Filters f) {
        QStringList out;
        for (const ServiceUserModel &c : RotaFilters::visibleClients(clients, a, f, branch))
            out << c.id();
        return out;
    };
    EXPECT_EQ(ids({}), (QStringList{u"c1"_s, u"c2"_s, u"c3"_s, u"c4"_s}));
    // Worker w1 holds a slot at c2 and one at c3. The c3 slot is at position 1, so the match has
    // to work for keys with a position suffix too.
    EXPECT_EQ(ids({u"w1"_s, {}, {}}), (QStringList{u"c2"_s, u"c3"_s}));
    EXPECT_EQ(ids({u"w1"_s, u"c3"_s, {}}), (QStringList{u"c3"_s}));
    EXPECT_EQ(ids({u"nobody"_s, {}, {}}), QStringList{});
    // A client whose site is not known is never hidden by the site filter.
    EXPECT_EQ(ids({{}, {}, u"s1"_s}), (QStringList{u"c1"_s, u"c3"_s, u"c4"_s}));
    // The filters are joined with "and". Client c1 is in s1 but held by w2, c2 is held by w1 but
    // sits in s2, and c3 passes because w1 works there and its site is unknown.
    EXPECT_EQ(ids({u"w1"_s, {}, u"s1"_s}), (QStringList{u"c3"_s}));

    const QList<EmployeeModel> staff = {rotaTestWorker(u"w1"_s), rotaTestWorker(u"w2"_s), rotaTestWorker(u"w3"_s)};
    const RotaFilters::StaffBranch staffBranch = [](const EmployeeModel &e) -> RotaFilters::BranchLookup {
        if (e.id() == u"w1"_s)
            return {u"s2"_s, true};
        if (e.id() == u"w2"_s)
            return {std::nullopt, true};
        return {std::nullopt, false};
    };
    QStringList staffIds;
    // The staff list follows the same rule as the clients: w1 is dropped for being in another
    // site, while w2 and w3 stay because no site is known for them.
    for (const EmployeeModel &e : RotaFilters::staffForFilter(staff, u"s1"_s, staffBranch))
        staffIds << e.id();
    EXPECT_EQ(staffIds, (QStringList{u"w2"_s, u"w3"_s}));
    EXPECT_EQ(RotaFilters::clientsForFilter(clients, std::nullopt, branch).size(), 4);
}

// --- grid counts and labels ------------------------------------------------------------------------------

TEST(RotaGrid, PositionsReadFromKeys)
{
    // The base key without a suffix is position 0, so a suffix of 4 means that five positions have
    // to be drawn.
    const QString base = u"c1_2025-03-03_am"_s;
    // The count shown is the larger of the need and the highest held position plus one, up to 50.
    // For suffix 4 and a need of 2 that is max(2, 4 + 1) = 5, which keeps a held slot on screen
    // after the need is lowered. Suffix 120 would ask for 121 and is cut to 50.
    const struct
    {
        QStringList keys;
        int need;
        int shown;
    } cases[] = {
        {{}, 2, 2},                                                  // need only
        {{base, base + u"_4"_s}, 2, 5},                              // positions 0..4
        {{base + u"_120"_s}, 1, 50},                                 // capped at 50
        {{base + u"_01"_s, base + u"_+1"_s, base + u"_-2"_s}, 1, 1}, // not positions: other bases
        {{}, 0, 0},                                                  // nobody needed, nothing held
        {{u"c1_2025-03-03_7"_s}, 0, 0},                              // a pattern of digits is no position
    };
    for (const auto &c : cases)
        EXPECT_EQ(RotaGridLogic::visibleSlotCount(base, RotaGridLogic::highestAssignedSlotIndexByBase(c.keys), c.need),
                  c.shown)
            << c.keys.join(u',').toStdString();
    // The digit pattern counts for its own cell.
    const auto highest = RotaGridLogic::highestAssignedSlotIndexByBase(QStringList{u"c1_2025-03-03_7_2"_s});
    EXPECT_EQ(RotaGridLogic::visibleSlotCount(u"c1_2025-03-03_7"_s, highest, 1), 3);
    // Position 0 gets no suffix. Writing it as "_0" would make a second key for the same slot and
    // the stored assignment would not be found.
    EXPECT_EQ(RotaGridLogic::slotIdFor(base, 0), base);
    EXPECT_EQ(RotaGridLogic::slotIdFor(base, 3), base + u"_3"_s);
}

TEST(RotaGrid, SlotAndSavedTimesLabels)
{
    const QList<ServiceUserModel> clients = {planClient(u"c1"_s, {}, u"Oak House"_s)};
    const QList<ShiftPattern> patterns = {rotaTestPattern(u"early"_s, u"08:00"_s, u"14:00"_s)};
    // The label drops the position and falls back piece by piece: an unknown client or pattern
    // shows its id, a weekday key shows the weekday as written, and a piece that isn't there shows
    // "?". A malformed key therefore still gives a readable label.
    const struct
    {
        QString slot;
        QString label;
    } cases[] = {{u"c1_2025-03-04_p9"_s, u"Oak House · Tue 04 Mar · p9"_s},
                 {u"c1_2025-03-04_early_2"_s, u"Oak House · Tue 04 Mar · early"_s},
                 {u"c1_Mon_early"_s, u"Oak House · Mon · early"_s},
                 {u"c1"_s, u"Oak House · ? · ?"_s},
                 {u"zz_2025-03-04_early"_s, u"zz · Tue 04 Mar · early"_s}};
    for (const auto &c : cases)
        EXPECT_EQ(RotaGridLogic::slotLabel(c.slot, clients, patterns), c.label);
    // Saved times equal to the pattern's own give no label, so the label marks a slot whose times
    // differ. One changed end is enough, as the 13:30 finish below shows.
    EXPECT_EQ(RotaGridLogic::savedTimesLabel(std::pair(u"08:00"_s, u"14:00"_s), patterns[0]), std::nullopt);
    EXPECT_EQ(RotaGridLogic::savedTimesLabel(std::pair(u"08:00"_s, u"13:30"_s), patterns[0]), u"08:00-13:30"_s);
    EXPECT_EQ(RotaGridLogic::savedTimesLabel(std::nullopt, patterns[0]), std::nullopt);
}

TEST(RotaGrid, ColumnsAndStripHeight)
{
    const QList<QDate> week = RotaRulesEngine::getVisibleDates(std::nullopt, QDate(2025, 3, 3));
    // Columns run day by day with the patterns side by side in each day: Wednesday is day 2, so 2
    // * 3 + 1 = 7.
    EXPECT_EQ(RotaGridLogic::slotColumnIndex(QDate(2025, 3, 5), 3, 1, week), 7);
    EXPECT_EQ(RotaGridLogic::slotColumnIndex(QDate(2025, 3, 10), 3, 1, week), std::nullopt);
    // A pattern index of -1 has no column. Fed into the sum it would give 2 * 3 - 1 = 5, a real
    // column that belongs to Tuesday.
    EXPECT_EQ(RotaGridLogic::slotColumnIndex(QDate(2025, 3, 5), 3, -1, week), std::nullopt);
    EXPECT_EQ(RotaGridLogic::slotColumnIndex(QDate(2025, 3, 2), 3, 0, week), std::nullopt);
    // The result is 124 for an input of 600, and also for zero and infinity, which can't serve as
    // a height. An input of 100 is less than that and comes back as it is, so the strip does not
    // outgrow it, and 4000 gives 200.
    EXPECT_DOUBLE_EQ(RotaGridLogic::staffStripActualHeight(100), 100);
    EXPECT_DOUBLE_EQ(RotaGridLogic::staffStripActualHeight(4000), 200);
    EXPECT_DOUBLE_EQ(RotaGridLogic::staffStripActualHeight(600), 124);
    EXPECT_DOUBLE_EQ(RotaGridLogic::staffStripActualHeight(0), 124);
    EXPECT_DOUBLE_EQ(RotaGridLogic::staffStripActualHeight(std::numeric_limits<double>::infinity()), 124);
}

TEST(RotaGrid, OrphanedStaffingText)
{
    const QList<ShiftPattern> patterns = {rotaTestPattern(u"early"_s, u"08:00"_s, u"14:00"_s)};
    QList<ServiceUserModel> orphaned;
    // The requirement names a pattern that is not in the list, which is what makes these four
    // clients orphaned. Client E asks for "early", which exists, and must not be counted.
    for (const QString &n : {u"A"_s, u"B"_s, u"C"_s, u"D"_s})
        orphaned << planClient(n, {{u"gone"_s, 1}});
    const QList<ServiceUserModel> all = orphaned + QList{planClient(u"E"_s, {{u"early"_s, 1}})};
    EXPECT_EQ(RotaGridLogic::orphanedStaffingClients(all, patterns).size(), 4);
    // With no patterns at all nobody is reported, although no requirement could be matched then.
    // An empty list is not taken as proof that the patterns were deleted.
    EXPECT_TRUE(RotaGridLogic::orphanedStaffingClients(all, {}).isEmpty());
    const QString tail = u" shift requirements set against shift patterns that no longer exist, so no slots can be "
                         u"shown for them. Re-assign their shifts in Shift Settings."_s;
    // Three names are written out and the rest counted, 4 - 3 = 1. The verb follows the number of
    // clients, so a single one gets "has".
    EXPECT_EQ(RotaGridLogic::orphanedStaffingText(orphaned), u"A, B, C and 1 more have"_s + tail);
    EXPECT_EQ(RotaGridLogic::orphanedStaffingText(orphaned.mid(0, 1)), u"A has"_s + tail);
}

// --- load and edit arithmetic ----------------------------------------------------------------------------

TEST(RotaLoad, SplitKeepsTheWindowAndSendsTheReachToTheContext)
{
    RotaAssignments loaded;
    const EmployeeModel w = rotaTestWorker(u"w1"_s);
    for (const QString &key : {u"c1_2025-03-02_am"_s, u"c1_2025-03-03_am"_s, u"c1_2025-03-09_am_1"_s,
                               u"c1_2025-03-10_am"_s, u"c1_Mon_am"_s, u"c1_2025-03-01"_s})
        loaded.insert(key, w);
    // Both ends of the window are inside it: the 3rd and the 9th stay, the 2nd and the 10th go to
    // the context. A key moves out just when it can be read in full and its date is outside. The
    // weekday key stays, and so does the two-piece key, although its 1 March is before the window.
    const RotaLoadLogic::SplitRota split = RotaLoadLogic::splitLoadedRota(loaded, QDate(2025, 3, 3), QDate(2025, 3, 9));
    EXPECT_EQ(split.context.keys(), (QStringList{u"c1_2025-03-02_am"_s, u"c1_2025-03-10_am"_s}));
    EXPECT_EQ(split.window.keys(),
              (QStringList{u"c1_2025-03-01"_s, u"c1_2025-03-03_am"_s, u"c1_2025-03-09_am_1"_s, u"c1_Mon_am"_s}));
}

TEST(RotaLoad, AvailabilityMonthsCoverTheReach)
{
    const QList<QDate> week = RotaRulesEngine::getVisibleDates(std::nullopt, QDate(2025, 3, 24));
    // The week of 24 to 30 March lies within one month. April appears because the reach is added:
    // 30 March plus 8 days is 7 April.
    EXPECT_EQ(RotaLoadLogic::availabilityMonthKeys(week, 8), (QStringList{u"2025-03"_s, u"2025-04"_s}));
    const QList<QDate> december = RotaRulesEngine::getVisibleDates(std::nullopt, QDate(2025, 12, 29));
    // This week crosses the year end by itself. Fourteen days before 29 December is the 15th, so
    // November is not added, and the keys must carry the year to stay in order.
    EXPECT_EQ(RotaLoadLogic::availabilityMonthKeys(december, 14), (QStringList{u"2025-12"_s, u"2026-01"_s}));
    EXPECT_TRUE(RotaLoadLogic::availabilityMonthKeys({}, 8).isEmpty());
}

TEST(RotaLoad, SavedShiftTypesThatDifferFromThePatternBecomeOverrides)
{
    // The fourth argument sets the pattern's shift type. Without it the type is "standard", which
    // is why the saved "standard" on the late shift is no override.
    const QList<ShiftPattern> patterns = {rotaTestPattern(u"late"_s, u"14:00"_s, u"22:00"_s),
                                          rotaTestPattern(u"night"_s, u"22:00"_s, u"08:00"_s, u"waking_night"_s)};
    // A saved type is compared with the type of the slot's own pattern, not with one fixed
    // default: "waking_night" is dropped for the night pattern because it equals it. The key with
    // position 1 has to find the "late" pattern as well.
    const QHash<QString, QString> saved = {{u"c1_2025-03-03_late"_s, u"standard"_s},
                                           {u"c1_2025-03-03_late_1"_s, u"sleep_in"_s},
                                           {u"c1_2025-03-04_night"_s, u"waking_night"_s},
                                           {u"c1_2025-03-05_night"_s, u"on_call"_s}};
    const QHash<QString, QString> expected = {{u"c1_2025-03-03_late_1"_s, u"sleep_in"_s},
                                              {u"c1_2025-03-05_night"_s, u"on_call"_s}};
    EXPECT_EQ(RotaLoadLogic::savedShiftTypeOverrides(saved, patterns), expected);
}

TEST(RotaLoad, ShiftSlotKeyByAWeek)
{
    // Without a day count the move is seven days. Just the date changes: 27 March becomes 3 April,
    // while a pattern id that contains "_" and the position after it are carried over untouched. A
    // key without a readable date or without a pattern gives no result.
    const struct
    {
        QString in;
        std::optional<QString> out;
    } cases[] = {{u"c1_2025-03-03_am"_s, u"c1_2025-03-10_am"_s},
                 {u"c1_2025-03-27_night_shift_2"_s, u"c1_2025-04-03_night_shift_2"_s},
                 {u"c1_2025-10-22_am_2"_s, u"c1_2025-10-29_am_2"_s}, // across the autumn change
                 {u"c1_Mon_am"_s, std::nullopt},
                 {u"c1_2025-03-03"_s, std::nullopt}};
    for (const auto &c : cases)
        EXPECT_EQ(RotaLoadLogic::shiftSlotKeyByDays(c.in), c.out) << c.in.toStdString();
}

TEST(RotaLoad, WeeklyHoursAfterTakingCountsTheSlotsBlockOnce)
{
    const QList<ShiftPattern> patterns = {rotaTestPattern(u"am"_s, u"08:00"_s, u"14:00"_s)};
    // Hours are summed in blocks of seven days counted from this date: days 0 to 6 are block 0,
    // and 11 March is day 8, so block 1. 28 February is day -3. The block number must round down,
    // because rounding towards zero would put days -1 to -6 into block 0.
    const QDate start(2025, 3, 3);
    const EmployeeModel w = rotaTestWorker(u"w1"_s);
    RotaAssignments assignments;
    assignments.insert(u"c1_2025-03-03_am"_s, w);
    assignments.insert(u"c1_2025-03-11_am"_s, w); // second block
    RotaAssignments context;
    context.insert(u"c1_2025-02-28_am"_s, w); // block -1
    const QMap<QString, int> breaks;
    // Taking another first-week slot: 6 held + 6 new.
    EXPECT_DOUBLE_EQ(RotaLoadLogic::weeklyHoursAfterTaking(breaks, context, u"w1"_s, assignments, patterns,
                                                           u"c1_2025-03-04_am"_s, start),
                     12);
    // The slot they already hold counts once.
    EXPECT_DOUBLE_EQ(RotaLoadLogic::weeklyHoursAfterTaking(breaks, context, u"w1"_s, assignments, patterns,
                                                           u"c1_2025-03-03_am"_s, start),
                     6);
    // Nine days after the start: the second block.
    EXPECT_DOUBLE_EQ(RotaLoadLogic::weeklyHoursAfterTaking(breaks, context, u"w1"_s, assignments, patterns,
                                                           u"c1_2025-03-12_am"_s, start),
                     12);
    // Before the start: block -1, from the context.
    EXPECT_DOUBLE_EQ(RotaLoadLogic::weeklyHoursAfterTaking(breaks, context, u"w1"_s, assignments, patterns,
                                                           u"c1_2025-03-01_am"_s, start),
                     12);
    // An unreadable date counts in week 0, with the 7-hour stand-in for an unknown pattern.
    EXPECT_DOUBLE_EQ(
        RotaLoadLogic::weeklyHoursAfterTaking(breaks, context, u"w1"_s, assignments, patterns, u"c1_Mon_zz"_s, start),
        13);
}

TEST(RotaLoad, WeeklyHoursAgreeWithTheWeeklyHoursRule)
{
    // Across the spring clock change, with a break, an unknown pattern and a weekday key.
    const QList<ShiftPattern> patterns = {rotaTestPattern(u"night"_s, u"20:00"_s, u"08:00"_s),
                                          rotaTestPattern(u"am"_s, u"08:00"_s, u"14:00"_s)};
    const QMap<QString, int> breaks = {{u"night"_s, 30}};
    const EmployeeModel w = rotaTestWorker(u"w1"_s);
    RotaAssignments assignments;
    for (const QString &key : {u"c1_2025-03-29_night"_s, u"c1_2025-03-30_night"_s, u"c1_2025-03-31_zz"_s,
                               u"c1_Tue_am"_s, u"c1_2025-04-01_am_1"_s, u"c1_2025-04-08_am"_s})
        assignments.insert(key, w);
    const QDate start(2025, 3, 24);
    const QString slot = u"c2_2025-03-28_am"_s;
    // The slot is not among the assignments, so taking it adds the full 08:00 to 14:00 shift. The
    // break is set for "night" alone, so those 6 hours are not reduced.
    const double expected = RotaRulesEngine::calculateWeeklyHours(breaks, u"w1"_s, assignments, patterns, start) + 6.0;
    EXPECT_DOUBLE_EQ(RotaLoadLogic::weeklyHoursAfterTaking(breaks, {}, u"w1"_s, assignments, patterns, slot, start),
                     expected);
}

TEST(RotaLoad, ValidationIndexKeepsTheWeeklyHoursToTheLastBit)
{
    // The index's kept sums must give the screen's checks the very number the weekly-hours rule gives, also
    // as slots move: the order of adding decides the last bit, and a message words the hours to one decimal.
    // Thirds of an hour, a break, a clock change, an unknown pattern, a pattern id with "_" (only its first
    // piece names the pattern to the weekly hours), positions, weekday keys, an id of two pieces, the
    // context, and blocks before and after the week start.
    const QList<ShiftPattern> patterns = {rotaTestPattern(u"am"_s, u"08:00"_s, u"14:20"_s),
                                          rotaTestPattern(u"night"_s, u"20:00"_s, u"08:10"_s),
                                          rotaTestPattern(u"late_x"_s, u"14:00"_s, u"21:40"_s)};
    const QMap<QString, int> breaks = {{u"night"_s, 25}, {u"am"_s, 10}};
    const QDate start(2025, 3, 24);
    const EmployeeModel w1 = rotaTestWorker(u"w1"_s);
    const EmployeeModel w2 = rotaTestWorker(u"w2"_s);
    RotaAssignments assignments;
    for (const QString &key : {u"c1_2025-03-24_am"_s, u"c1_2025-03-25_am_2"_s, u"c1_2025-03-29_night"_s,
                               u"c1_2025-03-30_night"_s, u"c2_2025-03-31_late_x"_s, u"c2_2025-03-31_late_x_3"_s,
                               u"c1_Tue_am"_s, u"c1_2025-04-01_zz"_s, u"c3_2025-04-09_am"_s, u"c1_2025-03-26"_s})
        assignments.insert(key, w1);
    assignments.insert(u"c2_2025-03-26_am"_s, w2);
    assignments.insert(u"c2_2025-03-27_am"_s, std::nullopt);
    RotaAssignments context;
    context.insert(u"c1_2025-03-21_night"_s, w1);
    context.insert(u"c1_2025-03-26_am"_s, w1);
    // The same slot has a holder in both maps. It must count for w2 and not for w1, or w1's hours
    // would include a shift that has been given away.
    context.insert(u"c2_2025-03-26_am"_s, w1); // the assignment (w2) wins
    RotaRulesEngine::RotaValidationIndex::Inputs in;
    in.breakMinutesByPattern = breaks;
    in.contextAssignments = context;
    in.currentAssignments = assignments;
    in.shiftPatterns = patterns;
    in.weekStart = start;
    // The index is built once from these inputs and afterwards changed slot by slot. The local
    // maps stay separate from it and serve as the source for the full recount it is compared with.
    RotaRulesEngine::RotaValidationIndex index(in);
    // The slots cover what a caller may ask: held and free ones, days before and after the first
    // block, a weekday key, a key without a pattern, an unknown pattern with a position, and month
    // 13, which is no date.
    const QStringList asked = {u"c9_2025-03-27_am"_s,    u"c1_2025-03-24_am"_s, u"c1_2025-03-29_night"_s,
                               u"c9_2025-04-02_night"_s, u"c9_2025-03-20_am"_s, u"c9_2025-04-10_late_x"_s,
                               u"c9_Mon_am"_s,           u"c9_2025-03-25"_s,    u"c2_2025-03-26_am"_s,
                               u"c9_2025-03-30_zz_2"_s,  u"c9_2025-13-01_am"_s};
    // The maps are captured by reference, so each call recounts from their present state,
    // including the moves made since the last one. Worker w3 holds nothing and checks the case
    // with no kept sum.
    const auto expectSame = [&](const char *when) {
        for (const QString &staffId : {u"w1"_s, u"w2"_s, u"w3"_s})
            for (const QString &slot : asked) {
                // The index is told who holds the slot. An absent key and an entry without a
                // holder both give an empty holder, and the context is not consulted here.
                std::optional<QString> holder;
                if (const auto it = assignments.constFind(slot); it != assignments.cend() && *it)
                    holder = (*it)->id();
                const double expected =
                    RotaLoadLogic::weeklyHoursAfterTaking(breaks, context, staffId, assignments, patterns, slot, start);
                // Equal to the bit, not near.
                EXPECT_EQ(index.weeklyHoursAfterTaking(staffId, slot, holder), expected)
                    << when << " " << staffId.toStdString() << " " << slot.toStdString();
            }
    };
    expectSame("as loaded");
    // Moves as the planner makes them: into an empty slot, from one worker to another, out again, and back.
    const auto move = [&](const QString &slot, const std::optional<EmployeeModel> &to) {
        assignments.insert(slot, to);
        context.remove(slot);
        index.setAssignment(slot, to);
    };
    move(u"c2_2025-03-27_am"_s, w1);
    expectSame("after filling");
    move(u"c1_2025-03-24_am"_s, w2);
    expectSame("after a swap");
    move(u"c1_2025-03-29_night"_s, std::nullopt);
    // Until now w1 held this slot through the context alone. The index has to take those hours off
    // w1 as well as add them to w2.
    move(u"c1_2025-03-26_am"_s, w2);
    expectSame("after emptying and taking from the context");
    // Giving the slot back must restore the recounted sum exactly. Subtracting a shift and adding
    // it again in floating point can end on a different last bit, so this step would catch a
    // running total kept that way.
    move(u"c1_2025-03-24_am"_s, w1);
    expectSame("after moving back");
}

// --- undo history ----------------------------------------------------------------------------------------

QString undoHolder(const RotaAssignments &a)
{
    const auto it = a.constFind(u"c1_2025-03-03_am"_s);
    return it != a.cend() && *it ? (*it)->id() : QString();
}

// Each number gives a snapshot with a different worker in the same slot, so the holder's id tells
// which snapshot the history returned.
RotaAssignments undoStep(int n)
{
    RotaAssignments a;
    a.insert(u"c1_2025-03-03_am"_s, rotaTestWorker(u"w"_s + QString::number(n)));
    return a;
}

TEST(RotaUndoHistory, DepthFiftyAndRedoClearedByAChange)
{
    RotaUndoHistory h;
    RotaAssignments current = undoStep(0);
    for (int i = 1; i <= 55; ++i) {
        // The state before the change is pushed, then the change is made. The loop pushes w0 to
        // w54 and ends with w55 as the current state, which is not in the history yet.
        h.push(current);
        current = undoStep(i);
    }
    int undone = 0;
    // The current state is handed over so that it can be redone later. An empty result ends the
    // loop. Of 55 pushes the last 50 remain, w5 to w54, so the walk ends at w5.
    while (auto snapshot = h.undo(current)) {
        current = *snapshot;
        ++undone;
    }
    EXPECT_EQ(undone, 50);
    EXPECT_EQ(undoHolder(current), u"w5"_s); // the five oldest were dropped
    EXPECT_EQ(h.redoDepth(), 50);

    // Two redos then a change: redo is gone, undo holds what was recorded.
    current = *h.redo(current);
    current = *h.redo(current);
    EXPECT_EQ(undoHolder(current), u"w7"_s);
    EXPECT_EQ(h.undoDepth(), 2);
    // Pushing w7 makes the third undo entry and drops the 48 redo states still left, since they no
    // longer follow from the new state.
    h.push(current);
    EXPECT_FALSE(h.canRedo());
    EXPECT_EQ(h.undoDepth(), 3);
    // A fresh history has nothing to go back or forward to and returns an empty result, which
    // callers must check before using it.
    EXPECT_FALSE(RotaUndoHistory().undo(current));
    EXPECT_FALSE(RotaUndoHistory().redo(current));
}

} // namespace TAVRIN_UNIT
} // namespace
