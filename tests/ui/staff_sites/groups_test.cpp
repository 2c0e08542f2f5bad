// The groups screen over a scripted source: member counts, removing the first occurrence, what the
// membership batch carries, ids without a staff member, a failed batch, the member dialog with the
// staff list picker, and printing.
#include "app/ui/screens/staff_sites/group_members_manager.h"
#include "app/ui/screens/staff_sites/groups_screen.h"
#include "app/ui/widgets/tile_row_delegate.h"
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/staff_list_widget.h"
#include "tests/support/qt_printers.h"
#include "tests/ui/staff_sites/fake_teams_source.h"
#include "tests/support/wait_until.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using namespace teamstest;

class GroupsTest : public TeamsScreenTest
{
protected:
    // The screen gets the fixture's source by pointer, so a test can change answers and errors
    // after the screen is open.
    GroupsScreen *open() { return show(new GroupsScreen(host.get(), &source)); }
};

TEST(GroupMembers, WritesCarryOnlyTheTouchedStaffWithoutTheFirstOccurrenceOfTheClient)
{
    const QList<EmployeeModel> staff = {
        staffMember(u"s1"_s, u"Amara"_s, u"Carer"_s, {u"General"_s}),
        staffMember(u"s2"_s, u"Ben"_s, u"Carer"_s, {u"c1"_s, u"Night Shift"_s, u"c1"_s}),
        staffMember(u"s3"_s, u"Cara"_s, u"Carer"_s, {u"c1"_s})};
    // Only the first match goes: s1, s2, s1 without s1 leaves s2, s1, so a client listed twice
    // needs two removals.
    EXPECT_EQ(groupmembers::withoutFirst({u"s1"_s, u"s2"_s, u"s1"_s}, u"s1"_s), (QStringList{u"s2"_s, u"s1"_s}));
    // s3 added (its groups hold the client: the first occurrence goes), s2 removed, s1 added with
    // category names only (not written), "ghost" added without a staff member (skipped).
    const QList<GroupMemberGroups> writes =
        groupmembers::memberWrites(u"c1"_s, {u"s2"_s}, {u"s3"_s, u"s1"_s, u"ghost"_s, u"s3"_s}, staff);
    // Four ids are passed as added and one as removed, yet two writes result: the repeated s3
    // counts once, s1 has no matching group, and ghost has no record to write. The s3 write comes
    // ahead of the s2 write.
    ASSERT_EQ(writes.size(), 2);
    EXPECT_EQ(writes[0].staffId, u"s3"_s);
    EXPECT_EQ(writes[0].assignedGroups, QStringList());
    EXPECT_EQ(writes[1].staffId, u"s2"_s);
    // Ben's groups start as c1, Night Shift, c1. The first c1 goes, and the second stays in its
    // place after the category name.
    EXPECT_EQ(writes[1].assignedGroups, (QStringList{u"Night Shift"_s, u"c1"_s}));
}

TEST_F(GroupsTest, ListCountsMembersAndTheManagerRemovesTheFirstOccurrence)
{
    GroupsScreen *screen = open();
    // The fake holds its live lists back, so the screen stays in this state until deliverClients
    // runs.
    EXPECT_EQ(screen->screenLoad()->state(), ScreenLoad::State::loading);
    source.directory->deliverClients(
        {client(u"c1"_s, u"Margaret Ellis"_s, std::nullopt, {u"s1"_s, u"ghost"_s, u"s2"_s, u"s1"_s}),
         client(u"c2"_s, u"Tom Price"_s)});
    QAbstractItemModel *model = screen->list()->model();
    // The subtitle counts raw ids: s1, ghost, s2, s1 makes 4, with the duplicate and the unknown
    // id included. The manager's table below shows only 2 rows for the same client.
    EXPECT_EQ(model->index(0, 0).data(TileRoles::subtitle).toString(), u"4 Members"_s);
    EXPECT_EQ(model->index(1, 0).data(TileRoles::subtitle).toString(), u"0 Members"_s);

    screen->openClient(source.directory->clients[1]);
    ASSERT_NE(screen->manager(), nullptr);
    EXPECT_EQ(screen->manager()->message()->text(), u"No staff assigned to this group yet."_s);

    screen->openClient(source.directory->clients[0]);
    GroupMembersManager *manager = screen->manager();
    EXPECT_EQ(manager->findChild<QLabel *>(u"groupMembersHeading"_s)->text(), u"Margaret Ellis Group Members"_s);
    // Delivered with s2 ahead of s1, the reverse of their first appearance in the member ids, so
    // the row check can tell which order the table follows.
    source.directory->deliverStaff({staffMember(u"s2"_s, u"Ben Hughes"_s), staffMember(u"s1"_s, u"Amara Okafor"_s)});
    ASSERT_EQ(manager->model()->rowCount(), 2); // in the staff list's order; the unknown id is not shown
    EXPECT_EQ(manager->model()->at(0).id(), u"s2"_s);

    manager->updateGroupMembers(groupmembers::withoutFirst(manager->client().assignedStaffIds(), u"s1"_s));
    // The write is done by a coroutine, so the test waits for it to arrive before reading the
    // first entry.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !source.groupWrites.isEmpty(); }));
    EXPECT_EQ(source.groupWrites[0].clientId, u"c1"_s);
    EXPECT_EQ(source.groupWrites[0].ids, (QStringList{u"ghost"_s, u"s2"_s, u"s1"_s})); // orphan id kept
    EXPECT_TRUE(source.groupWrites[0].members.isEmpty());                              // s1 is still a member
    // The batch being recorded does not mean the manager has finished. The selected client is read
    // only after the update flag drops, when the new ids have been applied.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !manager->isUpdating(); }));
    EXPECT_EQ(screen->selectedClient()->assignedStaffIds(), (QStringList{u"ghost"_s, u"s2"_s, u"s1"_s}));

    // A member list whose ids match nobody.
    source.directory->deliverStaff({});
    EXPECT_EQ(manager->message()->text(), u"No members found (IDs might be invalid)"_s);
    // A failed staff list has its own message, distinct from the one for ids that match nobody,
    // although the table has no member to show in either case.
    source.directory->failStaff(u"UNAVAILABLE"_s);
    EXPECT_EQ(manager->message()->text(), u"Group members could not be loaded. Reopen this screen to try again."_s);
}

