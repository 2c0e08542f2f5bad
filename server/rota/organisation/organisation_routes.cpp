/*
 * Answers the routes for an organisation's own settings (profile, feature switches, compliance
 * thresholds, travel times), the travel-time minimum wage report, the CQC answers and the deletion
 * of the organisation. Each settings group is a JSON section read through OrganisationStore
 * together with its defaults. A change reads the section, checks the body member by member, and
 * writes the section back once at the end; a refusal is thrown before that write, so a body with
 * one wrong member changes nothing. The free functions between the routes read the same sections
 * with the same defaults for other code.
 */
#include "server/rota/organisation/organisation_routes.h"

#include "app/models/wire_json.h"
#include "app/services/core/leave/leave_year.h"
#include "app/services/core/organisation_sector.h"
#include "server/rota/care/document_routes.h"
#include "server/rota/record_store.h"
#include "server/rota/care/note_routes.h"
#include "server/rota/leave/leave_store.h"
#include "server/rota/record_store.h"
#include "server/rota/organisation/care_regulators.h"
#include "server/rota/organisation/organisation_store.h"
#include "server/rota/rota_http.h"
#include "server/rota/rota_server.h"
#include "server/rota/rota_store.h"
#include "server/rota/route_table.h"
#include "server/rota/timesheets/travel_time_nmw.h"

#include <QDate>
#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <cmath>
#include <vector>

