/*
 * Checks the wording and the default dates of the compliance centre by comparing tables of inputs
 * with exact results. Known register and night regime keys must give their fixed labels, and the
 * unknown ones show two different fallbacks: a register keeps its raw name, while a regime key is
 * turned into words. The date cases pass a day in and expect a range that ends on that same day.
 * No state is shared between the tests, so they can run in any order.
 */
#include "app/services/core/compliance/compliance_centre_texts.h"
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

TEST(ComplianceCentreTexts, EveryRetainedRegisterHasALabel)
{
    const QList<std::pair<QString, QString>> labels = {
        {u"shift_offer_ledger"_s, u"Shift-offer ledger"_s},
        {u"cancellation_register"_s, u"Cancellation register"_s},
        {u"guaranteed_hours_assessments"_s, u"Guaranteed-hours assessments"_s},
        {u"guaranteed_hours_offers"_s, u"Guaranteed-hours offers"_s},
        {u"wtr_opt_outs"_s, u"Working-time opt-outs"_s},
        {u"right_to_work_checks"_s, u"Right-to-work checks"_s},
        {u"compliance_records"_s, u"Compliance records"_s},
        {u"regulatory_notifications"_s, u"Regulatory notifications"_s},
        {u"duty_of_candour_records"_s, u"Duty of candour records"_s},
        {u"policy_documents"_s, u"Policy documents"_s},
        {u"some_new_table"_s, u"some_new_table"_s}, // a register this build does not know, as named
    };
    for (const auto &[table, label] : labels)
        EXPECT_EQ(compliancetexts::retentionTableLabel(table), label) << table.toStdString();
}

TEST(ComplianceCentreTexts, NightLabelsAndHours)
{
    // The last two keys have no label of their own and are split at underscores with each word
    // capitalised. Doubled, leading and trailing underscores leave no stray spaces behind.
    const QList<std::pair<QString, QString>> labels = {
        {u"wtr_young_worker"_s, u"Young workers (under 18)"_s},
        {u"road_transport_passenger"_s, u"Passenger vehicle drivers"_s},
        {u"working_time__adult"_s, u"Working Time Adult"_s},
        {u"_sea_fishing_"_s, u"Sea Fishing"_s},
    };
    for (const auto &[key, label] : labels)
        EXPECT_EQ(compliancetexts::nightRegimeLabel(key), label) << key.toStdString();
    EXPECT_EQ(compliancetexts::trimTrailingZero(8.0), u"8"_s);
    EXPECT_EQ(compliancetexts::trimTrailingZero(7.5), u"7.5"_s);
}

TEST(ComplianceCentreTexts, TheDefaultPeriodCountsNinetyCalendarDaysBack)
{
    // Worked through for 16 December: 16 days back is 30 November, 46 is 31 October, 77 is 30
    // September, and 13 more make 90 at 17 September.
    const QList<std::pair<QDate, QDate>> cases = {
        {QDate(2026, 12, 16), QDate(2026, 9, 17)},
        {QDate(2026, 3, 31), QDate(2025, 12, 31)}, // across the year end and the clocks going forward
        {QDate(2024, 5, 30), QDate(2024, 3, 1)},   // a leap February
    };
    for (const auto &[today, start] : cases) {
        const QPair<QDate, QDate> range = defaultComplianceExportRange(QDateTime(today, QTime(12, 0)));
        EXPECT_EQ(range.first, start) << today.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(range.second, today);
    }
}

} // namespace TAVRIN_UNIT
} // namespace
