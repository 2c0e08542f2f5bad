// The start-up steps that run before the root application shows: where the back ends are, the
// remember-me rule, the theme and the app-lock state, and the staff session's clean-up wiring.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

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
    /// configured. Its port is open on return; the back end itself is made on its own thread when the
    /// caller calls its proceed() (once the window's first frame is drawn) or a first request comes,
    /// whichever is first, and opens its database there. Returns
    /// the local back end it started (none when a cloud project is configured); destroying it stops
    /// the back end. Throws std::runtime_error when the local back end cannot start. `meanwhile`, when
    /// given, runs once while the local back end starts (at once when there is none to start).
    static std::unique_ptr<backend::BackendThread> connectBackEnds(const StartupOptions &options,
                                                                   const std::function<void()> &meanwhile = {});
    /// Wires what ending a staff session must also clear (the server token and the session vault),
    /// and ends the staff session whenever the cloud account signs out or changes.
    static void wireSession();
    /// The main layout's frame follows the live organisation, notification and leave sources.
    static void wireShell();
    /// "remember_me" false: signs the cloud account out, then clears the session vault. True or
    /// missing: nothing.
    static QCoro::Task<void> checkRememberMe();
    /// Reads the address lookup's key from the protected store (which the sign-in screen does not need).
    /// Needs no back end, so it runs while the local one starts; as the first read of the protected store
    /// it also finds out whether the system has a secret service, which takes a while, so the app lock's
    /// reads after it are quick.
    static QCoro::Task<void> loadAddressLookupKey();
    /// The remaining awaited steps: remember-me, theme, app lock.
    static QCoro::Task<void> prepare();
    /// What the window's build needs first: remember-me, then the theme.
    static QCoro::Task<void> prepareWindow();
    /// The app lock's stored state (a failure is logged and leaves it unlocked and unconfigured). Its
    /// reads wait on the protected store, so the start builds the window meanwhile and shows it only
    /// once this is done.
    static QCoro::Task<void> loadAppLock();
    /// loadAppLock once `first` (the protected store's first read, when one was started) is done.
    static QCoro::Task<void> loadAppLockAfter(std::optional<QCoro::Task<void>> first);
};
