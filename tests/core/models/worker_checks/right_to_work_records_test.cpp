/*
 * Checks how right-to-work records are read from JSON and what they pass on. Each group starts
 * from a complete valid object and changes one key at a time, so a failure points to that key. A
 * missing required key or a value of the wrong type is one kind of failure, and a date text that
 * cannot be read is another. Dates with a zone count by their UTC date, so results don't depend on
 * the machine's zone. Overrides are also turned into the form that decides whether a day is
 * covered, and the gap summary and staff list are read as wholes.
 */
#include "app/models/worker_checks/right_to_work_records.h"

#include "tests/core/models/record_test_support.h"

#include <QTimeZone>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {
namespace TAVRIN_UNIT {
using recordtest::expectFailure;

// The valid base that the tests below alter by one key. Optional keys are present as null, so a
// test can tell a null value from a removed key.
Json rtwFullCheck()
{
    return Json::parse(R"({
        "id": "c1", "staff_id": "emp-1", "organisation_id": "org-1", "check_type": "online_share_code",
        "share_code": "W2X 4YZ 7AB", "share_code_generated_on": "2024-02-28", "checked_on": "2024-03-05",
        "document_type": null, "permission_type": "time_limited", "permission_expires_on": "2026-05-10",
        "follow_up_due_on": "2026-04-10", "idsp_name": null, "idsp_reference": null, "outcome": "pass",
        "statutory_excuse_established": true, "supersedes_id": "c0", "withdrawn_at": null,
        "withdrawn_reason": null, "checked_by_office_staff_id": "os-1", "document_id": null,
        "migrated_from_compliance_record_id": null, "notes": "seen", "retain_until": "2030-01-01",
        "created_at": "2024-03-05T10:00:00Z", "share_code_expires_on": "2024-05-28"})");
}

TEST(RightToWorkCheckModel, ReadsEveryField)
{
    const RightToWorkCheckModel c = RightToWorkCheckModel::fromJson(rtwFullCheck());
    // Compares the whole record at once, so a field read from the wrong key shows up. Nulls in the
    // text must come out as empty optionals. The text also carries keys such as notes and
    // retain_until that are not listed here but are still checked when read.
    EXPECT_EQ(c, (RightToWorkCheckModel{
                     .id = u"c1"_s,
                     .staffId = u"emp-1"_s,
                     .checkType = u"online_share_code"_s,
                     .shareCode = u"W2X 4YZ 7AB"_s,
                     .shareCodeGeneratedOn = QDate(2024, 2, 28),
                     .checkedOn = QDate(2024, 3, 5),
                     .documentType = std::nullopt,
                     .permissionType = u"time_limited"_s,
                     .permissionExpiresOn = QDate(2026, 5, 10),
                     .followUpDueOn = QDate(2026, 4, 10),
                     .idspName = std::nullopt,
                     .idspReference = std::nullopt,
                     .outcome = u"pass"_s,
                     .statutoryExcuseEstablished = true,
                     .supersedesId = u"c0"_s,
                     .withdrawnAt = std::nullopt,
                     .withdrawnReason = std::nullopt,
                 }));
    EXPECT_FALSE(c.isWithdrawn());

    // This flag may be left out and then reads as false, so an excuse is never assumed. A value of
    // the wrong type still fails, as a later test shows.
    const RightToWorkCheckModel bare =
        RightToWorkCheckModel::fromJson(recordtest::withoutKey(rtwFullCheck(), "statutory_excuse_established"));
    EXPECT_FALSE(bare.statutoryExcuseEstablished);
}

