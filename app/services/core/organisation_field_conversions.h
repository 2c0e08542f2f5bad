// Pure conversions the forms share: pounds typed as text to whole pence and back, hours and pay field
// checks, the leave-year start for a chosen month, and the symbol of an organisation's currency.
// Nothing here holds state or throws: bad input gives none or a message.
#pragma once

#include "app/base/app_clock.h"

#include <QDate>
#include <QString>

#include <optional>

/// Whole pence of an amount typed in pounds ("12.5" gives 1250, "-3.2" gives -320, ".5" gives 50).
/// Digits after the second decimal are dropped, not rounded. None for an empty text, a sign alone, a
/// trailing point, more than one point, anything but digits in either part, or an amount too large.
std::optional<qint64> decimalCurrencyToPence(const QString &text);

/// Pounds with two decimals ("12.05" for 1205, "-12.05" for -1205); an empty text for none.
QString penceToDecimalCurrency(std::optional<qint64> pence);

/// An optional money field: none when valid (empty included), else the message to show.
std::optional<QString> validateOptionalPayField(const std::optional<QString> &text);

/// Contracted hours per week, required: none when valid, else the message to show.
std::optional<QString> validateContractedHours(const std::optional<QString> &text);

/// As validateContractedHours, except that an empty field is valid.
std::optional<QString> validateOptionalHoursField(const QString &text);

/// The leave year moved to start in `month` (1 to 12): the year and day of `currentStart` (the year of
/// `today` and day 1 when there is none), the day clamped to the month's length. An out-of-range month
/// gives an invalid date.
QDate monthToLeaveYearStart(const std::optional<QDate> &currentStart, int month,
                            const QDate &today = AppClock::today());

/// The symbol of an ISO 4217 currency code ("GBP" gives "£"); a code without one gives the code itself.
QString symbolFor(const QString &code);