namespace backend::rota {

namespace {

// The names the settings sections are read and written under. Both sides must use the same one, or
// a saved change would not be read back.
const char *const profileSection = "profile";
const char *const featuresSection = "features";
const char *const complianceSection = "compliance";
const char *const travelSection = "travel";

// Pending or approved leave requests ending in the current leave year or later: those a switch of unit
// reads in the new unit.
qint64 orgRequestsReadInNewUnit(RotaServer &server, const QString &orgUid, const RotaJson &profile)
{
    // Only the month of the saved date matters: "2024-04-01" gives a leave year starting in month
    // 4, whichever year it names. A date that cannot be read counts as January.
    const QDate yearStart = QDate::fromString(textOf(profile, "leave_year_start"), Qt::ISODate);
    const LeaveYearWindow year =
        leaveYearContaining(QDate::fromString(rotaTodayUk(), Qt::ISODate), yearStart.isValid() ? yearStart.month() : 1);
    const RecordKind &kind = leaveRequestKind();
    RecordQuery query;
    // The filter is on the end date, so a request that began in the last leave year and runs into
    // this one is counted too.
    query.conditions.push_back(
        {kind.field(QStringLiteral("end_date")), FilterOp::AtLeast, {year.start.toString(Qt::ISODate)}});
    qint64 count = 0;
    const RotaJson listed = RecordStore(server.store().database(), kind).list(orgUid, query);
    // The rows are read from the "requests" member; an answer without it counts as no requests.
    for (const RotaJson &r : listed.value("requests", RotaJson::array()))
        if (textOf(r, "status") == QLatin1String("pending") || textOf(r, "status") == QLatin1String("approved"))
            ++count;
    return count;
}

// The check starts switched off and without a default journey time. Null here is what
// defaultTravelMinutes() turns into "none set", which differs from 0 minutes.
RotaJson orgTravelDefaults()
{
    return RotaJson{{"travel_time_nmw_check_enabled", false}, {"default_travel_time_minutes", nullptr}};
}

// Refuses a body with 422. Being noreturn, it lets callers go on after a failed test without a
// branch of their own, as with the `keyDef` pointers below.
[[noreturn]] void orgRefuse(const QString &message)
{
    throw RotaRefusal(422, message);
}

// `expected` has to finish the sentence: the key "currency" with "a three-letter currency code"
// reads "currency" must be a three-letter currency code.
[[noreturn]] void orgRefuseKey(const std::string &key, const char *expected)
{
    orgRefuse(QStringLiteral("\"%1\" must be %2.").arg(QString::fromStdString(key), QString::fromLatin1(expected)));
}

// ---- profile ----

enum class ProfileValue {
    // Picks the check orgProfileValue() applies. Name and Label refuse blank text, while Text
    // turns it into null.
    Name,
    Text,
    Label,
    Sector,
    Flag,
    Currency,
    HolidayUnit,
    Date,
    Hours,
    Amount,
    Pence,
    Multiplier
};

// One member a profile change may carry. `nullable` says whether an explicit null clears it or is
// refused.
struct ProfileKey
{
    const char *key;
    ProfileValue value;
    bool nullable;
};

// The keys a profile change may hold; the two confirmations are read apart and never kept.
const std::vector<ProfileKey> &orgProfileKeys()
{
    // patchProfile() refuses a key that is not listed here. "profile_pack" is left out on purpose
    // of that rule: it has a default but is built afresh for each answer, so no change can write
    // it. "sector" is nullable, yet patchProfile() skips a null sector before it gets this far.
    static const std::vector<ProfileKey> keys = {
        {"name", ProfileValue::Name, false},
        {"sector", ProfileValue::Sector, true},
        {"care_regulator", ProfileValue::Text, true},
        {"currency", ProfileValue::Currency, false},
        {"holiday_unit", ProfileValue::HolidayUnit, false},
        {"leave_year_start", ProfileValue::Date, false},
        {"min_bookable_leave_hours", ProfileValue::Hours, true},
        {"holiday_carry_over", ProfileValue::Flag, false},
        {"holiday_carry_over_cap", ProfileValue::Amount, true},
        {"default_hourly_rate_pence", ProfileValue::Pence, true},
        {"default_overtime_threshold_hours", ProfileValue::Hours, true},
        {"default_overtime_multiplier", ProfileValue::Multiplier, true},
        {"default_overtime_rate_pence", ProfileValue::Pence, true},
        {"swaps_require_admin_approval", ProfileValue::Flag, false},
        {"cqc_provider_id", ProfileValue::Text, true},
        {"contact_email", ProfileValue::Text, true},
        {"contact_phone", ProfileValue::Text, true},
        {"address", ProfileValue::Text, true},
        {"logo_url", ProfileValue::Text, true},
        {"child_entity_label", ProfileValue::Label, false},
        {"child_entity_label_singular", ProfileValue::Label, false},
        {"worker_label", ProfileValue::Text, true},
        {"worker_label_plural", ProfileValue::Text, true},
        {"handover_label", ProfileValue::Text, true},
    };
    return keys;
}

// The values a profile has until the organisation saves its own. A new profile key needs an entry
// here as well as in orgProfileKeys(), since patchProfile() and the answers work from the section
// read with these defaults.
RotaJson orgProfileDefaults()
{
    RotaJson p = RotaJson::object();
    p["name"] = "";
    p["sector"] = nullptr;
    p["care_regulator"] = nullptr;
    p["currency"] = "GBP";
    p["holiday_unit"] = "days";
    // Worked out at each call from the UK date: on "2025-03-09" the first four characters give
    // "2025-01-01". Until a date is saved, the default therefore moves on with the year.
    p["leave_year_start"] = QString(rotaTodayUk().left(4) + QStringLiteral("-01-01")).toStdString();
    p["min_bookable_leave_hours"] = 4;
    p["holiday_carry_over"] = false;
    p["holiday_carry_over_cap"] = nullptr;
    p["default_hourly_rate_pence"] = nullptr;
    p["default_overtime_threshold_hours"] = nullptr;
    p["default_overtime_multiplier"] = nullptr;
    p["default_overtime_rate_pence"] = nullptr;
    p["swaps_require_admin_approval"] = true;
    p["cqc_provider_id"] = nullptr;
    p["contact_email"] = nullptr;
    p["contact_phone"] = nullptr;
    p["address"] = nullptr;
    p["logo_url"] = nullptr;
    p["child_entity_label"] = "Clients";
    p["child_entity_label_singular"] = "Client";
    p["worker_label"] = nullptr;
    p["worker_label_plural"] = nullptr;
    p["handover_label"] = nullptr;
    // Holds the place only; orgProfileAnswer() puts the real pack here.
    p["profile_pack"] = nullptr;
    return p;
}

// Tests a sector by a round trip: the text is turned into a sector value and back, and counts as
// known only when the same text comes out. The list of sectors thus stays in organisation_sector
// alone.
bool orgIsKnownSector(const QString &text)
{
    return organisation_sector::wireValue(organisation_sector::fromValue(text)) == text;
}

// One checked value of a profile change, as it will be kept.
RotaJson orgProfileValue(const std::string &key, const RotaJson &value, const ProfileKey &keyDef)
{
    // Null is settled before the kinds are told apart, so the cases below deal with a given value
    // only.
    if (value.is_null()) {
        if (!keyDef.nullable)
            orgRefuseKey(key, "given (it cannot be cleared)");
        return nullptr;
    }
    // Trims first, so blanks around the text do not count towards the limit and are not kept. The
    // limit counts UTF-16 units, so a character outside the basic plane uses two.
    const auto text = [&](qsizetype max) {
        if (!value.is_string())
            orgRefuseKey(key, "a text");
        const QString t = QString::fromStdString(value.get<std::string>()).trimmed();
        if (t.size() > max)
            orgRefuse(
                QStringLiteral("\"%1\" must be at most %2 characters.").arg(QString::fromStdString(key)).arg(max));
        // Then through the reader every record text goes through (no control characters: these texts go
        // onto every printed report).
        const RecordField field{.key = key.c_str(), .type = FieldType::Text, .nullable = false, .maxLength = max};
        // Called for the refusal it may throw; the value it reads is not used.
        readRecordField(field, RotaJson{{key, t.toStdString()}});
        return t;
    };
    // Both bounds are allowed. The value goes back as it came, so a whole number stays whole in
    // the stored JSON and 7.5 stays 7.5.
    const auto number = [&](double min, double max, const char *expected) {
        if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() < min
            || value.get<double>() > max)
            orgRefuseKey(key, expected);
        return value;
    };
    switch (keyDef.value) {
    case ProfileValue::Name:
    case ProfileValue::Label: {
        const QString t = text(200);
        if (t.isEmpty())
            orgRefuseKey(key, "a text that is not empty");
        return t.toStdString();
    }
    // Text that is empty after trimming becomes null, so sending "" or "   " clears the member
    // just as null does.
    case ProfileValue::Text: {
        const QString t = text(500);
        return t.isEmpty() ? RotaJson() : RotaJson(t.toStdString());
    }
    case ProfileValue::Sector: {
        const QString t = text(50);
        if (!orgIsKnownSector(t))
            orgRefuseKey(key, "a known sector");
        return t.toStdString();
    }
    case ProfileValue::Flag:
        if (!value.is_boolean())
            orgRefuseKey(key, "true or false");
        return value;
    // Only the form is checked: "GBP" passes and "gbp" is refused, but three capitals that name no
    // currency pass as well.
    case ProfileValue::Currency: {
        const QString t = text(3);
        static const QRegularExpression code(QStringLiteral("^[A-Z]{3}$"));
        if (!code.match(t).hasMatch())
            orgRefuseKey(key, "a three-letter currency code");
        return t.toStdString();
    }
    case ProfileValue::HolidayUnit: {
        const QString t = text(10);
        if (t != QLatin1String("days") && t != QLatin1String("hours"))
            orgRefuseKey(key, "\"days\" or \"hours\"");
        return t.toStdString();
    }
    // The length test holds the text to exactly ten characters, whatever other forms the parser
    // may take.
    case ProfileValue::Date: {
        const QString t = text(10);
        if (t.size() != 10 || !wire::parseIsoDate(t))
            orgRefuseKey(key, "a date (yyyy-MM-dd)");
        return t.toStdString();
    }
    // 168 is the number of hours in a week, 7 x 24.
    case ProfileValue::Hours:
        return number(0, 168, "a number of hours from 0 to 168");
    case ProfileValue::Amount:
        return number(0, 10000, "a number from 0 to 10000");
    case ProfileValue::Multiplier:
        return number(1, 10, "a number from 1 to 10");
    // Pence must be a JSON whole number, so 1250 passes while 12.5 and 1250.0 are refused. The
    // upper limit of 100000000 pence is 1,000,000 pounds.
    case ProfileValue::Pence:
        if (!value.is_number_integer() || value.get<qint64>() < 0 || value.get<qint64>() > 100000000)
            orgRefuseKey(key, "a whole number of pence, 0 or more");
        return value;
    }
    // Every kind above returns or throws, so this is reached only by a value outside the enum.
    return value;
}

// Turns the regulator table into its JSON form. The last two members are null for each regulator,
// because the table holds nothing for them.
RotaJson orgCareRegulators()
{
    RotaJson out = RotaJson::array();
    for (const CareRegulator &r : careRegulators())
        out.push_back(RotaJson{{"key", r.key},
                               {"name", r.name},
                               {"nation", r.nation},
                               {"schedule_3_applies", r.schedule3Applies},
                               {"worker_registration_body", nullptr},
                               {"notes", nullptr}});
    return out;
}

/// The night windows the server enforces: only the young-worker night of the working-time rules.
RotaJson orgNightDefinitions()
{
    // The end is earlier than the start because the window runs past midnight: 23:00 to 06:00 is
    // seven hours.
    return RotaJson::array({RotaJson{{"regime", "wtr_young_worker"},
                                     {"start", "23:00"},
                                     {"end", "06:00"},
                                     {"basis", "Working Time Regulations 1998 reg. 6A (night work by young workers)"},
                                     {"may_refuse", true}}});
}

// Builds what both the read and the change of a profile answer, so the client sees one shape. It
// takes the profile as an argument, which lets patchProfile() answer with what it has just saved
// without reading it again.
RotaJson orgProfileAnswer(RotaServer &server, const QString &orgUid, const RotaJson &profile)
{
    RotaJson out = RotaJson::object();
    out["id"] = orgUid.toStdString();
    out["name"] = profile["name"];
    // An organisation without a code gets an empty text here, not null.
    out["org_code"] = server.store().orgCodeFor(orgUid).value_or(QString()).toStdString();
    // "name" was set above, next to the id, so the loop passes over it.
    for (auto it = profile.begin(); it != profile.end(); ++it)
        if (it.key() != "name")
            out[it.key()] = it.value();
    // The pack carries the note types this organisation is offered (the note type list itself, so the
    // two never disagree), the care regulators it may name, and the night the rules engine enforces for
    // young workers (23:00 to 06:00, a shift inside it refused).
    out["profile_pack"] = RotaJson{{"note_type_catalogue", noteTypeCatalogue(server, orgUid, false)},
                                   {"available_care_regulators", orgCareRegulators()},
                                   {"night_definitions", orgNightDefinitions()}};
    return out;
}

// ---- features ----

struct FeatureKey
{
    // `min` and `max` are read only when `minutes` is true; for a switch they are zeros without
    // meaning.
    const char *key;
    bool minutes; // a whole number of minutes, else true or false
    int min, max;
};

// The one list behind both the defaults and the checks of patchFeatures(): a switch added here
// starts as false and can be changed at once. A minutes entry starts at 0, so one whose range
// begins higher needs its own default as well.
const std::vector<FeatureKey> &orgFeatureKeys()
{
    static const std::vector<FeatureKey> keys = {
        {"checkin_enabled", false, 0, 0},
        {"checkin_enforce_geofence", false, 0, 0},
        {"geofence_checkin_enabled", false, 0, 0},
        {"timesheets_enabled", false, 0, 0},
        {"pay_records_enabled", false, 0, 0},
        {"dual_holiday_pay_enabled", false, 0, 0},
        {"ai_notes_summary_enabled", false, 0, 0},
        {"checkin_tolerance_enabled", false, 0, 0},
        {"checkin_early_tolerance_minutes", true, 0, 1440},
        {"checkin_late_tolerance_minutes", true, 0, 1440},
        {"handover_enabled", false, 0, 0},
        {"notes_window_enforced", false, 0, 0},
        {"credential_expiry_blocks_rota", false, 0, 0},
        {"no_show_alerts_enabled", false, 0, 0},
        {"no_show_threshold_minutes", true, 1, 1440},
    };
    return keys;
}

RotaJson orgFeatureDefaults()
{
    RotaJson f = RotaJson::object();
    for (const FeatureKey &k : orgFeatureKeys())
        f[k.key] = k.minutes ? RotaJson(0) : RotaJson(false);
    // These replace the plain defaults of the loop. The no-show threshold must be among them,
    // because its range starts at 1 and the loop gave it 0.
    f["checkin_enabled"] = true;
    f["notes_window_enforced"] = true;
    f["no_show_threshold_minutes"] = 30;
    return f;
}

// ---- compliance thresholds ----

RotaJson orgComplianceDefaults()
{
    // 168 hours is 7 x 24, one week. A null amber threshold means no amber warning. A new member
    // needs a branch in patchCompliance() too, which refuses keys it does not name.
    return RotaJson{{"notice_threshold_hours", 168},
                    {"notice_amber_threshold_hours", nullptr},
                    {"gh_reference_period_weeks", 12},
                    {"gh_low_hours_threshold", 10.0},
                    {"wtr_reference_period_weeks", 17}};
}

// Repeats the figures of orgComplianceDefaults() in words. Whoever changes a default there has to
// change this text too, since nothing ties the two together.
const char *orgComplianceBasis()
{
    return "Defaults set by this system: 168 hours (one week) of notice before a shift offer counts as short "
           "notice, no amber warning, a 12-week guaranteed-hours window with a low-hours level of 10 hours a week "
           "(a starting figure of this system, not a legal threshold: set your own), and the 17-week working-time "
           "reference period of the Working Time Regulations 1998, regulation 4.";
}

// Sent with the compliance settings and with the travel-time wage report, so one wording serves
// both.
const char *orgDisclaimer()
{
    return "This is a record-keeping and calculation tool. It records what happened and calculates figures from the "
           "thresholds you have configured. It does not state that your organisation is compliant with any legal "
           "obligation, and what it produces is not legal advice.";
}

// The key must be in the body: `body` is const, and reading a missing member of a const JSON
// object with [] is undefined. Callers are either walking the body's members or have tested for
// the key first.
qint64 orgWholeIn(const RotaJson &body, const char *key, qint64 min, qint64 max, const char *expected)
{
    const RotaJson &v = body[key];
    // Callers give a lower bound of 0 or more. An unsigned number too large for qint64 turns
    // negative when it is read, so it fails that bound and is not taken for a small number.
    if (!v.is_number_integer() || v.get<qint64>() < min || v.get<qint64>() > max)
        orgRefuseKey(key, expected);
    return v.get<qint64>();
}

// Reads a date from the query and refuses with 400, where the body checks use 422. The text itself
// is given back, since its fixed year-month-day form sorts in date order.
QString orgTimesheetDate(const HttpRequest &request, const char *key)
{
    const QString text = request.queryValue(QString::fromLatin1(key));
    if (text.size() != 10 || !wire::parseIsoDate(text))
        throw RotaRefusal(400, QStringLiteral("\"%1\" must be a date (yyyy-MM-dd).").arg(QString::fromLatin1(key)));
    return text;
}

} // namespace