// A zoned time is moved to UTC before its date is taken: 00:30 at +01:00 on 6 March is 23:30 UTC
// on 5 March, and 23:30 at -02:00 on 5 March is 01:30 UTC on 6 March. Taking the written date
// would be a day off in both.
TEST(RightToWorkCheckModel, DatesCountByTheirCalendarDayAndUtcDateWhenZoned)
{
    const struct
    {
        const char *text;
        QDate date;
    } cases[] = {
        {"2024-03-05", QDate(2024, 3, 5)},
        {"2024-03-05T23:30:00Z", QDate(2024, 3, 5)},
        {"2024-03-06T00:30:00+01:00", QDate(2024, 3, 5)},
        {"2026-03-05T23:30:00-02:00", QDate(2026, 3, 6)},
        {"2024-03-05T23:59:00", QDate(2024, 3, 5)}, // no zone: its own date, whatever the machine's zone
    };
    for (const auto &c : cases) {
        const RightToWorkCheckModel check =
            RightToWorkCheckModel::fromJson(recordtest::withKey(rtwFullCheck(), "checked_on", c.text));
        EXPECT_EQ(check.checkedOn, c.date) << c.text;
    }
}

// Unlike the plain dates, this keeps its time of day and is turned into local time for use. Its
// presence alone makes the check withdrawn.
TEST(RightToWorkCheckModel, WithdrawnAtIsLocalTime)
{
    const RightToWorkCheckModel c =
        RightToWorkCheckModel::fromJson(recordtest::withKey(rtwFullCheck(), "withdrawn_at", "2024-06-01T12:00:00Z"));
    ASSERT_TRUE(c.withdrawnAt);
    EXPECT_TRUE(c.isWithdrawn());
    EXPECT_EQ(c.withdrawnAt->timeSpec(), Qt::LocalTime);
    // Compared in UTC so that the expected value holds in every machine zone.
    EXPECT_EQ(c.withdrawnAt->toUTC(), QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC));
}

// Three ways to fail: a key missing or of the wrong type, a date text that cannot be read, and a
// top level that is not an object. Keys outside the compared record, such as organisation_id and
// notes, are held to the same rules.
TEST(RightToWorkCheckModel, RefusesMissingOrIllTypedKeys)
{
    const struct
    {
        const char *key;
        Json value; ///< null: the key is removed
    } typeCases[] = {
        {"id", nullptr},
        {"staff_id", nullptr},
        {"check_type", nullptr},
        {"checked_on", nullptr},
        {"permission_type", nullptr},
        {"outcome", nullptr},
        {"organisation_id", nullptr},
        {"id", 7},
        {"share_code", 12},
        {"checked_on", 20240305},
        {"statutory_excuse_established", "yes"},
        {"notes", false},
        {"document_id", Json::array()},
        {"supersedes_id", 1},
    };
    for (const auto &c : typeCases) {
        // A null in the table stands for removal, so this loop cannot test a key that is present
        // with a null value; that needs the separate check below.
        const Json input = c.value.is_null() ? recordtest::withoutKey(rtwFullCheck(), c.key)
                                             : recordtest::withKey(rtwFullCheck(), c.key, c.value);
        expectFailure([&] { RightToWorkCheckModel::fromJson(input); }, QString::fromUtf8(c.key), c.key);
    }
    // A required date that is null fails as missing.
    expectFailure([&] { RightToWorkCheckModel::fromJson(recordtest::withKey(rtwFullCheck(), "checked_on", nullptr)); },
                  u"checked_on"_s, "checked_on null");

    // These are texts, so the type is right and the failure is one of format. Optional dates are
    // included: they may be null, but a text that is given has to be a date.
    for (const char *key :
         {"checked_on", "permission_expires_on", "retain_until", "share_code_expires_on", "withdrawn_at", "created_at"})
        expectFailure<RecordFormatError>(
            [&] { RightToWorkCheckModel::fromJson(recordtest::withKey(rtwFullCheck(), key, "5 March 2024")); },
            QString::fromUtf8(key), key);
    EXPECT_THROW(RightToWorkCheckModel::fromJson(Json::array()), RecordTypeError);
}

// A valid override that is not revoked, with a window of two local midnights and no zone. The
// tests change single keys of it.
Json rtwOverride()
{
    return Json::parse(R"({"id": "o1", "staff_id": "emp-1", "reason": "ECS positive verification",
        "created_by_name": "Ann", "effective_from": "2026-05-03T00:00:00", "effective_to": "2026-05-05T00:00:00",
        "revoked_at": null, "revoked_reason": null, "active": true, "created_at": "2026-05-02T09:00:00Z"})");
}

