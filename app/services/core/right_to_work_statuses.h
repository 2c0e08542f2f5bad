// A worker's right-to-work facts as the rota sees them: the gap on a day and whether a live override lifts it.
#pragma once

#include "app/services/core/worker_checks/right_to_work_scope.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class EmployeeModel;
struct RightToWorkCheckModel;
struct RightToWorkOverrideRecord;
struct RightToWorkScopeFacts;

/// A manager's lifting of the right-to-work (and sponsorship) block over a window of days.
struct RightToWorkOverride
{
    QString reason; ///< empty for a revoked override
    QDateTime effectiveFrom;
    std::optional<QDateTime> effectiveTo; ///< none: open end

    bool isValid() const;
    /// True when the override is valid and the day's date lies in the window, both ends included.
    bool appliesOn(const QDate &day) const;
    bool operator==(const RightToWorkOverride &) const = default;
};

/// Label of a gap key; an unknown key with its underscores turned into blanks.
QString rightToWorkGapReasonLabel(const QString &key);

/// One worker's right-to-work facts. A plain value, built afresh whenever its sources load.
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

    /// The gap key on the day, or none; never raises for keys without a scope rule. Without a contract basis,
    /// when the server's employment type disagrees with the staff record's, a missing check is not a gap.
    std::optional<QString> gapReasonOn(const QDate &day) const;
    /// The gap unless a live override applies on the day.
    std::optional<QString> blockReasonOn(const QDate &day) const;
    bool operator==(const RightToWorkStatus &) const = default;
};

/// One status per employee, in the employees' order. The current check of a worker is the first of `checks`
/// (in list order) that is not withdrawn; the override is the first of the worker's records that is not
/// revoked. Checks and overrides carry document-store staff ids; `scopeFacts` is keyed the same way.
QList<RightToWorkStatus> rightToWorkStatusesFor(const QList<RightToWorkCheckModel> &checks,
                                                const QList<EmployeeModel> &employees,
                                                const QList<RightToWorkOverrideRecord> &overrides,
                                                const QHash<QString, RightToWorkScopeFacts> &scopeFacts);

/// The first record of the list that is not revoked, or none.
std::optional<RightToWorkOverrideRecord> liveRightToWorkOverride(const QList<RightToWorkOverrideRecord> &overrides);
