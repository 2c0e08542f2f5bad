/*
 * Builds the compliance summaries from parsed JSON, one fromJson per record, with outer records
 * calling the inner ones for their rows. Each reader works through a JsonReader for strict keys
 * and through the local centre helpers where absence, null or stray list elements are to be
 * tolerated. Leniency stops at the element level: once a row is an object its own fromJson
 * applies, and an exception from it leaves through the outer reader, so no half-filled record is
 * returned. Several keys are read only to check their kind and the value is then dropped.
 */
#include "app/models/compliance/compliance_centre_records.h"

#include "app/base/app_clock.h"
#include "app/models/organisation/organisation_settings.h"
#include "app/models/record_error.h"
#include "app/models/wire_json.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace {

using CentreJson = nlohmann::ordered_json;

// Being noreturn, it lets callers use a value straight after the check without an else branch. The
// key goes into the error twice, once as its subject and once in the message, such as "staff must
// be a list".
[[noreturn]] void centreFail(const char *key, const char *expected)
{
    throw RecordTypeError(QString::fromUtf8(key),
                          QString::fromUtf8(key) + u" must be "_s + QString::fromUtf8(expected));
}

// A text member that must be a text or null; none for absent or null.
std::optional<QString> centreOptText(const CentreJson &object, const char *key)
{
    // Looks the key up in the object itself, so it also serves nested objects that have no
    // JsonReader, such as "caveats".
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        centreFail(key, "a text");
    return QString::fromStdString(it->get<std::string>());
}

// Checks the member's kind when present and not null (a key read for its type only).
void centreCheck(const CentreJson &object, const char *key, bool (CentreJson::*is)() const noexcept,
                 const char *expected)
{
    // The kind test arrives as a pointer to a member function, for example
    // &CentreJson::is_boolean, and is called on the element found. Absent and null both pass, so
    // this never makes a key required.
    const auto it = object.find(key);
    if (it != object.end() && !it->is_null() && !((*it).*is)())
        centreFail(key, expected);
}

// A count read from a number (cut to a whole one); a negative or out-of-range one fails.
qint64 centreWhole(const char *key, const CentreJson &value)
{
    // Reading as double accepts whole and fractional numbers alike: 12.7 becomes 12, while -0.5
    // fails instead of being cut to 0.
    const double d = value.get<double>();
    // The negated comparison also catches NaN, for which d >= 0 is false. The upper bound stays
    // below the largest qint64, about 9.22e18, because casting a double outside that range is
    // undefined.
    if (!(d >= 0) || d > 9.0e18)
        centreFail(key, "a count (a number not below 0)");
    return static_cast<qint64>(d);
}

// A date that must be a text when present; a text that is not a date gives none.
std::optional<QDate> centreLenientDate(const CentreJson &object, const char *key)
{
    // Two outcomes are kept apart here: a number or list under the key throws in centreOptText,
    // while a text that does not parse quietly gives none.
    const std::optional<QString> text = centreOptText(object, key);
    return text ? wire::parseIsoDate(*text) : std::nullopt;
}

// An object list: absent or null gives none; an array gives its object elements (others dropped);
// anything else fails.
template<typename Row>
QList<Row> centreLenientRows(const CentreJson &object, const char *key)
{
    QList<Row> out;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return out;
    if (!it->is_array())
        centreFail(key, "a list");
    // Only the element's kind is forgiven. An object that lacks a key its Row requires still
    // throws from Row::fromJson and fails the whole list.
    for (const CentreJson &element : *it)
        if (element.is_object())
            out.append(Row::fromJson(element));
    return out;
}

// A text list of the same leniency: non-text elements are dropped.
QStringList centreLenientTexts(const CentreJson &object, const char *key)
{
    QStringList out;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return out;
    if (!it->is_array())
        centreFail(key, "a list");
    // Dropping elements shortens the list, so positions in the result need not match positions in
    // the JSON: ["a", 3, "b"] gives "a", "b".
    for (const CentreJson &element : *it)
        if (element.is_string())
            out << QString::fromStdString(element.get<std::string>());
    return out;
}

} // namespace

