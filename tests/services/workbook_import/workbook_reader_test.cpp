// The workbook reader: every kind of cell, both date systems, damaged cells and parts, and each limit.
#include "platform/workbook/workbook_cells.h"
#include "platform/workbook/workbook_reader.h"
#include "tests/services/workbook_import/xlsx_fixture.h"

#include <gtest/gtest.h>

using xlsx_fixture::Book;
using xlsx_fixture::Part;

namespace {

// Makes a new reader for each call, so no state passes from one read to the next. A refusal leaves
// here as a WorkbookReadError, which refusal() turns into text.
Workbook readBook(const QByteArray &bytes, const WorkbookReadOptions &options = {})
{
    return makeWorkbookReader()->read(bytes, options);
}

/// The reader's refusal of the bytes, or "(read)" when it read them.
QString refusal(const QByteArray &bytes, const WorkbookLimits &limits = {})
{
    try {
        WorkbookReadOptions options;
        options.limits = limits;
        readBook(bytes, options);
        return QStringLiteral("(read)");
    } catch (const WorkbookReadError &e) {
        return e.message();
    }
}

// Searches the first sheet only, by the row's 1-based number and a 0-based column, so B2 is (2,
// 1). A missing row gives null, and so does a missing cell in the tests below. The pointer refers
// into the book, which must outlive it.
const WorkbookCell *cellAt(const Workbook &book, int rowNumber, int column)
{
    for (const WorkbookRow &row : book.sheets.front().rows)
        if (row.number == rowNumber)
            return row.cell(column);
    return nullptr;
}

/// One sheet with a header row (shared strings 0-2) and the cells given for row 2 and 3.
Book cellBook(const QByteArray &data)
{
    Book book;
    // String 1 splits a name over two runs and adds a phonetic reading that must not join the
    // text. String 2 holds escapes: _x000D_ stands for a carriage return, and _x005F_ for an
    // underscore, so _x005F_x0041_ must come out as the literal text _x0041_ and not as the letter
    // A.
    book.sharedStrings = {"<t>Name</t>", "<r><t>Ta</t></r><r><t>naka</t></r><rPh sb=\"0\" eb=\"1\"><t>TANAKA</t></rPh>",
                          "<t>Line_x000D_two_x005F_x0041_</t>"};
    book.numFmts = "<numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy hh:mm\"/><numFmt numFmtId=\"165\" "
                   "formatCode=\"h:mm;@\"/><numFmt numFmtId=\"166\" formatCode=\"0.00&quot; hrs&quot;\"/>";
    // A cell's s attribute is an index into this list, not a format id: s="1" means format 14,
    // s="2" the custom format 164, s="3" format 20, s="4" format 165 and s="5" format 166.
    // Reordering the list changes the kind expected of the styled cells in the tests.
    book.cellXfNumFmts = {0, 14, 164, 20, 165, 166};
    // Row 1 is kept in each book made here because the reader quotes its texts as column names
    // when it reports a damaged cell.
    book.sheets.append({QStringLiteral("Staff"),
                        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\" "
                        "t=\"s\"><v>2</v></c></row>"
                            + data});
    return book;
}

} // namespace

