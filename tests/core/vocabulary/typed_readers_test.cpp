// The readers of typed shift times and allowance amounts: what is accepted, how it is written, and the
// exact refusal texts.
#include "app/services/core/allowance_amount.h"
#include "app/services/core/time_text.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The hour may have one or two digits, the minutes need exactly two. A stop separates like a
// colon, so "8.30" is half past eight and not 8.3 hours. 24:00 is refused; midnight is 0:00.
TEST(ParseTimeString, AcceptsHoursAndMinutesWithColonOrStop)
{
    const struct
    {
        QString typed;
        std::optional<QString> read;
    } cases[] = {
        {u"8:00"_s, u"08:00"_s},   {u"08.00"_s, u"08:00"_s},    {u" 08:00 "_s, u"08:00"_s},    {u"8.30"_s, u"08:30"_s},
        {u"23:59"_s, u"23:59"_s},  {u"0:00"_s, u"00:00"_s},     {u"24:00"_s, std::nullopt},    {u"8:0"_s, std::nullopt},
        {u"0800"_s, std::nullopt}, {u"8:60"_s, std::nullopt},   {u"08:00:00"_s, std::nullopt}, {u"8am"_s, std::nullopt},
        {u""_s, std::nullopt},     {u"123:00"_s, std::nullopt}, {u"8,30"_s, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseTimeString(c.typed), c.read) << c.typed.toStdString();
    EXPECT_EQ(parseTimeString(std::nullopt), std::nullopt);
}

// 0.125 pounds is 12.5 pence and becomes 13. The bound itself is allowed: 10000 gives 1000000
// pence, one penny more is refused. Infinity counts as too much, while NaN, for which every
// ordering comparison is false, is treated as no amount.
TEST(ReadAllowancePounds, PenceRoundHalvesAwayFromZeroAndBoundsAreNamed)
{
    const QString poundsText = u"Enter an amount in pounds, e.g. 50.00"_s;
    const QString overText =
        u"That is over \u00A310,000 for one shift. This field is in POUNDS \u2014 for \u00A350.00, enter 50.00."_s;
    const struct
    {
        QString typed;
        std::optional<qint64> pence;
        QString error;
    } cases[] = {
        {u"50"_s, 5000, {}},
        {u"0.1"_s, 10, {}},
        {u"0.125"_s, 13, {}},
        {u"10000"_s, 1000000, {}},
        {u"0"_s, 0, {}},
        {u" 45.00 "_s, 4500, {}},
        {u"10000.01"_s, std::nullopt, overText},
        {u"inf"_s, std::nullopt, overText},
        {u"-1"_s, std::nullopt, poundsText},
        {u"NaN"_s, std::nullopt, poundsText},
        {u"fifty"_s, std::nullopt, poundsText},
    };
    for (const auto &c : cases) {
        const AllowanceAmountReading r = readAllowancePounds(c.typed);
        EXPECT_FALSE(r.clear) << c.typed.toStdString();
        EXPECT_EQ(r.pence, c.pence) << c.typed.toStdString();
        EXPECT_EQ(r.error, c.error) << c.typed.toStdString();
    }
    // A blank field asks for the allowance to be removed. That is a flag of its own, apart from an
    // error and from "0", which is a real amount of 0 pence.
    EXPECT_TRUE(readAllowancePounds(u"  "_s).clear);
    EXPECT_EQ(allowancePoundsText(4500), u"45.00"_s);
}
