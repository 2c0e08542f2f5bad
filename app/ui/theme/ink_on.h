// Ink for text laid on a data colour: a staff member's, a shift pattern's, a leave type's. Those colours are
// the organisation's own, so no one ink reads on all of them; every painter that writes on one asks here.
//
//     const InkOn ink = inkOn(fill);
//     paintInkText(painter, rect, Qt::AlignCenter, name, ink);   // shades the text's box when it must
//
// The ink is the theme's dark or light ink, whichever has the higher contrast (WCAG 2) on the fill. Mid
// tones give neither ink 4.5:1; the text then sits on a box of the fill shaded toward the other ink until it
// does, so the colour still shows round it.
#pragma once

#include "app/ui/theme/shell_theme.h"

#include <QColor>
#include <QRect>
#include <QString>

class QPainter;

/// The least contrast text is given on a colour.
inline constexpr double inkMinimumContrast = 4.5;

struct InkOn
{
    QColor ink;
    /// The shade to fill the text's box with; invalid when the fill itself reaches the minimum.
    QColor box;
    /// The contrast of `ink` on what is under it (the box when there is one).
    double contrast = 0;
};

/// WCAG 2 relative luminance of an opaque colour (0 black, 1 white).
double relativeLuminance(const QColor &colour);
/// WCAG 2 contrast ratio of two opaque colours, 1 to 21.
double contrastRatio(const QColor &a, const QColor &b);
/// The ink for text on `background` in the theme now in force; a translucent background is taken as laid
/// over the theme's surface.
InkOn inkOn(const QColor &background);
InkOn inkOn(const QColor &background, const ShellColors &colors);
/// Draws `text` in the ink, on its shaded box first when the ink has one. The box hugs the text, 2 pixels
/// round it, within `rect`.
void paintInkText(QPainter *painter, const QRect &rect, int flags, const QString &text, const InkOn &ink);
