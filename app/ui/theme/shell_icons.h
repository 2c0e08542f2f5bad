// The application's icon set: small vector glyphs drawn in the colour the caller asks for.
#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace ShellIcons {
/// The named glyph in `color`; an unknown name gives a plain dot, so a missing glyph never hides a control.
QIcon icon(const QString &name, const QColor &color, int size = 24);
QPixmap pixmap(const QString &name, const QColor &color, int size, qreal devicePixelRatio = 1.0);
bool has(const QString &name);
} // namespace ShellIcons
