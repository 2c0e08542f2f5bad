// The custom rota view over a scripted source: the rows a slot map gives, the first range, the filters
// (one whose member has left included), the refusals of printing and of the calendar export, what they
// hand on, and the late answer of an older range that must not overwrite a newer one.
#include "app/models/organization_model.h"
#include "app/services/reports/rota_pdf_service.h"
#include "app/ui/screens/rota/custom_rota_view_screen.h"
#include "app/ui/screens/rota/custom_rota_view_source.h"
#include "tests/ui/rota/rota_actions_fakes.h"
#include "tests/support/wait_until.h"

#include <QComboBox>
#include <QListView>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using namespace rotaactions;

// Handed to the screen in place of the clock's date, so the default range is fixed: seven days
// either side give 8 to 22 March.
const QDate today(2026, 3, 15);

// Builds a slot key from client, ISO date and pattern, joined by underscores. Position 0 adds
// nothing, so the first place has the short key c1_2026-03-09_early and the second has
// c1_2026-03-09_early_1.
QString slot(const QString &client, const QDate &day, const QString &pattern, int position = 0)
{
    return client + u'_' + day.toString(u"yyyy-MM-dd"_s) + u'_' + pattern
           + (position > 0 ? u'_' + QString::number(position) : QString());
}

QStringList rowTexts(const QList<CustomRotaRow> &rows)
{
    QStringList out;
    for (const CustomRotaRow &r : rows)
        out << r.date.toString(u"MM-dd"_s) + u' ' + r.clientName + u" - "_s + r.shiftName + u" / "_s + r.staffName;
    return out;
}

TEST(CustomRotaRows, ListEveryFilledPositionInsideTheRangeByDate)
{
    const EmployeeModel ann = worker(u"ann"_s, u"Ann"_s);
    const EmployeeModel bob = worker(u"bob"_s, u"Bob"_s);
    const QList<ServiceUserModel> clients{careClient(u"c1"_s, u"Elm House"_s)};
    const QList<ShiftPattern> patterns{shiftPattern(u"early"_s, u"Early"_s, u"07:00"_s, u"15:00"_s)};
    const QDate mon(2026, 3, 9);
    RotaAssignments rota;
    // The 11th goes in before the 9th, so the date order expected below has to come from
    // customRotaRows and not from insertion.
    rota.insert(slot(u"c1"_s, mon.addDays(2), u"early"_s), ann);
    rota.insert(slot(u"c1"_s, mon, u"early"_s), ann);
    rota.insert(slot(u"c1"_s, mon, u"early"_s, 1), bob);      // a second position: its own row
    rota.insert(slot(u"gone"_s, mon, u"early"_s), bob);       // client no longer listed
    rota.insert(slot(u"c1"_s, mon.addDays(1), u"x9"_s), bob); // pattern deleted
    rota.insert(slot(u"c1"_s, mon.addDays(3), u"early"_s), std::nullopt);
    rota.insert(slot(u"c1"_s, mon.addDays(-1), u"early"_s), ann); // before the range
    rota.insert(slot(u"c1"_s, mon.addDays(7), u"early"_s), ann);  // after it
    rota.insert(u"c1_2026-03-10"_s, ann);                         // too few parts
    rota.insert(u"c1_Mon_early"_s, ann);                          // no date

    // The last three fields are the staff, client and shift filters, in that order; an empty
    // string leaves a filter off.
    const CustomRotaFilters all{mon, mon.addDays(6), {}, {}, {}};
    // Five of the ten entries survive: the empty slot, the two outside 9 to 15 March and the two
    // malformed keys drop out. A client missing from the list becomes Unknown plus the noun passed
    // in, here Resident, while a missing pattern shows its raw id x9.
    EXPECT_EQ(rowTexts(customRotaRows(rota, clients, patterns, all, u"Resident"_s)),
              (QStringList{u"03-09 Elm House - Early / Ann"_s, u"03-09 Elm House - Early / Bob"_s,
                           u"03-09 Unknown Resident - Early / Bob"_s, u"03-10 Elm House - x9 / Bob"_s,
                           u"03-11 Elm House - Early / Ann"_s}));

    // Filters combine: Ann alone gives two rows, but Ann with x9 gives none, as Bob holds that
    // slot. Widening the range by a day at each end adds her slots of 8 and 16 March to the five,
    // which makes seven.
    const struct
    {
        CustomRotaFilters filters;
        qsizetype rows;
    } cases[] = {
        {{mon, mon.addDays(6), u"ann"_s, {}, {}}, 2},
        {{mon, mon.addDays(6), {}, u"gone"_s, {}}, 1},
        {{mon, mon.addDays(6), {}, {}, u"x9"_s}, 1},
        {{mon, mon.addDays(6), u"ann"_s, {}, u"x9"_s}, 0},
        {{mon.addDays(-1), mon.addDays(7), {}, {}, {}}, 7}, // both ends included
        {{mon.addDays(2), mon, {}, {}, {}}, 0},             // an inverted range lists nothing
    };
    for (const auto &c : cases)
        EXPECT_EQ(customRotaRows(rota, clients, patterns, c.filters, u"Client"_s).size(), c.rows);
    EXPECT_EQ(customRotaDays(QDate(2026, 3, 1), QDate(2026, 3, 31)).size(), 31);
    EXPECT_TRUE(customRotaDays(QDate(2026, 3, 2), QDate(2026, 3, 1)).isEmpty());
}

