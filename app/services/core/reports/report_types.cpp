/*
 * Prepares text for the printed page: it tidies the organisation's contact details, replaces
 * typographic characters and writes the footer stamp. The header methods build on each other, with
 * `collapseWhitespace` cleaning each field, `detailParts` dropping what is then empty and
 * `detailLine` joining the rest. Nothing is stored between calls, and the fields of the header
 * stay as they were entered.
 */
#include "app/services/core/reports/report_types.h"

using namespace Qt::StringLiterals;

namespace {

/// ECMAScript's \s: the Unicode space separators, the line breaks and the byte-order mark.
bool isEcmaSpace(QChar c)
{
    // The list is spelled out because `QChar::isSpace` differs from it: that function accepts
    // U+0085 and rejects the byte-order mark U+FEFF.
    const char16_t u = c.unicode();
    if (u == u'\t' || u == u'\n' || u == 0x0B || u == 0x0C || u == u'\r' || u == u' ' || u == 0xA0 || u == 0x1680
        || u == 0x2028 || u == 0x2029 || u == 0x202F || u == 0x205F || u == 0x3000 || u == 0xFEFF)
        return true;
    return u >= 0x2000 && u <= 0x200A;
}

// Looked up as month - 1, so the caller must hold a valid date.
const char *const englishMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

} // namespace

QString OrgHeaderData::collapseWhitespace(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool pendingSpace = false;
    for (const QChar c : text) {
        if (isEcmaSpace(c)) {
            // A space is only noted here and written when a further visible character arrives.
            // Leading whitespace is dropped because `out` is still empty, and trailing whitespace
            // because nothing follows it: "  a \n b " becomes "a b".
            pendingSpace = !out.isEmpty();
            continue;
        }
        if (pendingSpace)
            out += u' ';
        pendingSpace = false;
        out += c;
    }
    return out;
}

QStringList OrgHeaderData::detailParts() const
{
    QStringList parts;
    // The order of this list is the printed order; pointers avoid copying the fields.
    for (const QString *raw : {&address, &phone, &email, &website}) {
        QString part = collapseWhitespace(*raw);
        // Tested after collapsing, so a field holding only spaces leaves no stray separator in the
        // joined line.
        if (!part.isEmpty())
            parts.append(std::move(part));
    }
    return parts;
}

QString OrgHeaderData::detailLine() const
{
    return detailParts().join(u"  \u00B7  "_s);
}

QString defaultReportEmptyMessage()
{
    return u"No data available for this range."_s;
}

QString sanitizeForBase14(const QString &text)
{
    if (text.isEmpty())
        return text;
    // Quick pass: most texts hold none of the characters, and are handed back shared, not copied.
    bool any = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // This test must cover every case of the switch below, or a text holding only the
        // uncovered character is returned unchanged. It may cover more: U+2020 passes it and is
        // then copied by the default branch.
        if ((u >= 0x2010 && u <= 0x2033) || u == 0x20AC || u == 0x2122 || u == 0x2192 || u == 0x2212) {
            any = true;
            break;
        }
    }
    if (!any)
        return text;
    QString out;
    // Some replacements are longer than the character they replace ("™" grows from one to four),
    // so a little spare room is reserved; the string still grows if that is not enough.
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        // Works on single UTF-16 units. Characters stored as surrogate pairs match no case, so
        // both halves are copied in order.
        switch (c.unicode()) {
        case 0x2010:
        case 0x2011:
        case 0x2012:
        case 0x2013:
        case 0x2014:
        case 0x2015:
        case 0x2212:
            out += u'-';
            break;
        case 0x2018:
        case 0x2019:
        case 0x201A:
        case 0x201B:
        case 0x2032:
            out += u'\'';
            break;
        case 0x201C:
        case 0x201D:
        case 0x201E:
        case 0x201F:
        case 0x2033:
            out += u'"';
            break;
        case 0x2026:
            out += u"...";
            break;
        case 0x2022:
            out += QChar(0x00B7);
            break;
        case 0x20AC:
            out += u"EUR";
            break;
        case 0x2122:
            out += u"(TM)";
            break;
        case 0x2192:
            out += u"->";
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

QString formatGeneratedStamp(const QDateTime &at)
{
    // An invalid date has month 0, which would index before the start of the month table below.
    if (!at.isValid())
        return {};
    const QDateTime local = at.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    // Day and year are unpadded, while hour and minute are filled to two digits with "0", so 9:05
    // prints as "09:05".
    return u"%1 %2 %3 %4:%5"_s.arg(d.day())
        .arg(QLatin1StringView(englishMonths[d.month() - 1]))
        .arg(d.year())
        .arg(t.hour(), 2, 10, QChar(u'0'))
        .arg(t.minute(), 2, 10, QChar(u'0'));
}
