// The candidate picker as a standalone dialog over plain inputs: blocked staff last whatever their score,
// only an adjustment-only block can be overridden (a second block of any other rule keeps the entry shut),
// an abandoned override leaves the picker open, the action rows a slot offers, and the projected hours.
#include "app/models/worker_checks/adjustment_models.h"
#include "app/services/core/rota/weekly_hours.h"
#include "app/ui/screens/rota/candidate_picker_dialog.h"
#include "app/ui/screens/rota/candidate_picker_entries.h"
#include "tests/ui/rota/rota_actions_fixture.h"
#include "tests/support/wait_until.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using namespace rotaactions;

// Builds an agreed adjustment that keeps one staff member off one shift pattern. The adjustment id
// is derived from the constraint id, so k1 gives adj-k1; fields not set here keep their defaults.
AdjustmentConstraint avoidPattern(const QString &id, const QString &staffId, const QString &patternId)
{
    AdjustmentConstraint::Fields f;
    f.id = id;
    f.staffId = staffId;
    f.adjustmentId = u"adj-"_s + id;
    f.constraintType = AdjustmentConstraintType::excludedShiftPatterns.toString();
    f.shiftPatternIds = QStringList{patternId};
    return AdjustmentConstraint(f);
}

// One slot and four candidates, shared by the entry tests and the dialog tests. Cy is the only one
// with nothing against them. Changing a shift, constraint or staff position here changes what
// several tests expect.
CandidatePickerInputs pickerInputs()
{
    CandidatePickerInputs in;
    in.slotId = slotOn(monday, u"long"_s);
    ServiceUserModel::Fields client;
    client.id = u"c1"_s;
    client.name = u"Elm House"_s;
    // Makes Lee the client's team leader, the reason for the top score that the ordering test
    // relies on.
    client.teamLeaderId = u"lead"_s;
    in.client = ServiceUserModel(client);
    in.shiftPatterns = {shiftPattern(u"long"_s, u"Long"_s, u"08:00"_s, u"20:00"_s),
                        shiftPattern(u"night"_s, u"Night"_s, u"22:00"_s, u"07:00"_s)};
    in.weekStart = monday;
    in.workerWord = u"Carer"_s;
    // The team leader scores highest but has an agreed adjustment against the pattern, and nothing else; Bob
    // has one too and is booked on another client's shift at the same time; Ann has too little rest after
    // the night before.
    in.staff = {worker(u"ann"_s, u"Ann"_s), worker(u"lead"_s, u"Lee"_s), worker(u"bob"_s, u"Bob"_s),
                worker(u"cy"_s, u"Cy"_s)};
    // Index 0 is Ann. The night shift ends at 07:00 on Monday and the long one starts at 08:00,
    // which leaves one hour of rest.
    in.contextAssignments.insert(slotOn(monday.addDays(-1), u"night"_s, u"c2"_s), in.staff[0]);
    in.adjustmentConstraints = {avoidPattern(u"k1"_s, u"lead"_s, u"long"_s),
                                avoidPattern(u"k2"_s, u"bob"_s, u"long"_s)};
    // Index 2 is Bob, who is put on the same 08:00 to 20:00 hours for client c2. This is the
    // second block, which lifting the adjustment does not remove.
    in.assignments.insert(slotOn(monday, u"long"_s, u"c2"_s), in.staff[2]);
    return in;
}

// Returns a reference into the list, so the list must outlive it; do not pass a temporary. An
// unknown id throws, which fails the test instead of handing back a wrong entry.
const CandidateEntry &entryOf(const QList<CandidateEntry> &entries, const QString &id)
{
    for (const CandidateEntry &e : entries)
        if (e.emp.id() == id)
            return e;
    throw std::logic_error("no such entry");
}