RetentionStatusRow RetentionStatusRow::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "RetentionStatusRow");
    // Braced initialisers run left to right, so the order must follow the fields in the header,
    // and with several bad keys the error names the first of them.
    return {r.requireString("table"), r.requireCount("row_count"), r.optDateTime("earliest_record_at")};
}

ComplianceDashboard ComplianceDashboard::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "ComplianceDashboard");
    ComplianceDashboard d;
    // Anything but an object leaves the counts empty, and an entry that is not a number is
    // skipped. A negative number is not skipped: {"late": 3, "early": "x"} gives one pair, but
    // {"late": -1} fails the dashboard.
    if (const CentreJson *counts = r.find("cancellation_counts_last_30_days"); counts && counts->is_object())
        for (const auto &[kind, count] : counts->items())
            if (count.is_number())
                d.cancellationCountsLast30Days.append(
                    {QString::fromStdString(kind), centreWhole("cancellation_counts_last_30_days", count)});
    if (const CentreJson *rows = r.find("retention_status"); rows && rows->is_array())
        for (const CentreJson &row : *rows) {
            // Stricter than centreLenientRows: a value that is not a list reads as no rows, but a
            // single element that is not an object fails the whole dashboard.
            if (!row.is_object())
                centreFail("retention_status", "a list of objects");
            d.retentionStatus.append(RetentionStatusRow::fromJson(row));
        }
    d.noticeComplianceRateLast30Days = r.optNumber("notice_compliance_rate_last_30_days");
    d.asOf = r.requireDateTime("as_of");
    d.wtrBreachCountToday = r.requireCount("wtr_breach_count_today");
    d.guaranteedHoursQualifyingCount = r.requireCount("guaranteed_hours_qualifying_count");
    // An absent or null disclaimer is replaced by the organisation settings' default text, whereas
    // the two caveats below become empty. An empty text that was sent is kept and does not bring
    // in the default.
    d.disclaimer = centreOptText(json, "disclaimer").value_or(ComplianceSettings::defaultDisclaimer());
    d.scheduledHoursCaveat = centreOptText(json, "scheduled_hours_caveat").value_or(QString());
    d.singleEmployerCaveat = centreOptText(json, "single_employer_caveat").value_or(QString());
    return d;
}

qint64 ComplianceDashboard::totalCancellationsLast30Days() const
{
    // Sums over all kinds, so pairs with counts 3 and 2 give 5, and an empty list gives 0.
    qint64 total = 0;
    for (const auto &entry : cancellationCountsLast30Days)
        total += entry.second;
    return total;
}

WtrStaffAssessment WtrStaffAssessment::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "WtrStaffAssessment");
    // These five values are not kept. The calls stay for their checks, so a row lacking one of
    // them is rejected before any field is filled.
    r.requireString("staff_id");
    r.requireString("employment_type");
    r.requireNumber("total_working_hours");
    r.requireNumber("carried_forward_hours");
    r.requireNumber("excluded_days");
    WtrStaffAssessment a;
    a.fullName = r.requireString("full_name");
    a.averageWeeklyHours = r.requireNumber("average_weekly_hours");
    a.limitHours = r.requireNumber("limit_hours");
    a.breach = r.requireBool("breach");
    a.optedOut = r.requireBool("opted_out");
    a.rationale = r.string("rationale");
    // The count is optional and reads as 0 when absent, unlike the required hours above.
    a.unmeasuredShifts = r.whole("unmeasured_shifts", 0);
    return a;
}

Wtr48hReport Wtr48hReport::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "Wtr48hReport");
    r.requireDate("as_of");
    r.requireNumber("breach_count");
    // The caveat texts are checked and dropped. A "caveats" that is not an object is passed over,
    // but inside an object a caveat of another kind than text or null throws.
    if (const CentreJson *caveats = r.find("caveats"); caveats && caveats->is_object()) {
        centreOptText(*caveats, "scheduled_not_actual");
        centreOptText(*caveats, "single_employer");
    }
    centreOptText(json, "disclaimer");
    Wtr48hReport report;
    report.referencePeriodWeeks = r.requireWhole("reference_period_weeks");
    // The period bounds may be missing from a report that is otherwise accepted, so users of the
    // report must handle none even though "as_of" had to be a date.
    report.periodStart = centreLenientDate(json, "period_start");
    report.periodEnd = centreLenientDate(json, "period_end");
    if (const CentreJson *staff = r.find("staff")) {
        if (!staff->is_array())
            centreFail("staff", "a list");
        // One bad row fails the report, so a worker is never silently left out of the list.
        for (const CentreJson &row : *staff) {
            if (!row.is_object())
                centreFail("staff", "a list of objects");
            report.staff.append(WtrStaffAssessment::fromJson(row));
        }
    }
    return report;
}

