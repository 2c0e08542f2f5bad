/*
 * Turns the light-theme setting into a dark flag, keeping an unreadable setting distinct from
 * both.
 */
#include "host/core/system_theme.h"

namespace host {

std::optional<bool> DarkTitleBarFor(std::optional<std::uint32_t> appsUseLightTheme)
{
    if (!appsUseLightTheme)
        return std::nullopt;
    return *appsUseLightTheme == 0;
}

} // namespace host
