#include "app/services/core/reports/csv_text.h"

#include <QLocale>
#include <QMetaType>

using namespace Qt::StringLiterals;

namespace csvtext {

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}
bool isHexDigit(QChar c)
{
    return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

QString fieldText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (value.metaType().id() == QMetaType::Double || value.metaType().id() == QMetaType::Float)
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    return value.toString();
}

void appendField(QString &out, const QVariant &raw)
{
    const QVariant value = neutraliseFormula(raw);
    const QString text = fieldText(value);
    bool quote = false;
    if (!text.isEmpty()) {
        quote = text.front() == u' ' || text.back() == u' ';
        for (const QChar c : text) {
            if (c == u',' || c == u'\n' || c == u'\r' || c == u'"') {
                quote = true;
                break;
            }
        }
    }
    if (!quote) {
        out += text;
        return;
    }
    out += u'"';
    for (const QChar c : text) {
        if (c == u'"')
            out += u'"';
        out += c;
    }
    out += u'"';
}

void appendRecord(QString &out, const CsvRow &row)
{
    for (qsizetype i = 0; i < row.size(); ++i) {
        if (i > 0)
            out += u',';
        appendField(out, row[i]);
    }
}

} // namespace

bool isNumberText(QStringView text)
{
    text = text.trimmed();
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    const QStringView rest = text.sliced(i);
    if (rest == u"NaN" || rest == u"Infinity")
        return true;
    if (rest.size() > 2 && rest[0] == u'0' && (rest[1] == u'x' || rest[1] == u'X')) {
        for (qsizetype k = 2; k < rest.size(); ++k)
            if (!isHexDigit(rest[k]))
                return false;
        return true;
    }
    qsizetype intDigits = 0;
    while (i < n && isDigit(text[i])) {
        ++i;
        ++intDigits;
    }
    qsizetype fracDigits = 0;
    if (i < n && text[i] == u'.') {
        ++i;
        while (i < n && isDigit(text[i])) {
            ++i;
            ++fracDigits;
        }
    }
    if (intDigits + fracDigits == 0)
        return false;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        qsizetype expDigits = 0;
        while (i < n && isDigit(text[i])) {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    return i == n;
}

QVariant neutraliseFormula(const QVariant &value)
{
    if (value.metaType().id() != QMetaType::QString)
        return value;
    const QString text = value.toString();
    if (text.isEmpty())
        return value;
    const QChar first = text.front();
    if (first != u'=' && first != u'+' && first != u'-' && first != u'@' && first != u'\t' && first != u'\r')
        return value;
    if (isNumberText(text))
        return value;
    return QVariant(u"'"_s + text);
}

QString buildCsv(const CsvRow &headings, const QList<CsvRow> &rows)
{
    QString out;
    appendRecord(out, headings);
    for (const CsvRow &row : rows) {
        out += u"\r\n"_s;
        appendRecord(out, row);
    }
    return out;
}

QByteArray encodeForFile(const QString &text)
{
    QByteArray bytes("\xEF\xBB\xBF");
    bytes += text.toUtf8();
    return bytes;
}

} // namespace csvtext
