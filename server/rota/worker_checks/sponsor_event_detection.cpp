/*
 * Works out which reportable events the records of one sponsorship show on a given day, and leaves
 * storing them to the caller. detectSponsorEvents is the way in: it has sponsorAbsence walk the
 * attendance look-back day by day, then sets the sponsorship's end against the visa's, then goes
 * through the pay records for changes of rate. The three steps append to one vector, which is
 * sorted at the end. Dates are ISO text in the records and QDate in here, so a missing or
 * unreadable date turns into an invalid QDate that has to be tested for before it is used.
 */
#include "server/rota/worker_checks/sponsor_event_detection.h"

#include "server/rota/leave/leave_store.h"
#include "server/rota/record_store.h"
#include "server/rota/rota/rota_shift_store.h"
#include "server/rota/timesheets/timesheet_store.h"

#include <nlohmann/json.hpp>

#include <QSet>

#include <algorithm>

namespace backend::rota {

namespace {

// How far back attendance is looked at: a worker with nothing recorded in it is not one whose absence
// the records can show.
constexpr qint64 kSponsorAttendanceLookBackDays = 13 * 7;

QDate sponsorDate(const RotaJson &record, const char *key)
{
    return QDate::fromString(textOf(record, key), Qt::ISODate);
}

QString sponsorDay(const QDate &day)
{
    return day.toString(Qt::ISODate);
}

// A day as an event's summary shows it to people ("3 Oct 2026"); the evidence keeps the ISO day.
QString sponsorSummaryDay(const QDate &day)
{
    return day.toString(QStringLiteral("d MMM yyyy"));
}

// An hourly rate in pence as a summary shows it ("£12.75").
QString sponsorSummaryRate(qint64 pence)
{
    // The pence are padded to two digits: 1205 gives 12 and 5 and must read "£12.05", not "£12.5".
    return QStringLiteral("£%1.%2").arg(pence / 100).arg(pence % 100, 2, 10, QLatin1Char('0'));
}

// The last day of the sponsorship that has already passed (yesterday, or its end when earlier).
QDate sponsorLastDay(const RotaJson &sponsorship, const QDate &today)
{
    const QDate ended = sponsorDate(sponsorship, "sponsorship_ended_on");
    const QDate yesterday = today.addDays(-1);
    // Today is left out because a check-in may still come. With today 20 May, an end on 12 May
    // gives 12 May, while an end on 20 May, a later one or none gives 19 May.
    return ended.isValid() && ended < yesterday ? ended : yesterday;
}

void sponsorAbsence(SqlDatabase &db, const QString &orgUid, const RotaJson &sponsorship, const QDate &today,
                    BankHolidayNation nation, std::vector<DetectedSponsorEvent> &out)
{
    const QString staffId = textOf(sponsorship, "staff_id");
    const QDate started = sponsorDate(sponsorship, "sponsorship_started_on");
    const QDate to = sponsorLastDay(sponsorship, today);
    const QDate from = std::max(started, today.addDays(-kSponsorAttendanceLookBackDays));
    // An invalid start sorts before real dates, so std::max above passes over it and it needs its
    // own test here. The second test covers a sponsorship that starts today or later, or that
    // ended before the look-back begins: there is no day to judge.
    if (!started.isValid() || to < from)
        return;
    const QString fromText = sponsorDay(from), toText = sponsorDay(to);

    QSet<QDate> attended, onLeave, rostered;
    // The check-in rows come for the whole organisation and are narrowed to the worker here. A row
    // without a check-in time is a shift nobody checked in to, so it does not count as attendance.
    for (const RotaJson &row : TimesheetStore(db).checkinRows(orgUid, fromText, toText))
        if (textOf(row, "staff_id") == staffId && !textOf(row, "checked_in_at").isEmpty())
            attended.insert(sponsorDate(row, "shift_date"));
    // Timesheet hours stand in for a forgotten check-in, but an entry with zero payable minutes
    // proves no work and is passed over.
    for (const RotaJson &period : TimesheetStore(db).periodsOverlapping(orgUid, fromText, toText, staffId))
        for (const RotaJson &entry : memberOr(period, "entries")) {
            const RotaJson &minutes = memberOr(entry, "payable_minutes");
            if (minutes.is_number() && minutes.get<double>() > 0)
                attended.insert(sponsorDate(entry, "shift_date"));
        }
    if (attended.isEmpty())
        return; // no attendance is recorded for the worker: silence shows nothing
    const RecordKind &leaveKind = leaveRequestKind();
    RecordQuery query;
    query.conditions.push_back({leaveKind.field(QStringLiteral("staff_id")), FilterOp::Equal, {staffId}});
    query.conditions.push_back(
        {leaveKind.field(QStringLiteral("status")), FilterOp::Equal, {QStringLiteral("approved")}});
    // The two date conditions together pick leave that overlaps the window: it starts no later
    // than the window's last day and ends no earlier than its first. Leave from before the window
    // that runs into it is therefore found.
    query.conditions.push_back({leaveKind.field(QStringLiteral("start_date")), FilterOp::AtMost, {toText}});
    query.conditions.push_back({leaveKind.field(QStringLiteral("end_date")), FilterOp::AtLeast, {fromText}});
    const RotaJson listed = RecordStore(db, leaveKind).list(orgUid, query);
    // Leave is cut to the window before it is spread into days, so a long leave adds no days
    // outside it.
    for (const RotaJson &r : listed.value("requests", RotaJson::array()))
        for (QDate d = std::max(from, sponsorDate(r, "start_date"));
             d.isValid() && d <= std::min(to, sponsorDate(r, "end_date")); d = d.addDays(1))
            onLeave.insert(d);
    for (const RotaShift &shift : RotaShiftStore(db).shiftsInRange(orgUid, fromText, toText, ShiftSet::Published))
        if (shift.staffId == staffId)
            rostered.insert(QDate::fromString(shift.date, Qt::ISODate));

    const qint64 limit = statutoryWhole(StatutoryRuleKey::SponsorAbsenceWorkingDays, today, 10);
    const qint64 reportDays = statutoryWhole(StatutoryRuleKey::SponsorReportingWorkingDays, today, 10);
    QDate runStart, runEnd, tenth;
    qint64 run = 0, missed = 0;
    // Ends the current run of absent days and reports it when it is longer than the limit. With a
    // limit of 10, a run of 10 gives nothing and a run of 11 gives an event. The counters are
    // reset either way, so the next absent day starts a new run.
    const auto close = [&] {
        if (run > limit) {
            DetectedSponsorEvent e;
            e.type = QStringLiteral("unauthorised_absence_10_days");
            e.windowStart = runStart;
            e.windowEnd = runEnd;
            // The deadline counts from the day the run reached the limit, not from its last day.
            // With a limit of 10 and absence from Monday 2 March to Monday 16 March 2026, the
            // tenth working day is Friday 13 March, and the reporting days are added to that.
            e.reportDueBy = addWorkingDays(tenth, int(reportDays), nation);
            e.summary = QStringLiteral("No check-in, timesheet hours or approved leave on %1 consecutive working days "
                                       "from %2 to %3.")
                            .arg(run)
                            .arg(sponsorSummaryDay(runStart), sponsorSummaryDay(runEnd));
            // Missed rostered days are evidence for the reader and play no part in whether the
            // event is raised.
            e.evidence = RotaJson{{"absent_working_days", run},
                                  {"missed_rostered_shifts_days", missed},
                                  {"rests_on_roster_evidence", missed > 0},
                                  {"bank_holiday_calendar", stdText(bankHolidayNationName(nation))}};
            out.push_back(std::move(e));
        }
        run = 0;
        missed = 0;
    };
    for (QDate d = from; d <= to; d = d.addDays(1)) {
        // Weekends and bank holidays neither lengthen a run nor break it: absence on a Friday and
        // the Monday after it counts as 2 consecutive working days.
        if (!isWorkingDay(d, nation))
            continue;
        if (attended.contains(d) || onLeave.contains(d)) {
            close();
            continue;
        }
        if (run == 0)
            runStart = d;
        ++run;
        runEnd = d;
        // A run passes through the limit before it can exceed it, so with a limit of 1 or more
        // this day is set by the time close() reads it.
        if (run == limit)
            tenth = d;
        missed += rostered.contains(d) ? 1 : 0;
    }
    // A run that lasts to the end of the window has met no attended day to close it, so it is
    // closed here; without this an absence still going on would go unreported.
    close();
}

} // namespace

RotaJson sponsorshipPayRecords(SqlDatabase &db, const QString &orgUid, const RotaJson &sponsorship, const QDate &today)
{
    const QString staffId = textOf(sponsorship, "staff_id");
    const QDate started = sponsorDate(sponsorship, "sponsorship_started_on");
    const QDate ended = sponsorDate(sponsorship, "sponsorship_ended_on");
    // With no end recorded the sponsorship counts as running, and periods are taken up to today.
    const QDate last = ended.isValid() ? ended : today;
    RotaJson out = RotaJson::array();
    if (!started.isValid() || last < started)
        return out;
    // The store returns periods that overlap the sponsorship; the filter keeps those that lie
    // wholly inside it. For a start on 10 March, a period of 1 to 31 March is dropped, since part
    // of its pay was earned before the sponsorship.
    for (const RotaJson &record :
         TimesheetStore(db).payRecordsOverlapping(orgUid, sponsorDay(started), sponsorDay(last)))
        if (textOf(record, "staff_id") == staffId && sponsorDate(record, "period_start") >= started
            && sponsorDate(record, "period_end") <= last)
            out.push_back(record);
    return out;
}

std::vector<DetectedSponsorEvent> detectSponsorEvents(SqlDatabase &db, const QString &orgUid,
                                                      const RotaJson &sponsorship, const QDate &today,
                                                      BankHolidayNation nation)
{
    std::vector<DetectedSponsorEvent> out;
    const int reportDays = int(statutoryWhole(StatutoryRuleKey::SponsorReportingWorkingDays, today, 10));
    sponsorAbsence(db, orgUid, sponsorship, today, nation, out);

    // The sponsorship ended before the permission it rests on.
    const QDate ended = sponsorDate(sponsorship, "sponsorship_ended_on");
    const QDate permissionEnds = sponsorDate(sponsorship, "visa_expires_on");
    // An end date set in advance is no event until that day comes, and an end on the same day as
    // the visa expiry is not early.
    if (ended.isValid() && permissionEnds.isValid() && ended < permissionEnds && ended <= today) {
        DetectedSponsorEvent e;
        e.type = QStringLiteral("early_termination");
        e.windowStart = ended;
        e.windowEnd = ended;
        e.reportDueBy = addWorkingDays(ended, reportDays, nation);
        e.summary = QStringLiteral("The sponsorship ended on %1, before the permission's end on %2.")
                        .arg(sponsorSummaryDay(ended), sponsorSummaryDay(permissionEnds));
        e.evidence = RotaJson{{"sponsorship_ended_on", stdText(sponsorDay(ended))},
                              {"visa_expires_on", stdText(sponsorDay(permissionEnds))}};
        out.push_back(std::move(e));
    }

    // A pay record at another hourly rate than the one before it.
    std::optional<qint64> rate;
    for (const RotaJson &record : sponsorshipPayRecords(db, orgUid, sponsorship, today)) {
        const RotaJson &value = memberOr(record, "hourly_rate_pence");
        // A record without a whole-number rate is skipped and leaves the last known rate in place,
        // so 1200, none, 1250 is still reported as a change from 1200 to 1250.
        if (!value.is_number_integer())
            continue;
        const qint64 now = value.get<qint64>();
        // The first known rate has nothing to be compared with. Later ones are compared with the
        // rate just before, so 1200, 1250, 1200 gives two events. This relies on the records
        // arriving oldest first.
        if (rate && *rate != now) {
            DetectedSponsorEvent e;
            e.type = QStringLiteral("salary_change");
            e.windowStart = sponsorDate(record, "period_start");
            e.windowEnd = sponsorDate(record, "period_end");
            e.reportDueBy = addWorkingDays(e.windowStart, reportDays, nation);
            e.summary = QStringLiteral("The hourly rate changed from %1 to %2 from the pay period starting %3.")
                            .arg(sponsorSummaryRate(*rate), sponsorSummaryRate(now), sponsorSummaryDay(e.windowStart));
            e.evidence = RotaJson{
                {"pay_record_id", record["id"]}, {"previous_hourly_rate_pence", *rate}, {"hourly_rate_pence", now}};
            out.push_back(std::move(e));
        }
        rate = now;
    }
    std::sort(out.begin(), out.end(), [](const DetectedSponsorEvent &a, const DetectedSponsorEvent &b) {
        return a.windowStart < b.windowStart;
    });
    return out;
}

} // namespace backend::rota
