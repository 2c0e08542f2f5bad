// A tiny HTTP/1.1 server on a loopback port with canned answers by path, for the logo fetch tests.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>

class LoopbackServer final : public QObject
{
    Q_OBJECT

public:
    struct Answer
    {
        int status = 200;
        QByteArray body;
        bool stall = false; ///< never answer
    };

    LoopbackServer();
    void set(const QString &path, Answer answer) { m_answers.insert(path, std::move(answer)); }
    QUrl url(const QString &path) const;
    int requests() const { return m_requests; }

private:
    void onConnection();
    QTcpServer m_server;
    QHash<QString, Answer> m_answers;
    int m_requests = 0;
};
