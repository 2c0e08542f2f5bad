// Net rostered hours of one worker, over the whole rota or within one week.
#pragma once

#include "app/services/core/rota/worker_shift_index.h"

#include <QDate>
#include <QMap>
#include <QString>

#include <optional>

class ShiftPattern;

namespace RotaRulesEngine {

/// Stands in for a slot whose pattern id matches no pattern: "?" from 09:00 to 16:00.
const ShiftPattern &placeholderShiftPattern();

/// Sum of net shift hours of the worker's slots; with a week start only slots dated in that week (slots whose
/// date does not read count in every week).
double calculateWeeklyHours(const QMap<QString, int> &breakMinutesByPattern, const QString &employeeId,
                            const RotaAssignments &assignments, const QList<ShiftPattern> &shiftPatterns,
                            const std::optional<QDate> &weekStart = std::nullopt);

/// The same sum over a list of the worker's slot ids in map order (the assignment values are not consulted).
double weeklyHoursOfSlots(const QMap<QString, int> &breakMinutesByPattern, const QStringList &slotIds,
                          const QList<ShiftPattern> &shiftPatterns, const std::optional<QDate> &weekStart);

} // namespace RotaRulesEngine
