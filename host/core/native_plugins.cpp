/*
 * Walks the fixed plugin table, handing every registrar the application knows to its registration
 * function; the second overload only supplies a loaded library's two function pointers.
 */
#include "host/core/native_plugins.h"

#include <string>

namespace host {

int RegisterNativePlugins(TavrinAppView *view, TavrinPluginRegistrar *(*registrarFor)(TavrinAppView *, const char *),
                          void (*registerPlugin)(TavrinPluginRegistrar *))
{
    int found = 0;
    for (const NativePlugin &plugin : kNativePlugins) {
        // A string_view promises no terminator, so the name is copied to get a C string.
        const std::string name(plugin.registrarName);
        if (TavrinPluginRegistrar *registrar = registrarFor(view, name.c_str())) {
            registerPlugin(registrar);
            ++found;
        }
    }
    return found;
}

int RegisterNativePlugins(const TavrinAppInterface &app, TavrinAppView *view)
{
    return RegisterNativePlugins(view, app.registrar_for, app.register_plugin);
}

} // namespace host
