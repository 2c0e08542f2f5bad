#include "app/main/app_start.h"

#include "app/main/rota_app.h"
#include "app/main/startup.h"
#include "app/services/update_service.h"
#include "app/ui/layout/window_fit.h"
#include "app/ui/screens/sections/screen_sections.h"
#include "app/ui/widgets/first_frame.h"
#include "app/ui/widgets/snack_bar.h"
#include "app/ui/widgets/wheel_focus_guard.h"
#include "platform/stores/keychain_protected_store.h"
#include "platform/updates/auto_updater.h"
#include "server/backend_thread.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#if defined(TAVRIN_HAS_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#endif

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
// Runs `then` once, on the turn of the event loop after the window's first paint: work the first frame
// does not need waits for it. A window that is never painted (kept hidden) gets it after a few seconds.
class AfterFirstPaint : public QObject
{
public:
    AfterFirstPaint(QWidget *window, std::function<void()> then) : QObject(window), m_then(std::move(then))
    {
        window->installEventFilter(this);
        QTimer::singleShot(std::chrono::seconds(5), this, [this] { fire(); });
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_then)
            QTimer::singleShot(0, this, [this] { fire(); });
        return false;
    }

private:
    void fire()
    {
        if (std::function<void()> then = std::exchange(m_then, {})) {
            parent()->removeEventFilter(this);
            then();
        }
    }

    std::function<void()> m_then;
};

// The thread that reads the font configuration ahead of the application (readFontConfigAhead); joined by
// the fonts' gathering, or at the process's end when the start went no further.
class FontConfigAheadThread
{
public:
    ~FontConfigAheadThread() { join(); }

    void start(std::function<void()> work)
    {
        const std::lock_guard lock(m_mutex);
        if (!m_started) {
            m_started = true;
            m_thread = std::thread(std::move(work));
        }
    }
    void join()
    {
        const std::lock_guard lock(m_mutex);
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::thread m_thread;
    bool m_started = false;
};

FontConfigAheadThread &fontConfigAhead()
{
    static FontConfigAheadThread thread;
    return thread;
}

// Fills the font database and opens the application font's file on a thread of its own (the font
// database is thread-safe and shares what it found and opened), so the first text on the window's thread
// finds it done. The font configuration read ahead is waited for first: reading it twice at once would
// read it twice over.
std::unique_ptr<QThread> gatherFonts()
{
    std::unique_ptr<QThread> thread(QThread::create([] {
        fontConfigAhead().join();
        QFontDatabase::families();
        QFontMetrics(QGuiApplication::font()).horizontalAdvance(u"Tavrin"_s);
        markStartupPhase("fonts");
    }));
    thread->setObjectName(u"tavrin-fonts"_s);
    thread->start();
    return thread;
}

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

void RunningApplication::readFontConfigAhead()
{
#if defined(TAVRIN_HAS_FONTCONFIG)
    fontConfigAhead().start([] { FcInit(); });
#endif
}

QString RunningApplication::windowTitle()
{
    return u"tavrin"_s;
}

std::unique_ptr<RunningApplication> RunningApplication::start(const QStringList &arguments, QString *error)
{
    // Every process-wide service goes before the application object, in its fixed order.
    std::unique_ptr<RunningApplication> running(new RunningApplication);
    // The system's fonts are gathered alongside everything up to the first text, which would otherwise
    // gather them itself.
    running->m_fonts = gatherFonts();
    // The keychain's first read (the address lookup's key, just below) waits for the session bus: it is
    // connected meanwhile.
    running->m_bus = KeychainProtectedStore::connectAhead();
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
    // The address lookup's key is read while the local back end starts on its own thread; only the app
    // lock's load waits for it (the key itself is first used by an address field, long after the first
    // frame).
    std::optional<QCoro::Task<void>> keyRead;
    try {
        running->m_local = Startup::connectBackEnds(StartupOptions{dataDir},
                                                    [&keyRead] { keyRead.emplace(Startup::loadAddressLookupKey()); });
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
    QCoro::waitFor(Startup::prepareWindow());
    markStartupPhase("prepared");
    // The app lock's state is read from the protected store while the window is built, once the key's read
    // has found out whether the system has a secret service (its round trips, which need this thread's
    // event loop, are then not made twice). The window's gate follows the lock when it is known, and
    // nothing is shown before (the caller shows the window once this returns), so a locked session never
    // paints a frame of what lies under the lock.
    QCoro::Task<void> lockLoaded = Startup::loadAppLockAfter(std::move(keyRead));

    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        WheelFocusGuard::install(*app);
    // What the first frame does not show (the sign-in card that fades in) is made once that frame is drawn.
    FirstFrame::expect();
    running->m_window = std::make_unique<RotaApp>();
    RotaApp &window = *running->m_window;
    window.setWindowTitle(windowTitle());
    window.resize(1280, 720);
    window.move(10, 10);
    windowfit::fitOnScreenWhenShown(window);
    markStartupPhase("window");
    QCoro::waitFor(std::move(lockLoaded));
    // The local back end is made once the first frame is drawn (a request before then makes it at once), on
    // its own thread while the window's thread makes what that frame did not show.
    // A newer release is offered in the window; the check is not awaited and starts once the first frame
    // is drawn (its network set-up and lookups have no part in that frame).
    UpdateService::setAnnounce([&window](const AppcastRelease &release) {
        SnackBar::show(&window,
                       u"Tavrin "_s + release.displayVersion + u" is available. Get it from "_s
                           + release.pageUrl.toDisplayString() + u"."_s,
                       SnackBar::Kind::neutral, 10000);
    });
    new AfterFirstPaint(&window, [local = running->m_local.get()] {
        if (local)
            local->proceed();
        FirstFrame::drawn();
        UpdateService::initialize();
    });
    if (!grab.isEmpty())
        scheduleGrab(&window, grab);
    return running;
}

RunningApplication::~RunningApplication()
{
    if (m_fonts)
        m_fonts->wait(); // done long before, but it must not outlive the application's font database
    if (m_bus)
        m_bus->wait();
    // The announcement points at the window, which goes first.
    UpdateService::setAnnounce({});
}
