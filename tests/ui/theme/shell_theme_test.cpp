// The one application style sheet: every colour token is known, and the transient bar takes the
// error colours of the theme in force (the dark theme's own red, not the light one's).
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/snack_bar.h"

#include "tests/support/qt_printers.h"

#include <QApplication>
#include <QPalette>
#include <QRegularExpression>
#include <QTest>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

TEST(ShellThemeSheet, EveryTokenIsReplaced)
{
    for (const bool dark : {false, true}) {
        const QString sheet = ShellTheme::styleSheet(dark);
        EXPECT_FALSE(sheet.contains(u'$')) << sheet.mid(sheet.indexOf(u'$'), 40).toStdString();
        // Braces balance, so no rule swallows the ones after it.
        EXPECT_EQ(sheet.count(u'{'), sheet.count(u'}'));
    }
}

TEST(ShellThemeSheet, ErrorBarTakesTheThemesErrorColours)
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    const QString oldSheet = app->styleSheet();
    const QPalette oldPalette = app->palette();
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark);
        ShellTheme::apply(*app, dark);
        QWidget window;
        window.resize(600, 300);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        SnackBar *bar = SnackBar::show(&window, u"Could not save."_s, SnackBar::Kind::error);
        const QImage shot = bar->grab().toImage();
        // A pixel inside the rounded box, away from the text.
        const QColor inside = shot.pixelColor(4, shot.height() / 2);
        const ShellColors c = ShellTheme::colors(dark);
        EXPECT_EQ(inside.name(), c.error.name());
        EXPECT_EQ(bar->palette().color(QPalette::WindowText).name(), c.onError.name());
    }
    app->setStyleSheet(oldSheet);
    app->setPalette(oldPalette);
}

} // namespace TAVRIN_UNIT
} // namespace