TEST(RightToWorkOverrideRecord, ReadsAndGivesTheEngineOverride)
{
    const RightToWorkOverrideRecord o = RightToWorkOverrideRecord::fromJson(rtwOverride());
    EXPECT_EQ(o.id, u"o1"_s);
    EXPECT_EQ(o.staffId, u"emp-1"_s);
    EXPECT_EQ(o.createdByName, u"Ann"_s);
    EXPECT_TRUE(o.active);
    EXPECT_FALSE(o.isRevoked());
    // The engine form carries just the reason and the two ends of the window.
    EXPECT_EQ(o.toEngineOverride(),
              (RightToWorkOverride{u"ECS positive verification"_s, QDateTime(QDate(2026, 5, 3), QTime(0, 0)),
                                   QDateTime(QDate(2026, 5, 5), QTime(0, 0))}));

    // Only id, staff_id and the start are needed. Missing texts become empty, active becomes
    // false, and a missing end leaves the window open.
    const RightToWorkOverrideRecord minimal = RightToWorkOverrideRecord::fromJson(
        Json::parse(R"({"id": "o2", "staff_id": "e", "effective_from": "2026-05-03"})"));
    EXPECT_EQ(minimal.reason, QString());
    EXPECT_EQ(minimal.createdByName, QString());
    EXPECT_FALSE(minimal.active);
    EXPECT_FALSE(minimal.effectiveTo);
    // 4 May lies inside the open window that starts on 3 May, so it is the empty reason alone that
    // stops the override from applying.
    EXPECT_FALSE(minimal.toEngineOverride().appliesOn(QDate(2026, 5, 4))); // no reason lifts nothing

    const RightToWorkOverrideRecord revoked =
        RightToWorkOverrideRecord::fromJson(recordtest::withKey(rtwOverride(), "revoked_at", "2026-05-04T08:00:00Z"));
    EXPECT_TRUE(revoked.isRevoked());
    EXPECT_EQ(revoked.reason, u"ECS positive verification"_s);
    // This is how a revocation reaches the engine: the record keeps its reason for display, but
    // the engine form gets an empty one and is therefore not valid. Passing the record's own
    // reason along would bring a revoked override back to life.
    EXPECT_EQ(revoked.toEngineOverride().reason, QString());
    EXPECT_FALSE(revoked.toEngineOverride().isValid());
}

// The start, 00:30 at +01:00 on 6 March, is 23:30 UTC on 5 March. Both ends are included, so 5 and
// 11 March are covered while 4 and 12 March are not.
TEST(RightToWorkOverrideRecord, ZonedWindowEndsCountByTheirUtcDate)
{
    // 23:30 at -02:00 is 01:30 UTC the next day: the window runs to 11 March in every machine zone.
    const RightToWorkOverrideRecord o = RightToWorkOverrideRecord::fromJson(
        recordtest::withKey(recordtest::withKey(rtwOverride(), "effective_from", "2026-03-06T00:30:00+01:00"),
                            "effective_to", "2026-03-10T23:30:00-02:00"));
    const RightToWorkOverride engine = o.toEngineOverride();
    EXPECT_FALSE(engine.appliesOn(QDate(2026, 3, 4)));
    EXPECT_TRUE(engine.appliesOn(QDate(2026, 3, 5)));
    EXPECT_TRUE(engine.appliesOn(QDate(2026, 3, 11)));
    EXPECT_FALSE(engine.appliesOn(QDate(2026, 3, 12)));
}

