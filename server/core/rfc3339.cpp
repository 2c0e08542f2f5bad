/*
 * Converts between microseconds since the Unix epoch and RFC 3339 text, going through Julian day
 * numbers so that QDate does the calendar work. Formatting splits the instant into day, second of
 * day and fraction and writes the digits into a stack buffer; parsing matches a pattern, rebuilds
 * the seconds and takes off the offset. Both directions share one range check, so whatever parses
 * can be formatted again.
 */
#include "server/core/rfc3339.h"

#include <QDate>
#include <QRegularExpression>

#include <chrono>
#include <stdexcept>

namespace backend {

namespace {

constexpr qint64 kRfcUnixEpochJulianDay = 2440588;
constexpr qint64 kRfcMicrosPerSecond = 1000000;
// 0001-01-01T00:00:00Z and the last microsecond of 9999-12-31: the instants a four-digit year can write.
constexpr qint64 kRfcFirstMicros = -62135596800LL * kRfcMicrosPerSecond;
constexpr qint64 kRfcLastMicros = 253402300800LL * kRfcMicrosPerSecond - 1;

// Rounds toward minus infinity, where C++ division truncates toward zero, so instants before 1970
// keep a remainder of zero or more: -1 microsecond gives second -1 and fraction 999999, then day
// -1 and second of day 86399, which is 1969-12-31T23:59:59.999999Z.
qint64 rfcFloorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

} // namespace

qint64 systemMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

bool rfc3339InRange(qint64 micros)
{
    return micros >= kRfcFirstMicros && micros <= kRfcLastMicros;
}

QString formatRfc3339(qint64 micros)
{
    if (!rfc3339InRange(micros))
        throw std::out_of_range("an instant outside the years 1 to 9999 has no RFC 3339 text");
    const qint64 seconds = rfcFloorDiv(micros, kRfcMicrosPerSecond);
    const qint64 fraction = micros - seconds * kRfcMicrosPerSecond;
    const qint64 days = rfcFloorDiv(seconds, 86400);
    const qint64 secondOfDay = seconds - days * 86400;
    // Every document read and write writes two or three of these, so the digits are put down by hand.
    const QDate date = QDate::fromJulianDay(days + kRfcUnixEpochJulianDay);
    // The longest text takes 27 characters, with a six-digit fraction. The range check above keeps
    // the year to four digits.
    char text[32];
    int at = 0;
    // Fills the field from its last digit backwards, which pads with zeros: 7 in width 2 becomes
    // "07".
    const auto digits = [&](qint64 value, int width) {
        for (int i = width - 1; i >= 0; --i) {
            text[at + i] = char('0' + value % 10);
            value /= 10;
        }
        at += width;
    };
    const auto put = [&](char c) { text[at++] = c; };
    digits(date.year(), 4);
    put('-');
    digits(date.month(), 2);
    put('-');
    digits(date.day(), 2);
    put('T');
    digits(secondOfDay / 3600, 2);
    put(':');
    digits((secondOfDay / 60) % 60, 2);
    put(':');
    digits(secondOfDay % 60, 2);
    if (fraction != 0) {
        put('.');
        if (fraction % 1000 == 0)
            digits(fraction / 1000, 3);
        else
            digits(fraction, 6);
    }
    put('Z');
    return QString::fromLatin1(text, at);
}

std::optional<qint64> parseRfc3339(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})[Tt](\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,9}))?(?:([Zz])|([+-])(\d{2}):(\d{2}))$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const int hour = m.captured(4).toInt(), minute = m.captured(5).toInt(), second = m.captured(6).toInt();
    // Second 60 is let through for leap seconds and rolls over in the sum below: 23:59:60 becomes
    // 00:00:00 of the next day.
    if (!date.isValid() || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    qint64 seconds = (date.toJulianDay() - kRfcUnixEpochJulianDay) * 86400 + hour * 3600 + minute * 60 + second;
    if (m.capturedLength(8) == 0) {
        const int offset = m.captured(10).toInt() * 3600 + m.captured(11).toInt() * 60;
        // UTC is the local reading minus its offset: 09:30:00+02:00 becomes 07:30:00Z.
        seconds -= (m.captured(9) == QLatin1String("-") ? -offset : offset);
    }
    QString digits = m.captured(7);
    // Makes the fraction exactly six digits, so it reads as microseconds: "5" becomes 500000, nine
    // digits lose their last three, and a missing fraction becomes 000000.
    digits = digits.left(6).leftJustified(6, QLatin1Char('0'));
    const qint64 micros = seconds * kRfcMicrosPerSecond + digits.toLongLong();
    // An offset can move a reading of the years 1 or 9999 out of them.
    if (!rfc3339InRange(micros))
        return std::nullopt;
    return micros;
}

} // namespace backend