TEST(CandidatePickerEntries, BlockedComeLastAndOnlyAnAdjustmentOnlyBlockCanBeOverridden)
{
    const CandidatePickerInputs in = pickerInputs();
    const QList<CandidateEntry> entries = buildCandidatePickerEntries(in);
    // Blocked staff stay in the list, so all four must come back.
    ASSERT_EQ(entries.size(), 4);
    // Cy comes first although Lee scores higher, because being blocked outweighs the score.
    EXPECT_EQ(entries[0].emp.id(), u"cy"_s);
    EXPECT_FALSE(entries[0].isBlocked());
    // Checks only that the other three are blocked; their order among themselves is left open.
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(entries[i].isBlocked()) << entries[i].emp.id().toStdString();

    const struct
    {
        QString id;
        bool adjustmentBlocks;
        bool overridable;
    } cases[] = {
        {u"lead"_s, true, true}, // the agreed adjustment is all that blocks
        {u"bob"_s, true, false}, // also double booked: lifting the adjustment still leaves a block
        {u"ann"_s, false, false} // a rest block: no adjustment to override
    };
    for (const auto &c : cases) {
        // An entry can carry an adjustment block and still not be overridable, so the two are
        // checked separately: Bob has the first without the second.
        const CandidateEntry &e = entryOf(entries, c.id);
        EXPECT_EQ(!e.adjustmentBlocks.isEmpty(), c.adjustmentBlocks) << c.id.toStdString();
        EXPECT_EQ(e.overridable, c.overridable) << c.id.toStdString();
    }
    EXPECT_TRUE(entryOf(entries, u"ann"_s).validation.message.startsWith(u"Rest Block: "_s));
}

