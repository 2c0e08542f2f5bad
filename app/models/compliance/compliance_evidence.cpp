/*
 * Reads the travel-time pay report and the regulator's registration and narrative, and offers two
 * small helpers on top: picking out the underpaid rows and writing pence as text. The report is
 * strict down to its list elements, because a dropped row would hide a worker's pay check. The
 * registration instead tolerates an unknown status and skips stray location elements. Times of the
 * registration and the narrative are converted on reading, the first to UTC and the second to
 * local time.
 */
#include "app/models/compliance/compliance_evidence.h"

#include "app/models/record_error.h"
#include "app/models/wire_json.h"
#include "app/services/core/money.h"

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

namespace {

// Absent, null and values of another kind all give an empty list. Inside a real list an element
// that is not an object throws, and so does any failure in T::fromJson, so the result has either
// every element or none.
template<typename T>
QList<T> evidenceList(const Json &json, const char *key)
{
    QList<T> out;
    const auto it = json.find(key);
    if (it == json.end() || !it->is_array())
        return out;
    for (const Json &element : *it) {
        if (!element.is_object())
            throw RecordTypeError(QString::fromLatin1(key),
                                  QStringLiteral("\"%1\" must hold objects only").arg(QString::fromLatin1(key)));
        out << T::fromJson(element);
    }
    return out;
}

} // namespace

TravelTimeNmwRow TravelTimeNmwRow::fromJson(const Json &json)
{
    const wire::JsonReader r(json, "TravelTimeNmwRow");
    TravelTimeNmwRow row;
    row.timesheetPeriodId = r.requireString("timesheet_period_id");
    row.staffId = r.requireString("staff_id");
    row.staffName = r.requireString("staff_name");
    row.staffHasDateOfBirth = r.requireBool("staff_has_date_of_birth");
    row.periodStart = r.requireDate("period_start");
    row.periodEnd = r.requireDate("period_end");
    row.payableMinutes = r.requireInt("payable_minutes");
    row.travelMinutes = r.requireInt("travel_minutes");
    row.totalMinutes = r.requireInt("total_minutes");
    // The pay figures from here on are optional and stay none when missing, so "not worked out" is
    // not mistaken for 0 pence or for a passed check.
    row.grossPayPence = r.optInt("gross_pay_pence");
    row.nmwRatePencePerHour = r.optInt("nmw_rate_pence_per_hour");
    row.averageHourlyRatePence = r.optNumber("average_hourly_rate_pence");
    row.requiredPayPence = r.optInt("required_pay_pence");
    row.shortfallPence = r.optInt("shortfall_pence");
    row.underNmw = r.optBool("under_nmw");
    return row;
}

MissingDobStaff MissingDobStaff::fromJson(const Json &json)
{
    // The staff id has to be present and a text although only the name is kept.
    const wire::JsonReader r(json, "MissingDobStaff");
    (void)r.requireString("staff_id");
    return MissingDobStaff{r.requireString("full_name")};
}

TravelTimeNmwReport TravelTimeNmwReport::fromJson(const Json &json)
{
    const wire::JsonReader r(json, "TravelTimeNmwReport");
    TravelTimeNmwReport report;
    report.fromDate = r.requireDate("from_date");
    report.toDate = r.requireDate("to_date");
    report.rows = evidenceList<TravelTimeNmwRow>(json, "rows");
    report.staffMissingDateOfBirth = evidenceList<MissingDobStaff>(json, "staff_missing_date_of_birth");
    report.rateBasis = r.string("rate_basis");
    (void)r.optString("disclaimer");
    return report;
}

QList<TravelTimeNmwRow> TravelTimeNmwReport::breaches() const
{
    // Copies the matching rows. A row whose underNmw is none counts as no breach: rows with true,
    // false and none give a list of one.
    QList<TravelTimeNmwRow> out;
    for (const TravelTimeNmwRow &row : rows)
        if (row.underNmw.value_or(false))
            out << row;
    return out;
}

QString formatPence(std::optional<qint64> pence)
{
    // Only a missing amount gets the dash; a real 0 is formatted as money like other amounts.
    if (!pence)
        return QStringLiteral("\u2014");
    return Money::format(*pence, QStringLiteral("GBP"));
}

CqcLocationSummary CqcLocationSummary::fromJson(const Json &json)
{
    const wire::JsonReader r(json, "CqcLocationSummary");
    (void)r.optString("location_id");
    return CqcLocationSummary{r.optString("name"), r.optString("postal_code"), r.optString("registration_status"),
                              r.optString("overall_rating"), r.optString("latest_report_date")};
}

CqcRegistration CqcRegistration::fromJson(const Json &json)
{
    const wire::JsonReader r(json, "CqcRegistration");
    CqcRegistration reg;
    // Read from the JSON directly, not through the reader, so a missing or non-text status does
    // not throw and leaves the field's default, unavailable.
    const auto status = json.find("status");
    if (status != json.end() && status->is_string()) {
        const std::string word = status->get<std::string>();
        // The words are tried in turn and the last branch takes everything else: "stale" fails the
        // first two tests and matches the third, while an unknown word ends as unavailable.
        reg.status = word == "available"        ? CqcRegistrationStatus::available
                     : word == "not_configured" ? CqcRegistrationStatus::notConfigured
                     : word == "stale"          ? CqcRegistrationStatus::stale
                                                : CqcRegistrationStatus::unavailable;
    }
    reg.message = r.optString("message");
    (void)r.optString("provider_id");
    reg.providerName = r.optString("provider_name");
    reg.registrationStatus = r.optString("registration_status");
    reg.registrationDate = r.optString("registration_date");
    (void)r.optString("provider_type");
    (void)r.optString("postal_code");
    // Elements that are not objects are skipped here, where evidenceList would throw.
    if (const Json *locations = r.optArray("locations"))
        for (const Json &element : *locations)
            if (element.is_object())
                reg.locations << CqcLocationSummary::fromJson(element);
    // Converted so that the stored value is UTC whatever offset the text carried; the instant
    // stays the same.
    if (const auto fetched = r.optDateTime("fetched_at"))
        reg.fetchedAt = fetched->toUTC();
    (void)r.optString("source");
    reg.cqcSourceNotice = r.string("cqc_source_notice");
    reg.notCqcAccreditedNotice = r.string("not_cqc_accredited_notice");
    reg.regulatorScopeNotice = r.optString("regulator_scope_notice");
    return reg;
}

CqcNarrativeResponse CqcNarrativeResponse::fromJson(const Json &json)
{
    const wire::JsonReader r(json, "CqcNarrativeResponse");
    // The generation time is required, and is turned to local time before it is stored.
    return CqcNarrativeResponse{r.requireString("narrative"), r.requireDateTime("generated_at").toLocalTime()};
}
