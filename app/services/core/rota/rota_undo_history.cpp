/*
 * Keeps undo and redo as steps of slot values, where applying a step swaps its values with those
 * in the assignments and so turns it into its own reverse. Undo and redo move that one step
 * between the two stacks. A holder either reports changes itself, opening a step before recording
 * into it, or hands over whole assignments, which are compared with the copy last seen and
 * recorded through the same code.
 */
#include "app/services/core/rota/rota_undo_history.h"

#include "app/models/employee_model.h"

namespace {

/// Two slot values the planner tells apart: no entry, left empty, or a staff member by id.
bool rotaUndoSameValue(const RotaUndoHistory::SlotValue &a, const RotaUndoHistory::SlotValue &b)
{
    if (a.has_value() != b.has_value())
        return false;
    if (!a)
        return true;
    if (a->has_value() != b->has_value())
        return false;
    return !*a || (*a)->id() == (*b)->id();
}

} // namespace

RotaUndoHistory::SlotValue RotaUndoHistory::valueOf(const RotaAssignments &assignments, const QString &slotId)
{
    const auto it = assignments.constFind(slotId);
    if (it == assignments.cend())
        return std::nullopt;
    // The entry is wrapped in the outer optional, so a slot left empty (outer set, inner none)
    // stays distinct from a slot without an entry (outer none).
    return SlotValue(std::in_place, *it);
}

void RotaUndoHistory::beginStep()
{
    m_undo.append(Step());
    while (m_undo.size() > maxDepth)
        m_undo.removeFirst();
    // The undone steps lead on from a state that the new change departs from, so they can no
    // longer be replayed.
    m_redo.clear();
}

void RotaUndoHistory::record(const QString &slotId, const SlotValue &before)
{
    // The newest undo step runs from its start to the assignments now, and the newest redo step from the
    // assignments now to where it leads; a change between them widens both (a slot already in a step keeps
    // the value it had there).
    if (!m_undo.isEmpty() && !m_undo.last().contains(slotId))
        m_undo.last().insert(slotId, before);
    if (!m_redo.isEmpty() && !m_redo.last().contains(slotId))
        m_redo.last().insert(slotId, before);
}

void RotaUndoHistory::recordReplacement(const RotaAssignments &before, const RotaAssignments &after)
{
    if (m_undo.isEmpty() && m_redo.isEmpty())
        return;
    // Maps that still share their data are equal, which spares the walk over the whole rota.
    if (before.isSharedWith(after))
        return;
    // Both maps in slot id order, side by side.
    auto b = before.cbegin();
    auto a = after.cbegin();
    while (b != before.cend() || a != after.cend()) {
        // The side with the smaller key moves on alone. With s1 and s2 before and s2 and s3 after,
        // s1 is recorded with its old value, s3 as having had no entry, and s2 only if its value
        // differs.
        if (a == after.cend() || (b != before.cend() && b.key() < a.key())) {
            record(b.key(), SlotValue(std::in_place, *b));
            ++b;
        } else if (b == before.cend() || a.key() < b.key()) {
            record(a.key(), std::nullopt);
            ++a;
        } else {
            const SlotValue was(std::in_place, *b);
            // Staff are compared by id, so a change in a person's other details alone is not
            // recorded as a change of the slot.
            if (!rotaUndoSameValue(was, SlotValue(std::in_place, *a)))
                record(b.key(), was);
            ++b;
            ++a;
        }
    }
}

QStringList RotaUndoHistory::swapInto(Step &step, RotaAssignments &assignments)
{
    QStringList changed;
    changed.reserve(step.size());
    for (auto it = step.begin(); it != step.end(); ++it) {
        // The present value must be read before it is overwritten, since it becomes the step's new
        // content. A step holding A for a slot that now has B leaves A in the assignments and B in
        // the step.
        SlotValue now = valueOf(assignments, it.key());
        if (*it)
            assignments.insert(it.key(), **it);
        else
            assignments.remove(it.key());
        *it = std::move(now);
        changed << it.key();
    }
    return changed;
}

std::optional<QStringList> RotaUndoHistory::undoInPlace(RotaAssignments &assignments)
{
    if (m_undo.isEmpty())
        return std::nullopt;
    Step step = m_undo.takeLast();
    QStringList changed = swapInto(step, assignments);
    m_redo.append(std::move(step));
    return changed;
}

std::optional<QStringList> RotaUndoHistory::redoInPlace(RotaAssignments &assignments)
{
    if (m_redo.isEmpty())
        return std::nullopt;
    Step step = m_redo.takeLast();
    QStringList changed = swapInto(step, assignments);
    // The undo stack cannot pass 50 here: steps are added only by beginStep, which empties redo,
    // and after that they only move between the stacks.
    m_undo.append(std::move(step));
    return changed;
}

void RotaUndoHistory::catchUp(const RotaAssignments &current)
{
    if (m_seen)
        recordReplacement(*m_seen, current);
    m_seen = current;
}

void RotaUndoHistory::push(const RotaAssignments &current)
{
    // Changes since the last call belong to the step already open, so they are recorded before the
    // new one is opened.
    catchUp(current);
    beginStep();
}

std::optional<RotaAssignments> RotaUndoHistory::undo(const RotaAssignments &current)
{
    if (m_undo.isEmpty())
        return std::nullopt;
    // This brings the latest changes into the step about to be undone and also fills m_seen, which
    // is dereferenced next. The undo is applied to that copy, so the next comparison starts from
    // the restored state.
    catchUp(current);
    undoInPlace(*m_seen);
    return m_seen;
}

std::optional<RotaAssignments> RotaUndoHistory::redo(const RotaAssignments &current)
{
    if (m_redo.isEmpty())
        return std::nullopt;
    catchUp(current);
    redoInPlace(*m_seen);
    return m_seen;
}

void RotaUndoHistory::clear()
{
    m_undo.clear();
    m_redo.clear();
    m_seen.reset();
}

qsizetype RotaUndoHistory::keptSlots() const
{
    qsizetype n = 0;
    for (const Step &step : m_undo)
        n += step.size();
    for (const Step &step : m_redo)
        n += step.size();
    return n;
}
