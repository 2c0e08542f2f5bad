// A label that shows one of the application's glyphs in a colour of the theme, redrawn when the theme
// changes, so a screen needs no refreshTheme of its own for its icons.
//
//     auto *icon = new ShellIconLabel(u"error"_s, &ShellColors::error, 48, this);
#pragma once

#include "app/ui/theme/shell_theme.h"

#include <QLabel>
#include <QString>

class ShellIconLabel final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShellIconLabel)

public:
    using ColorRole = QColor ShellColors::*;

    /// `opacity` fades the colour (1 is the colour itself).
    ShellIconLabel(const QString &icon, ColorRole color, int size, QWidget *parent = nullptr, qreal opacity = 1.0);

    void setIcon(const QString &icon);
    QString iconName() const { return m_icon; }

private:
    void redraw();

    QString m_icon;
    ColorRole m_color;
    int m_size;
    qreal m_opacity;
};
