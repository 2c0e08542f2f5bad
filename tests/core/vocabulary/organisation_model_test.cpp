/*
 * Checks how an organisation record is read from JSON, which faults are reported and which fields
 * count when two records are compared. Each test starts from one complete answer, changes or
 * removes keys in its own copy and reads the result through fromJson. Missing optional keys lead
 * to defaults or empty values, while missing required keys and wrong types raise an error that
 * carries the key. The comparison tests read a second, altered record and hold it against the
 * unaltered one.
 */
#include "app/models/organisation/organisation_model.h"
#include "app/models/record_error.h"
#include "tests/support/qt_printers.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <QHash>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Returned by value, so a test can alter its answer without touching another's. Two keys are null
// here, default_overtime_rate_pence and worker_label_plural, and later tests rely on the first
// being empty.
nlohmann::ordered_json organisationAnswer()
{
    return nlohmann::ordered_json::parse(R"({
        "id": "org-1", "name": "Riverside Care", "org_code": "RIV", "sector": "care", "currency": "GBP",
        "holiday_unit": "hours", "leave_year_start": "2025-04-01", "min_bookable_leave_hours": 4,
        "holiday_carry_over": true, "holiday_carry_over_cap": 37.5, "default_hourly_rate_pence": 1250,
        "default_overtime_threshold_hours": 40, "default_overtime_multiplier": 1.5,
        "default_overtime_rate_pence": null, "swaps_require_admin_approval": false, "cqc_provider_id": "1-234",
        "child_entity_label": "Residents", "child_entity_label_singular": "Resident",
        "worker_label": "Carer", "worker_label_plural": null, "handover_label": "Shift report",
        "profile_pack": {"role_suggestions": ["Carer"]}, "care_regulator": "cqc"})");
}

TEST(OrganisationModel, ReadsEveryField)
{
    const OrganisationModel o = OrganisationModel::fromJson(organisationAnswer());
    EXPECT_EQ(o.id, u"org-1"_s);
    EXPECT_EQ(o.orgCode, u"RIV"_s);
    EXPECT_EQ(o.sector, u"care"_s);
    EXPECT_EQ(o.leaveYearStart, QDate(2025, 4, 1));
    // The JSON holds the integer 4; a whole number has to be accepted for a fractional field.
    EXPECT_EQ(o.minBookableLeaveHours, 4.0);
    EXPECT_TRUE(o.holidayCarryOver);
    EXPECT_EQ(o.holidayCarryOverCap, 37.5);
    EXPECT_EQ(o.defaultHourlyRatePence, 1250);
    EXPECT_EQ(o.defaultOvertimeMultiplier, 1.5);
    EXPECT_EQ(o.defaultOvertimeRatePence, std::nullopt);
    EXPECT_FALSE(o.swapsRequireAdminApproval);
    EXPECT_EQ(o.childEntityLabel, u"Residents"_s);
    EXPECT_EQ(o.childEntityLabelSingular, u"Resident"_s);
    EXPECT_EQ(o.workerLabel, u"Carer"_s);
    EXPECT_EQ(o.workerLabelPlural, std::nullopt);
    EXPECT_EQ(o.handoverLabel, u"Shift report"_s);
    // Stops the test here if there is no pack, since the next line dereferences it.
    ASSERT_TRUE(o.profilePack.has_value());
    EXPECT_TRUE(o.profilePack->value(u"role_suggestions"_s).isArray());
    EXPECT_EQ(o.careRegulator, u"cqc"_s);
}

// The client words have defaults ("Clients" and "Client"), whereas the other erased keys come back
// empty, so a caller can tell that nothing was set.
TEST(OrganisationModel, DefaultsForAbsentOptionalKeys)
{
    auto j = organisationAnswer();
    for (const char *key : {"sector", "child_entity_label", "child_entity_label_singular", "worker_label",
                            "profile_pack", "min_bookable_leave_hours", "default_hourly_rate_pence"})
        j.erase(key);
    // Puts the erased key back as an explicit null, which must give the same default as a missing
    // key.
    j["child_entity_label_singular"] = nullptr;
    const OrganisationModel o = OrganisationModel::fromJson(j);
    EXPECT_EQ(o.sector, std::nullopt);
    EXPECT_EQ(o.childEntityLabel, u"Clients"_s);
    EXPECT_EQ(o.childEntityLabelSingular, u"Client"_s);
    EXPECT_EQ(o.workerLabel, std::nullopt);
    EXPECT_FALSE(o.profilePack.has_value());
    EXPECT_EQ(o.minBookableLeaveHours, std::nullopt);
    EXPECT_EQ(o.defaultHourlyRatePence, std::nullopt);
}

