/*
 * Accepts loopback connections, cuts the incoming bytes into HTTP requests, records each one and
 * writes back a scripted answer. Bytes collect in one buffer per socket until a request is
 * complete, and the answer then comes from the queue, the handler or a default 500. It works
 * through Qt signals, so the event loop has to run while a client waits.
 */
#include "tests/platform/cloud/scripted_http_server.h"

#include "tests/support/http_request_parser.h"

#include <QTcpSocket>

namespace cloudtest {

QByteArray RecordedRequest::rawPath() const
{
    const qsizetype q = target.indexOf('?');
    return q < 0 ? target : target.left(q);
}

QUrlQuery RecordedRequest::query() const
{
    const qsizetype q = target.indexOf('?');
    return q < 0 ? QUrlQuery() : QUrlQuery(QString::fromLatin1(target.mid(q + 1)));
}

nlohmann::ordered_json RecordedRequest::json() const
{
    // The last argument turns parse exceptions off, so a malformed body gives a discarded value
    // instead of throwing inside a test.
    return nlohmann::ordered_json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
}

ScriptedResponse ScriptedResponse::json(int status, const nlohmann::ordered_json &body)
{
    ScriptedResponse r;
    r.status = status;
    r.body = QByteArray::fromStdString(body.dump());
    return r;
}

ScriptedResponse ScriptedResponse::text(int status, const QByteArray &body, const QByteArray &contentType)
{
    ScriptedResponse r;
    r.status = status;
    r.body = body;
    r.contentType = contentType;
    return r;
}

ScriptedResponse ScriptedResponse::never()
{
    ScriptedResponse r;
    r.hang = true;
    return r;
}

ScriptedHttpServer::ScriptedHttpServer()
{
    // Port 0 lets the system pick a free port, which baseUrl() then reports, so servers can run
    // side by side.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                m_buffers.remove(socket);
                // The socket is still emitting its signal here, so it must not be deleted
                // directly.
                socket->deleteLater();
            });
        }
    });
}

ScriptedHttpServer::~ScriptedHttpServer() = default;

QUrl ScriptedHttpServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
}

void ScriptedHttpServer::onReadable(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    // One read may bring part of a request or several at once. An incomplete rest stays in the
    // buffer for the next call.
    while (std::optional<testsupport::HttpRequest> parsed = testsupport::takeHttpRequest(buffer)) {
        RecordedRequest request;
        request.method = parsed->method;
        request.target = parsed->target;
        for (const auto &[name, value] : std::as_const(parsed->headers))
            request.headers.insert(name.toLower(), value);
        request.body = parsed->body;
        // Recorded before an answer is chosen, so requests that are left hanging are counted too.
        m_requests.append(request);

        ScriptedResponse response;
        if (!m_queue.empty()) {
            response = m_queue.front();
            m_queue.pop_front();
        } else if (m_handler) {
            response = m_handler(request);
        } else {
            response = ScriptedResponse::text(500, "no scripted answer");
        }
        if (response.hang)
            continue;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " Scripted\r\n";
        if (!response.contentType.isEmpty())
            out += "Content-Type: " + response.contentType + "\r\n";
        // Sent even for an empty body: the connection stays open, so the client needs the length
        // to know where the answer ends.
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        out += "Connection: keep-alive\r\n\r\n";
        out += response.body;
        socket->write(out);
    }
}

} // namespace cloudtest