TEST(WorkbookReader, ReadsEveryKindOfCellByTheImportRules)
{
    // The whole part of a date serial counts days and the fraction is the time of day: 46142.375
    // is 30 April 2026 plus 0.375 x 24 = 9 hours, and 0.34375 x 24 = 8.25 gives 08:15. Serials 59
    // and 61 stand on either side of 60, which the 1900 system assigns to a 29 February that never
    // existed, so they must read as 28 February and 1 March.
    const Workbook book = readBook(xlsx_fixture::bookBytes(cellBook(
        "<row r=\"2\"><c r=\"A2\"><v>37.5</v></c><c r=\"B2\"><v>20</v></c><c r=\"C2\" s=\"1\"><v>59</v></c>"
        "<c r=\"D2\" s=\"1\"><v>61</v></c><c r=\"E2\" s=\"2\"><v>46142.375</v></c><c r=\"F2\" "
        "s=\"3\"><v>0.34375</v></c>"
        "<c r=\"G2\" s=\"4\"><v>0.75</v></c><c r=\"H2\" t=\"b\"><v>1</v></c><c r=\"I2\" s=\"5\"><v>7.25</v></c>"
        "<c r=\"J2\"><v>-0.1</v></c></row>"
        "<row r=\"3\"><c r=\"A3\"><f>1+1</f><v>2</v></c><c r=\"B3\" t=\"str\"><f>\"a\"&amp;\"b\"</f><v>ab</v></c>"
        "<c r=\"C3\" s=\"1\"><f>TODAY()</f><v>46270</v></c></row>")));
    ASSERT_EQ(book.sheets.size(), 1u);
    EXPECT_TRUE(book.sheets.front().loaded);
    struct Case
    {
        int row, column;
        WorkbookCellKind kind;
        QString text;
    };
    // Rows are 1-based and columns 0-based, as cellAt() takes them. The text is compared along
    // with the kind because a serial and a plain number look alike in the file: 20 in B2 has no
    // style and stays a number.
    const Case cases[] = {
        {1, 0, WorkbookCellKind::Text, QStringLiteral("Name")},
        {1, 1, WorkbookCellKind::Text, QStringLiteral("Tanaka")}, // runs joined, phonetic reading left out
        {1, 2, WorkbookCellKind::Text, QStringLiteral("Line\rtwo_x0041_")},
        {2, 0, WorkbookCellKind::Number, QStringLiteral("37.5")},
        {2, 1, WorkbookCellKind::Number, QStringLiteral("20")},
        {2, 2, WorkbookCellKind::DateTime, QStringLiteral("1900-02-28T00:00:00.000Z")},
        {2, 3, WorkbookCellKind::DateTime, QStringLiteral("1900-03-01T00:00:00.000Z")},
        {2, 4, WorkbookCellKind::DateTime, QStringLiteral("2026-04-30T09:00:00.000Z")},
        {2, 5, WorkbookCellKind::TimeOfDay, QStringLiteral("08:15:00")},
        {2, 6, WorkbookCellKind::TimeOfDay, QStringLiteral("18:00:00")},
        {2, 7, WorkbookCellKind::Boolean, QStringLiteral("true")},
        {2, 8, WorkbookCellKind::Number, QStringLiteral("7.25")}, // quoted "hrs" is not an h of a time
        {2, 9, WorkbookCellKind::Number, QStringLiteral("-0.1")},
        {3, 0, WorkbookCellKind::Number, QStringLiteral("2")}, // cached value, never worked out
        {3, 1, WorkbookCellKind::Text, QStringLiteral("ab")},
        {3, 2, WorkbookCellKind::DateTime, QStringLiteral("2026-09-05T00:00:00.000Z")},
    };
    for (const Case &c : cases) {
        const WorkbookCell *cell = cellAt(book, c.row, c.column);
        // Stops the test before a missing cell is dereferenced, and names the position.
        ASSERT_NE(cell, nullptr) << c.row << "," << c.column;
        EXPECT_EQ(cell->kind, c.kind) << c.row << "," << c.column;
        EXPECT_EQ(cell->text, c.text) << c.row << "," << c.column;
    }
    EXPECT_TRUE(book.cellProblems.isEmpty()) << book.cellProblems.join(u'\n').toStdString();
}

