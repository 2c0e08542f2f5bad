#include "app/main/app_start.h"

#include "app/main/rota_app.h"
#include "app/main/startup.h"
#include "app/services/update_service.h"
#include "app/ui/screens/sections/screen_sections.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/ui/widgets/wheel_focus_guard.h"
#include "platform/updates/auto_updater.h"
#include "server/backend_thread.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdio>

using namespace Qt::StringLiterals;

void markStartupPhase(const char *phase)
{
    static const QByteArray file = qgetenv("TAVRIN_STARTUP_TIMELINE");
    if (file.isEmpty())
        return;
    const auto now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
    if (std::FILE *out = std::fopen(file.constData(), "a")) {
        std::fprintf(out, "%s %lld\n", phase, static_cast<long long>(now.count()));
        std::fclose(out);
    }
}

namespace {
// Hidden option for documentation screenshots: "--grab-after=<ms>:<file.png>" saves the window
// once, after the delay, and quits.
void scheduleGrab(QWidget *window, const QString &delayAndFile)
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

QString RunningApplication::windowTitle()
{
    return u"tavrin"_s;
}

std::unique_ptr<RunningApplication> RunningApplication::start(const QStringList &arguments, QString *error)
{
    // Every process-wide service goes before the application object, in its fixed order.
    std::unique_ptr<RunningApplication> running(new RunningApplication);
    QCoreApplication::setOrganizationName(u"Cadrelle"_s);
    QCoreApplication::setApplicationName(u"tavrin"_s);
    QApplication::setApplicationDisplayName(RotaApp::applicationTitle());

    QString grab;
    for (const QString &arg : arguments) {
        if (arg.startsWith(u"--grab-after="_s))
            grab = arg.mid(13);
    }

    // TAVRIN_DATA_DIR moves the data folder (the run script and a second test profile use it).
    const QString dataDir = qEnvironmentVariableIsEmpty("TAVRIN_DATA_DIR")
                                ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                                : qEnvironmentVariable("TAVRIN_DATA_DIR");
    QDir().mkpath(dataDir);
    try {
        // The address lookup's key is read while the local back end starts on its own thread; nothing
        // waits for it (it is first used by an address field, long after the first frame).
        running->m_local = Startup::connectBackEnds(StartupOptions{dataDir}, [] { Startup::loadAddressLookupKey(); });
        markStartupPhase("back-end");
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return nullptr;
    }
    Startup::wireSession();
    Startup::wireShell();
    registerAllScreens();
    markStartupPhase("wired");
    QCoro::waitFor(Startup::prepare());
    markStartupPhase("prepared");

    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        WheelFocusGuard::install(*app);
    running->m_window = std::make_unique<RotaApp>();
    RotaApp &window = *running->m_window;
    window.setWindowTitle(windowTitle());
    window.resize(1280, 720);
    window.move(10, 10);
    markStartupPhase("window");
    // A newer release is offered in the window; the check runs alongside the first frames.
    UpdateService::setAnnounce([&window](const AppcastRelease &release) {
        SnackBar::show(&window,
                       u"Tavrin "_s + release.displayVersion + u" is available. Get it from "_s
                           + release.pageUrl.toDisplayString() + u"."_s,
                       SnackBar::Kind::neutral, 10000);
    });
    UpdateService::initialize();
    markStartupPhase("update-check");
    if (!grab.isEmpty())
        scheduleGrab(&window, grab);
    return running;
}

RunningApplication::~RunningApplication()
{
    // The announcement points at the window, which goes first.
    UpdateService::setAnnounce({});
}
