// What a sponsor must report, found in the records this server keeps about a sponsored worker: more than
// 10 consecutive working days without a check-in, timesheet hours or approved leave (looked for only where
// attendance was recorded in the last 13 weeks), a sponsorship that ended before the permission did, and a
// change of hourly rate between pay records. A change of work location, role or contact details has no dated
// history here and is not detected. Each finding carries its window and its report-by date in working days.
#pragma once

#include "server/core/sql_database.h"
#include "server/rota/rota_http.h"
#include "server/rota/statutory_rules.h"

#include <QDate>
#include <QString>

#include <vector>

namespace backend::rota {

struct DetectedSponsorEvent
{
    QString type;
    QDate windowStart;
    QDate windowEnd;
    QDate reportDueBy;
    QString summary;
    RotaJson evidence = RotaJson::object();
};

/// The events the records of one sponsorship show on `today`, oldest window first.
std::vector<DetectedSponsorEvent> detectSponsorEvents(SqlDatabase &db, const QString &orgUid,
                                                      const RotaJson &sponsorship, const QDate &today,
                                                      BankHolidayNation nation);

/// The sponsorship's pay records, oldest first: those of its worker whose period lies inside it.
RotaJson sponsorshipPayRecords(SqlDatabase &db, const QString &orgUid, const RotaJson &sponsorship, const QDate &today);

} // namespace backend::rota
