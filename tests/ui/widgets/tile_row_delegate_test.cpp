// The tile rows' heights: measured once per revision of a row and width, measured again when the row
// changes (through the model's new list or a screen's own repaint) or the list's width does. The wrapped
// texts' heights equal the font metrics' at every width, whichever widths were asked before.
#include "app/ui/widgets/record_table_model.h"
#include "app/ui/widgets/tile_row_delegate.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QListView>

#include <gmock/gmock.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

struct TileTestRow
{
    QString id;
    QString title;
    QString lines;
};

class TileRowDelegateTest : public ::testing::Test
{
protected:
    TileRowDelegateTest()
        : model([](const TileTestRow &r) { return r.id; },
                {{u"Title"_s, [](const TileTestRow &r) { return QVariant(r.title); }}})
    {
        model.setRoleData(TileRoles::subtitle, [](const TileTestRow &r) { return QVariant(r.lines); });
        model.setRecords({{u"a"_s, u"Ann"_s, u"Carer"_s}, {u"b"_s, u"Bea"_s, u"Nurse"_s}, {u"c"_s, u"Cy"_s, {}}});
        host.resize(420, 600);
        view = tileListView(u"tiles"_s, &model, &host);
        view->setGeometry(0, 0, 420, 600);
        delegate = qobject_cast<TileRowDelegate *>(view->itemDelegate());
        host.show();
        settle();
    }

    void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    int heightOf(int row) const { return view->sizeHintForIndex(model.index(row, 0)).height(); }
    /// Asks every row's height, as a layout pass does; answers how many rows were measured meanwhile.
    int measuredByAPass() const
    {
        const int before = delegate->measuredRows();
        for (int row = 0; row < model.rowCount(); ++row)
            heightOf(row);
        return delegate->measuredRows() - before;
    }

    QWidget host;
    RecordTableModel<TileTestRow> model;
    QListView *view = nullptr;
    TileRowDelegate *delegate = nullptr;
};

TEST_F(TileRowDelegateTest, ARowIsMeasuredOnceUntilItOrTheWidthChanges)
{
    ASSERT_TRUE(delegate);
    EXPECT_GT(delegate->measuredRows(), 0);
    EXPECT_EQ(measuredByAPass(), 0);
    const int shortHeight = heightOf(1);

    // A longer text for one row (a new list from the screen): that row, and only it, is measured again
    // (by the view or when asked) and grows.
    const QString longLines = QStringList(24, u"a long wrapping word"_s).join(u' ');
    int before = delegate->measuredRows();
    model.setRecords({{u"a"_s, u"Ann"_s, u"Carer"_s}, {u"b"_s, u"Bea"_s, longLines}, {u"c"_s, u"Cy"_s, {}}});
    settle();
    EXPECT_GT(heightOf(1), shortHeight);
    measuredByAPass();
    EXPECT_EQ(delegate->measuredRows() - before, 1);

    // The same list again changes nothing, so nothing is measured.
    before = delegate->measuredRows();
    model.setRecords({{u"a"_s, u"Ann"_s, u"Carer"_s}, {u"b"_s, u"Bea"_s, longLines}, {u"c"_s, u"Cy"_s, {}}});
    settle();
    measuredByAPass();
    EXPECT_EQ(delegate->measuredRows() - before, 0);

    // A screen whose roles read its own state repaints rows itself: those are measured again.
    before = delegate->measuredRows();
    Q_EMIT model.dataChanged(model.index(0, 0), model.index(1, 0));
    settle();
    measuredByAPass();
    EXPECT_EQ(delegate->measuredRows() - before, 2);

    // A narrower list measures every row for its new width; the long row wraps onto more lines.
    const int wideHeight = heightOf(1);
    view->setGeometry(0, 0, 260, 600);
    settle();
    measuredByAPass();
    EXPECT_GT(heightOf(1), wideHeight);
    EXPECT_EQ(measuredByAPass(), 0);
}

int metricsHeight(const QFont &font, int width, const QString &text)
{
    if (text.isEmpty())
        return 0;
    return QFontMetrics(font).boundingRect(QRect(0, 0, qMax(1, width), 100000), Qt::TextWordWrap, text).height();
}

