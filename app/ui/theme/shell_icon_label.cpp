/*
 * Draws one glyph into the label as a pixmap, again whenever the theme or the icon name changes,
 * reading the colour afresh from the current theme through a member pointer.
 */
#include "app/ui/theme/shell_icon_label.h"

#include "app/services/theme_service.h"
#include "app/ui/theme/shell_icons.h"

ShellIconLabel::ShellIconLabel(const QString &icon, ColorRole color, int size, QWidget *parent, qreal opacity)
    : QLabel(parent)
    , m_icon(icon)
    , m_color(color)
    , m_size(size)
    , m_opacity(opacity)
{
    setAlignment(Qt::AlignCenter);
    connect(&ThemeService::instance(), &ThemeService::changed, this, &ShellIconLabel::redraw);
    // The signal covers later changes, so the first picture is drawn here.
    redraw();
}

void ShellIconLabel::setIcon(const QString &icon)
{
    m_icon = icon;
    redraw();
}

void ShellIconLabel::redraw()
{
    QColor color = ShellTheme::current().*m_color;
    color.setAlphaF(float(color.alphaF() * m_opacity));
    setPixmap(ShellIcons::pixmap(m_icon, color, m_size, devicePixelRatioF()));
}
