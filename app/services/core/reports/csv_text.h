// CSV text that spreadsheet programs open as UTF-8 and that can never start a formula: RFC 4180
// quoting, CR LF between records, formula-looking text prefixed with an apostrophe.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

/// One CSV field: an invalid QVariant is an absent value (an empty field); a number is written as its
/// decimal text; anything else as its text.
using CsvRow = QList<QVariant>;

namespace csvtext {

/// One record for the heading row, then one per data row; CR LF between records, none after the last.
QString buildCsv(const CsvRow &headings, const QList<CsvRow> &rows);
/// U+FEFF and the text, in UTF-8 (the bytes begin EF BB BF).
QByteArray encodeForFile(const QString &text);
/// A non-empty text beginning with "=", "+", "-", "@", TAB or CR that is not a number gets a leading
/// apostrophe; every other value passes unchanged.
QVariant neutraliseFormula(const QVariant &value);
/// True when the text, surrounding whitespace ignored, is an integer (decimal, or hex after 0x) or a
/// floating-point literal (fraction, exponent, NaN, Infinity), with an optional sign.
bool isNumberText(QStringView text);

} // namespace csvtext
