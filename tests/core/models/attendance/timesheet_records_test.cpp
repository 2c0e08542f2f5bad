/*
 * Checks how timesheets, pay records, generation answers and the accounting status are read from
 * JSON, and how minutes and money are written as text. Fixtures give a good answer, and tests
 * change or erase a key and read it again. Some gaps are filled with a default, while others throw
 * RecordError and fail the whole answer, including when the fault lies in a nested list. One test
 * covers the rule that combines the status fields into a yes or no for export, and the last calls
 * the formatting functions alone.
 */
#include "app/models/attendance/accounting_status.h"
#include "app/models/attendance/timesheet_records.h"
#include "app/models/record_error.h"
#include "app/services/core/timesheets/timesheet_format.h"
#include "tests/support/qt_printers.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using TimesheetJson = nlohmann::ordered_json;

namespace {
namespace TAVRIN_UNIT {

// An entry still waiting for its hours: the actual and payable minutes are null and
// needs_manual_entry is true. It names no shift type and no allowance, so the first test can see
// what those default to.
TimesheetJson timesheetEntryJson()
{
    return TimesheetJson::parse(R"({"id":"e1","shift_id":"sh1","staff_id":"s1","shift_checkin_id":null,
        "site_name":"Rose House","shift_starts_at":"2024-03-04T08:00:00Z","shift_ends_at":"2024-03-04T16:00:00Z",
        "break_minutes":30,"scheduled_minutes":450,"actual_minutes":null,"computed_payable_minutes":null,
        "adjusted_minutes":null,"adjustment_reason":null,"adjusted_at":null,"adjusted_by_office_staff_id":null,
        "payable_minutes":null,"variance_minutes":null,"needs_manual_entry":true,"unavailable_reason":null})");
}

// The fractions 479.6 and -2.5 go into whole-minute fields, and currency is left out. The entries
// are added after parsing so that the entry fixture is reused.
TimesheetJson timesheetJson()
{
    TimesheetJson t = TimesheetJson::parse(R"({"id":"t1","staff_id":"s1","staff_name":"Ann Lee",
        "period_start":"2024-03-04","period_end":"2024-03-10","status":"approved","scheduled_minutes":479.6,
        "actual_minutes":0,"payable_minutes":0,"variance_minutes":-2.5,"entries_needing_attention":1,
        "generated_at":"2024-03-11T08:00:00Z","decided_at":"2024-03-04T09:15:00Z",
        "decided_by_office_staff_id":null,"decision_note":null})");
    t["entries"] = TimesheetJson::array({timesheetEntryJson()});
    return t;
}

// The minutes add up, 540 standard and 60 overtime making 600. Currency has to be here, since a
// pay record fails without it although a timesheet does not.
TimesheetJson payRecordJson()
{
    return TimesheetJson::parse(R"({"id":"p1","staff_id":"s1","staff_name":"Ann Lee","timesheet_period_id":"t1",
        "period_start":"2024-03-04","period_end":"2024-03-10","currency":"GBP","payable_minutes":600,
        "standard_minutes":540,"overtime_minutes":60,"hourly_rate_pence":1200,"overtime_hourly_rate_pence":null,
        "rate_source":"org","gross_pay_pence":null,"allowance_pence":null,"overtime_provisional":null,
        "generated_at":"2024-03-11T08:00:00Z"})");
}

