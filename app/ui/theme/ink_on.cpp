/*
 * Chooses a readable ink for text on an arbitrary fill and paints it. inkOn flattens the colours
 * to opaque ones, compares the theme's two inks by contrast and, if neither reaches the minimum,
 * shades a box behind the text. paintInkText takes that result and draws the box before the text.
 */
#include "app/ui/theme/ink_on.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {
// Undoes the sRGB curve for one channel in 0 to 1, with a straight line near black; 0.5 becomes
// about 0.214.
double linearChannel(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The alpha of `under` is ignored and the result is opaque, so `under` must be opaque itself.
// Half-transparent black over white gives mid grey.
QColor over(const QColor &top, const QColor &under)
{
    if (top.alpha() == 255)
        return top;
    const double a = top.alphaF();
    const auto mix = [a](double t, double u) { return float(t * a + u * (1 - a)); };
    return QColor::fromRgbF(mix(top.redF(), under.redF()), mix(top.greenF(), under.greenF()),
                            mix(top.blueF(), under.blueF()));
}

QColor shadedToward(const QColor &from, const QColor &to, double t)
{
    const auto mix = [t](double f, double g) { return float(f + (g - f) * t); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                            mix(from.blueF(), to.blueF()));
}
} // namespace

double relativeLuminance(const QColor &colour)
{
    const QColor c = colour.toRgb();
    return 0.2126 * linearChannel(c.redF()) + 0.7152 * linearChannel(c.greenF()) + 0.0722 * linearChannel(c.blueF());
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // The 0.05 keeps the divisor above zero: black on white gives 1.05 / 0.05 = 21. Argument order
    // does not matter.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

InkOn inkOn(const QColor &background)
{
    return inkOn(background, ShellTheme::current());
}

InkOn inkOn(const QColor &background, const ShellColors &colors)
{
    // An invalid background counts as the plain surface.
    const QColor fill = over(background.isValid() ? background.toRgb() : colors.surface, colors.surface);
    const QColor dark = over(colors.inkOnLight, fill);
    const QColor light = over(colors.inkOnStrong, fill);
    const double onDark = contrastRatio(dark, fill);
    const double onLight = contrastRatio(light, fill);
    InkOn out;
    // On a tie the dark ink wins.
    const bool lightInk = onLight > onDark;
    out.ink = lightInk ? colors.inkOnStrong : colors.inkOnLight;
    out.contrast = std::max(onDark, onLight);
    // Returning here leaves `box` invalid, which paintInkText reads as no box needed.
    if (out.contrast >= inkMinimumContrast)
        return out;
    // Shade the fill toward the other ink (away from this one), a twentieth at a time, until the pair reads.
    const QColor ink = lightInk ? light : dark;
    const QColor away = lightInk ? dark : light;
    for (int step = 1; step <= 20; ++step) {
        // Each step starts from the original fill, not the previous shade: step 3 takes a channel
        // of 0.5 heading for 1.0 to 0.575. Step 20 is the other ink itself, so the loop always
        // leaves a valid box.
        out.box = shadedToward(fill, away, step / 20.0);
        out.contrast = contrastRatio(ink, out.box);
        if (out.contrast >= inkMinimumContrast)
            break;
    }
    return out;
}

void paintInkText(QPainter *painter, const QRect &rect, int flags, const QString &text, const InkOn &ink)
{
    if (ink.box.isValid() && !text.isEmpty()) {
        // Measured with the same rect and flags as the drawText call below, so the box lands under
        // the text.
        const QRect bounds = painter->fontMetrics().boundingRect(rect, flags, text);
        const QRectF box = QRectF(bounds.adjusted(-2, -1, 2, 1)).intersected(QRectF(rect));
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(ink.box);
        painter->drawRoundedRect(box, 3, 3);
        painter->restore();
    }
    // Set outside the save and restore pair, so the painter keeps this pen after the call.
    painter->setPen(ink.ink);
    painter->drawText(rect, flags, text);
}