class CustomRotaViewTest : public RotaActionsScreenTest
{
protected:
    void SetUp() override
    {
        RotaActionsScreenTest::SetUp();
        source.staff = {worker(u"ann"_s, u"Ann"_s), worker(u"bob"_s, u"Bob"_s)};
        source.clients = {careClient(u"c1"_s, u"Elm House"_s), careClient(u"c2"_s, u"Oak Lodge"_s)};
        source.patterns = {shiftPattern(u"early"_s, u"Early"_s, u"07:00"_s, u"15:00"_s),
                           shiftPattern(u"late"_s, u"Late"_s, u"14:00"_s, u"22:00"_s)};
        // Ann works early at Elm House and late at Oak Lodge today, Bob late at Elm House
        // tomorrow. The counts in the tests follow from this: client c2 has one row, the late
        // shift two.
        source.rota.insert(slot(u"c1"_s, today, u"early"_s), source.staff[0]);
        source.rota.insert(slot(u"c2"_s, today, u"late"_s), source.staff[0]);
        source.rota.insert(slot(u"c1"_s, today.addDays(1), u"late"_s), source.staff[1]);
    }
    // Waits for the first load, so a test starts with one read already recorded. The check is an
    // EXPECT because ASSERT macros need a function returning void.
    CustomRotaViewScreen *open()
    {
        CustomRotaViewScreen *screen = show(new CustomRotaViewScreen(host.get(), &source, today));
        EXPECT_TRUE(testsupport::waitUntil([&] { return !screen->isLoading(); }));
        return screen;
    }
    FakeCustomRotaSource source;
};

TEST_F(CustomRotaViewTest, OpensOnTheFortnightAroundTodayAndFiltersWithoutReading)
{
    CustomRotaViewScreen *screen = open();
    ASSERT_EQ(source.asked.size(), 1);
    EXPECT_EQ(source.asked[0]->from, QDate(2026, 3, 8));
    EXPECT_EQ(source.asked[0]->to, QDate(2026, 3, 22));
    EXPECT_EQ(screen->list()->model()->rowCount(), 3);

    screen->clientBox()->setCurrentIndex(screen->clientBox()->findData(u"c2"_s));
    EXPECT_EQ(screen->rows().size(), 1);
    screen->clientBox()->setCurrentIndex(0);
    screen->shiftBox()->setCurrentIndex(screen->shiftBox()->findData(u"late"_s));
    // Two late rows, one per client, can only appear if going back to index 0 took the client
    // filter off.
    EXPECT_EQ(screen->rows().size(), 2);
    EXPECT_EQ(source.asked.size(), 1); // filters never read again
}

TEST_F(CustomRotaViewTest, PrintRefusesAnInvertedRangeAndHandsOnWhatTheFiltersKeep)
{
    CustomRotaViewScreen *screen = open();
    // The end is still 22 March, so this inverts the range. The screen reads again all the same;
    // the refusal comes when printing is asked for.
    screen->setStartDate(QDate(2026, 3, 30));
    ASSERT_TRUE(testsupport::waitUntil([&] { return source.asked.size() == 2; }));
    settle();
    EXPECT_TRUE(screen->rows().isEmpty());
    screen->print();
    EXPECT_EQ(bar(), u"End date must be on or after the start date."_s);
    EXPECT_TRUE(source.printed.isEmpty());

    screen->setStartDate(QDate(2026, 3, 1));
    screen->setEndDate(QDate(2026, 3, 31));
    screen->setClientFilter(u"c1"_s);
    screen->setShiftFilter(u"late"_s);
    screen->setStaffFilter(u"bob"_s);
    // One read on opening, one for the inverted start and one for each of the two date changes
    // above make four; the filters add none.
    ASSERT_TRUE(testsupport::waitUntil([&] { return source.asked.size() == 4; }));
    settle();
    screen->print();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !source.printed.isEmpty(); }));
    const RotaPrintInput &input = source.printed[0];
    // The lists are narrowed along with the assignments: two clients and two patterns become one
    // each, while the days keep the full 31 of the range.
    EXPECT_EQ(input.days.size(), 31);
    ASSERT_EQ(input.clients.size(), 1);
    EXPECT_EQ(input.clients[0].id(), u"c1"_s);
    ASSERT_EQ(input.shiftPatterns.size(), 1);
    EXPECT_EQ(input.shiftPatterns[0].id(), u"late"_s);
    EXPECT_EQ(input.assignments.keys(), QStringList{slot(u"c1"_s, today.addDays(1), u"late"_s)});
}

