#include "app/services/core/rota/rota_undo_history.h"

#include "app/models/employee_model.h"

void RotaUndoHistory::push(const RotaAssignments &current)
{
    m_undo.append(current);
    while (m_undo.size() > maxDepth)
        m_undo.removeFirst();
    m_redo.clear();
}

std::optional<RotaAssignments> RotaUndoHistory::undo(const RotaAssignments &current)
{
    if (m_undo.isEmpty())
        return std::nullopt;
    m_redo.append(current);
    return m_undo.takeLast();
}

std::optional<RotaAssignments> RotaUndoHistory::redo(const RotaAssignments &current)
{
    if (m_redo.isEmpty())
        return std::nullopt;
    m_undo.append(current);
    return m_redo.takeLast();
}

void RotaUndoHistory::clear()
{
    m_undo.clear();
    m_redo.clear();
}