// Fractions of a penny are dropped, not rounded: 950.7 gives 950 where rounding would give 951,
// and 1999.99 gives 1999 rather than 2000.
TEST(OrganisationModel, WholePenceAreCut)
{
    auto j = organisationAnswer();
    j["default_hourly_rate_pence"] = 950.7;
    j["default_overtime_rate_pence"] = 1999.99;
    const OrganisationModel o = OrganisationModel::fromJson(j);
    EXPECT_EQ(o.defaultHourlyRatePence, 950);
    EXPECT_EQ(o.defaultOvertimeRatePence, 1999);
}

// A null in this table means "remove the key", not "send null", so those rows test missing
// required keys. The other rows replace the value with one of the wrong type, which fails for
// optional keys too: sector may be absent but may not be 3.
TEST(OrganisationModel, RequiredKeysAndWrongTypesFail)
{
    const std::vector<std::pair<const char *, nlohmann::ordered_json>> cases = {
        {"id", nullptr},
        {"name", 5},
        {"org_code", nullptr},
        {"currency", nullptr},
        {"holiday_unit", true},
        {"leave_year_start", nullptr},
        {"holiday_carry_over", "yes"},
        {"swaps_require_admin_approval", nullptr},
        {"sector", 3},
        {"min_bookable_leave_hours", "4"},
        {"profile_pack", nlohmann::ordered_json::array()},
        {"child_entity_label", 1},
    };
    for (const auto &[key, value] : cases) {
        auto j = organisationAnswer();
        if (value.is_null())
            j.erase(key);
        else
            j[key] = value;
        try {
            OrganisationModel::fromJson(j);
            // Without this line a reader that throws nothing would pass unnoticed. An exception of
            // another type is not caught below and also fails the test.
            ADD_FAILURE() << key << ": read without failure";
        } catch (const RecordTypeError &e) {
            EXPECT_EQ(e.key(), QString::fromUtf8(key));
        }
    }
    // Text is the right type for a date, so "1 April" gets past the type check and fails as a
    // format error instead, which callers can catch separately.
    auto badDate = organisationAnswer();
    badDate["leave_year_start"] = "1 April";
    EXPECT_THROW(OrganisationModel::fromJson(badDate), RecordFormatError);
}

// Worker words, the handover word and the pack take no part in equality, so records that differ
// only there compare equal. The client words do take part, as the second table shows.
TEST(OrganisationModel, EqualityIgnoresWordsAndPack)
{
    const OrganisationModel base = OrganisationModel::fromJson(organisationAnswer());
    for (const auto &[key, value] : std::vector<std::pair<const char *, nlohmann::ordered_json>>{
             {"worker_label", "Support Worker"},
             {"worker_label_plural", "Support Workers"},
             {"handover_label", "Report"},
             {"profile_pack", nlohmann::ordered_json::object()}}) {
        auto j = organisationAnswer();
        j[key] = value;
        const OrganisationModel changed = OrganisationModel::fromJson(j);
        EXPECT_EQ(changed, base) << key;
        // Equal records must have equal hashes, or a QHash lookup could miss one of them. Whoever
        // adds a field to the comparison has to keep the two in step.
        EXPECT_EQ(qHash(changed), qHash(base)) << key;
    }
    for (const auto &[key, value] :
         std::vector<std::pair<const char *, nlohmann::ordered_json>>{{"name", "Other"},
                                                                      {"care_regulator", "ciw"},
                                                                      {"child_entity_label", "People"},
                                                                      {"default_overtime_rate_pence", 0},
                                                                      {"holiday_carry_over_cap", nullptr}}) {
        auto j = organisationAnswer();
        // Unlike in the failure test, a null is written into the record here: the cap changes from
        // 37.5 to empty. The overtime rate goes from empty to 0, and those two must not compare
        // equal.
        j[key] = value;
        EXPECT_NE(OrganisationModel::fromJson(j), base) << key;
    }
}

} // namespace TAVRIN_UNIT
} // namespace
