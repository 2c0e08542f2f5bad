/*
 * Checks how the evidence register records are read from JSON: guaranteed-hours assessments and
 * offers, cancellations, offer ledger entries, the reports that wrap them and the notice summary.
 * Small builder functions each return a freshly parsed valid payload, and the tests change or
 * remove keys before handing it to fromJson, so a result can be traced to the changed key. Reads
 * that must fail go through registersExpectFailure, which also checks the key the error names. The
 * tests share no state and can run in any order.
 */
#include "app/models/compliance/evidence_register_records.h"
#include "app/models/record_error.h"
#include "tests/support/qt_printers.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace Qt::StringLiterals;
using RegisterJson = nlohmann::ordered_json;

namespace {
namespace TAVRIN_UNIT {

// Leaves out rationale, contracted_hours and suggested_weekly_hours, so it serves as the case with
// absent optionals until a test adds them. The fraction in reference_weeks makes the cut to a
// whole number visible.
RegisterJson assessment()
{
    return RegisterJson::parse(R"({"id":"a1","staff_id":"s1","period_start":"2026-01-05","period_end":"2026-03-29",
        "reference_weeks":12.9,"avg_weekly_hours":21.5,"low_hours_threshold":10,"qualifies":true,
        "assessed_at":"2026-01-05T09:30:00Z"})");
}

// The minutes arrive once as a real, 450.0, and once as an integer, 240, and both must read as
// whole minutes. The negative notice_hours has to pass through unchanged.
RegisterJson cancellation()
{
    return RegisterJson::parse(R"({"id":"c1","shift_id":"sh1","staff_id":"s1","kind":"curtailed","notice_hours":-1.5,
        "original_minutes":450.0,"revised_minutes":240,"reason":"Client in hospital","recorded_at":"2026-01-05T09:30:00Z"})");
}

RegisterJson ledgerEntry()
{
    return RegisterJson::parse(
        R"({"id":"o1","shift_id":"sh1","staff_id":"s1","outcome":"not_delivered","notice_hours":10,
        "met_threshold":false,"channel":"none","payload_hash":"ab12","recorded_at":"2026-01-05T09:30:00Z"})");
}

RegisterJson summary()
{
    return RegisterJson::parse(
        R"({"total_offers":8,"met_threshold_count":7,"breach_count":1,"notice_compliance_rate":87.5,
        "delivered_count":0,"not_delivered_count":8,"from_date":"2026-01-01","to_date":"2026-01-31"})");
}

// Passes only when read throws a RecordError whose key() equals key. A normal return reaches
// ADD_FAILURE, and an exception of another type is not caught here, so it fails the calling test.
template<typename Read>
void registersExpectFailure(const Read &read, const QString &key, const std::string &label)
{
    try {
        read();
        ADD_FAILURE() << label << ": read without failure";
    } catch (const RecordError &e) {
        EXPECT_EQ(e.key(), key) << label;
    }
}

TEST(EvidenceRegisterRecords, AssessmentReadsKindsAndOptionals)
{
    const GuaranteedHoursAssessment a = GuaranteedHoursAssessment::fromJson(assessment());
    // 12.9 is cut to 12; rounding would give 13.
    EXPECT_EQ(a.referenceWeeks, 12);
    EXPECT_EQ(a.periodStart, QDate(2026, 1, 5)); // a date stays that day in every zone
    EXPECT_EQ(a.assessedAt.timeSpec(), Qt::LocalTime);
    // The stored value is in local time, so it is converted to UTC before comparing. That keeps
    // the expected 09:30 the same whatever zone the test machine uses.
    EXPECT_EQ(a.assessedAt.toUTC(), QDateTime(QDate(2026, 1, 5), QTime(9, 30), Qt::UTC));
    EXPECT_EQ(a.rationale, QString());
    // Absent hour figures stay unset instead of becoming 0, which would read as a real figure. An
    // absent rationale, by contrast, is plain empty text.
    EXPECT_FALSE(a.contractedHours);
    EXPECT_FALSE(a.suggestedWeeklyHours);
    EXPECT_DOUBLE_EQ(a.lowHoursThreshold, 10);

    RegisterJson j = assessment();
    j["contracted_hours"] = 8;
    j["suggested_weekly_hours"] = 21.5;
    j["rationale"] = "Averaged 21.5 h";
    const GuaranteedHoursAssessment full = GuaranteedHoursAssessment::fromJson(j);
    EXPECT_EQ(full.contractedHours, 8.0);
    EXPECT_EQ(full.suggestedWeeklyHours, 21.5);
    EXPECT_EQ(full.rationale, u"Averaged 21.5 h"_s);
}

