/*
 * Reads sponsorships, salary evidence and Appendix D checklists from the server's JSON, and builds
 * the body that creates or corrects a sponsorship. The SponsorshipReading functions at the top
 * hold the shared rules for dates and disclaimers. The two reports read their rows through one
 * template, which keeps a missing list apart from an empty one. In the other direction,
 * SponsorshipDraft collects typed values by key and writes them out in the order the keys were
 * first stored.
 */
#include "app/models/worker_checks/sponsorship_records.h"

#include "app/models/record_error.h"
#include "app/models/wire_json.h"
#include "app/models/worker_checks/worker_check_dates.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace SponsorshipReading {

std::optional<QDate> parseDate(const nlohmann::ordered_json &value)
{
    // Tested first because get_ref throws when the value is not a text. For a text with an offset
    // the UTC day counts: 23:30 on 5 March at -02:00 is 01:30 UTC on 6 March, so the result is 6
    // March.
    if (!value.is_string())
        return std::nullopt;
    return workerchecks::calendarDateOf(QString::fromStdString(value.get_ref<const std::string &>()));
}

QString defaultDisclaimer()
{
    return u"This is a record of what your organisation holds, not immigration advice. Your organisation remains "
           u"responsible for its own sponsor duties and for reporting to UKVI through the Sponsorship Management "
           u"System."_s;
}

// Works on the raw object instead of a JsonReader, so a wrong type here leads to the built-in text
// and not to an exception.
QString disclaimerFrom(const nlohmann::ordered_json &object)
{
    if (object.is_object()) {
        const auto it = object.find("disclaimer");
        if (it != object.end() && it->is_string()) {
            const QString text = QString::fromStdString(it->get_ref<const std::string &>());
            // Trimming serves only this test; a text that passes is returned with its outer
            // blanks.
            if (!text.trimmed().isEmpty())
                return text;
        }
    }
    return defaultDisclaimer();
}

QString formatDay(const QDate &date)
{
    // A fixed table keeps the month names English whatever the system locale.
    static const char16_t *const months[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                             u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
    // Has to come before the lookup: month() is 0 for an invalid date, which would index the table
    // at -1. For a valid date the index runs from 0 to 11, so December reads months[11].
    if (!date.isValid())
        return QString();
    return QString::number(date.day()) + u' ' + QString::fromUtf16(months[date.month() - 1]) + u' '
           + QString::number(date.year());
}

} // namespace SponsorshipReading

namespace {

// Works for any row type with a static fromJson. An exception from one row leaves the function, so
// a partly read list is never returned.
template<typename Row>
std::optional<QList<Row>> sponsorshipOptRows(const wire::JsonReader &r, const char *key)
{
    const wire::Json *rows = r.optArray(key);
    if (!rows)
        return std::nullopt;
    QList<Row> out;
    out.reserve(qsizetype(rows->size()));
    for (const wire::Json &row : *rows)
        out.append(Row::fromJson(row));
    return out;
}

} // namespace

QString sponsorshipRouteLabel(const QString &route)
{
    static const QList<std::pair<QString, QString>> labels{
        {u"skilled_worker"_s, u"Skilled Worker"_s},
        {u"health_and_care_worker"_s, u"Health and Care Worker"_s},
        {u"gbm_senior_specialist"_s, u"Global Business Mobility — Senior or Specialist Worker"_s},
        {u"temporary_worker"_s, u"Temporary Worker"_s},
        {u"other"_s, u"Other route"_s},
    };
    for (const auto &[key, label] : labels)
        if (key == route)
            return label;
    return route;
}

// Salary is a whole number of pence, while hours may be fractional and are read as real numbers.
// The start of the sponsorship is the only date that must be readable.
SponsorshipModel SponsorshipModel::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "SponsorshipModel");
    return SponsorshipModel{
        .id = r.requireString("id"),
        .organisationId = r.requireString("organisation_id"),
        .staffId = r.requireString("staff_id"),
        .staffName = r.optString("staff_name"),
        .route = r.requireString("route"),
        .cosNumber = r.requireString("cos_number"),
        .cosAssignedOn = workerchecks::lenientDate(r, "cos_assigned_on"),
        .cosSalaryPence = r.optWhole("cos_salary_pence"),
        .cosHoursPerWeek = r.optNumber("cos_hours_per_week"),
        .cosJobTitle = r.optString("cos_job_title"),
        .cosSocCode = r.optString("cos_soc_code"),
        .visaStartOn = workerchecks::lenientDate(r, "visa_start_on"),
        .visaExpiresOn = workerchecks::lenientDate(r, "visa_expires_on"),
        .workHoursRestriction = r.optNumber("work_hours_restriction"),
        .sponsorshipStartedOn = workerchecks::requireDate(r, "sponsorship_started_on"),
        .sponsorshipEndedOn = workerchecks::lenientDate(r, "sponsorship_ended_on"),
        .complianceOfficerApprovedOn = workerchecks::lenientDate(r, "compliance_officer_approved_on"),
        .complianceOfficerName = r.optString("compliance_officer_name"),
        .retainUntil = workerchecks::lenientDate(r, "retain_until"),
        .notes = r.string("notes"),
        .disclaimer = SponsorshipReading::disclaimerFrom(json),
    };
}

