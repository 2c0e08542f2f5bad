/*
 * Turns the values a workbook stores into plain text, with free functions that keep no state
 * beyond a few constant day numbers. Text goes through decodeEscapes. For a number, isDateFormat
 * and isTimeOnlyFormat tell the caller how its format shows it, judging a built-in id by fixed
 * ranges and a custom code by the letters formatLetters finds in it; the caller then picks
 * numberText, serialDateTimeText or serialTimeText. The last two write their digits into a fixed
 * UTF-16 buffer through putDigits.
 */
#include "platform/workbook/workbook_cells.h"

#include <QDate>

#include <charconv>
#include <cmath>

namespace workbook_cells {

namespace cells_detail {

// Gives -1 for a character that is not a hex digit, which tells decodeEscapes that the text is no
// escape.
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

/// The date and time letters of a custom number format, quotes, escapes and colours left out.
QString formatLetters(const QString &code)
{
    QString letters;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == u'"') {
            // A quoted literal is jumped over whole, so the d of "days" is not taken for a date
            // part; a quote left open ends the scan with the letters found so far.
            const qsizetype end = code.indexOf(u'"', i + 1);
            if (end < 0)
                break;
            i = end;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i; // the next character is shown as itself
        } else if (c == u'[') {
            const qsizetype end = code.indexOf(u']', i + 1);
            if (end < 0)
                break;
            // "[h]:mm" gives "hmm", while "[Red]0.0" gives nothing although Red holds a d.
            const QString inside = code.mid(i + 1, end - i - 1).toLower();
            // [h], [mm], [ss] are elapsed times; [Red], [$-409], [>=100] are not date parts.
            if (!inside.isEmpty()
                && (inside.count(u'h') == inside.size() || inside.count(u'm') == inside.size()
                    || inside.count(u's') == inside.size()))
                letters += inside.at(0);
            i = end;
        } else {
            const QChar l = c.toLower();
            if (l == u'y' || l == u'm' || l == u'd' || l == u'h' || l == u's')
                letters += l;
        }
    }
    return letters;
}

/// Writes `value` (0 or more) as exactly `width` decimal digits, zeros in front.
void putDigits(char16_t *out, int value, int width)
{
    // Fills from the right: 7 at width 2 gives "07". Digits beyond the width would be lost, so
    // callers keep the value within it.
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char16_t(u'0' + value % 10);
        value /= 10;
    }
}

} // namespace cells_detail

QString decodeEscapes(std::string_view utf8)
{
    using namespace cells_detail;
    const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An escape takes seven characters, so i + 6 must still lie inside the text. In
        // "_x005F_x000D_" the first seven become "_" and the scan goes on at "x000D_", which is
        // copied as it is, so the result is the literal "_x000D_".
        if (text.at(i) == u'_' && i + 6 < text.size() && text.at(i + 1) == u'x' && text.at(i + 6) == u'_') {
            int value = 0;
            bool ok = true;
            for (int k = 2; k < 6 && ok; ++k) {
                const int h = hexValue(text.at(i + k));
                ok = h >= 0;
                // After a bad digit h is -1 and value is spoiled, but ok is then false and value
                // goes unused.
                value = value * 16 + h;
            }
            if (ok) {
                out += QChar(char16_t(value));
                i += 6;
                continue;
            }
        }
        out += text.at(i);
    }
    return out;
}

QString numberText(double value)
{
    if (!std::isfinite(value))
        return {};
    char buffer[64];
    // Whole values go through an integer because the shortest text of the double 100000 is
    // "1e+05". The 1e15 bound keeps the cast within long long; larger values take the double form.
    const auto result = value == std::floor(value) && std::fabs(value) < 1e15
                            ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value))
                            : std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

bool isDateFormat(int formatId, const QString &code)
{
    using namespace cells_detail;
    if ((formatId >= 14 && formatId <= 22) || (formatId >= 45 && formatId <= 47))
        return true;
    if (formatId < 164 && code.isEmpty())
        return false;
    return !formatLetters(code).isEmpty();
}

