/*
 * Turns published shifts into timesheets, lets the office adjust, approve or reject them, and
 * turns approved ones into pay records. Generation builds one entry per ended shift from
 * check-ins, awake periods or live-in agreements, and a shared recompute step derives the payable
 * figures whenever entries change. Control moves in one direction: generate, adjust while draft,
 * approve, then create the pay record. Going back runs in reverse, because a pay record blocks
 * rejection and regeneration, and approval blocks regeneration. Handlers that change a timesheet
 * read it again inside their transaction, so their checks apply to the state they overwrite.
 */
#include "server/rota/timesheets/timesheet_routes.h"

#include "app/models/wire_json.h"
#include "server/core/token_signer.h"
#include "server/rota/compliance/live_in_store.h"
#include "server/rota/organisation/organisation_routes.h"
#include "server/rota/people/people_store.h"
#include "server/rota/record_store.h"
#include "server/rota/rota/rota_shift_store.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"
#include "server/rota/route_table.h"
#include "server/rota/shift_changes/awake_period_routes.h"
#include "server/rota/shift_changes/shift_change_store.h"
#include "server/rota/sites/allowance_store.h"
#include "server/rota/sites/shift_type_routes.h"
#include "server/rota/timesheets/accounting_routes.h"
#include "server/rota/timesheets/checkin_routes.h"
#include "server/rota/timesheets/timesheet_pricing.h"
#include "server/rota/timesheets/timesheet_store.h"

#include <nlohmann/json.hpp>

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <map>

