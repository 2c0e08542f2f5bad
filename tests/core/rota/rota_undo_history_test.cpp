// The planner's undo history kept as changes: against a plain history of whole copies on random edit
// sequences (loose edits between undo and redo included), and fifty steps on the four-week grid undone back
// to the rota they started from while keeping only what they changed.
#include "app/services/core/rota/rota_load_logic.h"
#include "app/services/core/rota/rota_undo_history.h"
#include "app/services/core/rota/slot_id.h"
#include "bench/support/scheduler_instances.h"
#include "tests/core/rota/rota_test_support.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

/// The assignments as the planner tells them apart: slot to "-" (left empty) or the staff id.
QMap<QString, QString> undoHolders(const RotaAssignments &a)
{
    QMap<QString, QString> out;
    for (auto it = a.cbegin(); it != a.cend(); ++it)
        out.insert(it.key(), *it ? (*it)->id() : u"-"_s);
    return out;
}

/// Undo as whole copies, the plain statement the change-keeping history must match.
struct CopyingUndo
{
    QList<RotaAssignments> undo, redo;
    void push(const RotaAssignments &current)
    {
        undo.append(current);
        while (undo.size() > RotaUndoHistory::maxDepth)
            undo.removeFirst();
        redo.clear();
    }
    bool stepBack(RotaAssignments &current)
    {
        if (undo.isEmpty())
            return false;
        redo.append(current);
        current = undo.takeLast();
        return true;
    }
    bool stepForward(RotaAssignments &current)
    {
        if (redo.isEmpty())
            return false;
        undo.append(current);
        current = redo.takeLast();
        return true;
    }
};

/// One slot changed the way the planner changes it: told to the history first. `staff` none with `remove`
/// takes the entry out; none without it leaves the slot explicitly empty.
void undoSet(RotaUndoHistory &h, RotaAssignments &a, const QString &slot, const std::optional<EmployeeModel> &staff,
             bool remove = false)
{
    h.record(slot, RotaUndoHistory::valueOf(a, slot));
    if (remove)
        a.remove(slot);
    else
        a.insert(slot, staff);
}

TEST(RotaUndoHistoryChanges, MatchesWholeCopiesOnRandomEditSequences)
{
    const QList<EmployeeModel> staff{rotaTestWorker(u"w1"_s), rotaTestWorker(u"w2"_s), rotaTestWorker(u"w3"_s)};
    QStringList slots;
    for (int d = 0; d < 4; ++d)
        for (const QString &p : {u"am"_s, u"pm"_s})
            slots << rotaTestSlot(QDate(2025, 3, 3).addDays(d), p);
    for (const quint32 seed : {1u, 2u, 3u, 20250303u}) {
        SCOPED_TRACE(seed);
        QRandomGenerator random(seed);
        RotaUndoHistory h;
        CopyingUndo plain;
        RotaAssignments a, b; // a: kept by the history of changes; b: by the copies
        const auto change = [&](bool remove) {
            const QString slot = slots[random.bounded(int(slots.size()))];
            std::optional<EmployeeModel> who;
            if (random.bounded(4) != 0)
                who = staff[random.bounded(int(staff.size()))];
            undoSet(h, a, slot, who, remove);
            if (remove)
                b.remove(slot);
            else
                b.insert(slot, who);
        };
        for (int op = 0; op < 1500; ++op) {
            const int kind = random.bounded(100);
            if (kind < 35) { // a step of one to three changes
                h.beginStep();
                plain.push(b);
                for (int n = 1 + random.bounded(3); n > 0; --n)
                    change(random.bounded(6) == 0);
            } else if (kind < 45) { // a change outside any step (after undo or redo, or before the first step)
                change(random.bounded(6) == 0);
            } else if (kind < 50) { // a whole replacement inside a step
                h.beginStep();
                plain.push(b);
                RotaAssignments next = a;
                for (int n = 0; n < 4; ++n) {
                    const QString slot = slots[random.bounded(int(slots.size()))];
                    if (random.bounded(3) == 0)
                        next.remove(slot);
                    else
                        next.insert(slot, staff[random.bounded(int(staff.size()))]);
                }
                h.recordReplacement(a, next);
                a = next;
                b = next;
            } else if (kind < 75) {
                const bool done = h.undoInPlace(a).has_value();
                ASSERT_EQ(done, plain.stepBack(b)) << op;
            } else if (kind < 99) {
                const bool done = h.redoInPlace(a).has_value();
                ASSERT_EQ(done, plain.stepForward(b)) << op;
            } else {
                h.clear();
                plain = {};
            }
            ASSERT_EQ(undoHolders(a), undoHolders(b)) << op;
            ASSERT_EQ(h.undoDepth(), plain.undo.size()) << op;
            ASSERT_EQ(h.redoDepth(), plain.redo.size()) << op;
        }
    }
}

