/*
 * Converts typed amounts to whole pence and back, checks pay and hours fields, moves a leave-year
 * start to another month and looks up currency symbols. Amounts are converted from their digits in
 * whole numbers, so binary fractions cannot shift a penny. The field checks read the text as a
 * double to choose a message, and the pay check then runs the stricter pence conversion as well,
 * so a non-empty pay field that passes can be converted.
 */
#include "app/services/core/organisation_field_conversions.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

const QString kConversionsEnterPay = u"Enter a number, e.g. 12.50 (no currency symbol)"_s;
const QString kConversionsNonNegative = u"Enter a non-negative number"_s;
const QString kConversionsEnterHours = u"Enter a number of hours, e.g. 37.5"_s;

// True for an empty text, which is what lets ".5" through with no whole part; a caller that needs
// a digit must test for emptiness itself.
bool conversionsAllDigits(const QString &text)
{
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

/// Reads a number the way the forms accept one: an optional sign, digits with an optional point, an
/// optional exponent, or the words NaN and Infinity. None for anything else.
std::optional<double> conversionsParseNumber(const QString &text)
{
    // Matched before the Qt conversion, which would also take spellings such as "inf" that the
    // forms refuse.
    static const QRegularExpression decimal(u"^[+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?$"_s);
    if (text == u"NaN"_s)
        return std::numeric_limits<double>::quiet_NaN();
    if (text == u"Infinity"_s || text == u"+Infinity"_s)
        return std::numeric_limits<double>::infinity();
    if (text == u"-Infinity"_s)
        return -std::numeric_limits<double>::infinity();
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok) // out of range: the text is a number, only too large to hold
        return text.startsWith(u'-') ? -std::numeric_limits<double>::infinity()
                                     : std::numeric_limits<double>::infinity();
    return value;
}

std::optional<QString> conversionsValidateHours(const QString &trimmed)
{
    const auto value = conversionsParseNumber(trimmed);
    // NaN has to be stopped here, since it compares false with both limits below and would pass as
    // valid.
    if (!value || !std::isfinite(*value))
        return kConversionsEnterHours;
    if (*value < 0)
        return kConversionsNonNegative;
    // 7 days of 24 hours; exactly 168 is accepted.
    if (*value > 168)
        return u"A week has 168 hours"_s;
    return std::nullopt;
}

// Views allow a constexpr table; the literals they point at last for the whole run.
struct ConversionsCurrency
{
    QStringView code;
    QStringView symbol;
};

constexpr ConversionsCurrency kConversionsCurrencies[] = {
    {u"GBP", u"£"},   {u"USD", u"$"}, {u"EUR", u"€"}, {u"AUD", u"A$"}, {u"CAD", u"C$"},
    {u"NZD", u"NZ$"}, {u"INR", u"₹"}, {u"ZAR", u"R"}, {u"JPY", u"¥"},  {u"CHF", u"CHF"},
};

} // namespace

std::optional<qint64> decimalCurrencyToPence(const QString &text)
{
    QString amount = text.trimmed();
    if (amount.isEmpty())
        return std::nullopt;
    // The sign is set aside first because "-0.50" has a whole part of zero, which could not carry
    // it. A leading "+" is not removed and fails the digit check.
    const bool negative = amount.startsWith(u'-');
    if (negative)
        amount.remove(0, 1);
    if (amount.isEmpty())
        return std::nullopt;

    const QStringList parts = amount.split(u'.');
    if (parts.size() > 2)
        return std::nullopt;

    const QString &wholeText = parts.at(0);
    if (!conversionsAllDigits(wholeText))
        return std::nullopt;
    qint64 whole = 0;
    if (!wholeText.isEmpty()) {
        bool ok = false;
        whole = wholeText.toLongLong(&ok);
        // Leaves room for the multiplication by 100 and up to 99 pence more, so the sum below
        // cannot overflow.
        if (!ok || whole > (std::numeric_limits<qint64>::max() - 99) / 100)
            return std::nullopt;
    }

    qint64 fraction = 0;
    if (parts.size() == 2) {
        const QString &fractionText = parts.at(1);
        if (fractionText.isEmpty() || !conversionsAllDigits(fractionText))
            return std::nullopt;
        // Cuts to two digits and pads on the right: "5" becomes "50", so "12.5" is 1250 and not
        // 1205, while "999" becomes 99.
        fraction = fractionText.left(2).leftJustified(2, u'0').toLongLong();
    }
    const qint64 pence = whole * 100 + fraction;
    return negative ? -pence : pence;
}

QString penceToDecimalCurrency(std::optional<qint64> pence)
{
    if (!pence)
        return QString();
    // Unsigned so that the most negative amount has an absolute value too.
    const quint64 magnitude = *pence < 0 ? 0 - static_cast<quint64>(*pence) : static_cast<quint64>(*pence);
    // The sign is written separately because the whole units may be zero: -5 gives "-0.05".
    return (*pence < 0 ? u"-"_s : QString()) + QString::number(magnitude / 100) + u'.'
           + QString::number(magnitude % 100).rightJustified(2, u'0');
}

std::optional<QString> validateOptionalPayField(const std::optional<QString> &text)
{
    const QString trimmed = text.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const auto value = conversionsParseNumber(trimmed);
    if (!value)
        return kConversionsEnterPay;
    if (*value < 0)
        return kConversionsNonNegative;
    // Catches texts that read as numbers but not as amounts, such as "1e3", "+5", "5." and "NaN",
    // the last of which also slips past the negative test.
    if (!decimalCurrencyToPence(trimmed))
        return kConversionsEnterPay;
    return std::nullopt;
}

std::optional<QString> validateContractedHours(const std::optional<QString> &text)
{
    const QString trimmed = text.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        return u"Required"_s;
    return conversionsValidateHours(trimmed);
}

std::optional<QString> validateOptionalHoursField(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return conversionsValidateHours(trimmed);
}

QDate monthToLeaveYearStart(const std::optional<QDate> &currentStart, int month, const QDate &today)
{
    if (month < 1 || month > 12)
        return QDate();
    const bool held = currentStart && currentStart->isValid();
    const int year = held ? currentStart->year() : today.year();
    const int day = held ? currentStart->day() : 1;
    // The month's length is asked of its first day because the held day may not exist in it: 31
    // January 2026 moved to month 2 gives 28 February 2026.
    const QDate first(year, month, 1);
    return QDate(year, month, std::min(day, first.daysInMonth()));
}

QString symbolFor(const QString &code)
{
    // The comparison is case-sensitive, so "gbp" finds no entry and comes back unchanged.
    for (const ConversionsCurrency &c : kConversionsCurrencies) {
        if (c.code == code)
            return c.symbol.toString();
    }
    return code;
}
