// The Fair Work Agency pack: sections that are not lists read as empty, one malformed row fails the whole
// pack, the disclaimer and notes, and the sum of weeks of leave without a holiday pay calculation.
#include "app/models/leave/fair_work_agency_pack.h"
#include "app/models/record_error.h"
#include "tests/support/qt_printers.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Json = nlohmann::ordered_json;

// A null argument leaves the key out altogether instead of writing a JSON null, so the sum can be
// tested with a row that has no such figure.
Json fwaLeaveRow(Json unevidenced)
{
    Json row = {{"id", "a1"},
                {"staff_id", "s1"},
                {"leave_year_start", "2025-04-01"},
                {"leave_year_end", "2026-03-31"},
                {"worker_leave_type", "regular"},
                {"accrual_method", "fixed"},
                {"pay_method", "normal_pay"}};
    if (!unevidenced.is_null())
        row["unevidenced_weeks"] = unevidenced;
    return row;
}

// Holds the odd shapes next to normal ones: an end date with a time, a null list, an object in
// place of a list, and no disclaimer key at all.
Json fwaPack()
{
    return Json{{"organisation_id", "org"},
                {"from_date", "2026-01-01"},
                {"to_date", "2026-03-31T23:00:00Z"},
                {"annual_leave_records", Json::array({fwaLeaveRow(2), fwaLeaveRow(nullptr), fwaLeaveRow(3)})},
                {"right_to_work_checks", Json::array({Json{{"staff_id", "s1"},
                                                           {"checked_on", "2025-02-01"},
                                                           {"check_type", "online"},
                                                           {"permission_type", "settled"}}})},
                {"working_time_opt_outs", Json::array({Json{{"staff_id", "s1"}, {"opted_out", true}}})},
                {"offer_ledger", nullptr},
                {"cancellation_register", Json::object()},
                {"coverage_notes", Json::array({"No timesheets are kept."})}};
}

TEST(FairWorkAgencyPack, ReadsEverySectionAndSumsTheUnevidencedWeeks)
{
    const FairWorkAgencyPack pack = FairWorkAgencyPack::fromJson(fwaPack());
    // The day is taken as written. 23:00 UTC on 31 March 2026 is already 1 April in UK summer
    // time, so a conversion to local time could push the pack's end past the period.
    EXPECT_EQ(pack.toDate, QDate(2026, 3, 31));
    EXPECT_EQ(pack.annualLeaveRecords.size(), 3);
    // The rows give 2, nothing and 3; the missing figure adds zero, so the sum is 5.
    EXPECT_EQ(pack.unevidencedWeeks(), 5);
    ASSERT_EQ(pack.rightToWorkChecks.size(), 1);
    // The flag is absent from the check, and absence must read as not established instead of
    // failing or being taken as a yes.
    EXPECT_FALSE(pack.rightToWorkChecks[0].statutoryExcuseEstablished);
    ASSERT_EQ(pack.workingTimeOptOuts.size(), 1);
    EXPECT_TRUE(pack.workingTimeOptOuts[0].optedOut);
    EXPECT_FALSE(pack.workingTimeOptOuts[0].optOutDate);
    EXPECT_TRUE(pack.offerLedger.isEmpty()) << "null reads as empty";
    EXPECT_TRUE(pack.cancellationRegister.isEmpty()) << "an object reads as empty";
    EXPECT_EQ(pack.coverageNotes, QStringList{QStringLiteral("No timesheets are kept.")});
    EXPECT_EQ(pack.disclaimer, QString());

    // Each change is applied to a pack that is otherwise valid, so the error can come from that
    // one fault alone.
    struct Case
    {
        const char *what;
        std::function<void(Json &)> change;
    };
    // Most of these spoil a section that also holds good rows, which shows that a bad row is not
    // dropped quietly. Even an optional figure such as the hours taken fails the pack when present
    // with the wrong kind.
    const std::vector<Case> failing = {
        {"a check without its date", [](Json &j) { j["right_to_work_checks"][0].erase("checked_on"); }},
        {"a row that is no object", [](Json &j) { j["annual_leave_records"].push_back(7); }},
        {"a note that is no text", [](Json &j) { j["coverage_notes"].push_back(1); }},
        {"hours that are no number", [](Json &j) { j["annual_leave_records"][0]["taken_hours"] = "some"; }},
        {"no organisation", [](Json &j) { j.erase("organisation_id"); }},
    };
    for (const Case &c : failing) {
        Json j = fwaPack();
        c.change(j);
        EXPECT_THROW(FairWorkAgencyPack::fromJson(j), RecordError) << c.what;
    }
    // The organisation and the two dates are enough to read a pack. The sections may be missing
    // entirely, and a null disclaimer reads the same as an absent one.
    Json bare = {
        {"organisation_id", "org"}, {"from_date", "2026-01-01"}, {"to_date", "2026-01-31"}, {"disclaimer", nullptr}};
    const FairWorkAgencyPack empty = FairWorkAgencyPack::fromJson(bare);
    EXPECT_EQ(empty.unevidencedWeeks(), 0);
    EXPECT_EQ(empty.disclaimer, QString());
}

} // namespace
