/*
 * Reads the user's theme setting from the registry, has DarkTitleBarFor decide, and passes the
 * flag to DWM through a function pointer. That pointer is shared by the whole process, so a
 * replacement serves every window until it is set again.
 */
#include "host/win32/system_theme.h"

#include "host/core/system_theme.h"

#include <dwmapi.h>

#include <optional>

#ifndef DWMWA_USE_IMMERSIVE_DARK_MODE
#define DWMWA_USE_IMMERSIVE_DARK_MODE 20
#endif

namespace {

void SetDarkModeWithDwm(HWND window, bool dark)
{
    const BOOL value = dark ? TRUE : FALSE;
    DwmSetWindowAttribute(window, DWMWA_USE_IMMERSIVE_DARK_MODE, &value, sizeof(value));
}

SetDarkModeFunction setDarkMode = &SetDarkModeWithDwm;

std::optional<std::uint32_t> AppsUseLightTheme()
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    const LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    // A missing value fails, and so does one of another type, since RRF_RT_REG_DWORD accepts only
    // a DWORD.
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

} // namespace

void ApplySystemTheme(HWND window)
{
    if (const std::optional<bool> dark = host::DarkTitleBarFor(AppsUseLightTheme()))
        setDarkMode(window, *dark);
}

void SetDarkModeFunctionForTesting(SetDarkModeFunction function)
{
    setDarkMode = function ? function : &SetDarkModeWithDwm;
}
