/*
 * Turns rows of QVariant fields into CSV bytes, doubling quotes and defusing formula-like text on
 * the way. The control path runs from record() through beginRecord() and field() to text(),
 * number() or empty(); these call separate() for the comma, and what has characters to print
 * mostly goes on to write() and appendUtf8(). Two flags carry the position between calls, so
 * beginRecord() has to precede the fields of each record. buildCsv() and buildCsvFile() drive one
 * writer over headings and rows, differing in the byte order mark and the returned type.
 */
#include "app/services/core/reports/csv_text.h"

#include <QLocale>
#include <QMetaType>

#include <utility>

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

/// Whether a text starts like a formula a spreadsheet would run (before the number check).
bool startsLikeFormula(QStringView text)
{
    if (text.isEmpty())
        return false;
    const QChar first = text.front();
    return first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' || first == u'\r';
}

// The number check keeps "-5" and "+0.5" as they are, while "-5+A1" starts the same way but is no
// number and so gets the apostrophe.
bool needsNeutralising(QStringView text)
{
    return startsLikeFormula(text) && !isNumberText(text);
}

} // namespace

bool isNumberText(QStringView text)
{
    // Trimming first means that a tab followed by 5 still counts as a number, although its first
    // character is on the formula list.
    text = text.trimmed();
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    const QStringView rest = text.sliced(i);
    if (rest == u"NaN" || rest == u"Infinity")
        return true;
    // A bare "0x" is too short for this branch; it falls through, reads the 0 as its one digit and
    // fails the final check on the leftover x.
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
    // One digit on either side of the point is enough: "5." and ".5" pass, while "-" and "." stop
    // here.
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
    if (!needsNeutralising(text))
        return value;
    return QVariant(u"'"_s + text);
}

// The stateless flag makes the encoder treat each piece on its own, so nothing carries over from
// one field to the next.
CsvWriter::CsvWriter(bool byteOrderMark) : m_encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless)
{
    if (byteOrderMark)
        m_bytes = QByteArray("\xEF\xBB\xBF");
}

void CsvWriter::reserve(qsizetype bytes)
{
    m_bytes.reserve(m_bytes.size() + bytes);
}

void CsvWriter::beginRecord()
{
    if (!m_firstRecord)
        m_bytes.append("\r\n", 2);
    m_firstRecord = false;
    m_firstField = true;
}

void CsvWriter::record(const CsvRow &fields)
{
    beginRecord();
    for (const QVariant &value : fields)
        field(value);
}

void CsvWriter::separate()
{
    if (!m_firstField)
        m_bytes.append(',');
    m_firstField = false;
}

// QString is tested before null, so a null string also ends as an empty field, by way of write().
// Values that are not strings skip the neutralising, which leaves the minus sign of an integer -3
// bare.
void CsvWriter::field(const QVariant &value)
{
    const int type = value.metaType().id();
    if (type == QMetaType::QString) {
        text(value.toString());
        return;
    }
    if (!value.isValid() || value.isNull()) {
        empty();
        return;
    }
    if (type == QMetaType::Double || type == QMetaType::Float) {
        number(value.toDouble());
        return;
    }
    separate();
    write(value.toString(), false);
}

void CsvWriter::text(QStringView text)
{
    separate();
    write(text, needsNeutralising(text));
}

void CsvWriter::number(double value)
{
    separate();
    write(QString::number(value, 'g', QLocale::FloatingPointShortest), false);
}

void CsvWriter::number(qint64 value)
{
    separate();
    m_bytes.append(QByteArray::number(value));
}

// The comma alone makes the field: a, absent, b comes out as a,,b.
void CsvWriter::empty()
{
    separate();
}

// Example: the text =A1,"x" is neutralised and holds a comma, so it is written as "'=A1,""x""".
// The apostrophe goes inside the opening quote, where it is part of the field's value.
void CsvWriter::write(QStringView text, bool neutralise)
{
    if (text.isEmpty())
        return;
    // Quoted when it holds a separator, a quote or a line break, or starts or ends with a space (the
    // apostrophe of a neutralised text comes first, so only its end counts then).
    bool quote = (!neutralise && text.front() == u' ') || text.back() == u' ';
    for (qsizetype i = 0; !quote && i < text.size(); ++i) {
        const QChar c = text[i];
        quote = c == u',' || c == u'\n' || c == u'\r' || c == u'"';
    }
    if (quote)
        m_bytes.append('"');
    if (neutralise)
        m_bytes.append('\'');
    if (!quote) {
        appendUtf8(text);
        return;
    }
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'"')
            continue;
        // Copies the run since the last quote, then writes that quote twice; the run after the
        // last one is added below the loop.
        appendUtf8(text.sliced(from, i - from));
        m_bytes.append("\"\"", 2);
        from = i + 1;
    }
    appendUtf8(text.sliced(from));
    m_bytes.append('"');
}

void CsvWriter::appendUtf8(QStringView text)
{
    if (text.isEmpty())
        return;
    // A text with surrogates goes the text's own way, so a lone one is written as it always was.
    for (const QChar c : text) {
        if (c.isSurrogate()) {
            m_bytes += text.toUtf8();
            return;
        }
    }
    const qsizetype at = m_bytes.size();
    // Grows the buffer to the encoder's upper bound, lets it write in place, and then cuts the
    // buffer back to the end it reports.
    m_bytes.resize(at + m_encoder.requiredSpace(text.size()));
    char *const end = m_encoder.appendToBuffer(m_bytes.data() + at, text);
    m_bytes.resize(end - m_bytes.constData());
}

QByteArray CsvWriter::take()
{
    // Both flags go back to their starting values, or the next record would open with a line break
    // that belongs to the bytes already handed over.
    m_firstRecord = true;
    m_firstField = true;
    return std::exchange(m_bytes, QByteArray());
}

QString buildCsv(const CsvRow &headings, const QList<CsvRow> &rows)
{
    CsvWriter csv(false);
    csv.record(headings);
    for (const CsvRow &row : rows)
        csv.record(row);
    return QString::fromUtf8(csv.take());
}

QByteArray buildCsvFile(const CsvRow &headings, const QList<CsvRow> &rows)
{
    CsvWriter csv;
    // About eight bytes a field is a start; the buffer grows as it must.
    csv.reserve(8 * headings.size() * (rows.size() + 1));
    csv.record(headings);
    for (const CsvRow &row : rows)
        csv.record(row);
    return csv.take();
}

QByteArray encodeForFile(const QString &text)
{
    QByteArray bytes("\xEF\xBB\xBF");
    bytes += text.toUtf8();
    return bytes;
}

} // namespace csvtext
