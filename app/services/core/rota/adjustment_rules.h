// Which agreed-adjustment constraints are live for a worker, and what each says about one slot.
#pragma once

#include "app/models/worker_checks/adjustment_models.h"
#include "app/services/core/rota/shift_length.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class ServiceUserModel;
class ShiftPattern;

/// The facts of one slot that the constraints are tested against.
struct AdjustmentSlotFacts
{
    QString shiftPatternId;
    std::optional<double> startMinute; ///< the slot's window from the slot day's midnight; none without a pattern
    std::optional<double> endMinute;
    std::optional<QString> clientBranchId; ///< the site of the slot's client
    std::optional<int> staffRequired;      ///< staff the client needs on this pattern; none when unknown or below 1
    std::optional<double> weeklyHours;     ///< the worker's hours in the slot's week, this shift included
};

/// What the constraints say about a slot: hard blocks and warnings, each in constraint order.
struct AdjustmentOutcome
{
    QList<AdjustmentBlock> blocks;
    QStringList warnings;

    bool isBlocked() const { return !blocks.isEmpty(); }
    /// The first block's reason, or none.
    std::optional<QString> blockReason() const;
    QStringList blockReasons() const;
};

namespace AdjustmentRules {

/// The constraints of `staffId` that apply on `day`, in list order.
QList<AdjustmentConstraint> liveFor(const QDate &day, const QList<AdjustmentConstraint> &constraints,
                                    const QString &staffId);

/// Tests each constraint against the slot. A finding blocks only when its constraint is a hard block of a
/// type that is not warning-only; every other finding is a warning. The two rest-related types, the break
/// frequency and unknown types find nothing here. A constraint that lacks what its test needs finds nothing.
AdjustmentOutcome evaluate(const QList<AdjustmentConstraint> &constraints, const AdjustmentSlotFacts &facts);

/// The minimum rest raised to the ceiling of every positive "min_rest_hours" value (hard or not).
int effectiveMinRestHours(int baseHours, const QList<AdjustmentConstraint> &constraints);
/// The run limit lowered to the floor of every "max_consecutive_days" value of 1 or more (hard or not).
int effectiveMaxConsecutiveDays(int baseDays, const QList<AdjustmentConstraint> &constraints);

/// An hour figure for a reason text: two decimals at most, no decimal point when whole (10, 12.5, 37.75).
QString formatHours(double hours);

} // namespace AdjustmentRules

namespace RotaRulesEngine {

/// Gathers the slot's facts and evaluates the worker's live constraints against them: the staff the client
/// needs on the pattern (none without a client or below 1), the window (none without one), the client's site
/// and the week's hours. An empty constraint list gives an empty outcome.
AdjustmentOutcome adjustmentOutcomeFor(const ServiceUserModel *client, const std::optional<QString> &clientBranchId,
                                       const QList<AdjustmentConstraint> &liveConstraints,
                                       const std::optional<double> &weeklyHours, const QString &shiftPatternId,
                                       const QList<ShiftPattern> &shiftPatterns,
                                       const std::optional<ShiftWindow> &window);

} // namespace RotaRulesEngine
