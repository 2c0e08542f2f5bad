/*
 * Checks how sponsorship JSON becomes typed records, and how a draft of changes becomes JSON
 * again. The record tests start from one complete row, change or remove a key, and pass the result
 * to fromJson, so a failure points at that key. Reading is strict about wrong JSON types and
 * missing required keys, but lenient about an optional date or a disclaimer it can't use. The two
 * reports are read from their own inline JSON, and the draft test compares exact bytes because key
 * order matters there. The tests share no mutable state and can run in any order.
 */
#include "app/models/worker_checks/sponsorship_records.h"

#include "app/models/wire_json.h"
#include "tests/core/models/record_test_support.h"

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {
namespace TAVRIN_UNIT {
using recordtest::expectFailure;

// Parsed afresh on each call, so a test can alter its copy freely. ReadsEveryField spells out
// these same values, so a change here must be made there too. The two nulls stand for dates that
// are present as keys but not set.
Json sponsorshipRow()
{
    return Json::parse(R"({
        "id": "sp1", "organisation_id": "org", "staff_id": "srv-7", "staff_name": "Ada Obi",
        "route": "health_and_care_worker", "cos_number": "C2G7X81234", "cos_assigned_on": "2025-01-10",
        "cos_salary_pence": 2960000, "cos_hours_per_week": 37.5, "cos_job_title": "Senior carer",
        "cos_soc_code": "6136", "visa_start_on": "2025-02-01", "visa_expires_on": "2028-01-31",
        "work_hours_restriction": 20, "sponsorship_started_on": "2025-02-03", "sponsorship_ended_on": null,
        "compliance_officer_approved_on": "2025-02-04", "compliance_officer_name": "Kay",
        "retain_until": null, "notes": "CoS assigned early", "disclaimer": "Held as recorded."})");
}

TEST(SponsorshipModel, ReadsEveryField)
{
    const SponsorshipModel s = SponsorshipModel::fromJson(sponsorshipRow());
    // Compares the whole struct, so a value read into the wrong member shows up. A member left out
    // of this list takes its default, so a new field needs a non-default value in the row and an
    // entry here to be covered. The row's whole number 20 must arrive as the double 20.0.
    EXPECT_EQ(s, (SponsorshipModel{
                     .id = u"sp1"_s,
                     .organisationId = u"org"_s,
                     .staffId = u"srv-7"_s,
                     .staffName = u"Ada Obi"_s,
                     .route = u"health_and_care_worker"_s,
                     .cosNumber = u"C2G7X81234"_s,
                     .cosAssignedOn = QDate(2025, 1, 10),
                     .cosSalaryPence = 2960000,
                     .cosHoursPerWeek = 37.5,
                     .cosJobTitle = u"Senior carer"_s,
                     .cosSocCode = u"6136"_s,
                     .visaStartOn = QDate(2025, 2, 1),
                     .visaExpiresOn = QDate(2028, 1, 31),
                     .workHoursRestriction = 20.0,
                     .sponsorshipStartedOn = QDate(2025, 2, 3),
                     .sponsorshipEndedOn = std::nullopt,
                     .complianceOfficerApprovedOn = QDate(2025, 2, 4),
                     .complianceOfficerName = u"Kay"_s,
                     .retainUntil = std::nullopt,
                     .notes = u"CoS assigned early"_s,
                     .disclaimer = u"Held as recorded."_s,
                 }));
    // withStaffId returns a changed copy. Mapping srv-7 to emp-7 and back must equal the original,
    // which shows that the other fields survive the copy.
    const SponsorshipModel mapped = s.withStaffId(u"emp-7"_s);
    EXPECT_EQ(mapped.staffId, u"emp-7"_s);
    EXPECT_EQ(mapped.withStaffId(u"srv-7"_s), s);
}

TEST(SponsorshipModel, ValueRules)
{
    // The inner call sets the salary and the outer one the hours. Fractional pence are cut, not
    // rounded: 2960000.9 gives 2960000, not 2960001. The whole number 40 is accepted where a
    // double is read.
    const SponsorshipModel fraction = SponsorshipModel::fromJson(recordtest::withKey(
        recordtest::withKey(sponsorshipRow(), "cos_salary_pence", 2960000.9), "cos_hours_per_week", 40));
    EXPECT_EQ(fraction.cosSalaryPence, 2960000);
    EXPECT_EQ(fraction.cosHoursPerWeek, 40.0);

    // An unreadable optional date only leaves the date empty.
    for (const Json &bad : {Json("next spring"), Json(20280131), Json(true)})
        EXPECT_EQ(
            SponsorshipModel::fromJson(recordtest::withKey(sponsorshipRow(), "visa_expires_on", bad)).visaExpiresOn,
            std::nullopt)
            << bad.dump();
    // An instant with a zone counts by its UTC date: 23:30 at two hours behind UTC is 01:30 UTC on
    // the next day, so 5 March becomes 6 March.
    EXPECT_EQ(SponsorshipModel::fromJson(
                  recordtest::withKey(sponsorshipRow(), "visa_expires_on", "2026-03-05T23:30:00-02:00"))
                  .visaExpiresOn,
              QDate(2026, 3, 6));

    // A null and an empty QString compare equal, so this accepts either.
    EXPECT_EQ(SponsorshipModel::fromJson(recordtest::withKey(sponsorshipRow(), "notes", nullptr)).notes, QString());
    // A route code without a label of its own is kept as received, not refused.
    EXPECT_EQ(SponsorshipModel::fromJson(recordtest::withKey(sponsorshipRow(), "route", "graduate")).route,
              u"graduate"_s);

    // Only the opening sentence is pinned. The cases below compare with whatever the function
    // returns, so the later wording can change without touching them.
    const QString builtIn = SponsorshipReading::defaultDisclaimer();
    EXPECT_TRUE(builtIn.startsWith(u"This is a record of what your organisation holds, not immigration advice."_s));
    // Missing, blank and non-text disclaimers all fall back to the built-in text; a number is not
    // an error here, unlike in notes. Blankness is judged without the spaces, but usable text
    // keeps them, so "  Read this." comes back with its two leading spaces.
    const struct
    {
        Json value; ///< null: absent
        QString disclaimer;
    } disclaimers[] = {
        {nullptr, builtIn},
        {"   ", builtIn},
        {42, builtIn},
        {"  Read this.", u"  Read this."_s},
    };
    for (const auto &c : disclaimers) {
        // A null in the table removes the key instead of sending a JSON null.
        const Json row = c.value.is_null() ? recordtest::withoutKey(sponsorshipRow(), "disclaimer")
                                           : recordtest::withKey(sponsorshipRow(), "disclaimer", c.value);
        EXPECT_EQ(SponsorshipModel::fromJson(row).disclaimer, c.disclaimer) << c.value.dump();
    }
}

TEST(SponsorshipModel, RefusesMissingOrIllTypedKeys)
{
    // These keys must be present. Each is removed on its own, and the error is expected to concern
    // that same key.
    for (const char *key : {"id", "organisation_id", "staff_id", "route", "cos_number", "sponsorship_started_on"})
        expectFailure([&] { SponsorshipModel::fromJson(recordtest::withoutKey(sponsorshipRow(), key)); },
                      QString::fromUtf8(key), key);
    // Nothing is converted between JSON types: "37.5" is not read as a number, false is not read
    // as 0, and the number 20250203 is not read as a date.
    const struct
    {
        const char *key;
        Json value;
    } cases[] = {{"staff_name", 1},
                 {"cos_salary_pence", "2960000"},
                 {"cos_hours_per_week", "37.5"},
                 {"work_hours_restriction", false},
                 {"notes", 5},
                 {"compliance_officer_name", Json::array()},
                 {"sponsorship_started_on", 20250203}};
    for (const auto &c : cases)
        expectFailure([&] { SponsorshipModel::fromJson(recordtest::withKey(sponsorshipRow(), c.key, c.value)); },
                      QString::fromUtf8(c.key), c.key);
    // Text is the right type for a date, so "soon" is a format error. The same kind of text in
    // visa_expires_on merely leaves that date empty, because the start date is required.
    expectFailure<RecordFormatError>(
        [&] { SponsorshipModel::fromJson(recordtest::withKey(sponsorshipRow(), "sponsorship_started_on", "soon")); },
        u"sponsorship_started_on"_s, "unreadable start");
}

TEST(SponsorshipModel, HasEndedOnlyAfterItsEndDay)
{
    // With no end date the sponsorship has not ended. The end day itself still counts as
    // sponsored: an end on 4 March has passed on 5 March, an end on 5 March has not.
    SponsorshipModel s = SponsorshipModel::fromJson(sponsorshipRow());
    EXPECT_FALSE(s.hasEndedOn(QDate(2026, 3, 5)));
    s.sponsorshipEndedOn = QDate(2026, 3, 4);
    EXPECT_TRUE(s.hasEndedOn(QDate(2026, 3, 5)));
    s.sponsorshipEndedOn = QDate(2026, 3, 5);
    EXPECT_FALSE(s.hasEndedOn(QDate(2026, 3, 5)));
}

TEST(SponsorshipReading, FormatDayAndRouteLabels)
{
    // The day has no leading zero and the month is a three-letter English name.
    EXPECT_EQ(SponsorshipReading::formatDay(QDate(2026, 1, 1)), u"1 Jan 2026"_s);
    EXPECT_EQ(SponsorshipReading::formatDay(QDate(2026, 3, 5)), u"5 Mar 2026"_s);
    EXPECT_EQ(SponsorshipReading::formatDay(QDate(2025, 11, 12)), u"12 Nov 2025"_s);
    EXPECT_EQ(sponsorshipRouteLabel(u"gbm_senior_specialist"_s),
              u"Global Business Mobility — Senior or Specialist Worker"_s);
    EXPECT_EQ(sponsorshipRouteLabel(u"other"_s), u"Other route"_s);
    // An unknown code is its own label, so a new route still shows something.
    EXPECT_EQ(sponsorshipRouteLabel(u"graduate"_s), u"graduate"_s);
}

TEST(SalaryEvidenceReport, ReadsPeriodsAndKeepsNoneApartFromEmpty)
{
    const SalaryEvidenceReport r = SalaryEvidenceReport::fromJson(Json::parse(R"({
        "sponsorship_id": "sp1", "cos_salary_pence": 2960000, "cos_hours_per_week": 37.5,
        "periods": [{"pay_record_id": "p1", "period_start": "2026-01-01", "period_end": "2026-01-31",
                     "annualised_pence": 2800000.6, "below_cos_salary": true, "gross_pay_pence": 233333,
                     "payable_minutes": null, "variance_pence": -13333}],
        "periods_below_cos_salary": 1, "reconcilable": true})"));
    // Stops the test here if the list is absent, since the lines below dereference the optional.
    // The size check guards at(0) in the same way.
    ASSERT_TRUE(r.periods);
    ASSERT_EQ(r.periods->size(), 1);
    // The annualised pay is cut to whole pence as well: 2800000.6 gives 2800000.
    EXPECT_EQ(r.periods->at(0),
              (SalaryPeriodModel{u"p1"_s, QDate(2026, 1, 1), QDate(2026, 1, 31), 2800000, true, false}));
    EXPECT_EQ(r.periodsBelowCosSalary, 1);
    EXPECT_TRUE(r.reconcilable);

    // The sponsorship id alone is enough for a report. A missing periods key leaves the optional
    // empty, and reconcilable falls back to false.
    const SalaryEvidenceReport none = SalaryEvidenceReport::fromJson(Json::parse(R"({"sponsorship_id": "sp1"})"));
    EXPECT_EQ(none.periods, std::nullopt);
    EXPECT_FALSE(none.reconcilable);
    const SalaryEvidenceReport empty =
        SalaryEvidenceReport::fromJson(Json::parse(R"({"sponsorship_id": "sp1", "periods": []})"));
    // An empty optional does not equal an empty list, so this passes only when the list was
    // received with no rows.
    EXPECT_EQ(empty.periods, QList<SalaryPeriodModel>());

    // An error inside a row is expected under the row's own key, such as period_end, not under
    // periods. One bad row fails the whole report.
    const struct
    {
        const char *label;
        const char *text;
        QString key;
    } failures[] = {
        {"periods not a list", R"({"sponsorship_id": "sp1", "periods": {}})", u"periods"_s},
        {"no sponsorship id", R"({"periods": []})", u"sponsorship_id"_s},
        {"text hours", R"({"sponsorship_id": "sp1", "cos_hours_per_week": "37.5"})", u"cos_hours_per_week"_s},
        {"row without end", R"({"sponsorship_id": "sp1", "periods": [{"pay_record_id": "p",
                                "period_start": "2026-01-01"}]})",
         u"period_end"_s},
        {"row with text minutes", R"({"sponsorship_id": "sp1", "periods": [{"pay_record_id": "p",
            "period_start": "2026-01-01", "period_end": "2026-01-31", "payable_minutes": "60"}]})",
         u"payable_minutes"_s},
    };
    for (const auto &c : failures)
        expectFailure([&] { SalaryEvidenceReport::fromJson(Json::parse(c.text)); }, c.key, c.label);
}

