// A worker's right-to-work facts as the rota sees them: the gap on a day and whether a live override lifts it.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

/// A manager's lifting of the right-to-work (and sponsorship) block over a window of days.
struct RightToWorkOverride
{
    QString reason; ///< empty for a revoked override
    QDateTime effectiveFrom;
    std::optional<QDateTime> effectiveTo; ///< none: open end

    bool isValid() const;
    /// True when the override is valid and the day's date lies in the window, both ends included.
    bool appliesOn(const QDate &day) const;
};

/// Duty start dates of the right-to-work scope; none means the duty never reaches the key.
namespace RightToWorkScope {
QDate commencementOn();   ///< 29 February 2008
QDate expansionOn();      ///< 1 October 2026
/// Duty start by employment type; outer none when the type has no rule.
std::optional<QDate> inScopeFrom(const QString &employmentType);
/// Duty start by contract basis; outer none when the basis has no rule, inner none when the duty never starts.
std::optional<std::optional<QDate>> inScopeFromBasis(const QString &contractBasis);
} // namespace RightToWorkScope

/// Label of a gap key; an unknown key with its underscores turned into blanks.
QString rightToWorkGapReasonLabel(const QString &key);

struct RightToWorkStatus
{
    QString employeeId;
    std::optional<QString> employmentType;
    std::optional<QDateTime> engagementStart;
    std::optional<QString> contractBasis;
    bool employmentTypesDisagree = false;
    bool hasCurrentCheck = false;
    bool statutoryExcuseEstablished = false;
    std::optional<QDate> permissionEndsOn;
    std::optional<QDate> followUpDueOn;
    std::optional<RightToWorkOverride> override_;

    /// The gap key on the day, or none; never raises for keys without a scope rule.
    std::optional<QString> gapReasonOn(const QDate &day) const;
    /// The gap unless a live override applies on the day.
    std::optional<QString> blockReasonOn(const QDate &day) const;
};
