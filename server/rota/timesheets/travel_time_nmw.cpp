/*
 * Measures timesheet periods against the minimum wage, with travel between visits added to the
 * payable minutes. travelTimeNmwCheck first loads everything it needs through the stores into
 * lookup tables, then walks the periods and builds one row for each that was not rejected, so no
 * store is read inside that walk. Some of the tables hold pointers into the loaded JSON arrays,
 * which must therefore stay alive and unchanged until the walk is over. The rates met on the way
 * are collected and end up in the plain-words basis.
 */
#include "server/rota/timesheets/travel_time_nmw.h"

#include "app/models/wire_json.h"
#include "server/rota/organisation/organisation_store.h"
#include "server/rota/people/people_store.h"
#include "server/rota/rota/rota_shift_store.h"
#include "server/rota/statutory_rules.h"
#include "server/rota/timesheets/timesheet_pricing.h"
#include "server/rota/timesheets/timesheet_store.h"

#include <nlohmann/json.hpp>

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace backend::rota {

namespace {

// Gives none for anything that is not a JSON integer, such as null, text or 7.5, so callers can
// tell an amount that is not recorded from a real zero.
std::optional<qint64> nmwInt(const RotaJson &object, const char *key)
{
    const RotaJson &v = memberOr(object, key);
    if (!v.is_number_integer())
        return std::nullopt;
    return v.get<qint64>();
}

// The smaller id goes first, so ("b", "a") and ("a", "b") both give "a|b". Travel minutes are
// stored and looked up through this key, which makes a journey count the same in both directions.
QString nmwPairKey(const QString &a, const QString &b)
{
    return a < b ? a + QLatin1Char('|') + b : b + QLatin1Char('|') + a;
}

// One shift line of a period as the travel walk reads it.
struct NmwVisit
{
    // Empty when no client was found for the shift; such a visit gives no travel before or after
    // it.
    QString clientId;
    QDateTime startsAt;
    QDateTime endsAt;
};

// The lines of a period by UK day, only the days with two lines or more: travel can only lie between
// visits of one day, so a day of one visit needs neither its times read nor its client looked up.
std::vector<std::vector<const RotaJson *>> nmwDaysOfSeveralVisits(const RotaJson &period)
{
    // The pointers lead into the period's own entries, so the period must outlive the returned
    // lists.
    std::map<QString, std::vector<const RotaJson *>> byDay;
    for (const RotaJson &entry : memberOr(period, "entries"))
        byDay[textOf(entry, "shift_date")].push_back(&entry);
    std::vector<std::vector<const RotaJson *>> out;
    for (auto &[day, lines] : byDay)
        if (lines.size() > 1)
            out.push_back(std::move(lines));
    return out;
}

// The pay that counts towards the minimum wage: the pay record's gross less the premium part of overtime
// (paid at the basic rate only); allowances are kept apart on the record and never counted.
std::optional<qint64> nmwGross(const RotaJson &payRecord)
{
    // Gross and rate are handed on as optionals, so a missing amount is not mistaken for zero;
    // missing minutes count as none.
    return basicPayPence(nmwInt(payRecord, "gross_pay_pence"), nmwInt(payRecord, "hourly_rate_pence"),
                         nmwInt(payRecord, "standard_minutes").value_or(0),
                         nmwInt(payRecord, "overtime_minutes").value_or(0));
}

// 1205 pence splits into 12 and 5, and the padding to two digits makes that £12.05 rather than
// £12.5.
QString nmwPence(qint64 pence)
{
    return QStringLiteral("\u00a3%1.%2").arg(pence / 100).arg(pence % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

TravelTimeNmwCheck travelTimeNmwCheck(SqlDatabase &db, const QString &orgUid, const QString &fromDate,
                                      const QString &toDate, std::optional<qint64> defaultTravelMinutes)
{
    TravelTimeNmwCheck out;
    TimesheetStore timesheets(db);
    RotaJson periods = timesheets.periodsOverlapping(orgUid, fromDate, toDate);
    // A period may reach beyond the window, and its pay record must still be found, so the range
    // widens to the earliest start and latest end. A window of the 10th to the 20th with a period
    // of the 1st to the 31st reads pay from the 1st to the 31st. Comparing text works because
    // yyyy-MM-dd sorts in date order.
    QString first = fromDate, last = toDate;
    for (const RotaJson &period : periods) {
        first = std::min(first, textOf(period, "period_start"));
        last = std::max(last, textOf(period, "period_end"));
    }

    // Points into payRecords below. If two records name the same period, the later one replaces
    // the earlier.
    QHash<QString, const RotaJson *> payByPeriod;
    const RotaJson payRecords = timesheets.payRecordsOverlapping(orgUid, first, last);
    for (const RotaJson &record : payRecords)
        payByPeriod.insert(textOf(record, "timesheet_period_id"), &record);
    // The days of several visits of each period, and the clients of those visits' shifts.
    std::vector<std::vector<std::vector<const RotaJson *>>> severalVisitDays;
    severalVisitDays.reserve(periods.size());
    QStringList shiftIds;
    for (const RotaJson &period : periods) {
        // A rejected period still gets an empty entry, so that index p means the same period here
        // and in the main loop.
        severalVisitDays.push_back(textOf(period, "status") == QLatin1String("rejected")
                                       ? std::vector<std::vector<const RotaJson *>>()
                                       : nmwDaysOfSeveralVisits(period));
        for (const auto &lines : severalVisitDays.back())
            for (const RotaJson *line : lines)
                shiftIds << textOf(*line, "shift_id");
    }
    // Lines without a shift id have no client to look up, and a repeated id needs asking for only
    // once.
    shiftIds.removeAll(QString());
    shiftIds.removeDuplicates();
    const QHash<QString, QString> clientOfShift =
        RotaShiftStore(db).clientsOfShifts(orgUid, shiftIds, ShiftSet::PublishedWithCancelled);
    QHash<QString, std::optional<QDate>> birthOf;
    for (const RotaJson &person : PeopleStore(db).listStaff(orgUid))
        birthOf.insert(textOf(person, "id"), wire::parseIsoDate(textOf(person, "date_of_birth")));
    QHash<QString, qint64> pairMinutes;
    for (const RotaJson &pair : OrganisationStore(db).travelTimes(orgUid))
        pairMinutes.insert(nmwPairKey(textOf(pair, "site_a_id"), textOf(pair, "site_b_id")),
                           nmwInt(pair, "travel_minutes").value_or(0));

    // Keyed by start date and band: a rate used by many periods is named once, and the basis lists
    // the rates by date.
    std::map<std::pair<QDate, QString>, const StatutoryRule *> rowsUsed;
    bool anyWithoutBirth = false;
    for (size_t p = 0; p < periods.size(); ++p) {
        const RotaJson &period = periods[p];
        if (textOf(period, "status") == QLatin1String("rejected"))
            continue;
        const QString periodId = textOf(period, "id"), staffId = textOf(period, "staff_id");
        // The first day fixes both age and rate for the whole period, even if a birthday falls
        // inside it.
        const QDate periodStart = QDate::fromString(textOf(period, "period_start"), Qt::ISODate);

        // Travel: between consecutive visits of one UK day at different clients, the pair's minutes (else
        // the default, else none), never more than the gap between them.
        qint64 travel = 0;
        for (const auto &lines : severalVisitDays[p]) {
            std::vector<NmwVisit> visits;
            for (const RotaJson *line : lines) {
                const auto starts = wire::parseIsoDateTime(textOf(*line, "shift_starts_at"));
                const auto ends = wire::parseIsoDateTime(textOf(*line, "shift_ends_at"));
                // A line lacking either time cannot be placed in the day; the visits around it
                // then count as consecutive.
                if (starts && ends)
                    visits.push_back({clientOfShift.value(textOf(*line, "shift_id")), *starts, *ends});
            }
            // The walk below compares neighbours, so the visits must be in order of start.
            std::sort(visits.begin(), visits.end(),
                      [](const NmwVisit &a, const NmwVisit &b) { return a.startsAt < b.startsAt; });
            for (size_t i = 1; i < visits.size(); ++i) {
                const NmwVisit &before = visits[i - 1], &next = visits[i];
                if (before.clientId.isEmpty() || next.clientId.isEmpty() || before.clientId == next.clientId)
                    continue;
                // Whole minutes, and 0 rather than a negative gap when two visits overlap.
                const qint64 gap = std::max<qint64>(0, before.endsAt.secsTo(next.startsAt) / 60);
                const auto pair = pairMinutes.constFind(nmwPairKey(before.clientId, next.clientId));
                // A pair on record uses its own minutes, even 0; the default is only for a pair
                // with no entry.
                const qint64 minutes = pair != pairMinutes.cend() ? *pair : defaultTravelMinutes.value_or(0);
                // With 35 minutes for the pair and a gap of 20, 20 count; with 15 for the pair, 15
                // count.
                travel += std::min(minutes, gap);
            }
        }

        const qint64 payable = nmwInt(period, "payable_minutes").value_or(0);
        const qint64 total = payable + travel;
        const auto birth = birthOf.value(staffId);
        std::optional<int> age;
        if (birth)
            age = ageOn(*birth, periodStart);
        else
            anyWithoutBirth = true;
        // Without a wage the rate, required pay, shortfall and verdict below all stay null.
        const auto wage = minimumWageOn(periodStart, age);
        if (wage)
            rowsUsed.emplace(std::pair(wage->row->from.date(), QString::fromLatin1(wage->band)), wage->row);
        const auto payRecord = payByPeriod.value(periodId);
        // Plain values rather than an optional: GCC's optimiser warns (wrongly) of an optional read here.
        const std::optional<qint64> grossPay = payRecord ? nmwGross(*payRecord) : std::nullopt;
        const bool hasGross = grossPay.has_value();
        const qint64 gross = grossPay.value_or(0);

        RotaJson row = RotaJson::object();
        row["timesheet_period_id"] = stdText(periodId);
        row["staff_id"] = stdText(staffId);
        row["staff_name"] = stdText(textOf(period, "staff_name"));
        row["staff_has_date_of_birth"] = birth.has_value();
        row["period_start"] = memberOr(period, "period_start");
        row["period_end"] = memberOr(period, "period_end");
        row["payable_minutes"] = payable;
        row["travel_minutes"] = travel;
        row["total_minutes"] = total;
        row["gross_pay_pence"] = hasGross ? RotaJson(gross) : RotaJson();
        row["nmw_rate_pence_per_hour"] = wage ? RotaJson(wage->pencePerHour) : RotaJson();
        std::optional<qint64> required;
        // At 1200 pence an hour, 450 minutes require 1200 * 450 / 60 = 9000 pence. A gross of 8800
        // then gives a shortfall of 200 and under_nmw true.
        if (wage && total > 0)
            required = roundHalfAwayFromZero(wage->pencePerHour * total, 60);
        // For display only: the verdict compares whole pence, so the fractions of this average
        // cannot sway it. The test on total also prevents a division by zero.
        row["average_hourly_rate_pence"] =
            hasGross && total > 0 ? RotaJson(static_cast<double>(gross) * 60.0 / static_cast<double>(total))
                                  : RotaJson();
        row["required_pay_pence"] = required ? RotaJson(*required) : RotaJson();
        row["shortfall_pence"] = required && hasGross ? RotaJson(std::max<qint64>(0, *required - gross)) : RotaJson();
        // Null means undecided, which a reader must not take for a pass.
        row["under_nmw"] = required && hasGross ? RotaJson(gross < *required) : RotaJson();
        out.rows.push_back(std::move(row));
    }

    QStringList applied;
    for (const auto &[key, rule] : rowsUsed)
        applied.append(QStringLiteral("%1 an hour (%2, from %3: %4)")
                           .arg(nmwPence(static_cast<qint64>(rule->value)), key.second, key.first.toString(Qt::ISODate),
                                QLatin1String(rule->source)));
    out.rateBasis =
        QStringLiteral("Each period is measured at the minimum wage in force on its first day for the worker's age "
                       "that day (National Minimum Wage Regulations 2015 reg 4B): ")
        + (applied.isEmpty() ? QStringLiteral("no period was measured") : applied.join(QStringLiteral("; ")))
        + QStringLiteral(". Travel between assignments on the same day counts as working time (reg 34), at most "
                         "the gap between them. Pay is the pay record's gross less overtime premium (reg 10(j)), "
                         "with allowances left out (reg 10(k)); a period without priced pay is not decided. No "
                         "apprentice rate is applied.")
        + (anyWithoutBirth ? QStringLiteral(" Workers without a date of birth are measured at the 21 and over rate.")
                           : QString());
    return out;
}

} // namespace backend::rota
