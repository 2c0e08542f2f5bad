// The application library (data/app.so here, data\app.dll on Windows): the C interface that the
// host program loads. Its view is the application's root window: inside the host's window where
// the host gives one, a top-level window otherwise.
#include "app/main/app_start.h"
#include "app/main/native_plugins.h"
#include "app/main/rota_app.h"
#include "host/core/app_interface.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Calls back once after the next frame the window paints.
class FrameWatch : public QObject
{
public:
    explicit FrameWatch(QWidget *window) : QObject(window), m_window(window) { window->installEventFilter(this); }

    void callAfterNextFrame(TavrinFrameCallback callback, void *userData)
    {
        m_callback = callback;
        m_userData = userData;
    }

    void forceRedraw()
    {
        QWindow *native = m_window->windowHandle();
        if (native && native->isExposed()) {
            m_window->update();
            return;
        }
        // A window inside a host window that is still hidden is never exposed: the frame is drawn
        // off screen once, so that the host can show its window.
        QTimer::singleShot(0, this, [this] {
            if (!m_callback)
                return;
            m_window->grab();
            fire();
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The callback runs once the frame this paint belongs to is finished.
        if (watched == m_window && event->type() == QEvent::Paint && m_callback)
            QTimer::singleShot(0, this, [this] { fire(); });
        return false;
    }

private:
    void fire()
    {
        if (TavrinFrameCallback callback = m_callback) {
            m_callback = nullptr;
            callback(m_userData);
        }
    }

    QWidget *m_window;
    TavrinFrameCallback m_callback = nullptr;
    void *m_userData = nullptr;
};

} // namespace

struct TavrinAppView
{
    // QApplication keeps references to its argument count and vector for its whole life.
    std::vector<std::string> argumentStorage;
    std::vector<char *> argv;
    int argc = 0;
    std::unique_ptr<QApplication> application;
    std::unique_ptr<RunningApplication> running;
    std::unique_ptr<QWindow> hostWindow;
    FrameWatch *frames = nullptr;
};

namespace {

TavrinAppView *createView(const TavrinAppViewOptions *options)
{
    if (!options || QCoreApplication::instance())
        return nullptr; // one application per process
    auto view = std::make_unique<TavrinAppView>();
    view->argumentStorage.emplace_back("tavrin");
    for (int32_t i = 0; i < options->argument_count; ++i)
        view->argumentStorage.emplace_back(options->arguments[i] ? options->arguments[i] : "");
    for (std::string &argument : view->argumentStorage)
        view->argv.push_back(argument.data());
    view->argv.push_back(nullptr);
    view->argc = static_cast<int>(view->argumentStorage.size());
    markStartupPhase("library");
    RunningApplication::readFontConfigAhead();
    view->application = std::make_unique<QApplication>(view->argc, view->argv.data());
    markStartupPhase("application");
    // Qt's plugins sit in the program's data folder beside this library.
    if (options->data_folder)
        QCoreApplication::addLibraryPath(QString::fromUtf8(options->data_folder));

    QStringList arguments;
    for (std::size_t i = 1; i < view->argumentStorage.size(); ++i)
        arguments.append(QString::fromStdString(view->argumentStorage[i]));
    QString error;
    view->running = RunningApplication::start(arguments, &error);
    if (!view->running) {
        std::fprintf(stderr, "tavrin: %s\n", error.toLocal8Bit().constData());
        view->application.reset();
        return nullptr;
    }
    RotaApp &window = view->running->window();
    view->frames = new FrameWatch(&window);
    if (options->parent_window) {
        view->hostWindow.reset(QWindow::fromWinId(static_cast<WId>(options->parent_window)));
        window.setAttribute(Qt::WA_NativeWindow);
        window.winId();
        window.windowHandle()->setParent(view->hostWindow.get());
        window.setGeometry(0, 0, options->width, options->height);
    } else {
        window.resize(options->width, options->height);
    }
    window.show();
    markStartupPhase("shown");
    return view.release();
}

intptr_t viewWindow(TavrinAppView *view)
{
    return static_cast<intptr_t>(view->running->window().winId());
}

int handleTopLevelMessage(TavrinAppView *, intptr_t, uint32_t, uintptr_t, intptr_t, intptr_t *)
{
    return 0; // the application's own windows get their messages from Qt
}

void callAfterNextFrame(TavrinAppView *view, TavrinFrameCallback callback, void *userData)
{
    view->frames->callAfterNextFrame(callback, userData);
}

void forceRedraw(TavrinAppView *view)
{
    view->frames->forceRedraw();
}

void reloadSystemFonts(TavrinAppView *)
{
    // Widgets lay their texts out again with the fonts the system now has.
    QEvent changed(QEvent::ApplicationFontChange);
    QCoreApplication::sendEvent(qApp, &changed);
}

int run(TavrinAppView *)
{
    return QApplication::exec();
}

void destroyView(TavrinAppView *view)
{
    if (!view)
        return;
    view->running.reset();
    view->hostWindow.reset();
    view->application.reset();
    delete view;
}

} // namespace

extern "C" TAVRIN_APP_EXPORT const TavrinAppInterface *tavrin_app_interface()
{
    static const TavrinAppInterface app{
        TAVRIN_APP_INTERFACE_VERSION, &createView,  &viewWindow,        &handleTopLevelMessage,
        &callAfterNextFrame,          &forceRedraw, &reloadSystemFonts, &nativePluginRegistrar,
        &registerNativePlugin,        &run,         &destroyView};
    return &app;
}
