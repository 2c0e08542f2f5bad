// The team leaders screen over a scripted source: what a drop-down choice writes and pushes, the hint of a
// removed leader, the warning when the server keeps the old value, the general flag, printing before the
// tab loaded, and the print action following the tab in the shell's app bar.
#include "app/ui/widgets/screen_size.h"
#include "app/ui/screens/staff_sites/team_leader_tabs.h"
#include "app/ui/screens/staff_sites/team_leaders_screen.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "app/ui/widgets/busy_action.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_load.h"
#include "tests/support/qt_printers.h"
#include "tests/ui/staff_sites/fake_teams_source.h"
#include "tests/support/wait_until.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using namespace teamstest;

// Nothing reaches the screen until a test makes the scripted directory deliver or fail, so a test
// can look at the time before loading, between the two lists and after them.
class TeamLeadersTest : public TeamsScreenTest
{
protected:
    TeamLeadersScreen *open() { return show(new TeamLeadersScreen(host.get(), &source)); }

    // The three clients cover three cases: c1 has a leader on the staff, c2 names the id "gone"
    // that no staff record has, and c3 has no leader. Tests pick them by position, clients[2] for
    // Rita, so keep the order.
    void deliverBoth()
    {
        source.directory->deliverStaff({staffMember(u"s1"_s, u"Amara Okafor"_s, u"Senior Carer"_s),
                                        staffMember(u"s2"_s, u"Ben Hughes"_s, u"Carer"_s, {}, true)});
        source.directory->deliverClients({client(u"c1"_s, u"Margaret Ellis"_s, u"s1"_s),
                                          client(u"c2"_s, u"Tom Price"_s, u"gone"_s), client(u"c3"_s, u"Rita Shah"_s)});
    }

    // Reads the text from the model's combo role, so it needs no painting and no click on the row.
    static QString comboText(TeamLeadersScreen *screen, int row)
    {
        return screen->assignmentsTab()->model()->index(row, 0).data(TileRoles::combo).toString();
    }
};

TEST_F(TeamLeadersTest, DropDownsShowTheLeaderOrTheHint)
{
    TeamLeadersScreen *screen = open();
    EXPECT_EQ(screen->assignmentsTab()->screenLoad()->state(), ScreenLoad::State::loading);
    deliverBoth();
    EXPECT_EQ(comboText(screen, 0), u"Amara Okafor"_s);
    EXPECT_EQ(comboText(screen, 1), u"Select Team Leader"_s); // the leader was removed from the staff
    EXPECT_TRUE(screen->assignmentsTab()->model()->index(1, 0).data(TileRoles::comboHint).toBool());
    EXPECT_EQ(comboText(screen, 2), u"Select Team Leader"_s);
    StaffChoiceModel *choices = screen->assignmentsTab()->staffModel();
    // Two staff plus the leading "None" entry make three rows, which puts Ben, the second of the
    // staff, at index 2.
    ASSERT_EQ(choices->rowCount(), 3);
    EXPECT_EQ(choices->index(0).data().toString(), u"None"_s);
    EXPECT_EQ(choices->index(2).data(StaffChoiceModel::staffIdRole).toString(), u"s2"_s);

    // The leader's staff record leaves: only that card changes.
    QSignalSpy changed(screen->assignmentsTab()->model(), &QAbstractItemModel::dataChanged);
    // The choices must shrink by removing a row. A model reset would make attached views drop
    // their current index and selection.
    QSignalSpy choiceResets(choices, &QAbstractItemModel::modelReset);
    source.directory->deliverStaff({staffMember(u"s2"_s, u"Ben Hughes"_s)});
    EXPECT_EQ(comboText(screen, 0), u"Select Team Leader"_s);
    EXPECT_EQ(choices->rowCount(), 2);
    EXPECT_EQ(choiceResets.size(), 0);
    // Cards 1 and 2 showed the hint before and show it after, so a single signal is expected, and
    // its first argument, the top-left index, names row 0.
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 0);

    // An empty delivery is a finished load, so the tab leaves loading for the empty state instead
    // of waiting on.
    source.directory->deliverClients({});
    EXPECT_EQ(screen->assignmentsTab()->screenLoad()->state(), ScreenLoad::State::empty);
    EXPECT_EQ(screen->assignmentsTab()->findChild<QLabel *>(u"emptyStateTitle"_s)->text(), u"No Clients found."_s);
}

