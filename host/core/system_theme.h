// The title bar follows the user's light or dark app setting.
#pragma once

#include <cstdint>
#include <optional>

namespace host {

/// The dark-title-bar flag for the "AppsUseLightTheme" value: 0 gives dark (true), any other value
/// light (false); an unreadable value gives none, and the frame is left as it is.
std::optional<bool> DarkTitleBarFor(std::optional<std::uint32_t> appsUseLightTheme);

} // namespace host
