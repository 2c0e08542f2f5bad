// The generic report renderer, read back with poppler-utils: page size and orientation, embedded fonts,
// the header, title row and footer on every page, headings only at a table's start, empty reports,
// replacement characters, rows cut between pages, long words (printed smaller before they are broken), a heading
// kept with its first row, the organisation block and logo.
#include "app/services/reports/pdf_report_renderer.h"

#include "tests/ui/reports/poppler_tools.h"
#include "tests/ui/reports/report_fixtures.h"

#include <QFile>
#include <QFontDatabase>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using ::testing::HasSubstr;
using ::testing::Not;
using namespace reportfixtures;

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would leave only the helper. It expands to an open `if` without its semicolon, so write it as a
// statement of its own and never directly before an `else`.
#define REQUIRE_POPPLER()                                                                                              \
    if (!poppler::available())                                                                                         \
    GTEST_SKIP() << "poppler-utils missing (scripts/setup.sh installs them)"

// The gmock string matchers work on std::string, and a failure then prints readable text.
std::string s(const QString &text)
{
    return text.toStdString();
}

// QString::count returns a qsizetype; the cast lets results be compared with plain int values.
int countOf(const QString &haystack, const QString &needle)
{
    return int(haystack.count(needle));
}

TEST(PdfReport, TableOverThreePagesRepeatsTitleAndCountsPages)
{
    REQUIRE_POPPLER();
    // A hundred rows are enough to fill two pages and start a third, which gives the loop below a
    // first, a middle and a last page.
    PdfReportData data = reportData({staffSection(100, u"North House"_s)});
    data.orgHeader = organisation(false);
    const QByteArray pdf = generateReportPdfFromRaw(data);
    ASSERT_EQ(poppler::pageCount(pdf), 3);
    // A4 measures 595 x 842 points in portrait.
    EXPECT_THAT(s(poppler::pageSizeLine(pdf)), HasSubstr("595 x 842"));
    EXPECT_THAT(s(poppler::pageSizeLine(pdf)), HasSubstr("A4"));
    for (int page = 1; page <= 3; ++page) {
        const QString text = poppler::pageText(pdf, page);
        SCOPED_TRACE(page);
        EXPECT_THAT(s(text), HasSubstr("Staff Register"));
        EXPECT_THAT(s(text), HasSubstr("42 staff"));
        EXPECT_THAT(s(text), HasSubstr(s(u"Page %1 of 3"_s.arg(page))));
        EXPECT_THAT(s(text), HasSubstr("Generated 7 Mar 2026 09:05"));
        EXPECT_THAT(s(text), HasSubstr("Riverside Care Ltd"));
        // "Employment" is a column heading, so it stands for the whole heading row: expected once
        // on page 1 and not at all where the same table runs on.
        EXPECT_EQ(countOf(text, u"Employment"_s), page == 1 ? 1 : 0);
        EXPECT_EQ(countOf(text, u"North House"_s) > 0, true); // the site column, and the band on page 1
    }
    const QString fonts = poppler::run(u"pdffonts"_s, {}, pdf);
    EXPECT_THAT(s(fonts), HasSubstr("LiberationSans"));
    // pdffonts prints two lines of headings before the fonts; mid(2) drops them.
    for (const QString &line : fonts.split(u'\n', Qt::SkipEmptyParts).mid(2)) {
        const QStringList cols = line.simplified().split(u' ');
        ASSERT_GE(cols.size(), 5);
        // Columns are counted from the end because a font type such as "CID TrueType" contains a
        // space. The last five fields are emb, sub, uni and the two numbers of the object ID. A
        // line of nine fields therefore has its emb value at index 4.
        EXPECT_EQ(cols[cols.size() - 5], u"yes"_s) << s(line); // embedded
    }
    QTemporaryDir dir;
    // Rendering is a separate check that each page can be drawn; 20 dpi keeps it quick, since only
    // the number of pictures matters.
    EXPECT_EQ(poppler::renderPages(pdf, dir.path(), u"p"_s, 20), 3);
}

TEST(PdfReport, LandscapeSwapsThePage)
{
    REQUIRE_POPPLER();
    // The second argument asks for landscape, so the same A4 measurements are expected the other
    // way round.
    const QByteArray pdf = generateReportPdfFromRaw(reportData({staffSection(5)}, true));
    EXPECT_THAT(s(poppler::pageSizeLine(pdf)), HasSubstr("842 x 595"));
}

