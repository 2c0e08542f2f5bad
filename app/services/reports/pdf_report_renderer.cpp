/*
 * Lays a report out completely and then draws it into a PDF held in memory. Text is made printable
 * and measured, columns are sized from those measures, and rows are wrapped and cut into pieces
 * that are assigned to pages; drawing starts only afterwards, when the footer can already give the
 * page total. Both phases share the same text styles and page list, so a line is drawn in the type
 * it was measured with. Positions are kept in points from the top left of the paper and become
 * device units only when they reach the painter.
 */
#include "app/services/reports/pdf_report_renderer.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QMutex>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <cmath>
#include <stdexcept>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Geometry and type, in points.
constexpr double margin = 20;
// Applied on both sides of a cell, so cell widths and piece heights include it twice: a one-line
// row is its line height plus 8 points.
constexpr double cellPad = 4;
constexpr double gridWidth = 0.5;
constexpr double logoBoxHeight = 44;
constexpr double logoBoxMaxWidth = 120;
constexpr double logoGap = 12;
constexpr double orgBlockGap = 8;
constexpr double smallNameGap = 4;
// The whole space between the title row and the body; the rule is drawn in its middle, 8 points
// below the title.
constexpr double ruleBand = 16;
constexpr double headingAbove = 10;
constexpr double headingBelow = 5;
constexpr double tableGap = 10;
constexpr double footerGap = 8;
constexpr double titleSubtitleGap = 12;
constexpr int resolution = 720; // device units per inch: ten per point
constexpr double unitsPerPoint = resolution / 72.0;

const QColor gridColour(0xBD, 0xBD, 0xBD);
const QColor greyText(0x61, 0x61, 0x61);
const QColor headingBand(0xEE, 0xEE, 0xEE);
const QColor headerRowFill(0xF5, 0xF5, 0xF5);

/// The fonts that stand in for characters the report font lacks (emoji and other symbols in names and
/// notes), in the order they are tried; only those installed are used.
QStringList reportFallbackFamilies()
{
    // Filled on the first call and kept for the life of the process. The loop runs over the wanted
    // names, not over the installed ones, so the order of preference holds.
    static const QStringList installed = [] {
        QStringList found;
        const QStringList families = QFontDatabase::families();
        for (const QString &family : {u"Symbola"_s, u"DejaVu Sans"_s})
            if (families.contains(family))
                found << family;
        return found;
    }();
    return installed;
}

/// Marks that shape a neighbouring character and print nothing of their own: variation selectors and the
/// zero-width joiner of emoji sequences. They are left out rather than printed as "?".
bool isSilentMark(char32_t ucs4)
{
    return (ucs4 >= 0xFE00 && ucs4 <= 0xFE0F) || ucs4 == 0x200D || (ucs4 >= 0xE0100 && ucs4 <= 0xE01EF);
}

/// One font with its measures in points, a per-character advance cache and the glyph check: a character
/// the font lacks is taken from the first fallback font that has it, and becomes "?" only when none has.
/// Not shared between threads.
class TextStyle
{
public:
    /// A run of a printable text in one of the style's fonts, `x` points from the text's start.
    struct Run
    {
        int font = 0;
        QString text;
        double x = 0;
    };

