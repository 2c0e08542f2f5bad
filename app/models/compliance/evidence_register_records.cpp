/*
 * Reads the guaranteed-hours, cancellation and offer registers and the notice summary from the
 * server's JSON. A report's fromJson gets its entries through evidenceRows, which calls the row
 * type's fromJson for each element, and fills in a default disclaimer when none was sent. Instants
 * are converted to local time on the way in, while period dates stay plain calendar dates. Some of
 * the row readers also serve the inspection pack, so a change to their required keys affects both.
 */
#include "app/models/compliance/evidence_register_records.h"

#include "app/models/organisation/organisation_settings.h"
#include "app/models/record_error.h"
#include "app/models/wire_json.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

// Passes on the settings' own text by reference, so the registers and the inspection pack fall
// back to the same wording.
const QString &evidenceRegisterDefaultDisclaimer()
{
    return ComplianceSettings::defaultDisclaimer();
}

namespace {

// The conversion changes only how the moment is expressed, not the moment itself: 12:00 UTC
// becomes 13:00 at UTC+1.
QDateTime evidenceInstant(const wire::JsonReader &r, const char *key)
{
    return r.requireDateTime(key).toLocalTime();
}

std::optional<QDateTime> evidenceOptInstant(const wire::JsonReader &r, const char *key)
{
    const auto value = r.optDateTime(key);
    // The conversion needs a value to work on, so an absent instant is passed through as none.
    return value ? std::optional<QDateTime>(value->toLocalTime()) : std::nullopt;
}

// A list that is not an array reads as empty; in an array every element must be an object.
template<typename Row>
QList<Row> evidenceRows(const wire::JsonReader &r)
{
    QList<Row> out;
    const wire::Json *rows = r.find("rows");
    // The reader's find gives a null pointer when there is nothing to read, so that test must come
    // before the type test.
    if (!rows || !rows->is_array())
        return out;
    out.reserve(qsizetype(rows->size()));
    for (const wire::Json &row : *rows) {
        // Tested before the row is read, so the error points at the list. Rows already converted
        // are discarded with it.
        if (!row.is_object())
            throw RecordTypeError(u"rows"_s, u"rows: every row must be an object"_s);
        out.append(Row::fromJson(row));
    }
    return out;
}

QString evidenceDisclaimer(const wire::JsonReader &r)
{
    return r.string("disclaimer", evidenceRegisterDefaultDisclaimer());
}

} // namespace

GuaranteedHoursAssessment GuaranteedHoursAssessment::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "GuaranteedHoursAssessment");
    GuaranteedHoursAssessment a;
    a.id = r.requireString("id");
    a.staffId = r.requireString("staff_id");
    a.periodStart = r.requireDate("period_start");
    a.periodEnd = r.requireDate("period_end");
    a.referenceWeeks = r.requireWhole("reference_weeks");
    a.avgWeeklyHours = r.requireNumber("avg_weekly_hours");
    // Optional, so that having no contracted hours on record stays distinct from a contract of 0
    // hours.
    a.contractedHours = r.optNumber("contracted_hours");
    a.lowHoursThreshold = r.requireNumber("low_hours_threshold");
    // The server's verdict, stored as sent; it is not recalculated from the average hours and the
    // threshold beside it.
    a.qualifies = r.requireBool("qualifies");
    a.rationale = r.string("rationale");
    a.assessedAt = evidenceInstant(r, "assessed_at");
    a.suggestedWeeklyHours = r.optNumber("suggested_weekly_hours");
    return a;
}

GuaranteedHoursReport GuaranteedHoursReport::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "GuaranteedHoursReport");
    // Rows are read before the disclaimer, matching the member order. This report reads no period,
    // unlike the cancellation and offer registers.
    return {evidenceRows<GuaranteedHoursAssessment>(r), evidenceDisclaimer(r)};
}

