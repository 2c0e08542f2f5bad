// The rota planner's load and edit arithmetic: splitting a loaded rota into the window and its reach, the
// availability months a load asks for, the saved shift types kept as overrides, moving a slot by a week and
// the weekly hours a worker would have after taking a slot.
#pragma once

#include "app/services/core/rota/shift_length.h"
#include "app/services/core/rota/worker_shift_index.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

class ShiftPattern;

namespace RotaLoadLogic {

struct SplitRota
{
    RotaAssignments window;  ///< dated inside first..last, or with no readable date
    RotaAssignments context; ///< dated before first or after last
};

/// Every slot id of three or more pieces whose second piece is a date outside first..last goes to the
/// context; everything else to the window.
SplitRota splitLoadedRota(const RotaAssignments &loaded, const QDate &first, const QDate &last);

/// The months "yyyy-MM" from (first visible day - reach) to (last visible day + reach + 1), in order.
QStringList availabilityMonthKeys(const QList<QDate> &visibleDates, int reachDays);

/// The saved shift types that differ from their pattern's (by slot id), so a later save keeps them.
QHash<QString, QString> savedShiftTypeOverrides(const QHash<QString, QString> &savedTypes,
                                                const QList<ShiftPattern> &shiftPatterns);

/// The same slot seven days later ("_" position kept), or none when the id has fewer than three pieces or
/// its second piece is not a date.
std::optional<QString> shiftSlotKeyByDays(const QString &slotId);

/// One slot id as the weekly hours count it: the day its second piece reads as "yyyy-MM-dd" (invalid when it
/// does not, and such a slot counts in every block), and its countable hours with the pattern named by its
/// third piece (the "?" stand-in when no pattern has that id) and that piece's break. `counts` is false for an
/// id of fewer than three pieces, which counts in no block.
struct WeekSlotHours
{
    QDate day;
    double hours = 0;
    bool counts = false;
};
WeekSlotHours weekSlotHours(const QMap<QString, int> &breakMinutesByPattern, QStringView slotId,
                            const QList<ShiftPattern> &shiftPatterns);

/// The first day of the 7-day block (counted from `weekStart`) holding the slot's day; `weekStart` itself
/// when the id's second piece is no "yyyy-MM-dd" date.
QDate weekBlockStartOf(QStringView slotId, const QDate &weekStart);
/// A slot id's day piece, "yyyy-MM-dd" exactly as QDate::toString writes it, read without the general date
/// parser (the grid and the checks read thousands per paint); invalid for anything else.
QDate slotDayText(QStringView text);

/// The hours the worker would have in the slot's 7-day block (counted from `weekStart`) if they took the
/// slot: the worker's hours there over context and assignments (the assignment winning), plus the slot's
/// hours unless the slot already holds them.
double weeklyHoursAfterTaking(const QMap<QString, int> &breakMinutesByPattern, const RotaAssignments &context,
                              const QString &staffId, const RotaAssignments &assignments,
                              const QList<ShiftPattern> &shiftPatterns, const QString &slotId, const QDate &weekStart);

/// The same from the worker's own slot ids (context and assignments merged, in map order) and the staff id
/// the slot holds now; the screen keeps those lists per worker so no check walks the whole rota.
double weeklyHoursAfterTaking(const QMap<QString, int> &breakMinutesByPattern, const QStringList &workerSlotIds,
                              const std::optional<QString> &slotHolderId, const QString &staffId,
                              const QList<ShiftPattern> &shiftPatterns, const QString &slotId, const QDate &weekStart);

} // namespace RotaLoadLogic
