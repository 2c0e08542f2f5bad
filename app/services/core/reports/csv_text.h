// CSV text that spreadsheet programs open as UTF-8 and that can never start a formula: RFC 4180
// quoting, CR LF between records, formula-looking text prefixed with an apostrophe.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringConverter>
#include <QStringView>
#include <QVariant>

/// One CSV field: an invalid QVariant is an absent value (an empty field); a number is written as its
/// decimal text; anything else as its text.
using CsvRow = QList<QVariant>;

namespace csvtext {

/// Writes records straight into the UTF-8 bytes of a file, field by field, with the quoting and the
/// formula neutralising of `buildCsv`: the bytes equal `encodeForFile(buildCsv(...))` of the same fields.
///
///     CsvWriter csv;                         // the bytes begin EF BB BF
///     csv.record(headings);
///     for (const Shift &s : shifts) {
///         csv.beginRecord();
///         csv.text(s.name);                  // neutralised like a QString field
///         csv.number(s.hours);               // like a double field
///     }
///     QByteArray bytes = csv.take();
class CsvWriter
{
public:
    explicit CsvWriter(bool byteOrderMark = true);

    /// Room for about `bytes` more bytes.
    void reserve(qsizetype bytes);
    /// Starts a record: CR LF before every record but the first.
    void beginRecord();
    /// A whole record of fields.
    void record(const CsvRow &fields);
    /// One field of the record begun last, as `CsvRow` describes fields.
    void field(const QVariant &value);
    /// A text field (as a QString field: a formula-looking text gets its apostrophe).
    void text(QStringView text);
    /// A number field (as a double field).
    void number(double value);
    /// An integer field.
    void number(qint64 value);
    /// An empty field.
    void empty();

    /// The bytes so far; the writer starts afresh with no byte order mark.
    QByteArray take();

private:
    void separate();
    void write(QStringView text, bool neutralise);
    void appendUtf8(QStringView text);

    QByteArray m_bytes;
    QStringEncoder m_encoder;
    bool m_firstRecord = true;
    bool m_firstField = true;
};

/// One record for the heading row, then one per data row; CR LF between records, none after the last.
QString buildCsv(const CsvRow &headings, const QList<CsvRow> &rows);
/// The file of `buildCsv(headings, rows)`, written straight into its bytes: U+FEFF and the text in UTF-8.
QByteArray buildCsvFile(const CsvRow &headings, const QList<CsvRow> &rows);
/// U+FEFF and the text, in UTF-8 (the bytes begin EF BB BF).
QByteArray encodeForFile(const QString &text);
/// A non-empty text beginning with "=", "+", "-", "@", TAB or CR that is not a number gets a leading
/// apostrophe; every other value passes unchanged.
QVariant neutraliseFormula(const QVariant &value);
/// True when the text, surrounding whitespace ignored, is an integer (decimal, or hex after 0x) or a
/// floating-point literal (fraction, exponent, NaN, Infinity), with an optional sign.
bool isNumberText(QStringView text);

} // namespace csvtext