GuaranteedHoursOffer GuaranteedHoursOffer::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "GuaranteedHoursOffer");
    GuaranteedHoursOffer o;
    o.id = r.requireString("id");
    o.staffId = r.requireString("staff_id");
    o.staffName = r.optString("staff_name");
    // An offer may stand without an assessment, so the link is optional while the staff member and
    // the event are required.
    o.assessmentId = r.optString("assessment_id");
    o.event = r.requireString("event");
    o.offeredWeeklyHours = r.optNumber("offered_weekly_hours");
    // Read as an instant and not as a plain date, so the day it shows is the local one.
    o.effectiveOn = evidenceOptInstant(r, "effective_on");
    o.recordedByOfficeStaffId = r.optString("recorded_by_office_staff_id");
    o.recordedByName = r.optString("recorded_by_name");
    o.recordedAt = evidenceInstant(r, "recorded_at");
    o.note = r.optString("note");
    return o;
}

CancellationRegisterEntry CancellationRegisterEntry::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "CancellationRegisterEntry");
    CancellationRegisterEntry e;
    e.id = r.requireString("id");
    e.shiftId = r.requireString("shift_id");
    e.staffId = r.requireString("staff_id");
    // Any text is accepted, so a kind this program does not know still loads.
    e.kind = r.requireString("kind");
    e.noticeHours = r.requireNumber("notice_hours");
    e.originalMinutes = r.requireWhole("original_minutes");
    // None means no revised length was sent, which differs from a shift revised to 0 minutes.
    e.revisedMinutes = r.optWhole("revised_minutes");
    e.reason = r.optString("reason");
    e.recordedAt = evidenceInstant(r, "recorded_at");
    return e;
}

CancellationRegisterReport CancellationRegisterReport::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "CancellationRegisterReport");
    CancellationRegisterReport report;
    // Because the rows come first, a bad row is reported ahead of a missing from_date or to_date.
    report.rows = evidenceRows<CancellationRegisterEntry>(r);
    report.fromDate = r.requireDate("from_date");
    report.toDate = r.requireDate("to_date");
    report.disclaimer = evidenceDisclaimer(r);
    return report;
}

OfferLedgerEntry OfferLedgerEntry::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "OfferLedgerEntry");
    OfferLedgerEntry e;
    e.id = r.requireString("id");
    e.shiftId = r.requireString("shift_id");
    e.staffId = r.requireString("staff_id");
    e.outcome = r.requireString("outcome");
    e.noticeHours = r.requireNumber("notice_hours");
    // Taken from the server alongside the notice hours; no threshold is applied here, so the two
    // values are kept exactly as recorded.
    e.metThreshold = r.requireBool("met_threshold");
    e.channel = r.requireString("channel");
    e.payloadHash = r.requireString("payload_hash");
    e.recordedAt = evidenceInstant(r, "recorded_at");
    return e;
}

OfferLedgerReport OfferLedgerReport::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "OfferLedgerReport");
    OfferLedgerReport report;
    // The period below describes the report and does not filter these rows: each entry sent is
    // kept, in the order received.
    report.rows = evidenceRows<OfferLedgerEntry>(r);
    report.fromDate = r.requireDate("from_date");
    report.toDate = r.requireDate("to_date");
    report.disclaimer = evidenceDisclaimer(r);
    return report;
}

NoticeSummary NoticeSummary::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "NoticeSummary");
    NoticeSummary s;
    s.totalOffers = r.requireCount("total_offers");
    s.metThresholdCount = r.requireCount("met_threshold_count");
    s.breachCount = r.requireCount("breach_count");
    // Not computed from the counts. With total_offers at 0 and no rate sent, the summary holds no
    // rate, which readers can tell apart from a rate of 0.
    s.noticeComplianceRate = r.optNumber("notice_compliance_rate");
    s.deliveredCount = r.requireCount("delivered_count");
    s.notDeliveredCount = r.requireCount("not_delivered_count");
    s.fromDate = r.requireDate("from_date");
    s.toDate = r.requireDate("to_date");
    s.disclaimer = evidenceDisclaimer(r);
    return s;
}
