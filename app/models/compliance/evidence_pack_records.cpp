/*
 * Builds the inspection evidence pack and the four-section CQC report from the server's JSON. Each
 * fromJson reads its plain keys through a wire::JsonReader and passes the raw object to the
 * helpers at the top: packRows for lists, packCounts for count maps, packWallClock for UK times
 * and packSection for nested sections. Missing lists and count maps read as empty, while a missing
 * section or required key throws. An exception from a row or section is not caught here, so it
 * abandons the whole pack or report.
 */
#include "app/models/compliance/evidence_pack_records.h"

#include "app/models/organisation/organisation_settings.h"
#include "app/models/record_error.h"
#include "app/models/wire_json.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace {

using PackJson = nlohmann::ordered_json;

// Joins key and expectation into one message, such as "records must be a list of objects". It must
// not return: packSection dereferences its iterator right after the check, relying on the throw.
[[noreturn]] void packFail(const char *key, const char *expected)
{
    throw RecordTypeError(QString::fromUtf8(key),
                          QString::fromUtf8(key) + u" must be "_s + QString::fromUtf8(expected));
}

// A UK wall-clock time: used only when it is a text that parses as a date-time; never fails.
std::optional<UkWallClock> packWallClock(const PackJson &object, const char *key)
{
    const auto it = object.find(key);
    // A JSON null is not a string either, so it reads as no time, just like a missing key.
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    const auto parsed = wire::parseIsoDateTime(QString::fromStdString(it->get<std::string>()));
    if (!parsed)
        return std::nullopt;
    const UkWallClock wall = ukWallClockOf(*parsed);
    // A text may parse and still give an invalid wall clock; returning none keeps callers from
    // storing it as a time that is present.
    return wall.isValid() ? std::optional<UkWallClock>(wall) : std::nullopt;
}

// A list that is not an array reads as empty; in an array every element must be an object.
template<typename Row>
QList<Row> packRows(const PackJson &object, const char *key)
{
    QList<Row> out;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_array())
        return out;
    for (const PackJson &element : *it) {
        // Checked before the row's reader runs, so that the error names the list and not a key
        // inside the row. A null element fails here as well.
        if (!element.is_object())
            packFail(key, "a list of objects");
        out.append(Row::fromJson(element));
    }
    return out;
}

// Counts by key: not an object gives none; in an object every value must be a number (truncated).
CountList packCounts(const PackJson &object, const char *key)
{
    CountList out;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_object())
        return out;
    // The ordered JSON type iterates in the order the keys were sent, and appending to a list of
    // pairs keeps that order.
    for (const auto &[name, count] : it->items()) {
        if (!count.is_number())
            packFail(key, "an object of numbers");
        const double n = count.get<double>();
        // The test is applied before truncation, so -0.5 is refused and does not become 0, while
        // 3.7 passes and is stored as 3. Writing it as a negated comparison also refuses NaN. The
        // upper bound lies below the largest qint64, about 9.22e18, which keeps the cast in range.
        if (!(n >= 0) || n > 9.0e18)
            packFail(key, "an object of counts (numbers not below 0)");
        out.append({QString::fromStdString(name), static_cast<qint64>(n)});
    }
    return out;
}

// Returns a reference into the caller's JSON, so it is usable only while that object lives; the
// report reader passes it straight to a section's fromJson.
const PackJson &packSection(const PackJson &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_object())
        packFail(key, "an object");
    return *it;
}

} // namespace

InspectionNotificationRow InspectionNotificationRow::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "InspectionNotificationRow");
    InspectionNotificationRow row;
    row.id = r.string("id");
    row.notificationType = r.string("notification_type");
    row.status = r.string("status");
    // This field is not optional, unlike the other times, so a row with an identified_at such as
    // "soon" is kept with the 1970 value standing in. Code that sorts or shows the time has to
    // allow for it.
    row.identifiedAt = packWallClock(json, "identified_at").value_or(UkWallClock::at(QDate(1970, 1, 1), QTime(0, 0)));
    row.authority = r.optString("authority");
    row.eventAt = packWallClock(json, "event_at");
    row.deadlineAt = packWallClock(json, "deadline_at");
    row.submittedAt = packWallClock(json, "submitted_at");
    row.reference = r.optString("reference");
    row.decisionReason = r.optString("decision_reason");
    return row;
}

