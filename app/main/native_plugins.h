// The application's side of the native plugins: one registrar per registrar name of the host's
// table, whose registration installs that platform service's implementation.
#pragma once

#include "host/core/app_interface.h"

#include <QStringList>

struct TavrinPluginRegistrar
{
    const char *name;
    /// Installs the service; none for a service whose default needs nothing installed.
    void (*install)();
};

/// The registrar of a registrar name of the host's table; none for another name. The view is not
/// needed: the plugins belong to the process's one application.
TavrinPluginRegistrar *nativePluginRegistrar(TavrinAppView *view, const char *registrarName);

/// Runs a registrar's registration.
void registerNativePlugin(TavrinPluginRegistrar *registrar);

/// The registrar names registered so far, in order.
QStringList registeredNativePlugins();
