/*
 * Reads a typed time in two steps, a pattern for its shape and then a range check, and writes it
 * back zero-padded.
 */
#include "app/services/core/time_text.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

std::optional<QString> parseTimeString(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    static const QRegularExpression pattern(u"^([0-9]{1,2})[:.]([0-9]{2})$"_s);
    const QRegularExpressionMatch match = pattern.match(text->trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const int hours = match.captured(1).toInt();
    const int minutes = match.captured(2).toInt();
    // The pattern still admits readings such as 24.00 or 12:75, so the ranges are checked here;
    // "9.05" passes and becomes "09:05".
    if (hours > 23 || minutes > 59)
        return std::nullopt;
    return u"%1:%2"_s.arg(hours, 2, 10, QLatin1Char('0')).arg(minutes, 2, 10, QLatin1Char('0'));
}
