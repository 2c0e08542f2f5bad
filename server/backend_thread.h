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
class QSocketNotifier;
class QTcpServer;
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

    /// Opens the port on the calling thread and returns at once; the back end with the rota routes then
    /// starts on its own thread, takes the port over and opens its database. Connections made meanwhile
    /// wait for it (requests before the database is open get their answers once it is, or 503 when it
    /// cannot be opened), so the caller goes on at once. `meanwhile`, when given, runs on the calling
    /// thread once the back end's start is under way: work of the caller's own that needs no back end
    /// goes on alongside it. False with the reason in `error` when the data folder or the port cannot be
    /// used; a database that fails to open later is reported in the log and in every request's 503.
    bool start(QString *error = nullptr, const std::function<void()> &meanwhile = {});
    /// Before start(): the back end itself (its frame, which loads the TLS libraries, and its database) is
    /// made only once proceed() is called or a first connection waits at the port, whichever comes first, so
    /// a start that asks nothing of it for a while (the window up to its first frame) has the processor and
    /// the loader meanwhile. The port is open from start() on either way, and a request made early is
    /// answered as soon as without the wait.
    void setMadeOnDemand(bool onDemand) { m_onDemand = onDemand; }
    /// Makes the back end now when start() left it to be made on demand; nothing otherwise.
    void proceed();
    /// Stops the back end and ends the thread; start() may be called again.
    void stop();
    bool isRunning() const { return m_port != 0; }

    quint16 port() const { return m_port; }
    /// "http://127.0.0.1:{port}"
    QUrl baseUrl() const;
    QString projectId() const { return m_options.projectId; }
    QString defaultBucket() const { return m_options.projectId + QStringLiteral(".appspot.com"); }

private:
    void make(); ///< on the thread

    BackendOptions m_options;
    std::unique_ptr<QThread> m_thread;
    QObject *m_anchor = nullptr;        ///< lives on the thread; the back end's work is queued to it
    LocalBackend *m_backend = nullptr;  ///< made, used and destroyed on the thread
    QTcpServer *m_waiting = nullptr;    ///< on the thread: the port until the back end that takes it is made
    QSocketNotifier *m_knock = nullptr; ///< on the thread: a first connection at the waiting port
    bool m_onDemand = false;
    rota::RotaServer *m_rota = nullptr;
    quint16 m_port = 0;
};

} // namespace backend
