// A sponsored worker's permission windows and the rota block they give on a day.
#pragma once

#include "app/services/core/right_to_work_statuses.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

class EmployeeModel;
struct RightToWorkOverrideRecord;
struct SponsorshipModel;

struct SponsorshipWindow
{
    std::optional<QDate> visaExpiresOn;
    std::optional<QDate> end; ///< none while the sponsorship runs

    /// Runs on the day when it has no end or its end is not before the day.
    bool runsOn(const QDate &day) const;
    bool operator==(const SponsorshipWindow &) const = default;
};

struct SponsorshipStatus
{
    QString employeeId;
    QList<SponsorshipWindow> windows;
    std::optional<RightToWorkOverride> override_;

    /// The block text for the day, or none when the worker may be rostered.
    std::optional<QString> blockReasonOn(const QDate &day) const;
    bool operator==(const SponsorshipStatus &) const = default;
};

/// One status per employee, in the employees' order: a window per sponsorship of the worker (list order) and
/// the override of the worker's first record that is not revoked. Records carry document-store staff ids;
/// those that match no employee are ignored.
QList<SponsorshipStatus> sponsorshipStatusesFor(const QList<EmployeeModel> &employees,
                                                const QList<RightToWorkOverrideRecord> &overrideRecords,
                                                const QList<SponsorshipModel> &sponsorships);
