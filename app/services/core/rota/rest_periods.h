// Minimum rest between a worker's shifts and the longest run of consecutive working days.
#pragma once

#include "app/services/core/rota/worker_shift_index.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class AdjustmentConstraint;
class RulePriorities;

namespace RotaRulesEngine {

/// The rest limits in force for one worker.
struct RestLimits
{
    /// Stands for "no run limit".
    static constexpr int noRunLimit = 1 << 30;

    bool applies = false; ///< run the rest check at all
    int maxConsecutiveDays = noRunLimit;
    int minRestHours = 0;

    bool operator==(const RestLimits &) const = default;
};

/// The longest run of consecutive working days the settings can allow, and so the farthest the context
/// of a rota must reach on each side of the shown window.
inline constexpr int maxContextReachDays = 31;

/// The organisation's rest rule (or none when switched off), tightened by the worker's live adjustment
/// constraints, which bind even where the organisation has switched the rule off.
RestLimits effectiveRestLimits(const RulePriorities &priorities, const QList<AdjustmentConstraint> &liveConstraints);
/// The organisation's rest rule alone (effectiveRestLimits without constraints), to read once for many checks.
RestLimits organisationRestLimits(const RulePriorities &priorities);
/// effectiveRestLimits from the organisation's limits already read.
RestLimits effectiveRestLimits(const RestLimits &organisation, const QList<AdjustmentConstraint> &liveConstraints);

/// Optional day tests of the under-18 reuse of the rest check.
struct RestCheckHooks
{
    std::function<bool(const QDate &)> dayCountsTowardRun; ///< none: every day counts
    std::function<bool(const QDate &)> minRestAppliesOn;   ///< none: the rest applies on every day
};

/// The first rest or run breach of putting the worker (whose shifts `shifts` holds) on `slotPattern` on
/// `slotDay`, or none. The rest part needs the slot's pattern (nullptr skips it) and compares every shift
/// within reach, the same day's included, with the real gap on the UK clock; the run counts the slot day with the
/// worked days directly before and after it.
std::optional<QString> restPeriodBlockReason(const WorkerShiftIndex &shifts, const QDate &slotDay,
                                             int maxConsecutiveDays, int minRestHours, const ShiftPattern *slotPattern,
                                             const QString &slotId, const RestCheckHooks &hooks = {});
/// The same over the whole rota: reads the worker's shifts from `assignments` first.
std::optional<QString> restPeriodBlockReason(const EmployeeModel &worker, const QDate &slotDay, int maxConsecutiveDays,
                                             int minRestHours, const RotaAssignments &assignments,
                                             const QList<ShiftPattern> &shiftPatterns, const ShiftPattern *slotPattern,
                                             const QString &slotId, const RestCheckHooks &hooks = {});

/// Minutes from the end of the earlier shift to the start of the later one on the UK clock (so a night
/// across a clock change is measured as it truly is), truncated toward zero; `fallback` when a time
/// cannot be read.
qint64 realGapMinutes(const QDate &earlierDay, const ShiftPattern &earlierPattern, const QDate &laterDay,
                      const ShiftPattern &laterPattern, qint64 fallback);

/// How many days of rota beyond the shown window the rest and run checks need on each side: enough for
/// the longest minimum rest and the longest run limit in force (adjustment constraints of every worker
/// included), at least 8, at most maxContextReachDays.
int contextReachDays(const QList<AdjustmentConstraint> &constraints, const RulePriorities &priorities);

} // namespace RotaRulesEngine
