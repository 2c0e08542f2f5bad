// The tavrin program on Linux and other Qt platforms: the shared start-up, the native plugins, and
// the window.
#include "app/main/app_start.h"
#include "app/main/native_plugins.h"
#include "app/main/rota_app.h"
#include "host/core/native_plugins.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    RunningApplication::readFontConfigAhead();
    QApplication app(argc, argv);
    QString error;
    const std::unique_ptr<RunningApplication> running =
        RunningApplication::start(QCoreApplication::arguments().mid(1), &error);
    if (!running) {
        std::fprintf(stderr, "tavrin: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    host::RegisterNativePlugins(nullptr, &nativePluginRegistrar, &registerNativePlugin);
    running->window().show();
    return app.exec();
}