TEST(AppendixDReport, ReadsItemsAndCounts)
{
    const AppendixDReport r = AppendixDReport::fromJson(Json::parse(R"({
        "sponsorship_id": "sp1", "staff_id": "srv-7", "as_of": "2026-03-01", "missing": 1, "unknown": 2,
        "items": [{"section": "1a", "label": "Passport copy", "status": "missing", "source": "documents",
                   "detail": null}]})"));
    EXPECT_EQ(r.asOf, QDate(2026, 3, 1));
    // The JSON has no satisfied key, so that count falls back to 0.
    EXPECT_EQ(r.satisfied, 0);
    EXPECT_EQ(r.missing, 1);
    EXPECT_EQ(r.unknown, 2);
    EXPECT_EQ(r.items,
              (QList<AppendixDItemModel>{{u"1a"_s, u"Passport copy"_s, u"missing"_s, u"documents"_s, std::nullopt}}));

    // The last case has text where an item object belongs, so there is no field to name and the
    // expected key is empty.
    const struct
    {
        const char *text;
        QString key;
    } failures[] = {
        {R"({"sponsorship_id": "sp1", "staff_id": "s"})", u"as_of"_s},
        {R"({"sponsorship_id": "sp1", "as_of": "2026-03-01"})", u"staff_id"_s},
        {R"({"sponsorship_id": "sp1", "staff_id": "s", "as_of": "2026-03-01", "items": [{"section": "1a",
                 "label": "x", "status": "missing"}]})",
         u"source"_s},
        {R"({"sponsorship_id": "sp1", "staff_id": "s", "as_of": "2026-03-01", "items": ["1a"]})", QString()},
    };
    for (const auto &c : failures)
        expectFailure([&] { AppendixDReport::fromJson(Json::parse(c.text)); }, c.key, c.text);
}

