// The light and dark looks of the application: one colour scheme each, applied as a palette and a
// small style sheet.
#pragma once

#include <QColor>

class QApplication;

struct ShellColors
{
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor background, surface, surfaceVariant, sidebar, outline, outlineStrong;
    QColor text, subdued;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor warning, success, badge, onBadge, scrim;
};

namespace ShellTheme {
ShellColors colors(bool dark);
/// The colours of the theme now in force (the ThemeService mode).
ShellColors current();
/// Applies the palette and style sheet of the mode to the whole application.
void apply(QApplication &app, bool dark);
} // namespace ShellTheme
