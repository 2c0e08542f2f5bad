/*
 * Converts between the pounds a user types and the whole pence that are stored, reporting blank or
 * refused input in the reading.
 */
#include "app/services/core/allowance_amount.h"

#include <QLocale>

#include <cmath>

using namespace Qt::StringLiterals;

AllowanceAmountReading readAllowancePounds(const QString &text)
{
    AllowanceAmountReading reading;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        reading.clear = true;
        return reading;
    }
    bool ok = false;
    // The C locale keeps the dot as decimal point whatever the system's settings.
    const double pounds = QLocale::c().toDouble(trimmed, &ok);
    if (!ok || std::isnan(pounds) || pounds < 0) {
        reading.error = u"Enter an amount in pounds, e.g. 50.00"_s;
        return reading;
    }
    if (pounds > 10000) {
        reading.error =
            u"That is over \u00A310,000 for one shift. This field is in POUNDS \u2014 for \u00A350.00, enter 50.00."_s;
        return reading;
    }
    // A cast alone would cut pence off: 0.29 * 100 is 28.999999999999996, which rounds to 29.
    reading.pence = qint64(std::round(pounds * 100.0));
    return reading;
}

QString allowancePoundsText(qint64 pence)
{
    return QString::number(double(pence) / 100.0, 'f', 2);
}
