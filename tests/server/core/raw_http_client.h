// A raw HTTP/1.1 client over one loopback socket, for what a full client hides: answers to a request
// head alone, several requests sent at once, and the order of their answers.
#pragma once

#include <QByteArray>
#include <QTcpSocket>
#include <QTest>
#include "tests/support/wait_until.h"

namespace backendtest {

struct RawAnswer
{
    int status = 0;
    QByteArray body;
};

/// Reads HTTP answers from a raw socket, in order.
class RawClient
{
public:
    explicit RawClient(quint16 port)
    {
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        m_connected = m_socket.waitForConnected(5000);
    }

    bool connected() const { return m_connected; }
    void send(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        m_socket.flush();
    }

    /// The next whole answer, or status 0 when none comes within `timeoutMs`.
    RawAnswer next(int timeoutMs = 5000)
    {
        RawAnswer out;
        (void)testsupport::waitUntil(
            [&] {
                m_buffer += m_socket.readAll();
                const qsizetype end = m_buffer.indexOf("\r\n\r\n");
                if (end < 0)
                    return false;
                const QByteArray head = m_buffer.left(end);
                qsizetype length = 0;
                for (const QByteArray &line : head.split('\n')) {
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
                }
                if (m_buffer.size() < end + 4 + length)
                    return false;
                out.status = head.split(' ').value(1).toInt();
                out.body = m_buffer.mid(end + 4, length);
                m_buffer.remove(0, end + 4 + length);
                return true;
            },
            timeoutMs);
        return out;
    }

private:
    QTcpSocket m_socket;
    QByteArray m_buffer;
    bool m_connected = false;
};

inline QByteArray rawRequest(const QByteArray &method, const QByteArray &path, const QByteArray &body = {},
                             const QByteArray &extraHeaders = {})
{
    return method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + QByteArray::number(body.size())
           + "\r\n" + extraHeaders + "\r\n" + body;
}

} // namespace backendtest
