// The fixed working-time limits of workers aged 16 and 17.
#pragma once

#include "app/services/core/rota/worker_shift_index.h"

#include <QDate>
#include <QMap>
#include <QString>

#include <optional>

class EmployeeModel;

namespace RotaRulesEngine {

/// Whole years of age on `day`, or none without a date of birth. A 29 February birthday is reached on
/// 1 March in other years.
std::optional<int> ageOn(const std::optional<QDate> &dateOfBirth, const QDate &day);

/// The Monday of the week of `day`.
QDate youngWorkerWeekStart(const QDate &day);

/// The first breach of the under-18 limits by putting `worker` on `slotPattern` on `slotDay`, or none:
/// no work between 23:00 and 06:00, 8 hours a day, 40 hours in the Monday-to-Sunday week, 12 hours' rest
/// and 5 days in a row. Only workers of 16 or 17 on the slot day with a known pattern are tested; shifts
/// count on the day they start, and only on days the worker is still under 18. `breakMinutesByPattern`
/// holds the unpaid minutes of each pattern id (absent: 0). When `slotHours` is given, the slot's own net hours
/// are read from it, or worked out and kept there for the next check of the same slot.
std::optional<QString> youngWorkerBlockReason(const QMap<QString, int> &breakMinutesByPattern,
                                              const EmployeeModel &worker, const QDate &slotDay,
                                              const WorkerShiftIndex &shifts, const ShiftPattern *slotPattern,
                                              const QString &slotId, std::optional<double> *slotHours = nullptr);
/// The same over the whole rota: reads the worker's shifts from `assignments` first.
std::optional<QString> youngWorkerBlockReason(const QMap<QString, int> &breakMinutesByPattern,
                                              const EmployeeModel &worker, const QDate &slotDay,
                                              const RotaAssignments &assignments,
                                              const QList<ShiftPattern> &shiftPatterns, const ShiftPattern *slotPattern,
                                              const QString &slotId);

} // namespace RotaRulesEngine
