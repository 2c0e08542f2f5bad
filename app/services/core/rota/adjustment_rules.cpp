/*
 * Tests a worker's agreed adjustments against one rota slot and words what they find as blocks or
 * warnings. RotaRulesEngine::adjustmentOutcomeFor gathers the slot's facts and passes them with
 * the constraints to evaluate, which asks adjustmentFinding about each one and sorts the answers.
 * The rest and run limits go another way: two folding functions turn their constraints into a
 * number that can only get stricter than the base. evaluate looks at neither staff id nor date, so
 * its list must already be narrowed, as liveFor does.
 */
#include "app/services/core/rota/adjustment_rules.h"

#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"

#include <QLocale>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Night of the previous day, this day and every later day the window reaches: [23:00, 06:00).
bool adjustmentWindowMeetsNight(double start, double end)
{
    // Counting from -1 lets a shift starting at 02:00 (120) meet the previous day's night, -60 to
    // 360. An end of 1800 gives last = 2, which covers more nights than needed and does no harm.
    const int last = int(std::ceil(end / 1440));
    for (int i = -1; i <= last; ++i) {
        const double nightStart = i * 1440.0 + 1380;
        const double nightEnd = i * 1440.0 + 1800;
        if (start < nightEnd && end > nightStart)
            return true;
    }
    return false;
}