WtrOptOutEntry WtrOptOutEntry::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "WtrOptOutEntry");
    // Checked only; the register entry has no field for it.
    r.requireString("employment_type");
    return {r.requireString("staff_id"), r.requireString("full_name"), r.requireBool("wtr_opt_out"),
            r.optDate("wtr_opt_out_date"), r.optDate("wtr_opt_out_end_date")};
}

Schedule3ItemStatus Schedule3ItemStatus::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "Schedule3ItemStatus");
    r.requireNumber("paragraph");
    centreCheck(json, "satisfied", &CentreJson::is_boolean, "true or false");
    // The returned lists are discarded. The call matters because it throws when the key holds
    // something other than a list or null; elements that are not texts pass unnoticed.
    centreLenientTexts(json, "evidence_document_ids");
    centreLenientTexts(json, "evidence_compliance_record_ids");
    centreCheck(json, "satisfied_by_training", &CentreJson::is_boolean, "true or false");
    centreCheck(json, "contains_special_category_data", &CentreJson::is_boolean, "true or false");
    return {r.requireString("key"), r.requireString("label")};
}

StaffSchedule3 StaffSchedule3::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "StaffSchedule3");
    r.requireString("staff_id");
    centreCheck(json, "satisfied_count", &CentreJson::is_number, "a number");
    StaffSchedule3 s;
    s.fullName = r.requireString("full_name");
    // Elements that are not objects are dropped, yet an item object without "paragraph", "key" or
    // "label" throws and takes the whole staff entry with it.
    s.items = centreLenientRows<Schedule3ItemStatus>(json, "items");
    s.missingItems = centreLenientTexts(json, "missing_items");
    s.isComplete = r.boolean("is_complete", false);
    return s;
}

Schedule3Status Schedule3Status::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "Schedule3Status");
    Schedule3Status s;
    // Absence means the schedule applies, so a server that wants the opposite has to send false.
    s.applies = r.boolean("applies", true);
    s.regulatorName = centreOptText(json, "regulator_name");
    s.nation = centreOptText(json, "nation");
    s.reason = centreOptText(json, "reason");
    // Parsing takes two steps so that a wrong kind throws while an unreadable text falls back to
    // the clock. With the fallback, reading the same JSON twice can give different times.
    const std::optional<QString> asAt = centreOptText(json, "as_at");
    const std::optional<QDateTime> parsed = asAt ? wire::parseIsoDateTime(*asAt) : std::nullopt;
    s.asAt = parsed ? *parsed : AppClock::now();
    s.staffCount = r.count("staff_count", 0);
    s.completeCount = r.count("complete_count", 0);
    if (const CentreJson *gaps = r.find("gaps_by_item")) {
        if (!gaps->is_object())
            centreFail("gaps_by_item", "an object");
        for (const auto &[key, count] : gaps->items()) {
            // Unlike the dashboard's cancellation counts, an entry that is not a number fails the
            // record here. {"dbs": 2.9} is accepted and stored as 2.
            if (!count.is_number())
                centreFail("gaps_by_item", "an object of numbers");
            s.gapsByItem.append({QString::fromStdString(key), centreWhole("gaps_by_item", count)});
        }
    }
    s.staff = centreLenientRows<StaffSchedule3>(json, "staff");
    s.schedule3Basis = centreOptText(json, "schedule_3_basis").value_or(QString());
    s.limitsNotice = centreOptText(json, "limits_notice").value_or(QString());
    s.complianceDisclaimer = centreOptText(json, "compliance_disclaimer").value_or(QString());
    s.notCqcAccreditedNotice = centreOptText(json, "not_cqc_accredited_notice").value_or(QString());
    return s;
}
