/*
 * Turns the choice of light or dark into a set of colours and applies it to the whole application
 * as style, palette, font and style sheet. current asks ThemeService which set is in force, while
 * apply trusts its argument, so the caller has to keep the two in step. Widgets pick up the
 * sheet's rules through their object names and the properties "role", "variant" and "invalid".
 * Icons already drawn with a colour from current are not changed by apply and must be made again
 * by their owners.
 */
#include "app/ui/layout/shell_theme.h"

#include "app/services/theme_service.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyleFactory>

using namespace Qt::StringLiterals;

ShellColors ShellTheme::colors(bool dark)
{
    ShellColors c;
    // Both branches fill the same fields. A colour added to one needs its counterpart in the
    // other, or that theme keeps whatever ShellColors starts with.
    if (!dark) {
        c.primary = QColor(0x1f, 0x5f, 0xbf);
        c.onPrimary = Qt::white;
        c.primaryContainer = QColor(0xe3, 0xec, 0xfb);
        c.onPrimaryContainer = QColor(0x0d, 0x2f, 0x66);
        c.background = QColor(0xf4, 0xf6, 0xfa);
        c.surface = Qt::white;
        c.surfaceVariant = QColor(0xee, 0xf1, 0xf6);
        c.sidebar = Qt::white;
        c.outline = QColor(0xe1, 0xe5, 0xec);
        c.outlineStrong = QColor(0xc4, 0xcb, 0xd6);
        c.text = QColor(0x1c, 0x23, 0x30);
        c.subdued = QColor(0x5f, 0x6b, 0x7c);
        c.error = QColor(0xc6, 0x28, 0x28);
        c.onError = Qt::white;
        c.errorContainer = QColor(0xfd, 0xe7, 0xe7);
        c.onErrorContainer = QColor(0x7f, 0x15, 0x15);
        c.warning = QColor(0xe0, 0x6c, 0x00);
        c.success = QColor(0x2e, 0x7d, 0x32);
        // The fourth number is the opacity: 90 of 255 covers about 35 percent, and the dark set's
        // 140 about 55 percent.
        c.scrim = QColor(0, 0, 0, 90);
    } else {
        c.primary = QColor(0x8a, 0xb4, 0xf8);
        c.onPrimary = QColor(0x0b, 0x1d, 0x3a);
        c.primaryContainer = QColor(0x1e, 0x33, 0x55);
        c.onPrimaryContainer = QColor(0xd6, 0xe4, 0xff);
        c.background = QColor(0x12, 0x15, 0x1a);
        c.surface = QColor(0x1b, 0x1f, 0x26);
        c.surfaceVariant = QColor(0x24, 0x29, 0x31);
        c.sidebar = QColor(0x17, 0x1a, 0x20);
        c.outline = QColor(0x2c, 0x32, 0x3b);
        c.outlineStrong = QColor(0x45, 0x4d, 0x59);
        c.text = QColor(0xe4, 0xe7, 0xec);
        c.subdued = QColor(0x9a, 0xa4, 0xb2);
        c.error = QColor(0xef, 0x6b, 0x6b);
        c.onError = QColor(0x3a, 0x08, 0x08);
        c.errorContainer = QColor(0x4a, 0x1c, 0x1c);
        c.onErrorContainer = QColor(0xff, 0xda, 0xd6);
        c.warning = QColor(0xff, 0xa0, 0x40);
        c.success = QColor(0x66, 0xbb, 0x6a);
        c.scrim = QColor(0, 0, 0, 140);
    }
    // Set after the branches because the badge looks the same in both themes.
    c.badge = QColor(0xd3, 0x2f, 0x2f);
    c.onBadge = Qt::white;
    return c;
}

// Nothing is cached: each call builds a new set, so asking again after a theme change gives the
// new colours, while copies taken earlier keep the old ones.
ShellColors ShellTheme::current() { return colors(ThemeService::instance().isDark()); }

void ShellTheme::apply(QApplication &app, bool dark)
{
    const ShellColors c = colors(dark);
    // create returns nullptr when the style is missing, and the application then keeps the style
    // it has. Otherwise the application takes ownership of the new one.
    if (QStyle *fusion = QStyleFactory::create(u"Fusion"_s))
        app.setStyle(fusion);

    QPalette p;
    // Setting a colour without naming a group writes it for active, inactive and disabled widgets
    // alike. The disabled colours therefore have to come after these lines, or they would be
    // overwritten.
    p.setColor(QPalette::Window, c.background);
    p.setColor(QPalette::WindowText, c.text);
    p.setColor(QPalette::Base, c.surface);
    p.setColor(QPalette::AlternateBase, c.surfaceVariant);
    p.setColor(QPalette::Text, c.text);
    p.setColor(QPalette::PlaceholderText, c.subdued);
    p.setColor(QPalette::Button, c.surface);
    p.setColor(QPalette::ButtonText, c.text);
    p.setColor(QPalette::Highlight, c.primary);
    p.setColor(QPalette::HighlightedText, c.onPrimary);
    // Text and surface swap places here, so tooltips are dark in the light theme and light in the
    // dark one.
    p.setColor(QPalette::ToolTipBase, c.text);
    p.setColor(QPalette::ToolTipText, c.surface);
    p.setColor(QPalette::Link, c.primary);
    p.setColor(QPalette::Mid, c.outline);
    p.setColor(QPalette::Dark, c.outlineStrong);
    p.setColor(QPalette::Disabled, QPalette::Text, c.subdued);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, c.subdued);
    p.setColor(QPalette::Disabled, QPalette::WindowText, c.subdued);
    app.setPalette(p);
    // Fusion draws a check box's frame a shade darker than the window colour, which vanishes on the
    // dark background; check boxes get a window colour whose darker shade reads as a frame.
    QPalette checks = p;
    checks.setColor(QPalette::Window, dark ? c.subdued : c.background);
    // Applies only to check boxes and classes derived from them. It has to follow the general
    // setPalette call, which discards palettes set for single classes.
    QApplication::setPalette(checks, "QCheckBox");

    QFont font = app.font();
    // Raises small fonts to 10 points and leaves larger ones alone: 9 becomes 10, 12 stays 12. A
    // font sized in pixels reports -1 and so also becomes 10 points. Repeated calls do not make
    // the font grow.
    if (font.pointSizeF() < 10)
        font.setPointSizeF(10);
    app.setFont(font);

    // Writes a colour as #AARRGGBB, which style sheets accept; the light primary becomes
    // "#ff1f5fbf".
    const auto n = [](const QColor &col) { return col.name(QColor::HexArgb); };
    // The colours are filled in by position: the first arg call takes %1 to %9, the second %10 to
    // %15, so a new colour belongs at the end with the next number. In line edits border and
    // padding always add up to the same size: 1 + 8 normally and 2 + 7 when focused or invalid, 9
    // pixels at top and bottom, so the text does not shift. The invalid rule weighs as much as the
    // focus rule and stands after it, so a focused invalid field keeps the error border.
    const QString sheet = uR"(