// A status row is read for three keys only, because fromJson would throw on the required keys such
// a row need not have. The result has no id, no disclaimer and an invalid start date, so it must
// not be taken for a full record.
SponsorshipModel SponsorshipModel::rotaFactsFromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "SponsorshipStatus");
    SponsorshipModel facts;
    facts.staffId = r.requireString("staff_id");
    facts.visaExpiresOn = workerchecks::lenientDate(r, "visa_expires_on");
    facts.sponsorshipEndedOn = workerchecks::lenientDate(r, "sponsorship_ended_on");
    return facts;
}

SponsorshipModel SponsorshipModel::withStaffId(const QString &newStaffId) const
{
    SponsorshipModel copy = *this;
    copy.staffId = newStaffId;
    return copy;
}

// The comparison is strict: with an end on 10 March the answer is false for the 10th and true for
// the 11th. Without an end date it is false for any day.
bool SponsorshipModel::hasEndedOn(const QDate &day) const
{
    return sponsorshipEndedOn && *sponsorshipEndedOn < day;
}

SalaryPeriodModel SalaryPeriodModel::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "SalaryPeriodModel");
    SalaryPeriodModel p{
        .payRecordId = r.requireString("pay_record_id"),
        .periodStart = workerchecks::requireDate(r, "period_start"),
        .periodEnd = workerchecks::requireDate(r, "period_end"),
        .annualisedPence = r.optWhole("annualised_pence"),
        .belowCosSalary = r.boolean("below_cos_salary", false),
        .hoursBelowCosHours = r.boolean("hours_below_cos_hours", false),
    };
    // Read for the type check alone; the values are dropped. Each may be absent, but a text in one
    // of them rejects the period, and with it the report.
    for (const char *key : {"gross_pay_pence", "payable_minutes", "variance_pence"})
        r.optWhole(key);
    return p;
}

// The count of periods and the `reconcilable` flag are the server's own results; neither is worked
// out from the rows.
SalaryEvidenceReport SalaryEvidenceReport::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "SalaryEvidenceReport");
    SalaryEvidenceReport report{
        .periods = sponsorshipOptRows<SalaryPeriodModel>(r, "periods"),
        .periodsBelowCosSalary = r.whole("periods_below_cos_salary", 0),
        .reconcilable = r.boolean("reconcilable", false),
    };
    // Required although it is not stored: a report that does not name its sponsorship is rejected.
    r.requireString("sponsorship_id");
    r.optWhole("cos_salary_pence");
    r.optNumber("cos_hours_per_week");
    return report;
}

// The status is kept as sent, without a check against the known values, so code that uses it has
// to cope with another text.
AppendixDItemModel AppendixDItemModel::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "AppendixDItemModel");
    return AppendixDItemModel{
        .section = r.requireString("section"),
        .label = r.requireString("label"),
        .status = r.requireString("status"),
        .source = r.requireString("source"),
        .detail = r.optString("detail"),
    };
}

// Items with the status "not_applicable" have no count of their own, so the three counts need not
// add up to the number of items.
AppendixDReport AppendixDReport::fromJson(const nlohmann::ordered_json &json)
{
    const wire::JsonReader r(json, "AppendixDReport");
    AppendixDReport report{
        .asOf = workerchecks::requireDate(r, "as_of"),
        .items = sponsorshipOptRows<AppendixDItemModel>(r, "items"),
        .satisfied = r.whole("satisfied", 0),
        .missing = r.whole("missing", 0),
        .unknown = r.whole("unknown", 0),
    };
    r.requireString("sponsorship_id");
    r.requireString("staff_id");
    return report;
}

// Looks through the entries one by one, so a key is held once and keeps its first position:
// storing "route", "notes" and then "route" again leaves "route" in front. The returned reference
// points into the list, so use it before the next call, which may move the entries when it
// appends.
const SponsorshipDraft::Value &SponsorshipDraft::set(const QString &key, Value value)
{
    for (auto &entry : m_entries)
        if (entry.first == key) {
            entry.second = std::move(value);
            return entry.second;
        }
    m_entries.append({key, std::move(value)});
    return m_entries.last().second;
}

void SponsorshipDraft::setDate(const QString &key, const std::optional<QDate> &date)
{
    set(key, date ? Value(wire::formatDate(*date)) : Value());
}

// Returns a copy. The outer optional tells whether the key was stored and the variant inside may
// still be null, so contains() is true for a key stored as null.
std::optional<SponsorshipDraft::Value> SponsorshipDraft::value(const QString &key) const
{
    for (const auto &entry : m_entries)
        if (entry.first == key)
            return entry.second;
    return std::nullopt;
}

nlohmann::ordered_json SponsorshipDraft::toJson() const
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const auto &[key, v] : m_entries) {
        // Indexing creates the key with a null value, and the branches below fill it through the
        // reference. The reference is used only within this pass, because adding the next key may
        // move the stored elements.
        nlohmann::ordered_json &slot = out[key.toStdString()];
        // The type held by the variant decides the JSON type: a qint64 of 40 is written as 40, a
        // double of 40 as 40.0. What remains is the empty state, written as an explicit null so
        // that the key still reaches the server.
        if (const QString *text = std::get_if<QString>(&v))
            slot = text->toStdString();
        else if (const qint64 *whole = std::get_if<qint64>(&v))
            slot = *whole;
        else if (const double *real = std::get_if<double>(&v))
            slot = *real;
        else
            slot = nullptr;
    }
    return out;
}
