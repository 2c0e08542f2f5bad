// The statutory leave record: required keys, lenient numbers (a number sent as text), dates as written
// whatever their offset or the machine's zone, coverage items and gaps, the evidence-gap flag and the
// labels of the coded values.
#include "app/models/leave/annual_leave_record.h"
#include "app/models/record_error.h"
#include "tests/support/qt_printers.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {
namespace TAVRIN_UNIT {

using Json = nlohmann::ordered_json;

// A valid record that each case copies and then spoils in one place. Some values are uneven on
// purpose: accrued hours are text, the pence have a fraction, carried-over hours are absent, and
// the second coverage item has no "evidenced" key.
Json leaveRecordJson()
{
    return Json{{"id", "a1"},
                {"staff_id", "emp-1"},
                {"staff_name", "Ann"},
                {"leave_year_start", "2025-04-01"},
                {"leave_year_end", "2026-03-31"},
                {"worker_leave_type", "regular"},
                {"entitlement_total_hours", 210},
                {"accrual_method", "fixed"},
                {"accrued_hours", "210.5"},
                {"taken_hours", 37.5},
                {"pay_method", "normal_pay"},
                {"total_holiday_pay_pence", 45000.9},
                {"unevidenced_weeks", 0},
                {"source_summary", {{"accrual_events", 0}, {"approved_annual_leave_requests", 2}}},
                {"computed_at", "2026-04-10T09:00:00Z"},
                {"retain_until", "2032-03-31"},
                {"coverage", Json::array({Json{{"regulation", "13"}, {"description", "Leave"}, {"evidenced", true}},
                                          Json{{"regulation", "16"}, {"description", "Pay"}, {"reason", "None"}}})},
                {"fully_evidenced", false}};
}

TEST(AnnualLeaveRecord, ReadsTheRecordLenientlyWhereTheWireIsLenient)
{
    const AnnualLeaveRecordModel r = AnnualLeaveRecordModel::fromJson(leaveRecordJson());
    EXPECT_EQ(r.leaveYearStart, QDate(2025, 4, 1));
    EXPECT_EQ(r.accruedHours, 210.5) << "a number sent as text";
    // The key is absent from the record, and a missing number of hours reads as zero instead of
    // failing.
    EXPECT_EQ(r.carriedOverHours, 0);
    // Pence are cut to their whole part, not rounded: 45000.9 gives 45000 and not 45001.
    EXPECT_EQ(r.totalHolidayPayPence, 45000);
    EXPECT_EQ(r.sourceCount(QStringLiteral("approved_annual_leave_requests")), 2.0);
    // A count the summary does not hold gives no value, which callers can tell apart from a
    // recorded count.
    EXPECT_FALSE(r.sourceCount(QStringLiteral("holiday_pay_calculations")));
    // Item 16 lacks the "evidenced" key, and that alone makes it a gap; item 13 says true and is
    // left out.
    ASSERT_EQ(r.gaps().size(), 1);
    EXPECT_EQ(r.gaps()[0].regulation, QStringLiteral("16"));
    EXPECT_TRUE(r.hasEvidenceGap());
    EXPECT_FALSE(r.isWithdrawn());

    // With erase set the key is removed and the value is ignored; otherwise the value replaces the
    // old one, so nullptr there means an explicit JSON null.
    struct Case
    {
        const char *what;
        const char *key;
        Json value;
        bool erase;
        bool fails;
        QDate start; ///< the leave year start read, when it does not fail
    };
    // Leniency has limits: "210.5" as text is accepted for hours, but "lots" is not, and pence
    // must be a real number even when the text would parse. For the dates, midnight on 6 April at
    // +01:00 is 23:00 on 5 April in UTC, so converting before taking the day would move the leave
    // year by one day.
    const std::vector<Case> cases = {
        {"no staff", "staff_id", nullptr, true, true, {}},
        {"no leave year", "leave_year_end", nullptr, false, true, {}},
        {"an accrual that is no number", "accrued_hours", "lots", false, true, {}},
        {"pay as text", "total_holiday_pay_pence", "45000", false, true, {}},
        {"a coverage element that is no object", "coverage", Json::array({1}), false, true, {}},
        {"a bad timestamp", "computed_at", "yesterday", false, true, {}},
        {"a UTC date-time late in the day", "leave_year_start", "2025-04-01T23:30:00Z", false, false,
         QDate(2025, 4, 1)},
        {"an offset before midnight UTC", "leave_year_start", "2026-04-06T00:00:00+01:00", false, false,
         QDate(2026, 4, 6)},
        {"no coverage", "coverage", nullptr, true, false, QDate(2025, 4, 1)},
    };
    for (const Case &c : cases) {
        // A fresh copy for each case keeps one fault from carrying over and causing the next
        // failure.
        Json j = leaveRecordJson();
        if (c.erase)
            j.erase(c.key);
        else
            j[c.key] = c.value;
        if (c.fails) {
            EXPECT_THROW(AnnualLeaveRecordModel::fromJson(j), RecordError) << c.what;
            continue;
        }
        const AnnualLeaveRecordModel read = AnnualLeaveRecordModel::fromJson(j);
        EXPECT_EQ(read.leaveYearStart, c.start) << c.what;
    }
    // With both keys gone there are no gaps to list, yet the record still has an evidence gap. An
    // empty gap list must therefore not be taken as proof that the record is complete.
    Json bare = leaveRecordJson();
    bare.erase("coverage");
    bare.erase("fully_evidenced");
    const AnnualLeaveRecordModel noCoverage = AnnualLeaveRecordModel::fromJson(bare);
    EXPECT_TRUE(noCoverage.gaps().isEmpty());
    EXPECT_TRUE(noCoverage.hasEvidenceGap()) << "not known to be fully evidenced";
}

TEST(AnnualLeaveRecord, LabelsOfTheCodedValues)
{
    EXPECT_EQ(leavePayMethodLabel(QStringLiteral("brazel_52_week")), QStringLiteral("52-week average (Brazel)"));
    // A code without a label of its own is shown with its underscores turned into spaces, so a new
    // value from the server stays readable.
    EXPECT_EQ(leavePayMethodLabel(QStringLiteral("some_new_way")), QStringLiteral("some new way"));
    EXPECT_EQ(leaveAccrualMethodLabel(QStringLiteral("percent_12_07")),
              QStringLiteral("12.07% of hours worked (reg 15B)"));
    EXPECT_EQ(workerLeaveTypeLabel(std::nullopt), QStringLiteral("Not recorded"));
    // An empty text counts as not recorded, just like a missing value, and does not become a blank
    // label.
    EXPECT_EQ(workerLeaveTypeLabel(QString()), QStringLiteral("Not recorded"));
    EXPECT_EQ(workerLeaveTypeLabel(QStringLiteral("part_year")), QStringLiteral("Part-year"));
    EXPECT_EQ(workerLeaveTypeLabel(QStringLiteral("term_time_only")), QStringLiteral("term time only"));
    // The order is part of the check, so inserting or moving a type breaks this comparison.
    EXPECT_EQ(workerLeaveTypes(),
              (QStringList{QStringLiteral("regular"), QStringLiteral("irregular_hours"), QStringLiteral("part_year")}));
}

} // namespace TAVRIN_UNIT
} // namespace