namespace backend::rota {

namespace {

// A range no pay period comes near; it keeps one generation's work bounded.
constexpr qint64 kTimesheetMaxRangeDays = 366;
// The number of minutes in 24 hours, so one entry can never be adjusted to more than a full day.
constexpr qint64 kTimesheetMaxAdjustedMinutes = 1440;
// Counted in UTF-16 units, as QString::size() does, so a character outside the basic plane uses
// two.
constexpr qsizetype kTimesheetMaxNoteLength = 2000;

// Refusals travel as exceptions, so a check inside a transaction body also stops the writes that
// follow it. Being noreturn, it lets callers dereference an optional straight after the check.
[[noreturn]] void timesheetRefuse(int status, const QString &detail)
{
    throw RotaRefusal(status, detail);
}

/// The organisation's timesheet `periodId`; another organisation's, like a missing one, is not found.
RotaJson timesheetOf(TimesheetStore &store, const QString &orgUid, const QString &periodId)
{
    std::optional<RotaJson> period = store.period(orgUid, periodId);
    if (!period)
        timesheetRefuse(404, QStringLiteral("Timesheet not found."));
    // Moved because the optional is a local about to be destroyed, and a period carries its whole
    // list of entries.
    return std::move(*period);
}

// The length test narrows whatever the parser accepts to the ten characters of yyyy-MM-dd. The key
// is passed along only so that the refusal can name the field the client sent.
QDate timesheetDate(const std::optional<QString> &text, const char *key)
{
    if (!text)
        timesheetRefuse(422, QStringLiteral("\"%1\" is required (yyyy-MM-dd).").arg(QLatin1String(key)));
    const auto date = wire::parseIsoDate(*text);
    if (!date || text->size() != 10)
        timesheetRefuse(422, QStringLiteral("\"%1\" must be a date (yyyy-MM-dd).").arg(QLatin1String(key)));
    return *date;
}

// A first and last day, both included: the last not before the first, and at most a year apart.
struct TimesheetRange
{
    // Both days are kept as yyyy-MM-dd text, where string order equals date order; the handlers
    // rely on that when they compare periods with == and <.
    QString from;
    QString to;
};

// Each date is checked on its own before the two are compared, so a missing or malformed one is
// reported first. From 2024-01-01, an end of 2024-12-31 is 365 days later and passes, while
// 2025-01-01 is 366 days later and is refused. A single day, with both dates equal, is valid.
TimesheetRange timesheetRange(const std::optional<QString> &fromText, const char *fromKey,
                              const std::optional<QString> &toText, const char *toKey)
{
    const QDate from = timesheetDate(fromText, fromKey);
    const QDate to = timesheetDate(toText, toKey);
    if (to < from)
        timesheetRefuse(
            422, QStringLiteral("\"%1\" must not be before \"%2\".").arg(QLatin1String(toKey), QLatin1String(fromKey)));
    if (from.daysTo(to) >= kTimesheetMaxRangeDays)
        timesheetRefuse(422, QStringLiteral("\"%1\" must be less than %2 days after \"%3\".")
                                 .arg(QLatin1String(toKey))
                                 .arg(kTimesheetMaxRangeDays)
                                 .arg(QLatin1String(fromKey)));
    return {wire::formatDate(from), wire::formatDate(to)};
}

// Keeps an absent parameter apart from an empty one: no "from" at all is refused as required,
// while "from=" yields an empty text and is refused as not being a date.
std::optional<QString> timesheetQueryText(const HttpRequest &request, const char *key)
{
    const QString name = QLatin1String(key);
    if (!request.hasQuery(name))
        return std::nullopt;
    return request.queryValue(name);
}

TimesheetRange timesheetQueryRange(const HttpRequest &request)
{
    return timesheetRange(timesheetQueryText(request, "from"), "from", timesheetQueryText(request, "to"), "to");
}

// Truncation is detected by having more rows than the cap, so a list of exactly the cap goes out
// whole and without the header. The body stays a plain array either way, and the header is the
// only sign that rows were dropped.
HttpResponse timesheetList(RotaJson rows)
{
    const bool truncated = static_cast<qsizetype>(rows.size()) > kTimesheetListCap;
    if (truncated)
        rows.erase(rows.begin() + kTimesheetListCap, rows.end());
    HttpResponse response = HttpResponse::json(200, rows);
    if (truncated)
        response.headers.append({QByteArrayLiteral("x-result-truncated"), QByteArrayLiteral("true")});
    return response;
}

// A note or reason from a body: a text of bounded length, checked like every text a request brings.
std::optional<QString> timesheetNote(const RotaJson &body, const char *key)
{
    // Absent stays nullopt, while a text of nothing but spaces comes back as an empty string;
    // callers that need a note have to test for both.
    const auto text = optText(body, key);
    if (!text)
        return std::nullopt;
    checkBodyText(key, *text);
    // Measured before trimming, so surrounding spaces count towards the limit.
    if (text->size() > kTimesheetMaxNoteLength)
        timesheetRefuse(422, QStringLiteral("\"%1\" must be at most %2 characters.")
                                 .arg(QLatin1String(key))
                                 .arg(kTimesheetMaxNoteLength));
    return text->trimmed();
}

// Whole minutes between two instants, rounded down: 09:00:00 to 09:01:59 is 119 seconds and gives
// 1. An unreadable time or an end before the start gives 0 rather than an error or a negative
// span.
qint64 timesheetMinutesBetween(const QString &from, const QString &to)
{
    const auto a = wire::parseIsoDateTime(from), b = wire::parseIsoDateTime(to);
    if (!a || !b)
        return 0;
    return std::max<qint64>(0, a->secsTo(*b) / 60);
}

// For sums and comparisons where no figure and zero mean the same. Where the difference matters,
// use timesheetOptInt.
qint64 timesheetInt(const RotaJson &object, const char *key)
{
    const RotaJson &v = memberOr(object, key);
    return v.is_number() ? v.get<qint64>() : 0;
}

// Keeps "no figure" apart from 0. An adjustment to 0 minutes is a decision to pay nothing, whereas
// an absent one leaves the computed minutes in force.
std::optional<qint64> timesheetOptInt(const RotaJson &object, const char *key)
{
    const RotaJson &v = memberOr(object, key);
    if (!v.is_number())
        return std::nullopt;
    return v.get<qint64>();
}

std::optional<double> timesheetOptNumber(const RotaJson &object, const char *key)
{
    const RotaJson &v = memberOr(object, key);
    if (!v.is_number())
        return std::nullopt;
    return v.get<double>();
}

// An empty value becomes JSON null, which timesheetOptInt reads back as empty, so the distinction
// survives being stored.
RotaJson timesheetOptJson(const std::optional<qint64> &value)
{
    return value ? RotaJson(*value) : RotaJson();
}

// Payable, variance and whether hours are still needed follow from an entry's own figures; the period's
// totals are the sums of its entries.
void timesheetRecompute(RotaJson &period)
{
    // Summed from zero on each run, so calling this repeatedly gives the same totals. It has to
    // run after any change to the entries and before the period is stored, because approval trusts
    // the stored attention count.
    qint64 scheduled = 0, actual = 0, payable = 0, variance = 0, attention = 0;
    for (RotaJson &entry : period["entries"]) {
        const auto adjusted = timesheetOptInt(entry, "adjusted_minutes");
        const auto computed = timesheetOptInt(entry, "computed_payable_minutes");
        // The office's figure wins over the computed one, even when it is 0. With 480 minutes
        // scheduled, 450 computed and 465 adjusted, the entry pays 465 and its variance is -15.
        const std::optional<qint64> pay = adjusted ? adjusted : computed;
        const qint64 planned = timesheetInt(entry, "scheduled_minutes");
        entry["payable_minutes"] = timesheetOptJson(pay);
        entry["variance_minutes"] = pay ? RotaJson(*pay - planned) : RotaJson();
        entry["needs_manual_entry"] = !pay.has_value();
        scheduled += planned;
        actual += timesheetOptInt(entry, "actual_minutes").value_or(0);
        payable += pay.value_or(0);
        // An entry without hours adds to the scheduled total but not to the variance, so the
        // period's variance is not simply payable less scheduled. Two shifts of 480 minutes, one
        // paid 450 and one still unknown, give scheduled 960, payable 450, variance -30 and one
        // entry needing attention.
        variance += pay ? *pay - planned : 0;
        attention += pay ? 0 : 1;
    }
    period["scheduled_minutes"] = scheduled;
    period["actual_minutes"] = actual;
    period["payable_minutes"] = payable;
    period["variance_minutes"] = variance;
    period["entries_needing_attention"] = attention;
}

// What generation reads once per run rather than once per shift.
class TimesheetInputs
{
public:
    // Check-ins are loaded for the whole range up front; the other lookups fill their caches as
    // shifts ask for them. The object keeps a reference to the database, so it must not outlive
    // it, and it lives only for one generation so that its caches cannot go stale.
    TimesheetInputs(SqlDatabase &db, const QString &orgUid, const TimesheetRange &range)
        : m_db(db)
        , m_org(orgUid)
        , m_checkins(TimesheetStore(db).checkinsByShift(orgUid, range.from, range.to))
    {
    }

    // An unknown client is cached as an empty name, so a missing site is looked up once too; the
    // entry then shows null for it.
    QString siteName(const QString &clientId)
    {
        const auto it = m_siteNames.constFind(clientId);
        if (it != m_siteNames.cend())
            return *it;
        const auto client = PeopleStore(m_db).client(m_org, clientId);
        return m_siteNames[clientId] = client ? textOf(*client, "name") : QString();
    }

    // Returns a pointer into the cache, valid as long as this object, or nullptr when the person
    // is not found. A miss is stored as a null value, so it is not queried again.
    const RotaJson *staff(const QString &staffId)
    {
        auto it = m_staff.find(staffId);
        if (it == m_staff.end())
            it = m_staff.emplace(staffId, PeopleStore(m_db).staff(m_org, staffId).value_or(RotaJson())).first;
        return it->second.is_object() ? &it->second : nullptr;
    }

