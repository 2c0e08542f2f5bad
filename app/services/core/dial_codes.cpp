/*
 * Splits a stored telephone number into a country entry and the text after its prefix, and
 * composes the international form from an entry and what was typed. Both directions rest on one
 * static table: splitting searches it for a matching prefix and falls back to its first entry,
 * while composing takes the prefix from the entry it is handed. Splitting keeps the spacing of the
 * rest; composing keeps digits alone.
 */
#include "app/services/core/dial_codes.h"

using namespace Qt::StringLiterals;

namespace {

// Compares against '0' to '9' because QChar::isDigit would also let the digits of other scripts
// through.
QString dialCodesDigitsOnly(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            out.append(c);
    }
    return out;
}

} // namespace

QString DialCode::toString() const
{
    return country + u" ("_s + prefix + u')';
}

const QList<DialCode> &dialCodes()
{
    // The order carries meaning: the first entry is the default, and the United States must stay
    // ahead of Canada to win the shared "+1".
    static const QList<DialCode> codes = {
        {u"GB"_s, u"United Kingdom"_s, u"+44"_s, u"7700 900456"_s},
        {u"IE"_s, u"Ireland"_s, u"+353"_s, u"85 123 4567"_s},
        {u"US"_s, u"United States"_s, u"+1"_s, u"201 555 0123"_s},
        {u"CA"_s, u"Canada"_s, u"+1"_s, u"204 555 0123"_s},
        {u"AU"_s, u"Australia"_s, u"+61"_s, u"412 345 678"_s},
        {u"NZ"_s, u"New Zealand"_s, u"+64"_s, u"21 123 4567"_s},
        {u"IN"_s, u"India"_s, u"+91"_s, u"81234 56789"_s},
        {u"ZA"_s, u"South Africa"_s, u"+27"_s, u"71 123 4567"_s},
        {u"NG"_s, u"Nigeria"_s, u"+234"_s, u"802 123 4567"_s},
        {u"PH"_s, u"Philippines"_s, u"+63"_s, u"917 123 4567"_s},
        {u"PL"_s, u"Poland"_s, u"+48"_s, u"512 345 678"_s},
        {u"RO"_s, u"Romania"_s, u"+40"_s, u"712 345 678"_s},
        {u"PT"_s, u"Portugal"_s, u"+351"_s, u"912 345 678"_s},
        {u"ES"_s, u"Spain"_s, u"+34"_s, u"612 345 678"_s},
        {u"FR"_s, u"France"_s, u"+33"_s, u"6 12 34 56 78"_s},
        {u"DE"_s, u"Germany"_s, u"+49"_s, u"1512 3456789"_s},
    };
    return codes;
}

const DialCode &defaultDialCode()
{
    return dialCodes().front();
}

std::pair<DialCode, QString> splitDialCode(const QString &number)
{
    const QString trimmed = number.trimmed();
    if (trimmed.startsWith(u'+')) {
        const DialCode *best = nullptr;
        for (const DialCode &code : dialCodes()) {
            // Strictly longer only: among equal lengths the first in the list stays.
            if (trimmed.startsWith(code.prefix) && (!best || code.prefix.size() > best->prefix.size()))
                best = &code;
        }
        if (best)
            return {*best, trimmed.mid(best->prefix.size()).trimmed()};
    }
    return {defaultDialCode(), trimmed};
}

QString composeE164(const DialCode &code, const QString &typed)
{
    const QString trimmed = typed.trimmed();
    const QString digits = dialCodesDigitsOnly(trimmed);
    if (trimmed.startsWith(u'+'))
        return digits.isEmpty() ? QString() : u'+' + digits;
    // Tested before the single "0" below: "0044 7700 900456" becomes "+447700900456", whereas
    // dropping just one zero would put the entry's prefix in front of "044...".
    if (digits.startsWith(u"00"_s)) {
        const QString rest = digits.mid(2);
        return rest.isEmpty() ? QString() : u'+' + rest;
    }
    // Drops one trunk zero, so "07700 900456" under "+44" gives "+447700900456".
    const QString national = digits.startsWith(u'0') ? digits.mid(1) : digits;
    return national.isEmpty() ? QString() : code.prefix + national;
}
