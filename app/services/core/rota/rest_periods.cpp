#include "app/services/core/rota/rest_periods.h"

#include "app/models/worker_checks/adjustment_models.h"
#include "app/models/employee_model.h"
#include "app/services/core/rota/adjustment_rules.h"
#include "app/services/core/rota/rule_priorities.h"
#include "app/services/core/uk_wall_clock.h"

#include <QDateTime>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QString restPeriodsRuleKey = u"rest_period"_s;

// The instant of a pattern time on a day's UK wall clock (the next day with `rollOver`), or none.
std::optional<QDateTime> restPeriodsBoundary(const QDate &day, const QString &time, bool rollOver)
{
    const std::optional<int> minutes = RotaRulesEngine::patternTimeMinutes(time);
    if (!minutes)
        return std::nullopt;
    const QDate on = rollOver ? day.addDays(1) : day;
    const QDateTime instant = ukWallClockToUtc(UkWallClock::at(on, QTime(*minutes / 60, *minutes % 60)));
    if (!instant.isValid())
        return std::nullopt;
    return instant;
}

/// More than the largest change of UK clock offset between two instants, in minutes.
constexpr double restPeriodsClockSlackMinutes = 120;

int restPeriodsCeilDiv24(int hours)
{
    return int(std::ceil(hours / 24.0));
}

std::optional<QString> restPeriodsMinRestReason(const WorkerShiftIndex &shifts, const QDate &slotDay, int minRestHours,
                                                const ShiftPattern &slotPattern, const QString &slotId,
                                                const RotaRulesEngine::RestCheckHooks &hooks)
{
    const std::optional<RotaRulesEngine::ShiftWindow> cand = RotaRulesEngine::slotWindowMinutes(slotDay, slotPattern);
    if (!cand)
        return std::nullopt;
    const int reach = restPeriodsCeilDiv24(minRestHours) + 2;
    const auto [first, last] = shifts.rangeBetween(slotDay.addDays(-reach), slotDay.addDays(reach));
    for (auto it = first; it != last; ++it) {
        const WorkerShift &other = *it;
        // A shift earlier or later the same day counts as much as one on the day before or after: an Early
        // and a Waking night of one date leave the same short rest as a Late and the next day's Early.
        // Overlapping shifts give a negative gap and are left to the double-booking check.
        if (other.slotId == slotId || !other.pattern)
            continue;
        // The other shift's window from its own midnight, moved to the slot day's: what windowMinutes gives.
        if (!other.window)
            continue;
        const double offset = double(RotaRulesEngine::calendarDaysBetween(slotDay, other.day)) * 1440;
        const RotaRulesEngine::ShiftWindow w{other.window->start + offset, other.window->end + offset};
        const bool otherFirst = cand->start >= w.end;
        double gap = otherFirst ? cand->start - w.end : w.start - cand->end;
        const QDate laterDay = otherFirst ? slotDay : other.day;
        // The real gap differs from the wall-clock one by the change of UK offset between the two ends, at
        // most an hour: a wall-clock gap that far above the minimum can never fall below it, so the costly
        // clock conversion is skipped for it.
        if (gap >= 0 && gap < minRestHours * 60.0 + restPeriodsClockSlackMinutes) {
            gap = otherFirst ? double(
                      RotaRulesEngine::realGapMinutes(other.day, *other.pattern, slotDay, slotPattern, qint64(gap)))
                             : double(RotaRulesEngine::realGapMinutes(slotDay, slotPattern, other.day, *other.pattern,
                                                                      qint64(gap)));
        }
        if (hooks.minRestAppliesOn && !hooks.minRestAppliesOn(laterDay))
            continue;
        if (gap >= 0 && gap < minRestHours * 60.0)
            return u"Only "_s + QString::number(gap / 60, 'f', 1) + u"h rest around "_s + other.pattern->name()
                   + u" shift (min "_s + QString::number(minRestHours) + u"h)"_s;
    }
    return std::nullopt;
}

std::optional<QString> restPeriodsRunReason(const WorkerShiftIndex &shifts, const QDate &slotDay,
                                            int maxConsecutiveDays, const RotaRulesEngine::RestCheckHooks &hooks)
{
    const auto counts = [&](const QDate &day) { return !hooks.dayCountsTowardRun || hooks.dayCountsTowardRun(day); };
    if (!counts(slotDay))
        return std::nullopt;
    const auto worked = [&](const QDate &day) { return shifts.worksOn(day) && counts(day); };
    qint64 run = 1;
    for (QDate d = slotDay.addDays(-1); worked(d); d = d.addDays(-1))
        ++run;
    for (QDate d = slotDay.addDays(1); worked(d); d = d.addDays(1))
        ++run;
    if (run > maxConsecutiveDays)
        return QString::number(run) + u" consecutive working days (max "_s + QString::number(maxConsecutiveDays)
               + u")"_s;
    return std::nullopt;
}

} // namespace