// The saved profile with the defaults behind it, without the id, code and pack that only the
// route's answer adds.
RotaJson organisationProfile(RotaServer &server, const QString &orgUid)
{
    return OrganisationStore(server.store().database()).section(orgUid, profileSection, orgProfileDefaults());
}

// The nation follows from the care regulator named in the profile; the address and the sector play
// no part.
BankHolidayNation organisationBankHolidayNation(RotaServer &server, const QString &orgUid)
{
    return bankHolidayNation(textOf(organisationProfile(server, orgUid), "care_regulator"));
}

RotaJson travelTimeSettings(RotaServer &server, const QString &orgUid)
{
    return OrganisationStore(server.store().database()).section(orgUid, travelSection, orgTravelDefaults());
}

// Null, a missing member or anything but a whole number gives no value. A saved 0 is a real
// setting and comes back as 0, so callers must test whether there is a value and not whether it is
// zero.
std::optional<qint64> defaultTravelMinutes(const RotaJson &travelSettings)
{
    const RotaJson &minutes = memberOr(travelSettings, "default_travel_time_minutes");
    if (!minutes.is_number_integer())
        return std::nullopt;
    return minutes.get<qint64>();
}

RotaJson organisationFeatures(RotaServer &server, const QString &orgUid)
{
    return OrganisationStore(server.store().database()).section(orgUid, featuresSection, orgFeatureDefaults());
}