int adjustmentClampToInt(double v)
{
    // The clamp must come before the cast, since converting a double outside int's range is
    // undefined.
    return int(std::clamp(v, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

// The reason of one constraint's finding on the slot, or none.
std::optional<QString> adjustmentFinding(const AdjustmentConstraint &c, const AdjustmentSlotFacts &facts)
{
    namespace T = AdjustmentConstraintType;
    const QString &type = c.constraintType();
    const bool hasWindow = facts.startMinute && facts.endMinute;

    if (type == T::noNightShifts) {
        if (hasWindow && adjustmentWindowMeetsNight(*facts.startMinute, *facts.endMinute))
            return u"no night shifts (this one runs into 23:00–06:00)"_s;
    } else if (type == T::maxShiftHours) {
        if (hasWindow && c.numericValue()) {
            const double hours = (*facts.endMinute - *facts.startMinute) / 60;
            // The comparison is strict: 480 to 1200 is 12 hours and passes an agreed maximum of
            // 12.
            if (RotaRulesEngine::wholeMinutes(*c.numericValue()) < RotaRulesEngine::wholeMinutes(hours))
                return u"shift is "_s + AdjustmentRules::formatHours(hours)
                       + u" hours, longer than the agreed maximum of "_s
                       + AdjustmentRules::formatHours(*c.numericValue());
        }
    } else if (type == T::maxWeeklyHours) {
        // The weekly figure already includes this shift, so adding the slot's length here would
        // count it twice.
        if (c.numericValue() && facts.weeklyHours
            && RotaRulesEngine::wholeMinutes(*c.numericValue()) < RotaRulesEngine::wholeMinutes(*facts.weeklyHours))
            return u"would reach "_s + AdjustmentRules::formatHours(*facts.weeklyHours)
                   + u" hours this week, past the agreed weekly maximum of "_s
                   + AdjustmentRules::formatHours(*c.numericValue());
    } else if (type == T::permittedSitesOnly) {
        // An absent or empty site list means no restriction, not that every site is refused.
        if (c.siteIds() && !c.siteIds()->isEmpty() && facts.clientBranchId
            && !c.siteIds()->contains(*facts.clientBranchId))
            return u"this site is not one of the agreed sites"_s;
    } else if (type == T::excludedShiftPatterns) {
        if (c.shiftPatternIds() && !c.shiftPatternIds()->isEmpty()
            && c.shiftPatternIds()->contains(facts.shiftPatternId))
            return u"this shift pattern is one they must not work"_s;
    } else if (type == T::noLoneWorking) {
        if (facts.staffRequired && *facts.staffRequired <= 1)
            return u"no lone working, and this shift is rostered for one person"_s;
    } else if (type == T::fixedPattern) {
        // No slot fact is consulted, so this finding comes up for every slot the worker is tested
        // on.
        return u"this worker has an agreed fixed working pattern"_s;
    }
    // Minimum rest and consecutive days also end here; their values act through
    // effectiveMinRestHours and effectiveMaxConsecutiveDays instead.
    return std::nullopt;
}

} // namespace

std::optional<QString> AdjustmentOutcome::blockReason() const
{
    // front() on an empty list is undefined, hence the test.
    if (blocks.isEmpty())
        return std::nullopt;
    return blocks.front().reason;
}

QStringList AdjustmentOutcome::blockReasons() const
{
    QStringList reasons;
    for (const AdjustmentBlock &b : blocks)
        reasons << b.reason;
    return reasons;
}

namespace AdjustmentRules {

QList<AdjustmentConstraint> liveFor(const QDate &day, const QList<AdjustmentConstraint> &constraints,
                                    const QString &staffId)
{
    QList<AdjustmentConstraint> live;
    for (const AdjustmentConstraint &c : constraints)
        if (c.staffId() == staffId && c.appliesOn(day))
            live << c;
    return live;
}

AdjustmentOutcome evaluate(const QList<AdjustmentConstraint> &constraints, const AdjustmentSlotFacts &facts)
{
    AdjustmentOutcome outcome;
    // The loop goes on after a block, because blockReasons and the warnings need the remaining
    // findings too.
    for (const AdjustmentConstraint &c : constraints) {
        std::optional<QString> reason = adjustmentFinding(c, facts);
        if (!reason)
            continue;
        if (c.isHardBlock() && !AdjustmentConstraintType::isWarningOnly(c.constraintType()))
            outcome.blocks << AdjustmentBlock{c, *reason};
        else
            outcome.warnings << *reason;
    }
    return outcome;
}

int effectiveMinRestHours(int baseHours, const QList<AdjustmentConstraint> &constraints)
{
    int hours = baseHours;
    // With a base of 11, a value of 11.5 gives 12, while a value of 8 leaves 11.
    for (const AdjustmentConstraint &c : constraints)
        if (c.constraintType() == AdjustmentConstraintType::minRestHours && c.numericValue() && *c.numericValue() > 0)
            hours = std::max(hours, adjustmentClampToInt(std::ceil(*c.numericValue())));
    return hours;
}

int effectiveMaxConsecutiveDays(int baseDays, const QList<AdjustmentConstraint> &constraints)
{
    int days = baseDays;
    // With a base of 6, a value of 5.9 gives 5. Values below 1 are skipped, as their floor would
    // allow no working day at all.
    for (const AdjustmentConstraint &c : constraints)
        if (c.constraintType() == AdjustmentConstraintType::maxConsecutiveDays && c.numericValue()
            && *c.numericValue() >= 1)
            days = std::min(days, adjustmentClampToInt(std::floor(*c.numericValue())));
    return days;
}

QString formatHours(double hours)
{
    // 37.754 becomes 37.75 and 12.004 becomes 12. The 1e15 bound keeps the cast to qint64 within
    // range.
    const double rounded = std::round(hours * 100) / 100;
    if (rounded == std::trunc(rounded) && std::abs(rounded) < 1e15)
        return QString::number(qint64(rounded));
    return QString::number(rounded, 'g', QLocale::FloatingPointShortest);
}

} // namespace AdjustmentRules

AdjustmentOutcome RotaRulesEngine::adjustmentOutcomeFor(
    const ServiceUserModel *client, const std::optional<QString> &clientBranchId,
    const QList<AdjustmentConstraint> &liveConstraints, const std::optional<double> &weeklyHours,
    const QString &shiftPatternId, const QList<ShiftPattern> &shiftPatterns, const std::optional<ShiftWindow> &window)
{
    if (liveConstraints.isEmpty())
        return {};
    AdjustmentSlotFacts facts;
    facts.shiftPatternId = shiftPatternId;
    if (window) {
        facts.startMinute = window->start;
        facts.endMinute = window->end;
    }
    facts.clientBranchId = clientBranchId;
    if (client) {
        // Without a client, or with a count below 1, staffRequired stays unset and the
        // lone-working test finds nothing.
        const int required = client->staffingRequirementFor(shiftPatternId, shiftPatterns);
        if (required >= 1)
            facts.staffRequired = required;
    }
    facts.weeklyHours = weeklyHours;
    return AdjustmentRules::evaluate(liveConstraints, facts);
}
