/*
 * Each accepted connection serves one request: the head is awaited, counted and matched by path to
 * a canned answer, and the socket is closed after the reply. It all runs from signals, so the
 * thread's event loop must keep turning while a client waits.
 */
#include "tests/ui/reports/loopback_server.h"

#include <QTcpSocket>

using namespace Qt::StringLiterals;

LoopbackServer::LoopbackServer()
{
    // Port 0 lets the system pick a free port, which url() reads back.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackServer::onConnection);
}

QUrl LoopbackServer::url(const QString &path) const
{
    return QUrl(u"http://127.0.0.1:%1%2"_s.arg(m_server.serverPort()).arg(path));
}

void LoopbackServer::onConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            const QByteArray head = socket->peek(8192);
            // peek() leaves the bytes in place, so a head that arrives in pieces is looked at
            // again, whole, on a later readyRead.
            if (!head.contains("\r\n\r\n"))
                return;
            socket->readAll();
            ++m_requests;
            const QString path = QString::fromLatin1(head.split(' ').value(1));
            const Answer answer = m_answers.value(path, Answer{404, "missing", false});
            if (answer.stall)
                return;
            QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\nContent-Length: "
                               + QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n" + answer.body;
            socket->write(reply);
            socket->disconnectFromHost();
        });
    }
}