// The first loop covers the keys that must be there. The table covers wrong types, where optional
// keys are no exception: they may be absent, but the text "true" is not accepted for active. Last,
// a text that is no date fails by its format.
TEST(RightToWorkOverrideRecord, RefusesMissingOrIllTypedKeys)
{
    for (const char *key : {"id", "staff_id", "effective_from"})
        expectFailure([&] { RightToWorkOverrideRecord::fromJson(recordtest::withoutKey(rtwOverride(), key)); },
                      QString::fromUtf8(key), key);
    const struct
    {
        const char *key;
        Json value;
    } cases[] = {{"reason", 3},         {"created_by_name", true}, {"active", "true"},
                 {"revoked_reason", 1}, {"created_at", 5},         {"effective_to", Json::object()}};
    for (const auto &c : cases)
        expectFailure([&] { RightToWorkOverrideRecord::fromJson(recordtest::withKey(rtwOverride(), c.key, c.value)); },
                      QString::fromUtf8(c.key), c.key);
    expectFailure<RecordFormatError>(
        [&] { RightToWorkOverrideRecord::fromJson(recordtest::withKey(rtwOverride(), "effective_to", "soon")); },
        u"effective_to"_s, "effective_to");
}

// Counts may arrive as floating point and are cut to whole numbers: 12.0 gives 12 and 2.9 gives 2.
TEST(RightToWorkGapsSummary, ReadsCountsReasonsAndRows)
{
    const RightToWorkGapsSummary s = RightToWorkGapsSummary::fromJson(Json::parse(R"({
        "as_of": "2026-10-02", "workers_in_scope": 12.0, "gaps": 3, "overridden": 1,
        "by_reason": {"never_checked": 2.9, "late_check": 1},
        "detail": [{"staff_id": "s9", "organisation_id": "org", "full_name": "Bo", "employment_type": "agency",
                    "reason": "late_check", "latest_check_id": "c4", "permission_expires_on": "2027-01-31",
                    "follow_up_due_on": null}]})"));
    EXPECT_EQ(s.asOf, QDate(2026, 10, 2));
    EXPECT_EQ(s.workersInScope, 12);
    EXPECT_EQ(s.gaps, 3);
    EXPECT_EQ(s.overridden, 1);
    EXPECT_EQ(s.byReason, (QMap<QString, qint64>{{u"never_checked"_s, 2}, {u"late_check"_s, 1}}));
    // Stops the test before detail[0] is read from a list that may be empty.
    ASSERT_EQ(s.detail.size(), 1);
    EXPECT_EQ(s.detail[0], (RightToWorkGap{u"s9"_s, u"org"_s, u"Bo"_s, u"agency"_s, u"late_check"_s, u"c4"_s,
                                           QDate(2027, 1, 31), std::nullopt}));

    // Only the date and the two main counts are required; the rest default to zero or empty.
    const RightToWorkGapsSummary bare =
        RightToWorkGapsSummary::fromJson(Json::parse(R"({"as_of": "2026-10-02", "workers_in_scope": 0, "gaps": 0})"));
    EXPECT_EQ(bare.overridden, 0);
    EXPECT_TRUE(bare.byReason.isEmpty());
    EXPECT_TRUE(bare.detail.isEmpty());
}

// One bad count or row fails the whole summary, so no partial figures are shown as complete. The
// failure names the innermost key: a text count inside by_reason is reported as never_checked, and
// a row without a name as full_name.
TEST(RightToWorkGapsSummary, FailsWholeOnABadValueOrRow)
{
    const struct
    {
        const char *label;
        const char *text;
        QString key;
    } cases[] = {
        {"no as_of", R"({"workers_in_scope": 1, "gaps": 0})", u"as_of"_s},
        {"no gaps", R"({"as_of": "2026-10-02", "workers_in_scope": 1})", u"gaps"_s},
        {"text count", R"({"as_of": "2026-10-02", "workers_in_scope": "1", "gaps": 0})", u"workers_in_scope"_s},
        {"text reason count", R"({"as_of": "2026-10-02", "workers_in_scope": 1, "gaps": 0,
                                  "by_reason": {"never_checked": "2"}})",
         u"never_checked"_s},
        {"by_reason list", R"({"as_of": "2026-10-02", "workers_in_scope": 1, "gaps": 0, "by_reason": []})",
         u"by_reason"_s},
        {"row without name", R"({"as_of": "2026-10-02", "workers_in_scope": 1, "gaps": 1, "detail": [
            {"staff_id": "s", "organisation_id": "o", "employment_type": "bank", "reason": "never_checked"}]})",
         u"full_name"_s},
    };
    for (const auto &c : cases)
        expectFailure([&] { RightToWorkGapsSummary::fromJson(Json::parse(c.text)); }, c.key, c.label);
}