TEST_F(GroupsTest, AFailedBatchChangesNothingAndSaysSo)
{
    GroupsScreen *screen = open();
    source.directory->deliverClients({client(u"c1"_s, u"Margaret Ellis"_s, std::nullopt, {u"s1"_s})});
    screen->openClient(source.directory->clients[0]);
    source.directory->deliverStaff({staffMember(u"s1"_s, u"Amara Okafor"_s)});
    source.groupWriteError = std::make_exception_ptr(std::runtime_error("ABORTED"));
    // An empty list would remove s1, the only member, so a change applied in spite of the failure
    // would show up in both checks below.
    screen->manager()->updateGroupMembers({});
    // The message marks the end of the failed attempt; checking the members any earlier could pass
    // before the failure had been handled.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !bar().isEmpty(); }));
    EXPECT_EQ(bar(), u"Error updating group. Please try again."_s);
    EXPECT_EQ(screen->manager()->client().assignedStaffIds(), QStringList{u"s1"_s});
    EXPECT_EQ(screen->manager()->model()->rowCount(), 1);
}

TEST_F(GroupsTest, TheMemberDialogPicksStaffAndSaveChangesWritesEvenWithoutAChange)
{
    GroupsScreen *screen = open();
    source.directory->deliverClients({client(u"c1"_s, u"Margaret Ellis"_s, std::nullopt, {u"s1"_s, u"ghost"_s})});
    source.directory->deliverStaff({staffMember(u"s1"_s, u"Amara Okafor"_s), staffMember(u"s2"_s, u"Ben Hughes"_s)});
    screen->openClient(source.directory->clients[0]);
    GroupMembersManager *manager = screen->manager();

    QTest::mouseClick(manager->manageButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return manager->memberDialog() != nullptr; }));
    QDialog *dialog = manager->memberDialog();
    EXPECT_EQ(dialog->findChild<QLabel *>(u"groupMemberDialogTitle"_s)->text(), u"Manage Margaret Ellis Group"_s);
    auto *picker = dialog->findChild<StaffListWidget *>();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->selectionMode());
    // The ghost id is preselected although no staff row can show it. This is what lets a save keep
    // it instead of silently dropping it from the group.
    EXPECT_EQ(picker->selectedIds(), (QStringList{u"s1"_s, u"ghost"_s}));
    // The picker subscribes after the first delivery and its list is held back as well, so the
    // same staff are delivered again.
    source.directory->deliverStaff(source.directory->employees); // the picker's own live list
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"groupMemberSave"_s), Qt::LeftButton);
    // Nothing was changed in the dialog, yet one batch is expected, carrying the same two ids in
    // the same order.
    ASSERT_TRUE(testsupport::waitUntil([&] { return source.groupWrites.size() == 1; }));
    EXPECT_EQ(source.groupWrites[0].ids, (QStringList{u"s1"_s, u"ghost"_s}));
    EXPECT_TRUE(bar().isEmpty());
}

TEST_F(GroupsTest, PrintingWaitsForTheListAndNamesUnknownStaff)
{
    GroupsScreen *screen = open();
    screen->printGroups();
    // Checked without waiting: the refusal is shown during the printGroups call itself, and no
    // report is started.
    EXPECT_EQ(bar(), u"Cannot print - the group list has not loaded yet."_s);
    EXPECT_TRUE(source.printed.isEmpty());

    // Set on the directory without a live delivery, so the names in the report cannot depend on
    // the live staff list having arrived. The empty role is there to test the dash.
    source.directory->employees = {staffMember(u"s1"_s, u"Amara Okafor"_s, u""_s)};
    source.directory->deliverClients({client(u"c1"_s, u"Margaret Ellis"_s, std::nullopt, {u"s1"_s, u"ghost"_s})});
    screen->printGroups();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !source.printed.isEmpty(); }));
    // A reference into the recorded list, valid as long as no further print is added to it.
    const PdfReportRequest &r = source.printed[0].request;
    EXPECT_EQ(r.title, u"Client Groups"_s);
    EXPECT_EQ(r.subtitle, u"1 group"_s);
    EXPECT_EQ(r.emptyMessage, u"No clients yet."_s);
    ASSERT_EQ(r.sections.size(), 1);
    EXPECT_EQ(r.sections[0].title, u"Margaret Ellis \u2014 2 members"_s);
    // Rows follow the client's member ids, not the staff list. An empty role prints as a dash, and
    // an id with no staff record still gets a row, so the rows agree with the 2 in the heading.
    EXPECT_EQ(r.sections[0].rows,
              (QList<QStringList>{{u"Amara Okafor"_s, u"-"_s}, {u"Unknown staff member"_s, u"-"_s}}));
    // Only the prefix is checked, so the test does not depend on how the rest of the name is
    // built.
    EXPECT_TRUE(source.printed[0].fileName.startsWith(u"Groups_"_s));
}

} // namespace TAVRIN_UNIT
} // namespace
