/*
 * Works out, per employee and day, whether there is a gap in the right to work evidence and
 * whether that gap blocks the person. rightToWorkStatusesFor gathers the current check, live
 * override and scope facts into one RightToWorkStatus per employee. From that, gapReasonOn asks
 * RightToWorkScope for a reason key, and blockReasonOn drops the reason when an override applies
 * on the day. rightToWorkGapReasonLabel turns such a key into words for display.
 */
#include "app/services/core/right_to_work_statuses.h"

#include "app/models/employee_model.h"
#include "app/models/worker_checks/right_to_work_records.h"

#include <QHash>

using namespace Qt::StringLiterals;

bool RightToWorkOverride::isValid() const
{
    // An override must carry a reason: one that is empty or only spaces never applies, whatever
    // its dates.
    return !reason.trimmed().isEmpty();
}

bool RightToWorkOverride::appliesOn(const QDate &day) const
{
    if (!isValid())
        return false;
    // Only calendar days are compared and both ends count. An override from 15:00 on 5 March to
    // 09:00 on 9 March covers the whole of 5 to 9 March. Without an end it runs on.
    if (day < effectiveFrom.date())
        return false;
    if (!effectiveTo)
        return true;
    return day <= effectiveTo->date();
}

QString rightToWorkGapReasonLabel(const QString &key)
{
    static const QHash<QString, QString> labels{
        {u"never_checked"_s, u"No check recorded yet"_s},
        {u"newly_in_scope"_s, u"In scope from 1 October 2026 — no check recorded yet"_s},
        {u"no_statutory_excuse"_s, u"A check is recorded, but not the evidence of a statutory excuse"_s},
        {u"expired_permission"_s, u"Permission to work has ended"_s},
        {u"follow_up_overdue"_s, u"A follow-up check is due"_s},
        {u"late_check"_s,
         u"Late check — recorded after this person started, so it does not cover the period before it"_s},
    };
    const auto it = labels.constFind(key);
    // A key outside the table is shown with spaces for underscores, so "some_new_key" reads "some
    // new key" and the reason is not lost.
    if (it != labels.constEnd())
        return it.value();
    QString text = key;
    return text.replace(u'_', u' ');
}

std::optional<QString> RightToWorkStatus::gapReasonOn(const QDate &day) const
{
    // Only keys with a scope rule reach the rule, so it never raises here.
    if (contractBasis) {
        // A contract basis, when present, decides the scope alone and the employment type is not
        // consulted. Without a basis, an absent, empty or unscoped employment type means no gap is
        // reported.
        if (!RightToWorkScope::inScopeFromBasis(*contractBasis))
            return std::nullopt;
    } else if (!employmentType || employmentType->isEmpty() || !RightToWorkScope::inScopeFrom(*employmentType)) {
        return std::nullopt;
    }
    std::optional<QString> reason =
        RightToWorkScope::gapReason(day, {
                                             .contractBasis = contractBasis,
                                             .employmentType = employmentType,
                                             .engagementStart = engagementStart,
                                             .followUpDueOn = followUpDueOn,
                                             .hasCurrentCheck = hasCurrentCheck,
                                             .permissionEndsOn = permissionEndsOn,
                                             .statutoryExcuseEstablished = statutoryExcuseEstablished,
                                         });
    // The filter below applies only when the scope rests on an employment type on which the two
    // sources disagree. A contract basis settles the scope, so its reasons pass unchanged.
    if (!reason || contractBasis || !employmentTypesDisagree)
        return reason;
    // With the type in dispute, these two reasons, both labelled as no check recorded, are
    // withheld. Reasons such as an ended permission or an overdue follow-up are still returned.
    if (*reason == u"never_checked"_s || *reason == u"newly_in_scope"_s)
        return std::nullopt;
    return reason;
}

std::optional<QString> RightToWorkStatus::blockReasonOn(const QDate &day) const
{
    std::optional<QString> gap = gapReasonOn(day);
    if (!gap)
        return std::nullopt;
    // The override lifts the block only. gapReasonOn does not look at it and goes on reporting the
    // gap for the same day.
    if (override_ && override_->appliesOn(day))
        return std::nullopt;
    return gap;
}

QList<RightToWorkStatus> rightToWorkStatusesFor(const QList<RightToWorkCheckModel> &checks,
                                                const QList<EmployeeModel> &employees,
                                                const QList<RightToWorkOverrideRecord> &overrides,
                                                const QHash<QString, RightToWorkScopeFacts> &scopeFacts)
{
    // The first check per person that is not withdrawn wins, so the order of the list decides
    // which one counts as current. The map holds pointers into the caller's list, used only during
    // this call.
    QHash<QString, const RightToWorkCheckModel *> currentByStaff;
    for (const RightToWorkCheckModel &c : checks)
        if (!c.isWithdrawn() && !currentByStaff.contains(c.staffId))
            currentByStaff.insert(c.staffId, &c);
    // Overrides follow the same rule: the first one not revoked is taken. Its dates are not tested
    // here but later, in appliesOn.
    QHash<QString, const RightToWorkOverrideRecord *> liveByStaff;
    for (const RightToWorkOverrideRecord &o : overrides)
        if (!o.isRevoked() && !liveByStaff.contains(o.staffId))
            liveByStaff.insert(o.staffId, &o);

    QList<RightToWorkStatus> out;
    out.reserve(employees.size());
    for (const EmployeeModel &e : employees) {
        const auto factsIt = scopeFacts.constFind(e.id());
        const RightToWorkScopeFacts *facts = factsIt == scopeFacts.constEnd() ? nullptr : &factsIt.value();
        // For a person without an entry, value() returns a null pointer, which the fields below
        // read as no check or no override.
        const RightToWorkCheckModel *check = currentByStaff.value(e.id());
        const RightToWorkOverrideRecord *live = liveByStaff.value(e.id());
        const bool serverType = facts && facts->employmentType;
        // Each employee gets a status, even with no check or facts. The type from the scope facts
        // is preferred over the employee's own, and a disagreement is flagged only when the facts
        // hold a type: facts "a" against employee "b" uses "a" and sets the flag.
        out.append(RightToWorkStatus{
            .employeeId = e.id(),
            .employmentType = serverType ? facts->employmentType : e.employmentType(),
            .engagementStart = facts ? facts->startDate : std::nullopt,
            .contractBasis = facts ? facts->rtwContractBasis : std::nullopt,
            .employmentTypesDisagree = serverType && facts->employmentType != e.employmentType(),
            .hasCurrentCheck = check != nullptr,
            .statutoryExcuseEstablished = check && check->statutoryExcuseEstablished,
            .permissionEndsOn = check ? check->permissionExpiresOn : std::nullopt,
            .followUpDueOn = check ? check->followUpDueOn : std::nullopt,
            .override_ = live ? std::optional(live->toEngineOverride()) : std::nullopt,
        });
    }
    return out;
}

std::optional<RightToWorkOverrideRecord> liveRightToWorkOverride(const QList<RightToWorkOverrideRecord> &overrides)
{
    // Neither the staff id nor the dates are looked at, so the list should already belong to one
    // person, and the result may not apply today.
    for (const RightToWorkOverrideRecord &o : overrides)
        if (!o.isRevoked())
            return o;
    return std::nullopt;
}
