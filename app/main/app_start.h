// The application's start-up, shared by the Linux program and the application library: the
// process-wide services, the back ends, the start-up steps, the root window and the update check.
#pragma once

#include "app/base/app_services.h"

#include <QString>
#include <QStringList>

#include <memory>

class QThread;
class RotaApp;
namespace backend {
class BackendThread;
}

/// Marks the end of a start-up phase for measuring the start: when TAVRIN_STARTUP_TIMELINE names a file,
/// "<phase> <nanoseconds on the monotonic clock>" is appended to it as a line. Nothing otherwise.
void markStartupPhase(const char *phase);

class RunningApplication
{
public:
    /// The title of the program's window.
    static QString windowTitle();

    /// Reads the system's font configuration (its files and the caches of the fonts they name) on a thread
    /// of its own, from before the QApplication is made: it is most of the filling of the font database that
    /// the start's first text waits for, and needs no application. Called once, before the QApplication;
    /// start() gathers the fonts once it is read. Nothing where fonts are not found through fontconfig.
    static void readFontConfigAhead();

    /// Starts the application in the running QApplication with its entry-point arguments (without
    /// the program's path). The root window is made but not shown: the caller shows or embeds it.
    /// Gives none, with `error` set, when the back ends cannot start.
    static std::unique_ptr<RunningApplication> start(const QStringList &arguments, QString *error);

    ~RunningApplication();
    RunningApplication(const RunningApplication &) = delete;
    RunningApplication &operator=(const RunningApplication &) = delete;

    RotaApp &window() const { return *m_window; }

private:
    RunningApplication() = default;

    // Destroyed in reverse: the window, then the local back end, then every process-wide service.
    AppServices::Scope m_services;
    std::unique_ptr<QThread> m_fonts; ///< gathers the system's fonts during the start
    std::unique_ptr<QThread> m_bus;   ///< connects to the session bus the keychain is reached over
    std::unique_ptr<backend::BackendThread> m_local;
    std::unique_ptr<RotaApp> m_window;
};