TEST_F(TeamLeadersTest, AChoiceWritesOnlyTheLeaderKeyThenPushesAndNoneSendsNull)
{
    TeamLeadersScreen *screen = open();
    deliverBoth();
    ClientAssignmentsTab *tab = screen->assignmentsTab();
    tab->chooseLeader(source.directory->clients[2], u"s2"_s);
    // The choice finishes asynchronously. The push comes after the store write, so once it is
    // recorded the write can be checked without a second wait.
    ASSERT_TRUE(testsupport::waitUntil([&] { return source.pushedLeaders.size() == 1; }));
    ASSERT_EQ(source.clientWrites.size(), 1);
    EXPECT_EQ(source.clientWrites[0].id, u"c3"_s);
    // The whole map is compared, so writing any other client field along with the leader would
    // fail here.
    EXPECT_EQ(source.clientWrites[0].fields, (DocMap{{u"team_leader_id"_s, DocValue(u"s2"_s)}}));
    EXPECT_EQ(source.pushedLeaders[0], std::optional<QString>(u"s2"_s));

    tab->chooseLeader(source.directory->clients[0], std::nullopt); // "None"
    ASSERT_TRUE(testsupport::waitUntil([&] { return source.pushedLeaders.size() == 2; }));
    // Clearing the leader still writes the key, with a null value. Leaving the key out would keep
    // the old leader in the store.
    EXPECT_EQ(source.clientWrites[1].fields, (DocMap{{u"team_leader_id"_s, DocValue()}}));
    EXPECT_EQ(source.pushedLeaders[1], std::nullopt);
    EXPECT_TRUE(bar().isEmpty());
}

TEST_F(TeamLeadersTest, AFailedPushKeepsTheStoreChangeAndWarnsForSixSeconds)
{
    const QString warning = u"Saved in Tavrin, but the server still has the previous %1. Ostrail and notifications use "
                            "the server copy \u2014 set it again once you are back online."_s;
    TeamLeadersScreen *screen = open();
    deliverBoth();
    source.pushLeaderError = std::make_exception_ptr(std::runtime_error("Connection refused"));
    // Both kinds of push now fail with the same exception: the client's leader here and the
    // general flag further down.
    source.pushEmploymentError = source.pushLeaderError;

    screen->assignmentsTab()->chooseLeader(source.directory->clients[0], u"s2"_s);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !bar().isEmpty(); }));
    // One write means the new leader was stored and not rolled back after the failed push; a
    // rollback would show as a second write.
    EXPECT_EQ(source.clientWrites.size(), 1);
    EXPECT_EQ(bar(), warning.arg(u"team leader"_s));
    EXPECT_EQ(SnackBar::current(host.get())->kind(), SnackBar::Kind::error);

    screen->tabBar()->setCurrentIndex(1);
    screen->generalTab()->setGeneralTeamLeader(source.directory->employees[0], true);
    // The bar still holds the first warning, so waiting for it to be non-empty would return at
    // once. The full text, ending in the plural, tells the two apart.
    ASSERT_TRUE(testsupport::waitUntil([&] { return bar() == warning.arg(u"team leaders"_s); }));
    ASSERT_EQ(source.employeeWrites.size(), 1);
    EXPECT_TRUE(source.employeeWrites[0].isGeneralTeamLeader());

    // A failed store write touches nothing else and says so.
    source.employeeWriteError = std::make_exception_ptr(std::runtime_error("PERMISSION_DENIED"));
    screen->generalTab()->setGeneralTeamLeader(source.directory->employees[0], false);
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return bar() == u"Could not update this team leader. Please try again."_s; }));
    // The count stays at the one write from before, as the refused one is not recorded.
    EXPECT_EQ(source.employeeWrites.size(), 1);
}

