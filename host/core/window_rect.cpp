/*
 * Scales window geometry to pixels: at 144 DPI the scale is 1.5, so a width of 1280 becomes 1920.
 */
#include "host/core/window_rect.h"

namespace host {

WindowRect ScaledWindowRect(int x, int y, int width, int height, unsigned dpi)
{
    const double scale = static_cast<double>(dpi == 0 ? kReferenceDpi : dpi) / kReferenceDpi;
    const auto scaled = [scale](int v) { return static_cast<int>(v * scale); };
    return WindowRect{scaled(x), scaled(y), scaled(width), scaled(height)};
}

} // namespace host
