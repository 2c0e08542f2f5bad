// Timesheets and pay for the demo organisation: timesheets and pay records switched on, the staff app's
// check-ins for last week's published shifts (a few minutes either side, one carer who never checked
// out), a sleep-in night with its awake period, pay rates for everyone but one, last week's timesheets
// generated, most of them approved and priced.
#include "app/models/attendance/timesheet_records.h"
#include "app/models/organisation/organisation_settings.h"
#include "app/services/rota_api/rota_api_organisation.h"
#include "app/services/rota_api/rota_api_timesheets.h"
#include "server/rota/people/people_store.h"
#include "server/rota/rota/rota_shift_store.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"
#include "server/rota/shift_changes/shift_change_store.h"
#include "server/rota/timesheets/checkin_routes.h"
#include "server/rota/timesheets/timesheet_store.h"
#include "tools/demo_org/demo_org.h"

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QSet>

using namespace Qt::StringLiterals;

namespace demoorg {

QCoro::Task<void> seedTimesheets(DemoContext &ctx)
{
    if (!ctx.rotaServer) {
        say(u"timesheets: no rota server; nothing written"_s);
        co_return;
    }
    RotaApiOrganisation &organisation = RotaApiOrganisation::instance();
    OrgFeatureToggles toggles = co_await organisation.getOrgFeatureToggles();
    toggles.timesheetsEnabled = true;
    toggles.payRecordsEnabled = true;
    // Checks measured against the clients' and sites' circles, with five minutes either way allowed.
    toggles.checkinEnabled = true;
    toggles.geofenceCheckinEnabled = true;
    toggles.checkinToleranceEnabled = true;
    toggles.checkinEarlyToleranceMinutes = 5;
    toggles.checkinLateToleranceMinutes = 5;
    co_await organisation.updateOrgFeatureToggles(toggles);

    backend::SqlDatabase &db = ctx.rotaServer->store().database();
    const QDate lastMonday = ctx.today.addDays(1 - ctx.today.dayOfWeek() - 7);
    const QDate lastSunday = lastMonday.addDays(6);
    const QList<backend::rota::RotaShift> shifts = backend::rota::RotaShiftStore(db).shiftsInRange(
        ctx.orgUid, lastMonday.toString(Qt::ISODate), lastSunday.toString(Qt::ISODate),
        backend::rota::ShiftSet::Published);

    // Pay rates as the staff push keeps them: from £12.75 an hour (just above the minimum wage, so travel
    // between visits can take a carer below it), overtime at time and a half beyond 48 hours;
    // the last staff member on the rota has no rate (and the organisation no default), so one pay record
    // says so.
    backend::rota::PeopleStore people(db);
    QStringList staffIds;
    for (const backend::rota::RotaShift &s : shifts)
        if (!s.staffId.isEmpty() && !staffIds.contains(s.staffId))
            staffIds << s.staffId;
    for (qsizetype i = 0; i + 1 < staffIds.size(); ++i) {
        nlohmann::ordered_json terms =
            people.staffTerms(ctx.orgUid, staffIds[i]).value_or(nlohmann::ordered_json::object());
        terms["hourly_rate_pence"] = 1275 + 15 * (i % 4);
        terms["overtime_threshold_hours"] = 48;
        terms["overtime_multiplier"] = 1.5;
        people.updateStaff(ctx.orgUid, staffIds[i], std::nullopt, std::nullopt, terms);
    }

    // The staff app's check-ins: in a few minutes early, out a few minutes late, except one missing check-out.
    backend::rota::TimesheetStore store(db);
    backend::rota::ShiftChangeStore awake(db);
    const backend::rota::StaffCaller app{ctx.orgUid, QString(), false, QString()};
    const backend::rota::CheckinRules rules = backend::rota::checkinRulesOf(*ctx.rotaServer, ctx.orgUid);
    bool missedOne = false;
    int n = 0;
    for (const backend::rota::RotaShift &s : shifts) {
        if (s.staffId.isEmpty())
            continue;
        const QDateTime start = QDateTime::fromString(s.startsAt, Qt::ISODateWithMs);
        const QDateTime end = QDateTime::fromString(s.endsAt, Qt::ISODateWithMs);
        ++n;
        if (n == 9)
            continue; // nobody checked into this shift: it shows as missed
        // At the client's own position (or the site's), now and then a street or two away, or with no fix.
        const auto where = [&](bool in) -> std::optional<backend::rota::CheckinPosition> {
            const auto area = store.checkinArea(ctx.orgUid, s.clientId);
            if (n % 11 == 5 && in)
                return std::nullopt;
            const double lat = area ? area->latitude : 53.4808, lon = area ? area->longitude : -2.2426;
            const double away = (n % 6 == 2 && in) ? 0.0025 : 0.0001;
            return backend::rota::CheckinPosition{lat + away, lon};
        };
        const int earlyLate = n % 5 == 1 ? 12 : n % 7 == 3 ? -9 : -(n % 4);
        store.recordCheckin(ctx.orgUid, s.id, true, start.addSecs(60 * earlyLate), where(true), rules);
        const bool standard = s.shiftType.isEmpty() || s.shiftType == "standard"_L1;
        if (!missedOne && standard && n > 3) {
            missedOne = true; // this carer forgot to check out
        } else {
            store.recordCheckin(ctx.orgUid, s.id, false, end.addSecs(60 * ((n * 3) % 11)), where(false), rules);
        }
        if (s.shiftType == "sleep_in"_L1)
            awake.addAwakePeriod(
                app, s.id,
                nlohmann::ordered_json{
                    {"staff_id", s.staffId.toStdString()},
                    {"started_at", start.addSecs(4 * 3600).toString(Qt::ISODateWithMs).toStdString()},
                    {"ended_at", start.addSecs(4 * 3600 + 35 * 60).toString(Qt::ISODateWithMs).toStdString()},
                    {"is_working", true},
                    {"source", "carer"}});
    }

    RotaApiTimesheets &timesheets = RotaApiTimesheets::instance();
    const TimesheetGenerateResult generated = co_await timesheets.generateTimesheets(lastMonday, lastSunday);
    const QList<TimesheetPeriod> made = co_await timesheets.getTimesheets(lastMonday, lastSunday);
    int approved = 0;
    for (qsizetype i = 0; i < made.size(); ++i) {
        // Two in three approved; the rest, and the one still needing hours, left for the office.
        if (made[i].entriesNeedingAttention > 0 || i % 3 == 2)
            continue;
        co_await timesheets.approveTimesheet(made[i].id, std::nullopt);
        ++approved;
    }
    const PayRecordGenerateResult priced = co_await timesheets.generatePayRecords(lastMonday, lastSunday);
    say(u"timesheets: %1 check-ins, %2 timesheets, %3 approved, %4 pay records (%5 without a rate)"_s.arg(n)
            .arg(generated.created)
            .arg(approved)
            .arg(priced.created)
            .arg(priced.missingRate));
}

} // namespace demoorg
