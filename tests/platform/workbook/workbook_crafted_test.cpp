// The reader against crafted files: forged zip fields, formulas that once crashed a parser, damaged parts and
// inputs sized to exhaust memory within the old bounds. Each is refused with a message or read; none crashes.
#include "platform/workbook/workbook_reader.h"
#include "tests/platform/workbook/workbook_test_zip.h"

#include <gtest/gtest.h>

using workbook_test_zip::bookEntries;
using workbook_test_zip::RawEntry;
using workbook_test_zip::rawZip;

namespace TAVRIN_UNIT {

/// The reader's refusal, or "(read)" with the book in `read`.
QString outcome(const QByteArray &bytes, const WorkbookLimits &limits = {}, Workbook *read = nullptr)
{
    try {
        WorkbookReadOptions options;
        options.limits = limits;
        Workbook book = makeWorkbookReader()->read(bytes, options);
        // The book is handed out only after a successful read, so on a refusal the caller's
        // variable keeps its previous content.
        if (read)
            *read = std::move(book);
        return QStringLiteral("(read)");
    } catch (const WorkbookReadError &e) {
        return e.message();
    }
}

// Looks in the first sheet by the row number shown in the sheet, counted from 1, and the column
// counted from 0, so B1 is (1, 1). The result is null when the row is absent as well as when the
// cell is. The book must have at least one sheet, and the pointer is valid only as long as the
// book.
const WorkbookCell *cellAt(const Workbook &book, int rowNumber, int column)
{
    for (const WorkbookRow &row : book.sheets.front().rows)
        if (row.number == rowNumber)
            return row.cell(column);
    return nullptr;
}

QByteArray sheetBook(const QByteArray &sheetData, const QList<QByteArray> &strings = {})
{
    return rawZip(bookEntries(sheetData, strings));
}

/// The workbook's entries with the sheet part's fields changed by `change`.
QByteArray forgedSheet(const std::function<void(RawEntry &)> &change,
                       const QByteArray &data = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>")
{
    QList<RawEntry> entries = bookEntries(data);
    // The pointer leads into the list, so the change is made in place and reaches the zip built on
    // the next line.
    change(*workbook_test_zip::entryNamed(entries, "xl/worksheets/sheet1.xml"));
    return rawZip(entries);
}

} // namespace TAVRIN_UNIT

TEST(WorkbookCrafted, FormulasReadByTheirSavedValuesWhateverTheirKind)
{
    using namespace TAVRIN_UNIT;
    // Each formula comes with a saved value, and that value is what must be read. The array
    // formula in C1 claims the range up to XFD1048576, about 17 billion cells, so a reader that
    // filled in the range would run out of memory. D2 refers to a shared formula by index and has
    // no text of its own.
    Workbook book;
    ASSERT_EQ(
        outcome(
            sheetBook("<row r=\"1\"><c r=\"A1\"><v>0</v></c><c r=\"B1\"><f t=\"array\" ref=\"B1\">1+1</f><v>2</v></c>"
                      "<c r=\"C1\"><f t=\"array\" ref=\"C1:XFD1048576\">ROW()</f><v>1</v></c>"
                      "<c r=\"D1\"><f t=\"shared\" ref=\"D1:D2\" si=\"0\">A1*2</f><v>0</v></c></row>"
                      "<row r=\"2\"><c r=\"D2\"><f t=\"shared\" si=\"0\"/><v>4</v></c>"
                      "<c r=\"E2\" t=\"str\"><f t=\"array\" ref=\"E2:F3\">\"x\"</f><v>x</v></c></row>"),
            {}, &book),
        QStringLiteral("(read)"));
    EXPECT_EQ(cellAt(book, 1, 1)->text, QStringLiteral("2"));
    EXPECT_EQ(cellAt(book, 1, 2)->text, QStringLiteral("1"));
    EXPECT_EQ(cellAt(book, 2, 3)->text, QStringLiteral("4"));
    EXPECT_EQ(cellAt(book, 2, 4)->text, QStringLiteral("x"));
    EXPECT_EQ(cellAt(book, 2, 5), nullptr); // an array's other cells hold nothing the file did not write
    EXPECT_TRUE(book.cellProblems.isEmpty());
}

TEST(WorkbookCrafted, ForgedZipFieldsAreRefused)
{
    using namespace TAVRIN_UNIT;
    // The small valid book used as the base for several cases, so each case differs from a
    // readable file only in what it forges.
    QList<RawEntry> six = bookEntries("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
    for (RawEntry &e : six)
        e.declaredSize = 0xFFFFFFF0u; // six parts each claiming 4 GB
    // The extra part is written, but the end record is given a count one lower than the true one,
    // so the directory holds an entry that the count leaves out.
    QList<RawEntry> hidden = bookEntries("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
    hidden << RawEntry{"xl/worksheets/sheet2.xml", QByteArray(4096, ' ')};
    // No cell depends on a picture, so a reader that checked only the parts it unpacks for the
    // sheets would miss this false checksum. The expected refusal shows that the remaining parts
    // are checked too.
    QList<RawEntry> withPicture = bookEntries("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
    withPicture << RawEntry{"xl/media/image1.png", QByteArray(3000, 'p'), true, {}, {}, false, 0, 7u};
    // The name differs from the real sheet part only in case. Part names ignore case, so these are
    // two parts under one name, and which one to read would be ambiguous.
    QList<RawEntry> twice = bookEntries("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
    twice << RawEntry{"XL/worksheets/sheet1.xml", "<worksheet/>"};
    // A declared compressed size of 1 MiB is far more than the whole file holds, so reading the
    // part would go beyond its end.
    QByteArray pastEnd = forgedSheet([](RawEntry &e) { e.declaredCompressed = 1u << 20; });
    QByteArray tail = sheetBook("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
    tail.append(QByteArray(10, 'x')); // a comment the end record does not declare: harmless, still read

    // Each case pairs a file with the exact message expected, because the user sees that text and
    // it must name the damaged part. A refusal for some other reason would therefore fail the test
    // as well.
    const struct
    {
        const char *what;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"inflated size forged large", forgedSheet([](RawEntry &e) { e.declaredSize = 0xFFFFFFF0u; }),
         QStringLiteral("The workbook is damaged: the part 'xl/worksheets/sheet1.xml' unpacks to less than its zip "
                        "container declares.")},
        {"inflated size forged small", forgedSheet([](RawEntry &e) { e.declaredSize = 10; }),
         QStringLiteral("The workbook is damaged: the part 'xl/worksheets/sheet1.xml' unpacks to more than its zip "
                        "container declares.")},
        {"six forged entries", rawZip(six),
         QStringLiteral(
             "The workbook is damaged: the part '[Content_Types].xml' unpacks to less than its zip container "
             "declares.")},
        {"zip64 sizes forged", forgedSheet([](RawEntry &e) {
             // The size of 1 TiB does not fit the 32-bit field, so it can only be declared through
             // the zip64 one; the false value must be noticed there just as in the ordinary field.
             e.zip64 = true;
             e.declaredSize = 1ULL << 40;
         }),
         QStringLiteral("The workbook is damaged: the part 'xl/worksheets/sheet1.xml' unpacks to less than its zip "
                        "container declares.")},
        {"data past the file", pastEnd,
         QStringLiteral("The workbook is damaged: the part 'xl/worksheets/sheet1.xml' runs past the end of the file.")},
        {"central record beyond the count", rawZip(hidden, int(hidden.size()) - 1),
         QStringLiteral("The workbook is damaged: its zip container's directory holds more files than its end record "
                        "counts.")},
        {"encrypted flag", forgedSheet([](RawEntry &e) { e.flags = 1; }),
         QStringLiteral("The workbook is encrypted ('xl/worksheets/sheet1.xml' is password-protected). Save it without "
                        "a password and pick it again.")},
        {"stored with two sizes", forgedSheet([](RawEntry &e) {
             // A stored part is not compressed, so its two sizes must be equal; changing only one
             // of them makes the entry contradict itself.
             e.deflate = false;
             e.declaredSize = 5;
         }),
         QStringLiteral("The workbook is damaged: the part 'xl/worksheets/sheet1.xml' declares two different sizes.")},
        {"checksum of a part read", forgedSheet([](RawEntry &e) { e.declaredCrc = 1; }),
         QStringLiteral("The workbook is damaged: the part 'xl/worksheets/sheet1.xml' fails its checksum.")},
        {"checksum of a part not read", rawZip(withPicture),
         QStringLiteral("The workbook is damaged: the part 'xl/media/image1.png' fails its checksum.")},
        {"one part twice", rawZip(twice),
         QStringLiteral("The workbook is damaged: its zip container holds the part 'XL/worksheets/sheet1.xml' twice.")},
        {"1-byte file", QByteArray("P"), QStringLiteral("This file is not an Excel workbook (.xlsx).")},
        {"renamed text file", QByteArray("Name,Role\nAnn,Carer\n"),
         QStringLiteral("This file is not an Excel workbook (.xlsx).")},
        {"OLE file", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(4096, '\0'),
         QStringLiteral("This is an older Excel file (.xls) or a password-protected workbook. Open it in Excel, remove "
                        "any password and save it as an Excel Workbook (.xlsx), then pick it again.")},
        {"zip without its end", sheetBook("").left(200),
         QStringLiteral("The workbook is damaged: the end of its zip container could not be found.")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(outcome(c.bytes), c.message) << c.what;

    // Sizes that are true read the same through zip64 fields and through the 32-bit ones.
    Workbook book;
    // The counterpart to the forged cases: zip64 fields and stored parts are legal, and as long as
    // their sizes are true the reader must accept them.
    EXPECT_EQ(outcome(forgedSheet([](RawEntry &e) { e.zip64 = true; }), {}, &book), QStringLiteral("(read)"));
    EXPECT_EQ(cellAt(book, 1, 0)->text, QStringLiteral("1"));
    EXPECT_EQ(outcome(tail), QStringLiteral("(read)"));
    EXPECT_EQ(outcome(forgedSheet([](RawEntry &e) { e.deflate = false; })), QStringLiteral("(read)"));
}

TEST(WorkbookCrafted, DamagedPartsAreRefusedAndNamed)
{
    using namespace TAVRIN_UNIT;
    // Cuts off the end of the sheet and puts an unfinished tag with bytes that are not valid text
    // in its place, so the parser fails in the middle of the part.
    QList<RawEntry> mangled = bookEntries("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
    RawEntry *sheet = workbook_test_zip::entryNamed(mangled, "xl/worksheets/sheet1.xml");
    sheet->data.chop(20);
    sheet->data += QByteArray("<c r=\"B\x01\xFF<<", 10);
    const QString mangledOutcome = outcome(rawZip(mangled));
    // Only the beginning is compared, since the column depends on where exactly the parser gives
    // up.
    EXPECT_TRUE(mangledOutcome.startsWith(
        QStringLiteral("The workbook is damaged: the part 'xl/worksheets/sheet1.xml' is broken at line 1, column ")))
        << mangledOutcome.toStdString();

    QList<RawEntry> cut = bookEntries("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
    workbook_test_zip::entryNamed(cut, "xl/worksheets/sheet1.xml")->data.chop(9); // "</worksheet>" cut short
    EXPECT_TRUE(outcome(rawZip(cut)).contains(QStringLiteral("is broken at line 1")));

    // Entity b expands to a four times, the pattern by which a short text can be made to grow
    // enormously when such entities are nested. The reader refuses the declaration itself, so it
    // does not matter how large the expansion would be.
    QList<RawEntry> doctype = bookEntries({});
    workbook_test_zip::entryNamed(doctype, "xl/sharedStrings.xml")->data =
        "<?xml version=\"1.0\"?><!DOCTYPE sst [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]><sst>&b;</sst>";
    EXPECT_EQ(outcome(rawZip(doctype)), QStringLiteral("The workbook part 'xl/sharedStrings.xml' declares a document "
                                                       "type, which a workbook never does; the file was refused."));

    // The 80 elements are left unclosed, which is also an XML error once "</is>" is reached.
    // Expecting the message about depth shows that the bound of 64 takes effect on the way in,
    // before the parser gets to that mismatch.
    QByteArray deep;
    for (int i = 0; i < 80; ++i)
        deep += "<x>";
    EXPECT_EQ(outcome(sheetBook("<row r=\"1\"><c r=\"A1\"><is>" + deep + "</is></c></row>")),
              QStringLiteral("The workbook part 'xl/worksheets/sheet1.xml' nests its elements more than 64 deep, which "
                             "a workbook never does; the file was refused."));

    // The workbook part still lists the sheet, so the message can name it as 'Staff' although its
    // own part is gone.
    QList<RawEntry> missingSheet = bookEntries({});
    missingSheet.removeIf([](const RawEntry &e) { return e.name == "xl/worksheets/sheet1.xml"; });
    EXPECT_EQ(outcome(rawZip(missingSheet)),
              QStringLiteral("The workbook is damaged: the part of its sheet 'Staff' is missing."));
    // A reference is letters followed by digits; with the order reversed no column can be read
    // from it, and guessing one could put the value in the wrong place.
    EXPECT_EQ(
        outcome(sheetBook("<row r=\"1\"><c r=\"1A\"><v>1</v></c></row>")),
        QStringLiteral("The workbook holds a cell reference that cannot be read ('1A'), so the file is damaged."));
}

TEST(WorkbookCrafted, EveryBoundIsCountedAsItReads)
{
    using namespace TAVRIN_UNIT;
    // Small limits let a few bytes reach each bound. Three texts of 7 bytes make 21, just over 20;
    // two runs of 5 make one text of 10, over 8; and five cells that have only a format exceed 4.
    WorkbookLimits small;
    small.maxSharedStrings = 3;
    // This bound also covers texts written in the cells themselves: the case with inline texts
    // adds 8 + 8 + 5 = 21 bytes, each text within its own limit of 8, and is refused for the sum.
    small.maxSharedStringBytes = 20;
    small.maxCellTextBytes = 8;
    small.maxFilledCells = 4;
    // The last two cases do not depend on these limits but on the size of a sheet: row 1048577 is
    // one past the last row, and column XFE is the one after XFD.
    const struct
    {
        const char *what;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"shared strings", sheetBook({}, {"<t/>", "<t/>", "<t/>", "<t/>"}),
         QStringLiteral("The workbook holds more than 3 shared texts, the most an import reads.")},
        {"shared string bytes", sheetBook({}, {"<t>abcdefg</t>", "<t>abcdefg</t>", "<t>abcdefg</t>"}),
         QStringLiteral("The workbook's shared texts come to more than 20 bytes, the most an import reads.")},
        {"one shared string", sheetBook({}, {"<r><t>abcde</t></r><r><t>fghij</t></r>"}),
         QStringLiteral("The workbook holds a text of more than 8 bytes in one cell, the most an import reads.")},
        {"inline text", sheetBook("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>123456789</t></is></c></row>"),
         QStringLiteral("The workbook holds a text of more than 8 bytes in one cell, the most an import reads.")},
        {"inline texts together",
         sheetBook("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>12345678</t></is></c><c r=\"B1\" t=\"str\">"
                   "<f>A1</f><v>12345678</v></c><c r=\"C1\" t=\"inlineStr\"><is><t>12345</t></is></c></row>"),
         QStringLiteral("The workbook's cell texts come to more than 20 bytes, the most an import reads.")},
        {"formatted empty cells count",
         sheetBook("<row r=\"1\"><c r=\"A1\" s=\"1\"/><c r=\"B1\" s=\"1\"/><c r=\"C1\" s=\"1\"/><c r=\"D1\" s=\"1\"/>"
                   "<c r=\"E1\" s=\"1\"/></row>"),
         QStringLiteral("The workbook holds more than 4 filled cells, the most an import reads.")},
        {"row past the last", sheetBook("<row r=\"1048577\"/>"),
         QStringLiteral("The sheet 'Staff' refers to a cell beyond XFD1048576, the last cell a workbook can have, so "
                        "the file is damaged.")},
        {"column past the last", sheetBook("<row r=\"2\"><c r=\"XFE2\"><v>1</v></c></row>"),
         QStringLiteral("The sheet 'Staff' refers to a cell beyond XFD1048576, the last cell a workbook can have, so "
                        "the file is damaged.")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(outcome(c.bytes, small), c.message) << c.what;
    // Within the bounds: three strings of up to 8 bytes.
    EXPECT_EQ(outcome(sheetBook({}, {"<t>abcdefgh</t>", "<t>a</t>", "<t/>"}), small), QStringLiteral("(read)"));
}

TEST(WorkbookCrafted, LargeGeneratedInputsAreRefusedOrReadWithoutHoldingThem)
{
    using namespace TAVRIN_UNIT;
    using workbook_test_zip::repeated;
    using workbook_test_zip::zipWithGeneratedPart;
    // The shared strings part is taken out because the generated one is added under the same name;
    // leaving both would be refused as a duplicate part before the bound is reached.
    QList<RawEntry> base = bookEntries("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>");
    base.removeIf([](const RawEntry &e) { return e.name == "xl/sharedStrings.xml"; });
    // 52 million empty shared strings, a thousand to a block.
    QByteArray block;
    for (int i = 0; i < 1000; ++i)
        block += "<si/>";
    // 52,000 blocks of 1,000 elements, each 5 bytes long, unpack to about 260 MB. The part comes
    // from a function called block by block, so the test need not build that text as one string
    // either.
    const QByteArray strings =
        zipWithGeneratedPart(base, "xl/sharedStrings.xml",
                             repeated(
                                 "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">", 52'000,
                                 [&block](std::int64_t) { return block; }, "</sst>"));
    // The file itself stays under 2 MiB, which shows that a limit on file size would not stop such
    // input.
    EXPECT_LT(strings.size(), 2 * 1024 * 1024);
    // No limits are passed, so the default bound of 2,000,000 applies. It is passed early in the
    // part, long before the 52 million entries have been read, and counting while reading is what
    // makes it possible to stop there.
    EXPECT_EQ(outcome(strings),
              QStringLiteral("The workbook holds more than 2000000 shared texts, the most an import reads."));

    // A sheet of formatted empty cells, sixteen to a row: past the cell bound it is refused, within it read as
    // a sheet without rows.
    QList<RawEntry> sheetless = bookEntries({});
    sheetless.removeIf([](const RawEntry &e) { return e.name == "xl/worksheets/sheet1.xml"; });
    // Builds a book whose sheet has the given number of rows with 16 formatted cells each and no
    // values. It captures sheetless by reference, so it must not outlive that list.
    const auto emptyCells = [&sheetless](std::int64_t rows) {
        return zipWithGeneratedPart(
            sheetless, "xl/worksheets/sheet1.xml",
            repeated(
                "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>", rows,
                [](std::int64_t r) -> QByteArray {
                    // The generator's index is zero-based while sheet rows are numbered from 1,
                    // hence the added one.
                    const QByteArray n = QByteArray::number(r + 1);
                    QByteArray row = "<row r=\"" + n + "\">";
                    for (char c = 'A'; c < 'A' + 16; ++c)
                        row += QByteArray("<c r=\"") + c + n + "\" s=\"1\"/>";
                    return row + "</row>";
                },
                "</sheetData></worksheet>"));
    };
    // 130,000 rows of 16 cells are 2,080,000 cells, just above the bound of 2,000,000. The cells
    // hold no value, but reading them takes work all the same, so they count.
    EXPECT_EQ(outcome(emptyCells(130'000)),
              QStringLiteral("The workbook holds more than 2000000 filled cells, the most an import reads."));
    Workbook book;
    // 60,000 rows of 16 cells are 960,000, within the bound. They are counted but not kept, so the
    // sheet ends up without a single row.
    EXPECT_EQ(outcome(emptyCells(60'000), {}, &book), QStringLiteral("(read)"));
    EXPECT_TRUE(book.sheets.front().rows.empty());
}

TEST(WorkbookCrafted, CellsOfEveryTypeAndOrderAreReadOrNamed)
{
    using namespace TAVRIN_UNIT;
    Workbook book;
    // The sheet text holds bare rows because the helper supplies the element around them. To place
    // mergeCells after the rows, the string closes sheetData itself and opens an empty one at the
    // end, which the helper's closing tag then completes.
    ASSERT_EQ(
        outcome(sheetBook("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
                          "<row r=\"3\"><c r=\"B3\"><v>2</v></c><c r=\"A3\"><v>1</v></c><c r=\"B3\"><v>3</v></c></row>"
                          "<row r=\"2\"><c r=\"A2\" t=\"d\"><v>2026-03-29T01:30:00+01:00</v></c>"
                          "<c r=\"B2\" t=\"d\"><v>09:45:00</v></c><c r=\"C2\" t=\"e\"><v>#REF!</v></c>"
                          "<c r=\"D2\" t=\"b\"><v>maybe</v></c><c r=\"E2\" t=\"q\"><v>1</v></c>"
                          "<c r=\"F2\" t=\"d\"><v>2026-02-30</v></c><c r=\"G2\"><v>12abc</v></c></row>"
                          "<row r=\"5\"><c r=\"A5\" t=\"inlineStr\"><is><t>merged</t></is></c>"
                          "<c r=\"B5\"><v>9</v></c><c r=\"C5\"><v>8</v></c></row>"
                          "<row r=\"6\"><c r=\"A6\"><v>7</v></c><c r=\"B6\" t=\"e\"><v>#N/A</v></c></row>"
                          "</sheetData><mergeCells count=\"1\"><mergeCell ref=\"A5:B6\"/></mergeCells><sheetData>",
                          {"<t>Name</t>", "<t>Hours</t>"}),
                {}, &book),
        QStringLiteral("(read)"));
    const WorkbookSheet &sheet = book.sheets.front();
    // Rows 1, 2, 3 and 5 remain. Row 6 lies wholly within the merged range A5:B6, below its first
    // cell, so nothing of it is left and it does not become an empty row.
    ASSERT_EQ(sheet.rows.size(), 4u);
    EXPECT_EQ(sheet.rows[1].number, 2);                                                 // rows put in order
    // 01:30 at an offset of +01:00 is 00:30 in UTC, and the text is given in that form with
    // milliseconds and a Z.
    EXPECT_EQ(sheet.rows[1].cells[0].text, QStringLiteral("2026-03-29T00:30:00.000Z")); // offset taken off
    EXPECT_EQ(sheet.rows[1].cells[0].kind, WorkbookCellKind::DateTime);
    EXPECT_EQ(sheet.rows[1].cells[1].text, QStringLiteral("09:45:00"));
    EXPECT_EQ(sheet.rows[1].cells[1].kind, WorkbookCellKind::TimeOfDay);
    // The file gives B3, A3 and then B3 again. Sorting by column and keeping the later of the two
    // equal references leaves A3 = 1 and B3 = 3.
    ASSERT_EQ(sheet.rows[2].cells.size(), 2u); // cells put in order, the one given twice keeps its last value
    EXPECT_EQ(sheet.rows[2].cells[0].text, QStringLiteral("1"));
    EXPECT_EQ(sheet.rows[2].cells[1].text, QStringLiteral("3"));
    EXPECT_EQ(sheet.rows[3].number, 5); // the merged range keeps its first cell only
    ASSERT_EQ(sheet.rows[3].cells.size(), 2u);
    EXPECT_EQ(sheet.rows[3].cells[0].text, QStringLiteral("merged"));
    // B5 is inside the merged range and is dropped with its 9, so the second cell is C5, which
    // lies outside it.
    EXPECT_EQ(sheet.rows[3].cells[1].text, QStringLiteral("8"));
    // Unreadable cells in row 2 become blanks with one line each, in the order of the file, and do
    // not stop the import. 30 February has the right form but is no real date. The #N/A in B6 is
    // not listed, since the merge hides that cell anyway.
    EXPECT_EQ(
        book.cellProblems,
        QStringList({QStringLiteral("Sheet 'Staff', row 2, column C: the cell holds the error #REF! — read as blank."),
                     QStringLiteral("Sheet 'Staff', row 2, column D: the cell holds a true/false value that cannot "
                                    "be read ('maybe') — read as blank."),
                     QStringLiteral("Sheet 'Staff', row 2, column E: the cell has a type this reader does not know "
                                    "('q') — read as blank."),
                     QStringLiteral("Sheet 'Staff', row 2, column F: the cell holds a date that cannot be read "
                                    "('2026-02-30') — read as blank."),
                     QStringLiteral("Sheet 'Staff', row 2, column G: the cell holds a number that cannot "
                                    "be read ('12abc') — read as blank.")}));
}

TEST(WorkbookCrafted, PartsAreFoundByRelativeAndAbsoluteTargets)
{
    using namespace TAVRIN_UNIT;
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // Rewrites both links in the chain a reader follows: from the package to the workbook part,
    // and from the workbook to its sheet and shared strings. The parts keep their names, so only
    // the way the targets are written varies.
    const auto withTargets = [&](const QByteArray &office, const QByteArray &sheet, const QByteArray &strings) {
        QList<RawEntry> entries = bookEntries("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>", {"<t>Name</t>"});
        workbook_test_zip::entryNamed(entries, "_rels/.rels")->data =
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
            "Id=\"rId1\" Type=\""
            + rel + "/officeDocument\" Target=\"" + office + "\"/></Relationships>";
        workbook_test_zip::entryNamed(entries, "xl/_rels/workbook.xml.rels")->data =
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
            "Id=\"rId1\" Type=\""
            + rel + "/worksheet\" Target=\"" + sheet + "\"/><Relationship Id=\"rId2\" Type=\"" + rel
            + "/sharedStrings\" Target=\"" + strings + "\"/></Relationships>";
        return rawZip(entries);
    };
    // A target with a leading slash starts at the root of the package; others start in the folder
    // of the part that refers to them. From xl, "../xl/worksheets/./sheet1.xml" goes up to the
    // root and down again to the same sheet. "%73" is an escaped "s", so the third strings target
    // also names sharedStrings.xml.
    const struct
    {
        QByteArray office, sheet, strings;
    } targets[] = {
        {"xl/workbook.xml", "worksheets/sheet1.xml", "sharedStrings.xml"},
        {"/xl/workbook.xml", "/xl/worksheets/sheet1.xml", "/xl/sharedStrings.xml"},
        {"./xl/workbook.xml", "../xl/worksheets/./sheet1.xml", "%73haredStrings.xml"},
        {"XL/Workbook.xml", "worksheets/SHEET1.xml", "sharedstrings.xml"}, // part names ignore case
    };
    for (const auto &t : targets) {
        // A fresh book in each round, so a result left from the previous targets cannot pass for
        // this one.
        Workbook book;
        ASSERT_EQ(outcome(withTargets(t.office, t.sheet, t.strings), {}, &book), QStringLiteral("(read)"))
            << t.sheet.constData();
        ASSERT_NE(cellAt(book, 1, 0), nullptr) << t.sheet.constData();
        // The cell holds only an index into the shared strings, so reading "Name" proves that the
        // sheet and the strings part were both found.
        EXPECT_EQ(cellAt(book, 1, 0)->text, QStringLiteral("Name")) << t.sheet.constData();
    }
    // From xl, the second ".." would climb above the root of the package. Such a target matches no
    // part, and the sheet counts as missing.
    EXPECT_EQ(outcome(withTargets("xl/workbook.xml", "../../sheet1.xml", "sharedStrings.xml")),
              QStringLiteral("The workbook is damaged: the part of its sheet 'Staff' is missing."));
}

TEST(WorkbookCrafted, ProblemsAreListedUpToAThousandThenCounted)
{
    using namespace TAVRIN_UNIT;
    QByteArray rows;
    // Builds 1,200 rows with one error cell each, 200 more than the reader lists one by one.
    for (int r = 1; r <= 1200; ++r)
        rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r)
                + "\" t=\"e\"><v>#N/A</v></c></row>";
    Workbook book;
    ASSERT_EQ(outcome(sheetBook(rows), {}, &book), QStringLiteral("(read)"));
    // The list holds 1,000 single problems and one closing line that counts the other 1,200 -
    // 1,000 = 200. The cap keeps a badly damaged sheet from producing an endless report, while the
    // count still tells the user how much was left blank.
    ASSERT_EQ(book.cellProblems.size(), 1001);
    EXPECT_EQ(book.cellProblems.front(),
              QStringLiteral("Sheet 'Staff', row 1, column A: the cell holds the error #N/A — read as blank."));
    EXPECT_EQ(book.cellProblems.back(), QStringLiteral("200 more cells could not be read (read as blank)."));
}
