// How every screen, register and report writes an amount of money: whole pence as units with two decimals.
#pragma once

#include <QString>

namespace Money {

/// What differs between the places that write money; the rest is the same everywhere.
struct Style
{
    bool thousands = false;       ///< group the whole units by three with "," ("£1,234.56"), as registers do
    bool signAfterSymbol = false; ///< "£-1.50" rather than "-£1.50"
};

/// `pence` divided by 100 with exactly two decimals and "." as the decimal point, after the currency's
/// symbol: "£" for "GBP", "€" for "EUR", "$" for "USD" (the code compared in upper case), else the
/// upper-cased code and a blank ("CHF 10.00"). A negative amount carries "-" before the symbol, or right
/// after it with `signAfterSymbol`. An amount of zero never carries a sign.
QString format(qint64 pence, const QString &currency, Style style = {});

/// The currency's symbol as `format` writes it, for a caption ("Hourly rate (£)"): "£", "€" or "$", else
/// the upper-cased code ("CHF").
QString symbol(const QString &currency);

} // namespace Money