    TextStyle(const QString &family, bool bold, double points, QPaintDevice *device)
    {
        // The report font takes index 0 and the fallbacks follow. m_fonts and m_metrics grow
        // together, so one index from fontFor serves both.
        QStringList families{family};
        families += reportFallbackFamilies();
        for (const QString &name : std::as_const(families)) {
            QFont font(name);
            font.setBold(bold);
            font.setPointSizeF(points);
            // Without NoFontMerging Qt could take a missing glyph from a font of its own choice,
            // and the widths measured here would not belong to the glyph printed.
            font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferOutline));
            font.setHintingPreference(QFont::PreferNoHinting);
            font.setKerning(false); // advances then add up exactly as measured
            m_fonts.push_back(font);
            // Measuring against the device gives advances in its units, 720 to the inch, which is
            // why each measure is divided by ten to get points.
            m_metrics.emplace_back(font, device);
        }
        // Taken from the report font alone, so a line holding fallback characters is no taller
        // than its neighbours.
        m_ascent = m_metrics.front().ascent() / unitsPerPoint;
        m_lineHeight = m_metrics.front().height() / unitsPerPoint;
        // One slot for each UTF-16 unit; a negative value means not measured yet, as an advance of
        // zero is a valid result.
        m_advance.assign(0x10000, -1.0f);
    }

    const QFont &font() const { return m_fonts.front(); }
    const QFont &font(int index) const { return m_fonts[size_t(index)]; }
    double ascent() const { return m_ascent; }
    double lineHeight() const { return m_lineHeight; }

    /// The text as it can be printed: sanitised, line breaks kept as "\n" (CR LF and lone CR too), a TAB
    /// as a space, every character no font has (controls included) as "?".
    QString printable(const QString &raw)
    {
        const QString text = sanitizeForBase14(raw);
        QString out;
        out.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            const char16_t u = c.unicode();
            if (u == u'\r') {
                out += u'\n';
                // Skips the LF of a CR LF pair, so "a\r\nb" gives one line break and not two.
                if (i + 1 < text.size() && text[i + 1] == u'\n')
                    ++i;
                continue;
            }
            if (u == u'\n') {
                out += c;
                continue;
            }
            if (u == u'\t') {
                out += u' ';
                continue;
            }
            // A surrogate pair is judged as one character and copied or replaced whole. A half
            // without its partner falls through to the test below and becomes "?".
            if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                const char32_t ucs4 = QChar::surrogateToUcs4(c, text[i + 1]);
                if (isSilentMark(ucs4)) {
                } else if (fontFor(ucs4) >= 0) {
                    out += c;
                    out += text[i + 1];
                } else {
                    out += u'?';
                }
                ++i;
                continue;
            }
            if (isSilentMark(u))
                continue;
            if (c.isSurrogate() || u < 0x20 || fontFor(u) < 0)
                out += u'?';
            else
                out += c;
        }
        return out;
    }

    /// As printable, on one line: line breaks become spaces (titles, names, footers).
    QString singleLine(const QString &raw) { return printable(raw).replace(u'\n', u' '); }

    /// Width in points of a printable text without line breaks.
    double width(QStringView text)
    {
        double w = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c.isHighSurrogate() && i + 1 < text.size()) {
                // A character that no font has is measured in the report font, index 0; the same
                // fallback is used in advance and runs, so measuring and drawing agree.
                const int f = std::max(0, fontFor(QChar::surrogateToUcs4(c, text[i + 1])));
                w += m_metrics[size_t(f)].horizontalAdvance(text.sliced(i, 2).toString()) / unitsPerPoint;
                ++i;
                continue;
            }
            w += advance(c.unicode());
        }
        return w;
    }

    double advance(char16_t u)
    {
        float &slot = m_advance[u];
        // Measured on first use and then read from the table, which matters because wrapping asks
        // for the same letters again and again.
        if (slot < 0)
            slot = float(m_metrics[size_t(std::max(0, fontFor(u)))].horizontalAdvance(QChar(u)) / unitsPerPoint);
        return slot;
    }

    /// A printable text without line breaks cut where the font changes, each run placed after the last.
    std::vector<Run> runs(const QString &text)
    {
        std::vector<Run> out;
        double x = 0;
        for (qsizetype i = 0; i < text.size();) {
            const bool pair = text[i].isHighSurrogate() && i + 1 < text.size();
            const qsizetype n = pair ? 2 : 1;
            const int f = std::max(0, fontFor(pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode()));
            // A new run records x before the character's own width is added, so it starts where
            // the last one ended. With "A", a symbol and "B", where only the first fallback has
            // the symbol, the runs use fonts 0, 1 and 0, and the third starts at the width of "A"
            // plus that of the symbol.
            if (out.empty() || out.back().font != f)
                out.push_back({f, QString(), x});
            out.back().text += text.sliced(i, n);
            x += width(QStringView(text).sliced(i, n));
            i += n;
        }
        return out;
    }

private:
    /// The first of the style's fonts that has the character; -1 when none has.
    int fontFor(char32_t ucs4)
    {
        // Printable ASCII is taken to be in the report font without asking the metrics or filling
        // the map.
        if (ucs4 < 0x7F && ucs4 >= 0x20)
            return 0;
        auto found = m_glyph.find(ucs4);
        if (found != m_glyph.end())
            return found->second;
        int index = -1;
        for (size_t f = 0; f < m_metrics.size() && index < 0; ++f)
            if (m_metrics[f].inFontUcs4(ucs4))
                index = int(f);
        // A miss is stored as -1 too, so a character no font has is searched for only once in each
        // style.
        m_glyph.emplace(ucs4, index);
        return index;
    }

    std::vector<QFont> m_fonts;
    std::vector<QFontMetricsF> m_metrics;
    double m_ascent = 0;
    double m_lineHeight = 0;
    std::vector<float> m_advance;
    std::unordered_map<char32_t, int> m_glyph;
};

/// Breaks a printable text into lines no wider than `width`: at spaces, at "\n", and inside a word that
/// is wider than the line, every line taking at least one character.
QStringList wrapText(const QString &text, double width, TextStyle &style)
{
    // Expects text from printable, measured in the same style. An empty text still gives one empty
    // line, and an empty paragraph keeps its place as a blank line.
    QStringList lines;
    const auto paragraphs = QStringView(text).split(u'\n');
    for (const QStringView paragraph : paragraphs) {
        if (paragraph.isEmpty()) {
            lines.append(QString());
            continue;
        }
        // A paragraph that fits is kept as it stands, with its spaces untouched; only a longer one
        // is taken apart into words.
        if (style.width(paragraph) <= width) {
            lines.append(paragraph.toString());
            continue;
        }
        QString line;
        double lineWidth = 0;
        const double space = style.advance(u' ');
        const auto words = paragraph.split(u' ');
        bool firstWord = true;
        for (const QStringView word : words) {
            const double ww = style.width(word);
            // The space counts only between words. With a width of 50, a space of 2 and words of
            // 30, 15 and 10, the second brings the line to 47 and stays; the third would need 59
            // and starts a new line.
            const double need = firstWord ? ww : lineWidth + space + ww;
            if (need <= width) {
                if (!firstWord)
                    line += u' ';
                line += word;
                lineWidth = need;
                firstWord = false;
                continue;
            }
            if (!firstWord) {
                lines.append(line);
                line.clear();
                lineWidth = 0;
            }
            // From here on the line counts as started, because the word that did not fit is put on
            // it below, whole or in parts.
            firstWord = false;
            if (ww <= width) {
                line = word.toString();
                lineWidth = ww;
                continue;
            }
            // A word wider than the line breaks inside it.
            for (qsizetype i = 0; i < word.size();) {
                const qsizetype charLen = (word[i].isHighSurrogate() && i + 1 < word.size()) ? 2 : 1;
                const double cw = style.width(word.sliced(i, charLen));
                // The test for an empty line makes sure that a character wider than the line is
                // still placed, so the loop moves on. With a width of 10 and characters of 4, a
                // word of five is cut into two, two and one; the last stays in `line` with its
                // width of 4, and the next word may join it.
                if (!line.isEmpty() && lineWidth + cw > width) {
                    lines.append(line);
                    line.clear();
                    lineWidth = 0;
                }
                line += word.sliced(i, charLen);
                lineWidth += cw;
                i += charLen;
            }
        }
        lines.append(line);
    }
    return lines;
}

