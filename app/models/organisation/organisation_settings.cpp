/*
 * Converts the organisation's settings between C++ records and the server's JSON. The readers go
 * through wire::JsonReader, which throws on a bad key, so a caller gets a complete record or none;
 * the writers build ordered objects whose keys come out in the order they are assigned. For the
 * compliance thresholds, ComplianceSettings is read first, diff compares it with the new values
 * and calls a setter for what differs, the setters store entries through put, and toJson turns the
 * entries into the change to send. Whether an unset value is written as null or left out depends
 * on the key.
 */
#include "app/models/organisation/organisation_settings.h"

#include "app/models/wire_json.h"

#include <nlohmann/json.hpp>

#include <cstring>

using Json = nlohmann::ordered_json;

namespace {

// None becomes an explicit JSON null, so the key is still written; where a key is to be left out,
// the caller tests the optional first.
template<typename T>
Json settingsOrNull(const std::optional<T> &value)
{
    return value ? Json(*value) : Json();
}

// The JSON library does not know QString by itself; toStdString gives UTF-8, the encoding it
// expects.
Json settingsText(const std::optional<QString> &value)
{
    return value ? Json(value->toStdString()) : Json();
}

// Pads the numbers with zeros, so 6 April 2025 gives "2025-04-06". An invalid QDate reports 0 for
// its parts and gives "0000-00-00", so the date must be set beforehand.
QString settingsDate(const QDate &date)
{
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

} // namespace

Json OrganisationProfileUpdate::toJson() const
{
    Json out = Json::object();
    out["name"] = name.toStdString();
    out["sector"] = settingsText(sector);
    out["sector_change_confirmed"] = settingsOrNull(sectorChangeConfirmed);
    out["holiday_unit_change_acknowledged"] = settingsOrNull(holidayUnitChangeAcknowledged);
    if (careRegulator)
        out["care_regulator"] = settingsText(*careRegulator);
    out["currency"] = currency.toStdString();
    out["holiday_unit"] = holidayUnit.toStdString();
    out["leave_year_start"] = settingsDate(leaveYearStart).toStdString();
    out["min_bookable_leave_hours"] = settingsOrNull(minBookableLeaveHours);
    out["holiday_carry_over"] = holidayCarryOver;
    out["holiday_carry_over_cap"] = settingsOrNull(holidayCarryOverCap);
    out["default_hourly_rate_pence"] = settingsOrNull(defaultHourlyRatePence);
    out["default_overtime_threshold_hours"] = settingsOrNull(defaultOvertimeThresholdHours);
    out["default_overtime_multiplier"] = settingsOrNull(defaultOvertimeMultiplier);
    out["default_overtime_rate_pence"] = settingsOrNull(defaultOvertimeRatePence);
    // These texts are left out when none, unlike sector above, which is then sent as null. An
    // empty text is a value and is sent as "". The table points at the members, so no text is
    // copied before the check.
    const std::pair<const char *, const std::optional<QString> *> texts[] = {{"cqc_provider_id", &cqcProviderId},
                                                                             {"contact_email", &contactEmail},
                                                                             {"contact_phone", &contactPhone},
                                                                             {"address", &address},
                                                                             {"logo_url", &logoUrl}};
    for (const auto &[key, value] : texts)
        if (*value)
            out[key] = (*value)->toStdString();
    if (swapsRequireAdminApproval)
        out["swaps_require_admin_approval"] = *swapsRequireAdminApproval;
    return out;
}

OrgFeatureToggles OrgFeatureToggles::fromJson(const Json &json)
{
    const wire::JsonReader r(json, "OrgFeatureToggles");
    OrgFeatureToggles t;
    // Keys read with a fallback may be absent from the answer. The fallbacks in this function
    // repeat the member initialisers in the header, so keep the two in step.
    t.checkinEnabled = r.boolean("checkin_enabled", true);
    t.checkinEnforceGeofence = r.boolean("checkin_enforce_geofence", false);
    t.geofenceCheckinEnabled = r.requireBool("geofence_checkin_enabled");
    t.timesheetsEnabled = r.requireBool("timesheets_enabled");
    t.payRecordsEnabled = r.requireBool("pay_records_enabled");
    t.dualHolidayPayEnabled = r.requireBool("dual_holiday_pay_enabled");
    t.aiNotesSummaryEnabled = r.requireBool("ai_notes_summary_enabled");
    t.checkinToleranceEnabled = r.requireBool("checkin_tolerance_enabled");
    t.checkinEarlyToleranceMinutes = r.requireInt("checkin_early_tolerance_minutes");
    t.checkinLateToleranceMinutes = r.requireInt("checkin_late_tolerance_minutes");
    t.handoverEnabled = r.boolean("handover_enabled", false);
    t.notesWindowEnforced = r.boolean("notes_window_enforced", true);
    t.credentialExpiryBlocksRota = r.boolean("credential_expiry_blocks_rota", false);
    t.noShowAlertsEnabled = r.boolean("no_show_alerts_enabled", false);
    t.noShowThresholdMinutes = r.whole("no_show_threshold_minutes", 30);
    return t;
}

Json OrgFeatureToggles::toJson() const
{
    Json out = Json::object();
    out["checkin_enabled"] = checkinEnabled;
    out["checkin_enforce_geofence"] = checkinEnforceGeofence;
    out["geofence_checkin_enabled"] = geofenceCheckinEnabled;
    out["timesheets_enabled"] = timesheetsEnabled;
    out["pay_records_enabled"] = payRecordsEnabled;
    out["dual_holiday_pay_enabled"] = dualHolidayPayEnabled;
    out["ai_notes_summary_enabled"] = aiNotesSummaryEnabled;
    out["checkin_tolerance_enabled"] = checkinToleranceEnabled;
    out["checkin_early_tolerance_minutes"] = checkinEarlyToleranceMinutes;
    out["checkin_late_tolerance_minutes"] = checkinLateToleranceMinutes;
    out["handover_enabled"] = handoverEnabled;
    out["notes_window_enforced"] = notesWindowEnforced;
    out["credential_expiry_blocks_rota"] = credentialExpiryBlocksRota;
    out["no_show_alerts_enabled"] = noShowAlertsEnabled;
    out["no_show_threshold_minutes"] = noShowThresholdMinutes;
    return out;
}

const QString &ComplianceSettings::defaultDisclaimer()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid; fromJson uses it as the fallback disclaimer.
    static const QString text = QStringLiteral(
        "This is a record-keeping and calculation tool. It records what happened and calculates figures from the "
        "thresholds you have configured. It does not state that your organisation is compliant with any legal "
        "obligation, and what it produces is not legal advice.");
    return text;
}

