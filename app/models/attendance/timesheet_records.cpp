/*
 * Turns the server's JSON answers about timesheets and pay into value structs, and maps status and
 * rate-source names to enums. Each fromJson wraps its object in a wire::JsonReader that checks a
 * key as it is read, so the first bad one throws and no half-filled struct reaches the caller. A
 * period reads its lines through TimesheetEntry::fromJson, while the two generate results run
 * their lists through the period and pay record readers purely as a check. Keys that no field
 * holds are still read and their value dropped, so a malformed one fails the answer as well.
 */
#include "app/models/attendance/timesheet_records.h"

#include "app/models/wire_json.h"
#include "app/models/wire_list_reader.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace {

// Keeps "no time sent" apart from a real time: none stays none, and only a present instant is
// converted to local time.
std::optional<QDateTime> timesheetLocalOrNone(const wire::JsonReader &r, const char *key)
{
    const auto instant = r.optDateTime(key);
    if (!instant)
        return std::nullopt;
    return wire::toLocalTime(*instant);
}

// Validates the key like any other (a text or null) and drops it.
void timesheetDropText(const wire::JsonReader &r, const char *key)
{
    (void)r.optString(key);
}

} // namespace

// The match is exact and case-sensitive, and an unknown name does not throw. "Approved" reads as
// draft, for instance, and wireName then gives "draft", so the text received cannot be recovered
// from the enum.
TimesheetStatus timesheet_status::fromWire(const QString &text)
{
    if (text == "approved"_L1)
        return TimesheetStatus::approved;
    if (text == "rejected"_L1)
        return TimesheetStatus::rejected;
    return TimesheetStatus::draft;
}

QString timesheet_status::wireName(TimesheetStatus status)
{
    // There is no default label, so a compiler can warn when a new enumerator is not handled.
    // Draft leaves the switch and shares the final return, which also covers a value outside the
    // enumerators.
    switch (status) {
    case TimesheetStatus::approved:
        return u"approved"_s;
    case TimesheetStatus::rejected:
        return u"rejected"_s;
    case TimesheetStatus::draft:
        break;
    }
    return u"draft"_s;
}

QString timesheet_status::label(TimesheetStatus status)
{
    switch (status) {
    case TimesheetStatus::approved:
        return u"Approved"_s;
    case TimesheetStatus::rejected:
        return u"Rejected"_s;
    case TimesheetStatus::draft:
        break;
    }
    return u"Draft"_s;
}

// Unset stands both for a rate source sent as such and for any text not known here, so this step
// never fails an answer.
PayRateSource pay_rate_source::fromWire(const QString &text)
{
    if (text == "staff"_L1)
        return PayRateSource::staff;
    if (text == "organisation"_L1)
        return PayRateSource::organisation;
    return PayRateSource::unset;
}

TimesheetEntry TimesheetEntry::fromJson(const nlohmann::ordered_json &value)
{
    const wire::JsonReader r(value, "timesheet entry");
    TimesheetEntry e;
    e.id = r.requireString("id");
    (void)r.requireString("shift_id");
    (void)r.requireString("staff_id");
    timesheetDropText(r, "shift_checkin_id");
    e.siteName = r.optString("site_name");
    e.shiftStartsAt = wire::toLocalTime(r.requireDateTime("shift_starts_at"));
    e.shiftEndsAt = wire::toLocalTime(r.requireDateTime("shift_ends_at"));
    e.breakMinutes = r.requireWhole("break_minutes");
    e.scheduledMinutes = r.requireWhole("scheduled_minutes");
    // The optional minutes keep none distinct from 0. Computed, adjusted and payable minutes are
    // each taken as sent; nothing here derives one from another.
    e.actualMinutes = r.optWhole("actual_minutes");
    e.computedPayableMinutes = r.optWhole("computed_payable_minutes");
    e.adjustedMinutes = r.optWhole("adjusted_minutes");
    e.adjustmentReason = r.optString("adjustment_reason");
    e.adjustedAt = timesheetLocalOrNone(r, "adjusted_at");
    timesheetDropText(r, "adjusted_by_office_staff_id");
    e.payableMinutes = r.optWhole("payable_minutes");
    e.varianceMinutes = r.optWhole("variance_minutes");
    e.needsManualEntry = r.requireBool("needs_manual_entry");
    e.unavailableReason = r.optString("unavailable_reason");
    e.shiftType = r.string("shift_type", u"standard"_s);
    e.allowancePence = r.whole("allowance_pence", 0);
    return e;
}