// lineCount is that of the tallest cell and at least 1, so a row of empty cells still takes up a
// line. Shorter cells are not padded; drawing stops at their last line.
struct LaidRow
{
    QList<QStringList> cells; ///< wrapped lines per column
    std::vector<int> shrink;  ///< per column: how many half points smaller than the row's own type
    int lineCount = 1;
    bool header = false;
};

/// The widest word (between spaces and line breaks) of a printable text, in points.
double widestWord(const QString &text, TextStyle &style)
{
    double widest = 0;
    double word = 0;
    for (const QChar c : text) {
        if (c == u' ' || c == u'\n') {
            widest = std::max(widest, word);
            word = 0;
            continue;
        }
        word += style.advance(c.unicode());
    }
    // The last word has no separator after it, so it is compared here.
    return std::max(widest, word);
}

struct LaidTable
{
    std::vector<double> colWidth;
    std::vector<LaidRow> rows; ///< rows[0] is the heading row
};

/// One thing placed on a page.
struct Piece
{
    // Row pieces hold indices only, and drawing looks up the wrapped text through `table` and
    // `row`. A row cut between pages has one piece on each, differing in firstLine and lines.
    enum class Kind { heading, rows, message };
    Kind kind = Kind::rows;
    int table = -1;
    int row = 0;       ///< for rows: the row index in its table
    int firstLine = 0; ///< for a row cut between pages: the first line shown here
    int lines = 0;
    double y = 0;
    double height = 0;
    QString text; ///< heading or message
};

// Pieces are stored from top to bottom, and those of one table stand next to each other; drawBody
// relies on this to draw one grid over the whole run.
struct PageLayout
{
    std::vector<Piece> pieces;
};

/// Column widths: natural widths stretched to the full width, or, when they do not fit, every column
/// keeps its longest word and the rest is shared by how much more each would need.
std::vector<double> columnWidths(const std::vector<double> &natural, const std::vector<double> &minimum,
                                 double available, const std::optional<double> &firstColumnWidth)
{
    const size_t n = natural.size();
    std::vector<double> widths(n, 0);
    if (n == 0)
        return widths;
    size_t from = 0;
    double avail = available;
    // A given first width is used whatever the column holds, limited only by the space there is.
    // The first column then takes no part in the sharing, as every loop below starts at `from`.
    if (firstColumnWidth) {
        widths[0] = std::min(*firstColumnWidth, available);
        avail = std::max(0.0, available - widths[0]);
        from = 1;
        if (n == 1)
            return widths;
    }
    double sumNat = 0;
    double sumMin = 0;
    for (size_t i = from; i < n; ++i) {
        sumNat += natural[i];
        sumMin += minimum[i];
    }
    if (sumNat <= avail) {
        // Everything fits, so all columns grow by one factor: natural widths of 100 and 150 in 500
        // points give a factor of 2 and widths of 200 and 300.
        const double k = sumNat > 0 ? avail / sumNat : 0;
        for (size_t i = from; i < n; ++i)
            widths[i] = sumNat > 0 ? natural[i] * k : avail / double(n - from);
    } else if (sumMin <= avail) {
        // Columns that fit in a fair share keep their natural width; the rest share what is left by
        // how much more than their longest word they would need.
        std::vector<bool> fixed(n, false);
        double remaining = avail;
        size_t open = n - from;
        bool changed = true;
        // Each column that is fixed needs no more than the fair share, so the share of the others
        // can only stay or grow, and another pass may fix more. With 300 points and natural widths
        // of 50, 120 and 400, the shares are 100, 125 and 130: the first pass fixes 50, the second
        // 120, and the third fixes none and ends the loop, leaving 130 for the last column.
        while (changed && open > 0) {
            changed = false;
            const double fair = remaining / double(open);
            for (size_t i = from; i < n; ++i) {
                if (!fixed[i] && natural[i] <= fair) {
                    fixed[i] = true;
                    widths[i] = natural[i];
                    remaining -= natural[i];
                    --open;
                    changed = true;
                }
            }
        }
        double openMin = 0;
        double openWant = 0;
        for (size_t i = from; i < n; ++i) {
            if (!fixed[i]) {
                openMin += minimum[i];
                openWant += natural[i] - minimum[i];
            }
        }
        // With 200 points, natural widths of 100 and 300 and minimums of 20 and 150, the first
        // column is fixed at 100 and leaves 100, too little for the 150 the second must have.
        // Sharing the spare 30 points by need over both columns gives about 30.4 and 169.6
        // instead.
        if (openMin > remaining) {
            // The fair-share columns took too much: fall back to sharing by need over every column.
            const double spare = avail - sumMin;
            const double want = sumNat - sumMin;
            for (size_t i = from; i < n; ++i)
                widths[i] = minimum[i] + (want > 0 ? spare * (natural[i] - minimum[i]) / want : 0);
        } else {
            // Open columns start from their minimum. With 200 points remaining, minimums of 60 and
            // 40 and natural widths of 260 and 140, the spare 100 is split two to one, giving
            // about 126.7 and 73.3.
            const double spare = remaining - openMin;
            for (size_t i = from; i < n; ++i)
                if (!fixed[i])
                    widths[i] = minimum[i] + (openWant > 0 ? spare * (natural[i] - minimum[i]) / openWant : 0);
        }
    } else {
        // Not even the longest words fit side by side, so the minimums are scaled down alike: 300
        // and 500 in 400 points become 150 and 250. The cell text is then shrunk or broken to
        // suit.
        for (size_t i = from; i < n; ++i)
            widths[i] = sumMin > 0 ? minimum[i] * avail / sumMin : avail / double(n - from);
    }
    return widths;
}

