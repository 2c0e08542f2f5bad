/*
 * Checks how typed amounts, pay and hours fields, leave-year months, currency codes and phone
 * numbers are read, refused and written. Most tests walk a table of inputs and expected results.
 * An empty optional means a refused text in the pence reader but an accepted field in the
 * validators, so the tables must not be read alike. Money is also sent both ways, from pence to
 * text and back. Phone numbers are split into country and rest by one function and composed from
 * typed text by another, and the composing test gets its Irish code from the splitting one.
 */
#include "app/services/core/dial_codes.h"
#include "app/services/core/organisation_field_conversions.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace Qt::StringLiterals;

// An empty pence value means the text is refused, which differs from an amount of zero.
struct ConversionsPenceCase
{
    QString text;
    std::optional<qint64> pence;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// the struct. Without it, a failing case would be shown as raw bytes instead of its text.
void PrintTo(const ConversionsPenceCase &c, std::ostream *os);
void PrintTo(const ConversionsPenceCase &c, std::ostream *os)
{
    *os << '"' << c.text.toStdString() << '"';
}

class DecimalCurrencyToPence : public ::testing::TestWithParam<ConversionsPenceCase>
{};

TEST_P(DecimalCurrencyToPence, ReadsPoundsAsWholePence)
{
    EXPECT_EQ(decimalCurrencyToPence(GetParam().text), GetParam().pence);
}

// A minus is applied to the whole amount, even with no digit before the point: "-.07" is -7. A
// point needs a digit after it, so "12." is refused while ".5" is 50. The last row would be
// 9223372036854775800 pence, just under the qint64 maximum of 9223372036854775807, and is still
// refused: the reader's limit lies below that of the type.
INSTANTIATE_TEST_SUITE_P(
    Amounts, DecimalCurrencyToPence,
    ::testing::Values(ConversionsPenceCase{u"12.5"_s, 1250},
                      ConversionsPenceCase{u"12.505"_s, 1250}, // later digits dropped, not rounded
                      ConversionsPenceCase{u"12.999"_s, 1299}, ConversionsPenceCase{u".5"_s, 50},
                      ConversionsPenceCase{u"-3.2"_s, -320}, ConversionsPenceCase{u"7"_s, 700},
                      ConversionsPenceCase{u"  0.05 "_s, 5}, ConversionsPenceCase{u"-.07"_s, -7},
                      ConversionsPenceCase{u"007.10"_s, 710}, ConversionsPenceCase{u"12."_s, std::nullopt},
                      ConversionsPenceCase{u"1.2.3"_s, std::nullopt}, ConversionsPenceCase{u"£12.50"_s, std::nullopt},
                      ConversionsPenceCase{u"-"_s, std::nullopt}, ConversionsPenceCase{u""_s, std::nullopt},
                      ConversionsPenceCase{u"   "_s, std::nullopt}, ConversionsPenceCase{u"."_s, std::nullopt},
                      ConversionsPenceCase{u"3.-5"_s, std::nullopt}, // a sign inside the fraction is not a digit
                      ConversionsPenceCase{u"--5"_s, std::nullopt},  // only one leading minus
                      ConversionsPenceCase{u"+5"_s, std::nullopt}, ConversionsPenceCase{u"1e3"_s, std::nullopt},
                      ConversionsPenceCase{u"12.5x"_s, std::nullopt}, ConversionsPenceCase{u"1 000"_s, std::nullopt},
                      ConversionsPenceCase{u"NaN"_s, std::nullopt}, ConversionsPenceCase{u"Infinity"_s, std::nullopt},
                      ConversionsPenceCase{u"99999999999999999999"_s, std::nullopt}, // too large for whole pence
                      ConversionsPenceCase{u"92233720368547758"_s, std::nullopt}));

// The sign has to be handled apart from the pounds, since -5 / 100 is 0 in integer arithmetic and
// would lose the minus of "-0.05". The smallest qint64 has no positive counterpart in that type,
// so simply negating it would overflow.
TEST(PenceToDecimalCurrency, ShowsTwoDecimals)
{
    const std::vector<std::pair<std::optional<qint64>, QString>> cases = {
        {1250, u"12.50"_s},
        {5, u"0.05"_s},
        {-1205, u"-12.05"_s},
        {0, u"0.00"_s},
        {-5, u"-0.05"_s},
        {std::nullopt, QString()},
        {std::numeric_limits<qint64>::min(), u"-92233720368547758.08"_s},
    };
    // The message prints -1 for the empty value, which has no number to show.
    for (const auto &[pence, text] : cases)
        EXPECT_EQ(penceToDecimalCurrency(pence), text) << (pence ? *pence : -1);
}

// Whatever the writer produces must be accepted by the reader: -100 becomes "-1.00" and comes back
// as -100.
TEST(PenceToDecimalCurrency, RoundTripsThroughTheReader)
{
    for (const qint64 pence : {qint64(0), qint64(1), qint64(99), qint64(-100), qint64(123456789)})
        EXPECT_EQ(decimalCurrencyToPence(penceToDecimalCurrency(pence)), pence);
}

// A blank or absent field passes, as pay is optional. The minus decides the message even for text
// that is no plain number: "-Infinity" is told to be non-negative, while "Infinity" is asked for a
// number. Exponents are refused, so "1e3" does not pass as 1000.
TEST(FieldValidation, PayField)
{
    const QString enter = u"Enter a number, e.g. 12.50 (no currency symbol)"_s;
    const QString nonNegative = u"Enter a non-negative number"_s;
    const std::vector<std::pair<std::optional<QString>, std::optional<QString>>> cases = {
        {std::nullopt, std::nullopt},
        {u"  "_s, std::nullopt},
        {u"12.50"_s, std::nullopt},
        {u"0"_s, std::nullopt},
        {u"abc"_s, enter},
        {u"£5"_s, enter},
        {u"-1"_s, nonNegative},
        {u"-0.01"_s, nonNegative},
        {u"1e3"_s, enter},
        {u"12."_s, enter},
        {u"NaN"_s, enter},
        {u"Infinity"_s, enter},
        {u"-Infinity"_s, nonNegative},
    };
    for (const auto &[input, expected] : cases)
        EXPECT_EQ(validateOptionalPayField(input), expected) << input.value_or(u"<none>"_s).toStdString();
}

// Both hours validators get the same inputs and must answer alike. They differ from the pay field:
// "1e3" is read as 1000 and so exceeds the week, and "-Infinity" is asked for a number. The bound
// of 168 (7 × 24) is itself allowed; 168.5 is not.
TEST(FieldValidation, HoursFields)
{
    const QString enterHours = u"Enter a number of hours, e.g. 37.5"_s;
    const std::vector<std::pair<QString, std::optional<QString>>> cases = {
        {u"37.5"_s, std::nullopt},
        {u"0"_s, std::nullopt},
        {u" 168 "_s, std::nullopt},
        {u"168.5"_s, u"A week has 168 hours"_s},
        {u"1e3"_s, u"A week has 168 hours"_s},
        {u"-1"_s, u"Enter a non-negative number"_s},
        {u"NaN"_s, enterHours},
        {u"Infinity"_s, enterHours},
        {u"-Infinity"_s, enterHours},
        {u"ten"_s, enterHours},
        {u"37,5"_s, enterHours},
    };
    for (const auto &[input, expected] : cases) {
        EXPECT_EQ(validateContractedHours(input), expected) << input.toStdString();
        EXPECT_EQ(validateOptionalHoursField(input), expected) << input.toStdString();
    }
    // Only the empty field tells the two apart.
    EXPECT_EQ(validateContractedHours(std::nullopt), u"Required"_s);
    EXPECT_EQ(validateContractedHours(u"  "_s), u"Required"_s);
    // Here the empty result means the blank field is accepted, where the contracted hours answer
    // "Required".
    EXPECT_EQ(validateOptionalHoursField(u"  "_s), std::nullopt);
}

// Replaces only the month of an existing date and shortens the day where needed: 31 January moved
// to February gives the 29th in 2024 and the 28th in 2025. With no date it takes the year of the
// given day and the 1st. Month 13 gives an invalid date.
TEST(MonthToLeaveYearStart, KeepsYearAndDayAndClampsToTheMonth)
{
    // Passed in rather than read from the clock, so the expected year 2026 holds whenever the test
    // runs.
    const QDate today(2026, 7, 15);
    EXPECT_EQ(monthToLeaveYearStart(QDate(2024, 1, 31), 2, today), QDate(2024, 2, 29));
    EXPECT_EQ(monthToLeaveYearStart(QDate(2025, 1, 31), 2, today), QDate(2025, 2, 28));
    EXPECT_EQ(monthToLeaveYearStart(QDate(2025, 4, 6), 10, today), QDate(2025, 10, 6));
    EXPECT_EQ(monthToLeaveYearStart(std::nullopt, 4, today), QDate(2026, 4, 1));
    EXPECT_FALSE(monthToLeaveYearStart(QDate(2025, 4, 6), 13, today).isValid());
}

// A code without a symbol of its own is returned unchanged, so "SEK" stays readable, and an empty
// code gives an empty text.
TEST(CurrencySymbol, KnownCodesAndTheCodeItselfOtherwise)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {u"GBP"_s, u"£"_s}, {u"USD"_s, u"$"_s},   {u"EUR"_s, u"€"_s},   {u"NZD"_s, u"NZ$"_s},
        {u"INR"_s, u"₹"_s}, {u"CHF"_s, u"CHF"_s}, {u"SEK"_s, u"SEK"_s}, {QString(), QString()},
    };
    for (const auto &[code, symbol] : cases)
        EXPECT_EQ(symbolFor(code), symbol) << code.toStdString();
}