TEST(EvidenceRegisterRecords, RequiredAndMistypedKeysFail)
{
    // Each row gives a key, the bad value for it, the reader to call and a valid payload to spoil.
    // Numbers sent as text, such as "8" or "240", are not converted, and 1 does not pass for true.
    // contracted_hours may be absent, but a wrong kind still fails.
    const std::vector<std::tuple<const char *, RegisterJson, std::function<void(const RegisterJson &)>, RegisterJson>>
        cases = {
            {"qualifies", nullptr, [](const RegisterJson &j) { GuaranteedHoursAssessment::fromJson(j); }, assessment()},
            {"assessed_at", "yesterday", [](const RegisterJson &j) { GuaranteedHoursAssessment::fromJson(j); },
             assessment()},
            {"contracted_hours", "8", [](const RegisterJson &j) { GuaranteedHoursAssessment::fromJson(j); },
             assessment()},
            {"notice_hours", "10", [](const RegisterJson &j) { CancellationRegisterEntry::fromJson(j); },
             cancellation()},
            {"revised_minutes", "240", [](const RegisterJson &j) { CancellationRegisterEntry::fromJson(j); },
             cancellation()},
            {"met_threshold", 1, [](const RegisterJson &j) { OfferLedgerEntry::fromJson(j); }, ledgerEntry()},
            {"payload_hash", nullptr, [](const RegisterJson &j) { OfferLedgerEntry::fromJson(j); }, ledgerEntry()},
            {"total_offers", nullptr, [](const RegisterJson &j) { NoticeSummary::fromJson(j); }, summary()},
            {"to_date", "31/01/2026", [](const RegisterJson &j) { NoticeSummary::fromJson(j); }, summary()},
        };
    for (const auto &[key, value, read, base] : cases) {
        // Works on a copy, so the only fault in the payload is the one set on the next line and
        // the error must name that key.
        RegisterJson j = base;
        j[key] = value;
        const std::function<void(const RegisterJson &)> &reader = read; // a lambda may not capture a binding
        registersExpectFailure([&] { reader(j); }, QString::fromUtf8(key), std::string(key) + " = " + value.dump());
    }
}

TEST(EvidenceRegisterRecords, CancellationEntryCutsMinutesAndKeepsKindAsSent)
{
    RegisterJson j = cancellation();
    const CancellationRegisterEntry e = CancellationRegisterEntry::fromJson(j);
    EXPECT_EQ(e.originalMinutes, 450);
    EXPECT_EQ(e.revisedMinutes, 240);
    EXPECT_DOUBLE_EQ(e.noticeHours, -1.5);
    j["kind"] = "swapped_out";
    // Null and a removed key are the two ways a value can be missing. Both must leave the field
    // unset, as the checks on revisedMinutes and reason show.
    j["revised_minutes"] = nullptr;
    j.erase("reason");
    const CancellationRegisterEntry other = CancellationRegisterEntry::fromJson(j);
    EXPECT_EQ(other.kind, u"swapped_out"_s);
    EXPECT_FALSE(other.revisedMinutes);
    EXPECT_FALSE(other.reason);
}

