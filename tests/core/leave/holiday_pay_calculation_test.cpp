// The holiday pay calculation record: strict reading (required keys, kinds, dates), exact status and
// method texts, money labels, the reference sentence, the chain order, the operative figure and the
// grouping by leave request.
#include "app/models/leave/holiday_pay_calculation.h"
#include "app/models/record_error.h"
#include "tests/support/qt_printers.h"

#include <nlohmann/json.hpp>

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {
namespace TAVRIN_UNIT {

using Json = nlohmann::ordered_json;

// A complete record with a known status and method. The figures set to null are those the record
// may lack, and 52.9 is there to show how a fraction in a week count is read.
Json holidayCalcJson()
{
    return Json{{"id", "c1"},
                {"staff_id", "s1"},
                {"staff_name", "Ann"},
                {"time_off_request_id", "r1"},
                {"leave_start_date", "2026-06-01"},
                {"leave_end_date", "2026-06-03"},
                {"leave_unit", "days"},
                {"leave_amount", 3},
                {"leave_weeks", 0.6},
                {"calculation_date", "2026-05-20"},
                {"reference_window_start", "2024-06-03"},
                {"reference_window_end", "2026-05-31"},
                {"reference_weeks_target", 52},
                {"reference_weeks_used", 52.9},
                {"reference_weeks_zero_pay", 3},
                {"reference_weeks_unknown", 1},
                {"reference_weeks_no_rate", 0},
                {"reference_window_exhausted", false},
                {"status", "complete"},
                {"source_pay_record_ids", Json::array({"p1"})},
                {"total_reference_pay_pence", 100},
                {"total_reference_minutes", 60},
                {"average_weekly_pay_pence", nullptr},
                {"average_weekly_minutes", nullptr},
                {"average_weekly_days", nullptr},
                {"averaged_holiday_pay_pence", 12345},
                {"contracted_weekly_pay_pence", nullptr},
                {"contracted_holiday_pay_pence", nullptr},
                {"method", "contracted"},
                {"method_source", "derived"},
                {"employment_type", "permanent"},
                {"holiday_pay_pence", 12345},
                {"currency", "EUR"},
                {"generated_at", "2026-05-20T10:00:00Z"},
                {"generated_by_office_staff_id", nullptr},
                {"voided_at", nullptr},
                {"supersedes_id", nullptr}};
}

// Builds a record that differs just in what ordering and grouping look at. A null id or an absent
// hour becomes a JSON null, and the record is voided by giving it a voided_at time.
HolidayPayCalculation holidayCalc(const char *id, const char *request, std::optional<int> hour, bool voided)
{
    Json j = holidayCalcJson();
    j["id"] = id ? Json(id) : Json();
    j["time_off_request_id"] = request;
    // The hour is padded to two digits, so 9 gives "09" and the result is a valid ISO time;
    // "T9:00:00Z" would not be.
    j["generated_at"] =
        hour ? Json(QStringLiteral("2026-05-20T%1:00:00Z").arg(*hour, 2, 10, QLatin1Char('0')).toStdString()) : Json();
    j["voided_at"] = voided ? Json("2026-05-21T00:00:00Z") : Json();
    return HolidayPayCalculation::fromJson(j);
}

TEST(HolidayPayCalculation, ReadsTheServersRecordStrictly)
{
    const HolidayPayCalculation c = HolidayPayCalculation::fromJson(holidayCalcJson());
    EXPECT_EQ(c.id, QStringLiteral("c1"));
    EXPECT_EQ(c.referenceWeeksUsed, 52) << "whole numbers keep their integer part";
    EXPECT_EQ(c.status, HolidayPayStatus::complete);
    EXPECT_EQ(c.method, HolidayPayMethod::contracted);
    // The method was derived and not requested, so the record must present it as a suggestion.
    EXPECT_TRUE(c.methodIsOnlyASuggestion());
    // The amount is in hundredths of the currency, so 12345 shows as 123.45, and EUR has a symbol
    // to put in front.
    EXPECT_EQ(c.holidayPayLabel(), QStringLiteral("€123.45"));
    // A missing amount shows a dash, so it can't be mistaken for a figure of zero.
    EXPECT_EQ(c.contractedLabel(), QStringLiteral("—"));
    EXPECT_EQ(c.generatedAt, QDateTime(QDate(2026, 5, 20), QTime(10, 0), QTimeZone::utc()));

    struct Case
    {
        const char *what;
        const char *key;
        Json value;
        bool erase;
        bool fails;
    };
    // Strict means that the kind must match: "52" as text fails for a count, and "false" as text
    // fails for a flag. The pay records list and the final figure may be absent, but a list that
    // is present must hold nothing but texts.
    const std::vector<Case> cases = {
        {"no staff", "staff_id", nullptr, true, true},
        {"null request id", "time_off_request_id", nullptr, false, true},
        {"a week count as text", "reference_weeks_used", "52", false, true},
        {"a bad date", "leave_start_date", "1 June", false, true},
        {"a number among the pay records", "source_pay_record_ids", Json::array({"p1", 2}), false, true},
        {"no pay records at all", "source_pay_record_ids", nullptr, true, false},
        {"a flag as text", "reference_window_exhausted", "false", false, true},
        {"no figure", "holiday_pay_pence", nullptr, true, false},
    };
    for (const Case &k : cases) {
        Json j = holidayCalcJson();
        if (k.erase)
            j.erase(k.key);
        else
            j[k.key] = k.value;
        if (k.fails)
            EXPECT_THROW(HolidayPayCalculation::fromJson(j), RecordError) << k.what;
        else
            EXPECT_NO_THROW(HolidayPayCalculation::fromJson(j)) << k.what;
    }

    // Status and method match by exact case. An unmatched status falls back to noData and an
    // unmatched method to the 52-week average, with no error raised, so "CONTRACTED" ends up as
    // averaged.
    Json odd = holidayCalcJson();
    odd["status"] = "Complete";
    odd["method"] = "CONTRACTED";
    odd["currency"] = "chf";
    // Removing this one figure shows that the labels are independent: the holiday pay label turns
    // into a dash while the averaged one still prints.
    odd.erase("holiday_pay_pence");
    const HolidayPayCalculation o = HolidayPayCalculation::fromJson(odd);
    EXPECT_EQ(o.status, HolidayPayStatus::noData);
    EXPECT_EQ(o.method, HolidayPayMethod::averaged52Week);
    EXPECT_EQ(o.holidayPayLabel(), QStringLiteral("—"));
    // The currency code is put in capitals and, having no symbol here, stands before the amount
    // with a space.
    EXPECT_EQ(o.averagedLabel(), QStringLiteral("CHF 123.45"));
    EXPECT_EQ(holidayPayMethodWire(HolidayPayMethod::averaged52Week), QStringLiteral("averaged_52_week"));
    EXPECT_EQ(holidayPayMethodLabel(HolidayPayMethod::contracted), QStringLiteral("Contracted hours"));
}

TEST(HolidayPayCalculation, TheReferenceSentenceFollowsTheStatus)
{
    struct Case
    {
        const char *status;
        int used, zero, unknown;
        QString text;
    };
    // The sentence is built in parts. The remarks on unpaid weeks and on weeks without a timesheet
    // appear when their counts are above zero, and the partial wording adds the shortfall against
    // 52. With no data the text is replaced as a whole, so the 104 unknown weeks do not add the
    // timesheet remark.
    const std::vector<Case> cases = {
        {"complete", 52, 3, 1,
         QStringLiteral("Averaged over 52 paid week(s). 3 unpaid week(s) were skipped and earlier weeks counted "
                        "instead, as the law requires. 1 week(s) had no approved timesheet and were not counted.")},
        {"complete", 52, 0, 0, QStringLiteral("Averaged over 52 paid week(s).")},
        {"partial", 30, 0, 0,
         QStringLiteral("Averaged over 30 paid week(s), not the 52 the reference period asks for.")},
        {"partial", 30, 0, 74,
         QStringLiteral("Averaged over 30 paid week(s), not the 52 the reference period asks for. 74 week(s) had no "
                        "approved timesheet, so they could not be counted either way.")},
        {"no_data", 0, 0, 104,
         QStringLiteral("No approved, paid weeks in the last 104 weeks, so an average cannot be calculated. The law "
                        "asks for a figure that fairly represents a week's pay — that is a decision for you, not a "
                        "number this can produce.")},
    };
    for (const Case &c : cases) {
        // The counts and the status are the sole changes, so any difference in the text comes from
        // them.
        Json j = holidayCalcJson();
        j["status"] = c.status;
        j["reference_weeks_used"] = c.used;
        j["reference_weeks_zero_pay"] = c.zero;
        j["reference_weeks_unknown"] = c.unknown;
        EXPECT_EQ(HolidayPayCalculation::fromJson(j).referenceSummary(), c.text) << c.status;
    }
}

TEST(HolidayPayCalculation, TheChainTheOperativeFigureAndTheGrouping)
{
    // The newest comes first: "a" at 12:00 goes before "b" at 10:00 although it is given second.
    // Records without a time follow the dated ones, and among them the one without an id leads
    // even though it is given last.
    const QList<HolidayPayCalculation> chain =
        orderHolidayPayChain({holidayCalc("b", "r1", 10, false), holidayCalc("a", "r1", 12, false),
                              holidayCalc("c", "r1", std::nullopt, false), holidayCalc("d", "r1", std::nullopt, false),
                              holidayCalc(nullptr, "r1", std::nullopt, false)});
    QStringList ids;
    // The dash stands in for a missing id so that its place in the order can be compared.
    for (const HolidayPayCalculation &c : chain)
        ids << c.id.value_or(QStringLiteral("-"));
    EXPECT_EQ(ids, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("-"), QStringLiteral("c"),
                                QStringLiteral("d")}));

    EXPECT_FALSE(operativeHolidayPay({}));
    // The newer record is voided, so the figure in force falls back to the 09:00 one. Taking the
    // head of the chain without looking at voided_at would return a withdrawn figure.
    EXPECT_EQ(operativeHolidayPay({holidayCalc("old", "r1", 9, false), holidayCalc("new", "r1", 11, true)})->id,
              QStringLiteral("old"));

    // Ordered newest first, the five run y3, y2, x2, x1, y1, so request r2 is met first although
    // r1 is given first. In r2 the newest live record is y3 and just y1 is withdrawn.
    const auto groups = groupHolidayPayByRequest({holidayCalc("x1", "r1", 9, true), holidayCalc("x2", "r1", 10, true),
                                                  holidayCalc("y1", "r2", 8, true), holidayCalc("y2", "r2", 11, false),
                                                  holidayCalc("y3", "r2", 12, false)});
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].first, QStringLiteral("r2")) << "first met in chain order";
    EXPECT_EQ(groups[0].second.operative->id, QStringLiteral("y3"));
    EXPECT_EQ(groups[0].second.withdrawnCount, 1);
    EXPECT_EQ(groups[1].first, QStringLiteral("r1"));
    // Both records of r1 are voided, so the group stays in the result with no operative figure and
    // a count of two. Check for a value before using the operative record.
    EXPECT_FALSE(groups[1].second.operative);
    EXPECT_EQ(groups[1].second.withdrawnCount, 2);
    EXPECT_TRUE(groupHolidayPayByRequest({}).isEmpty());
}

} // namespace TAVRIN_UNIT
} // namespace
