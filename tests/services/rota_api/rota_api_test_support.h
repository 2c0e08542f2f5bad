// Helpers for the rota-server client tests: run a task to its end, a scripted loopback HTTP server, and a
// session source with a fixed token.
#pragma once

#include "app/services/rota_api/rota_api_client.h"
#include "tests/support/wait_until.h"
#include "tests/support/http_request_parser.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace rotaapitest {

template<typename T>
QCoro::Task<void> driveTask(QCoro::Task<T> task, std::optional<T> *result, std::exception_ptr *error, bool *done)
{
    try {
        result->emplace(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
}

inline QCoro::Task<void> driveVoidTask(QCoro::Task<void> task, std::exception_ptr *error, bool *done)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
}

/// Runs the event loop until `task` ends; yields its value or rethrows its failure.
template<typename T>
T runTask(QCoro::Task<T> task)
{
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    auto driver = driveTask(std::move(task), &result, &error, &done);
    if (!testsupport::waitUntil([&] { return done; }, 60000))
        throw std::runtime_error("the task never finished");
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

inline void runVoidTask(QCoro::Task<void> task)
{
    std::exception_ptr error;
    bool done = false;
    auto driver = driveVoidTask(std::move(task), &error, &done);
    if (!testsupport::waitUntil([&] { return done; }, 60000))
        throw std::runtime_error("the task never finished");
    if (error)
        std::rethrow_exception(error);
}

/// One request as the scripted server received it.
using RecordedRequest = testsupport::HttpRequest;

/// A complete HTTP/1.1 answer with Content-Length and "Connection: close".
inline QByteArray httpAnswer(int status, const QByteArray &body = {},
                             const QList<QPair<QByteArray, QByteArray>> &headers = {})
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + " Scripted\r\n";
    for (const auto &h : headers)
        out += h.first + ": " + h.second + "\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    return out;
}

inline QByteArray jsonAnswer(int status, const QByteArray &body)
{
    return httpAnswer(status, body, {{"Content-Type", "application/json"}});
}

/// A loopback HTTP server that records every request and answers it with the responder's raw bytes
/// (none: it never answers). Answers are given in order from `script` when no responder is set.
class ScriptedHttpServer : public QObject
{
public:
    using Responder = std::function<std::optional<QByteArray>(const RecordedRequest &)>;

    ScriptedHttpServer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
        m_server.listen(QHostAddress::LocalHost);
    }

    QString baseUrl(const QString &path = QStringLiteral("/v1/ostrail")) const
    {
        return QStringLiteral("http://127.0.0.1:") + QString::number(m_server.serverPort()) + path;
    }

    void setResponder(Responder responder) { m_responder = std::move(responder); }
    void script(QList<QByteArray> answers) { m_script = std::move(answers); }

    const QList<RecordedRequest> &requests() const { return m_requests; }

private:
    void accept()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                *buffer += socket->readAll();
                handle(socket, *buffer);
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void handle(QTcpSocket *socket, QByteArray &buffer)
    {
        std::optional<RecordedRequest> parsed = testsupport::takeHttpRequest(buffer);
        if (!parsed)
            return;
        const RecordedRequest request = *std::move(parsed);
        m_requests.append(request);
        std::optional<QByteArray> answer;
        if (m_responder)
            answer = m_responder(request);
        else if (!m_script.isEmpty())
            answer = m_script.takeFirst();
        if (answer) {
            socket->write(*answer);
            socket->disconnectFromHost();
        }
    }

    QTcpServer m_server;
    Responder m_responder;
    QList<QByteArray> m_script;
    QList<RecordedRequest> m_requests;
};

/// A session source with a fixed token that counts how often it was asked.
class FixedSessionSource : public RotaApiSessionSource
{
public:
    explicit FixedSessionSource(std::optional<QString> token = std::nullopt) : m_token(std::move(token)) {}
    QCoro::Task<std::optional<QString>> resolveSessionToken() override
    {
        ++m_calls;
        co_return std::optional<QString>(m_token); // a copy: QCoro moves from what co_return names
    }
    void setToken(std::optional<QString> token) { m_token = std::move(token); }
    int calls() const { return m_calls; }

private:
    std::optional<QString> m_token;
    int m_calls = 0;
};

} // namespace rotaapitest