ComplianceSettings ComplianceSettings::fromJson(const Json &json)
{
    const wire::JsonReader r(json, "ComplianceSettings");
    ComplianceSettings s;
    s.organisationId = r.requireString("organisation_id");
    s.noticeThresholdHours = r.requireWhole("notice_threshold_hours");
    s.noticeAmberThresholdHours = r.optWhole("notice_amber_threshold_hours");
    s.ghReferencePeriodWeeks = r.requireWhole("gh_reference_period_weeks");
    s.ghLowHoursThreshold = r.requireNumber("gh_low_hours_threshold");
    s.wtrReferencePeriodWeeks = r.requireWhole("wtr_reference_period_weeks");
    s.defaultsBasis = r.string("defaults_basis");
    s.disclaimer = r.string("disclaimer", defaultDisclaimer());
    return s;
}

namespace {
// Shared by the setter and toJson, because toJson recognises the one threshold that may have a
// fraction by this key; a differing spelling would get it cut to a whole number.
const char *const patchLowHoursKey = "gh_low_hours_threshold";
}

// Holds at most one entry for a key. The pointer is stored, not the characters, so the key must
// outlive the patch, as string literals do; strcmp is used because equal literals need not share
// an address. An entry with none differs from no entry: its key is sent as null.
void ComplianceSettingsPatch::put(const char *key, std::optional<double> value)
{
    for (auto &entry : m_entries) {
        if (std::strcmp(entry.first, key) == 0) {
            entry.second = value; // replaced in place: the key keeps its first position
            return;
        }
    }
    m_entries.emplace_back(key, value);
}

