// The dated statutory rules: the rate in force on a day is its latest row, age bands switch on the
// birthday, and working days skip weekends and the bank holidays of the right nation.
#include "server/rota/statutory_rules.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {
namespace TAVRIN_UNIT {

using namespace backend::rota;

QDate day(const char *text)
{
    return QDate::fromString(QLatin1String(text), Qt::ISODate);
}

TEST(StatutoryRulesTest, EveryRowIsDatedAndSourcedAndEachMinimumWageRowTakesEffectOnItsDay)
{
    for (const StatutoryRule &rule : statutoryRules()) {
        EXPECT_TRUE(rule.from.date().isValid());
        EXPECT_GT(std::string(rule.source).size(), 20u);
    }
    for (const StatutoryRule &rule : statutoryRules()) {
        if (rule.key != StatutoryRuleKey::MinimumWage21Plus)
            continue;
        const QDate from = rule.from.date();
        EXPECT_EQ(statutoryRuleOn(rule.key, from), &rule);
        const StatutoryRule *before = statutoryRuleOn(rule.key, from.addDays(-1));
        if (before) {
            EXPECT_LT(before->value, rule.value);
        }
    }
    EXPECT_EQ(statutoryRuleOn(StatutoryRuleKey::MinimumWage21Plus, day("2024-03-31")), nullptr);
}

TEST(StatutoryRulesTest, TheRateFollowsTheDayAndTheAgeBand)
{
    struct Case
    {
        const char *on;
        std::optional<int> age;
        qint64 pence;
    };
    const std::vector<Case> cases = {
        {"2025-03-31", 21, 1144}, {"2025-04-01", 21, 1221},
        {"2026-03-31", 30, 1221}, {"2026-04-01", 30, 1271},
        {"2026-04-01", 20, 1085}, {"2026-04-01", 18, 1085},
        {"2026-04-01", 17, 800},  {"2025-06-01", 19, 1000},
        {"2024-04-01", 16, 640},  {"2026-05-01", std::nullopt, 1271}, // no birth date: the 21-and-over rate
    };
    for (const Case &c : cases) {
        const auto wage = minimumWageOn(day(c.on), c.age);
        ASSERT_TRUE(wage) << c.on;
        EXPECT_EQ(wage->pencePerHour, c.pence) << c.on << " " << c.age.value_or(-1);
    }
    EXPECT_FALSE(minimumWageOn(day("2024-03-31"), 30));
    EXPECT_EQ(ageOn(day("2005-06-15"), day("2026-06-14")), 20);
    EXPECT_EQ(ageOn(day("2005-06-15"), day("2026-06-15")), 21);
}

TEST(StatutoryRulesTest, BankHolidaysBelongToTheirNationAndWorkingDaysSkipThem)
{
    EXPECT_EQ(bankHolidayFirstYear(), 2024);
    EXPECT_EQ(bankHolidayLastYear(), 2027);
    // Each year has eight in England and Wales, nine in Scotland and ten in Northern Ireland.
    for (int year = 2024; year <= 2027; ++year) {
        int ew = 0, sc = 0, ni = 0;
        for (const BankHoliday &h : bankHolidays()) {
            if (h.day.year != year)
                continue;
            EXPECT_LE(h.day.date().dayOfWeek(), 5) << h.name;
            ew += h.englandAndWales;
            sc += h.scotland;
            ni += h.northernIreland;
        }
        EXPECT_EQ(ew, 8) << year;
        EXPECT_EQ(sc, 9) << year;
        EXPECT_EQ(ni, 10) << year;
    }
    using N = BankHolidayNation;
    EXPECT_TRUE(isBankHoliday(day("2026-04-06"), N::EnglandAndWales)); // Easter Monday
    EXPECT_FALSE(isBankHoliday(day("2026-04-06"), N::Scotland));
    EXPECT_TRUE(isBankHoliday(day("2026-12-28"), N::Scotland)); // Boxing Day moved to the Monday
    EXPECT_TRUE(isBankHoliday(day("2026-07-13"), N::NorthernIreland));
    EXPECT_EQ(bankHolidayNation(QStringLiteral("care_inspectorate")), N::Scotland);
    EXPECT_EQ(bankHolidayNation(QStringLiteral("rqia")), N::NorthernIreland);
    EXPECT_EQ(bankHolidayNation(QStringLiteral("ciw")), N::EnglandAndWales);
    EXPECT_EQ(bankHolidayNation(QString()), N::EnglandAndWales);

    struct Case
    {
        const char *from;
        int count;
        N nation;
        const char *to;
    };
    const std::vector<Case> cases = {
        {"2026-04-02", 1, N::EnglandAndWales, "2026-04-07"}, // Good Friday, weekend, Easter Monday
        {"2026-04-02", 1, N::Scotland, "2026-04-06"},        // Scotland works Easter Monday
        {"2026-12-17", 10, N::EnglandAndWales, "2027-01-05"}, {"2026-12-11", 0, N::EnglandAndWales, "2026-12-11"},
        {"2026-12-11", 1, N::EnglandAndWales, "2026-12-14"}, // Friday to Monday
    };
    for (const Case &c : cases) {
        EXPECT_EQ(addWorkingDays(day(c.from), c.count, c.nation), day(c.to)) << c.from << " +" << c.count;
        EXPECT_EQ(workingDaysBetween(day(c.from), day(c.to), c.nation), c.count) << c.from;
    }
}

} // namespace TAVRIN_UNIT
} // namespace
