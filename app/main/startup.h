// The start-up steps that run before the root application shows: where the back ends are, the
// remember-me rule, the theme and the app-lock state, and the staff session's clean-up wiring.
#pragma once

#include <QString>

#include <memory>

class QObject;
namespace QCoro {
template<typename T>
class Task;
}
namespace backend {
class BackendThread;
}

struct StartupOptions
{
    /// The data folder of the local back end (used when no cloud project is configured).
    QString dataDir;
};

class Startup
{
public:
    /// Points the cloud clients and the rota-server client at the configured back ends, or starts
    /// the local back end on a thread of its own on a loopback port over `dataDir` when none is
    /// configured. Waits for its port in an event loop, so the caller's loop keeps running. Returns
    /// the local back end it started (none when a cloud project is configured); destroying it stops
    /// the back end. Throws std::runtime_error when the local back end cannot start.
    static std::unique_ptr<backend::BackendThread> connectBackEnds(const StartupOptions &options);
    /// Wires what ending a staff session must also clear (the server token and the session vault),
    /// and ends the staff session whenever the cloud account signs out or changes.
    static void wireSession();
    /// The main layout's frame follows the live organisation, notification and leave sources.
    static void wireShell();
    /// "remember_me" false: signs the cloud account out, then clears the session vault. True or
    /// missing: nothing.
    static QCoro::Task<void> checkRememberMe();
    /// The remaining awaited steps: remember-me, theme, app lock.
    static QCoro::Task<void> prepare();
};