// Each long shift is 12 hours. Ann holds one in each of three weeks: the Sunday before, this
// Monday and the Monday after. The slot's own date picks the week, so each case finds one held
// shift and adds 12 for the slot, unless the slot is that very shift.
TEST(CandidatePickerEntries, ProjectedHoursCountTheSlotsWeekAndAHeldSlotOnce)
{
    const QList<ShiftPattern> patterns{shiftPattern(u"long"_s, u"Long"_s, u"08:00"_s, u"20:00"_s)};
    const EmployeeModel ann = worker(u"ann"_s, u"Ann"_s);
    RotaAssignments rota;
    rota.insert(slotOn(monday, u"long"_s), ann);
    rota.insert(slotOn(monday.addDays(7), u"long"_s), ann); // the next week
    RotaAssignments context;
    context.insert(slotOn(monday.addDays(-1), u"long"_s), ann); // the week before
    const struct
    {
        // The undated id falls in week 0 but differs from the id of the slot Ann holds there, so
        // it counts as a new shift: 12 + 12 = 24.
        QString slot;
        double hours;
    } cases[] = {
        {slotOn(monday, u"long"_s), 12},             // held already: counted once
        {slotOn(monday.addDays(1), u"long"_s), 24},  // this week's one plus the new one
        {slotOn(monday.addDays(8), u"long"_s), 24},  // the next week: its own shift plus this
        {slotOn(monday.addDays(-2), u"long"_s), 24}, // the week before, from the context
        {u"c1_Mon_long"_s, 24},                      // no date: week 0
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(projectedWeekHours({}, context, ann, rota, patterns, c.slot, monday), c.hours)
            << c.slot.toStdString();
}

// Shows the picker with host as its parent. The candidates come from pickerInputs() whatever slot
// is passed, so tests vary the slot only to change the header and the action rows.
class CandidatePickerTest : public RotaActionsScreenTest
{
protected:
    // Returns at once, since QDialog::open() does not block. Closing the dialog deletes it, so a
    // caller that has to know whether it is still there must hold a QPointer. Without a second
    // argument the override callback is empty.
    CandidatePickerDialog *open(CandidatePickerSlot slot, CandidatePickerDialog::OverrideAdjustment over = {})
    {
        auto *dialog = new CandidatePickerDialog(std::move(slot), buildCandidatePickerEntries(pickerInputs()),
                                                 std::move(over), host.get());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
        return dialog;
    }
    // The index in entries() serves both as the model row and as the argument of choose(). Gives
    // -1 for an unknown id.
    static int rowOf(CandidatePickerDialog *dialog, const QString &id)
    {
        for (int i = 0; i < dialog->entries().size(); ++i)
            if (dialog->entries()[i].emp.id() == id)
                return i;
        return -1;
    }
    // No current staff member means an empty slot. periods sets the working periods and the
    // sleep-in flag together, and noPublishedShift keeps its default, so tests that need it set it
    // afterwards.
    static CandidatePickerSlot slotWith(std::optional<EmployeeModel> current, bool draft, bool periods = false)
    {
        CandidatePickerSlot s;
        s.label = u"Elm House \u00B7 Mon 8 Jun \u00B7 Long"_s;
        s.current = std::move(current);
        s.draftMode = draft;
        s.hasWorkingPeriods = periods;
        s.sleepIn = periods;
        return s;
    }
};

TEST_F(CandidatePickerTest, AnOverrideThatIsAbandonedLeavesThePickerOpenAndOneThatIsRecordedAssigns)
{
    // One answer is used up per question: the first override is abandoned, the second recorded.
    // These lists are captured by reference and must outlive the dialog's use of the callback.
    QList<bool> answers{false, true};
    QStringList asked;
    // Turns null if the dialog is deleted, which is how the check after the first override can
    // tell that the picker stayed open.
    QPointer<CandidatePickerDialog> dialog =
        open(slotWith(std::nullopt, false), [&](CandidateEntry entry) -> QCoro::Task<bool> {
            asked << entry.emp.id();
            const bool answer = answers.takeFirst();
            co_return answer;
        });
    EXPECT_EQ(dialog->windowTitle(), u"Assign \u2014 Elm House \u00B7 Mon 8 Jun \u00B7 Long"_s);
    QStringList assigned;
    QObject::connect(dialog.data(), &CandidatePickerDialog::assignChosen, host.get(),
                     [&](const EmployeeModel &staff) { assigned << staff.id(); });
    QAbstractItemModel *model = dialog->candidates()->model();
    // Ann and Bob cannot be selected, while Lee's row stays enabled despite being blocked, since
    // choosing it is the way to the override.
    EXPECT_FALSE(model->flags(model->index(rowOf(dialog, u"ann"_s), 0)) & Qt::ItemIsEnabled);
    EXPECT_FALSE(model->flags(model->index(rowOf(dialog, u"bob"_s), 0)) & Qt::ItemIsEnabled);
    EXPECT_TRUE(model->flags(model->index(rowOf(dialog, u"lead"_s), 0)) & Qt::ItemIsEnabled);
    dialog->choose(rowOf(dialog, u"ann"_s));  // cannot be chosen
    dialog->choose(rowOf(dialog, u"lead"_s)); // override abandoned
    // The checks below are about something that must not happen, so there is no condition to wait
    // for; pending work gets its chance to run first.
    settle();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(assigned.isEmpty());
    dialog->choose(rowOf(dialog, u"lead"_s)); // override recorded
    // The assignment follows only after the callback's task has finished, so it is waited for.
    ASSERT_TRUE(testsupport::waitUntil([&] { return assigned.size() == 1; }));
    EXPECT_EQ(assigned, QStringList{u"lead"_s});
    // Lee was asked about twice and Ann not at all: a block that cannot be overridden does not
    // reach the callback.
    EXPECT_EQ(asked, (QStringList{u"lead"_s, u"lead"_s}));
}

// Each case lists action rows that must exist and rows that must not; a key in neither list is not
// checked. An empty slot has nobody to cancel or remove, and a draft swaps the cancel row for a
// disabled one.
TEST_F(CandidatePickerTest, ActionRowsFollowTheSlotAndTheMode)
{
    const struct
    {
        const char *what;
        CandidatePickerSlot slot;
        QStringList present;
        QStringList absent;
    } cases[] = {
        {"empty slot",
         slotWith(std::nullopt, false),
         {u"shift-type-override-action"_s, u"offer-shift-action"_s, u"open-shift-offers-action"_s},
         {u"awake-periods-action"_s, u"cancel-shift-action"_s, u"cancel-shift-disabled"_s, u"remove-staff-action"_s}},
        {"live, assigned sleep-in",
         slotWith(worker(u"cy"_s, u"Cy"_s), false, true),
         {u"awake-periods-action"_s, u"cancel-shift-action"_s, u"remove-staff-action"_s},
         {u"cancel-shift-disabled"_s}},
        {"draft, assigned",
         slotWith(worker(u"cy"_s, u"Cy"_s), true),
         {u"cancel-shift-disabled"_s, u"remove-staff-action"_s},
         {u"cancel-shift-action"_s, u"awake-periods-action"_s}},
    };
    for (const auto &c : cases) {
        CandidatePickerDialog *dialog = open(c.slot);
        for (const QString &key : c.present)
            EXPECT_NE(dialog->actionRow(key), nullptr) << c.what << " " << key.toStdString();
        for (const QString &key : c.absent)
            EXPECT_EQ(dialog->actionRow(key), nullptr) << c.what << " " << key.toStdString();
        // Found only in the draft case; being there is not enough, it must also refuse clicks.
        if (QPushButton *disabled = dialog->actionRow(u"cancel-shift-disabled"_s)) {
            EXPECT_FALSE(disabled->isEnabled());
        }
        // Deleted directly, so no dialog is left over host when the next case opens its own.
        delete dialog;
    }

    // Live, with no published shift behind the slot: the offer row says why and cannot be chosen.
    const struct
    {
        const char *what;
        std::optional<EmployeeModel> current;
        // Together with current this picks the subtitle: false gives the normal text, true with
        // nobody assigned asks to fill the slot and save, and true with someone assigned asks just
        // to save.
        bool noPublishedShift;
        QString subtitle;
    } offerCases[] = {
        {"published", std::nullopt, false,
         u"Broadcast or target this shift to other staff via the scheduling service."_s},
        {"open, nothing published", std::nullopt, true,
         u"No shift is published for this position, so there is nothing to offer. Fill it and save the rota first."_s},
        {"held on screen, not saved", worker(u"cy"_s, u"Cy"_s), true,
         u"This shift isn't on the published rota yet, so it can't be offered to other staff. Save the rota to "
         u"publish it first."_s},
    };
    for (const auto &c : offerCases) {
        CandidatePickerSlot slot = slotWith(c.current, false);
        slot.noPublishedShift = c.noPublishedShift;
        CandidatePickerDialog *offerDialog = open(slot);
        QPushButton *row = offerDialog->actionRow(u"offer-shift-action"_s);
        // The row must exist in all three cases; only its enabled state and its subtitle change.
        ASSERT_NE(row, nullptr) << c.what;
        EXPECT_EQ(row->isEnabled(), !c.noPublishedShift) << c.what;
        // The subtitle sits in a label inside the button, so the child labels are read. contains()
        // on the list matches a whole label text, not a part of one.
        QStringList shown;
        for (const QLabel *label : row->findChildren<QLabel *>())
            shown << label->text();
        EXPECT_TRUE(shown.contains(c.subtitle)) << c.what;
        delete offerDialog;
    }

    CandidatePickerDialog *dialog = open(slotWith(worker(u"cy"_s, u"Cy"_s), false));
    // The spy is attached before the click, so that click is the one signal it should record.
    QSignalSpy actions(dialog, &CandidatePickerDialog::actionChosen);
    QTest::mouseClick(dialog->actionRow(u"cancel-shift-action"_s), Qt::LeftButton);
    // Must hold before the first record is indexed below.
    ASSERT_EQ(actions.count(), 1);
    EXPECT_EQ(actions[0][0].value<CandidatePickerDialog::Action>(), CandidatePickerDialog::Action::cancelShift);
}

} // namespace TAVRIN_UNIT
} // namespace
