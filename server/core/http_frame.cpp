#include "server/core/http_frame.h"

#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QLoggingCategory>
#include <QStringDecoder>
#include <QTcpSocket>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace backend {

namespace {

Q_LOGGING_CATEGORY(lcHttpFrame, "tavrin.backend.http")

QByteArray httpFrameMethodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return QByteArrayLiteral("GET");
    case QHttpServerRequest::Method::Put: return QByteArrayLiteral("PUT");
    case QHttpServerRequest::Method::Delete: return QByteArrayLiteral("DELETE");
    case QHttpServerRequest::Method::Post: return QByteArrayLiteral("POST");
    case QHttpServerRequest::Method::Head: return QByteArrayLiteral("HEAD");
    case QHttpServerRequest::Method::Options: return QByteArrayLiteral("OPTIONS");
    case QHttpServerRequest::Method::Patch: return QByteArrayLiteral("PATCH");
    default: return QByteArrayLiteral("OTHER");
    }
}

HttpRequest httpFrameTranslate(const QHttpServerRequest &request)
{
    HttpRequest out;
    out.method = httpFrameMethodName(request.method());
    const QString encodedPath = request.url().path(QUrl::FullyEncoded);
    const QStringList raw = encodedPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &segment : raw) {
        // Every character is kept (a leading U+FEFF too); invalid UTF-8 is marked, not silently replaced.
        QStringDecoder decoder(QStringConverter::Utf8,
                               QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
        out.segments.append(decoder.decode(QByteArray::fromPercentEncoding(segment.toUtf8())));
        if (decoder.hasError())
            out.pathIsUtf8 = false;
    }
    out.query = request.query();
    out.headers = request.headers();
    out.body = request.body();
    out.peer = request.remoteAddress().toString();
    return out;
}

} // namespace

QByteArray HttpRequest::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

QString HttpRequest::queryValue(const QString &key) const
{
    // '+' is a space in form-encoded query strings; QUrlQuery leaves it alone.
    QString value = query.queryItemValue(key, QUrl::FullyEncoded);
    value.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrl::fromPercentEncoding(value.toUtf8());
}

QStringList HttpRequest::queryValues(const QString &key) const
{
    QStringList out;
    for (QString v : query.allQueryItemValues(key, QUrl::FullyEncoded)) {
        v.replace(QLatin1Char('+'), QLatin1Char(' '));
        out.append(QUrl::fromPercentEncoding(v.toUtf8()));
    }
    return out;
}

HttpResponse HttpResponse::json(int status, const nlohmann::ordered_json &body)
{
    HttpResponse r;
    r.status = status;
    r.contentType = QByteArrayLiteral("application/json; charset=utf-8");
    const std::string text = body.dump();
    r.body = QByteArray(text.data(), qsizetype(text.size()));
    return r;
}

HttpResponse HttpResponse::bytes(int status, const QByteArray &contentType, const QByteArray &body)
{
    HttpResponse r;
    r.status = status;
    r.contentType = contentType;
    r.body = body;
    return r;
}

HttpResponse HttpResponse::empty(int status)
{
    HttpResponse r;
    r.status = status;
    return r;
}

HttpFrame::HttpFrame(QObject *parent) : QAbstractHttpServer(parent) {}

HttpFrame::~HttpFrame() = default;

void HttpFrame::addRoute(const QStringList &prefix, RouteHandler handler)
{
    for (Route &r : m_routes) {
        if (r.prefix == prefix) {
            r.handler = std::move(handler);
            return;
        }
    }
    m_routes.push_back({prefix, std::move(handler)});
    std::stable_sort(m_routes.begin(), m_routes.end(),
                     [](const Route &a, const Route &b) { return a.prefix.size() > b.prefix.size(); });
}

quint16 HttpFrame::listenLoopback(quint16 port)
{
    return listen(QHostAddress::LocalHost, port);
}

HttpResponse HttpFrame::dispatch(const HttpRequest &request) const
{
    for (const Route &r : m_routes) {
        if (r.prefix.size() > request.segments.size())
            continue;
        if (!std::equal(r.prefix.begin(), r.prefix.end(), request.segments.begin()))
            continue;
        try {
            return r.handler(request);
        } catch (const std::exception &e) {
            qCWarning(lcHttpFrame) << "request handler failed:" << e.what();
            nlohmann::ordered_json body;
            body["error"] = {{"code", 500}, {"message", "Internal error."}, {"status", "INTERNAL"}};
            return HttpResponse::json(500, body);
        }
    }
    nlohmann::ordered_json body;
    body["error"] = {{"code", 404}, {"message", "Not Found"}, {"status", "NOT_FOUND"}};
    return HttpResponse::json(404, body);
}

bool HttpFrame::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    const HttpResponse response = dispatch(httpFrameTranslate(request));
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(response.status));
    if (!response.contentType.isEmpty())
        responder.writeHeader(QByteArrayLiteral("Content-Type"), response.contentType);
    for (const auto &h : response.headers)
        responder.writeHeader(h.first, h.second);
    responder.writeHeader(QByteArrayLiteral("Content-Length"), QByteArray::number(response.body.size()));
    responder.writeBody(response.body);
    return true;
}

void HttpFrame::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

} // namespace backend
