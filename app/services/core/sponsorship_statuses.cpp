/*
 * Works out whether a worker's sponsored permission to work has run out on a given day. The
 * sponsorship and override records are first grouped by staff id into one status per employee;
 * each status can then be asked about any day without the records.
 */
#include "app/services/core/sponsorship_statuses.h"

#include "app/models/employee_model.h"
#include "app/models/worker_checks/right_to_work_records.h"
#include "app/models/worker_checks/sponsorship_records.h"

#include <QHash>

using namespace Qt::StringLiterals;

bool SponsorshipWindow::runsOn(const QDate &day) const
{
    // The end day itself still counts as running, and a window without an end never stops.
    return !end || *end >= day;
}

std::optional<QString> SponsorshipStatus::blockReasonOn(const QDate &day) const
{
    // The latest expiry among the running windows decides. With expiries on 1 March and 1 June, 1
    // April is not blocked, while 2 June is, and the reason names 1 June.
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
    // A worker with no running sponsorship is not blocked here, and the expiry day itself is still
    // allowed.
    if (!anyRunning || !latest || *latest >= day)
        return std::nullopt;
    if (override_ && override_->appliesOn(day))
        return std::nullopt;
    return u"sponsored permission to work expired on "_s + SponsorshipReading::formatDay(*latest)
           + u". If a statutory excuse is held — an in-time extension, or a positive verification from the "
             u"Employer Checking Service — record a right-to-work override."_s;
}

QList<SponsorshipStatus> sponsorshipStatusesFor(const QList<EmployeeModel> &employees,
                                                const QList<RightToWorkOverrideRecord> &overrideRecords,
                                                const QList<SponsorshipModel> &sponsorships)
{
    QHash<QString, QList<SponsorshipWindow>> windowsByStaff;
    for (const SponsorshipModel &s : sponsorships)
        windowsByStaff[s.staffId].append(SponsorshipWindow{s.visaExpiresOn, s.sponsorshipEndedOn});
    QHash<QString, const RightToWorkOverrideRecord *> liveByStaff;
    // The first unrevoked record in list order wins for each worker. The pointers lead into
    // `overrideRecords`, which outlives this map.
    for (const RightToWorkOverrideRecord &o : overrideRecords)
        if (!o.isRevoked() && !liveByStaff.contains(o.staffId))
            liveByStaff.insert(o.staffId, &o);

    QList<SponsorshipStatus> out;
    out.reserve(employees.size());
    for (const EmployeeModel &e : employees) {
        // A worker without an override gets a null pointer, and one without sponsorships an empty
        // window list, so each employee still gets a status, in the order given.
        const RightToWorkOverrideRecord *live = liveByStaff.value(e.id());
        out.append(SponsorshipStatus{e.id(), windowsByStaff.value(e.id()),
                                     live ? std::optional(live->toEngineOverride()) : std::nullopt});
    }
    return out;
}