TEST(DialCodes, ListStartsWithTheUnitedKingdom)
{
    // Adding a country means changing this count. It is an ASSERT because back() on an empty list
    // is undefined.
    ASSERT_EQ(dialCodes().size(), 16);
    EXPECT_EQ(defaultDialCode().isoCode, u"GB"_s);
    EXPECT_EQ(defaultDialCode().toString(), u"United Kingdom (+44)"_s);
    EXPECT_EQ(dialCodes().back().toString(), u"Germany (+49)"_s);
}

// The rest keeps its inner spaces but loses those at the ends. A number that matches no prefix
// gets the default country and keeps its text: "+999 123" gives GB and "+999 123", so the plus
// shows that the country is only a fallback.
TEST(DialCodes, SplitFindsTheLongestKnownPrefix)
{
    struct Case
    {
        QString number;
        QString iso;
        QString rest;
    };
    const std::vector<Case> cases = {
        {u"+353 85 123 4567"_s, u"IE"_s, u"85 123 4567"_s},
        {u"+12015550123"_s, u"US"_s, u"2015550123"_s}, // +1 is shared: the list's first wins
        {u"  +44 7700 900456 "_s, u"GB"_s, u"7700 900456"_s},
        {u"+2348021234567"_s, u"NG"_s, u"8021234567"_s},
        {u"+27711234567"_s, u"ZA"_s, u"711234567"_s},
        {u"+999 123"_s, u"GB"_s, u"+999 123"_s},           // unknown prefix: the whole text
        {u" 07700 900456 "_s, u"GB"_s, u"07700 900456"_s}, // no plus sign
        {QString(), u"GB"_s, QString()},
    };
    for (const Case &c : cases) {
        const auto [code, rest] = splitDialCode(c.number);
        EXPECT_EQ(code.isoCode, c.iso) << c.number.toStdString();
        EXPECT_EQ(rest, c.rest) << c.number.toStdString();
    }
}

