// The rota planner's undo and redo stacks, at most 50 undo steps. A step keeps only the slots it changed,
// each with the value to put back (staff member, left empty, or no entry at all), never a copy of the rota:
// a drop costs one slot, a multi-slot action (copy last week, Auto-Fill, a regeneration) one step of the
// slots it changed.
#pragma once

#include "app/services/core/rota/worker_shift_index.h"

#include <QList>
#include <QStringList>

#include <optional>

class RotaUndoHistory
{
public:
    static constexpr int maxDepth = 50;

    /// What a slot held: none when the assignments had no entry for it; otherwise the staff member, or
    /// none for a slot explicitly left empty.
    using SlotValue = std::optional<std::optional<EmployeeModel>>;

    // --- the holder tells of each change (the planner screen) -------------------------------------------

    /// Opens a step before a change: drops the oldest step beyond 50 and empties the redo stack.
    void beginStep();
    /// Tells of one slot about to change from `before` (call it before every change of the assignments, or
    /// with the value it had). The change joins the open step; a slot changed twice keeps its first value.
    void record(const QString &slotId, const SlotValue &before);
    /// Records every slot in which `before` and `after` differ (a whole replacement of the assignments).
    void recordReplacement(const RotaAssignments &before, const RotaAssignments &after);
    /// Puts the last step back into `assignments` and keeps what it replaced for redo. Returns the slots
    /// it changed; none when there is nothing to undo.
    std::optional<QStringList> undoInPlace(RotaAssignments &assignments);
    /// Puts the last undone step back into `assignments` and keeps what it replaced for undo (not
    /// trimmed). Returns the slots it changed; none when there is nothing to redo.
    std::optional<QStringList> redoInPlace(RotaAssignments &assignments);

    // --- the holder hands over whole assignments (changes found by comparing) ---------------------------

    /// Records `current` before a change: opens a step (as beginStep).
    void push(const RotaAssignments &current);
    /// The assignments to restore; none when there is nothing to undo.
    std::optional<RotaAssignments> undo(const RotaAssignments &current);
    /// The assignments to restore; none when there is nothing to redo.
    std::optional<RotaAssignments> redo(const RotaAssignments &current);

    void clear();

    bool canUndo() const { return !m_undo.isEmpty(); }
    bool canRedo() const { return !m_redo.isEmpty(); }
    qsizetype undoDepth() const { return m_undo.size(); }
    qsizetype redoDepth() const { return m_redo.size(); }
    /// The slots both stacks keep across their steps (what their memory follows).
    qsizetype keptSlots() const;

    /// What `assignments` hold for one slot.
    static SlotValue valueOf(const RotaAssignments &assignments, const QString &slotId);

private:
    /// Slot id to the value to put back, in slot id order.
    using Step = QMap<QString, SlotValue>;

    static QStringList swapInto(Step &step, RotaAssignments &assignments);
    /// Brings the compared-copy form up to date with `current`.
    void catchUp(const RotaAssignments &current);

    QList<Step> m_undo;
    QList<Step> m_redo;
    /// The assignments as the compared-copy form last saw them; none while it is not in use.
    std::optional<RotaAssignments> m_seen;
};