/// The whole report, laid out and then drawn.
class ReportLayout
{
public:
    ReportLayout(const PdfReportData &data, QPdfWriter &writer, const QString &family)
        : m_data(data)
        , m_title(family, true, 16, &writer)
        , m_subtitle(family, false, 7, &writer)
        , m_bold8(family, true, 8, &writer)
        , m_cell(family, false, 7, &writer)
        , m_family(family)
        , m_writer(&writer)
        , m_orgName(family, true, 14, &writer)
        , m_orgDetail(family, false, 8, &writer)
        , m_orgSmall(family, true, 9, &writer)
        , m_footer(family, false, 7, &writer)
        , m_empty(family, false, 12, &writer)
    {
        // The constructor does the whole layout. The writer must already have its resolution,
        // since the styles above are measured against it, and `data` is kept by reference, so it
        // must outlive this object.
        const QSizeF size = QPageSize(QPageSize::A4).sizePoints();
        m_pageW = data.landscape ? size.height() : size.width();
        m_pageH = data.landscape ? size.width() : size.height();
        m_contentW = m_pageW - 2 * margin;
        // Must come before layBody, which needs the body's top and bottom edges that are worked
        // out here.
        prepareHeader();
        layBody();
    }

    void draw(QPdfWriter &writer)
    {
        QPainter painter;
        // Starting the painter also opens the first page, which is why newPage is called only from
        // the second page on.
        if (!painter.begin(&writer))
            throw std::runtime_error("The PDF writer could not be started");
        painter.setRenderHint(QPainter::Antialiasing, false);
        const int total = int(m_pages.size());
        for (int i = 0; i < total; ++i) {
            if (i > 0)
                writer.newPage();
            drawPageHeader(painter, i);
            drawBody(painter, i);
            drawFooter(painter, i + 1, total);
        }
        painter.end();
    }

private:
    static double u(double points) { return points * unitsPerPoint; }
    static QPointF pt(double x, double y) { return {u(x), u(y)}; }
    static QRectF rect(double x, double y, double w, double h) { return {u(x), u(y), u(w), u(h)}; }

