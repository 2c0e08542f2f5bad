/*
 * Decides whether one worker may take one rota slot by running the rules one after another over
 * plain lists, with nothing kept between calls. The slot id is split on underscores into client,
 * day and pattern, and those parts, with the merged rota, feed the checks. The first rule that
 * blocks ends the run, so the order of the checks decides which message comes back. Warnings are
 * gathered only after every blocking check has passed, and are joined into one result.
 */
#include "tests/core/rota_validation/literal_validation.h"

#include "app/services/core/compliance_status.h"
#include "app/services/core/rota/adjustment_rules.h"
#include "app/services/core/rota/rest_periods.h"
#include "app/services/core/rota/rule_priorities.h"
#include "app/services/core/rota/scheduling_rules.h"
#include "app/services/core/rota/young_worker_limits.h"

#include <QLocale>

#include <cmath>

using namespace Qt::StringLiterals;
namespace E = RotaRulesEngine;

namespace {
namespace TAVRIN_UNIT {

// The first pattern with the id wins when the list holds the id twice: with Early 07:00 to 15:00
// listed before Early 06:00 to 12:00, the former is returned. The pointer refers into the caller's
// list, so it must not outlive or survive a change of that list. Null means the id is unknown.
const ShiftPattern *literalPattern(const QList<ShiftPattern> &patterns, const QString &id)
{
    for (const ShiftPattern &p : patterns)
        if (p.id() == id)
            return &p;
    return nullptr;
}

// Reports the first clash met while walking the rota, in two ways: the same day text and pattern
// id, or overlapping hours on the same or a neighbouring day. The text match comes first and needs
// no pattern, so it also works for a pattern id that is not in the list.
std::optional<QString> literalDoubleBooking(const EmployeeModel &worker, const QDate &day, const RotaAssignments &all,
                                            const QString &patternId, const QList<ShiftPattern> &patterns,
                                            const ShiftPattern *slotPattern, const QString &slotId)
{
    const QStringList slotParts = slotId.split(u'_');
    // The comparison key is the slot's own text, not the resolved day. For c1_Mon_Early it is
    // "Mon_Early", which does not equal "2025-03-03_Early"; such a pair can only be caught by the
    // overlap test below.
    const QString base =
        slotParts.size() >= 3 ? slotParts[1] + u'_' + slotParts[2] : day.toString(u"yyyy-MM-dd"_s) + u'_' + patternId;
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        // The slot being validated is passed over, or a worker who already holds it would clash
        // with themselves.
        if (!it.value() || it.value()->id() != worker.id() || it.key() == slotId)
            continue;
        const QStringList parts = it.key().split(u'_');
        if (parts.size() < 3)
            continue;
        // A fourth part is ignored, so c1_2025-03-03_Early_1 and c1_2025-03-03_Early_2 count as
        // the same shift and one worker cannot hold both.
        if (parts[1] + u'_' + parts[2] == base)
            return u"Busy on another shift"_s;
        if (!slotPattern)
            continue;
        // Keys that carry a weekday name do not parse as a date and drop out here, after they had
        // their chance at the text match.
        const QDate other = QDate::fromString(parts[1], u"yyyy-MM-dd"_s);
        if (!other.isValid())
            continue;
        // The day before and the day after matter because a window may cross midnight.
        const qint64 apart = E::calendarDaysBetween(day, other);
        if (apart < -1 || apart > 1)
            continue;
        const ShiftPattern *otherPattern = literalPattern(patterns, parts[2]);
        if (!otherPattern)
            continue;
        // Both windows are measured in minutes from the same day, which makes them comparable.
        // Early on the day runs 420 to 900, and Night from the day before runs -240 to 480, so the
        // two overlap by an hour.
        const auto a = E::windowMinutes(day, day, *slotPattern);
        const auto b = E::windowMinutes(day, other, *otherPattern);
        // The comparisons are strict, so a shift that starts the minute another ends, such as
        // Close at 15:00 after Early, is no overlap.
        if (a && b && a->start < b->end && b->start < a->end)
            return u"Overlaps with "_s + otherPattern->name() + u" shift"_s;
    }
    return std::nullopt;
}

} // namespace TAVRIN_UNIT
using namespace TAVRIN_UNIT;
} // namespace