TEST(PdfReport, EmptySectionsPrintTheEmptyMessageAndNoHeading)
{
    REQUIRE_POPPLER();
    // One section has a title but no rows and the other has neither. Both count as empty, so the
    // message takes the place of the titled band as well as of the heading row.
    PdfReportData data = reportData({PdfReportSection{u"North House"_s, {}}, PdfReportSection{}});
    data.emptyMessage = u"No staff match these filters."_s;
    const QByteArray pdf = generateReportPdfFromRaw(data);
    ASSERT_EQ(poppler::pageCount(pdf), 1);
    const QString text = poppler::pageText(pdf, 1);
    EXPECT_THAT(s(text), HasSubstr("No staff match these filters."));
    EXPECT_THAT(s(text), Not(HasSubstr("North House")));
    EXPECT_THAT(s(text), Not(HasSubstr("Employment")));
    EXPECT_THAT(s(text), HasSubstr("Page 1 of 1"));
}

TEST(PdfReport, UntitledSectionsEachPrintTheirHeadingRow)
{
    REQUIRE_POPPLER();
    // Neither section has a title to set it apart, so the heading row is what marks where the
    // second table starts: two sections, two headings.
    const QByteArray pdf = generateReportPdfFromRaw(reportData({staffSection(3), staffSection(2)}));
    const QString text = poppler::pageText(pdf, 1);
    EXPECT_EQ(countOf(text, u"Employment"_s), 2);
}

TEST(PdfReport, PrintsReplacementsAndQuestionMarksForMissingGlyphs)
{
    REQUIRE_POPPLER();
    // The row mixes characters that are replaced with one that is kept: the en dash becomes "-",
    // curly quotes become straight ones, the ellipsis three dots and the euro sign "EUR", while
    // the accented e is printed as it is. The two private-use characters have no glyph and give
    // one question mark each.
    PdfReportData data =
        reportData({PdfReportSection{u"Week 1 \u2013 North"_s,
                                     {{u"\u201CQuoted\u201D\u2026"_s, u"\u20AC5 caf\u00E9"_s, u"A\tB"_s,
                                       u"\uE000\uE001"_s, u"x"_s, u"x"_s, u"x"_s, u"x"_s}}}});
    const QString text = poppler::pageText(generateReportPdfFromRaw(data), 1);
    EXPECT_THAT(s(text), HasSubstr("Week 1 - North"));
    EXPECT_THAT(s(text), HasSubstr("\"Quoted\"..."));
    EXPECT_THAT(s(text), HasSubstr(s(u"EUR5 caf\u00E9"_s)));
    EXPECT_THAT(s(text), HasSubstr("??"));
}

TEST(PdfReport, EmojiAndSymbolsTheReportFontLacksPrintFromTheFallbackFont)
{
    REQUIRE_POPPLER();
    // The fallback cases depend on an installed font as well as on poppler, so they have a skip of
    // their own.
    if (!QFontDatabase::families().contains(u"Symbola"_s))
        GTEST_SKIP() << "the Symbola font is missing (scripts/setup.sh installs fonts-symbola)";
    // What pdftotext reads back; it cannot map glyphs beyond the first 65536 characters back to text,
    // so for those the text around them and the font they come from show that they were printed.
    const struct
    {
        QString typed;
        QString printed;
    } cases[] = {
        {u"Amy \U0001F600 Lee"_s, u"Amy"_s},
        {u"Tea \u2615"_s, u"Tea \u2615"_s},
        {u"Love \u2764\uFE0F"_s, u"Love \u2764"_s}, // the variation selector prints nothing
        {u"Caf\u00E9"_s, u"Caf\u00E9"_s},           // the report font's own
    };
    for (const auto &c : cases) {
        PdfReportData data = reportData(
            {PdfReportSection{c.typed, {{c.typed, u"x"_s, u"x"_s, u"x"_s, u"x"_s, u"x"_s, u"x"_s, u"x"_s}}}});
        data.title = c.typed;
        const QByteArray pdf = generateReportPdfFromRaw(data);
        const QString text = poppler::pageText(pdf, 1);
        // The typed text is used as the report title, the section title and the first cell, hence
        // three occurrences.
        EXPECT_EQ(countOf(text, c.printed), 3) << s(c.typed) << "\n" << s(text);
        // A question mark is what a character without a glyph prints as, so finding none shows
        // that the symbols came from some font.
        EXPECT_THAT(s(text), Not(HasSubstr("?"))) << s(c.typed);
    }
    // The emoji cannot be read back as text, so its proof is that the fallback font appears in the
    // document's font list.
    const PdfReportData mixed = reportData({PdfReportSection{
        u"Staff"_s, {{u"Amy \U0001F600"_s, u"x"_s, u"x"_s, u"x"_s, u"x"_s, u"x"_s, u"x"_s, u"x"_s}}}});
    EXPECT_THAT(s(poppler::run(u"pdffonts"_s, {}, generateReportPdfFromRaw(mixed))), HasSubstr("Symbola"));
}

