/*
 * Builds, stores and serves a record of one worker's annual leave for a leave year.
 * composeAnnualLeaveRecord does the calculation from the staff entry, the organisation profile,
 * approved timesheets, approved leave and holiday-pay calculations, and stores nothing. The
 * preview returns its result directly; creating and correcting pass it to annualLeaveSave, which
 * keeps it as a document beside a few columns. Stored figures are not edited: a correction
 * composes a new record and voids the old one, and deleting only voids. Creating is refused while
 * an unvoided record exists for the same worker and year.
 */
#include "server/rota/leave/annual_leave_routes.h"

#include "app/services/core/leave/leave_year.h"
#include "server/rota/care/care_support.h"
#include "server/rota/leave/holiday_pay_routes.h"
#include "server/rota/leave/leave_store.h"
#include "server/rota/organisation/organisation_routes.h"
#include "server/rota/people/people_store.h"
#include "server/rota/record_store.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"
#include "server/rota/route_table.h"
#include "server/rota/statutory_rules.h"
#include "server/rota/timesheets/timesheet_store.h"

#include <QDate>
#include <QHash>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace backend::rota {

namespace {

// Years added to the last day of the leave year to give "retain_until".
constexpr int annualLeaveRetainYears = 6;

// Returns nothing for a missing key, a null or a value that is not a number, so callers can tell
// an unknown figure from 0.
std::optional<double> annualLeaveNumber(const RotaJson &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number())
        return std::nullopt;
    return it->get<double>();
}

// Gives an invalid QDate when the text does not read as a date, so optional dates such as
// "end_date" must be tested with isValid() before use.
QDate annualLeaveDay(const RotaJson &object, const char *key)
{
    return QDate::fromString(textOf(object, key), Qt::ISODate);
}

// Rounds to two decimals, halves away from zero. Running sums are kept unrounded and passed
// through here once at the end.
double annualLeaveRound2(double value)
{
    return std::round(value * 100.0) / 100.0;
}

// One line of the coverage list. An entry can be evidenced and still carry a reason, as those
// marked "Not required" do; the reason is null when there is nothing to explain.
RotaJson annualLeaveItem(const char *regulation, const char *description, bool evidenced,
                         const std::optional<QString> &reason)
{
    return RotaJson{{"regulation", regulation},
                    {"description", description},
                    {"evidenced", evidenced},
                    {"reason", jsonText(reason)}};
}

// Only the month of the profile's date is used. Without a readable date the leave year starts in
// January.
int annualLeaveStartMonth(const RotaJson &profile)
{
    const QDate start = annualLeaveDay(profile, "leave_year_start");
    return start.isValid() ? start.month() : 1;
}

// The leave year before the one holding today on the UK calendar.
LeaveYearWindow annualLeaveYearFor(RotaServer &server, const QString &orgUid)
{
    return previousCompletedLeaveYear(QDate::fromString(rotaTodayUk(), Qt::ISODate),
                                      annualLeaveStartMonth(organisationProfile(server, orgUid)));
}

// Flattens a stored row into the shape composeAnnualLeaveRecord produces. The document inside was
// composed before the row had an id and is not updated when the row is voided. So its "id" is
// skipped, and the last three keys are taken from the columns after the copy, where they win over
// the document's values.
RotaJson annualLeaveWire(const RotaJson &stored)
{
    RotaJson out = RotaJson::object();
    out["id"] = stored["id"];
    const RotaJson record =
        stored.contains("record") && stored["record"].is_object() ? stored["record"] : RotaJson::object();
    for (auto it = record.begin(); it != record.end(); ++it)
        if (it.key() != "id")
            out[it.key()] = it.value();
    out["supersedes_id"] = stored["supersedes_id"];
    out["voided_at"] = stored["voided_at"];
    out["computed_at"] = stored["computed_at"];
    return out;
}

