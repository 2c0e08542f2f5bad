#include "server/backend_thread.h"

#include "server/rota/rota_server.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <atomic>

namespace backend {

BackendThread::BackendThread(BackendOptions options) : m_options(std::move(options)) {}

BackendThread::~BackendThread()
{
    stop();
}

bool BackendThread::start(QString *error, const std::function<void()> &meanwhile)
{
    if (m_thread)
        return isRunning();
    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(QStringLiteral("tavrin-backend"));
    m_anchor = new QObject;
    m_anchor->moveToThread(m_thread.get());
    m_thread->start();

    // The caller waits in its own event loop, so its timers and queued work go on meanwhile; the back end
    // wakes it once the port is open (or will not be).
    struct Listening
    {
        std::atomic<bool> done{false};
        QString failure;
    };
    auto listening = std::make_shared<Listening>();
    QEventLoop waiting; // gives this thread its event dispatcher, if it had none
    QAbstractEventDispatcher *callerLoop = QThread::currentThread()->eventDispatcher();
    QMetaObject::invokeMethod(m_anchor, [this, listening, callerLoop] {
        try {
            m_backend = new LocalBackend(m_options);
            m_rota = new rota::RotaServer(*m_backend, m_options.passwordIterations);
            if (m_backend->listen(&listening->failure))
                m_port = m_backend->port();
        } catch (const std::exception &e) {
            listening->failure = QString::fromUtf8(e.what());
        }
        const bool listens = m_port != 0;
        listening->done = true;
        if (callerLoop)
            callerLoop->wakeUp();
        // The database opens (and its migrations run) here while the caller goes on; requests that come
        // meanwhile wait for it.
        if (listens)
            m_backend->open();
    });
    if (meanwhile)
        meanwhile();
    while (!listening->done)
        waiting.processEvents(QEventLoop::WaitForMoreEvents);
    if (m_port == 0) {
        if (error)
            *error =
                listening->failure.isEmpty() ? QStringLiteral("the local back end did not start") : listening->failure;
        stop();
        return false;
    }
    return true;
}

void BackendThread::stop()
{
    if (!m_thread)
        return;
    if (m_thread->isRunning()) {
        QMetaObject::invokeMethod(
            m_anchor,
            [this] {
                if (m_backend)
                    m_backend->stop(); // waits for running handlers; nothing calls into the rota routes after
                delete m_rota;
                m_rota = nullptr;
                delete m_backend;
                m_backend = nullptr;
            },
            Qt::BlockingQueuedConnection);
        m_thread->quit();
        m_thread->wait();
    }
    delete m_anchor;
    m_anchor = nullptr;
    m_thread.reset();
    m_port = 0;
}

QUrl BackendThread::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

} // namespace backend
