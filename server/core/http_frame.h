// The HTTP frame of the local back end: one loopback port, routes chosen by their leading path segments.
#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <vector>

namespace backend {

/// One request as the handlers see it. `segments` are the path's segments, each percent-decoded on its
/// own, so an encoded "/" (%2F) stays inside its segment (storage object names rely on this).
struct HttpRequest
{
    QByteArray method; ///< "GET", "POST", ...
    QStringList segments;
    bool pathIsUtf8 = true; ///< false when a segment was not valid UTF-8 (it then holds U+FFFD there)
    QUrlQuery query; ///< values still percent-encoded; read them with queryValue()
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QString peer; ///< the client's address ("127.0.0.1"); empty for a request routed without a socket

    /// The first header of that name (case-insensitive), or empty.
    QByteArray header(const QByteArray &name) const;
    /// A fully decoded query value, or empty when absent.
    QString queryValue(const QString &key) const;
    bool hasQuery(const QString &key) const { return query.hasQueryItem(key); }
    /// Every value of a repeated query key, decoded.
    QStringList queryValues(const QString &key) const;
};

/// One answer. `contentType` is sent as "Content-Type" when not empty.
struct HttpResponse
{
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    static HttpResponse json(int status, const nlohmann::ordered_json &body);
    static HttpResponse bytes(int status, const QByteArray &contentType, const QByteArray &body);
    static HttpResponse empty(int status);
};

using RouteHandler = std::function<HttpResponse(const HttpRequest &)>;

/// Serves every route of the back end on one socket. A route is registered under its leading path
/// segments; the longest registered prefix that matches a request wins. Handlers run on the thread that
/// owns the frame, one at a time. A handler that throws gets a 500 answer without the exception's text.
/// Requests that match no route get 404.
class HttpFrame final : public QAbstractHttpServer
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HttpFrame)

public:
    explicit HttpFrame(QObject *parent = nullptr);
    ~HttpFrame() override;

    /// `prefix` is a list of exact leading segments, e.g. {"v1", "ostrail"}. A later registration of the
    /// same prefix replaces the earlier one.
    void addRoute(const QStringList &prefix, RouteHandler handler);

    /// Listens on 127.0.0.1; port 0 picks a free port. Returns the port, or 0 when it cannot listen.
    quint16 listenLoopback(quint16 port);

    /// Runs a request through the routes without a socket (benchmarks, tests of the routing itself).
    HttpResponse dispatch(const HttpRequest &request) const;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Route
    {
        QStringList prefix;
        RouteHandler handler;
    };
    std::vector<Route> m_routes;
};

} // namespace backend