TEST(PdfReport, OrganisationBlockOnPageOneAndGreyNameLater)
{
    REQUIRE_POPPLER();
    // Eighty rows push the table past page 1, so that there is a later page to compare with.
    PdfReportData data = reportData({staffSection(80)});
    data.orgHeader = organisation(true);
    const QByteArray pdf = generateReportPdfFromRaw(data);
    ASSERT_GE(poppler::pageCount(pdf), 2);
    const QString first = poppler::pageText(pdf, 1);
    const QString second = poppler::pageText(pdf, 2);
    EXPECT_THAT(s(first), HasSubstr("Riverside Care Ltd"));
    // `pdftotext -layout` pads with runs of spaces and keeps line breaks; simplified() folds them
    // so that the joined contact line can be matched as one string.
    EXPECT_THAT(s(first.simplified()),
                HasSubstr(s(u"1 Mill Lane, Leeds LS1 4AB \u00B7 0113 496 0000 \u00B7 riverside.example"_s)));
    EXPECT_THAT(s(second), HasSubstr("Riverside Care Ltd"));
    EXPECT_THAT(s(second), Not(HasSubstr("Mill Lane")));
    const QString images = poppler::run(u"pdfimages"_s, {u"-list"_s}, pdf);
    EXPECT_THAT(s(images), HasSubstr("image")); // the logo
    // After two heading lines, `pdfimages -list` prints one row per image with the page number
    // first. A logo drawn again on page 2 would add a row starting with 2.
    const QStringList imageRows = images.split(u'\n', Qt::SkipEmptyParts).mid(2);
    for (const QString &row : imageRows)
        EXPECT_THAT(s(row.simplified().section(u' ', 0, 0)), "1"); // page 1 only
}

TEST(PdfReport, BlankOrganisationPrintsNoBlock)
{
    REQUIRE_POPPLER();
    PdfReportData withBlank = reportData({staffSection(2)});
    // Spaces and no-break spaces alone must count as blank. Otherwise an empty-looking block would
    // be printed above the title.
    withBlank.orgHeader.name = u"   "_s;
    withBlank.orgHeader.address = u" \u00A0 "_s;
    const QString text = poppler::pageText(generateReportPdfFromRaw(withBlank), 1);
    // The title is the first text of the page.
    EXPECT_TRUE(text.trimmed().startsWith(u"Staff Register"_s)) << s(text.left(200));
}

TEST(PdfReport, LongCellInNarrowColumnIsCutAcrossPagesAndKeepsEveryWord)
{
    REQUIRE_POPPLER();
    QString longText;
    // Each word takes six characters with its space ("w0000 "), so the loop stops after 1707
    // words, at 10242 characters. The numbers make every word unique, so a lost one can be
    // noticed.
    for (int i = 0; longText.size() < 10240; ++i)
        longText += u"w%1 "_s.arg(i, 4, 10, QChar(u'0'));
    // A word of 3000 letters cannot fit a column at any readable size, so it has to be broken; the
    // "y" added below marks its end.
    QString longWord(3000, u'x');
    PdfReportData data = reportData(
        {PdfReportSection{{}, {{u"a"_s, longText, longWord + u"y"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s}}}});
    data.firstColumnWidth = 60;
    const QByteArray pdf = generateReportPdfFromRaw(data);
    const QStringList pages = poppler::pageTexts(pdf);
    // The texts are split at form feeds and the count comes from pdfinfo; if they disagreed, the
    // checks on the joined text would not cover the whole document.
    ASSERT_EQ(pages.size(), poppler::pageCount(pdf));
    ASSERT_GT(pages.size(), 1);
    const QString all = pages.join(QString());
    const QString flat = all.simplified();
    // Samples every 97th word, from w0000 to w1649. The bound i * 6 < 10240 keeps i at 1706 or
    // below, the last word written.
    for (int i = 0; i * 6 < 10240; i += 97)
        EXPECT_THAT(s(flat), HasSubstr(s(u"w%1"_s.arg(i, 4, 10, QChar(u'0')))));
    EXPECT_THAT(s(all), HasSubstr("y"));
    // The long word is broken at unknown places, so its letters are counted over all pages
    // instead. This works only while no other text in the report contains a lowercase x.
    EXPECT_EQ(QString(all).remove(QRegularExpression(u"[^x]"_s)).size(), 3000 + 0);
}