namespace RotaRulesEngine {

RestLimits organisationRestLimits(const RulePriorities &priorities)
{
    const bool on = priorities.isEnabled(restPeriodsRuleKey);
    RestLimits limits;
    limits.minRestHours = on ? priorities.minRestHours() : 0;
    limits.maxConsecutiveDays = on ? priorities.maxConsecutiveDays() : RestLimits::noRunLimit;
    limits.applies = limits.minRestHours > 0 || limits.maxConsecutiveDays < RestLimits::noRunLimit;
    return limits;
}

RestLimits effectiveRestLimits(const RestLimits &organisation, const QList<AdjustmentConstraint> &liveConstraints)
{
    if (liveConstraints.isEmpty())
        return organisation;
    RestLimits limits;
    limits.minRestHours = AdjustmentRules::effectiveMinRestHours(organisation.minRestHours, liveConstraints);
    limits.maxConsecutiveDays =
        AdjustmentRules::effectiveMaxConsecutiveDays(organisation.maxConsecutiveDays, liveConstraints);
    limits.applies = limits.minRestHours > 0 || limits.maxConsecutiveDays < RestLimits::noRunLimit;
    return limits;
}

RestLimits effectiveRestLimits(const RulePriorities &priorities, const QList<AdjustmentConstraint> &liveConstraints)
{
    return effectiveRestLimits(organisationRestLimits(priorities), liveConstraints);
}

std::optional<QString> restPeriodBlockReason(const WorkerShiftIndex &shifts, const QDate &slotDay,
                                             int maxConsecutiveDays, int minRestHours, const ShiftPattern *slotPattern,
                                             const QString &slotId, const RestCheckHooks &hooks)
{
    if (slotPattern)
        if (std::optional<QString> reason =
                restPeriodsMinRestReason(shifts, slotDay, minRestHours, *slotPattern, slotId, hooks))
            return reason;
    return restPeriodsRunReason(shifts, slotDay, maxConsecutiveDays, hooks);
}

std::optional<QString> restPeriodBlockReason(const EmployeeModel &worker, const QDate &slotDay, int maxConsecutiveDays,
                                             int minRestHours, const RotaAssignments &assignments,
                                             const QList<ShiftPattern> &shiftPatterns, const ShiftPattern *slotPattern,
                                             const QString &slotId, const RestCheckHooks &hooks)
{
    return restPeriodBlockReason(WorkerShiftIndex::build(assignments, worker.id(), shiftPatterns), slotDay,
                                 maxConsecutiveDays, minRestHours, slotPattern, slotId, hooks);
}

qint64 realGapMinutes(const QDate &earlierDay, const ShiftPattern &earlierPattern, const QDate &laterDay,
                      const ShiftPattern &laterPattern, qint64 fallback)
{
    const std::optional<int> earlierStart = patternTimeMinutes(earlierPattern.startTime());
    const std::optional<int> earlierEnd = patternTimeMinutes(earlierPattern.endTime());
    if (!earlierStart || !earlierEnd)
        return fallback;
    // A shift that ends at or before its start time ends the next day.
    const bool rollOver = *earlierEnd - *earlierStart <= 0;
    if (const std::optional<int> laterStart = patternTimeMinutes(laterPattern.startTime());
        laterStart && !ukClockChangesWithin(std::min(earlierDay, laterDay), std::max(earlierDay, laterDay).addDays(1)))
        return (earlierDay.daysTo(laterDay) - (rollOver ? 1 : 0)) * 1440 + *laterStart - *earlierEnd;
    const std::optional<QDateTime> end = restPeriodsBoundary(earlierDay, earlierPattern.endTime(), rollOver);
    const std::optional<QDateTime> start = restPeriodsBoundary(laterDay, laterPattern.startTime(), false);
    if (!end || !start)
        return fallback;
    return end->secsTo(*start) / 60;
}

int contextReachDays(const QList<AdjustmentConstraint> &constraints, const RulePriorities &priorities)
{
    const bool on = priorities.isEnabled(restPeriodsRuleKey);
    // Every worker's constraints count, not only the live ones: the context is loaded once for all.
    const int minRest = AdjustmentRules::effectiveMinRestHours(on ? priorities.minRestHours() : 0, constraints);
    int run = on ? priorities.maxConsecutiveDays() : 0;
    if (!on) {
        // With the rule off a worker's run limit is whatever their own constraint says; reach the longest.
        for (const AdjustmentConstraint &c : constraints)
            if (c.constraintType() == AdjustmentConstraintType::maxConsecutiveDays && c.numericValue()
                && *c.numericValue() >= 1)
                run = std::max(run, int(std::min(std::floor(*c.numericValue()), double(maxContextReachDays))));
    }
    const int reach = std::max(restPeriodsCeilDiv24(std::min(minRest, 24 * maxContextReachDays)) + 2, std::max(8, run));
    return std::clamp(reach, 1, maxContextReachDays);
}

} // namespace RotaRulesEngine
