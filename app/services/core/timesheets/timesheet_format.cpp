/*
 * Writes money and minutes for time and attendance, with a dash for a missing value.
 * signedDuration builds on duration, which already writes the minus itself.
 */
#include "app/services/core/timesheets/timesheet_format.h"

#include "app/services/core/money.h"

namespace TimesheetFormat {

QString money(std::optional<qint64> pence, const QString &currency)
{
    if (!pence)
        return QStringLiteral("—");
    return Money::format(*pence, currency, {.signAfterSymbol = true});
}

QString duration(std::optional<qint64> minutes)
{
    if (!minutes)
        return QStringLiteral("—");
    const QString sign = *minutes < 0 ? QStringLiteral("-") : QString();
    // The sign is taken off first because / and % would both give negative parts: -65 becomes "-",
    // 1 and 5, written "-1h 5m".
    const qint64 magnitude = *minutes < 0 ? -*minutes : *minutes;
    const qint64 hours = magnitude / 60, rest = magnitude % 60;
    if (hours == 0)
        return sign + QString::number(rest) + QLatin1Char('m');
    if (rest == 0)
        return sign + QString::number(hours) + QLatin1Char('h');
    return sign + QString::number(hours) + QStringLiteral("h ") + QString::number(rest) + QLatin1Char('m');
}

QString signedDuration(qint64 minutes)
{
    // Zero gets no plus and reads "0m"; 65 reads "+1h 5m".
    if (minutes > 0)
        return QLatin1Char('+') + duration(minutes);
    return duration(minutes);
}

} // namespace TimesheetFormat
