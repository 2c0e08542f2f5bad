#include "app/services/core/money.h"

using namespace Qt::StringLiterals;

namespace Money {

QString symbol(const QString &currency)
{
    const QString code = currency.toUpper();
    if (code == u"GBP")
        return u"£"_s;
    if (code == u"EUR")
        return u"€"_s;
    if (code == u"USD")
        return u"$"_s;
    return code;
}

namespace {

/// The symbol before an amount: a code stands apart from the figure ("CHF 10.00").
QString moneySymbol(const QString &currency)
{
    const QString written = symbol(currency);
    return written == currency.toUpper() ? written + u' ' : written;
}

} // namespace

QString format(qint64 pence, const QString &currency, Style style)
{
    // Unsigned, so that the most negative amount has a magnitude too.
    const quint64 magnitude = pence < 0 ? 0 - static_cast<quint64>(pence) : static_cast<quint64>(pence);
    QString whole = QString::number(magnitude / 100);
    if (style.thousands)
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, u',');
    const QString amount = whole + u'.' + QString::number(magnitude % 100).rightJustified(2, u'0');
    const QString sign = pence < 0 ? u"-"_s : QString();
    const QString symbol = moneySymbol(currency);
    return style.signAfterSymbol ? symbol + sign + amount : sign + symbol + amount;
}

} // namespace Money
