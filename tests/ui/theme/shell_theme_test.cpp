// The one application style sheet: every colour token is known, and the transient bar takes the
// error colours of the theme in force (the dark theme's own red, not the light one's), and tooltips read
// (their box and text far apart) and unticked check boxes show their frames in both themes.
#include "app/ui/theme/shell_theme.h"
#include "tests/support/app_theme_scope.h"
#include "app/ui/widgets/snack_bar.h"

#include "tests/support/qt_printers.h"

#include <QApplication>
#include <QCheckBox>
#include <QListView>
#include <QPainter>
#include <QPalette>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QStyleOptionButton>
#include <QTest>
#include <QToolTip>

#include <cmath>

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
    testsupport::AppThemeScope theme;
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark);
        theme.apply(dark);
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
}

/// How far apart two colours' luminances are (WCAG contrast ratio, 1 to 21).
double contrast(const QColor &a, const QColor &b)
{
    const auto lum = [](const QColor &c) {
        const auto ch = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * ch(c.redF()) + 0.7152 * ch(c.greenF()) + 0.0722 * ch(c.blueF());
    };
    const double la = lum(a), lb = lum(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(ShellThemeSheet, TooltipsReadInBothThemes)
{
    testsupport::AppThemeScope theme;
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark);
        theme.apply(dark);
        QWidget window;
        window.resize(400, 200);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QToolTip::showText(window.mapToGlobal(QPoint(20, 20)), u"Blocked: not available that day"_s, &window);
        QWidget *tip = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->inherits("QTipLabel") && w->isVisible())
                    tip = w;
            return tip != nullptr;
        }));
        const QImage shot = tip->grab().toImage();
        // The box inside its one-pixel frame, then the ink that stands furthest from it (the text).
        const QColor box = shot.pixelColor(2, 2);
        double best = 1;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                best = std::max(best, contrast(box, shot.pixelColor(x, y)));
        EXPECT_GE(best, 7.0) << "box " << box.name().toStdString();
        // The palette's tooltip roles agree with what is painted.
        EXPECT_EQ(theme.app().palette().color(QPalette::ToolTipBase).name(), box.name());
        EXPECT_GE(contrast(QToolTip::palette().color(QPalette::ToolTipBase),
                           QToolTip::palette().color(QPalette::ToolTipText)),
                  7.0);
        QToolTip::hideText();
    }
}

/// The strongest contrast between `ground` and any pixel of `image` inside `area`.
double strongestAgainst(const QImage &image, const QRect &area, const QColor &ground)
{
    double best = 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            best = std::max(best, contrast(ground, image.pixelColor(x, y)));
    return best;
}

// An unticked box must read against what it sits on, however it is drawn: a QCheckBox, an item view's
// check column, and a delegate that paints its own box with the view's palette (the staff pickers).
TEST(ShellThemeSheet, UntickedChecksReadInBothThemes)
{
    testsupport::AppThemeScope theme;
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark);
        theme.apply(dark);
        const ShellColors c = ShellTheme::colors(dark);
        const double least = 3.0; // what a control's edge needs to be seen

        QCheckBox box(u"Include"_s);
        box.resize(box.sizeHint());
        const QImage boxShot = box.grab().toImage();
        const QColor boxGround = boxShot.pixelColor(boxShot.width() - 1, 0);
        EXPECT_GE(strongestAgainst(boxShot, QRect(0, 0, boxShot.height(), boxShot.height()), boxGround), least)
            << "check box on " << boxGround.name().toStdString();

        QStandardItemModel model;
        auto *item = new QStandardItem(u"Rhys Eze"_s);
        item->setCheckable(true);
        item->setCheckState(Qt::Unchecked);
        model.appendRow(item);
        QListView view;
        view.setModel(&model);
        view.resize(300, 80);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        const QImage viewShot = view.viewport()->grab().toImage();
        const QRect row = view.visualRect(model.index(0, 0));
        EXPECT_GE(strongestAgainst(viewShot, QRect(row.left(), row.top(), row.height(), row.height()), c.surface),
                  least)
            << "item view check";

        QImage painted(24, 24, QImage::Format_ARGB32);
        painted.fill(c.surface);
        {
            QPainter painter(&painted);
            QStyleOptionButton option;
            option.state = QStyle::State_Enabled | QStyle::State_Off;
            option.rect = QRect(2, 2, 20, 20);
            option.palette = view.palette();
            view.style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, &view);
        }
        EXPECT_GE(strongestAgainst(painted, painted.rect(), c.surface), least) << "delegate's own box";
    }
}

} // namespace TAVRIN_UNIT
} // namespace