// Only the start date is lenient: "next week" and the number 20261001 both read as no date, and
// the worker stays in the result. A missing or non-text id, a contract basis of the wrong type, a
// row that is no object or a top level that is no list fails the entire read.
TEST(RightToWorkScopeFacts, StartDateIsReadLenientlyAndTheListKeysByEmployeeId)
{
    const Json staff = Json::parse(R"([
        {"id": "srv-1", "rtw_contract_basis": "workers_contract", "employment_type": "bank",
         "start_date": "2026-10-01T09:00:00Z"},
        {"id": "srv-2", "start_date": "next week"},
        {"id": "srv-3", "employment_type": null, "start_date": 20261001},
        {"id": "srv-4", "start_date": "2025-01-06"}])");
    // The function given turns a server id into the id the result is keyed by, so srv-1 is found
    // under emp-1 and the others under their own ids.
    const auto facts = RightToWorkScopeFacts::fromStaffList(staff, [](const QString &serverId) {
        return serverId == u"srv-1"_s ? u"emp-1"_s : serverId; // an unknown id stays the server's
    });
    ASSERT_EQ(facts.size(), 4);
    EXPECT_EQ(facts.value(u"emp-1"_s), (RightToWorkScopeFacts{u"workers_contract"_s, u"bank"_s,
                                                              QDateTime(QDate(2026, 10, 1), QTime(9, 0), Qt::UTC)}));
    // Nothing usable was given for this worker, yet the entry exists and equals the default facts.
    // The size check above is what proves it is there, as value() also gives a default for a
    // missing key.
    EXPECT_EQ(facts.value(u"srv-2"_s), RightToWorkScopeFacts{});
    EXPECT_EQ(facts.value(u"srv-3"_s), RightToWorkScopeFacts{});
    // A date without a time is local midnight, whereas the zoned start above keeps its UTC
    // instant.
    EXPECT_EQ(facts.value(u"srv-4"_s).startDate, QDateTime(QDate(2025, 1, 6), QTime(0, 0)));

    for (const char *bad : {R"([{"id": 7}])", R"([{"name": "x"}])", R"([3])", R"({"id": "srv-1"})",
                            R"([{"id": "s", "rtw_contract_basis": 4}])"})
        EXPECT_THROW(RightToWorkScopeFacts::fromStaffList(Json::parse(bad), nullptr), RecordTypeError) << bad;
}

// No value and an empty value share one label. An unknown type has its underscores turned into
// spaces but gets no capital: "term_time" becomes "term time".
TEST(RightToWorkLabels, EmploymentTypesAndGapReasons)
{
    const struct
    {
        std::optional<QString> key;
        QString label;
    } types[] = {
        {std::nullopt, u"Not recorded"_s},        {u""_s, u"Not recorded"_s},         {u"permanent"_s, u"Permanent"_s},
        {u"fixed_term"_s, u"Fixed-term"_s},       {u"zero_hours"_s, u"Zero-hours"_s}, {u"low_hours"_s, u"Low-hours"_s},
        {u"self_employed"_s, u"Self-employed"_s}, {u"term_time"_s, u"term time"_s},
    };
    for (const auto &c : types)
        EXPECT_EQ(employmentTypeLabel(c.key), c.label) << c.key.value_or(u"(none)"_s).toStdString();
    // The order is part of the check, not just the set of keys.
    EXPECT_EQ(employmentTypeKeys(),
              (QStringList{u"permanent"_s, u"fixed_term"_s, u"zero_hours"_s, u"low_hours"_s, u"agency"_s, u"bank"_s,
                           u"casual"_s, u"contractor"_s, u"self_employed"_s}));
    EXPECT_EQ(rightToWorkGapReasonLabel(u"late_check"_s),
              u"Late check — recorded after this person started, so it does not cover the period before it"_s);
}

} // namespace TAVRIN_UNIT
} // namespace
