/*
 * Finds the planner's conflicts in two passes over shared weekly totals. The first takes each
 * filled slot of the current assignments, works out the worker's hours in that slot's week and
 * reports what the validation index does not pass. The second holds each worker's hours against
 * their minimum, maximum and contracted hours, for the weeks the first pass collected, so the
 * passes cannot change places. Both get their hours from one cache keyed by week and worker.
 */
#include "app/services/core/rota/conflict_report.h"

#include "app/models/worker_checks/adjustment_models.h"
#include "app/models/compliance/compliance_record_model.h"
#include "app/models/employee_model.h"
#include "app/models/priority_config.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/models/team_leader_assignment.h"
#include "app/models/compliance/training_model.h"
#include "app/services/core/right_to_work_statuses.h"
#include "app/services/core/rota/rule_priorities.h"
#include "app/services/core/rota/shift_length.h"
#include "app/services/core/rota/validation_index.h"
#include "app/services/core/rota/weekly_hours.h"
#include "app/services/core/sponsorship_statuses.h"

#include <QLocale>

#include <set>

using namespace Qt::StringLiterals;

namespace RotaRulesEngine {

namespace {

// Weeks counted from weekStart, rounded down so that earlier days get negative numbers. Day 6 is
// in week 0 and day 7 in week 1; day -1 gives -((1 + 6) / 7) = -1, day -7 also -1, and day -8
// gives -2. Plain division rounds toward zero and would put day -1 in week 0.
qint64 conflictWeekBucket(const QDate &weekStart, const QDate &date)
{
    const qint64 days = calendarDaysBetween(weekStart, date);
    return days >= 0 ? days / 7 : -((-days + 6) / 7);
}

/// 16 -> "16.0", 37.5 -> "37.5": the shortest form, with at least one decimal.
QString conflictLimitText(double value)
{
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    // A whole number comes out of the shortest form without a point. Infinity and NaN have none
    // either, and must not end up as "inf.0".
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u"inf"_s) && !text.contains(u"nan"_s))
        text += u".0"_s;
    return text;
}

} // namespace

// Shared by withMaxHoursWarning and the worker pass of computeConflicts, so that both word the
// finding alike.
QString overMaxHoursMessage(double hours, double maxHours)
{
    return u"P5: Over Max Hours ("_s + QString::number(hours, 'f', 1) + u" > "_s + conflictLimitText(maxHours) + u')';
}

ValidationResult withMaxHoursWarning(ValidationResult result, double weeklyHours, const EmployeeModel &worker,
                                     const RulePriorities &priorities)
{
    // The comparison goes through wholeMinutes, as in the worker pass below, so that both draw the
    // line at the same place; hours equal to the maximum are not over it.
    if (result.severity == ValidationSeverity::block || !priorities.isEnabled(u"max_hours"_s)
        || wholeMinutes(weeklyHours) <= wholeMinutes(worker.maxHours()))
        return result;
    const QString over = overMaxHoursMessage(weeklyHours, worker.maxHours());
    // A passing result turns into a warning and its own message is dropped; one that was already
    // flagged keeps its message in front, as "<message>. P5: ...".
    return ValidationResult::warning(result.isValid ? over : result.message + u". "_s + over);
}

const ServiceUserModel &placeholderClient()
{
    // Built once and kept until the process ends, so computeConflicts can hold its address like
    // that of a real client.
    static const ServiceUserModel placeholder = [] {
        ServiceUserModel::Fields f;
        f.id = f.name = f.initials = f.address = f.location = f.group = u"?"_s;
        return ServiceUserModel(std::move(f));
    }();
    return placeholder;
}

