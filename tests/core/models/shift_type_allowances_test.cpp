/*
 * Checks how shift type allowances and behaviour rows are read from JSON, and how an allowance
 * picks its next scheduled change. Most reads start from a small object holding little more than
 * shift_type, to which a test adds the value it is about. Dates matter only relative to
 * kAllowanceNow, which is passed to scheduledChange, so results do not depend on the day the tests
 * run.
 */
#include "app/models/record_error.h"
#include "app/models/shift_type_models.h"
#include "tests/support/qt_printers.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using AllowanceJson = nlohmann::ordered_json;

namespace {
namespace TAVRIN_UNIT {

// Noon rather than midnight, so that instants on the same day can lie on either side of it.
const QDateTime kAllowanceNow(QDate(2026, 6, 15), QTime(12, 0), Qt::UTC);

// Builds one history entry in the shape the server sends. The date goes in without a time, for
// example "2026-07-15" for a month after kAllowanceNow.
AllowanceJson allowanceHistoryRow(const QDate &date, qint64 pence, bool current)
{
    return AllowanceJson{{"effective_from", date.toString(Qt::ISODate).toStdString()},
                         {"allowance_pence", pence},
                         {"is_current", current}};
}

TEST(ShiftTypeAllowance, DefaultsAndNotConfigured)
{
    // With only shift_type given, the label falls back to the shift type's own text instead of
    // staying empty.
    const ShiftTypeAllowance a = ShiftTypeAllowance::fromJson(AllowanceJson::parse(R"({"shift_type":"sleep_in"})"));
    EXPECT_EQ(a.label, u"sleep_in"_s);
    EXPECT_TRUE(a.description.isEmpty());
    EXPECT_EQ(a.allowancePence, std::nullopt); // not configured, which is not 0
    EXPECT_FALSE(a.allowanceExpected);
    EXPECT_TRUE(a.history.isEmpty());

    const ShiftTypeAllowance zero = ShiftTypeAllowance::fromJson(
        AllowanceJson::parse(R"({"shift_type":"on_call","label":"On call","allowance_pence":0})"));
    EXPECT_EQ(zero.allowancePence, 0);
    EXPECT_EQ(zero.label, u"On call"_s);

    // The fallback works one way only: a label cannot stand in for a missing shift_type.
    EXPECT_THROW(ShiftTypeAllowance::fromJson(AllowanceJson::parse(R"({"label":"Sleep-in"})")), RecordTypeError);
}

TEST(ShiftTypeAllowance, WholePenceOnTheAllowanceButNotInHistory)
{
    // 1250.0 has a whole value but is a JSON real, and the allowance's own amount accepts integers
    // only. The same number inside a history row is read as 1250 below.
    EXPECT_THROW(
        ShiftTypeAllowance::fromJson(AllowanceJson::parse(R"({"shift_type":"sleep_in","allowance_pence":1250.0})")),
        RecordTypeError);
    // A history row without an amount reads as 0, unlike the allowance itself, where a missing
    // amount stays unset.
    const ShiftTypeAllowance a = ShiftTypeAllowance::fromJson(AllowanceJson::parse(
        R"({"shift_type":"sleep_in","history":[{"allowance_pence":1250.0}, "stray text", 7, {"is_current":true}]})"));
    // Asserted rather than expected, because the lines below index both rows.
    ASSERT_EQ(a.history.size(), 2); // the text and the number are skipped
    EXPECT_EQ(a.history[0].allowancePence, 1250);
    EXPECT_EQ(a.history[1].allowancePence, 0);
    EXPECT_TRUE(a.history[1].isCurrent);
}

TEST(ShiftTypeAllowance, EffectiveDatesAreReadLeniently)
{
    const QDateTime epoch = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    // The flag says whether the value counts as a date. The number 20260701 does not, although its
    // digits spell one; only text is read.
    const std::vector<std::pair<AllowanceJson, bool>> cases = {
        {"2026-07-01", true}, {"2026-07-01T00:00:00Z", true}, {"   ", false},
        {"", false},          {"next month", false},          {20260701, false},
        {nullptr, false},
    };
    for (const auto &[value, dated] : cases) {
        AllowanceJson j = AllowanceJson::parse(R"({"shift_type":"sleep_in"})");
        // The same value goes in at both levels because they fail differently: an unreadable date
        // leaves the allowance's effectiveFrom unset, while a history row falls back to the epoch.
        j["effective_from"] = value;
        j["history"] = AllowanceJson::array({AllowanceJson{{"effective_from", value}}});
        const ShiftTypeAllowance a = ShiftTypeAllowance::fromJson(j);
        EXPECT_EQ(a.effectiveFrom.has_value(), dated) << value.dump();
        ASSERT_EQ(a.history.size(), 1);
        if (!dated) {
            EXPECT_EQ(a.history[0].effectiveFrom, epoch) << value.dump();
            // QDateTime equality compares instants, so the line above would pass for a UTC epoch
            // as well; the local time spec needs its own check.
            EXPECT_EQ(a.history[0].effectiveFrom.timeSpec(), Qt::LocalTime);
            // The epoch lies long before kAllowanceNow, so a row with an unreadable date can never
            // pass for a coming change.
            EXPECT_EQ(a.scheduledChange(kAllowanceNow), std::nullopt) << value.dump();
        }
    }
}

TEST(ShiftTypeAllowance, ScheduledChangeFollowsTheServerOrder)
{
    const QDate today = kAllowanceNow.date();
    const QDate lastMonth = today.addMonths(-1), nextMonth = today.addMonths(1), nextYear = today.addYears(1);
    struct Case
    {
        const char *name;
        AllowanceJson history;
        std::optional<qint64> expectedPence;
    };
    // The answer is the first listed row that starts after now and is not flagged current, not the
    // nearest one in time. With next year (300) listed before next month (200), the result is 300,
    // so sorting the history would change the outcome.
    const std::vector<Case> cases = {
        {"current, next month, next year",
         AllowanceJson::array({allowanceHistoryRow(lastMonth, 100, true), allowanceHistoryRow(nextMonth, 200, false),
                               allowanceHistoryRow(nextYear, 300, false)}),
         200},
        {"future row flagged current", AllowanceJson::array({allowanceHistoryRow(nextMonth, 200, true)}), std::nullopt},
        {"next year listed before next month",
         AllowanceJson::array({allowanceHistoryRow(nextYear, 300, false), allowanceHistoryRow(nextMonth, 200, false)}),
         300},
        {"only past rows", AllowanceJson::array({allowanceHistoryRow(lastMonth, 100, false)}), std::nullopt},
        {"no history", AllowanceJson::array(), std::nullopt},
    };
    for (const Case &c : cases) {
        AllowanceJson j = AllowanceJson::parse(R"({"shift_type":"sleep_in"})");
        j["history"] = c.history;
        const auto change = ShiftTypeAllowance::fromJson(j).scheduledChange(kAllowanceNow);
        EXPECT_EQ(change ? std::optional<qint64>(change->allowancePence) : std::nullopt, c.expectedPence) << c.name;
    }

    // Instants are compared whatever their zone: 13:30 at +02:00 is before 12:00 UTC.
    AllowanceJson zoned = AllowanceJson::parse(R"({"shift_type":"sleep_in","history":[
        {"effective_from":"2026-06-15T13:30:00+02:00","allowance_pence":1},
        {"effective_from":"2026-06-15T12:00:01Z","allowance_pence":2}]})");
    // 13:30 at +02:00 is 11:30 UTC and already past, so the second row, one second after now,
    // wins. Comparing bare clock readings would put 13:30 after 12:00 and give 1.
    const auto change = ShiftTypeAllowance::fromJson(zoned).scheduledChange(kAllowanceNow);
    ASSERT_TRUE(change.has_value());
    EXPECT_EQ(change->allowancePence, 2);
}

