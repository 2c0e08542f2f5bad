/*
 * Writes an amount of pence through Money::format, with a dash when there is no amount.
 */
#include "app/services/core/timesheet_format.h"

#include "app/services/core/money.h"
namespace TimesheetFormat {

QString money(std::optional<qint64> pence, const QString &currency)
{
    if (!pence)
        return QStringLiteral("—");
    return Money::format(*pence, currency, {.signAfterSymbol = true});
}

} // namespace TimesheetFormat
