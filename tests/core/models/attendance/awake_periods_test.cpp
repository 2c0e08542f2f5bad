/*
 * Checks how awake periods and the summary holding them are read from JSON: which odd values fall
 * back to a default, which make a record read as nothing and which throw. Tests start from one
 * good period, change a key or two and read it again. A period is read on its own or as part of a
 * summary's list, where a format error reaches the summary's caller.
 */
#include "app/models/attendance/awake_period_records.h"
#include "app/models/record_error.h"
#include "tests/support/qt_printers.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace Qt::StringLiterals;
using AwakeJson = nlohmann::ordered_json;

namespace {
namespace TAVRIN_UNIT {

// Parsed afresh on each call, so a test can change keys freely. is_working, source and reason are
// absent, which leaves their defaults to be seen.
AwakeJson awakePeriod()
{
    return AwakeJson::parse(R"({"id":"p1","shift_id":"sh1","staff_id":"s1","started_at":"2026-01-05T01:00:00Z",
        "ended_at":"2026-01-05T01:45:00Z"})");
}

TEST(AwakePeriodRecords, PeriodFieldsFollowTheirRules)
{
    const auto p = AwakePeriod::fromJson(awakePeriod());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->startedAt.timeSpec(), Qt::LocalTime);
    // Compared in UTC so that the result does not depend on the machine's zone.
    EXPECT_EQ(p->startedAt.toUTC(), QDateTime(QDate(2026, 1, 5), QTime(1, 0), Qt::UTC));
    ASSERT_TRUE(p->endedAt);
    EXPECT_TRUE(p->isWorking);
    EXPECT_EQ(p->source, u"carer"_s);
    EXPECT_FALSE(p->isAdminEntered());

    // Only the boolean false is not working.
    const std::vector<std::pair<AwakeJson, bool>> working = {
        {nullptr, true}, {"false", true}, {0, true}, {false, false}, {true, true}};
    for (const auto &[value, expected] : working) {
        AwakeJson j = awakePeriod();
        j["is_working"] = value;
        EXPECT_EQ(AwakePeriod::fromJson(j)->isWorking, expected) << value.dump();
    }
    // Source: a text as sent, otherwise "carer"; "admin" exactly is the office's.
    const std::vector<std::tuple<AwakeJson, QString, bool>> sources = {{nullptr, u"carer"_s, false},
                                                                       {5, u"carer"_s, false},
                                                                       {"admin", u"admin"_s, true},
                                                                       {"Admin", u"Admin"_s, false}};
    for (const auto &[value, source, admin] : sources) {
        AwakeJson j = awakePeriod();
        j["source"] = value;
        const auto read = AwakePeriod::fromJson(j);
        EXPECT_EQ(read->source, source) << value.dump();
        EXPECT_EQ(read->isAdminEntered(), admin) << value.dump();
    }
    AwakeJson open = awakePeriod();
    open["ended_at"] = nullptr;
    open["reason"] = "";
    EXPECT_FALSE(AwakePeriod::fromJson(open)->endedAt);
    EXPECT_EQ(AwakePeriod::fromJson(open)->reason, QString());
}

// A missing id or a start that is not text gives an empty result; a text that cannot be read as a
// time throws.
TEST(AwakePeriodRecords, NoRecordOrFormatError)
{
    EXPECT_FALSE(AwakePeriod::fromJson(AwakeJson::array()));
    AwakeJson noId = awakePeriod();
    noId.erase("id");
    EXPECT_FALSE(AwakePeriod::fromJson(noId));
    AwakeJson numberStart = awakePeriod();
    numberStart["started_at"] = 5;
    EXPECT_FALSE(AwakePeriod::fromJson(numberStart));
    AwakeJson badEnd = awakePeriod();
    badEnd["ended_at"] = "soon";
    EXPECT_THROW(AwakePeriod::fromJson(badEnd), RecordFormatError);
}

TEST(AwakePeriodRecords, SummaryCountsPeriodsAndPay)
{
    AwakeJson j = AwakeJson::object();
    // The middle period has no id and is dropped without failing the summary: three sent, two
    // read, and p3 moves to index 1.
    j["periods"] =
        AwakeJson::array({awakePeriod(), AwakeJson::parse(R"({"started_at":"2026-01-05T02:00:00Z"})"), awakePeriod()});
    j["periods"][2]["id"] = "p3";
    // Cut, not rounded: 90.7 gives 90. The count sent as the text "1" gives 0.
    j["awake_minutes"] = 90.7;
    j["open_periods"] = "1";
    // The text "true" does not count as complete, while is_working stays true for anything but
    // false.
    j["is_complete"] = "true";
    j["pay"] = AwakeJson::parse(R"({"is_settled":true,"differs_from_record":false,"has_pay_record":true})");
    EXPECT_FALSE(AwakeSummary::fromJson(j)); // no shift_id: no record even with periods
    j["shift_id"] = "sh1";
    const auto s = AwakeSummary::fromJson(j);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->periods.size(), 2);
    EXPECT_EQ(s->periods[1].id, u"p3"_s);
    EXPECT_EQ(s->awakeMinutes, 90);
    EXPECT_EQ(s->openPeriods, 0);
    EXPECT_EQ(s->excludedNonWorking, 0);
    EXPECT_FALSE(s->isComplete);
    ASSERT_TRUE(s->pay);
    EXPECT_TRUE(s->pay->isSettled);
    EXPECT_FALSE(s->pay->paidMinutes);

    for (const AwakeJson &pay : {AwakeJson::array(), AwakeJson("x"), AwakeJson()}) {
        j["pay"] = pay;
        EXPECT_FALSE(AwakeSummary::fromJson(j)->pay) << pay.dump();
    }
    // A zero is kept as a figure, apart from the absent one above.
    j["pay"] = AwakeJson::parse(R"({"paid_minutes":0})");
    EXPECT_EQ(AwakeSummary::fromJson(j)->pay->paidMinutes, 0);
    // Unlike a missing id, an unreadable start fails the whole summary.
    j["periods"][0]["started_at"] = "not a time";
    EXPECT_THROW(AwakeSummary::fromJson(j), RecordFormatError);
}

} // namespace TAVRIN_UNIT
} // namespace
