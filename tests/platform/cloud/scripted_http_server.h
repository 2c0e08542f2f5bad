// A loopback HTTP server for client tests: records every request and answers from a script.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <deque>
#include <functional>

class QTcpSocket;

namespace cloudtest {

struct RecordedRequest
{
    QByteArray method;
    QByteArray target;                    ///< path and query as sent (still encoded)
    QMap<QByteArray, QByteArray> headers; ///< names in lower case
    QByteArray body;

    QByteArray rawPath() const; ///< the encoded path, without the query
    QUrlQuery query() const;
    nlohmann::ordered_json json() const; ///< the body as JSON (discarded value when not JSON)
};

struct ScriptedResponse
{
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    bool hang = false; ///< never answer (the client's time limit must end the request)

    static ScriptedResponse json(int status, const nlohmann::ordered_json &body);
    static ScriptedResponse text(int status, const QByteArray &body, const QByteArray &contentType = "text/plain");
    static ScriptedResponse never();
};

class ScriptedHttpServer final : public QObject
{
    Q_OBJECT
public:
    ScriptedHttpServer();
    ~ScriptedHttpServer() override;

    /// "http://127.0.0.1:{port}".
    QUrl baseUrl() const;

    /// Answers are taken from the queue first, then from the handler, else 500.
    void enqueue(const ScriptedResponse &response) { m_queue.push_back(response); }
    void setHandler(std::function<ScriptedResponse(const RecordedRequest &)> handler)
    {
        m_handler = std::move(handler);
    }

    const QList<RecordedRequest> &requests() const { return m_requests; }
    const RecordedRequest &last() const { return m_requests.last(); }

private:
    void onReadable(QTcpSocket *socket);

    QTcpServer m_server;
    std::deque<ScriptedResponse> m_queue;
    std::function<ScriptedResponse(const RecordedRequest &)> m_handler;
    QList<RecordedRequest> m_requests;
    QMap<QTcpSocket *, QByteArray> m_buffers;
};

} // namespace cloudtest