TEST(SponsorshipDraft, KeepsFirstStoredOrderAndWritesDatesAndNulls)
{
    SponsorshipDraft d;
    EXPECT_EQ(d.toJson(), Json::object());
    EXPECT_EQ(d.set(u"route"_s, u"skilled_worker"_s), SponsorshipDraft::Value(u"skilled_worker"_s));
    d.set(u"cos_number"_s, u"C1"_s);
    d.setDate(u"sponsorship_started_on"_s, QDate(2026, 1, 7));
    d.setDate(u"visa_expires_on"_s, std::nullopt);
    // The explicit qint64 keeps the salary a whole number in the output, while the double 40.0 is
    // written with its decimal.
    d.set(u"cos_salary_pence"_s, qint64(2960000));
    d.set(u"cos_hours_per_week"_s, 40.0);
    d.set(u"route"_s, u"health_and_care_worker"_s); // replaced in place
    // Setting route a second time changes its value but not its place, so it still comes first.
    EXPECT_EQ(wire::serialize(d.toJson()),
              QByteArray(R"({"route":"health_and_care_worker","cos_number":"C1","sponsorship_started_on":"2026-01-07",)"
                         R"("visa_expires_on":null,"cos_salary_pence":2960000,"cos_hours_per_week":40.0})"));
    // A key set to null and a key that was not set must stay distinguishable: the first holds an
    // empty Value and is contained, the second gives nullopt.
    EXPECT_EQ(d.value(u"visa_expires_on"_s), SponsorshipDraft::Value());
    EXPECT_TRUE(d.contains(u"visa_expires_on"_s));
    EXPECT_EQ(d.value(u"notes"_s), std::nullopt);
}

} // namespace TAVRIN_UNIT
} // namespace