/// The page (1-based) of `pages` (one text a page) whose text holds `needle`, or 0.
int pageHolding(const QStringList &pages, const QString &needle)
{
    // The first match wins, so for text printed on several pages this gives the earliest one.
    for (int p = 0; p < pages.size(); ++p)
        if (pages.at(p).contains(needle))
            return p + 1;
    return 0;
}

TEST(PdfReport, AHeadingNeverStaysAtAPageFootWithoutItsFirstRow)
{
    REQUIRE_POPPLER();
    // A first row many lines tall, its marker at its end: wherever the heading lands, the whole row is there.
    QString tall;
    for (int i = 0; i < 40; ++i)
        tall += u"word%1 "_s.arg(i);
    const ReportRow first{tall, tall, tall, tall + u"FIRSTROWEND"_s, tall, tall, tall, tall};
    const ReportRow shortRow{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s, u"g"_s, u"h"_s};
    // Each extra filler row moves the second heading one row further down. The 33 reports walk it
    // through many positions, including those near the foot of a page where it could be parted
    // from its row.
    for (int above = 20; above <= 52; ++above) {
        SCOPED_TRACE(above);
        PdfReportSection filler{u"North Wing"_s, QList<ReportRow>(above, shortRow)};
        PdfReportSection next{u"South Wing"_s, {first, shortRow}};
        const QByteArray pdf = generateReportPdfFromRaw(reportData({filler, next}));
        const QStringList pages = poppler::pageTexts(pdf);
        const int heading = pageHolding(pages, u"South Wing"_s);
        // Checked first because a missing heading and a missing marker would both give 0 and pass
        // as equal.
        ASSERT_GT(heading, 0);
        // The marker is the last word of its cell, so finding it on the heading's page shows that
        // the cell was not cut before its end.
        EXPECT_EQ(pageHolding(pages, u"FIRSTROWEND"_s), heading);
    }
}

TEST(PdfReport, NarrowColumnsPrintWholeNamesSmallerRatherThanBreakingThem)
{
    REQUIRE_POPPLER();
    // A week of three patterns in landscape: 21 narrow day columns beside a fixed first column.
    PdfReportData data = reportData({}, true);
    data.headers = {u"Service User"_s};
    // Seven days with three letters each make 21 headings, "Mon E" to "Sun W"; with the first
    // column that is 22, and each row below must have as many cells.
    for (const QString &day : {u"Mon"_s, u"Tue"_s, u"Wed"_s, u"Thu"_s, u"Fri"_s, u"Sat"_s, u"Sun"_s})
        for (const QString &p : {u"E"_s, u"L"_s, u"W"_s})
            data.headers << day + u' ' + p;
    data.firstColumnWidth = 100;
    QList<ReportRow> rows;
    for (int r = 0; r < 4; ++r) {
        ReportRow row{u"Client %1"_s.arg(r)};
        for (int c = 0; c < 21; ++c)
            row << u"Ramaswamy Priyanka"_s;
        rows << row;
    }
    data.sections = {PdfReportSection{u"North"_s, rows}};
    const QByteArray pdf = generateReportPdfFromRaw(data);
    const QString text = poppler::pageText(pdf, 1);
    // Four rows of 21 cells should give 84 whole names. A name broken inside a word would no
    // longer match and would lower the count.
    EXPECT_EQ(countOf(text, u"Ramaswamy"_s), 4 * 21) << s(text.left(2000));
    EXPECT_EQ(countOf(text, u"Priyanka"_s), 4 * 21);
}

// Writes sample pages when TAVRIN_REPORT_DUMP names a folder (for looking at, not checking).
TEST(PdfReportDump, WritesSamples)
{
    // Uses none of the poppler tools, so unlike the tests above it also runs where they are not
    // installed.
    const QString folder = qEnvironmentVariable("TAVRIN_REPORT_DUMP");
    if (folder.isEmpty())
        GTEST_SKIP();
    PdfReportData data = reportfixtures::reportData({reportfixtures::staffSection(60, u"North House"_s)});
    data.orgHeader = reportfixtures::organisation(true);
    QFile file(folder + u"/sample.pdf"_s);
    file.open(QIODevice::WriteOnly);
    file.write(generateReportPdfFromRaw(data));
}

} // namespace TAVRIN_UNIT
} // namespace