TEST_F(CustomRotaViewTest, CalendarExportNeedsAStaffMemberStillListedAndIgnoresTheOtherFilters)
{
    CustomRotaViewScreen *screen = open();
    EXPECT_EQ(screen->calendarAction()->toolTip(), u"Select a staff member to export their rota to a calendar file"_s);
    screen->exportToCalendar();
    EXPECT_EQ(bar(), u"Select a staff member first to export their rota to a calendar file."_s);

    screen->staffBox()->setCurrentIndex(screen->staffBox()->findData(u"ann"_s));
    EXPECT_EQ(screen->calendarAction()->toolTip(), u"Export to Calendar (.ics)"_s);
    // Leaves one row on screen, yet the export below carries both of Ann's shifts, because this
    // filter does not reach it.
    screen->clientBox()->setCurrentIndex(screen->clientBox()->findData(u"c2"_s));
    screen->exportToCalendar();
    ASSERT_TRUE(testsupport::waitUntil([&] { return source.exports.size() == 1; }));
    EXPECT_EQ(source.exports[0].shifts.size(), 2); // both of Ann's clients
    EXPECT_EQ(source.exports[0].staffName, u"Ann"_s);
    EXPECT_EQ(source.exports[0].subject, u"Ann \u2014 Rota"_s);

    // Ann leaves the staff list: the box shows "All Staff", the filter still applies, the export refuses.
    source.staff.removeFirst();
    // The rota entries still name Ann after this reload, since only the staff list lost her.
    screen->loadData();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->isLoading(); }));
    EXPECT_EQ(screen->staffBox()->currentText(), u"All Staff"_s);
    EXPECT_EQ(screen->rows().size(), 1);
    screen->exportToCalendar();
    EXPECT_EQ(bar(), u"That staff member no longer exists. Please select someone else."_s);
    EXPECT_EQ(source.exports.size(), 1);
}

TEST_F(CustomRotaViewTest, ALateAnswerForAnOlderRangeIsDropped)
{
    CustomRotaViewScreen *screen = open();
    // From here a range read waits at its own gate, which lets the answers come back in reverse
    // order.
    source.holdRota = true;
    const QString older = slot(u"c1"_s, QDate(2026, 4, 2), u"early"_s);
    const QString newer = slot(u"c1"_s, QDate(2026, 4, 20), u"early"_s);
    // The rota is changed before each new end date: 2 April belongs to the read up to 5 April, 20
    // April to the one up to 30 April.
    source.rota = {};
    source.rota.insert(older, source.staff[0]);
    screen->setEndDate(QDate(2026, 4, 5));
    source.rota = {};
    source.rota.insert(newer, source.staff[1]);
    screen->setEndDate(QDate(2026, 4, 30));
    // Checked without waiting, so both reads must be asked for within setEndDate itself; the gates
    // below are picked by these indexes.
    ASSERT_EQ(source.asked.size(), 3);

    source.asked[2]->gate->open();
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->assignments().contains(newer); }));
    source.asked[1]->gate->open();
    settle();
    // An ignored answer leaves no sign to wait for, so the event loop gets a little time in which
    // a wrong overwrite would show.
    QTest::qWait(20);
    EXPECT_FALSE(screen->assignments().contains(older));
    EXPECT_EQ(screen->rows().size(), 1);

    // A failed range read keeps the assignments and says so.
    source.rotaError = std::make_exception_ptr(std::runtime_error("timed out"));
    // The new range still covers 20 April. The hold is still on, so this read too needs its gate
    // opened before it can fail.
    screen->setEndDate(QDate(2026, 4, 29));
    source.asked.last()->gate->open();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !bar().isEmpty(); }));
    EXPECT_EQ(bar(), u"Could not load the rota for that range \u2014 Something went wrong. Please try again."_s);
    EXPECT_TRUE(screen->assignments().contains(newer));
}

} // namespace TAVRIN_UNIT
} // namespace
