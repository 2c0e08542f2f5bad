/*
 * Builds encoded addresses, runs one HTTP exchange as a coroutine and reads the error object out
 * of an answer's body. Failures come back as data in Answer, where a status of 0 means no usable
 * answer. Path and query text is encoded once, piece by piece, and then set in strict mode.
 */
#include "platform/cloud/cloud_http.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorotask.h>
#include <qcoro/qcoronetworkreply.h>

#include <nlohmann/json.hpp>

#include <memory>

namespace cloudhttp {

QString encodeSegment(const QString &segment)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(segment));
}

QueryBuilder &QueryBuilder::add(const QString &key, const QString &value)
{
    m_items.append({key, value});
    return *this;
}

QString QueryBuilder::toString() const
{
    QString out;
    for (const auto &[key, value] : m_items) {
        // The first pair leaves at least "=" in `out`, so this test separates correctly even after
        // an empty key. ("q", "a b") and ("x", "1&2") give "q=a%20b&x=1%262".
        if (!out.isEmpty())
            out += u'&';
        out += QString::fromLatin1(QUrl::toPercentEncoding(key)) + u'='
               + QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    return out;
}

QUrl QueryBuilder::applyTo(const QUrl &base) const
{
    QUrl url = base;
    if (m_items.isEmpty())
        url.setQuery(QString());
    else
        url.setQuery(toString(), QUrl::StrictMode);
    return url;
}

QUrl joinPath(const QUrl &base, const QString &encodedPath)
{
    QUrl url = base;
    // Read in encoded form so that a "%2F" in the base does not turn into a separator. Base path
    // "/v1/" and "a%2Fb" give "/v1/a%2Fb".
    QString prefix = url.path(QUrl::FullyEncoded);
    while (prefix.endsWith(u'/'))
        prefix.chop(1);
    QString path = encodedPath;
    if (!path.startsWith(u'/'))
        path.prepend(u'/');
    url.setPath(prefix + path, QUrl::StrictMode);
    return url;
}

QCoro::Task<Answer> send(QNetworkAccessManager &network, QNetworkRequest request, QByteArray verb, QByteArray body,
                         int timeoutMs)
{
    // A redirect is not followed; the caller gets the 3xx status itself.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // The reply can be deleted during the wait below; QPointer then turns null instead of
    // dangling.
    QPointer<QNetworkReply> raw = network.sendCustomRequest(request, verb, body);
    auto timedOut = std::make_shared<bool>(false);
    if (timeoutMs > 0) {
        QNetworkReply *r = raw.data();
        // With the reply as its context, the timer does not fire once the reply is gone. abort()
        // finishes the reply, which ends the wait.
        QTimer::singleShot(timeoutMs, r, [r, timedOut] {
            if (!r->isFinished()) {
                *timedOut = true;
                r->abort();
            }
        });
    }
    if (!raw->isFinished())
        co_await qCoro(raw.data()).waitForFinished();

    Answer answer;
    if (!raw) { // the client went away while waiting
        answer.networkError = QNetworkReply::OperationCanceledError;
        co_return answer;
    }
    raw->deleteLater();
    answer.timedOut = *timedOut;
    answer.networkError = raw->error();
    answer.status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.contentType = raw->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    // After a time-out a partial body is dropped and the status reset to 0, even if headers had
    // arrived, so reached() is false.
    if (!answer.timedOut)
        answer.body = raw->readAll();
    else
        answer.status = 0;
    co_return answer;
}

GoogleError readGoogleError(const QByteArray &body)
{
    GoogleError out;
    // The last argument turns exceptions off: malformed JSON gives a discarded value, which is not
    // an object and so yields empty texts.
    const auto json = nlohmann::json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (!json.is_object())
        return out;
    const auto it = json.find("error");
    if (it == json.end() || !it->is_object())
        return out;
    if (const auto m = it->find("message"); m != it->end() && m->is_string())
        out.message = QString::fromStdString(m->get<std::string>());
    if (const auto s = it->find("status"); s != it->end() && s->is_string())
        out.status = QString::fromStdString(s->get<std::string>());
    return out;
}

} // namespace cloudhttp