QWidget#authBackdrop, QWidget#mainLayout, QWidget#shellContent { background: %1; }
QFrame#card { background: %2; border: 1px solid %3; border-radius: 16px; }
QLineEdit { background: %2; border: 1px solid %4; border-radius: 8px; padding: 8px 10px; color: %5;
            selection-background-color: %6; }
QLineEdit:focus { border: 2px solid %6; padding: 7px 9px; }
QLineEdit[invalid="true"] { border: 2px solid %7; padding: 7px 9px; }
QLabel[role="fieldError"] { color: %7; font-size: 9pt; }
QLabel[role="subdued"] { color: %8; }
QLabel[role="error"] { color: %7; }
QLabel[role="strong"] { font-weight: 700; font-size: 11pt; }
QLabel[role="emptyTitle"] { color: %8; font-size: 14pt; font-weight: 600; }
QLabel[role="title"] { font-size: 18pt; font-weight: 600; }
QLabel[role="heading"] { font-size: 14pt; font-weight: 600; }
QLabel[role="section"] { color: %8; font-size: 8pt; font-weight: 700; letter-spacing: 1px; padding: 12px 16px 4px 16px; }
QPushButton { border-radius: 8px; padding: 8px 16px; border: 1px solid %4; background: %2; color: %5; }
QPushButton:hover { background: %9; }
QPushButton:disabled { color: %8; }
QPushButton[variant="filled"] { background: %6; color: %10; border: none; font-weight: 600; }
QPushButton[variant="filled"]:hover { background: %11; }
QPushButton[variant="filled"]:disabled { background: %4; color: %8; }
QPushButton[variant="danger"] { background: %7; color: %12; border: none; font-weight: 600; }
QPushButton[variant="danger"]:disabled { background: %4; color: %8; }
QPushButton[variant="text"] { border: none; background: transparent; color: %6; padding: 6px 8px; }
QPushButton[variant="text"]:hover { background: %13; }
QPushButton[variant="text"]:disabled { color: %8; }
QToolButton { border: none; border-radius: 8px; padding: 4px; background: transparent; color: %5; }
QToolButton:hover { background: %9; }
QToolButton#navItem { text-align: left; padding: 8px 12px; border-radius: 10px; margin: 1px 8px; }
QToolButton#navItem:checked { background: %13; color: %14; font-weight: 600; }
QToolButton#railItem { padding: 6px 2px; border-radius: 12px; font-size: 8pt; }
QToolButton#railItem:checked { background: %13; color: %14; font-weight: 600; }
QToolButton#signOutItem { color: %7; text-align: left; padding: 8px 12px; border-radius: 10px; margin: 1px 8px; }
QWidget#sidebar, QWidget#rail { background: %15; }
QWidget#shellAppBar, QWidget#screenTitleBar { background: %2; border-bottom: 1px solid %3; }
QWidget#screenTitleBar QToolButton { color: %6; font-weight: 600; padding: 6px 10px; }
QWidget#screenTitleBar QToolButton:disabled { color: %8; }
QListView[role="tiles"] { background: %2; border: none; }
QFrame#divider { background: %3; border: none; }
QFrame[role="notice"] { background: %13; border: 1px solid %3; border-radius: 10px; }
QScrollArea { border: none; background: transparent; }
QScrollBar:vertical { background: transparent; width: 8px; margin: 2px 1px; }
QScrollBar:horizontal { background: transparent; height: 8px; margin: 1px 2px; }
QScrollBar::handle:vertical { background: %4; border-radius: 3px; min-height: 32px; }
QScrollBar::handle:horizontal { background: %4; border-radius: 3px; min-width: 32px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
QCheckBox { spacing: 8px; }
QToolTip { border: none; padding: 4px 8px; }
QDialog { background: %2; }
)"_s
                              .arg(n(c.background), n(c.surface), n(c.outline), n(c.outlineStrong), n(c.text),
                                   n(c.primary), n(c.error), n(c.subdued), n(c.surfaceVariant))
                              .arg(n(c.onPrimary), n(c.primary.lighter(dark ? 110 : 120)), n(c.onError),
                                   n(c.primaryContainer), n(c.onPrimaryContainer), n(c.sidebar));
    // Replaces the whole previous sheet, so apply can be called again on a theme change. A widget
    // whose "role", "variant" or "invalid" property changes after it was styled has to be polished
    // again before the matching rule takes effect.
    app.setStyleSheet(sheet);
}