    // Takes the last row that had started by the given day, which relies on the rates being listed
    // oldest first. With 500 pence from 1 April and a clearing row from 1 June, 10 May gives 500
    // and 10 June gives 0. A day before the first row also gives 0.
    qint64 allowancePence(const QString &shiftType, const QString &ukDate)
    {
        auto it = m_rates.constFind(shiftType);
        if (it == m_rates.cend())
            it = m_rates.insert(shiftType, AllowanceStore(m_db).rates(m_org, shiftType));
        std::optional<qint64> inForce;
        for (const AllowanceRate &rate : *it)
            if (rate.effectiveFrom <= ukDate)
                inForce = rate.pence; // a clearing row sets none
        return inForce.value_or(0);
    }

    // One query returns the whole organisation's agreements for a day, so the cache is keyed by
    // day and then searched by employee. No agreement is nullopt, which the caller reports as a
    // missing figure and not as zero minutes.
    std::optional<qint64> agreedMinutes(const QString &employeeId, const QString &ukDate)
    {
        auto it = m_agreements.constFind(ukDate);
        if (it == m_agreements.cend())
            it = m_agreements.insert(ukDate, LiveInStore(m_db).dailyMinutes(m_org, ukDate));
        const auto found = it->constFind(employeeId);
        if (found == it->cend())
            return std::nullopt;
        return *found;
    }

    // Not cached, unlike the lookups above: a shift is summarised once per run, so there would be
    // nothing to reuse.
    RotaJson awake(const RotaShift &shift)
    {
        return awakeSummary(shift.id, shift.staffId, ShiftChangeStore(m_db).awakePeriods(m_org, shift.id));
    }

