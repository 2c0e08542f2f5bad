// A slow scripted rota server for the publish tests: answers every request after a delay, resolves ids as
// "site-<client id>" and "s-<employee id>", answers the rest through a responder, and counts the requests
// open at once.
#pragma once

#include "tests/services/rota_api/rota_api_test_support.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

namespace rotapublishtest {

using Json = nlohmann::ordered_json;
using rotaapitest::RecordedRequest;

// A loopback server that answers every request after `delayMs`: identity resolves with "site-<id>" and
// "s-<id>", everything else by the responder (status and body). It counts the requests open at once.
class SlowRotaServer : public QObject
{
public:
    using Responder = std::function<std::pair<int, QByteArray>(const RecordedRequest &)>;

    explicit SlowRotaServer(int delayMs = 0) : m_delayMs(delayMs)
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
        m_server.listen(QHostAddress::LocalHost);
    }
    QString baseUrl() const
    {
        return QStringLiteral("http://127.0.0.1:") + QString::number(m_server.serverPort())
               + QStringLiteral("/v1/ostrail");
    }
    void setResponder(Responder r) { m_responder = std::move(r); }
    const QList<RecordedRequest> &requests() const { return m_requests; }
    int mostOpenAtOnce() const { return m_mostOpen; }
    qsizetype countOf(const char *fragment) const
    {
        return std::count_if(m_requests.cbegin(), m_requests.cend(),
                             [&](const RecordedRequest &r) { return r.target.contains(fragment); });
    }

private:
    void accept()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                *buffer += socket->readAll();
                if (std::optional<RecordedRequest> r = testsupport::takeHttpRequest(*buffer))
                    handle(socket, *r);
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }
    void handle(QTcpSocket *socket, const RecordedRequest &r)
    {
        m_requests.append(r);
        const QByteArray answer = answerFor(r);
        m_mostOpen = std::max(m_mostOpen, ++m_open);
        QTimer::singleShot(m_delayMs, socket, [this, socket, answer] {
            --m_open;
            socket->write(answer);
            socket->disconnectFromHost();
        });
    }
    QByteArray answerFor(const RecordedRequest &r) const
    {
        const Json body = r.body.isEmpty() ? Json() : Json::parse(r.body.toStdString());
        const auto resolved = [&](const char *list, const char *idKey, const char *outKey, const std::string &prefix) {
            Json out = Json::array();
            for (const Json &e : body[list])
                out.push_back({{idKey, e[idKey]},
                               {outKey, prefix + e[idKey].get<std::string>()},
                               {"site", nullptr},
                               {"warnings", Json::array()}});
            return rotaapitest::jsonAnswer(200, QByteArray::fromStdString(Json{{"resolved", out}}.dump()));
        };
        if (r.target.endsWith("/admin/staff/resolve"))
            return resolved("employees", "firestore_employee_id", "staff_id", "s-");
        if (r.target.endsWith("/admin/clients/resolve"))
            return resolved("clients", "firestore_client_id", "site_id", "site-");
        const auto [status, text] = m_responder ? m_responder(r) : std::pair<int, QByteArray>{200, "{}"};
        return rotaapitest::jsonAnswer(status, text);
    }

    QTcpServer m_server;
    int m_delayMs;
    Responder m_responder;
    QList<RecordedRequest> m_requests;
    int m_open = 0;
    int m_mostOpen = 0;
};

// A clean answer of either check.
inline QByteArray checkAnswer()
{
    const Json j = {{"site_id", "s"},
                    {"from_date", "2025-03-03"},
                    {"to_date", "2025-03-09"},
                    {"checked_at", "2025-03-01T09:00:00Z"},
                    {"notice_threshold_hours", 72},
                    {"breach_count", 0},
                    {"warning_count", 0},
                    {"reference_period_weeks", 17}};
    return QByteArray::fromStdString(j.dump());
}

// The usual answers of a healthy server: a save, a clean check, a publish without missing evidence.
inline std::pair<int, QByteArray> healthy(const RecordedRequest &r)
{
    if (r.target.contains("/wtr-check") || r.target.contains("/notice-check"))
        return {200, checkAnswer()};
    if (r.target.contains("/publish"))
        return {200, R"({"published_count":1})"};
    return {200, "{}"};
}

} // namespace rotapublishtest
