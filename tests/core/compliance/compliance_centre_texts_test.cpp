#include "app/services/core/compliance/compliance_centre_texts.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

TEST(ComplianceCentreTexts, SkeletonDatesAreUsEnglishWhateverTheLocale)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    EXPECT_EQ(compliancetexts::skeletonDate(QDate(2025, 1, 5), DateSkeleton::yMMMd), u"Jan 5, 2025"_s);
    EXPECT_EQ(compliancetexts::skeletonDate(QDate(2025, 3, 1), DateSkeleton::yMMMMd), u"March 1, 2025"_s);
    QLocale::setDefault(before);
}

TEST(ComplianceCentreTexts, NightLabelsAndHours)
{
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
