#include "app/services/core/timesheet_format.h"

namespace TimesheetFormat {

QString money(std::optional<qint64> pence, const QString &currency)
{
    if (!pence)
        return QStringLiteral("—");
    const qint64 whole = *pence / 100;
    const qint64 part = *pence % 100;
    const QString amount = (*pence < 0 ? QStringLiteral("-") : QString()) + QString::number(whole < 0 ? -whole : whole)
                           + QLatin1Char('.')
                           + QStringLiteral("%1").arg(part < 0 ? -part : part, 2, 10, QLatin1Char('0'));
    const QString code = currency.toUpper();
    if (code == QLatin1String("GBP"))
        return QStringLiteral("£") + amount;
    if (code == QLatin1String("EUR"))
        return QStringLiteral("€") + amount;
    if (code == QLatin1String("USD"))
        return QStringLiteral("$") + amount;
    return code + QLatin1Char(' ') + amount;
}

} // namespace TimesheetFormat
