// Ink on data colours: the theme ink that reads best, and a shaded box where neither ink reaches 4.5:1,
// for every staff and shift-pattern colour the demo organisation is made with, in both themes.
#include "app/ui/theme/ink_on.h"

#include "tests/support/qt_printers.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// The demo organisation's staff colours (tools/demo_org, seedStaff): person n gets
// 0xFF000000 | (pick(n, 4) * 16777) for its 41 staff.
QList<QRgb> demoStaffColours()
{
    QList<QRgb> out;
    for (quint32 n = 0; n < 41; ++n)
        out << (0xFF000000u | (((n * 2654435761u + 4u * 40503u) % 1000u) * 16777u));
    return out;
}

// Its shift patterns: Early, Late, Waking Night and Sleep-in.
const QList<QRgb> demoPatternColours = {0xFFE3F2FD, 0xFFFFF3E0, 0xFFEDE7F6, 0xFFE8F5E9};

TEST(InkOn, ContrastRatioFollowsWcag)
{
    struct Case
    {
        QRgb a, b;
        double ratio;
    };
    const Case cases[] = {
        {0xFFFFFFFF, 0xFF000000, 21.0}, {0xFF000000, 0xFFFFFFFF, 21.0}, {0xFF777777, 0xFF777777, 1.0},
        {0xFFFFFFFF, 0xFF777777, 4.48}, {0xFFFFFFFF, 0xFF767676, 4.54}, {0xFF212121, 0xFFFFFFFF, 16.1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QColor::fromRgba(c.a).name().toStdString() + " on " + QColor::fromRgba(c.b).name().toStdString());
        EXPECT_NEAR(contrastRatio(QColor::fromRgba(c.a), QColor::fromRgba(c.b)), c.ratio, 0.01);
    }
}

TEST(InkOn, EveryDemoColourReadsInBothThemes)
{
    QList<QRgb> colours = demoStaffColours();
    colours << demoPatternColours;
    for (const bool dark : {false, true}) {
        const ShellColors theme = ShellTheme::colors(dark);
        int boxed = 0;
        for (const QRgb rgb : std::as_const(colours)) {
            const QColor fill = QColor::fromRgba(rgb);
            SCOPED_TRACE((dark ? "dark " : "light ") + fill.name().toStdString());
            const InkOn ink = inkOn(fill, theme);
            const QColor under = ink.box.isValid() ? ink.box : fill;
            EXPECT_GE(contrastRatio(ink.ink, under), inkMinimumContrast);
            EXPECT_DOUBLE_EQ(ink.contrast, contrastRatio(ink.ink, under));
            // The ink is whichever of the two reads better on the colour itself.
            const QColor other = ink.ink == theme.inkOnStrong ? theme.inkOnLight : theme.inkOnStrong;
            EXPECT_GE(contrastRatio(ink.ink, fill), contrastRatio(other, fill));
            if (ink.box.isValid()) {
                ++boxed;
                // Only where neither ink reaches the minimum, and the box stays a shade of the colour.
                EXPECT_LT(contrastRatio(theme.inkOnStrong, fill), inkMinimumContrast);
                EXPECT_LT(contrastRatio(theme.inkOnLight, fill), inkMinimumContrast);
                EXPECT_NEAR(under.hue(), fill.hue(), 2);
            }
        }
        // Six of the demo's staff colours are mid tones that neither ink reads on.
        EXPECT_EQ(boxed, 6);
    }
}

TEST(InkOn, TheFaultsSeenOnTheDemo)
{
    const ShellColors theme = ShellTheme::colors(false);
    struct Case
    {
        const char *what;
        QRgb fill;
        bool lightInk;
    };
    const Case cases[] = {
        {"pale green takes dark ink, not a white initial", 0xFFB5E48C, false},
        {"maroon takes white ink, not a black name", 0xFF800000, true},
        {"a shift pattern's pale blue takes dark ink", 0xFFE3F2FD, false},
        {"navy takes white ink", 0xFF1D3557, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const InkOn ink = inkOn(QColor::fromRgba(c.fill), theme);
        EXPECT_EQ(ink.ink, c.lightInk ? theme.inkOnStrong : theme.inkOnLight);
        EXPECT_FALSE(ink.box.isValid());
    }
}

TEST(InkOn, TranslucentColoursAreJudgedOverTheSurface)
{
    for (const bool dark : {false, true}) {
        const ShellColors theme = ShellTheme::colors(dark);
        // A faint black is the surface, nearly: light ink on the dark surface, dark ink on the light one.
        const InkOn ink = inkOn(QColor(0, 0, 0, 10), theme);
        EXPECT_EQ(ink.ink, dark ? theme.inkOnStrong : theme.inkOnLight) << dark;
        EXPECT_GE(ink.contrast, inkMinimumContrast);
    }
}

TEST(InkOn, PaintedTextSitsOnItsShadedBox)
{
    const ShellColors theme = ShellTheme::colors(false);
    const QColor fill(0x9b, 0x63, 0xd7); // a demo staff colour neither ink reads on
    const InkOn ink = inkOn(fill, theme);
    ASSERT_TRUE(ink.box.isValid());
    QImage image(60, 30, QImage::Format_ARGB32);
    image.fill(fill);
    QPainter painter(&image);
    QFont font = painter.font();
    font.setPixelSize(14);
    painter.setFont(font);
    const QRect rect = image.rect();
    paintInkText(&painter, rect, Qt::AlignCenter, u"AB"_s, ink);
    const QRect bounds = QFontMetrics(font).boundingRect(rect, Qt::AlignCenter, u"AB"_s);
    painter.end();
    // Just outside the letters, inside the box's 2-pixel margin: the box's shade; far outside: the colour.
    EXPECT_EQ(QColor(image.pixel(bounds.left() - 1, bounds.center().y())).rgb(), ink.box.rgb());
    EXPECT_EQ(QColor(image.pixel(1, 1)).rgb(), fill.rgb());
}

} // namespace TAVRIN_UNIT
} // namespace