TEST(ShiftTypeBehaviourRow, DefaultsAndRequirements)
{
    // No key is required here, not even key itself, so an empty object reads as a row made of
    // defaults.
    const ShiftTypeBehaviourRow bare = ShiftTypeBehaviourRow::fromJson(AllowanceJson::object());
    EXPECT_TRUE(bare.key.isEmpty());
    EXPECT_TRUE(bare.wtrCountsWholeSpan);
    EXPECT_FALSE(bare.nightWork);
    EXPECT_TRUE(bare.interruptsRest);
    EXPECT_EQ(bare.wtrCountsFrom, std::nullopt);
    EXPECT_TRUE(bare.requirements.isEmpty());

    // The three flags are set opposite to their defaults, so a reader that ignored them would
    // fail.
    const ShiftTypeBehaviourRow row = ShiftTypeBehaviourRow::fromJson(AllowanceJson::parse(
        R"({"key":"on_call","label":"On call","wtr_counts_whole_span":false,"wtr_counts_from":"called_out_minutes",
            "nmw_model":"hourly","night_work":true,"interrupts_rest":false,"requires":["callout_log", 3],
            "basis":"WTR 1998"})"));
    EXPECT_FALSE(row.wtrCountsWholeSpan);
    EXPECT_EQ(row.wtrCountsFrom, u"called_out_minutes"_s);
    EXPECT_TRUE(row.nightWork);
    EXPECT_FALSE(row.interruptsRest);
    // The number 3 in "requires" is dropped and the text beside it kept; a stray entry does not
    // fail the row.
    EXPECT_EQ(row.requirements, QStringList{u"callout_log"_s});
    EXPECT_EQ(row.basis, u"WTR 1998"_s);

    // Optional does not mean unchecked: a key that is present with the wrong type fails the read
    // instead of falling back to its default.
    EXPECT_THROW(ShiftTypeBehaviourRow::fromJson(AllowanceJson::parse(R"({"nmw_model":5})")), RecordTypeError);
    EXPECT_THROW(ShiftTypeBehaviourRow::fromJson(AllowanceJson::parse(R"({"night_work":"yes"})")), RecordTypeError);
}

} // namespace TAVRIN_UNIT
} // namespace