QString annualLeaveStaffOf(RotaServer &server, const RotaCall &call)
{
    // "staff_id" is the only key a request may send. The leave year is worked out by the server,
    // so a body that tries to name one is refused with 400.
    const RotaJson body = jsonObjectBody(call.request);
    for (auto it = body.begin(); it != body.end(); ++it)
        if (it.key() != "staff_id")
            throw RotaRefusal(400, QStringLiteral("Unknown field \"%1\".").arg(QString::fromStdString(it.key())));
    const auto staffId = optText(body, "staff_id");
    if (!staffId || staffId->isEmpty() || staffId->size() > 200)
        careRefuseField("staff_id", QStringLiteral("\"staff_id\" must name a staff member."));
    careRequireStaff(server, call.caller.orgUid, *staffId, "staff_id");
    return *staffId;
}

std::optional<RotaJson> annualLeaveStored(RotaServer &server, const QString &orgUid, const QString &id)
{
    return RecordStore(server.store().database(), annualLeaveRecordKind()).get(orgUid, id);
}

// Stores a composed record and returns it in wire form. The row is created empty, because its
// fields are server-written and its id is only known afterwards, and then filled by set. Call it
// inside a transaction, as both callers do; a failure between the two steps would otherwise leave
// an empty row behind.
RotaJson annualLeaveSave(RotaServer &server, const StaffCaller &caller, const RotaJson &record,
                         const std::optional<QString> &supersedes)
{
    RecordStore store(server.store().database(), annualLeaveRecordKind());
    const RotaJson made = store.create(caller, RotaJson::object());
    const QString id = textOf(made, "id");
    store.set(caller.orgUid, id,
              {{"staff_id", record["staff_id"]},
               {"leave_year_start", record["leave_year_start"]},
               {"leave_year_end", record["leave_year_end"]},
               {"computed_at", record["computed_at"]},
               {"supersedes_id", jsonText(supersedes)},
               {"record", record}});
    return annualLeaveWire(*store.get(caller.orgUid, id));
}

// Tells whether an unvoided record exists for the worker and the leave year beginning on firstDay.
// The third condition has no value, so voided rows stay hidden and do not stand in the way of a
// new record.
bool annualLeaveHasLive(RotaServer &server, const QString &orgUid, const QString &staffId, const QString &firstDay)
{
    const RecordKind &kind = annualLeaveRecordKind();
    RecordQuery query;
    query.conditions.push_back({kind.field(QStringLiteral("staff_id")), FilterOp::Equal, {staffId}});
    query.conditions.push_back({kind.field(QStringLiteral("leave_year_start")), FilterOp::Equal, {firstDay}});
    query.conditions.push_back({kind.field(QStringLiteral("voided_at")), FilterOp::HiddenUnlessTrue, {}});
    return !RecordStore(server.store().database(), kind).list(orgUid, query).empty();
}

HttpResponse listAnnualLeaveRecords(RotaServer &server, const RotaCall &call)
{
    const RecordQuery query = RecordQuery::fromRequest(annualLeaveRecordKind(), call.request);
    RotaJson out = RotaJson::array();
    for (const RotaJson &row :
         RecordStore(server.store().database(), annualLeaveRecordKind()).list(call.caller.orgUid, query))
        out.push_back(annualLeaveWire(row));
    return HttpResponse::json(200, out);
}

HttpResponse previewAnnualLeaveRecord(RotaServer &server, const RotaCall &call)
{
    // Nothing is stored and no check for an existing record is made, so a preview also works for a
    // year that already has one.
    const QString staffId = annualLeaveStaffOf(server, call);
    const LeaveYearWindow year = annualLeaveYearFor(server, call.caller.orgUid);
    RotaJson record = composeAnnualLeaveRecord(server, call.caller.orgUid, staffId, year.start.toString(Qt::ISODate),
                                               year.end.toString(Qt::ISODate));
    record["id"] = nullptr;
    return HttpResponse::json(200, record);
}

