// What one worker's right-to-work card works out from the loaded checks, overrides and scope facts: the
// current check, the earlier checks, the worker's status and the one-line verdict on today.
#pragma once

#include "app/models/worker_checks/right_to_work_records.h"
#include "app/services/core/right_to_work_statuses.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace RightToWorkCard {

/// The first check in list order that is neither withdrawn nor superseded by any loaded check (withdrawn
/// superseders included: withdrawing a repeat check does not bring the older one back).
std::optional<RightToWorkCheckModel> currentCheck(const QList<RightToWorkCheckModel> &checks);
/// Every check but the current one, in list order.
QList<RightToWorkCheckModel> earlierChecks(const QList<RightToWorkCheckModel> &checks);

/// The worker's status as the card judges it: the server's employment type when the facts carry one (else
/// the staff record's), the facts' basis whatever it is, and the live override.
RightToWorkStatus statusFor(const QString &employeeId, const std::optional<QString> &staffRecordType,
                            const std::optional<RightToWorkScopeFacts> &facts,
                            const std::optional<RightToWorkCheckModel> &current,
                            const QList<RightToWorkOverrideRecord> &overrides);

enum class Tone { muted, success, warning, error };

struct StatusLine
{
    Tone tone = Tone::muted;
    QString icon{}; ///< a glyph name of the program's icon set
    QString text{};
    bool operator==(const StatusLine &) const = default;
};

/// The verdict line on `today`.
StatusLine statusLine(const std::optional<QString> &staffRecordType, const std::optional<RightToWorkScopeFacts> &facts,
                      const std::optional<RightToWorkCheckModel> &current,
                      const QList<RightToWorkOverrideRecord> &overrides, const QDate &today);

/// "dd MMM yyyy" with English month names, whatever the machine's language.
QString cardDate(const QDate &day);

} // namespace RightToWorkCard
