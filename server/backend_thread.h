// The local back end with the rota server's routes on a thread of its own, for the desktop program:
// the window talks to it only over loopback HTTP, as to any server, so no request's database work or
// password hash ever runs on the window's thread.
#pragma once

#include "server/local_backend.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QObject;
class QThread;

namespace backend {

namespace rota {
class RotaServer;
}

class BackendThread
{
public:
    explicit BackendThread(BackendOptions options);
    /// Stops the back end on its thread (waiting for running requests), then ends the thread.
    ~BackendThread();
    BackendThread(const BackendThread &) = delete;
    BackendThread &operator=(const BackendThread &) = delete;

    /// Starts the thread and, on it, the back end with the rota routes. Returns once the port is open
    /// or the start failed; the calling thread's event loop keeps running meanwhile (timers and queued
    /// work of the caller go on), so a window on it stays live. The database opens on the thread after
    /// that, while the caller goes on; requests sent before it is open wait for it (and get 503 when it
    /// cannot be opened). `meanwhile`, when given, runs on the calling thread once the back end's start is
    /// under way, before the wait: work of the caller's own that needs no back end goes on alongside it.
    /// False with the reason in `error`.
    bool start(QString *error = nullptr, const std::function<void()> &meanwhile = {});
    /// Stops the back end and ends the thread; start() may be called again.
    void stop();
    bool isRunning() const { return m_port != 0; }

    quint16 port() const { return m_port; }
    /// "http://127.0.0.1:{port}"
    QUrl baseUrl() const;
    QString projectId() const { return m_options.projectId; }
    QString defaultBucket() const { return m_options.projectId + QStringLiteral(".appspot.com"); }

private:
    BackendOptions m_options;
    std::unique_ptr<QThread> m_thread;
    QObject *m_anchor = nullptr;       ///< lives on the thread; the back end's work is queued to it
    LocalBackend *m_backend = nullptr; ///< made, used and destroyed on the thread
    rota::RotaServer *m_rota = nullptr;
    quint16 m_port = 0;
};

} // namespace backend