    void prepareHeader()
    {
        // Each text is prepared by the style that will print it, because what counts as printable
        // depends on that style's fonts. The organisation's name is therefore prepared twice, for
        // the first page and for the later ones.
        const OrgHeaderData &org = m_data.orgHeader;
        m_orgNameText = m_orgName.singleLine(org.displayName());
        m_orgSmallText = m_orgSmall.singleLine(org.displayName());
        m_titleText = m_title.singleLine(m_data.title);
        m_subtitleText = m_subtitle.singleLine(m_data.subtitle);
        m_generatedText = m_footer.singleLine(u"Generated "_s + formatGeneratedStamp(m_data.generatedAt));
        if (org.hasLogo()) {
            QImage image = QImage::fromData(*org.logoBytes);
            // A logo that cannot be decoded leaves m_logo null, and the report is laid out as if
            // there were none.
            if (!image.isNull()) {
                // Kept at about 300 dpi of the box: a camera-sized logo would otherwise fill the file.
                const QSize cap(int(logoBoxMaxWidth * 300 / 72), int(logoBoxHeight * 300 / 72));
                // The cap comes to 500 by 183 pixels. A logo of 2000 by 1000 is reduced to 366 by
                // 183 and then printed 88 by 44 points.
                if (image.width() > cap.width() || image.height() > cap.height())
                    image = image.scaled(cap, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                m_logo = image;
                // The smaller ratio keeps the logo inside the box in both directions. It may
                // exceed 1, so a small logo is enlarged: 60 by 22 pixels fill the full 120 by 44
                // points.
                const double scale = std::min(logoBoxMaxWidth / image.width(), logoBoxHeight / image.height());
                m_logoSize = QSizeF(image.width() * scale, image.height() * scale);
            }
        }
        const bool showBlock = !m_logo.isNull() || org.hasName() || !org.detailParts().isEmpty();
        double firstTop = margin;
        if (showBlock) {
            const double textX = m_logo.isNull() ? 0 : m_logoSize.width() + logoGap;
            m_detailLines = org.detailParts().isEmpty() ? QStringList()
                                                        : wrapText(m_orgDetail.printable(org.detailLine()),
                                                                   std::max(10.0, m_contentW - textX), m_orgDetail);
            double textH =
                (org.hasName() ? m_orgName.lineHeight() : 0) + m_detailLines.size() * m_orgDetail.lineHeight();
            // A logo reserves the full box height even when it is flatter than the box;
            // drawPageHeader centres it there, and the text beside it.
            m_orgBlockH = std::max(m_logo.isNull() ? 0.0 : logoBoxHeight, textH);
            m_orgTextH = textH;
            firstTop += m_orgBlockH + orgBlockGap;
        }
        m_showOrgBlock = showBlock;
        double laterTop = margin;
        // Later pages carry only the small name, without logo or details, so their body starts at
        // a different height from that of the first page.
        if (org.hasName())
            laterTop += m_orgSmall.lineHeight() + smallNameGap;
        // A subtitle too long to sit beside the title wraps onto lines of its own, right-aligned under
        // one another, rather than running over the title.
        const double subtitleRoom =
            std::max(m_contentW * 0.4, m_contentW - m_title.width(m_titleText) - titleSubtitleGap);
        // On portrait A4 the content is 555 points wide, so a title of 200 leaves 343 for the
        // subtitle. The floor of 40 percent keeps the wrapping width from shrinking to nothing
        // beside a long title.
        m_subtitleLines = m_subtitle.width(m_subtitleText) <= subtitleRoom
                              ? QStringList{m_subtitleText}
                              : wrapText(m_subtitleText, subtitleRoom, m_subtitle);
        m_titleRowH = std::max(m_title.lineHeight(), double(m_subtitleLines.size()) * m_subtitle.lineHeight());
        m_firstTitleY = firstTop;
        m_laterTitleY = laterTop;
        m_firstBodyTop = firstTop + m_titleRowH + ruleBand;
        m_laterBodyTop = laterTop + m_titleRowH + ruleBand;
        // Row placement measures against this edge, which lies 8 points above the footer line.
        m_bodyBottom = m_pageH - margin - m_footer.lineHeight() - footerGap;
    }

    double bodyTop(size_t page) const { return page == 0 ? m_firstBodyTop : m_laterBodyTop; }

    void newPage()
    {
        // Pieces always go to the last page, so one must exist before anything is placed; layBody
        // begins with this call for that reason.
        m_pages.emplace_back();
        m_y = bodyTop(m_pages.size() - 1);
    }

    LaidTable layTable(const PdfReportSection &section)
    {
        LaidTable table;
        // The headings decide the number of columns: further cells of a row are left out and
        // missing ones are blank. With no headings there is still one column, so colWidth is never
        // empty.
        const size_t cols = std::max<size_t>(size_t(m_data.headers.size()), 1);
        std::vector<double> natural(cols, 2 * cellPad);
        std::vector<double> minimum(cols, 2 * cellPad);
        // One very long word can claim at most this much of its column's minimum, 166.5 points on
        // portrait A4, so that it does not starve the other columns.
        const double minCap = m_contentW * 0.3;
        // Raises a column's natural width to its longest line and its minimum to its longest word,
        // both with padding. The last line and word have no separator after them, so they are
        // counted once more after the loop.
        auto measure = [&](const QString &text, size_t col, TextStyle &style) {
            double line = 0;
            double word = 0;
            for (const QChar c : text) {
                if (c == u'\n') {
                    natural[col] = std::max(natural[col], line + 2 * cellPad);
                    minimum[col] = std::max(minimum[col], std::min(word, minCap) + 2 * cellPad);
                    line = 0;
                    word = 0;
                    continue;
                }
                const double a = style.advance(c.unicode());
                line += a;
                if (c == u' ') {
                    minimum[col] = std::max(minimum[col], std::min(word, minCap) + 2 * cellPad);
                    word = 0;
                } else {
                    word += a;
                }
            }
            natural[col] = std::max(natural[col], line + 2 * cellPad);
            minimum[col] = std::max(minimum[col], std::min(word, minCap) + 2 * cellPad);
        };
        std::vector<QStringList> headerTexts;
        QStringList header;
        for (size_t c = 0; c < cols; ++c) {
            // Headings are measured in the bold type and body cells in the regular one, the types
            // they are wrapped and drawn in, so either may decide a column's width.
            header.append(c < size_t(m_data.headers.size()) ? m_bold8.printable(m_data.headers[int(c)]) : QString());
            measure(header.back(), c, m_bold8);
        }
        std::vector<QStringList> body;
        body.reserve(size_t(section.rows.size()));
        for (const ReportRow &row : section.rows) {
            QStringList cells;
            cells.reserve(qsizetype(cols));
            for (size_t c = 0; c < cols; ++c) {
                cells.append(c < size_t(row.size()) ? m_cell.printable(row[int(c)]) : QString());
                measure(cells.back(), c, m_cell);
            }
            body.push_back(std::move(cells));
        }
        table.colWidth = columnWidths(natural, minimum, m_contentW, m_data.firstColumnWidth);
        auto wrapRow = [&](const QStringList &cells, bool isHeader) {
            LaidRow laid;
            laid.header = isHeader;
            laid.lineCount = 1;
            for (size_t c = 0; c < cols; ++c) {
                // The text gets the column less its padding on both sides, and at least 1 point,
                // so wrapping always has a positive width.
                const double inner = std::max(1.0, table.colWidth[c] - 2 * cellPad);
                const QString &text = cells[qsizetype(c)];
                int shrink = 0;
                // Tries half a point less at a time until the longest word fits. A heading word 60
                // points wide at 8 points needs about 56, 52.5 and 48.75 at the next steps, so a
                // cell with 50 points of room stops at a shrink of 3. The size is chosen for each
                // cell, not for the row.
                while (shrink < maxShrink(isHeader) && widestWord(text, styleOf(isHeader, shrink)) > inner)
                    ++shrink;
                QStringList lines = wrapText(text, inner, styleOf(isHeader, shrink));
                laid.lineCount = std::max(laid.lineCount, int(lines.size()));
                laid.cells.append(std::move(lines));
                laid.shrink.push_back(shrink);
            }
            return laid;
        };
        table.rows.reserve(body.size() + 1);
        // The heading row goes in first, so body row r of the section is rows[r + 1].
        table.rows.push_back(wrapRow(header, true));
        for (const QStringList &cells : body)
            table.rows.push_back(wrapRow(cells, false));
        return table;
    }

    // The pitch follows the full-size type even where a cell is shrunk. All columns of a row thus
    // share the same line positions, and a page break cuts them at the same line.
    double lineHeightOf(const LaidRow &row) { return row.header ? m_bold8.lineHeight() : m_cell.lineHeight(); }

    /// The smallest a word is printed before it is broken inside: 4 points.
    static int maxShrink(bool header) { return header ? 8 : 6; }

    /// The type of a heading or body cell, `shrink` half points smaller (0: the row's own).
    TextStyle &styleOf(bool header, int shrink)
    {
        shrink = std::clamp(shrink, 0, maxShrink(header));
        if (shrink == 0)
            return header ? m_bold8 : m_cell;
        // Keyed by weight and step, so cells of the same kind and step share one style and its
        // caches. Drawing asks with the shrink stored in the row and gets the very style the text
        // was wrapped with.
        std::unique_ptr<TextStyle> &slot = m_smaller[{header, shrink}];
        if (!slot)
            slot = std::make_unique<TextStyle>(m_family, header, (header ? 8.0 : 7.0) - shrink / 2.0, m_writer);
        return *slot;
    }

    /// Places rows [first line..] of one row, cutting it between lines where the page ends.
    void placeRow(int tableIndex, int rowIndex)
    {
        const LaidRow &row = m_tables[size_t(tableIndex)].rows[size_t(rowIndex)];
        const double lh = lineHeightOf(row);
        int line = 0;
        // Each pass places one piece or moves to a new page; a row that fits where it stands takes
        // a single pass.
        while (line < row.lineCount) {
            const int left = row.lineCount - line;
            const double whole = left * lh + 2 * cellPad;
            const double pageSpace = m_bodyBottom - bodyTop(1);
            // A row that does not fit moves on whole if a later page can hold it, or if not even
            // one line fits here. With 8-point lines and 50 points left, a row of 10 lines needs
            // 88 and moves, while one of 200 lines is taller than a page, so it starts here with 5
            // lines and is cut. The test for the page top, with 0.01 for rounding, stops a row
            // from asking for new pages without end.
            if (m_y + whole > m_bodyBottom && m_y > bodyTop(m_pages.size() - 1) + 0.01
                && (whole <= pageSpace || m_bodyBottom - m_y < lh + 2 * cellPad)) {
                newPage();
                continue;
            }
            int fit = int(std::floor((m_bodyBottom - m_y - 2 * cellPad) / lh));
            // At least one line is placed even when the space is too small for it, so the loop
            // always comes to an end.
            fit = std::clamp(fit, 1, left);
            Piece piece;
            piece.kind = Piece::Kind::rows;
            piece.table = tableIndex;
            piece.row = rowIndex;
            piece.firstLine = line;
            piece.lines = fit;
            piece.y = m_y;
            // Every piece has its own padding above and below, so a cut row looks complete on both
            // pages.
            piece.height = fit * lh + 2 * cellPad;
            m_pages.back().pieces.push_back(piece);
            m_y += piece.height;
            line += fit;
            if (line < row.lineCount)
                newPage();
        }
    }

    void layBody()
    {
        newPage();
        bool anyTable = false;
        for (const PdfReportSection &section : m_data.sections) {
            // A section without rows leaves no trace, not even its heading; if all are like this,
            // the message at the end is the only piece.
            if (section.rows.isEmpty())
                continue;
            m_tables.push_back(layTable(section));
            const int t = int(m_tables.size()) - 1;
            // This reference stays valid through the pass, because m_tables grows only at the
            // start of the next one.
            const LaidTable &table = m_tables.back();
            const double headerH = table.rows[0].lineCount * m_bold8.lineHeight() + 2 * cellPad;
            // The heading and the header row stay with the whole of the first row (as far as a page holds it).
            const double firstRowH =
                std::min((table.rows.size() > 1 ? table.rows[1].lineCount : 1) * m_cell.lineHeight() + 2 * cellPad,
                         (m_bodyBottom - bodyTop(1)) / 2);
            const QString title = m_bold8.singleLine(section.title);
            const double bandH = m_bold8.lineHeight() + 2 * cellPad;
            const bool atTop = m_y <= bodyTop(m_pages.size() - 1) + 0.01;
            const double above = title.isEmpty() ? (atTop ? 0 : tableGap) : headingAbove;
            const double lead = above + (title.isEmpty() ? 0 : bandH + headingBelow);
            // The table moves on when its heading, header row and first body row do not fit
            // together. At the top of a page it stays, since a new page would give no more room
            // and leave this one empty.
            if (!atTop && m_y + lead + headerH + firstRowH > m_bodyBottom)
                newPage();
            // The page top is tested again, because newPage may just have moved m_y there. A table
            // without a title then starts right at the top, while a titled one keeps its 10 points
            // above.
            m_y += (m_y <= bodyTop(m_pages.size() - 1) + 0.01 && title.isEmpty()) ? 0 : above;
            if (!title.isEmpty()) {
                Piece heading;
                heading.kind = Piece::Kind::heading;
                heading.y = m_y;
                heading.height = bandH;
                heading.text = title;
                m_pages.back().pieces.push_back(heading);
                m_y += bandH + headingBelow;
            }
            // Row 0 is the heading row, placed once like any other; a table that runs on continues
            // with its body rows.
            for (int r = 0; r < int(table.rows.size()); ++r)
                placeRow(t, r);
            anyTable = true;
        }
        if (!anyTable) {
            Piece message;
            message.kind = Piece::Kind::message;
            message.y = m_y;
            message.text = m_empty.singleLine(m_data.emptyMessage);
            message.height = m_empty.lineHeight();
            m_pages.back().pieces.push_back(message);
        }
    }

    void drawText(QPainter &painter, TextStyle &style, const QColor &colour, double x, double top, const QString &text)
    {
        painter.setPen(colour);
        // The painter places text by its baseline while the layout works with top edges, so the
        // ascent is added here.
        drawRuns(painter, style, x, top + style.ascent(), text);
    }

    /// Draws a printable line on `baseline`, each run in the font that has its characters.
    static void drawRuns(QPainter &painter, TextStyle &style, double x, double baseline, const QString &text)
    {
        for (const TextStyle::Run &run : style.runs(text)) {
            painter.setFont(style.font(run.font));
            painter.drawText(pt(x + run.x, baseline), run.text);
        }
    }

    void drawPageHeader(QPainter &painter, int page)
    {
        double titleY = page == 0 ? m_firstTitleY : m_laterTitleY;
        if (page == 0 && m_showOrgBlock) {
            const double top = margin;
            double textX = margin;
            if (!m_logo.isNull()) {
                // The box is centred in the block and the logo in the box. With a block of 60
                // points and a logo 30 high, the box starts 8 points below the margin and the logo
                // 7 below that.
                const double boxTop = top + (m_orgBlockH - logoBoxHeight) / 2;
                const double imgTop = boxTop + (logoBoxHeight - m_logoSize.height()) / 2;
                painter.drawImage(rect(margin, imgTop, m_logoSize.width(), m_logoSize.height()), m_logo);
                textX += m_logoSize.width() + logoGap;
            }
            double y = top + (m_orgBlockH - m_orgTextH) / 2;
            if (m_data.orgHeader.hasName()) {
                drawText(painter, m_orgName, Qt::black, textX, y, m_orgNameText);
                y += m_orgName.lineHeight();
            }
            for (const QString &line : std::as_const(m_detailLines)) {
                drawText(painter, m_orgDetail, greyText, textX, y, line);
                y += m_orgDetail.lineHeight();
            }
        } else if (page > 0 && m_data.orgHeader.hasName()) {
            // Sits in the space prepareHeader set aside above the title on later pages.
            drawText(painter, m_orgSmall, greyText, margin, margin, m_orgSmallText);
        }
        // Title and subtitle share their bottom edge.
        const double bottom = titleY + m_titleRowH;
        drawText(painter, m_title, Qt::black, margin, bottom - m_title.lineHeight(), m_titleText);
        double subY = bottom - double(m_subtitleLines.size()) * m_subtitle.lineHeight();
        for (const QString &line : std::as_const(m_subtitleLines)) {
            // Each line is set back from the right margin by its own width, which aligns the lines
            // at the right.
            drawText(painter, m_subtitle, Qt::black, m_pageW - margin - m_subtitle.width(line), subY, line);
            subY += m_subtitle.lineHeight();
        }
        painter.setPen(QPen(Qt::black, u(1)));
        const double ruleY = bottom + ruleBand / 2;
        painter.drawLine(pt(margin, ruleY), pt(m_pageW - margin, ruleY));
    }

    void drawBody(QPainter &painter, int page)
    {
        const std::vector<Piece> &pieces = m_pages[size_t(page)].pieces;
        QPen gridPen(gridColour, u(gridWidth));
        size_t i = 0;
        // Headings and the message advance by one piece, a table by its whole run on this page.
        while (i < pieces.size()) {
            const Piece &piece = pieces[i];
            if (piece.kind == Piece::Kind::message) {
                drawText(painter, m_empty, Qt::black, margin, piece.y, piece.text);
                ++i;
                continue;
            }
            if (piece.kind == Piece::Kind::heading) {
                painter.fillRect(rect(margin, piece.y, m_contentW, piece.height), headingBand);
                drawText(painter, m_bold8, Qt::black, margin + cellPad, piece.y + cellPad, piece.text);
                ++i;
                continue;
            }
            // A run of row pieces of one table: rows, then the grid over the whole run.
            const int t = piece.table;
            const LaidTable &table = m_tables[size_t(t)];
            const double runTop = piece.y;
            double runBottom = runTop;
            std::vector<double> rowLines;
            size_t j = i;
            // Comparing the table index matters where a section has no title: its rows then follow
            // the last table's directly, with no heading between them, and need a grid with their
            // own column widths.
            for (; j < pieces.size() && pieces[j].kind == Piece::Kind::rows && pieces[j].table == t; ++j) {
                const Piece &p = pieces[j];
                const LaidRow &row = table.rows[size_t(p.row)];
                // The fill goes down before the text and the grid, which would otherwise be
                // covered by it.
                if (row.header)
                    painter.fillRect(rect(margin, p.y, m_contentW, p.height), headerRowFill);
                const double pitch = lineHeightOf(row);
                painter.setPen(Qt::black);
                double x = margin;
                for (size_t c = 0; c < table.colWidth.size(); ++c) {
                    TextStyle &style = styleOf(row.header, c < row.shrink.size() ? row.shrink[c] : 0);
                    painter.setFont(style.font());
                    const QStringList &lines = row.cells[qsizetype(c)];
                    const double w = table.colWidth[c];
                    for (int l = 0; l < p.lines; ++l) {
                        const int idx = p.firstLine + l;
                        // Cells with fewer lines than the row end early; on a continued row such a
                        // cell may have nothing left to show.
                        if (idx >= lines.size())
                            break;
                        const QString &text = lines[idx];
                        if (text.isEmpty())
                            continue;
                        const double tw = style.width(text);
                        // Text is centred in its column but keeps the padding at the left. In a
                        // column of 100, text of 40 starts 30 points in, and text of 98 starts 4
                        // points in rather than 1.
                        const double tx = x + std::max(cellPad, (w - tw) / 2);
                        // Counts from `l`, the line within the piece, not from `idx`, so a
                        // continued row starts at the top of its piece.
                        drawRuns(painter, style, tx, p.y + cellPad + l * pitch + style.ascent(), text);
                    }
                    x += w;
                }
                runBottom = p.y + p.height;
                rowLines.push_back(runBottom);
            }
            // Drawn after all rows, so the fills do not hide it. There is one line above the run
            // and one below each piece, so a row cut at the page end is closed off there as well.
            painter.setPen(gridPen);
            const double right = margin + m_contentW;
            painter.drawLine(pt(margin, runTop), pt(right, runTop));
            for (const double y : rowLines)
                painter.drawLine(pt(margin, y), pt(right, y));
            double x = margin;
            painter.drawLine(pt(x, runTop), pt(x, runBottom));
            for (const double w : table.colWidth) {
                x += w;
                painter.drawLine(pt(x, runTop), pt(x, runBottom));
            }
            i = j;
        }
    }

    void drawFooter(QPainter &painter, int page, int total)
    {
        // The same sum that m_bodyBottom is derived from, so body and footer keep their gap;
        // change the two together.
        const double top = m_pageH - margin - m_footer.lineHeight();
        drawText(painter, m_footer, greyText, margin, top, m_generatedText);
        const QString right = total > 0 ? u"Page %1 of %2"_s.arg(page).arg(total) : u"Page %1"_s.arg(page);
        drawText(painter, m_footer, greyText, m_pageW - margin - m_footer.width(right), top, right);
    }

    const PdfReportData &m_data;
    TextStyle m_title, m_subtitle, m_bold8, m_cell;
    /// The cell and heading types in half-point steps smaller, made when first needed: a word too wide for its
    /// column is printed smaller rather than broken inside (only a word too wide even at 4 points is broken).
    QString m_family;
    // Kept so that smaller styles made later are measured against the same device as the others.
    QPdfWriter *m_writer;
    std::map<std::pair<bool, int>, std::unique_ptr<TextStyle>> m_smaller;
    TextStyle m_orgName, m_orgDetail, m_orgSmall, m_footer, m_empty;
    double m_pageW = 0, m_pageH = 0, m_contentW = 0;
    QImage m_logo;
    QSizeF m_logoSize;
    bool m_showOrgBlock = false;
    double m_orgBlockH = 0, m_orgTextH = 0;
    QStringList m_subtitleLines;
    QStringList m_detailLines;
    QString m_orgNameText, m_orgSmallText, m_titleText, m_subtitleText, m_generatedText;
    double m_titleRowH = 0, m_firstTitleY = 0, m_laterTitleY = 0;
    double m_firstBodyTop = 0, m_laterBodyTop = 0, m_bodyBottom = 0;
    std::vector<LaidTable> m_tables;
    std::vector<PageLayout> m_pages;
    // The next free height on the last page, in points; layBody, placeRow and newPage move it, and
    // drawing does not use it.
    double m_y = 0;
};

} // namespace