TEST(EvidenceRegisterRecords, ReportsReadRowsDatesAndDisclaimer)
{
    // No rows and no disclaimer: empty and the default text.
    const RegisterJson bare = RegisterJson::parse(R"({"from_date":"2026-01-01","to_date":"2026-01-31"})");
    const CancellationRegisterReport empty = CancellationRegisterReport::fromJson(bare);
    EXPECT_TRUE(empty.rows.isEmpty());
    EXPECT_EQ(empty.disclaimer, evidenceRegisterDefaultDisclaimer());
    EXPECT_TRUE(evidenceRegisterDefaultDisclaimer().startsWith(u"This is a record-keeping and calculation tool."_s));

    // A null disclaimer counts as absent and gives the default text, while text that was sent
    // replaces the default. Both report types below must follow the same rule.
    const std::vector<std::pair<RegisterJson, QString>> disclaimers = {
        {nullptr, evidenceRegisterDefaultDisclaimer()}, {"", QString()}, {"Ours.", u"Ours."_s}};
    for (const auto &[value, expected] : disclaimers) {
        RegisterJson j = bare;
        j["disclaimer"] = value;
        EXPECT_EQ(OfferLedgerReport::fromJson(j).disclaimer, expected) << value.dump();
        EXPECT_EQ(GuaranteedHoursReport::fromJson(j).disclaimer, expected) << value.dump();
    }

    // Rows that are not an array read as empty; a row that is not an object fails the whole report.
    RegisterJson j = bare;
    j["rows"] = RegisterJson::object();
    EXPECT_TRUE(OfferLedgerReport::fromJson(j).rows.isEmpty());
    j["rows"] = RegisterJson::array({ledgerEntry(), ledgerEntry()});
    j["rows"][1]["id"] = "o2";
    const OfferLedgerReport ledger = OfferLedgerReport::fromJson(j);
    // Stops the test here if the count is wrong, because the lines below index into rows.
    ASSERT_EQ(ledger.rows.size(), 2);
    EXPECT_EQ(ledger.rows[1].id, u"o2"_s);
    EXPECT_EQ(ledger.rows[0].channel, u"none"_s);
    j["rows"].push_back(7);
    // The first two rows are still valid, so the failure comes from the number 7 alone. The error
    // names the list key, rows, and not a key inside a row.
    registersExpectFailure([&] { OfferLedgerReport::fromJson(j); }, u"rows"_s, "number row");

    // A register without its end date fails even with valid rows.
    RegisterJson noEnd = bare;
    noEnd.erase("to_date");
    noEnd["rows"] = RegisterJson::array({cancellation()});
    registersExpectFailure([&] { CancellationRegisterReport::fromJson(noEnd); }, u"to_date"_s, "no to_date");
}

TEST(EvidenceRegisterRecords, NoticeSummaryWithoutOffersHasNoRate)
{
    const NoticeSummary full = NoticeSummary::fromJson(summary());
    EXPECT_EQ(full.noticeComplianceRate, 87.5);
    EXPECT_EQ(full.notDeliveredCount, 8);
    RegisterJson j = summary();
    j["total_offers"] = 0;
    j["met_threshold_count"] = 0;
    j["breach_count"] = 0;
    // With no offers there is nothing to divide by, so the rate arrives as null. It must stay
    // unset, since 0 would read as total failure to comply.
    j["notice_compliance_rate"] = nullptr;
    const NoticeSummary none = NoticeSummary::fromJson(j);
    EXPECT_EQ(none.totalOffers, 0);
    EXPECT_FALSE(none.noticeComplianceRate);
    EXPECT_EQ(none.toDate, QDate(2026, 1, 31));
}

TEST(EvidenceRegisterRecords, GuaranteedHoursOfferKeepsUnknownEvents)
{
    const RegisterJson j = RegisterJson::parse(R"({"id":"e1","staff_id":"s1","event":"put_on_hold",
        "recorded_at":"2026-01-05T09:30:00Z","effective_on":"2026-02-01T00:00:00Z","offered_weekly_hours":20,
        "recorded_by_office_staff_id":"os1","recorded_by_name":"Ann"})");
    const GuaranteedHoursOffer o = GuaranteedHoursOffer::fromJson(j);
    // An event name outside the usual set is kept exactly as sent, so a newer server value neither
    // fails the read nor gets lost.
    EXPECT_EQ(o.event, u"put_on_hold"_s);
    EXPECT_EQ(o.offeredWeeklyHours, 20.0);
    ASSERT_TRUE(o.effectiveOn);
    EXPECT_EQ(o.effectiveOn->toUTC(), QDateTime(QDate(2026, 2, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(o.recordedByOfficeStaffId, u"os1"_s);
    EXPECT_FALSE(o.assessmentId);
    EXPECT_FALSE(o.note);
}

} // namespace TAVRIN_UNIT
} // namespace
