#include "server/backend_thread.h"

#include "server/rota/rota_server.h"

#include <QDebug>
#include <QMetaObject>
#include <QObject>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QThread>

#include <utility>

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
    const auto fail = [this, error](const QString &why) {
        if (error)
            *error = why;
        stop();
        return false;
    };
    QString why;
    if (!LocalBackend::prepareFolder(m_options.dataDir, &why))
        return fail(why);
    // The port opens here, at once: the back end's thread adopts it once its frame is made (which loads
    // the TLS libraries), and connections wait in the system's queue until then.
    std::unique_ptr<QTcpServer> ahead = HttpFrame::listenAhead(m_options.port);
    if (!ahead)
        return fail(QStringLiteral("cannot listen on the loopback port"));
    m_port = ahead->serverPort();

    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(QStringLiteral("tavrin-backend"));
    m_anchor = new QObject;
    m_anchor->moveToThread(m_thread.get());
    ahead->moveToThread(m_thread.get());
    m_thread->start();
    // Made, used and destroyed on the thread; requests that come before its database is open wait for it.
    QMetaObject::invokeMethod(m_anchor, [this, server = ahead.release(), onDemand = m_onDemand] {
        m_waiting = server;
        if (!onDemand) {
            make();
            return;
        }
        // A connection waiting at the paused port makes the back end at once.
        m_knock = new QSocketNotifier(server->socketDescriptor(), QSocketNotifier::Read, m_anchor);
        QObject::connect(m_knock, &QSocketNotifier::activated, m_anchor, [this] { make(); });
    });
    if (meanwhile)
        meanwhile();
    return true;
}

void BackendThread::make()
{
    if (m_knock) { // may be the caller: it goes once its signal is handled
        m_knock->setEnabled(false);
        m_knock->deleteLater();
        m_knock = nullptr;
    }
    if (!m_waiting)
        return; // made already
    std::unique_ptr<QTcpServer> own(
        std::exchange(m_waiting, nullptr)); // closes the port if the back end cannot take it
    QString failure;
    try {
        m_backend = new LocalBackend(m_options);
        m_rota = new rota::RotaServer(*m_backend, m_options.passwordIterations);
        if (m_backend->listen(std::move(own), &failure))
            m_backend->open(&failure);
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!failure.isEmpty())
        qWarning().noquote() << u"The local back end could not start: " + failure;
}

void BackendThread::proceed()
{
    if (m_anchor)
        QMetaObject::invokeMethod(m_anchor, [this] { make(); });
}

void BackendThread::stop()
{
    if (!m_thread)
        return;
    if (m_thread->isRunning()) {
        QMetaObject::invokeMethod(
            m_anchor,
            [this] {
                delete m_knock;
                m_knock = nullptr;
                delete m_waiting;
                m_waiting = nullptr;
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
