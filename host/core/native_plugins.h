// The native plugins: the application's platform services, each registered by its registrar name in
// a fixed order, on Windows and on Linux alike.
#pragma once

#include "host/core/app_interface.h"

#include <array>
#include <string_view>

namespace host {

struct NativePlugin
{
    std::string_view service;       ///< what it provides
    std::string_view registrarName; ///< the name the application library knows it by
};

/// The ten plugins in registration order.
inline constexpr std::array<NativePlugin, 10> kNativePlugins{{
    {"update check", "UpdateCheckPlugin"},
    {"document store", "DocumentStorePlugin"},
    {"file picker", "FilePickerPlugin"},
    {"accounts", "AccountsPlugin"},
    {"cloud app", "CloudAppPlugin"},
    {"file storage", "FileStoragePlugin"},
    {"protected store", "ProtectedStorePlugin"},
    {"printing", "PrintingPlugin"},
    {"sharing", "SharingPlugin"},
    {"URL opening", "UrlOpeningPlugin"},
}};

/// For each plugin in order: asks for its registrar and calls its registration. Gives how many
/// registrars were found (a plugin the library does not know is skipped).
int RegisterNativePlugins(TavrinAppView *view, TavrinPluginRegistrar *(*registrarFor)(TavrinAppView *, const char *),
                          void (*registerPlugin)(TavrinPluginRegistrar *));

/// The same over a loaded library's interface.
int RegisterNativePlugins(const TavrinAppInterface &app, TavrinAppView *view);

} // namespace host