// Ties a route to a switch in the features section. The switch is read again at each call of
// `isOn`, so a change counts from the next request on. The lambda keeps a reference to the server
// and the bare `key` pointer, so both must live as long as the route; a string literal does.
RouteFeature organisationFeature(RotaServer &server, const char *key, int status, const char *refusal)
{
    return RouteFeature{
        .key = key, .status = status, .refusal = refusal, .isOn = [&server, key](const QString &orgUid) {
            // Compared with true as JSON, so a missing, null or non-boolean member counts as off.
            return memberOr(organisationFeatures(server, orgUid), key) == true;
        }};
}

void OrganisationRoutes::addRoutes(RouteTable &routes)
{
    routes.add("GET", QStringLiteral("/admin/organisation"), Access::Session, this, &OrganisationRoutes::getProfile);
    routes.add("PATCH", QStringLiteral("/admin/organisation"), Access::Session, this,
               &OrganisationRoutes::patchProfile);
    routes.add("GET", QStringLiteral("/admin/organisation/features"), Access::Session, this,
               &OrganisationRoutes::getFeatures);
    routes.add("PATCH", QStringLiteral("/admin/organisation/features"), Access::Session, this,
               &OrganisationRoutes::patchFeatures);
    routes.add("GET", QStringLiteral("/admin/compliance/settings"), Access::Admin, this,
               &OrganisationRoutes::getCompliance);
    routes.add("PATCH", QStringLiteral("/admin/compliance/settings"), Access::Admin, this,
               &OrganisationRoutes::patchCompliance);
    routes.add("GET", QStringLiteral("/admin/travel-times/settings"), Access::Admin, this,
               &OrganisationRoutes::getTravelSettings);
    routes.add("PATCH", QStringLiteral("/admin/travel-times/settings"), Access::Admin, this,
               &OrganisationRoutes::patchTravelSettings);
    routes.add("GET", QStringLiteral("/admin/travel-times"), Access::Admin, this, &OrganisationRoutes::listTravelTimes);
    routes.add("PUT", QStringLiteral("/admin/travel-times"), Access::Admin, this, &OrganisationRoutes::putTravelTime);
    routes.add("DELETE", QStringLiteral("/admin/travel-times/{travelTimeId}"), Access::Admin,
               [this](const RotaCall &c) { return deleteTravelTime(c, c.param("travelTimeId")); });
    // The switch of this route lies in the travel section, not among the features, so it carries
    // its own `isOn` instead of using organisationFeature(). The lambda holds `this`, so this
    // object must outlive the route table.
    routes.add("GET", QStringLiteral("/admin/compliance/travel-time-nmw"), Access::Session, this,
               &OrganisationRoutes::travelTimeNmwReport, nullptr,
               {.feature = RouteFeature{
                    .key = "travel_time_nmw_check_enabled",
                    .status = 403,
                    .refusal = "The travel-time minimum wage check is switched off for this organisation.",
                    .isOn = [this](const QString &orgUid) {
                        return memberOr(travelTimeSettings(m_server, orgUid), "travel_time_nmw_check_enabled") == true;
                    }}});
    routes.add("GET", QStringLiteral("/admin/cqc/registration"), Access::Admin, this,
               &OrganisationRoutes::cqcRegistration);
    routes.add("POST", QStringLiteral("/admin/compliance/cqc-report/narrative"), Access::Session, this,
               &OrganisationRoutes::cqcNarrative);
    routes.add("DELETE", QStringLiteral("/admin/organisations/{organisationId}"), Access::Admin,
               [this](const RotaCall &c) { return deleteOrganisation(c, c.param("organisationId")); });
}