TEST(RotaUndoHistoryChanges, UndoAndRedoNameTheSlotsTheyChanged)
{
    RotaUndoHistory h;
    RotaAssignments a;
    a.insert(u"c1_2025-03-03_am"_s, rotaTestWorker(u"w1"_s));
    h.beginStep();
    undoSet(h, a, u"c1_2025-03-03_am"_s, rotaTestWorker(u"w2"_s));
    undoSet(h, a, u"c1_2025-03-04_am"_s, std::nullopt); // a new entry, left empty
    undoSet(h, a, u"c1_2025-03-03_am"_s, rotaTestWorker(u"w3"_s));
    const std::optional<QStringList> undone = h.undoInPlace(a);
    ASSERT_TRUE(undone);
    EXPECT_EQ(*undone, (QStringList{u"c1_2025-03-03_am"_s, u"c1_2025-03-04_am"_s}));
    EXPECT_EQ(undoHolders(a), (QMap<QString, QString>{{u"c1_2025-03-03_am"_s, u"w1"_s}})); // the entry is gone again
    ASSERT_TRUE(h.redoInPlace(a));
    EXPECT_EQ(undoHolders(a),
              (QMap<QString, QString>{{u"c1_2025-03-03_am"_s, u"w3"_s}, {u"c1_2025-03-04_am"_s, u"-"_s}}));
    EXPECT_FALSE(h.redoInPlace(a));
}

/// How many slots differ between two holder maps (entries on one side only included).
qsizetype undoDifference(const QMap<QString, QString> &x, const QMap<QString, QString> &y)
{
    qsizetype n = 0;
    for (auto it = x.cbegin(); it != x.cend(); ++it)
        n += y.value(it.key(), u"none"_s) != *it;
    for (auto it = y.cbegin(); it != y.cend(); ++it)
        n += !x.contains(it.key());
    return n;
}

TEST(RotaUndoHistoryChanges, FiftyStepsOnTheFourWeekGridGoBackToWhereTheyStarted)
{
    const AutoScheduler::Inputs in = makeSchedulerInstance(schedulerFourWeekGrid());
    QList<QDate> days;
    for (int d = 0; d < 28; ++d)
        days << in.weekStart.addDays(d);
    const QStringList slotIds = AutoScheduler::buildAllSlotIds(in.clients, in.shiftPatterns, days);
    ASSERT_GE(slotIds.size(), 5000);
    RotaAssignments a = in.assignments;
    const QMap<QString, QString> startHolders = undoHolders(a);
    const QStringList startKeys = a.keys();
    RotaUndoHistory h;
    QRandomGenerator random(7);
    qsizetype changedSlots = 0;
    for (int step = 0; step < RotaUndoHistory::maxDepth; ++step) {
        const QMap<QString, QString> before = undoHolders(a);
        h.beginStep();
        if (step % 20 == 5) { // a bulk clear of one client's four weeks
            RotaAssignments next = a;
            const QString prefix = in.clients[step].id() + u'_';
            for (auto it = next.begin(); it != next.end(); ++it)
                if (it.key().startsWith(prefix))
                    *it = std::nullopt;
            h.recordReplacement(a, next);
            a = next;
        } else if (step % 20 == 15) { // every assignment copied a week on (new entries among them)
            RotaAssignments next = a;
            for (auto it = a.cbegin(); it != a.cend(); ++it)
                if (const auto moved = RotaLoadLogic::shiftSlotKeyByDays(it.key()); moved && *it)
                    next.insert(*moved, *it);
            h.recordReplacement(a, next);
            a = next;
        } else { // a drop, now and then onto a slot the rota has no entry for
            const QString slot = random.bounded(8) == 0
                                     ? RotaSlotId::build(in.clients[step].id(), days[step % 28], u"Early"_s, 3)
                                     : slotIds[random.bounded(int(slotIds.size()))];
            undoSet(h, a, slot, in.staff[random.bounded(int(in.staff.size()))]);
        }
        changedSlots += undoDifference(before, undoHolders(a));
    }
    const QMap<QString, QString> endHolders = undoHolders(a);
    ASSERT_NE(endHolders, startHolders);
    // What the history keeps follows the slots the fifty steps changed, not fifty copies of the rota.
    EXPECT_LE(h.keptSlots(), changedSlots);

    for (int i = 0; i < RotaUndoHistory::maxDepth; ++i)
        ASSERT_TRUE(h.undoInPlace(a));
    EXPECT_FALSE(h.undoInPlace(a));
    EXPECT_EQ(a.keys(), startKeys);
    EXPECT_EQ(undoHolders(a), startHolders);

    for (int i = 0; i < RotaUndoHistory::maxDepth; ++i)
        ASSERT_TRUE(h.redoInPlace(a));
    EXPECT_FALSE(h.redoInPlace(a));
    EXPECT_EQ(undoHolders(a), endHolders);
    EXPECT_LE(h.keptSlots(), changedSlots);
}

} // namespace TAVRIN_UNIT
} // namespace