TEST_F(TeamLeadersTest, PrintingWaitsForTheTabAndTheToolTipFollowsTheTab)
{
    host->resize(800, 700); // medium: the title and actions go to the shell's app bar
    TeamLeadersScreen *screen = open();
    settle();
    EXPECT_EQ(controller->content().title(), std::optional<QString>(u"Team Leaders"_s));
    EXPECT_EQ(screen->printAction()->toolTip(), u"Print Client Assignments"_s);
    screen->printReport();
    EXPECT_EQ(bar(), u"Cannot print - this tab has not loaded yet."_s);
    EXPECT_TRUE(source.printed.isEmpty());

    screen->tabBar()->setCurrentIndex(1);
    settle();
    EXPECT_EQ(screen->rebuilds(), 1);
    EXPECT_EQ(screen->printAction()->toolTip(), u"Print General Team Leaders"_s);
    ASSERT_TRUE(controller->content().actions().contains(screen->printAction()));
    // QTabBar emits currentChanged for a different index alone, so the rebuild count stays at 1.
    screen->tabBar()->setCurrentIndex(1); // no change of index: nothing happens
    EXPECT_EQ(screen->rebuilds(), 1);

    // The general tab prints the staff the assignments tab handed over.
    source.directory->deliverStaff({staffMember(u"s1"_s, u"Amara Okafor"_s, u""_s, {}, true)});
    screen->printReport();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !source.printed.isEmpty(); }));
    // This refers into the recorded list, so read it before the second print below adds an entry
    // and may move the elements.
    const PdfReportRequest &general = source.printed[0].request;
    EXPECT_EQ(general.title, u"General Team Leaders"_s);
    EXPECT_EQ(general.subtitle, u"1 staff"_s);
    // An empty role prints as a dash, and the flag given as the last argument of staffMember
    // prints as Yes.
    EXPECT_EQ(general.sections[0].rows[0], (QStringList{u"Amara Okafor"_s, u"-"_s, u"Yes"_s}));
    EXPECT_TRUE(source.printed[0].fileName.startsWith(u"General_Team_Leaders_"_s));

    screen->tabBar()->setCurrentIndex(0);
    // No clients is still a loaded tab, so printing goes ahead with "0 clients" and the empty
    // message, unlike the refusal before any delivery.
    source.directory->deliverClients({});
    screen->printReport();
    ASSERT_TRUE(testsupport::waitUntil([&] { return source.printed.size() == 2; }));
    EXPECT_EQ(source.printed[1].request.title, u"Client Assignments"_s);
    EXPECT_EQ(source.printed[1].request.subtitle, u"0 clients"_s);
    EXPECT_EQ(source.printed[1].request.emptyMessage, u"No clients found."_s);
    EXPECT_TRUE(source.printed[1].fileName.startsWith(u"Team_Leader_Assignments_"_s));
}

TEST_F(TeamLeadersTest, TheDropDownSharesTheNamesLineOnlyInTheExpandedClass)
{
    TeamLeadersScreen *screen = open();
    deliverBoth();
    QListView *list = screen->assignmentsTab()->list();
    auto *delegate = qobject_cast<TileRowDelegate *>(list->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    // Computed afresh on each call, because the layout depends on the viewport width, which the
    // resize below changes.
    const auto geometry = [&] {
        QStyleOptionViewItem option;
        option.initFrom(list);
        return delegate->layout(option, list->model()->index(0, 0), list->viewport()->width());
    };
    TileRowDelegate::Geometry g = geometry();
    EXPECT_EQ(g.combo.width(), 250);
    // The drop-down starts above the title's bottom edge, so the two overlap in height and share a
    // line; in the medium class it starts below that edge.
    EXPECT_LT(g.combo.top(), g.title.bottom());
    host->resize(700, 700); // medium
    // Lets the resize take effect before the geometry is read again.
    settle();
    g = geometry();
    EXPECT_GT(g.combo.top(), g.title.bottom());
}

TEST_F(TeamLeadersTest, ListFailuresShowTheirTextsAndRetrySubscribesAgain)
{
    TeamLeadersScreen *screen = open();
    source.directory->failStaff(u"UNAVAILABLE"_s);
    EXPECT_EQ(screen->assignmentsTab()->findChild<QLabel *>(u"errorRetryMessage"_s)->text(),
              u"Could not load staff: UNAVAILABLE"_s);
    // Opening the screen has already subscribed, so the check is on the difference the click
    // makes, not on a fixed total.
    const int before = source.directory->staffSubscriptions;
    QTest::mouseClick(screen->assignmentsTab()->findChild<QPushButton *>(u"errorRetryButton"_s), Qt::LeftButton);
    EXPECT_EQ(source.directory->staffSubscriptions, before + 1);
    // Staff must arrive first, even as an empty list, so that the message checked next comes from
    // the clients' failure and not from the staff's.
    source.directory->deliverStaff({});
    source.directory->failClients(u"DEADLINE_EXCEEDED"_s);
    EXPECT_EQ(screen->assignmentsTab()->findChild<QLabel *>(u"errorRetryMessage"_s)->text(),
              u"Could not load clients: DEADLINE_EXCEEDED"_s);
}

} // namespace TAVRIN_UNIT
} // namespace