HttpResponse OrganisationRoutes::getProfile(const RotaCall &call)
{
    OrganisationStore store(m_server.store().database());
    const RotaJson profile = store.section(call.caller.orgUid, profileSection, orgProfileDefaults());
    return HttpResponse::json(200, orgProfileAnswer(m_server, call.caller.orgUid, profile));
}

// Works on two copies: `profile` stays as it was read and `changed` takes the new values, so that
// the sector and the holiday unit can be compared before anything is saved. A change of either
// needs its own confirmation in the body, and without it the answer is 409.
HttpResponse OrganisationRoutes::patchProfile(const RotaCall &call)
{
    const RotaJson body = jsonObjectBody(call.request);
    // A confirmation that is missing or null counts as not given; anything else that is not true
    // or false is refused, not read as a yes.
    const auto confirmed = [&](const char *key) {
        const auto it = body.find(key);
        if (it == body.end() || it->is_null())
            return false;
        if (!it->is_boolean())
            orgRefuseKey(key, "true, false or null");
        return it->get<bool>();
    };
    // Both are read before the loop, so a malformed confirmation is refused even when the body
    // changes neither the sector nor the unit.
    const bool sectorConfirmed = confirmed("sector_change_confirmed");
    const bool unitAcknowledged = confirmed("holiday_unit_change_acknowledged");

    OrganisationStore store(m_server.store().database());
    RotaJson profile = store.section(call.caller.orgUid, profileSection, orgProfileDefaults());
    RotaJson changed = profile;
    for (auto it = body.begin(); it != body.end(); ++it) {
        // The confirmations are not profile keys, so without this they would be refused as
        // unknown.
        if (it.key() == "sector_change_confirmed" || it.key() == "holiday_unit_change_acknowledged")
            continue;
        const ProfileKey *keyDef = nullptr;
        for (const ProfileKey &k : orgProfileKeys())
            if (it.key() == k.key)
                keyDef = &k;
        // The name comes from the client, so at most 100 characters of it are repeated in the
        // message.
        if (!keyDef)
            orgRefuse(QStringLiteral("Unknown field \"%1\".").arg(QString::fromStdString(it.key()).left(100)));
        // The change always carries the sector; null there names no new sector.
        if (keyDef->value == ProfileValue::Sector && it->is_null())
            continue;
        // A key the body leaves out keeps its value in `changed`, which is what makes this a
        // partial change.
        changed[it.key()] = orgProfileValue(it.key(), it.value(), *keyDef);
    }

    // The first choice of a sector needs no confirmation, as there is nothing to change from: null
    // to "care" is saved at once, while "care" to another sector needs the flag. Sending the
    // current sector again is no change.
    if (changed["sector"] != profile["sector"] && !profile["sector"].is_null() && !sectorConfirmed)
        throw RotaRefusal(409, QStringLiteral("Changing the sector changes the words, job roles and checks this "
                                              "organisation uses. Confirm the sector change to save it."));
    // Tested after the sector, so a body that changes both without either flag meets the sector
    // refusal first. The refusal carries the two units and the counts, so the client can show what
    // the switch touches before asking again.
    if (changed["holiday_unit"] != profile["holiday_unit"] && !unitAcknowledged) {
        RotaJson detail = RotaJson::object();
        detail["error"] = "HOLIDAY_UNIT_CHANGE_NEEDS_ACKNOWLEDGEMENT";
        detail["from_unit"] = profile["holiday_unit"];
        detail["to_unit"] = changed["holiday_unit"];
        detail["affected_staff"] = store.staffCount(call.caller.orgUid);
        // Takes the old `profile`, so the current leave year is worked out from the saved start
        // date even when the same body sends a new one.
        detail["affected_requests"] = orgRequestsReadInNewUnit(m_server, call.caller.orgUid, profile);
        detail["message"] = "Switching holiday units does not convert existing balances. Allowances and leave already "
                            "booked keep their numbers and will be read in the new unit.";
        throw RotaRefusal(409, RotaJson{{"detail", detail}});
    }
    // Only the profile section is written. Allowances and booked leave keep their numbers, as the
    // message above says: 20 days are read as 20 hours after a switch.
    store.setSection(call.caller.orgUid, profileSection, changed);
    return HttpResponse::json(200, orgProfileAnswer(m_server, call.caller.orgUid, changed));
}