InspectionCandourRow InspectionCandourRow::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "InspectionCandourRow");
    InspectionCandourRow row;
    row.id = r.string("id");
    const PackJson *incident = r.find("notifiable_safety_incident");
    // The type test comes before get<bool>(), which would throw on any other type. The text "true"
    // and the number 1 therefore read as false without an error.
    row.notifiableSafetyIncident = incident && incident->is_boolean() && incident->get<bool>();
    row.relevantPerson = r.optString("relevant_person");
    row.relevantPersonRelationship = r.optString("relevant_person_relationship");
    row.notificationMethod = r.optString("notification_method");
    // Each step's time is read separately, so one that is missing or unreadable leaves the others
    // untouched.
    row.notifiedAt = packWallClock(json, "notified_at");
    row.apologyGivenAt = packWallClock(json, "apology_given_at");
    row.accountProvidedAt = packWallClock(json, "account_provided_at");
    row.followUpCompletedAt = packWallClock(json, "follow_up_completed_at");
    row.createdAt = packWallClock(json, "created_at");
    return row;
}

InspectionPack InspectionPack::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "InspectionPack");
    // Required but not kept: the pack has no member for it.
    r.requireString("organisation_id");
    InspectionPack pack;
    pack.fromDate = r.requireDateTime("from_date");
    pack.toDate = r.requireDateTime("to_date");
    // A register the server leaves out becomes an empty list, but a row that is present must
    // satisfy its own reader. An offer without shift_id, for example, fails the whole pack.
    pack.offerLedger = packRows<OfferLedgerEntry>(json, "offer_ledger");
    pack.cancellationRegister = packRows<CancellationRegisterEntry>(json, "cancellation_register");
    pack.guaranteedHoursAssessments = packRows<GuaranteedHoursAssessment>(json, "guaranteed_hours_assessments");
    pack.disclaimer = r.string("disclaimer", ComplianceSettings::defaultDisclaimer());
    pack.travelTimeNmw = packRows<TravelTimeNmwRow>(json, "travel_time_nmw");
    pack.travelTimeNmwRateBasis = r.optString("travel_time_nmw_rate_basis");
    pack.regulatoryNotifications = packRows<InspectionNotificationRow>(json, "regulatory_notifications");
    pack.dutyOfCandourRecords = packRows<InspectionCandourRow>(json, "duty_of_candour_records");
    return pack;
}

bool InspectionPack::isEmpty() const
{
    // A list added to the pack has to be added here too, or a pack holding nothing but that list
    // would count as empty.
    return offerLedger.isEmpty() && cancellationRegister.isEmpty() && guaranteedHoursAssessments.isEmpty()
           && travelTimeNmw.isEmpty() && regulatoryNotifications.isEmpty() && dutyOfCandourRecords.isEmpty();
}

CqcComplianceRecordStatusRow CqcComplianceRecordStatusRow::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "CqcComplianceRecordStatusRow");
    // Filled by position in member order; several neighbours are plain strings, so a swap would
    // compile unnoticed. The status is the server's and is not worked out from the expiry date.
    return {r.requireString("id"),   r.requireString("staff_id"),  r.optString("staff_name"), r.requireString("type"),
            r.requireString("name"), r.optDateTime("expiry_date"), r.requireString("status")};
}

CqcComplianceRecordsSection CqcComplianceRecordsSection::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "CqcComplianceRecordsSection");
    // Read only so that a value of the wrong type fails; the section does not keep it.
    r.optString("regulation");
    CqcComplianceRecordsSection s;
    s.asOf = r.requireDateTime("as_of");
    s.records = packRows<CqcComplianceRecordStatusRow>(json, "records");
    // The counts are taken as sent and not tallied from the records, so without this key the list
    // is empty even when records were read.
    s.countsByStatus = packCounts(json, "counts_by_status");
    s.countsByType = packCounts(json, "counts_by_type");
    return s;
}