QString reportFontFamily()
{
    static QMutex mutex;
    static QString family;
    // Callers on several threads may arrive together; the lock lets one of them register the fonts
    // while the others wait for the finished name.
    QMutexLocker lock(&mutex);
    if (family.isEmpty()) {
        // Both files are registered, so that bold text has a face of its own; the name comes from
        // the first one that loads.
        for (const QString &file :
             {u":/reports/fonts/LiberationSans-Regular.ttf"_s, u":/reports/fonts/LiberationSans-Bold.ttf"_s}) {
            const int id = QFontDatabase::addApplicationFont(file);
            const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
            if (!families.isEmpty() && family.isEmpty())
                family = families.front();
        }
        // With neither file loaded the plain name is used. As the name is then no longer empty,
        // later calls do not try to load the files again.
        if (family.isEmpty())
            family = u"Liberation Sans"_s;
        reportFallbackFamilies(); // looked up once, here, before any worker lays a report out
    }
    return family;
}

QByteArray generateReportPdfFromRaw(const PdfReportData &data)
{
    const QString family = reportFontFamily();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer lives in this inner scope, so it is gone before the buffer it writes to is
        // closed and the bytes are returned.
        QPdfWriter writer(&buffer);
        // Has to be set before the layout is built, because its fonts are measured at this
        // resolution and all coordinates assume ten units to the point.
        writer.setResolution(resolution);
        // The page margins are zero, so the painter's origin is the corner of the paper; the
        // 20-point margin is added by the layout itself.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                         data.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0)));
        writer.setTitle(data.title);
        writer.setCreator(u"Tavrin"_s);
        ReportLayout layout(data, writer, family);
        layout.draw(writer);
    }
    buffer.close();
    return bytes;
}
