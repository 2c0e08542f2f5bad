// How money is written: one formatter for every screen, register and report, and the texts each of its
// callers has always shown.
#include "app/models/compliance/compliance_evidence.h"
#include "app/services/core/money.h"
#include "app/services/core/reports/people_report_rows.h"
#include "app/services/core/timesheets/timesheet_format.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Style flags settle only where the minus goes and whether thousands are grouped. The currency
// code may come in lower case, and one without a symbol is written in capitals with a space: "chf"
// gives "CHF 10.00".
TEST(Money, FormatWritesTwoDecimalsAfterTheSymbolAndSettlesSignAndGroupingByStyle)
{
    // The flag not named here keeps its default, so each style changes one thing.
    const Money::Style grouped{.thousands = true};
    const Money::Style signAfter{.signAfterSymbol = true};
    const struct
    {
        qint64 pence;
        const char16_t *currency;
        Money::Style style;
        QString text;
    } cases[] = {
        {0, u"GBP", {}, u"£0.00"_s},
        {5, u"GBP", {}, u"£0.05"_s},
        {1050, u"GBP", {}, u"£10.50"_s},
        {123456, u"GBP", {}, u"£1234.56"_s},
        {-250, u"GBP", {}, u"-£2.50"_s},
        {-5, u"GBP", {}, u"-£0.05"_s},
        {-150, u"GBP", signAfter, u"£-1.50"_s},
        {5, u"usd", signAfter, u"$0.05"_s},
        {123456789, u"EUR", signAfter, u"€1234567.89"_s},
        {1000, u"chf", signAfter, u"CHF 10.00"_s},
        {-1000, u"chf", signAfter, u"CHF -10.00"_s},
        {-1000, u"chf", {}, u"-CHF 10.00"_s},
        {99999, u"GBP", grouped, u"£999.99"_s},
        {123450, u"GBP", grouped, u"£1,234.50"_s},
        {-123456789, u"GBP", grouped, u"-£1,234,567.89"_s},
        {100000000, u"GBP", grouped, u"£1,000,000.00"_s},
        {std::numeric_limits<qint64>::min(), u"GBP", grouped, u"-£92,233,720,368,547,758.08"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Money::format(c.pence, QString::fromUtf16(c.currency), c.style), c.text) << c.pence;
}

// The symbol comes without the space that format puts after a bare code: "CHF" against "CHF
// 10.00".
TEST(Money, SymbolIsWhatFormatWritesBeforeTheAmount)
{
    for (const auto &[code, symbol] :
         {std::pair{u"GBP"_s, u"£"_s}, std::pair{u"eur"_s, u"€"_s}, std::pair{u"USD"_s, u"$"_s},
          std::pair{u"chf"_s, u"CHF"_s}, std::pair{u"AUD"_s, u"AUD"_s}}) {
        EXPECT_EQ(Money::symbol(code), symbol) << code.toStdString();
        EXPECT_TRUE(Money::format(1000, code).startsWith(symbol)) << code.toStdString();
    }
}

// These formatters are not interchangeable. For a negative amount formatPence writes "-£2.50" and
// the timesheet one "£-1.50", and both show a dash for no amount. The report one takes pounds as a
// fraction, not pence, and groups thousands.
TEST(Money, TheNamedFormattersKeepTheirOwnTexts)
{
    EXPECT_EQ(formatPence(123456), u"£1234.56"_s);
    EXPECT_EQ(formatPence(-250), u"-£2.50"_s);
    EXPECT_EQ(formatPence(std::nullopt), u"—"_s);
    EXPECT_EQ(TimesheetFormat::money(-150, u"GBP"_s), u"£-1.50"_s);
    EXPECT_EQ(TimesheetFormat::money(std::nullopt, u"GBP"_s), u"—"_s);
    EXPECT_EQ(reportrows::poundsText(1234.5), u"£1,234.50"_s);
    // -0.004 pounds is -0.4 pence, which rounds to 0, so the sign must be settled after rounding.
    EXPECT_EQ(reportrows::poundsText(-0.004), u"£0.00"_s); // no minus on an amount that rounds to nothing
}

} // namespace TAVRIN_UNIT
} // namespace