HttpResponse OrganisationRoutes::deleteOrganisation(const RotaCall &call, const QString &organisationId)
{
    // Only the session's own organisation: any other id names nothing this caller may reach.
    if (organisationId != call.caller.orgUid)
        throw RotaRefusal(404, QStringLiteral("Organisation not found."));
    // Must stay ahead of both removals below, as neither is undone here if a hold is found later.
    if (organisationUnderLegalHold(m_server, call.caller.orgUid))
        throw RotaRefusal(409, organisationHeldText());
    // Removes the organisation from the rota store first, then its account, which is reached
    // through the data directory and not through this store's connection.
    m_server.store().removeOrganisation(call.caller.orgUid);
    OrganisationStore::removeAccount(m_server.dataDir(), call.caller.orgUid);
    return HttpResponse::empty(204);
}

HttpResponse OrganisationRoutes::getFeatures(const RotaCall &call)
{
    OrganisationStore store(m_server.store().database());
    return HttpResponse::json(200, store.section(call.caller.orgUid, featuresSection, orgFeatureDefaults()));
}

// Walks the body and not the key list, so switches the body leaves out keep their values. Each
// value is checked against the key's entry in orgFeatureKeys().
HttpResponse OrganisationRoutes::patchFeatures(const RotaCall &call)
{
    const RotaJson body = jsonObjectBody(call.request);
    OrganisationStore store(m_server.store().database());
    RotaJson features = store.section(call.caller.orgUid, featuresSection, orgFeatureDefaults());
    for (auto it = body.begin(); it != body.end(); ++it) {
        const FeatureKey *keyDef = nullptr;
        for (const FeatureKey &k : orgFeatureKeys())
            if (it.key() == k.key)
                keyDef = &k;
        if (!keyDef)
            orgRefuse(QStringLiteral("Unknown field \"%1\".").arg(QString::fromStdString(it.key()).left(100)));
        if (keyDef->minutes) {
            // The limits come from the key's entry: for "no_show_threshold_minutes" 0 is refused,
            // and 1 to 1440 (a full day) is taken. A JSON number with a fraction part, even 30.0,
            // is refused.
            if (!it->is_number_integer() || it->get<qint64>() < keyDef->min || it->get<qint64>() > keyDef->max)
                orgRefuse(QStringLiteral("\"%1\" must be a whole number of minutes from %2 to %3.")
                              .arg(QString::fromLatin1(keyDef->key))
                              .arg(keyDef->min)
                              .arg(keyDef->max));
        } else if (!it->is_boolean()) {
            orgRefuseKey(it.key(), "true or false");
        }
        features[it.key()] = it.value();
    }
    // Hands over the whole section, with the defaults it was read with, and not just the changed
    // members.
    store.setSection(call.caller.orgUid, featuresSection, features);
    return HttpResponse::json(200, features);
}

namespace {

// The organisation id and the two texts are added to the answer only and never reach the saved
// section. The texts are set after the loop, so a saved member of the same name could not replace
// them.
RotaJson orgComplianceAnswer(const QString &orgUid, const RotaJson &settings)
{
    RotaJson out = RotaJson::object();
    out["organisation_id"] = orgUid.toStdString();
    for (auto it = settings.begin(); it != settings.end(); ++it)
        out[it.key()] = it.value();
    out["defaults_basis"] = orgComplianceBasis();
    out["disclaimer"] = orgDisclaimer();
    return out;
}

} // namespace

// Gives other code the same answer as the compliance route, over a store the caller already has.
RotaJson complianceSettings(OrganisationStore &store, const QString &orgUid)
{
    return orgComplianceAnswer(orgUid, store.section(orgUid, complianceSection, orgComplianceDefaults()));
}

HttpResponse OrganisationRoutes::getCompliance(const RotaCall &call)
{
    OrganisationStore store(m_server.store().database());
    return HttpResponse::json(
        200, orgComplianceAnswer(call.caller.orgUid,
                                 store.section(call.caller.orgUid, complianceSection, orgComplianceDefaults())));
}

