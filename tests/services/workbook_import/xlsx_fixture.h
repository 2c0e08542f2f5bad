// Builds .xlsx files for the workbook tests: raw parts zipped with libzip, so a test can write exactly
// the XML it needs (broken, oversized, odd), and a plain one-sheet workbook from rows of texts.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace xlsx_fixture {

struct Part
{
    QString name;
    QByteArray content;
    bool encrypted = false;
};

/// Zips the parts in order (deflated), in memory.
QByteArray zipParts(const QList<Part> &parts);

/// The parts of a workbook: sheets named in order, their sheetData inner XML, shared strings (each
/// already an <si> element), the styles part (cellXfs and numFmts as given) and the date system.
struct Book
{
    QList<QPair<QString, QByteArray>> sheets; ///< name, sheetData inner XML
    QList<QByteArray> sharedStrings;          ///< inner XML of each <si>
    QByteArray numFmts;                       ///< <numFmt .../> elements
    QList<int> cellXfNumFmts{0};              ///< numFmtId of each cellXfs entry
    bool date1904 = false;
};
QList<Part> bookParts(const Book &book);
QByteArray bookBytes(const Book &book);

/// A one-sheet workbook whose cells are inline shared strings: rows of texts, the first row the header.
QByteArray textSheet(const QString &sheetName, const QList<QStringList> &rows);
/// A workbook of several such sheets, in order.
QByteArray textSheets(const QList<QPair<QString, QList<QStringList>>> &sheets);

} // namespace xlsx_fixture
