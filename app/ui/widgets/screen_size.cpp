/*
 * Sorts a width into one of three classes by rising thresholds; a widget is judged by its
 * top-level window, so nested widgets get the same class.
 */
#include "app/ui/widgets/screen_size.h"

#include <QWidget>

#include <cmath>

ScreenSize screenSizeForWidth(double logicalWidth)
{
    if (std::isnan(logicalWidth))
        return ScreenSize::expanded;
    if (logicalWidth < 600)
        return ScreenSize::compact;
    if (logicalWidth < 840)
        return ScreenSize::medium;
    return ScreenSize::expanded;
}

ScreenSize ScreenSizeOf::of(const QWidget *widget)
{
    if (!widget)
        return ScreenSize::expanded;
    return screenSizeForWidth(widget->window()->width());
}
