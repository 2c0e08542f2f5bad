#include "app/main/native_plugins.h"

#include "app/ui/reports/report_platform.h"

#include <QString>

#include <array>
#include <cstring>

namespace {

// Where a service needs nothing installed, its default already is the platform's own: the update
// check runs from start-up, the cloud clients follow the active cloud options, the protected store
// is the system keychain, and addresses open through the desktop's own handler.
std::array<TavrinPluginRegistrar, 10> registrars{{
    {"UpdateCheckPlugin", nullptr},
    {"DocumentStorePlugin", nullptr},
    {"FilePickerPlugin", &installFilePicker},
    {"AccountsPlugin", nullptr},
    {"CloudAppPlugin", nullptr},
    {"FileStoragePlugin", nullptr},
    {"ProtectedStorePlugin", nullptr},
    {"PrintingPlugin", &installReportPrinter},
    {"SharingPlugin", &installShareStep},
    {"UrlOpeningPlugin", nullptr},
}};

QStringList &registered()
{
    static QStringList names;
    return names;
}

} // namespace

TavrinPluginRegistrar *nativePluginRegistrar(TavrinAppView *, const char *registrarName)
{
    if (!registrarName)
        return nullptr;
    for (TavrinPluginRegistrar &registrar : registrars) {
        if (std::strcmp(registrar.name, registrarName) == 0)
            return &registrar;
    }
    return nullptr;
}

void registerNativePlugin(TavrinPluginRegistrar *registrar)
{
    if (!registrar)
        return;
    if (registrar->install)
        registrar->install();
    registered().append(QString::fromUtf8(registrar->name));
}

QStringList registeredNativePlugins()
{
    return registered();
}