HttpResponse createAnnualLeaveRecord(RotaServer &server, const RotaCall &call)
{
    const LeaveYearWindow year = annualLeaveYearFor(server, call.caller.orgUid);
    const QString first = year.start.toString(Qt::ISODate);
    RotaJson saved;
    // The check for an existing record, the composing and the save belong to one write, so a
    // refusal at any of these steps stores nothing.
    RecordStore::checkedWrite(server.store().database(), [&] {
        const QString staffId = annualLeaveStaffOf(server, call);
        if (annualLeaveHasLive(server, call.caller.orgUid, staffId, first))
            throw RotaRefusal(409, QStringLiteral("A record for this leave year is already kept; correct it instead."));
        const RotaJson record =
            composeAnnualLeaveRecord(server, call.caller.orgUid, staffId, first, year.end.toString(Qt::ISODate));
        saved = annualLeaveSave(server, call.caller, record, std::nullopt);
    });
    return HttpResponse::json(201, saved);
}

// A replacement composed afresh for the same worker and leave year; the earlier record is withdrawn in
// the same transaction.
HttpResponse correctAnnualLeaveRecord(RotaServer &server, const RotaCall &call)
{
    const QString id = call.param("recordId");
    RotaJson saved;
    server.store().database().transaction([&] {
        const auto before = annualLeaveStored(server, call.caller.orgUid, id);
        if (!before)
            throw RotaRefusal(404, QString::fromLatin1(annualLeaveRecordKind().notFound));
        if (!(*before)["voided_at"].is_null())
            throw RotaRefusal(409, QStringLiteral("This record was withdrawn; it cannot be corrected."));
        const QString staffId = textOf(*before, "staff_id");
        // composeAnnualLeaveRecord would accept a missing staff member and treat them as a regular
        // worker without contracted hours, so that case is stopped here.
        if (!PeopleStore(server.store().database()).staff(call.caller.orgUid, staffId))
            throw RotaRefusal(409, QStringLiteral("The staff member of this record is no longer kept."));
        // The leave year comes from the old record, not from today's date. Correcting a record of
        // an earlier year therefore recomputes that same year, even if the organisation's leave
        // year has since moved.
        const RotaJson record =
            composeAnnualLeaveRecord(server, call.caller.orgUid, staffId, textOf(*before, "leave_year_start"),
                                     textOf(*before, "leave_year_end"));
        // The new row names the old one in "supersedes_id". The old one is voided only after the
        // save, so if composing or saving fails it stays live.
        saved = annualLeaveSave(server, call.caller, record, id);
        RecordStore(server.store().database(), annualLeaveRecordKind())
            .set(call.caller.orgUid, id, {{"voided_at", rotaNowText().toStdString()}});
    });
    return HttpResponse::json(201, saved);
}

HttpResponse voidAnnualLeaveRecord(RotaServer &server, const RotaCall &call)
{
    const QString id = call.param("recordId");
    server.store().database().transaction([&] {
        const auto before = annualLeaveStored(server, call.caller.orgUid, id);
        if (!before)
            throw RotaRefusal(404, QString::fromLatin1(annualLeaveRecordKind().notFound));
        // Voiding again leaves the first "voided_at" as it was and still answers 204. The row
        // itself is kept, but it no longer blocks createAnnualLeaveRecord.
        if ((*before)["voided_at"].is_null())
            RecordStore(server.store().database(), annualLeaveRecordKind())
                .set(call.caller.orgUid, id, {{"voided_at", rotaNowText().toStdString()}});
    });
    return HttpResponse::empty(204);
}

} // namespace