// Entries are held as double, so whole thresholds are cast back: 168.0 is written as 168, while a
// low-hours level of 16.5 stays 16.5. An empty patch gives an empty object.
Json ComplianceSettingsPatch::toJson() const
{
    Json out = Json::object();
    for (const auto &[key, value] : m_entries) {
        if (!value)
            out[key] = nullptr;
        else if (std::strcmp(key, patchLowHoursKey) == 0)
            out[key] = *value;
        else
            out[key] = static_cast<qint64>(*value);
    }
    return out;
}

void ComplianceSettingsPatch::setNoticeThresholdHours(qint64 hours)
{
    put("notice_threshold_hours", static_cast<double>(hours));
}

void ComplianceSettingsPatch::setAmberThresholdHours(std::optional<qint64> hours)
{
    // None is passed on as an entry without a value, so that a patch can clear the amber
    // threshold.
    put("notice_amber_threshold_hours", hours ? std::optional<double>(static_cast<double>(*hours)) : std::nullopt);
}

void ComplianceSettingsPatch::setGhReferencePeriodWeeks(qint64 weeks)
{
    put("gh_reference_period_weeks", static_cast<double>(weeks));
}

void ComplianceSettingsPatch::setGhLowHoursThreshold(double hours)
{
    put(patchLowHoursKey, hours);
}

void ComplianceSettingsPatch::setWtrReferencePeriodWeeks(qint64 weeks)
{
    put("wtr_reference_period_weeks", static_cast<double>(weeks));
}

// Example: current has notice 168 and amber 48. Passing notice 168, no amber and the rest
// unchanged stores one entry, and toJson gives {"notice_amber_threshold_hours": null}.
ComplianceSettingsPatch ComplianceSettingsPatch::diff(const ComplianceSettings &current, qint64 noticeHours,
                                                      std::optional<qint64> amberHours, qint64 ghWeeks, double lowHours,
                                                      qint64 wtrWeeks)
{
    ComplianceSettingsPatch patch;
    if (noticeHours != current.noticeThresholdHours)
        patch.setNoticeThresholdHours(noticeHours);
    // Two absent values are equal and an absent one differs from any number, 0 included, so
    // switching the warning on or off is noticed.
    if (amberHours != current.noticeAmberThresholdHours)
        patch.setAmberThresholdHours(amberHours);
    if (ghWeeks != current.ghReferencePeriodWeeks)
        patch.setGhReferencePeriodWeeks(ghWeeks);
    if (!(lowHours == current.ghLowHoursThreshold)) // a NaN always differs
        patch.setGhLowHoursThreshold(lowHours);
    if (wtrWeeks != current.wtrReferencePeriodWeeks)
        patch.setWtrReferencePeriodWeeks(wtrWeeks);
    return patch;
}

TravelTimeSettings TravelTimeSettings::fromJson(const Json &json)
{
    const wire::JsonReader r(json, "TravelTimeSettings");
    TravelTimeSettings s;
    s.travelTimeNmwCheckEnabled = r.requireBool("travel_time_nmw_check_enabled");
    s.defaultTravelTimeMinutes = r.optInt("default_travel_time_minutes");
    (void)r.optString("disclaimer");
    return s;
}

SiteTravelTime SiteTravelTime::fromJson(const Json &json)
{
    const wire::JsonReader r(json, "SiteTravelTime");
    // A braced list is evaluated left to right, so the keys are checked in this order and the
    // first bad one throws.
    return SiteTravelTime{r.requireString("id"), r.requireString("site_a_id"), r.requireString("site_b_id"),
                          r.requireInt("travel_minutes")};
}
