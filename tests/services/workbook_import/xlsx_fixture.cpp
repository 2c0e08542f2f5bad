/*
 * Builds workbook bytes for the tests in layers that can each be entered on their own. Rows of
 * texts become a Book, the Book becomes a list of named XML parts, and the parts are zipped with
 * libzip into the returned bytes. A test that needs a damaged file takes the part list, alters it
 * and zips it itself. Sheet data and shared strings in a Book are raw XML that goes in unchecked,
 * while the helpers that start from texts escape them first. The functions share no state, and a
 * libzip failure is thrown as a std::runtime_error.
 */
#include "tests/services/workbook_import/xlsx_fixture.h"

#include <QTemporaryDir>
#include <QFile>

#include <zip.h>

#include <stdexcept>

namespace xlsx_fixture {

QByteArray zipParts(const QList<Part> &parts)
{
    // The archive is written to a temporary directory and read back, since libzip is given a path
    // here. The directory is removed when the function returns, by which time the bytes have been
    // copied out.
    QTemporaryDir dir;
    const QByteArray path = dir.filePath(QStringLiteral("book.xlsx")).toLocal8Bit();
    int error = 0;
    zip_t *archive = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("zip_open failed");
    QList<QByteArray> keep; // libzip reads the buffers at zip_close
    for (const Part &part : parts) {
        keep << part.content;
        // The final 0 tells libzip not to free the buffer, which stays owned by keep. Growing the
        // list may move the QByteArray objects but not the bytes they point to, so pointers handed
        // over earlier remain valid.
        zip_source_t *source = zip_source_buffer(archive, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
        const zip_int64_t index = zip_file_add(archive, part.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0)
            throw std::runtime_error("zip_file_add failed");
        // Encryption is set per entry, so an archive can mix one protected part with readable
        // ones.
        if (part.encrypted && zip_file_set_encryption(archive, zip_uint64_t(index), ZIP_EM_AES_256, "secret") != 0)
            throw std::runtime_error("zip_file_set_encryption failed");
    }
    // libzip does the actual writing here, so the file can be opened only after this call, and
    // problems with the earlier entries may surface only now.
    if (zip_close(archive) != 0)
        throw std::runtime_error("zip_close failed");
    QFile file(QString::fromLocal8Bit(path));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// The order of the parts is relied on by tests: xl/workbook.xml sits at index 2 and the sheets
// come last, in book order.
QList<Part> bookParts(const Book &book)
{
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    QByteArray types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
        "<Override PartName=\"/xl/sharedStrings.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
        "<Override PartName=\"/xl/styles.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
    QByteArray sheetsXml, wbRels = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                                   "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    QList<Part> parts;
    for (int i = 0; i < book.sheets.size(); ++i) {
        // One number ties a sheet together: the second sheet is sheet2.xml, sheetId 2 and
        // relationship rId2. The content types, the sheet list and the relationships must agree on
        // it, or the sheet cannot be found from the workbook part.
        const QByteArray n = QByteArray::number(i + 1);
        types += "<Override PartName=\"/xl/worksheets/sheet" + n
                 + ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
        sheetsXml += "<sheet name=\"" + book.sheets[i].first.toHtmlEscaped().toUtf8() + "\" sheetId=\"" + n
                     + "\" r:id=\"rId" + n + "\"/>";
        wbRels += "<Relationship Id=\"rId" + n + "\" Type=\"" + rel + "/worksheet\" Target=\"worksheets/sheet" + n
                  + ".xml\"/>";
    }
    types += "</Types>";
    // The ids rIdS and rIdT end in letters, so they cannot clash with the numbered sheet ids
    // however many sheets there are.
    wbRels += "<Relationship Id=\"rIdS\" Type=\"" + rel
              + "/sharedStrings\" Target=\"sharedStrings.xml\"/>"
                "<Relationship Id=\"rIdT\" Type=\""
              + rel + "/styles\" Target=\"styles.xml\"/></Relationships>";
    parts << Part{QStringLiteral("[Content_Types].xml"), types}
          << Part{QStringLiteral("_rels/.rels"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                                                 "xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                                                 "relationships\"><Relationship Id=\"rId1\" Type=\""
                                                     + rel
                                                     + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"}
          << Part{QStringLiteral("xl/workbook.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook " + ns
                                                         + " xmlns:r=\"" + rel + "\"><workbookPr date1904=\""
                                                         + (book.date1904 ? "1" : "0") + "\"/><sheets>" + sheetsXml
                                                         + "</sheets></workbook>"}
          << Part{QStringLiteral("xl/_rels/workbook.xml.rels"), wbRels};
    QByteArray sst = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst " + ns + ">";
    // A string's position in the list is the index that cells of type s refer to. The text is
    // already XML and is not escaped here, so runs and phonetic readings can be given as they are.
    for (const QByteArray &si : book.sharedStrings)
        sst += "<si>" + si + "</si>";
    parts << Part{QStringLiteral("xl/sharedStrings.xml"), sst + "</sst>"};
    QByteArray styles = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet " + ns + ">";
    // The element is left out when there are no custom formats, and it stands before cellXfs, the
    // order the spreadsheet schema asks for.
    if (!book.numFmts.isEmpty())
        styles += "<numFmts>" + book.numFmts + "</numFmts>";
    styles += "<cellXfs count=\"" + QByteArray::number(book.cellXfNumFmts.size()) + "\">";
    for (int id : book.cellXfNumFmts)
        styles += "<xf numFmtId=\"" + QByteArray::number(id) + "\"/>";
    parts << Part{QStringLiteral("xl/styles.xml"), styles + "</cellXfs></styleSheet>"};
    // Sheet data is inserted as given, so broken tags or cell references outside the grid reach
    // the reader unchanged.
    for (int i = 0; i < book.sheets.size(); ++i)
        parts << Part{QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1),
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet " + ns + "><sheetData>"
                          + book.sheets[i].second + "</sheetData></worksheet>"};
    return parts;
}

QByteArray bookBytes(const Book &book)
{
    return zipParts(bookParts(book));
}

namespace {
QByteArray columnName(int column)
{
    QByteArray name;
    // Column letters have no zero digit, hence the c - 1 in both steps. Column 25 gives c = 26, so
    // Z and then 0; column 26 gives c = 27, so A, then c = 1 and another A, making AA.
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        name.prepend(char('A' + (c - 1) % 26));
    return name;
}
} // namespace

QByteArray textSheets(const QList<QPair<QString, QList<QStringList>>> &sheets)
{
    // One Book collects all the sheets, so shared string indexes run on from one sheet to the
    // next.
    Book book;
    for (const auto &[name, rows] : sheets) {
        QByteArray data;
        for (int r = 0; r < rows.size(); ++r) {
            const QByteArray rn = QByteArray::number(r + 1);
            data += "<row r=\"" + rn + "\">";
            for (int c = 0; c < rows[r].size(); ++c) {
                if (rows[r][c].isNull())
                    continue; // a null text leaves the cell out
                // The index is the list's size before the text is appended below, so these two
                // statements must keep their order: the first cell refers to 0, the next to 1.
                // Repeated texts are not merged. An empty but non-null text still gets a cell.
                data += "<c r=\"" + columnName(c) + rn + "\" t=\"s\"><v>"
                        + QByteArray::number(book.sharedStrings.size()) + "</v></c>";
                // Escaping keeps characters such as & and < from breaking the XML, and
                // xml:space="preserve" marks leading and trailing spaces as part of the text.
                book.sharedStrings << "<t xml:space=\"preserve\">" + rows[r][c].toHtmlEscaped().toUtf8() + "</t>";
            }
            data += "</row>";
        }
        book.sheets.append({name, data});
    }
    return bookBytes(book);
}

QByteArray textSheet(const QString &sheetName, const QList<QStringList> &rows)
{
    return textSheets({{sheetName, rows}});
}

} // namespace xlsx_fixture