// Each key has its own branch because the rules differ: two thresholds in hours, one of which may
// be null, two periods with only three allowed lengths, and a number that may have a fraction.
HttpResponse OrganisationRoutes::patchCompliance(const RotaCall &call)
{
    const RotaJson body = jsonObjectBody(call.request);
    OrganisationStore store(m_server.store().database());
    RotaJson settings = store.section(call.caller.orgUid, complianceSection, orgComplianceDefaults());
    for (auto it = body.begin(); it != body.end(); ++it) {
        const std::string &key = it.key();
        if (key == "notice_threshold_hours") {
            settings[key] =
                orgWholeIn(body, "notice_threshold_hours", 1, 2160, "a whole number of hours from 1 to 2160");
        } else if (key == "notice_amber_threshold_hours") {
            // Null is stored as it is and switches the amber warning off.
            settings[key] = it->is_null() ? RotaJson()
                                          : RotaJson(orgWholeIn(body, "notice_amber_threshold_hours", 1, 2160,
                                                                "a whole number of hours from 1 to 2160, or null"));
        } else if (key == "gh_reference_period_weeks") {
            // The range only catches values far out; the next test narrows it to three lengths. 13
            // passes here and is refused there, in the same words.
            const qint64 w = orgWholeIn(body, "gh_reference_period_weeks", 12, 52, "12, 26 or 52 weeks");
            if (w != 12 && w != 26 && w != 52)
                orgRefuseKey(key, "12, 26 or 52 weeks");
            settings[key] = w;
        } else if (key == "gh_low_hours_threshold") {
            // Fractions are allowed here, unlike in the other thresholds, so 7.5 is a valid level;
            // 168 is a whole week.
            if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < 0
                || it->get<double>() > 168)
                orgRefuseKey(key, "a number of hours from 0 to 168");
            settings[key] = it->get<double>();
        } else if (key == "wtr_reference_period_weeks") {
            // Same two steps as for the guaranteed-hours period, with 17 weeks as the shortest.
            const qint64 w = orgWholeIn(body, "wtr_reference_period_weeks", 17, 52, "17, 26 or 52 weeks");
            if (w != 17 && w != 26 && w != 52)
                orgRefuseKey(key, "17, 26 or 52 weeks");
            settings[key] = w;
        } else {
            orgRefuse(QStringLiteral("Unknown field \"%1\".").arg(QString::fromStdString(key).left(100)));
        }
    }
    // Checked after the loop, because the two thresholds may come in either order, or one alone
    // against the other's saved value. With 168 hours of notice, an amber of 168 is refused and
    // 169 passes. With an amber of 200 saved, raising the notice to 240 on its own is refused as
    // well.
    const RotaJson &amber = settings["notice_amber_threshold_hours"];
    if (!amber.is_null() && amber.get<qint64>() <= settings["notice_threshold_hours"].get<qint64>())
        orgRefuse(QStringLiteral("\"notice_amber_threshold_hours\" must be more than the breach threshold (%1 h).")
                      .arg(settings["notice_threshold_hours"].get<qint64>()));
    store.setSection(call.caller.orgUid, complianceSection, settings);
    return HttpResponse::json(200, orgComplianceAnswer(call.caller.orgUid, settings));
}

namespace {

// Takes its own copy of the settings, so the disclaimer goes into the answer and not into the
// section that patchTravelSettings() saves.
RotaJson orgTravelAnswer(RotaJson settings)
{
    settings["disclaimer"] = "Travel time between visits counts as working time for the National Minimum Wage. "
                             "The figures here are the minutes you set; they are not measured.";
    return settings;
}

} // namespace

HttpResponse OrganisationRoutes::getTravelSettings(const RotaCall &call)
{
    OrganisationStore store(m_server.store().database());
    return HttpResponse::json(200,
                              orgTravelAnswer(store.section(call.caller.orgUid, travelSection, orgTravelDefaults())));
}

HttpResponse OrganisationRoutes::patchTravelSettings(const RotaCall &call)
{
    const RotaJson body = jsonObjectBody(call.request);
    OrganisationStore store(m_server.store().database());
    RotaJson settings = store.section(call.caller.orgUid, travelSection, orgTravelDefaults());
    for (auto it = body.begin(); it != body.end(); ++it) {
        if (it.key() == "travel_time_nmw_check_enabled") {
            if (!it->is_boolean())
                orgRefuseKey(it.key(), "true or false");
            settings[it.key()] = it.value();
        } else if (it.key() == "default_travel_time_minutes") {
            // Null takes the default journey time away, while 0 sets one of no minutes;
            // defaultTravelMinutes() keeps the two apart.
            settings[it.key()] = it->is_null()
                                     ? RotaJson()
                                     : RotaJson(orgWholeIn(body, "default_travel_time_minutes", 0, 1440,
                                                           "a whole number of minutes from 0 to 1440, or null"));
        } else {
            orgRefuse(QStringLiteral("Unknown field \"%1\".").arg(QString::fromStdString(it.key()).left(100)));
        }
    }
    store.setSection(call.caller.orgUid, travelSection, settings);
    return HttpResponse::json(200, orgTravelAnswer(settings));
}

