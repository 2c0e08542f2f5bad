// The three window-width classes the main layout and the screens choose their layouts by.
#pragma once

class QWidget;

enum class ScreenSize { compact, medium, expanded };

/// compact below 600 logical pixels, medium from 600 up to 840, expanded from 840 (and for a width
/// that is not a number).
ScreenSize screenSizeForWidth(double logicalWidth);

struct ScreenSizeOf
{
    /// The class of the width of the window that `widget` belongs to (expanded without a widget).
    static ScreenSize of(const QWidget *widget);
};