TEST(TimesheetRecords, ATimesheetReadsItsFieldsByTheirRules)
{
    const TimesheetPeriod t = TimesheetPeriod::fromJson(timesheetJson());
    EXPECT_EQ(t.periodStart, QDate(2024, 3, 4));
    EXPECT_EQ(t.status, TimesheetStatus::approved);
    // Fractions are cut toward zero: 479.6 gives 479, and -2.5 gives -2 where rounding down would
    // give -3.
    EXPECT_EQ(t.scheduledMinutes, 479);
    EXPECT_EQ(t.varianceMinutes, -2);
    ASSERT_TRUE(t.decidedAt);
    EXPECT_EQ(t.decidedAt->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(t.decidedAt->toUTC(), QDateTime(QDate(2024, 3, 4), QTime(9, 15), Qt::UTC));
    EXPECT_EQ(t.currency, u"GBP"_s); // absent: pounds
    ASSERT_EQ(t.entries.size(), 1);
    // The entry sent neither of these two, so they show the defaults for a missing key.
    EXPECT_EQ(t.entries[0].shiftType, u"standard"_s);
    EXPECT_EQ(t.entries[0].allowancePence, 0);
    EXPECT_TRUE(t.entries[0].needsManualEntry);
    EXPECT_EQ(t.entries[0].siteName, u"Rose House"_s);

    const PayRecord p = PayRecord::fromJson(payRecordJson());
    // A null gross stays absent, so a record with no figure is not mistaken for one that pays
    // nothing. A null allowance does become 0.
    EXPECT_EQ(p.grossPayPence, std::nullopt);
    EXPECT_EQ(p.allowancePence, 0);
    EXPECT_FALSE(p.overtimeProvisional);
    // Case matters in the wire text: "APPROVED" is not taken as approved and falls back to draft.
    // The rate source "org" likewise reads as unset and does not fail the record.
    EXPECT_EQ(timesheet_status::fromWire(u"APPROVED"_s), TimesheetStatus::draft);
    EXPECT_EQ(pay_rate_source::fromWire(u"org"_s), PayRateSource::unset);
}

TEST(TimesheetRecords, EntriesThatAreNotAListReadAsNone)
{
    for (const TimesheetJson &entries : {TimesheetJson(), TimesheetJson(3), TimesheetJson("x")}) {
        TimesheetJson t = timesheetJson();
        // The null in the list stands for a missing key, so it is erased here; the number and the
        // text are stored as they are.
        if (entries.is_null())
            t.erase("entries");
        else
            t["entries"] = entries;
        EXPECT_TRUE(TimesheetPeriod::fromJson(t).entries.isEmpty()) << entries.dump();
    }
}

TEST(TimesheetRecords, AnswersOfTheWrongShapeFailWhole)
{
    struct Case
    {
        const char *what;
        // The read is held back in a function so that it throws inside EXPECT_THROW and not while
        // the table is being built.
        std::function<void()> read;
    };
    // Works on its own copy of the record. A discarded value is the signal to erase the key; null
    // could not serve, because null is itself a value a key may hold.
    const auto changed = [](TimesheetJson base, const char *key, const TimesheetJson &value) {
        if (value.is_discarded())
            base.erase(key);
        else
            base[key] = value;
        return base;
    };
    // The cases capture this by reference, so it has to outlive the loop that runs them.
    const TimesheetJson absent = TimesheetJson::value_t::discarded;
    const std::vector<Case> cases = {
        {"a number among the entries",
         [&] { TimesheetPeriod::fromJson(changed(timesheetJson(), "entries", TimesheetJson::array({1}))); }},
        {"no id", [&] { TimesheetPeriod::fromJson(changed(timesheetJson(), "id", absent)); }},
        {"a period start that is no date",
         [&] { TimesheetPeriod::fromJson(changed(timesheetJson(), "period_start", "4 March")); }},
        {"no generated_at, though it is dropped",
         [&] { TimesheetPeriod::fromJson(changed(timesheetJson(), "generated_at", absent)); }},
        {"an entry without needs_manual_entry",
         [&] { TimesheetEntry::fromJson(changed(timesheetEntryJson(), "needs_manual_entry", absent)); }},
        {"a pay record without currency", [&] { PayRecord::fromJson(changed(payRecordJson(), "currency", absent)); }},
        {"a pay record with minutes as text",
         [&] { PayRecord::fromJson(changed(payRecordJson(), "standard_minutes", "540")); }},
        {"a generation without periods",
         [&] {
             TimesheetGenerateResult::fromJson(
                 TimesheetJson{{"created", 1}, {"regenerated", 0}, {"skipped_approved", 0}});
         }},
        {"a generation with a bad period",
         [&] {
             // The empty object lacks the keys a period needs. It fails the whole answer; the bad
             // period is not skipped.
             TimesheetGenerateResult::fromJson(
                 TimesheetJson{{"created", 1},
                               {"regenerated", 0},
                               {"skipped_approved", 0},
                               {"periods", TimesheetJson::array({TimesheetJson::object()})}});
         }},
        {"a pay generation with a bad record",
         [&] {
             PayRecordGenerateResult::fromJson(TimesheetJson{
                 {"created", 1}, {"skipped_existing", 0}, {"missing_rate", 0}, {"records", TimesheetJson::array({1})}});
         }},
        {"a status without mapping_complete",
         [&] {
             // The mapping flag is required even when nothing is connected.
             AccountingStatus::fromJson(TimesheetJson{{"connected", false}});
         }},
        {"a status whose period export is a list",
         [&] {
             // period_export may be left out, as the last check of this test file's export rule
             // shows, but a list in its place is an error.
             AccountingStatus::fromJson(TimesheetJson{
                 {"connected", false}, {"mapping_complete", false}, {"period_export", TimesheetJson::array()}});
         }},
    };
    for (const Case &c : cases)
        EXPECT_THROW(c.read(), RecordError) << c.what;

    // No count of already paid timesheets is sent here, and it reads as 0.
    const auto generated =
        TimesheetGenerateResult::fromJson(TimesheetJson{{"created", 2},
                                                        {"regenerated", 1},
                                                        {"skipped_approved", 0},
                                                        {"periods", TimesheetJson::array({timesheetJson()})}});
    EXPECT_EQ(generated.created, 2);
    EXPECT_EQ(generated.skippedPaid, 0);
}

TEST(TimesheetRecords, AnExportNeedsAConnectionEveryMappingAndAnUnexportedPeriod)
{
    struct Case
    {
        const char *what;
        TimesheetJson status;
        bool canExport;
    };
    // Each refused case below spoils one condition of this status, so every condition is shown to
    // block the export by itself.
    const TimesheetJson ready =
        TimesheetJson::parse(R"({"connected":true,"provider":"xero","mapping_complete":true,"unmapped_staff":[]})");
    const auto with = [&](const char *key, const TimesheetJson &value) {
        TimesheetJson s = ready;
        s[key] = value;
        return s;
    };
    // In the "one unmapped" case mapping_complete is still true, so the list of staff counts as
    // well as the flag. An absent period_export does not block the export, and neither does one
    // with exported false.
    const std::vector<Case> cases = {
        {"everything in place, no period asked", ready, true},
        {"not connected", with("connected", false), false},
        {"mapping incomplete", with("mapping_complete", false), false},
        {"one unmapped", with("unmapped_staff", TimesheetJson::parse(R"([{"staff_id":"s1","staff_name":"Ann"}])")),
         false},
        {"already exported",
         with("period_export", TimesheetJson{{"exported", true}, {"exported_at", "2024-03-05T10:00:00Z"}}), false},
        {"not exported yet", with("period_export", TimesheetJson{{"exported", false}}), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AccountingStatus::fromJson(c.status).canExport(), c.canExport) << c.what;
    // A status without unmapped_staff reads as an empty list and does not fail.
    EXPECT_TRUE(AccountingStatus::fromJson(TimesheetJson{{"connected", false}, {"mapping_complete", false}})
                    .unmappedStaff.isEmpty());
}

TEST(TimesheetFormatTexts, MoneyAndDurationsReadAlike)
{
    // A part that is zero is dropped, except that zero itself is "0m". The sign is written once in
    // front, so -61 is "-1h 1m". Hours do not carry into days: 1560 / 60 gives "26h".
    const std::vector<std::pair<std::optional<qint64>, QString>> durations = {
        {std::nullopt, u"—"_s}, {0, u"0m"_s},     {59, u"59m"_s},   {60, u"1h"_s},    {61, u"1h 1m"_s},
        {-61, u"-1h 1m"_s},     {-45, u"-45m"_s}, {1440, u"24h"_s}, {1560, u"26h"_s}, {65, u"1h 5m"_s},
    };
    // The -9999 only labels the absent value in a failure message.
    for (const auto &[minutes, text] : durations)
        EXPECT_EQ(TimesheetFormat::duration(minutes), text) << minutes.value_or(-9999);
    // A plus marks a gain; zero has no sign.
    for (const auto &[minutes, text] :
         std::vector<std::pair<qint64, QString>>{{0, u"0m"_s}, {90, u"+1h 30m"_s}, {-30, u"-30m"_s}})
        EXPECT_EQ(TimesheetFormat::signedDuration(minutes), text) << minutes;
    // Amounts are in hundredths, so 5 is 0.05. The code may come in small letters, and one with no
    // symbol here, as chf, is written in capitals before the figure. Thousands are not grouped,
    // and an absent amount is a dash.
    const std::vector<std::tuple<std::optional<qint64>, QString, QString>> money = {
        {0, u"GBP"_s, u"£0.00"_s},        {5, u"usd"_s, u"$0.05"_s},
        {1000, u"chf"_s, u"CHF 10.00"_s}, {123456789, u"EUR"_s, u"€1234567.89"_s},
        {std::nullopt, u"EUR"_s, u"—"_s},
    };
    for (const auto &[pence, currency, text] : money)
        EXPECT_EQ(TimesheetFormat::money(pence, currency), text) << currency.toStdString();
}

} // namespace TAVRIN_UNIT
} // namespace