const RecordKind &annualLeaveRecordKind()
{
    // The fields are all server-written, so a request body cannot set them. "staff_id", the leave
    // year and "computed_at" repeat values from the document as columns so that rows can be
    // filtered and ordered; "record" holds the full composed result.
    static const RecordKind kind{
        .table = "annual_leave_records",
        .notFound = "Leave record not found.",
        .fields = {RecordField::server("staff_id"),
                   {.key = "leave_year_start", .type = FieldType::Date, .write = FieldWrite::Server},
                   {.key = "leave_year_end", .type = FieldType::Date, .write = FieldWrite::Server},
                   {.key = "computed_at", .type = FieldType::Instant, .write = FieldWrite::Server},
                   {.key = "voided_at", .type = FieldType::Instant, .write = FieldWrite::Server},
                   {.key = "supersedes_id", .type = FieldType::Text, .write = FieldWrite::Server},
                   {.key = "record", .type = FieldType::Document, .write = FieldWrite::Server}},
        .filters = {{"staff_id", "staff_id"}, {"include_voided", "voided_at", FilterOp::HiddenUnlessTrue}},
        .order = {{"leave_year_start", true}, {"computed_at", true}},
    };
    return kind;
}

// Works out the record for one worker and the leave year from firstDay to lastDay, both included:
// first entitlement or accrual, then leave taken and holiday pay, then the coverage list saying
// what the figures rest on. Gaps in the data show up as nulls or unevidenced items. Both days must
// be valid yyyy-MM-dd dates in order, since they are compared as text and divided by as a day
// count.
RotaJson composeAnnualLeaveRecord(RotaServer &server, const QString &orgUid, const QString &staffId,
                                  const QString &firstDay, const QString &lastDay)
{
    SqlDatabase &db = server.store().database();
    const RotaJson staff = PeopleStore(db).staff(orgUid, staffId).value_or(RotaJson::object());
    const RotaJson profile = organisationProfile(server, orgUid);
    const QDate yearStart = QDate::fromString(firstDay, Qt::ISODate);
    const QDate yearEnd = QDate::fromString(lastDay, Qt::ISODate);
    // Both ends count, hence the + 1: 2024-04-01 to 2025-03-31 is 365 days.
    const double yearDays = double(yearStart.daysTo(yearEnd) + 1);
    const bool inHours = textOf(profile, "holiday_unit") == QLatin1String("hours");

    QString type = textOf(staff, "worker_leave_type");
    // Any other value, a missing one included, is treated as regular hours.
    if (type != QLatin1String("irregular_hours") && type != QLatin1String("part_year"))
        type = QStringLiteral("regular");
    const bool regular = type == QLatin1String("regular");
    const std::optional<double> contracted = annualLeaveNumber(staff, "contracted_hours");

    // Part of the year employed: from a start inside it, to a leaving date inside it.
    QDate from = yearStart, to = yearEnd;
    const QDate started = annualLeaveDay(staff, "start_date");
    const QDate left = annualLeaveDay(staff, "end_date");
    if (started.isValid() && started > from)
        from = started;
    // Set only for a leaving date inside the year. Later it fills "termination_date" and makes
    // item 14 unevidenced.
    std::optional<QDate> termination;
    if (left.isValid() && left >= yearStart && left <= yearEnd) {
        to = left;
        termination = left;
    }
    // For a start on 2024-10-01 in the year to 2025-03-31, 182 of 365 days are employed and the
    // share is about 0.4986. A start after the year's end puts from past to, and the share is 0.
    const double share = from <= to ? double(from.daysTo(to) + 1) / yearDays : 0.0;

    std::optional<double> entitlement;
    RotaJson reg13 = nullptr, reg13a = nullptr;
    double accrued = 0;
    int accrualEvents = 0;
    // Irregular-hours and part-year workers accrue a share of the hours of each approved timesheet that
    // ends in the year, for leave years the rule covers.
    const StatutoryRule *accrualRule = statutoryRuleOn(StatutoryRuleKey::HolidayAccrualPercent, yearStart);
    // Each figure is rounded from the unrounded share. With a share of 182/365 the weeks are 1.99
    // and 0.8, and 37.5 contracted hours give 5.6 * 37.5 * share = 104.71 hours; working from the
    // rounded weeks would give 104.625 instead.
    if (regular) {
        reg13 = annualLeaveRound2(4.0 * share);
        reg13a = annualLeaveRound2(1.6 * share);
        // Without contracted hours the entitlement stays empty and accrued stays 0, which later
        // leaves items 13 and 13A unevidenced.
        if (contracted) {
            entitlement = annualLeaveRound2(5.6 * *contracted * share);
            accrued = *entitlement;
        }
    } else if (accrualRule) {
        for (const RotaJson &period :
             TimesheetStore(db).periodsOverlapping(orgUid, firstDay, lastDay, staffId, QStringLiteral("approved"))) {
            // A timesheet crossing the year's edge belongs wholly to the year it ends in, so it is
            // counted once. One for 2025-03-24 to 2025-04-06 is left out of the year ending
            // 2025-03-31 and taken in full in the next.
            const QString end = textOf(period, "period_end");
            if (end < firstDay || end > lastDay)
                continue;
            const RotaJson &minutes = memberOr(period, "payable_minutes");
            // Minutes become hours, and the rule's percentage of them is leave: at 12.07, 6000
            // minutes are 100 hours and add 12.07 hours. A timesheet without a number of minutes
            // adds 0 but still counts as an event.
            accrued += (minutes.is_number() ? minutes.get<double>() : 0.0) / 60.0 * accrualRule->value / 100.0;
            ++accrualEvents;
        }
        accrued = annualLeaveRound2(accrued);
    }

    // Approved annual leave inside the year, and the holiday pay that stands for each request.
    RecordQuery query;
    const RecordKind &leaveKind = leaveRequestKind();
    query.conditions.push_back({leaveKind.field(QStringLiteral("staff_id")), FilterOp::Equal, {staffId}});
    query.conditions.push_back(
        {leaveKind.field(QStringLiteral("status")), FilterOp::Equal, {QStringLiteral("approved")}});
    // These two conditions together pick leave that touches the year: it starts by the last day
    // and ends on or after the first.
    query.conditions.push_back({leaveKind.field(QStringLiteral("start_date")), FilterOp::AtMost, {lastDay}});
    query.conditions.push_back({leaveKind.field(QStringLiteral("end_date")), FilterOp::AtLeast, {firstDay}});
    // Keyed by leave request, so each request below finds its calculation directly. insert
    // replaces an earlier entry with the same key, so the last calculation listed for a request is
    // the one used.
    QHash<QString, RotaJson> pay;
    for (const RotaJson &calc : operativeHolidayPayOf(server, orgUid, staffId, firstDay, lastDay))
        pay.insert(textOf(calc, "time_off_request_id"), calc);
    double taken = 0;
    bool takenKnown = true;
    int requests = 0, unevidenced = 0, calculations = 0;
    // Empty until a first figure is added, which tells having no calculation apart from a total of
    // 0 pence.
    std::optional<qint64> totalPay;
    bool anyAveraged = false;
    const RotaJson listed = RecordStore(db, leaveKind).list(orgUid, query);
    for (const RotaJson &r : listed.value("requests", RotaJson::array())) { // the kind lists under "requests"
        if (textOf(r, "leave_type") != QLatin1String("annual"))
            continue;
        ++requests;
        const QDate rs = annualLeaveDay(r, "start_date"), re = annualLeaveDay(r, "end_date");
        const double days = double(rs.daysTo(re) + 1);
        // Only the part of the leave inside the year counts, in proportion to calendar days. Leave
        // from 2025-03-28 to 2025-04-04 with 6 paid days spans 8 days, 4 of them in the year to
        // 2025-03-31, so 6 * 4 / 8 = 3 is the amount for that year.
        const double inside = double(std::max(rs, yearStart).daysTo(std::min(re, yearEnd)) + 1);
        const double amount = annualLeaveNumber(r, "paid_days").value_or(days) * inside / days;
        // Unless the organisation's unit is hours, a day is a fifth of the contracted week: 3 days
        // at 37.5 hours are 22.5 hours. Without contracted hours the days cannot be converted;
        // they are left out of the sum and takenKnown marks it as incomplete.
        if (inHours)
            taken += amount;
        else if (contracted)
            taken += amount * *contracted / 5.0;
        else
            takenKnown = false;
        const auto calc = pay.constFind(textOf(r, "id"));
        // Pay is not split between years as the days are. Leave that began earlier has already
        // added its days above but adds no pay, while leave that starts inside and runs past the
        // year's end adds its whole pay.
        const bool startsInside = rs >= yearStart;
        if (!startsInside)
            continue; // its pay belongs to the year it started in
        // A calculation without a numeric amount is treated like none at all.
        if (calc == pay.cend() || !(*calc)["holiday_pay_pence"].is_number()) {
            ++unevidenced;
            continue;
        }
        ++calculations;
        totalPay = totalPay.value_or(0) + (*calc)["holiday_pay_pence"].get<qint64>();
        anyAveraged = anyAveraged || textOf(*calc, "method") == QLatin1String("averaged_52_week");
    }
    taken = annualLeaveRound2(taken);
    // One averaged calculation is enough to name the method for the whole year. With no
    // calculations the worker's type decides, so the field is filled even when no pay is known.
    const QString payMethod = calculations > 0
                                  ? (anyAveraged ? QStringLiteral("brazel_52_week") : QStringLiteral("normal_pay"))
                                  : (regular ? QStringLiteral("normal_pay") : QStringLiteral("brazel_52_week"));

    // "Not required" items are entered as evidenced where the rule does not concern the worker, so
    // they do not hold back "fully_evidenced" below.
    RotaJson coverage = RotaJson::array();
    // These texts are optionals so that the conditional expressions below can mix them with
    // std::nullopt.
    const std::optional<QString> noHours =
        QStringLiteral("No contracted hours are recorded, so the entitlement in hours is not known.");
    const std::optional<QString> accrues = QStringLiteral("Not required: leave accrues at 12.07% of hours worked.");
    coverage.push_back(annualLeaveItem("13", "The 4 weeks of leave in each leave year",
                                       !regular || entitlement.has_value(),
                                       regular ? (entitlement ? std::nullopt : noHours) : accrues));
    coverage.push_back(annualLeaveItem("13A", "The additional 1.6 weeks of leave", !regular || entitlement.has_value(),
                                       regular ? (entitlement ? std::nullopt : noHours) : accrues));
    std::optional<QString> accrualReason;
    if (regular)
        accrualReason = QStringLiteral("Not required: a worker with regular hours.");
    else if (!accrualRule)
        accrualReason = QStringLiteral("This leave year began before accrual at 12.07% of hours worked applied, so no "
                                       "accrual is recorded for it.");
    else if (accrualEvents == 0)
        accrualReason =
            QStringLiteral("No approved timesheet ends in this leave year, so no hours have accrued leave.");
    // For irregular-hours and part-year workers this needs both a rule covering the year's first
    // day and at least one counted timesheet; lacking either, the item is unevidenced with the
    // matching reason.
    coverage.push_back(annualLeaveItem("15B", "Leave accrued by irregular-hours and part-year workers",
                                       regular || (accrualRule && accrualEvents > 0), accrualReason));
    coverage.push_back(
        annualLeaveItem("15", "The leave taken in the year", takenKnown,
                        takenKnown ? std::nullopt
                                   : std::optional<QString>(QStringLiteral(
                                       "Leave booked in days cannot be counted in hours without contracted hours."))));
    // Requests without a figure are reported first, even if others have one. A year in which no
    // approved annual leave starts has no total either, so it too ends with a gap.
    std::optional<QString> payGap;
    if (unevidenced > 0)
        payGap = QStringLiteral("%1 period(s) of approved leave have no holiday-pay calculation.").arg(unevidenced);
    else if (!totalPay)
        payGap = QStringLiteral("No holiday pay has been calculated for this leave year.");
    coverage.push_back(annualLeaveItem("16", "How holiday pay was worked out", !payGap, payGap));
    coverage.push_back(annualLeaveItem("16A", "Rolled-up holiday pay", true,
                                       QStringLiteral("Not required: rolled-up holiday pay is not used.")));
    // No payment in lieu is worked out here, so employment that ended in the year leaves this item
    // unevidenced and "termination_payment_pence" null.
    coverage.push_back(annualLeaveItem(
        "14", "Payment in lieu of leave not taken when employment ends", !termination,
        termination
            ? std::optional<QString>(QStringLiteral("Employment ended on %1; no payment in lieu has been calculated.")
                                         .arg(termination->toString(Qt::ISODate)))
            : std::optional<QString>(QStringLiteral("Not required: employment did not end in this leave year."))));
    bool allEvidenced = true;
    for (const RotaJson &item : coverage)
        allEvidenced = allEvidenced && item["evidenced"].get<bool>();

    RotaJson out = RotaJson::object();
    out["id"] = nullptr;
    out["organisation_id"] = orgUid.toStdString();
    out["staff_id"] = staffId.toStdString();
    out["staff_name"] = staff.contains("full_name") ? staff["full_name"] : RotaJson();
    out["leave_year_start"] = firstDay.toStdString();
    out["leave_year_end"] = lastDay.toStdString();
    out["worker_leave_type"] = type.toStdString();
    out["entitlement_reg13_weeks"] = reg13;
    out["entitlement_reg13a_weeks"] = reg13a;
    out["entitlement_total_hours"] = entitlement ? RotaJson(*entitlement) : RotaJson();
    out["accrual_method"] = regular ? "fixed" : "percent_12_07";
    out["accrued_hours"] = accrued;
    out["carried_over_hours"] = 0.0;
    out["taken_hours"] = taken;
    // Negative when more was taken than accrued. It is rounded again because subtracting two
    // rounded doubles can bring back stray digits.
    out["remaining_hours"] = annualLeaveRound2(accrued - taken);
    out["pay_method"] = payMethod.toStdString();
    out["total_holiday_pay_pence"] = totalPay ? RotaJson(*totalPay) : RotaJson();
    out["termination_payment_pence"] = nullptr;
    out["termination_date"] = termination ? RotaJson(termination->toString(Qt::ISODate).toStdString()) : RotaJson();
    // Counts the requests starting in the year that lack a holiday-pay figure, one for each
    // however long the leave is.
    out["unevidenced_weeks"] = unevidenced;
    out["source_summary"] = RotaJson{{"accrual_events", accrualEvents},
                                     {"approved_annual_leave_requests", requests},
                                     {"holiday_pay_calculations", calculations}};
    out["supersedes_id"] = nullptr;
    out["voided_at"] = nullptr;
    out["computed_at"] = rotaNowText().toStdString();
    // For a year ending 2025-03-31 this is 2031-03-31.
    out["retain_until"] = yearEnd.addYears(annualLeaveRetainYears).toString(Qt::ISODate).toStdString();
    out["coverage"] = std::move(coverage);
    // One unevidenced item is enough to make this false, so a year in which employment ended is
    // never fully evidenced. The last two tests repeat what item 16 already demands.
    out["fully_evidenced"] = allEvidenced && unevidenced == 0 && totalPay.has_value();
    return out;
}

void addAnnualLeaveRecordRoutes(RouteTable &routes, RotaServer &server)
{
    server.registerKind(annualLeaveRecordKind());
    const QString base = QStringLiteral("/admin/annual-leave-records");
    const QString one = base + QStringLiteral("/{recordId}");
    const RecordKind *kind = &annualLeaveRecordKind();
    RotaServer *s = &server;
    // None of these routes edits or removes a stored record: "/correct" writes a new one and
    // DELETE leads to voiding.
    routes.add("GET", base, Access::Session, s, &listAnnualLeaveRecords);
    routes.add("POST", base, Access::Session, s, &createAnnualLeaveRecord);
    routes.add("POST", base + QStringLiteral("/preview"), Access::Session, s, &previewAnnualLeaveRecord);
    routes.add("POST", one + QStringLiteral("/correct"), Access::Session, s, &correctAnnualLeaveRecord, kind);
    routes.add("DELETE", one, Access::Session, s, &voidAnnualLeaveRecord, kind);
}

} // namespace backend::rota
