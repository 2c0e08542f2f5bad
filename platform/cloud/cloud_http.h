// Shared plumbing of the cloud clients: path-segment encoding, the one query builder, and one
// request/answer round trip with an overall time limit.
#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkRequest;
namespace QCoro {
template<typename T>
class Task;
}

namespace cloudhttp {

/// Percent-encodes one path segment: everything but the unreserved characters, "/" included.
QString encodeSegment(const QString &segment);

/// Builds every query string of the cloud clients; each key and value is percent-encoded
/// (a space as "%20", "+" and "&" escaped), keys may repeat and keep their order.
class QueryBuilder
{
public:
    QueryBuilder &add(const QString &key, const QString &value);
    QString toString() const;
    /// `base` with this query string (replacing any it had).
    QUrl applyTo(const QUrl &base) const;
    bool isEmpty() const { return m_items.isEmpty(); }

private:
    QList<QPair<QString, QString>> m_items;
};

/// `base` followed by `encodedPath` (already encoded), without doubling the "/" between them.
QUrl joinPath(const QUrl &base, const QString &encodedPath);

/// One finished exchange. `status` is 0 when no HTTP answer arrived.
struct Answer
{
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    QNetworkReply::NetworkError networkError = QNetworkReply::NoError;
    bool timedOut = false;

    bool reached() const { return status != 0; }
};

/// Sends `verb` with `body` and waits for the whole answer, at most `timeoutMs` (0: no limit), after
/// which the request is aborted and `timedOut` set. Never throws for HTTP or network failures.
QCoro::Task<Answer> send(QNetworkAccessManager &network, QNetworkRequest request, QByteArray verb, QByteArray body,
                         int timeoutMs);

/// The Google-style error of an answer: {"error": {"code", "message", "status"}}; empty texts
/// when the body does not have that shape.
struct GoogleError
{
    QString message;
    QString status;
};
GoogleError readGoogleError(const QByteArray &body);

} // namespace cloudhttp