CqcStaffingCoverageSection CqcStaffingCoverageSection::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "CqcStaffingCoverageSection");
    // The period and the minutes are checked and then dropped. The hours below are separate
    // optional keys and are not derived from these minutes.
    r.requireDateTime("from_date");
    r.requireDateTime("to_date");
    r.requireNumber("scheduled_minutes");
    r.requireNumber("payable_minutes");
    CqcStaffingCoverageSection s;
    s.regulation = r.string("regulation");
    s.totalShiftOffers = r.requireCount("total_shift_offers");
    s.timesheetPeriodsCount = r.requireCount("timesheet_periods_count");
    s.scheduledHours = r.optNumber("scheduled_hours");
    s.payableHours = r.optNumber("payable_hours");
    s.entriesNeedingAttention = r.requireWhole("entries_needing_attention");
    // None means that no rate was sent, which stays distinct from a rate of 0.
    s.coverageRate = r.optNumber("coverage_rate");
    return s;
}

CqcNoticeAndCancellationSection CqcNoticeAndCancellationSection::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "CqcNoticeAndCancellationSection");
    r.requireDateTime("from_date");
    r.requireDateTime("to_date");
    CqcNoticeAndCancellationSection s;
    s.regulation = r.string("regulation");
    s.totalShiftOffers = r.requireCount("total_shift_offers");
    s.metNoticeThresholdCount = r.requireCount("met_notice_threshold_count");
    s.noticeBreachCount = r.requireCount("notice_breach_count");
    s.noticeComplianceRate = r.optNumber("notice_compliance_rate");
    // Lenient, while the total below is required, so a section can carry a total with no
    // breakdown. The two are not compared.
    s.cancellationCounts = packCounts(json, "cancellation_counts");
    s.totalCancellations = r.requireCount("total_cancellations");
    return s;
}

CqcHandoverNotesSection CqcHandoverNotesSection::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "CqcHandoverNotesSection");
    r.requireDateTime("from_date");
    r.requireDateTime("to_date");
    return {r.string("regulation"), packCounts(json, "counts_by_type"), r.requireCount("total")};
}

const QString &CqcInspectionReport::defaultNotCqcAccreditedNotice()
{
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays usable.
    static const QString notice =
        u"Cadrelle (Lumbrix) is not accredited, approved, or endorsed by the Care Quality Commission (CQC). It is a "
        u"tool used by CQC-regulated providers to assemble their own evidence; it does not itself hold any CQC "
        u"status, and this report is not a CQC assessment, rating, or determination of regulatory compliance."_s;
    return notice;
}

CqcInspectionReport CqcInspectionReport::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "CqcInspectionReport");
    CqcInspectionReport report;
    report.organisationId = r.requireString("organisation_id");
    report.fromDate = r.requireDateTime("from_date");
    report.toDate = r.requireDateTime("to_date");
    report.generatedAt = r.requireDateTime("generated_at");
    report.notCqcAccreditedNotice = r.string("not_cqc_accredited_notice", defaultNotCqcAccreditedNotice());
    report.disclaimer = r.string("disclaimer", ComplianceSettings::defaultDisclaimer());
    // Each section is looked up and read in turn. A missing one throws under its own name, such as
    // "compliance_records", whereas a fault inside a section is reported under the inner key, such
    // as "as_of".
    report.complianceRecords = CqcComplianceRecordsSection::fromJson(packSection(json, "compliance_records"));
    report.staffingCoverage = CqcStaffingCoverageSection::fromJson(packSection(json, "staffing_coverage"));
    report.noticeAndCancellations =
        CqcNoticeAndCancellationSection::fromJson(packSection(json, "notice_and_cancellations"));
    report.handoverNotes = CqcHandoverNotesSection::fromJson(packSection(json, "handover_notes"));
    return report;
}