TEST(WorkbookReader, DamagedCellsReadAsAbsentAndAreNamed)
{
    // Three faults and one sound cell share a row: a shared string index of 9 where only 0 to 2
    // exist, the impossible serial 60 under a date style, and a formula without a saved value. D2
    // follows them to show that a damaged cell does not end the reading of its row.
    const Workbook book = readBook(xlsx_fixture::bookBytes(
        cellBook("<row r=\"2\"><c r=\"A2\" t=\"s\"><v>9</v></c><c r=\"B2\" s=\"1\"><v>60</v></c>"
                 "<c r=\"C2\"><f>1/0</f></c><c r=\"D2\"><v>4</v></c></row>")));
    EXPECT_EQ(cellAt(book, 2, 0), nullptr);
    EXPECT_EQ(cellAt(book, 2, 1), nullptr);
    EXPECT_EQ(cellAt(book, 2, 2), nullptr);
    ASSERT_NE(cellAt(book, 2, 3), nullptr);
    // Problems are expected in cell order, each with the sheet, row, column letter and decoded
    // header text. That is why column B is called 'Tanaka' and column C carries the carriage
    // return and the literal _x0041_.
    EXPECT_EQ(book.cellProblems,
              QStringList({QStringLiteral("Sheet 'Staff', row 2, column A ('Name'): the cell refers to a shared text "
                                          "the file does not hold — read as blank."),
                           QStringLiteral("Sheet 'Staff', row 2, column B ('Tanaka'): the cell holds 29 February 1900, "
                                          "a date that does not exist — read as blank."),
                           QStringLiteral("Sheet 'Staff', row 2, column C ('Line\rtwo_x0041_'): the cell is a formula "
                                          "with no saved value (formulas are not worked out here) — read as blank.")}));
}

TEST(WorkbookReader, ReadsTheSameDatesInEveryZoneAndBothDateSystems)
{
    // The suite runs under Europe/London, UTC and America/New_York: a date cell's text never moves.
    Book book;
    book.cellXfNumFmts = {0, 14};
    book.sheets.append({QStringLiteral("Training"),
                        "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>0</v></c><c r=\"B1\" s=\"1\"><v>46270</v></c></row>"});
    // The same serials are read twice with only this flag changed. The 1904 system starts at
    // serial 0 on 1 January 1904, and 46270 falls 1462 days later than under the 1900 system: 6
    // September 2030 against 5 September 2026.
    book.date1904 = true;
    const Workbook from1904 = readBook(xlsx_fixture::bookBytes(book));
    EXPECT_EQ(cellAt(from1904, 1, 0)->text, QStringLiteral("1904-01-01T00:00:00.000Z"));
    EXPECT_EQ(cellAt(from1904, 1, 1)->text, QStringLiteral("2030-09-06T00:00:00.000Z"));
    book.date1904 = false;
    const Workbook from1900 = readBook(xlsx_fixture::bookBytes(book));
    EXPECT_EQ(cellAt(from1900, 1, 1)->text, QStringLiteral("2026-09-05T00:00:00.000Z"));
}

TEST(WorkbookReader, KeepsOnlyTheChosenSheetsAndSparseRows)
{
    Book book;
    book.sharedStrings = {"<t>Name</t>"};
    book.sheets.append({QStringLiteral("Notes"), "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"});
    // The second row uses the last cell a sheet can have, so a reader that filled the gap with
    // blank rows or cells would fail the size checks below.
    book.sheets.append({QStringLiteral("Staff"), "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
                                                 "<row r=\"1048576\"><c r=\"XFD1048576\"><v>5</v></c></row>"});
    WorkbookReadOptions options;
    options.keepSheet = [](const QString &name, int) { return name == QLatin1String("Staff"); };
    const Workbook read = readBook(xlsx_fixture::bookBytes(book), options);
    // A sheet the filter turns down keeps its name and place in the list, but stays unloaded and
    // without rows. Callers can therefore still offer or report it by name.
    ASSERT_EQ(read.sheetNames(), QStringList({QStringLiteral("Notes"), QStringLiteral("Staff")}));
    EXPECT_FALSE(read.sheets[0].loaded);
    EXPECT_TRUE(read.sheets[0].rows.empty());
    const WorkbookSheet &staff = read.sheets[1];
    ASSERT_EQ(staff.rows.size(), 2u);
    EXPECT_EQ(staff.rows[1].number, 1048576);
    ASSERT_EQ(staff.rows[1].cells.size(), 1u);
    // XFD is 24 x 676 + 6 x 26 + 4 = 16384 counted from one, so 16383 counted from zero.
    EXPECT_EQ(staff.rows[1].cells[0].column, 16383);
}

