// The HTTP frame of the local back end: one loopback port, routes chosen by their leading path segments.
#pragma once

#include "server/core/json_input.h"

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <vector>

class QTcpServer;
class QThreadPool;

namespace backend {

/// One request as the handlers see it. `segments` are the path's segments, each percent-decoded on its
/// own, so an encoded "/" (%2F) stays inside its segment (storage object names rely on this).
struct HttpRequest
{
    QByteArray method; ///< "GET", "POST", ...
    QStringList segments;
    bool pathIsUtf8 = true; ///< false when a segment was not valid UTF-8 (it then holds U+FFFD there)
    QUrlQuery query;        ///< values still percent-encoded; read them with queryValue()
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QString peer; ///< the client's address ("127.0.0.1"); empty for a request routed without a socket
    /// How deep the route's JSON reader lets the body nest (readJsonBody); the frame sets it from the
    /// route's limits.
    int maxJsonDepth = kDefaultMaxJsonDepth;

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
    /// A refusal in the cloud services' error shape ("error" with code, message and status name) with the
    /// message again as "detail", which the rota server's clients read.
    static HttpResponse error(int status, const char *statusName, const QString &message);
    static HttpResponse bytes(int status, const QByteArray &contentType, const QByteArray &body);
    static HttpResponse empty(int status);
};

using RouteHandler = std::function<HttpResponse(const HttpRequest &)>;

/// What the frame refuses for a route before its handler runs, and the bound its JSON reader keeps.
struct RouteLimits
{
    static constexpr qint64 defaultMaxBodyBytes = 10 * 1024 * 1024;

    /// Bodies over this many bytes get 413; a declared Content-Length over it is refused before the body
    /// is read.
    qint64 maxBodyBytes = defaultMaxBodyBytes;
    /// The deepest JSON the route's handler reads (readJsonBody() refuses deeper text, whatever the
    /// body's type and first bytes); the frame hands it on in HttpRequest::maxJsonDepth.
    int maxJsonDepth = kDefaultMaxJsonDepth;
};

/// Serves every route of the back end on one socket. A route is registered under its leading path
/// segments; the longest registered prefix that matches a request wins. Requests are read and answered
/// on the thread that owns the frame; handlers run on a bounded pool of worker threads, several at a
/// time (so a handler must be thread-safe and use the stores, which give each thread its own database
/// connection), and the answers of one connection go out in the order its requests came. A handler that
/// throws gets a 500 answer without the exception's text. Requests that match no route get 404.
class HttpFrame final : public QAbstractHttpServer
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HttpFrame)

public:
    explicit HttpFrame(QObject *parent = nullptr);
    /// Stops listening and waits for running handlers; their answers are dropped.
    ~HttpFrame() override;

    /// `prefix` is a list of exact leading segments, e.g. {"v1", "ostrail"}. A later registration of the
    /// same prefix replaces the earlier one. Safe while serving.
    void addRoute(const QStringList &prefix, RouteHandler handler, RouteLimits limits = {});
    /// Removes the route registered under exactly `prefix`, if any. Safe while serving.
    void removeRoute(const QStringList &prefix);

    /// How many handlers may run at once; call before listening. The default suits the machine.
    void setWorkerCount(int count);
    int workerCount() const;
    /// Requests admitted to the pool (running or waiting) beyond which new ones get 503.
    static constexpr int maxQueuedRequests = 1024;
    /// Request heads (request line and headers) longer than this get 431.
    static constexpr qsizetype maxHeadBytes = 64 * 1024;

    /// Runs `task` on a worker every `intervalMs` while serving (never two at once, never on the frame's
    /// thread): upkeep that must not stall a request. Call on the frame's thread.
    void addHousekeeping(int intervalMs, std::function<void()> task);

    /// Listens on 127.0.0.1; port 0 picks a free port. Returns the port, or 0 when it cannot listen.
    quint16 listenLoopback(quint16 port);
    /// Listens on 127.0.0.1 on the calling thread before any frame exists, so the port is known at once;
    /// connections wait in the system's queue until a frame adopts the server. None when it cannot
    /// listen. Move it to the frame's thread (moveToThread) and hand it to adopt() there.
    static std::unique_ptr<QTcpServer> listenAhead(quint16 port);
    /// Serves the connections of a server that listenAhead() made, now on this frame's thread. Returns
    /// its port, or 0 when it is not such a server or does not listen.
    quint16 adopt(std::unique_ptr<QTcpServer> server);
    /// Stops accepting connections, waits for the running handlers and closes every connection.
    void stopServing();

    /// Runs a request through the limits and the routes on the calling thread, without a socket
    /// (benchmarks, tests of the routing itself).
    HttpResponse dispatch(const HttpRequest &request) const;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Route
    {
        QStringList prefix;
        RouteHandler handler;
        RouteLimits limits;
    };
    struct Connection;
    class Gate;

    std::optional<Route> routeFor(const QStringList &segments) const;
    static std::optional<HttpResponse> refusalFor(const HttpRequest &request, const RouteLimits &limits);
    static HttpResponse runHandler(const Route &route, const HttpRequest &request);

    void acceptSocket(QTcpSocket *socket);
    void readAhead(QTcpSocket *socket);
    void refuseEarly(QTcpSocket *socket, const HttpResponse &response, qint64 bodyStillToCome = -1);
    void startNext(QTcpSocket *socket);
    void finish(QTcpSocket *socket, const HttpResponse &response, bool close);
    static void writeResponse(QTcpSocket *socket, const HttpResponse &response, bool close);

    mutable std::shared_mutex m_routesMutex;
    std::vector<Route> m_routes;
    std::unique_ptr<QThreadPool> m_pool;
    QHash<const QObject *, std::shared_ptr<Connection>> m_connections; ///< by socket; frame thread only
    int m_admitted = 0;                                                ///< frame thread only
    bool m_stopping = false;
    struct Housekeeping;
    std::vector<std::shared_ptr<Housekeeping>> m_housekeeping;
};

} // namespace backend