QList<SchedulerWarning>
computeConflicts(const QList<AdjustmentConstraint> &adjustmentConstraints, const QList<TrainingModel> &trainings,
                 const QMap<QString, int> &breakMinutesByPattern, const QHash<QString, QString> &clientBranchIds,
                 const QList<ServiceUserModel> &clients, const QList<ComplianceRecordModel> &complianceRecords,
                 const RotaAssignments &contextAssignments, const QList<PriorityConfig> &priorityConfigs,
                 const QList<RightToWorkStatus> &rightToWorkStatuses, const RotaAssignments &currentAssignments,
                 const QList<ShiftPattern> &shiftPatterns, const QList<SponsorshipStatus> &sponsorshipStatuses,
                 const QList<EmployeeModel> &workers, const QList<TeamLeaderAssignment> &teamLeaderAssignments,
                 const QDate &weekStart)
{
    const RotaValidationIndex index(
        RotaValidationIndex::Inputs{adjustmentConstraints, trainings, breakMinutesByPattern, complianceRecords,
                                    contextAssignments, currentAssignments, priorityConfigs, rightToWorkStatuses,
                                    shiftPatterns, sponsorshipStatuses, teamLeaderAssignments, weekStart});

    // Every worker's slots of the whole view, in map order, so that a weekly total walks only their own.
    QHash<QString, QStringList> slotsByWorker;
    for (auto it = index.allAssignments().cbegin(); it != index.allAssignments().cend(); ++it)
        if (it.value())
            slotsByWorker[it.value()->id()] << it.key();
    // With duplicate ids the first client wins. The pointers reach into `clients`, which must stay
    // unchanged while the map is used.
    QHash<QString, const ServiceUserModel *> clientById;
    for (const ServiceUserModel &c : clients)
        if (!clientById.contains(c.id()))
            clientById.insert(c.id(), &c);

    QHash<std::pair<qint64, QString>, double> weeklyTotals;
    // A worker with five slots in one week asks for the same total five times, and the worker pass
    // asks again; only the first call walks the slots. Bucket -1 starts seven days before
    // weekStart.
    const auto weeklyTotal = [&](qint64 bucket, const QString &workerId) {
        const std::pair<qint64, QString> key{bucket, workerId};
        const auto cached = weeklyTotals.constFind(key);
        if (cached != weeklyTotals.constEnd())
            return cached.value();
        const double hours = weeklyHoursOfSlots(breakMinutesByPattern, slotsByWorker.value(workerId), shiftPatterns,
                                                weekStart.addDays(7 * bucket));
        weeklyTotals.insert(key, hours);
        return hours;
    };

    QList<SchedulerWarning> report;
    // The shown week is in from the start, so that workers without any shift are still checked
    // against their minimum.
    std::set<qint64> buckets{0};
    bool undatedSlot = false;
    for (auto it = currentAssignments.cbegin(); it != currentAssignments.cend(); ++it) {
        if (!it.value())
            continue;
        const EmployeeModel &worker = *it.value();
        const QString &slotId = it.key();
        const QStringList parts = slotId.split(u'_');
        // split() returns at least one piece even for an empty id, so parts[0] exists.
        const ServiceUserModel *client = clientById.value(parts[0], &placeholderClient());
        const auto branch = clientBranchIds.constFind(client->id());
        const std::optional<QString> branchId =
            branch == clientBranchIds.constEnd() ? std::nullopt : std::optional(branch.value());
        const QDate date = parts.size() >= 2 ? QDate::fromString(parts[1], u"yyyy-MM-dd"_s) : QDate();
        // A slot without a readable date is counted in the shown week.
        const qint64 bucket = date.isValid() ? conflictWeekBucket(weekStart, date) : 0;
        if (parts.size() >= 3) {
            if (date.isValid())
                buckets.insert(bucket);
            else
                undatedSlot = true;
        }
        const ValidationResult result =
            index.validate(worker, client, slotId, weeklyTotal(bucket, worker.id()), branchId);
        // Hours over the maximum are not joined to the slot's message here; the worker pass
        // reports them once per worker and week, not once per slot.
        if (!result.isValid)
            report << SchedulerWarning{worker.name(), result.message, slotId, result.severity};
    }

    // An undated slot belongs to no particular calendar week, so a single one limits the hours
    // check to the shown week: {-1, 0, 1} becomes {0}, and the messages then name no week.
    if (undatedSlot || buckets.size() == 1)
        buckets = {0};
    const RulePriorities &rules = index.priorities();
    const bool minOn = rules.isEnabled(u"min_hours"_s);
    const bool maxOn = rules.isEnabled(u"max_hours"_s);
    const bool contractOn = rules.isEnabled(u"contract_target"_s);
    for (const EmployeeModel &worker : workers)
        for (const qint64 bucket : buckets) {
            const QDate week = weekStart.addDays(7 * bucket);
            const double hours = weeklyTotal(bucket, worker.id());
            const QString suffix =
                buckets.size() > 1 ? u" — week of "_s + QLocale::c().toString(week, u"d MMM"_s) : QString();
            const QString shown = QString::number(hours, 'f', 1);
            const qint64 minutes = wholeMinutes(hours);
            QString message;
            // At most one finding per worker and week, the first that applies. With limits of 20,
            // 48 and contracted 37.5, 50 hours gives only P5 and 40 hours gives P6; with the
            // maximum rule off, 50 hours gives P6 as well.
            if (minOn && minutes < wholeMinutes(worker.minHours()))
                message = u"P4: Under Min Hours ("_s + shown + u" < "_s + conflictLimitText(worker.minHours()) + u')';
            else if (maxOn && minutes > wholeMinutes(worker.maxHours()))
                message = overMaxHoursMessage(hours, worker.maxHours());
            else if (contractOn && minutes > wholeMinutes(worker.contractHours()))
                message =
                    u"P6: Above Contract ("_s + shown + u" > "_s + conflictLimitText(worker.contractHours()) + u')';
            // The empty slot id marks an hours finding, which plannerFindings keeps whatever dates
            // are being published.
            if (!message.isEmpty())
                report << SchedulerWarning{worker.name(), message + suffix, QString(), ValidationSeverity::warning};
        }
    return report;
}

} // namespace RotaRulesEngine
