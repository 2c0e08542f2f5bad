/*
 * Turns the rota map into views of one worker. Building an index filters the map by staff id,
 * reads day and pattern id out of each slot id, looks the pattern up and sorts the result. Later
 * additions are inserted by the same comparison, and the day queries are binary searches that give
 * right answers only while that order holds. The calendar rows at the end take a separate path:
 * they walk the map themselves, resolve client and pattern to text, and sort by date alone.
 */
#include "app/services/core/rota/worker_shift_index.h"

#include "app/services/core/rota/slot_id.h"

#include "app/models/employee_model.h"
#include "app/models/service_user_model.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Linear search where the first match wins. The pointer leads into `patterns` itself, so it is
// good only while that list lives unchanged.
const ShiftPattern *workerIndexPatternById(const QList<ShiftPattern> &patterns, QStringView id)
{
    for (const ShiftPattern &p : patterns)
        if (p.id() == id)
            return &p;
    return nullptr;
}

bool workerIndexBefore(const WorkerShift &a, const WorkerShift &b)
{
    if (a.day != b.day)
        return a.day < b.day;
    // A shift without a window takes -1, which puts it ahead of one starting at midnight (minute
    // 0) on the same day.
    const double aStart = a.window ? a.window->start : -1;
    const double bStart = b.window ? b.window->start : -1;
    if (aStart != bStart)
        return aStart < bStart;
    // Two positions of one slot share day and start, so the slot id settles their order.
    return a.slotId < b.slotId;
}

WorkerShift workerIndexShift(const QString &slotId, const QDate &day, QStringView shiftPatternId,
                             const QList<ShiftPattern> &patterns)
{
    const ShiftPattern *found = workerIndexPatternById(patterns, shiftPatternId);
    // An unknown pattern still gives a shift, so the day counts as worked in worksOn, but with no
    // window and 0 hours.
    if (!found)
        return WorkerShift{slotId, day, shiftPatternId.toString(), nullptr, std::nullopt};
    // The pattern's own id text is shared rather than copied out of the slot id, and the pattern itself is
    // pointed at rather than copied.
    WorkerShift shift{slotId, day, found->id(), found, std::nullopt};
    shift.window = RotaRulesEngine::slotWindowMinutes(day, *found);
    shift.spanHours = RotaRulesEngine::shiftSpanHours(*found, day);
    return shift;
}

} // namespace

std::optional<DatedSlotId> DatedSlotId::parse(const QString &slotId)
{
    const std::optional<RotaSlotIdView> slot = RotaSlotIdView::tryParse(slotId);
    if (!slot)
        return std::nullopt;
    const std::optional<QDate> day = slot->day();
    if (!day)
        return std::nullopt;
    // The slot pieces are views, so they are copied into strings that can outlive `slotId`.
    return DatedSlotId{slot->clientId.toString(), *day, slot->shiftPatternId.toString()};
}

WorkerShiftIndex::WorkerShiftIndex(QString staffId) : m_staffId(std::move(staffId)) {}

WorkerShiftIndex WorkerShiftIndex::build(const RotaAssignments &assignments, const QString &staffId,
                                         const QList<ShiftPattern> &shiftPatterns)
{
    WorkerShiftIndex index(staffId);
    for (auto it = assignments.cbegin(); it != assignments.cend(); ++it) {
        if (!it.value() || it.value()->id() != staffId)
            continue;
        if (std::optional<WorkerShift> shift = shiftFor(it.key(), shiftPatterns))
            index.m_shifts << *std::move(shift);
    }
    // The map is ordered by slot id, which begins with the client id, so its order is not by date:
    // "a_2025-01-07_x" comes before "b_2025-01-06_x". The day searches need this sort.
    std::stable_sort(index.m_shifts.begin(), index.m_shifts.end(), workerIndexBefore);
    return index;
}

void WorkerShiftIndex::add(const QString &slotId, const QList<ShiftPattern> &shiftPatterns)
{
    if (std::optional<WorkerShift> shift = shiftFor(slotId, shiftPatterns))
        add(*std::move(shift));
}