TimesheetPeriod TimesheetPeriod::fromJson(const nlohmann::ordered_json &value)
{
    const wire::JsonReader r(value, "timesheet");
    TimesheetPeriod p;
    p.id = r.requireString("id");
    p.staffId = r.requireString("staff_id");
    p.staffName = r.optString("staff_name");
    p.periodStart = r.requireDate("period_start");
    p.periodEnd = r.requireDate("period_end");
    // Two different outcomes meet here: a missing status throws in requireString, while a present
    // but unknown one becomes draft.
    p.status = timesheet_status::fromWire(r.requireString("status"));
    p.scheduledMinutes = r.requireWhole("scheduled_minutes");
    p.actualMinutes = r.requireWhole("actual_minutes");
    p.payableMinutes = r.requireWhole("payable_minutes");
    p.varianceMinutes = r.requireWhole("variance_minutes");
    p.entriesNeedingAttention = r.requireWhole("entries_needing_attention");
    (void)r.requireDateTime("generated_at");
    p.decidedAt = timesheetLocalOrNone(r, "decided_at");
    timesheetDropText(r, "decided_by_office_staff_id");
    p.decisionNote = r.optString("decision_note");
    // Without an array under "entries" the period keeps an empty list. Inside an array the reading
    // is strict: if the second of three entries lacks its "id", the exception discards the whole
    // period, including the entry already appended.
    if (const auto *entries = r.find("entries"); entries && entries->is_array())
        for (const auto &element : *entries)
            p.entries.append(TimesheetEntry::fromJson(element));
    p.currency = r.string("currency", u"GBP"_s);
    return p;
}

PayRecord PayRecord::fromJson(const nlohmann::ordered_json &value)
{
    const wire::JsonReader r(value, "pay record");
    PayRecord p;
    p.id = r.requireString("id");
    (void)r.requireString("staff_id");
    p.staffName = r.optString("staff_name");
    (void)r.requireString("timesheet_period_id");
    p.periodStart = r.requireDate("period_start");
    p.periodEnd = r.requireDate("period_end");
    // Required here, whereas a timesheet period falls back to "GBP" when no currency is sent.
    p.currency = r.requireString("currency");
    (void)r.requireWhole("payable_minutes");
    p.standardMinutes = r.requireWhole("standard_minutes");
    p.overtimeMinutes = r.requireWhole("overtime_minutes");
    (void)r.optWhole("hourly_rate_pence");
    (void)r.optWhole("overtime_hourly_rate_pence");
    (void)pay_rate_source::fromWire(r.requireString("rate_source"));
    p.grossPayPence = r.optWhole("gross_pay_pence");
    p.allowancePence = r.whole("allowance_pence", 0);
    p.overtimeProvisional = r.boolean("overtime_provisional", false);
    (void)r.requireDateTime("generated_at");
    timesheetDropText(r, "generated_by_office_staff_id");
    return p;
}

TimesheetGenerateResult TimesheetGenerateResult::fromJson(const nlohmann::ordered_json &value)
{
    const wire::JsonReader r(value, "timesheet generation");
    TimesheetGenerateResult out;
    out.created = r.requireWhole("created");
    out.regenerated = r.requireWhole("regenerated");
    out.skippedApproved = r.requireWhole("skipped_approved");
    // These two counts fall back to 0, so an answer without them still reads; the three above are
    // required.
    out.skippedPaid = r.whole("skipped_paid", 0);
    out.skippedNotEnded = r.whole("skipped_not_ended", 0);
    // The array itself is required, but an empty one passes. Its length is not compared with the
    // counts above.
    for (const auto &element : r.requireArray("periods"))
        (void)TimesheetPeriod::fromJson(element);
    return out;
}

PayRecordGenerateResult PayRecordGenerateResult::fromJson(const nlohmann::ordered_json &value)
{
    const wire::JsonReader r(value, "pay record generation");
    PayRecordGenerateResult out;
    out.created = r.requireWhole("created");
    out.skippedExisting = r.requireWhole("skipped_existing");
    out.missingRate = r.requireWhole("missing_rate");
    // Goes through the full pay record reader, so a record with no "rate_source", say, throws and
    // the counts already read are lost with it.
    for (const auto &element : r.requireArray("records"))
        (void)PayRecord::fromJson(element);
    return out;
}