bool isTimeOnlyFormat(int formatId, const QString &code)
{
    using namespace cells_detail;
    if ((formatId >= 18 && formatId <= 21) || (formatId >= 45 && formatId <= 47))
        return true;
    if (formatId >= 14 && formatId <= 22)
        return false;
    // An m may mean month or minute, so h or s must be there too: "mm:ss" is a time, "mmm" is not.
    const QString letters = formatLetters(code);
    return !letters.isEmpty() && !letters.contains(u'y') && !letters.contains(u'd')
           && (letters.contains(u'h') || letters.contains(u's'));
}

std::optional<QString> serialDateTimeText(double serial, DateSystem system)
{
    using namespace cells_detail;
    // The upper bound keeps the product below within long long; the year check further down sets
    // the exact end.
    if (!std::isfinite(serial) || serial < 0 || serial > 3'000'000)
        return std::nullopt;
    // Rounding comes before the split, so a serial a hair below a whole day carries into the next
    // day instead of giving hour 24. In the 1900 system 45000.5 gives day 45000 and 43,200,000 ms:
    // 2023-03-15T12:00:00.000Z.
    const long long totalMs = std::llround(serial * 86'400'000.0);
    const long long days = totalMs / 86'400'000;
    const long long msOfDay = totalMs % 86'400'000;
    // Day 0 of each count: 1904-01-01, or 1899-12-31 before the 1900 system's phantom 29 February and
    // 1899-12-30 after it.
    static const qint64 k1904 = QDate(1904, 1, 1).toJulianDay();
    static const qint64 k1900Early = QDate(1899, 12, 31).toJulianDay();
    static const qint64 k1900 = QDate(1899, 12, 30).toJulianDay();
    QDate date;
    if (system == DateSystem::From1904) {
        date = QDate::fromJulianDay(k1904 + days);
    } else if (days < 60) {
        // Serial 59 is 1900-02-28 from this base, and 61 is 1900-03-01 from the later one.
        date = QDate::fromJulianDay(k1900Early + days);
    } else if (days == 60) {
        return std::nullopt; // the 1900 system counts a 29 February 1900 that never was
    } else {
        date = QDate::fromJulianDay(k1900 + days);
    }
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    if (!date.isValid() || year > 9999)
        return std::nullopt;
    // yyyy-MM-ddTHH:mm:ss.zzzZ
    char16_t text[24];
    putDigits(text, year, 4);
    text[4] = u'-';
    putDigits(text + 5, month, 2);
    text[7] = u'-';
    putDigits(text + 8, day, 2);
    text[10] = u'T';
    putDigits(text + 11, int(msOfDay / 3'600'000), 2);
    text[13] = u':';
    putDigits(text + 14, int(msOfDay / 60'000 % 60), 2);
    text[16] = u':';
    putDigits(text + 17, int(msOfDay / 1000 % 60), 2);
    text[19] = u'.';
    putDigits(text + 20, int(msOfDay % 1000), 3);
    text[23] = u'Z';
    // The buffer has no closing zero, so the length must be given.
    return QString(reinterpret_cast<const QChar *>(text), 24);
}

QString serialTimeText(double serial)
{
    using namespace cells_detail;
    const double frac = serial - std::floor(serial);
    long long secs = std::llround(frac * 86'400.0);
    // 0.999999 rounds to 86,400 seconds, which would read 24:00:00; it wraps to 00:00:00.
    if (secs >= 86'400)
        secs = 0;
    // HH:mm:ss
    char16_t text[8];
    putDigits(text, int(secs / 3600), 2);
    text[2] = u':';
    putDigits(text + 3, int(secs / 60 % 60), 2);
    text[5] = u':';
    putDigits(text + 6, int(secs % 60), 2);
    return QString(reinterpret_cast<const QChar *>(text), 8);
}

} // namespace workbook_cells
