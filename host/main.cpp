// The tavrin program: start-up wiring only.
#include "app/base/app_services.h"
#include "app/main/rota_app.h"
#include "app/main/startup.h"
#include "app/services/update_service.h"
#include "app/ui/screens/sections/screen_sections.h"
#include "app/ui/widgets/snack_bar.h"
#include "platform/updates/auto_updater.h"
#include "server/backend_thread.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {
// Hidden option for documentation screenshots: "--grab-after=<ms>:<file.png>" saves the window
// once, after the delay, and quits.
void hostScheduleGrab(QWidget *window, const QString &delayAndFile)
{
    const qsizetype colon = delayAndFile.indexOf(u':');
    if (colon <= 0)
        return;
    const int delay = delayAndFile.left(colon).toInt();
    const QString file = delayAndFile.mid(colon + 1);
    QTimer::singleShot(delay, window, [window, file] {
        window->grab().save(file);
        QCoreApplication::quit();
    });
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Every process-wide service goes before the application object, in its fixed order.
    AppServices::Scope services;
    QCoreApplication::setOrganizationName(u"Cadrelle"_s);
    QCoreApplication::setApplicationName(u"tavrin"_s);
    QApplication::setApplicationDisplayName(RotaApp::applicationTitle());

    QString grab;
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (const QString &arg : args) {
        if (arg.startsWith(u"--grab-after="_s))
            grab = arg.mid(13);
    }

    // TAVRIN_DATA_DIR moves the data folder (the run script and a second test profile use it).
    const QString dataDir = qEnvironmentVariableIsEmpty("TAVRIN_DATA_DIR")
        ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
        : qEnvironmentVariable("TAVRIN_DATA_DIR");
    QDir().mkpath(dataDir);
    std::unique_ptr<backend::BackendThread> local;
    try {
        local = Startup::connectBackEnds(StartupOptions{dataDir});
    } catch (const std::exception &e) {
        std::fprintf(stderr, "tavrin: %s\n", e.what());
        return 1;
    }
    Startup::wireSession();
    Startup::wireShell();
    registerAllScreens();
    QCoro::waitFor(Startup::prepare());

    RotaApp window;
    window.resize(1280, 720);
    window.move(10, 10);
    window.show();
    // A newer release is offered in the window; the check runs alongside the first frames.
    UpdateService::setAnnounce([&window](const AppcastRelease &release) {
        SnackBar::show(&window, u"Tavrin "_s + release.displayVersion + u" is available. Get it from "_s
                                    + release.pageUrl.toDisplayString() + u"."_s,
                       SnackBar::Kind::neutral, 10000);
    });
    UpdateService::initialize();
    if (!grab.isEmpty())
        hostScheduleGrab(&window, grab);
    return app.exec();
}
