#include "app/services/core/right_to_work_statuses.h"

#include <QHash>

using namespace Qt::StringLiterals;

bool RightToWorkOverride::isValid() const
{
    return !reason.trimmed().isEmpty();
}

bool RightToWorkOverride::appliesOn(const QDate &day) const
{
    if (!isValid())
        return false;
    if (day < effectiveFrom.date())
        return false;
    if (!effectiveTo)
        return true;
    return day <= effectiveTo->date();
}

QDate RightToWorkScope::commencementOn()
{
    return QDate(2008, 2, 29);
}

QDate RightToWorkScope::expansionOn()
{
    return QDate(2026, 10, 1);
}

std::optional<QDate> RightToWorkScope::inScopeFrom(const QString &employmentType)
{
    static const QStringList always{u"permanent"_s, u"fixed_term"_s, u"zero_hours"_s, u"low_hours"_s};
    static const QStringList expanded{u"agency"_s, u"bank"_s, u"casual"_s, u"contractor"_s, u"self_employed"_s};
    if (always.contains(employmentType))
        return commencementOn();
    if (expanded.contains(employmentType))
        return expansionOn();
    return std::nullopt;
}

std::optional<std::optional<QDate>> RightToWorkScope::inScopeFromBasis(const QString &contractBasis)
{
    if (contractBasis == u"contract_of_employment"_s)
        return std::optional<QDate>(commencementOn());
    if (contractBasis == u"workers_contract"_s || contractBasis == u"individual_sub_contractor"_s
        || contractBasis == u"online_matching_service"_s)
        return std::optional<QDate>(expansionOn());
    if (contractBasis == u"own_account"_s || contractBasis == u"supplied_by_employment_business"_s)
        return std::optional<QDate>();
    return std::nullopt;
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
         u"The check was recorded after this person started — it does not cover the period before it"_s},
    };
    const auto it = labels.constFind(key);
    if (it != labels.constEnd())
        return it.value();
    QString text = key;
    return text.replace(u'_', u' ');
}

std::optional<QString> RightToWorkStatus::gapReasonOn(const QDate &day) const
{
    std::optional<QDate> dutyStart;
    if (contractBasis) {
        const std::optional<std::optional<QDate>> entry = RightToWorkScope::inScopeFromBasis(*contractBasis);
        if (!entry)
            return std::nullopt;
        dutyStart = *entry;
    } else {
        if (!employmentType || employmentType->isEmpty())
            return std::nullopt;
        const std::optional<QDate> entry = RightToWorkScope::inScopeFrom(*employmentType);
        if (!entry)
            return std::nullopt;
        dutyStart = entry;
    }

    // In scope only once the duty has started, and only for engagements that began after it did.
    if (!dutyStart || day < *dutyStart)
        return std::nullopt;
    if (engagementStart && engagementStart->date() < *dutyStart)
        return std::nullopt;

    std::optional<QString> reason;
    if (!hasCurrentCheck)
        reason = *dutyStart >= RightToWorkScope::expansionOn() ? u"newly_in_scope"_s : u"never_checked"_s;
    else if (!statutoryExcuseEstablished)
        reason = u"no_statutory_excuse"_s;
    else if (permissionEndsOn && *permissionEndsOn <= day)
        reason = u"expired_permission"_s;
    else if (followUpDueOn && *followUpDueOn <= day)
        reason = u"follow_up_overdue"_s;
    if (!reason)
        return std::nullopt;
    if (contractBasis || !employmentTypesDisagree)
        return reason;
    if (*reason == u"never_checked"_s || *reason == u"newly_in_scope"_s)
        return std::nullopt;
    return reason;
}

std::optional<QString> RightToWorkStatus::blockReasonOn(const QDate &day) const
{
    std::optional<QString> gap = gapReasonOn(day);
    if (!gap)
        return std::nullopt;
    if (override_ && override_->appliesOn(day))
        return std::nullopt;
    return gap;
}