TEST(WorkbookReader, RefusesFilesPastEachLimitOrDamaged)
{
    const auto sheetOf = [](const QByteArray &data) {
        Book book;
        book.sharedStrings = {"<t>Name</t>"};
        book.sheets.append({QStringLiteral("Staff"), data});
        return book;
    };
    const QByteArray plain = xlsx_fixture::bookBytes(sheetOf("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"));

    QList<Part> bomb = xlsx_fixture::bookParts(sheetOf("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"));
    // 400 KiB of zeros deflate to very little, so the archive stays under the 64 KiB file limit
    // while its contents exceed the 200 KiB allowed once unpacked. Random bytes would trip the
    // file size check instead.
    bomb << Part{QStringLiteral("xl/media/zeros.bin"), QByteArray(400 * 1024, '\0')};
    QList<Part> many = xlsx_fixture::bookParts(sheetOf({}));
    // A one-sheet book has 7 parts, so 30 extra ones give the 37 files quoted in the message.
    for (int i = 0; i < 30; ++i)
        many << Part{QStringLiteral("xl/extra/%1.bin").arg(i), "x"};
    QList<Part> entity = xlsx_fixture::bookParts(sheetOf({}));
    // bookParts() puts the sheets last, so back() is the only sheet's part here and in the
    // variants below. The refusal messages name that part.
    entity.back().content =
        "<?xml version=\"1.0\"?><!DOCTYPE lol [<!ENTITY a \"aaaa\">]><worksheet "
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData/></worksheet>";
    QList<Part> truncated = xlsx_fixture::bookParts(sheetOf("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"));
    // The last 30 bytes are exactly the closing tags of row, sheetData and worksheet, so the part
    // ends with those elements still open.
    truncated.back().content.chop(30);
    QList<Part> mismatched = xlsx_fixture::bookParts(sheetOf("<row r=\"1\"><c r=\"A1\"><v>1</v></x></row>"));
    QList<Part> encrypted = xlsx_fixture::bookParts(sheetOf({}));
    encrypted.back().encrypted = true;
    QList<Part> noWorkbook = xlsx_fixture::bookParts(sheetOf({}));
    // Index 2 is xl/workbook.xml in the order bookParts() builds; a change to that order would
    // remove another part.
    noWorkbook.removeAt(2);

    // The limits are low enough for small fixtures to cross them. They apply to the whole table,
    // so each case must stay within the limits it does not test.
    WorkbookLimits small;
    small.maxInflatedBytes = 200 * 1024;
    small.maxEntries = 20;
    small.maxFilledCells = 3;
    small.maxFileBytes = 64 * 1024;

    struct Case
    {
        const char *what;
        QByteArray bytes;
        QString message;
    };
    // The oversized bytes are no zip either, so getting the size message shows that the size is
    // checked before the format. The last two cases go one step past the edge: row 1048577, and
    // column XFE right after XFD.
    const Case cases[] = {
        {"over the file size", QByteArray(small.maxFileBytes + 1, 'P'),
         QStringLiteral("The file is larger than 65536 bytes, the most a workbook may be.")},
        {"old or protected file", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, '\0'),
         QStringLiteral("This is an older Excel file (.xls) or a password-protected workbook. Open it in Excel, remove "
                        "any password and save it as an Excel Workbook (.xlsx), then pick it again.")},
        {"not a zip", QByteArrayLiteral("Name,Role\nAnn,Carer\n"),
         QStringLiteral("This file is not an Excel workbook (.xlsx).")},
        {"zip bomb", xlsx_fixture::zipParts(bomb),
         QStringLiteral("The workbook unpacks to more than 204800 bytes, the most a workbook may hold.")},
        {"too many entries", xlsx_fixture::zipParts(many),
         QStringLiteral("The workbook holds 37 files inside it; a workbook may hold at most 20.")},
        {"document type", xlsx_fixture::zipParts(entity),
         QStringLiteral("The workbook part 'xl/worksheets/sheet1.xml' declares a document type, which a workbook never "
                        "does; the file was refused.")},
        {"encrypted entry", xlsx_fixture::zipParts(encrypted),
         QStringLiteral("The workbook is encrypted ('xl/worksheets/sheet1.xml' is password-protected). Save it "
                        "without a password and pick it again.")},
        {"no workbook part", xlsx_fixture::zipParts(noWorkbook),
         QStringLiteral("The file has no workbook part (xl/workbook.xml), so it is not an Excel workbook.")},
        {"cell cap",
         xlsx_fixture::bookBytes(sheetOf("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>1</v></c>"
                                         "<c r=\"C1\"><v>1</v></c><c r=\"D1\"><v>1</v></c></row>")),
         QStringLiteral("The workbook holds more than 3 filled cells, the most an import reads.")},
        {"row past the last",
         xlsx_fixture::bookBytes(sheetOf("<row r=\"1048577\"><c r=\"A1048577\"><v>1</v></c></row>")),
         QStringLiteral("The sheet 'Staff' refers to a cell beyond XFD1048576, the last cell a workbook can have, so "
                        "the file is damaged.")},
        {"column past the last", xlsx_fixture::bookBytes(sheetOf("<row r=\"2\"><c r=\"XFE2\"><v>1</v></c></row>")),
         QStringLiteral("The sheet 'Staff' refers to a cell beyond XFD1048576, the last cell a workbook can have, so "
                        "the file is damaged.")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(refusal(c.bytes, small), c.message) << c.what;

    // A sound workbook passes under the same small limits, so the refusals above come from their
    // own faults and not from limits that would refuse anything.
    EXPECT_EQ(refusal(plain, small), QStringLiteral("(read)"));
    for (const QList<Part> &damaged : {truncated, mismatched}) {
        const QString broken = refusal(xlsx_fixture::zipParts(damaged), small);
        EXPECT_TRUE(broken.startsWith(QStringLiteral("The workbook is damaged: the part 'xl/worksheets/sheet1.xml' is "
                                                     "broken at line 1, column ")))
            << broken.toStdString();
    }
}

TEST(WorkbookCells, NumberAndFormatRules)
{
    using namespace workbook_cells;
    EXPECT_EQ(numberText(20), QStringLiteral("20"));
    // The text keeps enough digits to give back the same double, so the rounding error of the sum
    // stays visible, while whole numbers get no decimal point.
    EXPECT_EQ(numberText(0.1 + 0.2), QStringLiteral("0.30000000000000004"));
    EXPECT_EQ(numberText(-3), QStringLiteral("-3"));
    // Formats 14, 20 and 46 are judged by their id alone, with an empty code; the 164 rows are
    // judged by their code. Letters count only outside quotes and colour names: [Red] and the
    // quoted "d" both contain a d without being dates, whereas [h] is elapsed hours and counts as
    // time.
    const struct
    {
        int id;
        const char *code;
        bool date, timeOnly;
    } formats[] = {
        {0, "", false, false},
        {14, "", true, false},
        {20, "", true, true},
        {46, "", true, true},
        {164, "yyyy-mm-dd", true, false},
        {164, "[h]:mm", true, true},
        {164, "[Red]0.00", false, false},
        {164, "0\"d\"", false, false},
        {164, "#,##0.00", false, false},
    };
    for (const auto &f : formats) {
        EXPECT_EQ(isDateFormat(f.id, QString::fromLatin1(f.code)), f.date) << f.id << " " << f.code;
        // The time-only answer is checked just for formats that are dates at all; for the others
        // the table's last column is unused.
        if (f.date) {
            EXPECT_EQ(isTimeOnlyFormat(f.id, QString::fromLatin1(f.code)), f.timeOnly) << f.id << " " << f.code;
        }
    }
    // Serial 60 has no date in the 1900 system but is an ordinary day in the 1904 one: 31 days of
    // January and 29 of February lead to 1 March 1904.
    EXPECT_EQ(serialDateTimeText(60, DateSystem::From1900), std::nullopt);
    EXPECT_EQ(serialDateTimeText(60, DateSystem::From1904), QStringLiteral("1904-03-01T00:00:00.000Z"));
    // The extra 0.000000001 day is about 0.09 milliseconds, which must vanish in the rounding and
    // not disturb the noon time.
    EXPECT_EQ(serialDateTimeText(46142.500000001, DateSystem::From1900), QStringLiteral("2026-04-30T12:00:00.000Z"));
}
