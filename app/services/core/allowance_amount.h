// Reading the allowance a user types in pounds: blank clears the rate, otherwise a number of pounds
// from 0 to 10,000 becomes whole pence (halves away from zero).
#pragma once

#include <QString>

#include <optional>

struct AllowanceAmountReading
{
    bool clear = false;          ///< the input was blank
    std::optional<qint64> pence; ///< the rate, when the input was a valid amount
    QString error;               ///< why the input was refused; empty when it was not
};

/// "Enter an amount in pounds, e.g. 50.00" for no number (NaN included) or a negative one; the
/// POUNDS warning above 10000 (infinity included).
AllowanceAmountReading readAllowancePounds(const QString &text);

/// Pence as pounds with two decimals, no symbol: 4500 gives "45.00".
QString allowancePoundsText(qint64 pence);
