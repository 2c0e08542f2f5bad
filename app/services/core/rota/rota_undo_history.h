// The rota planner's undo and redo stacks: complete copies of the assignments, at most 50 undo steps.
#pragma once

#include "app/services/core/rota/worker_shift_index.h"

#include <QList>

class RotaUndoHistory
{
public:
    static constexpr int maxDepth = 50;

    /// Records `current` before a change: drops the oldest step beyond 50 and empties the redo stack.
    void push(const RotaAssignments &current);
    /// The snapshot to restore, with `current` kept for redo; none when there is nothing to undo.
    std::optional<RotaAssignments> undo(const RotaAssignments &current);
    /// The snapshot to restore, with `current` kept for undo (not trimmed); none when there is nothing to redo.
    std::optional<RotaAssignments> redo(const RotaAssignments &current);
    void clear();

    bool canUndo() const { return !m_undo.isEmpty(); }
    bool canRedo() const { return !m_redo.isEmpty(); }
    qsizetype undoDepth() const { return m_undo.size(); }
    qsizetype redoDepth() const { return m_redo.size(); }

private:
    QList<RotaAssignments> m_undo;
    QList<RotaAssignments> m_redo;
};
