#include "server/backend_thread.h"

#include "server/rota/rota_server.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QSslConfiguration>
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

    // The caller waits in an event loop of its own, so its timers and queued work go on meanwhile.
    QEventLoop waiting;
    std::atomic<bool> done{false};
    QString failure;
    QMetaObject::invokeMethod(m_anchor, [&] {
        try {
            m_backend = new LocalBackend(m_options);
            m_rota = new rota::RotaServer(*m_backend, m_options.passwordIterations);
            if (m_backend->start(&failure))
                m_port = m_backend->port();
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
        done = true;
        QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
    });
    if (meanwhile)
        meanwhile();
    // The HTTP server's TLS settings load the TLS backend and its libraries once per process. This thread
    // would only wait meanwhile, so it loads them while the back end opens its database, and the back end
    // finds them loaded.
    if (!done) {
        const QSslConfiguration warm;
        Q_UNUSED(warm);
    }
    while (!done)
        waiting.exec();
    if (m_port == 0) {
        if (error)
            *error = failure.isEmpty() ? QStringLiteral("the local back end did not start") : failure;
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