TEST(TileTextHeightsTest, EqualTheFontMetricsAtEveryWidthInAnyOrderOfAsking)
{
    const QStringList texts{
        u""_s,
        u"Ann"_s,
        u"Scanned document 123.pdf"_s,
        u"Retain until 12/03/2027 · General HR records"_s,
        u"On legal hold — retained regardless of its retention date"_s,
        u"Carer\nNights only\n\nAfter a gap"_s,
        u"\n"_s,
        u"trailing spaces   "_s,
        u"   leading spaces"_s,
        u"Pneumonoultramicroscopicsilicovolcanoconiosis-and-more-without-a-space"_s,
        u"A soft\u00ADhyphen\u00ADated long\u00ADer word\u00ADing"_s,
        u"مرحبا بالعالم، هذه جملة طويلة"_s,
        u"日本語のテキストは単語の間に空白がありません"_s,
        u"Tab\tseparated\tcells"_s,
        u"Fish & chips, M&S"_s,
        u"Wide\u3000ideographic\u3000blanks and\u00A0no-break\u00A0spaces"_s,
        u"Several   spaces    between     words      here"_s,
        QStringList(30, u"a long wrapping word"_s).join(u' '),
    };
    const QList<int> widths{0, 1, 7, 30, 60, 97, 137, 250, 411, 600, 1180, 4000};
    QList<QFont> fonts;
    const QFont base = QGuiApplication::font();
    fonts << base;
    QFont bold = base;
    bold.setWeight(QFont::DemiBold);
    fonts << bold;
    QFont small = base;
    small.setPointSizeF(base.pointSizeF() * 0.92);
    fonts << small;
    QFont italic = base;
    italic.setItalic(true);
    italic.setPointSizeF(base.pointSizeF() * 1.7);
    fonts << italic;

    QList<int> descending = widths;
    std::reverse(descending.begin(), descending.end());
    QList<int> shuffled{250, 7, 4000, 60, 1180, 0, 411, 30, 600, 1, 137, 97};
    for (const QFont &font : fonts) {
        TileTextHeights ascendingKept, descendingKept, shuffledKept;
        for (const QString &text : texts) {
            for (int i = 0; i < int(widths.size()); ++i) {
                SCOPED_TRACE(QString(u"font %1, text \"%2\""_s).arg(font.toString(), text).toStdString());
                TileTextHeights fresh;
                EXPECT_EQ(fresh.height(font, widths.at(i), text), metricsHeight(font, widths.at(i), text))
                    << "width " << widths.at(i);
                EXPECT_EQ(ascendingKept.height(font, widths.at(i), text), metricsHeight(font, widths.at(i), text))
                    << "width " << widths.at(i) << " after narrower ones";
                EXPECT_EQ(descendingKept.height(font, descending.at(i), text),
                          metricsHeight(font, descending.at(i), text))
                    << "width " << descending.at(i) << " after wider ones";
                EXPECT_EQ(shuffledKept.height(font, shuffled.at(i), text), metricsHeight(font, shuffled.at(i), text))
                    << "width " << shuffled.at(i) << " in no order";
                // The same width again answers the same.
                EXPECT_EQ(shuffledKept.height(font, shuffled.at(i), text), metricsHeight(font, shuffled.at(i), text));
            }
            // Just narrower than the text on one line, after it was measured where it wraps: the widths
            // where a kept height would be wrong if its one-line width were taken too short.
            TileTextHeights seeded;
            seeded.height(font, 60, text);
            const int natural = qCeil(QFontMetricsF(font).horizontalAdvance(text));
            for (int width = natural - 24; width <= natural + 4; ++width)
                EXPECT_EQ(seeded.height(font, width, text), metricsHeight(font, width, text))
                    << "width " << width << " of one line " << natural;
        }
    }
}

TEST(TileTextHeightsTest, AWiderWidthLaysNothingOutAgainButANarrowerOneDoes)
{
    const QFont font = QGuiApplication::font();
    const QString title = u"Scanned document 123.pdf"_s;
    const QString spaced = u"Retain until 12/03/2027   ·   General HR records"_s;
    const QString twoLines = u"Retain until 12/03/2027\nGeneral HR records"_s;
    const int natural = QFontMetrics(font).horizontalAdvance(spaced);
    TileTextHeights kept;

    // Measured first where they wrap, as a list not yet laid out does.
    for (const QString &text : {title, spaced, twoLines})
        EXPECT_EQ(kept.height(font, 60, text), metricsHeight(font, 60, text));
    EXPECT_EQ(kept.laidOut(), 3);
    // Every width that holds the text on one line is known, and so is the last narrow one.
    for (int width : {natural + 200, 1000, 4000, 60}) {
        EXPECT_EQ(kept.height(font, width, title), metricsHeight(font, width, title)) << width;
        EXPECT_EQ(kept.height(font, width, spaced), metricsHeight(font, width, spaced)) << width;
    }
    EXPECT_EQ(kept.height(font, 60, twoLines), metricsHeight(font, 60, twoLines));
    EXPECT_EQ(kept.laidOut(), 3);
    // A text of several paragraphs is laid out again at another width; so is any text at another narrow
    // width, and in another font.
    EXPECT_EQ(kept.height(font, 1000, twoLines), metricsHeight(font, 1000, twoLines));
    EXPECT_EQ(kept.laidOut(), 4);
    EXPECT_EQ(kept.height(font, 90, title), metricsHeight(font, 90, title));
    EXPECT_EQ(kept.laidOut(), 5);
    QFont bold = font;
    bold.setWeight(QFont::Bold);
    EXPECT_EQ(kept.height(bold, 1000, title), metricsHeight(bold, 1000, title));
    EXPECT_EQ(kept.laidOut(), 6);
    // Texts kept beyond a bound are forgotten and laid out again when asked.
    kept.keepAtMost(1);
    EXPECT_EQ(kept.height(font, 1000, title), metricsHeight(font, 1000, title));
    EXPECT_EQ(kept.laidOut(), 7);
}

} // namespace TAVRIN_UNIT
} // namespace
