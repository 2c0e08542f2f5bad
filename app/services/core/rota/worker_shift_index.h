// One worker's assigned shifts, read once from the rota and sorted by start, for the rest, run and
// young-worker checks and the scheduler to query without walking the whole rota again.
#pragma once

#include "app/models/shift_pattern.h"
#include "app/services/core/rota/shift_length.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <utility>

class EmployeeModel;
class ServiceUserModel;

/// The rota's assignments by rota slot identifier ("{clientId}_{yyyy-MM-dd}_{shiftId}" with an optional
/// "_{position}"); an empty slot holds none.
using RotaAssignments = QMap<QString, std::optional<EmployeeModel>>;

/// The pieces of a dated rota slot identifier; none for fewer than three "_" pieces or a second piece
/// that is not a "yyyy-MM-dd" date (older weekday keys such as "Mon" included).
struct DatedSlotId
{
    QString clientId;
    QDate day;
    QString shiftPatternId;

    static std::optional<DatedSlotId> parse(const QString &slotId);
};

/// One shift of the worker.
struct WorkerShift
{
    QString slotId;
    QDate day;
    QString shiftPatternId;
    /// The first pattern with the id in the pattern list the shift was read from; null when none has it.
    const ShiftPattern *pattern = nullptr;
    std::optional<RotaRulesEngine::ShiftWindow>
        window;           ///< from the day's own midnight; none without a readable pattern
    double spanHours = 0; ///< the pattern's length that day on the UK clock (shiftSpanHours); 0 without a pattern
};

/// A worker's shifts sorted by day, then start minute, then slot id. Slots with ids that carry no date are
/// left out. Cheap to copy. Each shift points at its pattern in the list it was read from, which must outlive
/// the index and stay unchanged while it lives (every caller reads one rota's patterns for one computation).
class WorkerShiftIndex
{
public:
    WorkerShiftIndex() = default;
    explicit WorkerShiftIndex(QString staffId);

    /// The shifts of `staffId` among the assignments (empty slots and other workers skipped).
    static WorkerShiftIndex build(const RotaAssignments &assignments, const QString &staffId,
                                  const QList<ShiftPattern> &shiftPatterns);

    /// Adds one slot of this worker; ignored when the slot id carries no date. Keeps the order.
    void add(const QString &slotId, const QList<ShiftPattern> &shiftPatterns);
    /// Adds a shift already read by shiftFor; keeps the order.
    void add(WorkerShift shift);
    /// The shift one slot id stands for, as add(slotId, ...) would put it in; none when the id carries no date.
    static std::optional<WorkerShift> shiftFor(const QString &slotId, const QList<ShiftPattern> &shiftPatterns);
    /// Takes out the shift of one slot, if the worker has it. Keeps the order.
    void remove(const QString &slotId);

    const QString &staffId() const { return m_staffId; }
    const QList<WorkerShift> &shifts() const { return m_shifts; }
    bool isEmpty() const { return m_shifts.isEmpty(); }

    /// The shifts on days from `first` to `last` (both included), in order.
    QList<WorkerShift> between(const QDate &first, const QDate &last) const;
    /// The same shifts without copying them: [begin, end) of shifts().
    std::pair<QList<WorkerShift>::const_iterator, QList<WorkerShift>::const_iterator>
    rangeBetween(const QDate &first, const QDate &last) const;
    /// True when the worker has any shift on `day`.
    bool worksOn(const QDate &day) const;

private:
    QString m_staffId;
    QList<WorkerShift> m_shifts;
};

/// One assigned shift of one worker, as the calendar export reads it.
struct MyShift
{
    QString clientName; ///< "Unknown" when no client has the slot's client id
    QDate date;
    QString shiftName; ///< the pattern id itself when no pattern has it
    QString startTime; ///< as stored ("HH:mm"); "09:00" / "17:00" when no pattern has the id
    QString endTime;   ///< at or before the start means the next day

    bool operator==(const MyShift &) const = default;
};

namespace RotaRulesEngine {

/// The dated list of one worker's shifts, sorted by date (rows of one date keep the map's order). Empty
/// slots, other workers' slots and slot ids without a date give no row; each position of a slot is a row.
QList<MyShift> myAssignedShifts(const RotaAssignments &assignments, const QList<ServiceUserModel> &clients,
                                const QString &employeeId, const QList<ShiftPattern> &shiftPatterns);

} // namespace RotaRulesEngine
