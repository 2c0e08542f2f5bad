// The program's glyphs follow the theme: an icon made in the light theme (a screen's print action, built
// once when the screen opened) draws in the dark theme's colour of the same role after a switch, and back;
// a colour that is no role of the theme (a staff member's own) stays as it was made.
#include "app/services/theme_service.h"
#include "app/ui/theme/shell_icons.h"
#include "app/ui/theme/shell_theme.h"
#include "platform/stores/memory_preference_store.h"
#include "tests/support/app_theme_scope.h"
#include "tests/support/run_task.h"

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

/// The colour of the most opaque pixel of `icon` drawn at 24 px: the glyph's own ink.
QColor shellIconInk(const QIcon &icon, QIcon::Mode mode = QIcon::Normal)
{
    const QImage image = icon.pixmap(QSize(24, 24), 1.0, mode).toImage().convertToFormat(QImage::Format_ARGB32);
    QColor ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (!ink.isValid() || c.alpha() > ink.alpha())
                ink = c;
        }
    ink.setAlpha(255);
    return ink;
}

class ShellIconsThemeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PreferenceStore::install(std::make_unique<MemoryPreferenceStore>());
        ThemeService::holder().install(std::make_unique<ThemeService>());
    }
    void TearDown() override
    {
        ThemeService::holder().reset();
        PreferenceStore::install(nullptr);
    }
    static void switchTo(bool dark)
    {
        if (ThemeService::instance().isDark() != dark)
            testsupport::runTask(ThemeService::instance().toggle());
    }
};

TEST_F(ShellIconsThemeTest, AnIconMadeBeforeASwitchDrawsInTheNewTheme)
{
    testsupport::AppThemeScope theme;
    const ShellColors light = ShellTheme::colors(false);
    const ShellColors dark = ShellTheme::colors(true);
    ASSERT_NE(light.text.rgb(), dark.text.rgb());
    switchTo(false);
    theme.apply(false);

    // As a screen makes its print action when it opens, in the theme of that moment.
    QAction print(ShellIcons::icon(u"print"_s, ShellTheme::current().text), u"Print"_s);
    const QIcon subdued = ShellIcons::icon(u"dashboard"_s, ShellTheme::current().subdued);
    const QColor ownColour(0x12, 0x80, 0x40);
    const QIcon staffColour = ShellIcons::icon(u"person"_s, ownColour);
    EXPECT_EQ(shellIconInk(print.icon()).rgb(), light.text.rgb());

    switchTo(true);
    theme.apply(true);
    EXPECT_EQ(shellIconInk(print.icon()).rgb(), dark.text.rgb()) << "dark ink on the dark theme";
    EXPECT_EQ(shellIconInk(subdued).rgb(), dark.subdued.rgb());
    EXPECT_EQ(shellIconInk(staffColour).rgb(), ownColour.rgb()) << "not a colour of the theme";
    // On a button, as the shell's bar holds it.
    QToolButton button;
    button.setDefaultAction(&print);
    EXPECT_EQ(shellIconInk(button.icon()).rgb(), dark.text.rgb());

    // Made in the dark theme, it follows a switch back to light as well.
    const QIcon madeDark = ShellIcons::icon(u"print"_s, ShellTheme::current().text);
    switchTo(false);
    theme.apply(false);
    EXPECT_EQ(shellIconInk(madeDark).rgb(), light.text.rgb());
    EXPECT_EQ(shellIconInk(print.icon()).rgb(), light.text.rgb());
    EXPECT_NE(shellIconInk(print.icon(), QIcon::Disabled).rgb(), light.text.rgb()) << "a disabled icon is greyed";
}

/// The ink of a pixmap's most opaque pixel.
QColor shellPixmapInk(const QPixmap &pixmap)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    QColor ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QColor c = image.pixelColor(x, y); !ink.isValid() || c.alpha() > ink.alpha())
                ink = c;
    ink.setAlpha(255);
    return ink;
}

TEST(ShellIconsPixmapTest, KeptPixmapsFollowGlyphColourSizeAndRatio)
{
    // A grid draws the same glyph in every cell: the pixmap is drawn once and handed out again, but never the
    // one of another glyph, colour, size or ratio.
    const QColor red(0xc0, 0x10, 0x10);
    const QColor blue(0x10, 0x20, 0xc0);
    const QPixmap first = ShellIcons::pixmap(u"warning"_s, red, 12, 1.0);
    EXPECT_EQ(ShellIcons::pixmap(u"warning"_s, red, 12, 1.0).cacheKey(), first.cacheKey());
    EXPECT_EQ(shellPixmapInk(first).rgb(), red.rgb());
    EXPECT_EQ(shellPixmapInk(ShellIcons::pixmap(u"warning"_s, blue, 12, 1.0)).rgb(), blue.rgb());
    EXPECT_EQ(ShellIcons::pixmap(u"warning"_s, red, 16, 1.0).size(), QSize(16, 16));
    const QPixmap sharp = ShellIcons::pixmap(u"warning"_s, red, 12, 2.0);
    EXPECT_EQ(sharp.size(), QSize(24, 24));
    EXPECT_EQ(sharp.devicePixelRatio(), 2.0);
    EXPECT_NE(ShellIcons::pixmap(u"report"_s, red, 12, 1.0).toImage(), first.toImage());
}

} // namespace TAVRIN_UNIT
} // namespace