HttpResponse OrganisationRoutes::listTravelTimes(const RotaCall &call)
{
    OrganisationStore store(m_server.store().database());
    return HttpResponse::json(200, RotaJson{{"rows", store.travelTimes(call.caller.orgUid)}});
}

// Sets the minutes between two clients. The form of the body is checked in full before the
// database is asked about the clients.
HttpResponse OrganisationRoutes::putTravelTime(const RotaCall &call)
{
    const RotaJson body = jsonObjectBody(call.request);
    for (auto it = body.begin(); it != body.end(); ++it)
        if (it.key() != "site_a_id" && it.key() != "site_b_id" && it.key() != "travel_minutes")
            orgRefuse(QStringLiteral("Unknown field \"%1\".").arg(QString::fromStdString(it.key()).left(100)));
    // The 200 limit counts UTF-8 bytes, as the size is taken from the std::string. The id is not
    // trimmed, so it has to match the client's id exactly.
    const auto id = [&](const char *key) {
        const auto it = body.find(key);
        if (it == body.end() || !it->is_string() || it->get<std::string>().empty()
            || it->get<std::string>().size() > 200)
            orgRefuseKey(key, "a client id");
        return QString::fromStdString(it->get<std::string>());
    };
    const QString a = id("site_a_id"), b = id("site_b_id");
    // Has to come before orgWholeIn(), which may not be called for a key the body does not hold.
    if (!body.contains("travel_minutes"))
        orgRefuseKey("travel_minutes", "a whole number of minutes above 0");
    const qint64 minutes = orgWholeIn(body, "travel_minutes", 1, 1440, "a whole number of minutes from 1 to 1440");
    if (a == b)
        orgRefuse(QStringLiteral("A travel time needs two different clients."));
    OrganisationStore store(m_server.store().database());
    // Both clients are looked up under the caller's organisation, so an id that is not one of its
    // clients gets 404, without saying which of the two it was.
    if (!store.hasClient(call.caller.orgUid, a) || !store.hasClient(call.caller.orgUid, b))
        throw RotaRefusal(404, QStringLiteral("Client not found."));
    // Answers 200 whether the row was added or changed.
    return HttpResponse::json(200, store.upsertTravelTime(call.caller.orgUid, a, b, minutes));
}

HttpResponse OrganisationRoutes::deleteTravelTime(const RotaCall &call, const QString &travelTimeId)
{
    OrganisationStore store(m_server.store().database());
    // The row is looked for under the caller's organisation as well as by its id. Deleting the
    // same one a second time gives 404.
    if (!store.removeTravelTime(call.caller.orgUid, travelTimeId))
        throw RotaRefusal(404, QStringLiteral("Travel time not found."));
    return HttpResponse::empty(204);
}

// Runs the wage check over a span of days. By the time it is called, the route's `isOn` has looked
// at the switch, so it is not tested again here.
HttpResponse OrganisationRoutes::travelTimeNmwReport(const RotaCall &call)
{
    const QString from = orgTimesheetDate(call.request, "from_date");
    const QString to = orgTimesheetDate(call.request, "to_date");
    // Compares the dates as text, which is right because both have passed the fixed ten-character
    // form: "2025-03-31" sorts before "2025-04-01". Equal dates are allowed and give a report for
    // one day.
    if (to < from)
        throw RotaRefusal(400, QStringLiteral("\"to_date\" must not be before \"from_date\"."));
    OrganisationStore store(m_server.store().database());
    const RotaJson settings = store.section(call.caller.orgUid, travelSection, orgTravelDefaults());
    // Without a saved default the check is handed no value, not 0, for journeys between clients.
    const TravelTimeNmwCheck check =
        travelTimeNmwCheck(m_server.store().database(), call.caller.orgUid, from, to, defaultTravelMinutes(settings));
    RotaJson out = RotaJson::object();
    out["from_date"] = from.toStdString();
    out["to_date"] = to.toStdString();
    out["rows"] = check.rows;
    RotaJson missing = RotaJson::array();
    // The minimum wage rate depends on age, so staff without a date of birth are named beside the
    // rows. This list is asked for by organisation alone and does not depend on the dates of the
    // report.
    for (const auto &[staffId, fullName] : store.staffMissingDateOfBirth(call.caller.orgUid))
        missing.push_back(RotaJson{{"staff_id", staffId.toStdString()}, {"full_name", fullName.toStdString()}});
    out["staff_missing_date_of_birth"] = std::move(missing);
    out["rate_basis"] = stdText(check.rateBasis);
    out["disclaimer"] = orgDisclaimer();
    return HttpResponse::json(200, out);
}

// A fixed answer that reads neither the request nor the store. The status, the empty list and the
// notices keep the client's screen in its normal shape without an error.
HttpResponse OrganisationRoutes::cqcRegistration(const RotaCall &)
{
    RotaJson out = RotaJson::object();
    out["status"] = "not_configured";
    out["message"] = "This local server does not fetch the regulator's register, so no registration details are shown.";
    out["locations"] = RotaJson::array();
    out["cqc_source_notice"] = "";
    out["not_cqc_accredited_notice"] = "This tool holds no regulator status of its own.";
    return HttpResponse::json(200, out);
}

// Refuses every request with 503 before looking at its body.
HttpResponse OrganisationRoutes::cqcNarrative(const RotaCall &)
{
    // Nothing is made up: without a narrative writer the request is refused.
    throw RotaRefusal(503, QStringLiteral("No narrative writer is available on this local server, so no narrative "
                                          "was written for this report."));
}

} // namespace backend::rota