    std::optional<ShiftCheckin> checkin(const QString &shiftId) const
    {
        const auto it = m_checkins.constFind(shiftId);
        if (it == m_checkins.cend())
            return std::nullopt;
        return *it;
    }

private:
    SqlDatabase &m_db;
    QString m_org;
    QHash<QString, ShiftCheckin> m_checkins;
    QHash<QString, QString> m_siteNames;
    // A std::map because staff() hands out pointers to its values: its nodes stay put when more
    // people are added, while a QHash may move its values as it grows.
    std::map<QString, RotaJson> m_staff;
    QHash<QString, QList<AllowanceRate>> m_rates;
    QHash<QString, QHash<QString, qint64>> m_agreements;
};

// One shift line, computed by the shift type's minimum-wage model. `kept` is the shift's line on the
// timesheet being rebuilt (its id and the office's adjustment carry over).
RotaJson timesheetEntry(TimesheetInputs &inputs, const RotaShift &shift, const QString &employeeId,
                        const RotaJson *kept)
{
    const QString model = shiftTypeNmwModel(shift.shiftType);
    const auto checkin = inputs.checkin(shift.id);
    // A check-in row can exist with only one of its two times filled in, so the times are tested
    // separately; the clocked span needs both.
    const bool in = checkin && !checkin->checkedInAt.isEmpty();
    const bool out = checkin && !checkin->checkedOutAt.isEmpty();
    std::optional<qint64> clocked;
    if (in && out)
        clocked = timesheetMinutesBetween(checkin->checkedInAt, checkin->checkedOutAt);

    // Exactly one of computed and missing is set by the branches below. Shifts paid by awake or
    // call-out time keep 0 scheduled minutes, so all their paid time shows as variance: 75 awake
    // minutes give a variance of +75.
    qint64 scheduled = 0;
    std::optional<qint64> computed;
    std::optional<QString> missing;
    if (model == QLatin1String("awake_time_only") || model == QLatin1String("call_out_time")) {
        const RotaJson summary = inputs.awake(shift);
        // One open period withholds the whole figure, since the minutes of the closed ones alone
        // would understate the shift. No periods at all is a valid result of 0 minutes.
        if (timesheetInt(summary, "open_periods") > 0)
            missing = model == QLatin1String("awake_time_only")
                          ? QStringLiteral("An awake period of this night is still open.")
                          : QStringLiteral("A call-out of this shift is still open.");
        else
            computed = timesheetInt(summary, "awake_minutes");
    } else if (model == QLatin1String("daily_average_agreement")) {
        // The agreed minutes serve as both plan and pay, so the variance is 0 until the office
        // adjusts the entry. Clocked times do not affect pay here and are only shown as actual
        // minutes.
        computed = inputs.agreedMinutes(employeeId, shift.date);
        if (computed)
            scheduled = *computed;
        else
            missing = QStringLiteral("No live-in agreement covers this day.");
    } else {
        // Paid by the hour: the span on the UK clock (so a night across a clock change is an hour
        // shorter or longer) less the unpaid break.
        scheduled = std::max<qint64>(0, timesheetMinutesBetween(shift.startsAt, shift.endsAt) - shift.breakMinutes);
        // The full break comes off the clocked span whatever its length. Clocked 09:05 to 17:02
        // with a 30 minute break gives 477 - 30 = 447, against 450 scheduled for 09:00 to 17:00. A
        // clocked span shorter than the break pays 0, which is still a known figure and needs no
        // manual entry.
        if (clocked)
            computed = std::max<qint64>(0, *clocked - shift.breakMinutes);
        else if (!in && !out)
            missing = QStringLiteral("No check-in or check-out was recorded for this shift.");
        else if (!out)
            missing = QStringLiteral("No check-out was recorded for this shift.");
        else
            missing = QStringLiteral("No check-in was recorded for this shift.");
    }

    RotaJson entry = RotaJson::object();
    // Keeping the id on a rebuild means that a client holding an entry id can still adjust that
    // entry after the timesheet has been generated again.
    entry["id"] = kept ? memberOr(*kept, "id") : RotaJson(stdText(mintId()));
    entry["shift_id"] = stdText(shift.id);
    entry["staff_id"] = stdText(shift.staffId);
    entry["shift_checkin_id"] = checkin ? RotaJson(stdText(checkin->id)) : RotaJson();
    const QString site = inputs.siteName(shift.clientId);
    entry["site_name"] = site.isEmpty() ? RotaJson() : RotaJson(stdText(site));
    entry["shift_starts_at"] = stdText(shift.startsAt);
    entry["shift_ends_at"] = stdText(shift.endsAt);
    entry["break_minutes"] = shift.breakMinutes;
    entry["scheduled_minutes"] = scheduled;
    // The raw clocked span, before the break is taken off, so it can exceed the computed payable
    // minutes on an hourly shift.
    entry["actual_minutes"] = timesheetOptJson(clocked);
    entry["computed_payable_minutes"] = timesheetOptJson(computed);
    // All four fields travel together, so a carried-over adjustment keeps its reason, time and
    // author. Only the computed figures are refreshed around it.
    for (const char *key : {"adjusted_minutes", "adjustment_reason", "adjusted_at", "adjusted_by_office_staff_id"})
        entry[key] = kept ? memberOr(*kept, key) : RotaJson();
    // These three are placeholders that timesheetRecompute overwrites once the entry is in its
    // period; an entry is not ready to store before that.
    entry["payable_minutes"] = nullptr;
    entry["variance_minutes"] = nullptr;
    entry["needs_manual_entry"] = false;
    entry["unavailable_reason"] = jsonText(missing);
    // Only the stored label falls back to "standard"; the wage model and the allowance are looked
    // up with the shift's own, possibly empty, type.
    entry["shift_type"] = stdText(shift.shiftType.isEmpty() ? QStringLiteral("standard") : shift.shiftType);
    // The rate is chosen by the shift's own date and fixed on the entry, so a later rate change
    // reaches it only when the timesheet is regenerated.
    entry["allowance_pence"] = inputs.allowancePence(shift.shiftType, shift.date);
    entry["shift_date"] = stdText(shift.date);
    return entry;
}

// Combines a person's own terms with the organisation's defaults. With neither rate set no hourly
// rate is assigned, and the pay record is still made but counted as missing a rate.
PayTerms timesheetPayTerms(const RotaJson &staffTerms, const RotaJson &profile)
{
    PayTerms terms;
    // Tests for presence rather than for a non-zero value, so a personal rate of 0 is used and
    // does not fall back to the organisation's.
    if (const auto rate = timesheetOptInt(staffTerms, "hourly_rate_pence")) {
        terms.hourlyRatePence = rate;
        terms.rateSource = QStringLiteral("staff");
    } else if (const auto fallback = timesheetOptInt(profile, "default_hourly_rate_pence")) {
        terms.hourlyRatePence = fallback;
        terms.rateSource = QStringLiteral("organisation");
    }
    // The fallback is decided field by field, so a person with their own threshold of 40 hours and
    // no multiplier gets 40 together with the organisation's multiplier.
    const auto either = [&](const char *own, const char *orgDefault) {
        const auto value = timesheetOptNumber(staffTerms, own);
        return value ? value : timesheetOptNumber(profile, orgDefault);
    };
    terms.overtimeThresholdHours = either("overtime_threshold_hours", "default_overtime_threshold_hours");
    terms.overtimeMultiplier = either("overtime_multiplier", "default_overtime_multiplier");
    // Read as a double because the lambda serves all three overtime terms; the cast drops any
    // fraction of a penny, so 1650.75 becomes 1650.
    if (const auto rate = either("overtime_rate_pence", "default_overtime_rate_pence"))
        terms.overtimeRatePence = static_cast<qint64>(*rate);
    return terms;
}

} // namespace

void TimesheetRoutes::addRoutes(RouteTable &routes)
{
    TimesheetStore::registerKinds(m_server);
    const RouteFeature timesheetsOn =
        organisationFeature(m_server, "timesheets_enabled", 409, "Timesheets are switched off for this organisation.");
    const RouteFeature payRecordsOn = organisationFeature(m_server, "pay_records_enabled", 409,
                                                          "Pay records are switched off for this organisation.");
    // Another organisation's id is not found, whatever the body or the switches say.
    const RouteLookup timesheetFound = [this](const RotaCall &call) {
        // Called only for its 404; the period it reads is discarded, and handlers fetch their own
        // copy.
        TimesheetStore store(m_server.store().database());
        timesheetOf(store, call.caller.orgUid, call.param("timesheetId"));
    };
    const RouteLookup payRecordFound = [this](const RotaCall &call) {
        if (!TimesheetStore(m_server.store().database()).payRecord(call.caller.orgUid, call.param("payRecordId")))
            timesheetRefuse(404, QStringLiteral("Pay record not found."));
    };
    // The list and generate routes name no timesheet, so they need just the switch; the routes
    // with an id in the path also need the lookup.
    const RouteNeeds timesheetList{.feature = timesheetsOn};
    const RouteNeeds oneTimesheet{.feature = timesheetsOn, .found = timesheetFound};
    const QString timesheets = QStringLiteral("/admin/timesheets");
    routes.add("GET", timesheets, Access::Session, this, &TimesheetRoutes::listTimesheets, nullptr, timesheetList);
    routes.add("POST", timesheets + QStringLiteral("/generate"), Access::Session, this,
               &TimesheetRoutes::generateTimesheets, nullptr, timesheetList);
    routes.add("GET", timesheets + QStringLiteral("/{timesheetId}"), Access::Session, this,
               &TimesheetRoutes::getTimesheet, nullptr, oneTimesheet);
    routes.add("POST", timesheets + QStringLiteral("/{timesheetId}/approve"), Access::Session, this,
               &TimesheetRoutes::approveTimesheet, nullptr, oneTimesheet);
    routes.add("POST", timesheets + QStringLiteral("/{timesheetId}/reject"), Access::Session, this,
               &TimesheetRoutes::rejectTimesheet, nullptr, oneTimesheet);
    routes.add("PATCH", timesheets + QStringLiteral("/{timesheetId}/entries/{entryId}"), Access::Session, this,
               &TimesheetRoutes::adjustEntry, nullptr, oneTimesheet);
    const QString pay = QStringLiteral("/admin/pay-records");
    routes.add("GET", pay, Access::Session, this, &TimesheetRoutes::listPayRecords, nullptr, {.feature = payRecordsOn});
    routes.add("POST", pay + QStringLiteral("/generate"), Access::Session, this, &TimesheetRoutes::generatePayRecords,
               nullptr, {.feature = payRecordsOn});
    routes.add("DELETE", pay + QStringLiteral("/{payRecordId}"), Access::Session, this,
               &TimesheetRoutes::deletePayRecord, nullptr, {.feature = payRecordsOn, .found = payRecordFound});
    // Registered without a feature switch, unlike the timesheet and pay record routes above.
    routes.add("GET", QStringLiteral("/admin/billing/accounting/status"), Access::Session, this,
               &TimesheetRoutes::accountingStatus);
    addCheckinRoutes(routes, m_server);
    addAccountingRoutes(routes, m_server);
}

// Lists timesheets that share a day with the range, including those that only partly fall inside
// it. Without a status, all three kinds are returned.
HttpResponse TimesheetRoutes::listTimesheets(const RotaCall &call)
{
    const TimesheetRange range = timesheetQueryRange(call.request);
    std::optional<QString> status = timesheetQueryText(call.request, "status");
    if (status && *status != QLatin1String("draft") && *status != QLatin1String("approved")
        && *status != QLatin1String("rejected"))
        timesheetRefuse(422, QStringLiteral("\"status\" must be draft, approved or rejected."));
    return timesheetList(TimesheetStore(m_server.store().database())
                             .periodsOverlapping(call.caller.orgUid, range.from, range.to, std::nullopt, status));
}

HttpResponse TimesheetRoutes::getTimesheet(const RotaCall &call)
{
    TimesheetStore store(m_server.store().database());
    const RotaJson period = timesheetOf(store, call.caller.orgUid, call.param("timesheetId"));
    return HttpResponse::json(200, period);
}

// Builds or rebuilds one timesheet per person for exactly the requested dates. Shifts are first
// grouped by person, then existing periods are sorted into those to rebuild and those whose shifts
// are off limits, and only then are entries computed. Running it again with the same dates
// refreshes drafts instead of adding duplicates.
HttpResponse TimesheetRoutes::generateTimesheets(const RotaCall &call)
{
    const RotaJson body = jsonObjectBody(call.request);
    refuseUnknownKeys(body, {"period_start", "period_end"});
    const TimesheetRange range =
        timesheetRange(optText(body, "period_start"), "period_start", optText(body, "period_end"), "period_end");
    const QString org = call.caller.orgUid;
    const QString currency = textOf(organisationProfile(m_server, org), "currency");
    SqlDatabase &db = m_server.store().database();
    TimesheetStore store(db);

    qint64 created = 0, regenerated = 0, skippedApproved = 0, skippedPaid = 0, skippedNotEnded = 0;
    RotaJson periods = RotaJson::array();
    db.transaction([&] {
        TimesheetInputs inputs(db, org, range);
        std::map<QString, QList<RotaShift>> shiftsByStaff;
        // A shift goes on a timesheet once it has ended: hours not yet worked are never approved or paid.
        const QString nowText = rotaNowText();
        for (const RotaShift &shift :
             RotaShiftStore(db).shiftsInRange(org, range.from, range.to, ShiftSet::Published)) {
            if (shift.state == QLatin1String("cancelled") || shift.staffId.isEmpty())
                continue;
            // Compared as text, so endsAt and rotaNowText() have to share one format. A shift
            // ending at exactly this moment counts as ended.
            if (shift.endsAt > nowText) {
                ++skippedNotEnded;
                continue;
            }
            shiftsByStaff[shift.staffId].append(shift);
        }
        // The periods that share a day with the range: the one with the same dates is rebuilt, the
        // others keep their shifts (a shift sits on one timesheet only).
        std::map<QString, RotaJson> samePeriod;
        QHash<QString, QSet<QString>> takenShifts;
        for (const RotaJson &period : store.periodsOverlapping(org, range.from, range.to)) {
            const QString staffId = textOf(period, "staff_id");
            // Only an exact match of both dates is rebuilt. For a run over 1 to 7 May, a timesheet
            // for 1 to 14 May counts as another period and keeps its shifts.
            if (textOf(period, "period_start") == range.from && textOf(period, "period_end") == range.to) {
                samePeriod.emplace(staffId, period);
                // Gives the person an empty shift list if they have none left, so that their
                // timesheet is still visited and loses entries for shifts since cancelled or
                // reassigned.
                shiftsByStaff.try_emplace(staffId);
                continue;
            }
            for (const RotaJson &entry : memberOr(period, "entries"))
                takenShifts[staffId].insert(textOf(entry, "shift_id"));
        }

        // Taken once before the loop, so all timesheets of the run carry the same generated_at.
        const QString now = rotaNowText();
        for (const auto &[staffId, shifts] : shiftsByStaff) {
            const auto existing = samePeriod.find(staffId);
            const RotaJson *before = existing == samePeriod.end() ? nullptr : &existing->second;
            if (before) {
                // Checked before the approved status, so a timesheet that is both approved and
                // paid is counted once, as paid. Drafts and rejected timesheets pass both checks
                // and are rebuilt.
                if (store.payRecordForPeriod(org, textOf(*before, "id"))) {
                    ++skippedPaid;
                    continue;
                }
                if (textOf(*before, "status") == QLatin1String("approved")) {
                    ++skippedApproved;
                    continue;
                }
            }
            const QSet<QString> &taken = takenShifts[staffId];
            // Indexed by shift because that is what links old and new entries. An old entry whose
            // shift is no longer in the list is dropped, along with its adjustment.
            QHash<QString, RotaJson> keptByShift;
            if (before)
                for (const RotaJson &entry : memberOr(*before, "entries"))
                    keptByShift.insert(textOf(entry, "shift_id"), entry);
            const RotaJson *person = inputs.staff(staffId);
            const QString employeeId = person ? textOf(*person, "firestore_employee_id") : QString();
            RotaJson entries = RotaJson::array();
            for (const RotaShift &shift : shifts) {
                if (taken.contains(shift.id))
                    continue;
                const auto kept = keptByShift.constFind(shift.id);
                entries.push_back(
                    timesheetEntry(inputs, shift, employeeId, kept == keptByShift.cend() ? nullptr : &*kept));
            }
            // Nobody gets a new timesheet without entries, for instance when all their shifts sit
            // on an overlapping one. An existing timesheet is still rewritten, even if it ends up
            // empty.
            if (!before && entries.empty())
                continue;
            RotaJson period = RotaJson::object();
            period["staff_id"] = stdText(staffId);
            const QString name = person ? textOf(*person, "full_name") : QString();
            period["staff_name"] = name.isEmpty() ? RotaJson() : RotaJson(stdText(name));
            period["period_start"] = stdText(range.from);
            period["period_end"] = stdText(range.to);
            // A rebuild returns a rejected timesheet to draft and clears the decision fields
            // below, which is what makes it adjustable again.
            period["status"] = "draft";
            period["generated_at"] = stdText(now);
            period["decided_at"] = nullptr;
            period["decided_by_office_staff_id"] = nullptr;
            period["decision_note"] = nullptr;
            period["entries"] = std::move(entries);
            period["currency"] = stdText(currency.isEmpty() ? QStringLiteral("GBP") : currency);
            timesheetRecompute(period);
            if (before) {
                const QString id = textOf(*before, "id");
                store.setPeriod(org, id, period);
                // Read back after writing, so the answer holds the stored record and not the local
                // copy.
                periods.push_back(*store.period(org, id));
                ++regenerated;
            } else {
                periods.push_back(store.addPeriod(call.caller, period));
                ++created;
            }
        }
    });
    RotaJson out = RotaJson::object();
    out["created"] = created;
    out["regenerated"] = regenerated;
    out["skipped_approved"] = skippedApproved;
    out["skipped_paid"] = skippedPaid;
    // Counts shifts, while the other four counters count timesheets.
    out["skipped_not_ended"] = skippedNotEnded;
    out["periods"] = std::move(periods);
    return HttpResponse::json(200, out);
}

// Refuses only a timesheet that is already approved, so a rejected one can be approved directly
// without being regenerated.
HttpResponse TimesheetRoutes::approveTimesheet(const RotaCall &call)
{
    SqlDatabase &db = m_server.store().database();
    TimesheetStore store(db);
    const RotaJson body = jsonObjectBody(call.request);
    refuseUnknownKeys(body, {"note"});
    const auto note = timesheetNote(body, "note");
    RotaJson answer;
    db.transaction([&] {
        RotaJson period = timesheetOf(store, call.caller.orgUid, call.param("timesheetId"));
        if (textOf(period, "status") == QLatin1String("approved"))
            timesheetRefuse(409, QStringLiteral("This timesheet is already approved."));
        // Uses the count stored by the last recompute. An entry paid 0 minutes has its hours and
        // does not block approval; one without a figure does, until the office adjusts it or a
        // rebuild finds the missing time.
        const qint64 needing = timesheetInt(period, "entries_needing_attention");
        if (needing > 0)
            timesheetRefuse(
                409,
                QStringLiteral("%1 shift(s) still need hours before this timesheet can be approved.").arg(needing));
        // Carries just the decision fields, leaving the entries and totals out of the update.
        RotaJson values = RotaJson::object();
        values["status"] = "approved";
        values["decided_at"] = stdText(rotaNowText());
        values["decided_by_office_staff_id"] = stdText(call.caller.staffId);
        values["decision_note"] = note && !note->isEmpty() ? RotaJson(stdText(*note)) : RotaJson();
        store.setPeriod(call.caller.orgUid, textOf(period, "id"), values);
        answer = *store.period(call.caller.orgUid, textOf(period, "id"));
    });
    return HttpResponse::json(200, answer);
}

// Also the way to withdraw an approval, since approved timesheets are accepted here. The note is
// required because it is the only record of why the hours were turned down.
HttpResponse TimesheetRoutes::rejectTimesheet(const RotaCall &call)
{
    SqlDatabase &db = m_server.store().database();
    TimesheetStore store(db);
    const RotaJson body = jsonObjectBody(call.request);
    refuseUnknownKeys(body, {"note"});
    const auto note = timesheetNote(body, "note");
    if (!note || note->isEmpty())
        timesheetRefuse(400, QStringLiteral("\"note\" is required: say why these hours are not being signed off."));
    RotaJson answer;
    db.transaction([&] {
        RotaJson period = timesheetOf(store, call.caller.orgUid, call.param("timesheetId"));
        const QString id = textOf(period, "id");
        // A pay record is built from the approved hours, so it has to be discarded first;
        // otherwise pay would rest on a timesheet that is no longer approved.
        if (store.payRecordForPeriod(call.caller.orgUid, id))
            timesheetRefuse(
                409, QStringLiteral("This timesheet has a pay record. Discard the pay record before rejecting it."));
        RotaJson values = RotaJson::object();
        values["status"] = "rejected";
        values["decided_at"] = stdText(rotaNowText());
        values["decided_by_office_staff_id"] = stdText(call.caller.staffId);
        values["decision_note"] = stdText(*note);
        store.setPeriod(call.caller.orgUid, id, values);
        answer = *store.period(call.caller.orgUid, id);
    });
    return HttpResponse::json(200, answer);
}

// Sets or clears the office's figure for one entry. Null removes the adjustment, so payable falls
// back to the computed minutes, or to needing manual entry if there are none.
HttpResponse TimesheetRoutes::adjustEntry(const RotaCall &call)
{
    SqlDatabase &db = m_server.store().database();
    TimesheetStore store(db);
    const RotaJson body = jsonObjectBody(call.request);
    refuseUnknownKeys(body, {"adjusted_minutes", "reason"});
    // Absence is refused separately from null, because null is an instruction to clear; a body
    // with only a reason must not wipe an existing adjustment by accident.
    if (!body.contains("adjusted_minutes"))
        timesheetRefuse(422, QStringLiteral("\"adjusted_minutes\" is required (whole minutes, or null)."));
    std::optional<qint64> minutes;
    if (!body.at("adjusted_minutes").is_null()) {
        const char *const expected = "a whole number of minutes, or null";
        minutes = readMember("adjusted_minutes", expected,
                             [&] { return wire::JsonReader(body).requireInt("adjusted_minutes"); });
        // Both ends are allowed: 0 pays nothing for the shift and 1440 pays a full day.
        if (*minutes < 0 || *minutes > kTimesheetMaxAdjustedMinutes)
            timesheetRefuse(
                422, QStringLiteral("\"adjusted_minutes\" must be from 0 to %1.").arg(kTimesheetMaxAdjustedMinutes));
    }
    // The reason is length-checked even when the minutes are null, but it is stored only alongside
    // an actual adjustment.
    const auto reason = timesheetNote(body, "reason");
    if (minutes && (!reason || reason->isEmpty()))
        timesheetRefuse(422, QStringLiteral("\"reason\" is required with adjusted minutes."));

    RotaJson answer;
    db.transaction([&] {
        RotaJson period = timesheetOf(store, call.caller.orgUid, call.param("timesheetId"));
        const QString entryId = call.param("entryId");
        // Points into the period's own array, so the edits below change the period itself. It
        // stays valid because no entry is added or removed before the period is stored.
        RotaJson *entry = nullptr;
        for (RotaJson &e : period["entries"])
            if (textOf(e, "id") == entryId)
                entry = &e;
        if (!entry)
            timesheetRefuse(404, QStringLiteral("Timesheet entry not found."));
        if (textOf(period, "status") != QLatin1String("draft"))
            timesheetRefuse(409, QStringLiteral("Only a draft timesheet can be adjusted."));
        (*entry)["adjusted_minutes"] = timesheetOptJson(minutes);
        (*entry)["adjustment_reason"] = minutes ? RotaJson(stdText(*reason)) : RotaJson();
        (*entry)["adjusted_at"] = stdText(rotaNowText());
        (*entry)["adjusted_by_office_staff_id"] = stdText(call.caller.staffId);
        // The entry's payable and variance and the period's totals all depend on the new figure,
        // so they are refreshed before the whole period is written. Clearing a 465 minute
        // adjustment on an entry computed at 450 brings its payable back to 450.
        timesheetRecompute(period);
        const QString id = textOf(period, "id");
        store.setPeriod(call.caller.orgUid, id, period);
        answer = *store.period(call.caller.orgUid, id);
    });
    return HttpResponse::json(200, answer);
}

HttpResponse TimesheetRoutes::listPayRecords(const RotaCall &call)
{
    const TimesheetRange range = timesheetQueryRange(call.request);
    return timesheetList(
        TimesheetStore(m_server.store().database()).payRecordsOverlapping(call.caller.orgUid, range.from, range.to));
}

// Makes one pay record for each approved timesheet lying wholly inside the range. Timesheets that
// already have a record are skipped, so repeating the request does not pay the same period twice.
HttpResponse TimesheetRoutes::generatePayRecords(const RotaCall &call)
{
    const RotaJson body = jsonObjectBody(call.request);
    refuseUnknownKeys(body, {"from_date", "to_date"});
    const TimesheetRange range =
        timesheetRange(optText(body, "from_date"), "from_date", optText(body, "to_date"), "to_date");
    const QString org = call.caller.orgUid;
    const RotaJson profile = organisationProfile(m_server, org);
    const QString currency =
        textOf(profile, "currency").isEmpty() ? QStringLiteral("GBP") : textOf(profile, "currency");
    SqlDatabase &db = m_server.store().database();
    TimesheetStore store(db);
    PeopleStore people(db);

    qint64 created = 0, skippedExisting = 0, missingRate = 0;
    RotaJson records = RotaJson::array();
    db.transaction([&] {
        const QString now = rotaNowText();
        for (const RotaJson &period :
             store.periodsOverlapping(org, range.from, range.to, std::nullopt, QStringLiteral("approved"))) {
            const QString start = textOf(period, "period_start"), end = textOf(period, "period_end");
            // The query returns overlapping periods, so partial ones are filtered here. For 1 to
            // 31 May, a timesheet from 27 May to 2 June is left out and not split.
            if (start < range.from || end > range.to)
                continue; // only timesheets inside the range
            const QString periodId = textOf(period, "id");
            if (store.payRecordForPeriod(org, periodId)) {
                ++skippedExisting;
                continue;
            }
            const QString staffId = textOf(period, "staff_id");
            // A person without stored terms is treated as having an empty set, so the
            // organisation's defaults apply throughout.
            const PayTerms terms =
                timesheetPayTerms(people.staffTerms(org, staffId).value_or(RotaJson::object()), profile);

            // The weeks this period touches, with the person's other timesheets in them.
            QList<PricedShift> shifts;
            RotaJson paid = RotaJson::array();
            qint64 allowance = 0, payable = 0;
            for (const RotaJson &entry : memberOr(period, "entries")) {
                const qint64 minutes = timesheetOptInt(entry, "payable_minutes").value_or(0);
                // The first flag marks shifts of the timesheet being paid, the second those from a
                // timesheet not yet approved. Here they are true and false, since only approved
                // periods reach this point.
                shifts.append({textOf(entry, "shift_starts_at"), textOf(entry, "shift_date"), minutes, true, false});
                paid.push_back(RotaJson{{"shift_id", memberOr(entry, "shift_id")}, {"paid_minutes", minutes}});
                // Summed apart from the minutes and stored in its own field; the gross pay below
                // is worked out from the overtime split and the terms alone.
                allowance += timesheetInt(entry, "allowance_pence");
                payable += minutes;
            }
            // Other timesheets matter only for the weekly threshold, so without overtime terms the
            // extra query is skipped.
            if (terms.hasOvertime()) {
                // Widens the period to whole weeks, Monday to Sunday. A period from Wednesday 1
                // May to Friday 31 May 2024 is weighed over 29 April to 2 June, so hours worked on
                // 29 and 30 April count towards the first week's threshold.
                const QString weeksFrom = ukWeekMonday(start);
                const QString weeksTo =
                    QDate::fromString(ukWeekMonday(end), Qt::ISODate).addDays(6).toString(Qt::ISODate);
                for (const RotaJson &other : store.periodsOverlapping(org, weeksFrom, weeksTo, staffId)) {
                    // The period overlaps its own weeks, so without this its shifts would be
                    // counted twice.
                    if (textOf(other, "id") == periodId)
                        continue;
                    // Drafts and rejected timesheets still contribute their hours, but marked, so
                    // that the result can be flagged as provisional.
                    const bool unapproved = textOf(other, "status") != QLatin1String("approved");
                    for (const RotaJson &entry : memberOr(other, "entries")) {
                        const QString day = textOf(entry, "shift_date");
                        // An overlapping timesheet may reach beyond these weeks, and its entries
                        // outside them have no bearing on this period's overtime.
                        if (day < weeksFrom || day > weeksTo)
                            continue;
                        shifts.append({textOf(entry, "shift_starts_at"), day,
                                       timesheetOptInt(entry, "payable_minutes").value_or(0), false, unapproved});
                    }
                }
            }
            const OvertimeSplit split = splitOvertime(shifts, terms);
            const auto gross = grossPayPence(split, terms);
            RotaJson record = RotaJson::object();
            record["staff_id"] = stdText(staffId);
            record["staff_name"] = memberOr(period, "staff_name");
            record["timesheet_period_id"] = stdText(periodId);
            record["period_start"] = stdText(start);
            record["period_end"] = stdText(end);
            record["currency"] = stdText(currency);
            record["payable_minutes"] = payable;
            record["standard_minutes"] = split.standardMinutes;
            record["overtime_minutes"] = split.overtimeMinutes;
            record["hourly_rate_pence"] = timesheetOptJson(terms.hourlyRatePence);
            record["overtime_hourly_rate_pence"] = timesheetOptJson(overtimeHourlyRatePence(terms));
            record["rate_source"] = stdText(terms.rateSource);
            // Null when no gross could be worked out. The record is still created with its
            // minutes, and missing_rate tells the office how many such records there are.
            record["gross_pay_pence"] = timesheetOptJson(gross);
            record["allowance_pence"] = allowance;
            // Provisional hours matter only if some overtime came out, so a record without
            // overtime is never flagged.
            record["overtime_provisional"] = split.overtimeMinutes > 0 && split.provisional;
            record["generated_at"] = stdText(now);
            record["generated_by_office_staff_id"] = stdText(call.caller.staffId);
            // Keeps the minutes paid per shift on the record itself, next to the totals they add
            // up to.
            record["shift_minutes"] = std::move(paid);
            records.push_back(store.addPayRecord(call.caller, record));
            ++created;
            if (!gross)
                ++missingRate;
        }
    });
    RotaJson out = RotaJson::object();
    out["created"] = created;
    out["skipped_existing"] = skippedExisting;
    out["missing_rate"] = missingRate;
    out["records"] = std::move(records);
    return HttpResponse::json(200, out);
}

// The 404 here covers a record removed between the route's lookup and this call. Once it is gone,
// the timesheet is still approved; to rebuild its hours it must be rejected and then generated
// again.
HttpResponse TimesheetRoutes::deletePayRecord(const RotaCall &call)
{
    TimesheetStore store(m_server.store().database());
    if (!store.removePayRecord(call.caller.orgUid, call.param("payRecordId")))
        timesheetRefuse(404, QStringLiteral("Pay record not found."));
    return HttpResponse::empty(204);
}

HttpResponse TimesheetRoutes::accountingStatus(const RotaCall &call)
{
    const auto start = timesheetQueryText(call.request, "period_start");
    const auto end = timesheetQueryText(call.request, "period_end");
    std::optional<TimesheetRange> period;
    // The period is optional as a whole, but giving one end requires the other: a lone
    // period_start is refused because period_end is missing. With neither, the status is asked for
    // without a period.
    if (start || end)
        period = timesheetRange(start, "period_start", end, "period_end");
    return HttpResponse::json(
        200, accountingStatusAnswer(m_server, call.caller.orgUid,
                                    period ? std::optional(std::pair(period->from, period->to)) : std::nullopt));
}

} // namespace backend::rota
