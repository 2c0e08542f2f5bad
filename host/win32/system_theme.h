// The window's title bar follows the user's light or dark app setting.
#pragma once

#include <windows.h>

/// Reads "AppsUseLightTheme" of the current user and sets the window's immersive dark mode to
/// match; an unreadable value changes nothing.
void ApplySystemTheme(HWND window);

/// Tests watch the dark-mode call here (DWM does nothing under Wine); none restores the real call.
using SetDarkModeFunction = void (*)(HWND window, bool dark);
void SetDarkModeFunctionForTesting(SetDarkModeFunction function);