// The start of the typed text decides. A plus keeps its digits and ignores the chosen country;
// "00" is turned into a plus, so "0044 7700 900456" gives "+447700900456"; a single leading 0 is
// dropped before the country code is added; other digits just follow the code. If no digits are
// left, the result is empty.
TEST(DialCodes, ComposeE164)
{
    const DialCode uk = defaultDialCode();
    // Splitting the bare prefix is a way to look up a country; the empty rest is dropped.
    const DialCode ireland = splitDialCode(u"+353"_s).first;
    struct Case
    {
        DialCode code;
        QString typed;
        QString e164;
    };
    const std::vector<Case> cases = {
        {uk, u"07700 900456"_s, u"+447700900456"_s},
        {uk, u"0044 7700 900456"_s, u"+447700900456"_s},
        {uk, u"7700 900456"_s, u"+447700900456"_s},
        {uk, u"+44 (0) 7700 900456"_s, u"+4407700900456"_s}, // a plus keeps every digit as typed
        {uk, u" +1 (201) 555-0123 "_s, u"+12015550123"_s},   // a plus overrides the chosen country
        {ireland, u"085 123 4567"_s, u"+353851234567"_s},
        {uk, u"00"_s, QString()},
        {uk, u"0"_s, QString()},
        {uk, u"+"_s, QString()},
        {uk, u"   "_s, QString()},
        {uk, u"abc"_s, QString()},
        {uk, u"00 0"_s, u"+0"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(composeE164(c.code, c.typed), c.e164) << c.typed.toStdString();
}
