#include "app/services/core/sponsorship_statuses.h"

#include <QLocale>

using namespace Qt::StringLiterals;

bool SponsorshipWindow::runsOn(const QDate &day) const
{
    return !end || *end >= day;
}

std::optional<QString> SponsorshipStatus::blockReasonOn(const QDate &day) const
{
    std::optional<QDate> latest;
    bool anyRunning = false;
    for (const SponsorshipWindow &window : windows) {
        if (!window.runsOn(day))
            continue;
        anyRunning = true;
        // A permission whose end is not on file never blocks.
        if (!window.visaExpiresOn)
            return std::nullopt;
        if (!latest || *window.visaExpiresOn > *latest)
            latest = window.visaExpiresOn;
    }
    if (!anyRunning || !latest || *latest >= day)
        return std::nullopt;
    if (override_ && override_->appliesOn(day))
        return std::nullopt;
    return u"sponsored permission to work expired on "_s + QLocale::c().toString(*latest, u"d MMM yyyy"_s)
        + u". If a statutory excuse is held — an in-time extension, or a positive verification from the "
          u"Employer Checking Service — record a right-to-work override."_s;
}