// Each block returns at once, so moving a check changes the message wherever two rules apply
// together. The client may be absent, in which case the role, group and team leader rules are
// skipped.
ValidationResult literalValidateAssignment(const ValidationWorld &w, const EmployeeModel &worker, const QString &slotId)
{
    const QStringList parts = slotId.split(u'_');
    // An id such as c0_2025-03-03 has no pattern part, so it is accepted without a check; the
    // indexing of parts below relies on this.
    if (parts.size() < 3)
        return ValidationResult::valid();
    const RotaAssignments all = E::mergeAssignments(w.context, w.current);
    const QDate day = E::slotDayFor(parts[1], w.weekStart);
    const RulePriorities rules = RulePriorities::fromConfigs(w.configs);
    const ServiceUserModel *client = w.client ? &*w.client : nullptr;
    const QString &patternId = parts[2];
    // A pattern id missing from the list leaves this null and the window empty. The later steps
    // have to cope with both, and the spill into later days is then not examined.
    const ShiftPattern *slotPattern = literalPattern(w.patterns, patternId);
    const std::optional<E::ShiftWindow> window =
        slotPattern ? E::windowMinutes(day, day, *slotPattern) : std::optional<E::ShiftWindow>();
    const auto block = [](const QString &m) { return ValidationResult::blocked(m); };

    if (rules.isEnabled(u"contract_compliance"_s)) {
        if (auto r = E::contractStatusBlockReason(worker.contractStatus()))
            return block(u"P1 Block: "_s + *r);
        // The end date itself can still be worked; only days after it are blocked.
        if (worker.serviceEndDate() && day > worker.serviceEndDate()->date())
            return block(u"P1 Block: Service ended before this date"_s);
    }
    if (rules.isEnabled(u"compliance_check"_s))
        for (const ComplianceRecordModel &r : w.records)
            if (r.staffId() == worker.id() && ComplianceStatus::computeStatus(day, r) == ComplianceStatus::expired)
                return block(u"P1 Block: Expired compliance record ("_s + r.name() + u')');
    if (rules.isEnabled(u"right_to_work"_s))
        if (auto r = E::rightToWorkBlockReason(worker, day, w.rightToWork))
            return block(u"P1 Block: Right to work — "_s + *r);
    if (rules.isEnabled(u"sponsorship"_s))
        if (auto r = E::sponsorshipBlockReason(worker, day, w.sponsorship))
            return block(u"P1 Block: Sponsorship — "_s + *r);
    if (rules.isEnabled(u"young_worker"_s))
        if (auto r = E::youngWorkerBlockReason(w.breaks, worker, day, all, w.patterns, slotPattern, slotId))
            return block(u"P1 Block: "_s + *r);
    if (rules.isEnabled(u"training"_s))
        for (const TrainingModel &t : w.trainings)
            if (t.assignedStaffIds().contains(worker.id())
                && E::overlapsDayRange(day, window, t.date().date(), (t.endDate() ? *t.endDate() : t.date()).date()))
                return block(u"P1 Block: Employee on Training ("_s + t.name() + u')');
    if (rules.isEnabled(u"holiday"_s))
        for (const QDateTime &h : worker.holidays())
            if (E::overlapsDayRange(day, window, h.date(), h.date()))
                return block(u"P2 Block: On approved leave (holiday/sick)"_s);
    if (rules.isEnabled(u"availability"_s)) {
        if (auto r = E::availabilityBlockReason(worker, day, patternId, slotPattern ? slotPattern->name() : QString()))
            return block(u"P2 Block: "_s + *r);
        if (window) {
            // Counts the calendar days the shift touches. Night ends at minute 1920, which gives
            // 2, so the loop visits the next day once; an end at exactly 1440 gives 1 and the loop
            // does not run.
            const auto n = qint64(std::ceil(window->end / 1440));
            for (qint64 i = 1; i <= n - 1; ++i) {
                const QDate later = day.addDays(i);
                for (const ShiftPattern &p : w.patterns) {
                    const auto pw = E::windowMinutes(day, later, p);
                    // Only patterns that share time with the shift count. For Night, the next
                    // day's Early starts at 1860, before 1920, and is checked; Morning starts at
                    // 1920 and is skipped.
                    if (!pw || window->start >= pw->end || pw->start >= window->end)
                        continue;
                    if (E::availabilityBlockReason(worker, later, p.id()))
                        return block(u"P2 Block: Runs into "_s + QLocale::c().toString(later, u"ddd d MMM"_s)
                                     + u", when they are unavailable ("_s + p.name() + u')');
                }
            }
        }
    }
    if (client && rules.isEnabled(u"role_requirement"_s))
        for (const ImportantDateModel &d : client->importantDates()) {
            const QDate from = d.date().date();
            // Without an end date the requirement holds for one day; both ends of the range are
            // included.
            const QDate to = d.endDate() ? d.endDate()->date() : from;
            if (day < from || day > to)
                continue;
            const QStringList roles = E::requiredRolesIn(d.requirement());
            if (roles.isEmpty())
                continue;
            bool met = false;
            for (const QString &r : roles)
                met = met || worker.role().trimmed().toLower().contains(r);
            if (!met)
                return block(u"P2 Block: "_s + d.type() + u" requires "_s + d.requirement());
        }
    if (rules.isEnabled(u"double_booking"_s))
        if (auto r = literalDoubleBooking(worker, day, all, patternId, w.patterns, slotPattern, slotId))
            return block(u"Conflict: "_s + *r);
    // Stays empty when the rule is off. It is filled before both the outcome and the rest limits,
    // since each of them reads it.
    QList<AdjustmentConstraint> live;
    if (rules.isEnabled(u"reasonable_adjustments"_s))
        live = AdjustmentRules::liveFor(day, w.constraints, worker.id());
    const AdjustmentOutcome outcome =
        E::adjustmentOutcomeFor(client, w.branchId, live, w.weeklyHours, patternId, w.patterns, window);
    if (outcome.isBlocked())
        return block(u"P1 Block: Agreed adjustment — "_s + outcome.blockReasons().first());
    const E::RestLimits limits = E::effectiveRestLimits(rules, live);
    if (limits.applies)
        if (auto r = E::restPeriodBlockReason(worker, day, limits.maxConsecutiveDays, limits.minRestHours, all,
                                              w.patterns, slotPattern, slotId))
            return block(u"Rest Block: "_s + *r);

    QStringList warnings;
    for (const QString &x : outcome.warnings)
        warnings << u"Adjustment: "_s + x;
    if (client && rules.isEnabled(u"group_match"_s)) {
        // Only groups that are client group categories are compared. A worker left with none, or a
        // client without a group, gets no warning.
        QStringList groups;
        for (const QString &g : worker.assignedGroups())
            if (SchedulingRuleCatalog::isClientGroupCategory(g.trimmed()))
                groups << g.trimmed();
        const QString group = client->group().trimmed();
        if (!group.isEmpty() && !groups.isEmpty() && !groups.contains(group))
            warnings << u"P3 Warning: Group mismatch"_s;
    }
    if (client && rules.isEnabled(u"team_leader"_s)
        && !E::isTeamLeaderFor(worker, *client, day, patternId, w.leaders)) {
        bool someMatch = false;
        for (const TeamLeaderAssignment &a : w.leaders)
            someMatch = someMatch || E::tlMatchesSlot(a, client->id(), day, patternId);
        bool leaderHere = false;
        // A leader in a sibling slot excuses this worker only where the shift needs two or more
        // people. A pattern missing from the staffing map reads as 0, so there the warning stays.
        if (someMatch && client->shiftStaffingRequirements().value(patternId) >= 2)
            for (auto it = all.cbegin(); it != all.cend(); ++it) {
                const QStringList k = it.key().split(u'_');
                if (it.key() == slotId || k.size() < 3 || k[0] != parts[0] || k[1] != parts[1] || k[2] != parts[2])
                    continue;
                leaderHere =
                    leaderHere || (it.value() && E::isTeamLeaderFor(*it.value(), *client, day, patternId, w.leaders));
            }
        if (someMatch && !leaderHere)
            warnings << u"P3 Warning: Not the assigned Team Leader"_s;
    }
    if (warnings.isEmpty())
        return ValidationResult::valid();
    return ValidationResult::warning(warnings.join(u". "_s));
}
