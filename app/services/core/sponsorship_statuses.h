// A sponsored worker's permission windows and the rota block they give on a day.
#pragma once

#include "app/services/core/right_to_work_statuses.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

struct SponsorshipWindow
{
    std::optional<QDate> visaExpiresOn;
    std::optional<QDate> end; ///< none while the sponsorship runs

    /// Runs on the day when it has no end or its end is not before the day.
    bool runsOn(const QDate &day) const;
};

struct SponsorshipStatus
{
    QString employeeId;
    QList<SponsorshipWindow> windows;
    std::optional<RightToWorkOverride> override_;

    /// The block text for the day, or none when the worker may be rostered.
    std::optional<QString> blockReasonOn(const QDate &day) const;
};