void WorkerShiftIndex::add(WorkerShift shift)
{
    // The position is found before `shift` is moved from. Nothing looks for an entry with the same
    // slot id, so adding one slot twice stores it twice.
    const auto at = std::upper_bound(m_shifts.begin(), m_shifts.end(), shift, workerIndexBefore);
    m_shifts.insert(at, std::move(shift));
}

std::optional<WorkerShift> WorkerShiftIndex::shiftFor(const QString &slotId, const QList<ShiftPattern> &shiftPatterns)
{
    const std::optional<RotaSlotIdView> slot = RotaSlotIdView::tryParse(slotId);
    if (!slot)
        return std::nullopt;
    const std::optional<QDate> day = slot->day();
    if (!day)
        return std::nullopt;
    return workerIndexShift(slotId, *day, slot->shiftPatternId, shiftPatterns);
}

void WorkerShiftIndex::remove(const QString &slotId)
{
    // The slot id is only the last sort key, so a binary search cannot find it and the list is
    // scanned. At most one entry is taken out.
    const auto it =
        std::find_if(m_shifts.cbegin(), m_shifts.cend(), [&](const WorkerShift &s) { return s.slotId == slotId; });
    if (it != m_shifts.cend())
        m_shifts.erase(it);
}

std::pair<QList<WorkerShift>::const_iterator, QList<WorkerShift>::const_iterator>
WorkerShiftIndex::rangeBetween(const QDate &first, const QDate &last) const
{
    // With shifts on the 3rd, 5th, 5th and 8th, asking for the 4th to the 5th gives the two on the
    // 5th. A `last` before `first` gives an empty range. The iterators point into m_shifts, so add
    // and remove can invalidate them.
    const auto from = std::lower_bound(m_shifts.cbegin(), m_shifts.cend(), first,
                                       [](const WorkerShift &s, const QDate &d) { return s.day < d; });
    const auto to =
        std::upper_bound(from, m_shifts.cend(), last, [](const QDate &d, const WorkerShift &s) { return d < s.day; });
    return {from, to};
}

QList<WorkerShift> WorkerShiftIndex::between(const QDate &first, const QDate &last) const
{
    const auto [from, to] = rangeBetween(first, last);
    return QList<WorkerShift>(from, to);
}

bool WorkerShiftIndex::worksOn(const QDate &day) const
{
    // Finds the first shift on or after `day`; the worker is on that day only if the dates are
    // equal.
    const auto it = std::lower_bound(m_shifts.cbegin(), m_shifts.cend(), day,
                                     [](const WorkerShift &s, const QDate &d) { return s.day < d; });
    return it != m_shifts.cend() && it->day == day;
}

QList<MyShift> RotaRulesEngine::myAssignedShifts(const RotaAssignments &assignments,
                                                 const QList<ServiceUserModel> &clients, const QString &employeeId,
                                                 const QList<ShiftPattern> &shiftPatterns)
{
    QList<MyShift> rows;
    for (auto it = assignments.cbegin(); it != assignments.cend(); ++it) {
        if (!it.value() || it.value()->id() != employeeId)
            continue;
        const std::optional<DatedSlotId> slot = DatedSlotId::parse(it.key());
        if (!slot)
            continue;
        MyShift row{u"Unknown"_s, slot->day, slot->shiftPatternId, u"09:00"_s, u"17:00"_s};
        const auto client = std::find_if(clients.cbegin(), clients.cend(),
                                         [&](const ServiceUserModel &c) { return c.id() == slot->clientId; });
        if (client != clients.cend())
            row.clientName = client->name();
        if (const ShiftPattern *p = workerIndexPatternById(shiftPatterns, slot->shiftPatternId)) {
            row.shiftName = p->name();
            row.startTime = p->startTime();
            row.endTime = p->endTime();
        }
        rows << std::move(row);
    }
    // Only dates are compared, so within one day a 14:00 row can come before an 08:00 one.
    std::stable_sort(rows.begin(), rows.end(), [](const MyShift &a, const MyShift &b) { return a.date < b.date; });
    return rows;
}
