// Where the host window opens: the origin and size in logical units, scaled to the monitor's DPI.
#pragma once

namespace host {

struct WindowRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const WindowRect &, const WindowRect &) = default;
};

/// The 96-DPI reference that a logical unit is measured against.
inline constexpr unsigned kReferenceDpi = 96;

/// Origin and size each multiplied by dpi / 96 and truncated to a whole pixel (a DPI of 0, which no
/// monitor reports, counts as the reference).
WindowRect ScaledWindowRect(int x, int y, int width, int height, unsigned dpi);

} // namespace host
