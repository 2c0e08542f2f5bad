/*
 * Runs an HTTP server in which Qt parses the requests, a thread pool runs the handlers and the
 * answers are written straight to the socket. A gate accepts each connection and puts a read-ahead
 * in front of Qt's parser, so an overlong head or body is refused before it is parsed. Parsed
 * requests are matched to a route by path prefix, queued per connection and started one at a time,
 * which keeps answers in request order. Results travel back to the frame's thread as queued calls;
 * connection state is handled there, while the route list has a lock of its own.
 */
#include "server/core/http_frame.h"

#include <QHostAddress>
#include <QHttpServerRequest>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QPointer>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>

namespace backend {

namespace {

Q_LOGGING_CATEGORY(lcHttpFrame, "tavrin.backend.http")

QByteArray httpFrameMethodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return QByteArrayLiteral("GET");
    case QHttpServerRequest::Method::Put:
        return QByteArrayLiteral("PUT");
    case QHttpServerRequest::Method::Delete:
        return QByteArrayLiteral("DELETE");
    case QHttpServerRequest::Method::Post:
        return QByteArrayLiteral("POST");
    case QHttpServerRequest::Method::Head:
        return QByteArrayLiteral("HEAD");
    case QHttpServerRequest::Method::Options:
        return QByteArrayLiteral("OPTIONS");
    case QHttpServerRequest::Method::Patch:
        return QByteArrayLiteral("PATCH");
    default:
        return QByteArrayLiteral("OTHER");
    }
}

// Splits before decoding, so an encoded slash stays inside its segment: "/a%2Fb/c" gives "a/b" and
// "c". Empty segments are skipped, so doubled and trailing slashes make no difference.
QStringList httpFrameSegments(const QString &encodedPath, bool *isUtf8 = nullptr)
{
    QStringList out;
    const QStringList raw = encodedPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &segment : raw) {
        // Every character is kept (a leading U+FEFF too); invalid UTF-8 is marked, not silently replaced.
        QStringDecoder decoder(QStringConverter::Utf8,
                               QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
        out.append(decoder.decode(QByteArray::fromPercentEncoding(segment.toUtf8())));
        // The flag is only ever cleared here, so the caller must start it as true for the result
        // to mean anything.
        if (decoder.hasError() && isUtf8)
            *isUtf8 = false;
    }
    return out;
}

HttpRequest httpFrameTranslate(const QHttpServerRequest &request)
{
    HttpRequest out;
    out.method = httpFrameMethodName(request.method());
    out.segments = httpFrameSegments(request.url().path(QUrl::FullyEncoded), &out.pathIsUtf8);
    out.query = request.query();
    out.headers = request.headers();
    out.body = request.body();
    out.peer = request.remoteAddress().toString();
    return out;
}

// The back end listens on loopback only, but a web page whose name has been rebound to 127.0.0.1 still
// reaches it under its own name: only the loopback names themselves, with or without a port, are served.
bool httpFrameHostIsLoopback(const QByteArray &host)
{
    QByteArray name = host.trimmed().toLower();
    // The last colon starts a port unless the text ends in ']': "[::1]:8080" splits into "[::1]"
    // and 8080, while the colons inside a bare "[::1]" are left alone. An empty or absent Host
    // matches none of the names below and is refused.
    const qsizetype colon = name.lastIndexOf(':');
    if (colon >= 0 && !name.endsWith(']')) {
        const QByteArray port = name.mid(colon + 1);
        bool ok = false;
        const int number = port.toInt(&ok);
        // toInt() also accepts a sign or surrounding spaces, so "+80" would pass the range check;
        // the digit test refuses it.
        if (!ok || number < 1 || number > 65535 || port.size() > 5
            || !std::all_of(port.begin(), port.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
            return false;
        name.truncate(colon);
    }
    return name == "127.0.0.1" || name == "localhost" || name == "[::1]";
}

HttpResponse httpFrameTooLarge(qint64 limit)
{
    return HttpResponse::error(413, "INVALID_ARGUMENT",
                               QStringLiteral("Request payload size exceeds the limit: %1 bytes.").arg(limit));
}

QByteArray httpFrameReason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 412:
        return "Precondition Failed";
    case 413:
        return "Payload Too Large";
    case 421:
        return "Misdirected Request";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        // Codes without a phrase above still get one by class: 206 becomes "OK", 418 becomes
        // "Error".
        return status < 400 ? "OK" : "Error";
    }
}

// Looks for a whole token in a comma-separated header value, ignoring case and spaces:
// "keep-alive, Close" contains "close", "closed" does not.
bool httpFrameHeaderHas(const QByteArray &value, const char *token)
{
    for (const QByteArray &part : value.split(',')) {
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

// The first match wins when a header is repeated. An absent header gives an empty value, just like
// one that was sent empty.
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
    // Plus signs are replaced while the value is still encoded, so "a+b%2Bc" becomes "a b+c".
    // After decoding, the real plus could no longer be told from a space.
    value.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrl::fromPercentEncoding(value.toUtf8());
}

QStringList HttpRequest::queryValues(const QString &key) const
{
    QStringList out;
    // Values are copied so each can be edited in place; the decoding must stay the same as in
    // queryValue().
    for (QString v : query.allQueryItemValues(key, QUrl::FullyEncoded)) {
        v.replace(QLatin1Char('+'), QLatin1Char(' '));
        out.append(QUrl::fromPercentEncoding(v.toUtf8()));
    }
    return out;
}

HttpResponse HttpResponse::error(int status, const char *statusName, const QString &message)
{
    nlohmann::ordered_json body;
    body["error"] = {{"code", status}, {"message", message.toStdString()}, {"status", statusName}};
    body["detail"] = message.toStdString(); // what the rota server's clients read
    return json(status, body);
}

HttpResponse HttpResponse::json(int status, const nlohmann::ordered_json &body)
{
    HttpResponse r;
    r.status = status;
    r.contentType = QByteArrayLiteral("application/json; charset=utf-8");
    // dump() throws when a string in the body is not valid UTF-8; inside a handler, runHandler()
    // turns that into a 500 answer.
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

/// What the frame knows of one connection: the read-ahead over the bytes not yet parsed (so an
/// oversized body is refused from its head, before it is read) and the requests waiting for their turn.
struct HttpFrame::Connection
{
    QByteArray head;     ///< the request head read so far
    qint64 bodyLeft = 0; ///< bytes of a body of declared length still to come
    bool chunked = false;
    // Counts raw bytes after the head, chunk framing included, since the read-ahead does not
    // decode chunks.
    qint64 chunkedSeen = 0;
    qint64 chunkedLimit = 0;
    bool refused = false;  ///< answered early; everything further is discarded until the close
    qint64 drainLeft = -1; ///< body bytes still to discard before closing; -1 when not known

    // One parsed request in line. Either the answer is already set, or the route is set and its
    // handler still has to run.
    struct Pending
    {
        std::optional<Route> route;
        HttpRequest request;
        std::optional<HttpResponse> answer; ///< known without a handler (404, limits)
        // The client asked for the connection to end after this answer; requests queued behind it
        // are dropped.
        bool close = false;
    };
    std::deque<Pending> waiting;
    bool busy = false; ///< a handler runs for this connection
};

// A periodic task with the flag that keeps its runs from overlapping. Pool jobs share ownership of
// it, so task and flag stay valid until a run ends.
struct HttpFrame::Housekeeping
{
    std::function<void()> task;
    std::atomic<bool> running{false};
    QTimer *timer = nullptr;
};

/// Hands every accepted socket to the frame before the HTTP layer sees it, so the frame reads ahead.
class HttpFrame::Gate final : public QTcpServer
{
public:
    /// Without a frame the gate listens ahead: it accepts nothing until a frame adopts it.
    explicit Gate(HttpFrame *frame) : QTcpServer(frame), m_frame(frame) {}

    // The new parent owns the gate from here on; stopServing() and the destructor find their gates
    // among the frame's direct children.
    void adoptBy(HttpFrame *frame)
    {
        setParent(frame);
        m_frame = frame;
    }
    bool adopted() const { return m_frame != nullptr; }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // The frame must register the socket before addPendingConnection() offers it to the HTTP
        // layer. m_frame is set by now, because a gate made by listenAhead() does not accept until
        // it is adopted.
        m_frame->acceptSocket(socket);
        addPendingConnection(socket);
    }

private:
    HttpFrame *m_frame;
};

HttpFrame::HttpFrame(QObject *parent) : QAbstractHttpServer(parent), m_pool(std::make_unique<QThreadPool>())
{
    m_pool->setExpiryTimeout(-1); // workers keep their database connections for the frame's life
    // One worker a core: more only queue on the write lock and the cores; a password hash holds a
    // worker, but at most a quarter of the cores hash at once.
    m_pool->setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 4, 16));
}

HttpFrame::~HttpFrame()
{
    // Workers use this object, so they must be finished before anything is torn down. The gates
    // are then deleted while the members still exist; children left to the QObject base would be
    // deleted after them.
    stopServing();
    qDeleteAll(findChildren<Gate *>(Qt::FindDirectChildrenOnly));
}

// The order counts: timers and gates stop first so that no new work comes in, then the pool runs
// dry, then the sockets are cut. An answer still queued for this thread finds no connection in
// finish() and is dropped.
void HttpFrame::stopServing()
{
    m_stopping = true;
    for (const auto &h : m_housekeeping)
        h->timer->stop();
    const QList<Gate *> gates = findChildren<Gate *>(Qt::FindDirectChildrenOnly);
    for (Gate *gate : gates)
        gate->close();
    // Blocks the frame's thread. Workers do not wait on that thread in turn, because they post
    // their answers as queued calls.
    m_pool->waitForDone();
    const auto connections = m_connections.keys();
    // Emptied before the sockets are aborted, with the keys copied out first, so nothing triggered
    // by an abort can change the table while it is being walked.
    m_connections.clear();
    for (const QObject *key : connections) {
        // The table is keyed by QObject because that is what the destroyed signal delivers;
        // acceptSocket() inserts only sockets, which makes this downcast valid.
        auto *socket = const_cast<QTcpSocket *>(static_cast<const QTcpSocket *>(key));
        disconnect(socket, nullptr, this, nullptr);
        socket->abort();
    }
}

void HttpFrame::addHousekeeping(int intervalMs, std::function<void()> task)
{
    auto h = std::make_shared<Housekeeping>();
    h->task = std::move(task);
    h->timer = new QTimer(this);
    h->timer->setInterval(intervalMs);
    connect(h->timer, &QTimer::timeout, this, [this, weak = std::weak_ptr<Housekeeping>(h)] {
        const std::shared_ptr<Housekeeping> job = weak.lock();
        // exchange(true) tests and claims the flag in one step, so a tick during a run is skipped
        // rather than queued. A 12-second task on a 5-second timer that starts at 5 misses the
        // ticks at 10 and 15 and runs again at 20.
        if (!job || m_stopping || job->running.exchange(true))
            return;
        m_pool->start([job] {
            // A failing task is logged here, so control still reaches the line that clears the
            // flag; otherwise the task would never run again.
            try {
                job->task();
            } catch (const std::exception &e) {
                qCWarning(lcHttpFrame) << "upkeep failed:" << e.what();
            }
            job->running = false;
        });
    });
    h->timer->start();
    m_housekeeping.push_back(std::move(h));
}

void HttpFrame::setWorkerCount(int count)
{
    m_pool->setMaxThreadCount(std::max(1, count));
}

int HttpFrame::workerCount() const
{
    return m_pool->maxThreadCount();
}

// A known prefix gets its handler and limits replaced in place. The exclusive lock keeps
// routeFor() from reading the list while it is changed or sorted.
void HttpFrame::addRoute(const QStringList &prefix, RouteHandler handler, RouteLimits limits)
{
    const std::unique_lock<std::shared_mutex> lock(m_routesMutex);
    for (Route &r : m_routes) {
        if (r.prefix == prefix) {
            r.handler = std::move(handler);
            r.limits = limits;
            return;
        }
    }
    m_routes.push_back({prefix, std::move(handler), limits});
    // Longest prefix first, so routeFor() can take the first match: a request for v1/files/x must
    // meet the route v1/files before the route v1.
    std::stable_sort(m_routes.begin(), m_routes.end(),
                     [](const Route &a, const Route &b) { return a.prefix.size() > b.prefix.size(); });
}

// Requests that were already matched hold their own copy of the route and still run its handler.
void HttpFrame::removeRoute(const QStringList &prefix)
{
    const std::unique_lock<std::shared_mutex> lock(m_routesMutex);
    std::erase_if(m_routes, [&prefix](const Route &r) { return r.prefix == prefix; });
}

// Returns a copy, so the handler can run without the lock and even after the route has been
// replaced. Whole segments are compared: the prefix "v1" does not match "v10". An empty prefix
// matches every path and, being the shortest, is tried last.
std::optional<HttpFrame::Route> HttpFrame::routeFor(const QStringList &segments) const
{
    const std::shared_lock<std::shared_mutex> lock(m_routesMutex);
    for (const Route &r : m_routes) {
        // std::equal reads as many segments as the prefix has, so shorter paths must be passed
        // over first.
        if (r.prefix.size() > segments.size())
            continue;
        if (std::equal(r.prefix.begin(), r.prefix.end(), segments.begin()))
            return r;
    }
    return std::nullopt;
}

// Returns the port in use, which matters when port 0 lets the system choose one, or 0 when
// listening fails.
quint16 HttpFrame::listenLoopback(quint16 port)
{
    auto *gate = new Gate(this);
    if (!gate->listen(QHostAddress::LocalHost, port)) {
        delete gate;
        return 0;
    }
    // Lets a frame serve again after stopServing(); while the flag is set, handleRequest() drops
    // what it gets.
    m_stopping = false;
    bind(gate);
    return gate->serverPort();
}

// Takes the port before a frame exists. The caller owns the result until adopt(); null means the
// port could not be taken.
std::unique_ptr<QTcpServer> HttpFrame::listenAhead(quint16 port)
{
    auto gate = std::make_unique<Gate>(nullptr);
    if (!gate->listen(QHostAddress::LocalHost, port))
        return nullptr;
    gate->pauseAccepting(); // until a frame adopts it; the system queues the connections meanwhile
    return gate;
}

quint16 HttpFrame::adopt(std::unique_ptr<QTcpServer> server)
{
    auto *gate = dynamic_cast<Gate *>(server.get());
    // Only a listening gate without a frame is taken, and only from this thread, because a QObject
    // and its parent must live in the same one. On refusal the parameter still owns the server and
    // destroys it on return.
    if (!gate || gate->adopted() || !gate->isListening() || gate->thread() != thread())
        return 0;
    // Ownership moves from the smart pointer to the QObject parent. Accepting resumes last, once
    // the gate knows its frame and the HTTP layer is bound.
    server.release();
    gate->adoptBy(this);
    m_stopping = false;
    bind(gate);
    gate->resumeAccepting();
    return gate->serverPort();
}

// Holds the parsed body to the exact limit. The read-ahead allows chunked bodies some extra for
// framing, so they need this second check.
std::optional<HttpResponse> HttpFrame::refusalFor(const HttpRequest &request, const RouteLimits &limits)
{
    // The depth of JSON is the route's reader's to bound: only it knows what it parses.
    if (request.body.size() > limits.maxBodyBytes)
        return httpFrameTooLarge(limits.maxBodyBytes);
    return std::nullopt;
}

// Whatever a handler throws ends here as a 500 with a fixed text; the detail goes to the log, not
// to the client. Handlers run on pool threads, which an exception must not leave.
HttpResponse HttpFrame::runHandler(const Route &route, const HttpRequest &request)
{
    try {
        return route.handler(request);
    } catch (const std::exception &e) {
        qCWarning(lcHttpFrame) << "request handler failed:" << e.what();
    } catch (...) {
        qCWarning(lcHttpFrame) << "request handler failed";
    }
    return HttpResponse::error(500, "INTERNAL", QStringLiteral("Internal error."));
}

// Answers in the calling thread, without a socket or the queue, using the same routing, limits and
// error handling as requests from the network. The request is copied so that the route's JSON
// depth can be set on it.
HttpResponse HttpFrame::dispatch(const HttpRequest &request) const
{
    const std::optional<Route> route = routeFor(request.segments);
    if (!route)
        return HttpResponse::error(404, "NOT_FOUND", QStringLiteral("Not Found"));
    if (auto refusal = refusalFor(request, route->limits))
        return *refusal;
    HttpRequest routed = request;
    routed.maxJsonDepth = route->limits.maxJsonDepth;
    return runHandler(*route, routed);
}

void HttpFrame::acceptSocket(QTcpSocket *socket)
{
    m_connections.insert(socket, std::make_shared<Connection>());
    // Connected before the HTTP layer connects its own reader, so this runs first on every read.
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readAhead(socket); });
    // When destroyed is emitted only the QObject part of the socket is left, so the pointer serves
    // as a key and is not dereferenced.
    connect(socket, &QObject::destroyed, this, [this](QObject *gone) { m_connections.remove(gone); });
}

// Peeks at newly arrived bytes, leaving them for the HTTP layer, and follows just enough of the
// protocol to find each head and step over its body. The position is kept in the connection
// between reads, so a head may arrive in pieces and one read may hold several requests.
void HttpFrame::readAhead(QTcpSocket *socket)
{
    const auto it = m_connections.constFind(socket);
    if (it == m_connections.constEnd())
        return;
    Connection &c = *it.value();
    if (c.refused) {
        if (socket->isTransactionStarted())
            socket->commitTransaction(); // nothing of this connection is kept any more
        const qint64 dropped = socket->readAll().size();
        // A known remainder is counted down and the connection closes when it is used up; with -1
        // the timer started by refuseEarly() closes it.
        if (c.drainLeft >= 0) {
            c.drainLeft -= dropped;
            if (c.drainLeft <= 0)
                socket->disconnectFromHost();
        }
        return;
    }
    // The HTTP layer has taken every earlier byte, so what is available is what just arrived.
    const QByteArray fresh = socket->peek(socket->bytesAvailable());
    qsizetype i = 0;
    while (i < fresh.size()) {
        // The end of a chunked body is not searched for here, so whatever arrives counts towards
        // it until handleRequest() leaves this mode.
        if (c.chunked) {
            c.chunkedSeen += fresh.size() - i;
            if (c.chunkedSeen > c.chunkedLimit)
                refuseEarly(socket, httpFrameTooLarge(c.chunkedLimit));
            return;
        }
        if (c.bodyLeft > 0) {
            // With 1000 body bytes left and 1460 fresh ones, 1000 are stepped over and the other
            // 460 are read as the next head.
            const qint64 take = std::min<qint64>(c.bodyLeft, fresh.size() - i);
            c.bodyLeft -= take;
            i += take;
            continue;
        }
        const qsizetype before = c.head.size();
        c.head.append(fresh.constData() + i, fresh.size() - i);
        // The blank line may be split between two reads, so the search starts up to 3 bytes before
        // the new data: if the last read ended in "\r\n\r", a single "\n" completes it. Older
        // bytes need no second look.
        const qsizetype end = c.head.indexOf("\r\n\r\n", std::max<qsizetype>(0, before - 3));
        if (end < 0) {
            if (c.head.size() > maxHeadBytes)
                refuseEarly(socket, HttpResponse::error(431, "INVALID_ARGUMENT",
                                                        QStringLiteral("The request head is too long.")));
            return;
        }
        // end is an offset into the collected head, of which the first `before` bytes came with
        // earlier reads. With before = 100 and end = 120, i advances by 24 in the fresh data.
        i += end + 4 - before;
        const QList<QByteArray> lines = c.head.left(end).split('\n');
        c.head.clear();
        qint64 length = 0;
        bool chunked = false;
        for (qsizetype n = 1; n < lines.size(); ++n) {
            const QByteArray &line = lines.at(n);
            const qsizetype colon = line.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
                bool ok = false;
                const qint64 v = value.toLongLong(&ok);
                length = ok && v > 0 ? v : 0; // a malformed length is the HTTP parser's to refuse
            } else if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
                chunked = httpFrameHeaderHas(value, "chunked");
            }
        }
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        const QString target = QString::fromLatin1(requestLine.value(1));
        // The limit depends on the route, so the target is routed from the raw head. An unknown
        // path gets the default limit here and its 404 once it is parsed.
        const std::optional<Route> route = routeFor(httpFrameSegments(QUrl(target).path(QUrl::FullyEncoded)));
        const qint64 limit = route ? route->limits.maxBodyBytes : RouteLimits::defaultMaxBodyBytes;
        if (length > limit) {
            // A client that sends the body anyway reads the answer once it is through (up to a bound).
            const qint64 inHand = fresh.size() - i;
            // With a limit of 1000, a declared 5000 with 1200 in hand leaves 3800 to drain. A
            // declared 9000 is beyond eight times the limit, so -1 is passed and a timer alone
            // ends the connection.
            refuseEarly(socket, httpFrameTooLarge(limit), length <= 8 * limit ? length - inHand : -1);
            return;
        }
        if (chunked) {
            c.chunked = true;
            c.chunkedSeen = 0;
            // A limit of 8000 allows 8000 + 1000 + 4096 = 13096 raw bytes. The loop goes on, so
            // body bytes that came with the head are counted at once.
            c.chunkedLimit = limit + limit / 8 + 4096; // room for the chunk framing
        } else {
            c.bodyLeft = length;
        }
    }
}

// Answers before the HTTP layer has the whole request, then switches the connection to discarding.
// Once refused is set, readAhead() drops further input and handleRequest() ignores anything still
// parsed.
void HttpFrame::refuseEarly(QTcpSocket *socket, const HttpResponse &response, qint64 bodyStillToCome)
{
    // The socket must be in the table, or this would dereference a null pointer; readAhead() has
    // just looked it up.
    Connection &c = *m_connections.value(socket);
    c.refused = true;
    c.drainLeft = bodyStillToCome;
    c.waiting.clear();
    // An open read transaction would keep the bytes for a rollback. Ending it first lets readAll()
    // really discard them, so the HTTP layer finds nothing left to parse.
    if (socket->isTransactionStarted())
        socket->commitTransaction();
    socket->readAll();
    writeResponse(socket, response, true);
    // Close once the declared body is through, or a moment later, reading and dropping what still
    // comes, so the client reads the answer instead of a reset.
    if (bodyStillToCome == 0)
        socket->disconnectFromHost();
    else
        QTimer::singleShot(bodyStillToCome > 0 ? 5000 : 1000, socket, [socket] { socket->disconnectFromHost(); });
}

// Returning true claims the request, also when it is dropped because the frame is stopping or the
// connection was refused, so the HTTP layer does not answer it through missingHandler().
bool HttpFrame::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    const auto it = m_connections.constFind(socket);
    if (it == m_connections.constEnd() || m_stopping)
        return true;
    Connection &c = *it.value();
    if (c.refused)
        return true;
    if (c.chunked) { // the HTTP layer found the end of the chunked body
        c.chunked = false;
        c.head.clear();
    }
    Connection::Pending pending;
    pending.request = httpFrameTranslate(request);
    pending.close = httpFrameHeaderHas(pending.request.header(QByteArrayLiteral("Connection")), "close");
    pending.route = routeFor(pending.request.segments);
    // Comes before the test for a missing route, so a foreign host name gets the same answer
    // whether or not the path exists.
    if (!httpFrameHostIsLoopback(pending.request.header(QByteArrayLiteral("Host")))) {
        pending.route.reset();
        pending.answer = HttpResponse::error(421, "INVALID_ARGUMENT",
                                             QStringLiteral("This server answers only for 127.0.0.1 and localhost."));
    } else if (!pending.route) {
        pending.answer = HttpResponse::error(404, "NOT_FOUND", QStringLiteral("Not Found"));
    } else {
        pending.request.maxJsonDepth = pending.route->limits.maxJsonDepth;
        pending.answer = refusalFor(pending.request, pending.route->limits);
    }
    // Even a ready answer is queued: an earlier request of this connection may still be running,
    // and answers must leave in request order.
    c.waiting.push_back(std::move(pending));
    startNext(socket);
    return true;
}

// Works through the queue until a handler is started or nothing is left. The busy flag allows one
// handler per connection; finish() calls back here for the next request.
void HttpFrame::startNext(QTcpSocket *socket)
{
    const auto it = m_connections.constFind(socket);
    if (it == m_connections.constEnd())
        return;
    // A shared copy keeps the state alive even if the socket's entry leaves the table during the
    // loop.
    const std::shared_ptr<Connection> c = it.value();
    while (!c->busy && !c->waiting.empty()) {
        Connection::Pending next = std::move(c->waiting.front());
        c->waiting.pop_front();
        // m_admitted counts the requests of all connections that were given to the pool and have
        // not come back. Ready answers are exempt, as they need no worker.
        if (!next.answer && m_admitted >= maxQueuedRequests)
            next.answer = HttpResponse::error(503, "UNAVAILABLE", QStringLiteral("The server is busy. Try again."));
        if (next.answer) {
            writeResponse(socket, *next.answer, next.close);
            if (next.close) {
                c->waiting.clear();
                socket->disconnectFromHost();
            }
            continue;
        }
        c->busy = true;
        ++m_admitted;
        // The socket may be destroyed while the handler runs; the guard then turns null. It is
        // read only back on the frame's thread.
        const QPointer<QTcpSocket> guard(socket);
        // The job owns its route and request, so it depends neither on the route list nor on the
        // connection.
        m_pool->start(
            [this, guard, route = std::move(*next.route), request = std::move(next.request), close = next.close] {
                HttpResponse response = runHandler(route, request);
                // Answers go out on the frame's thread; dropped when the frame is gone.
                QMetaObject::invokeMethod(
                    this,
                    [this, guard, response = std::move(response), close] {
                        // Lowered even when the socket is gone; otherwise each lost connection
                        // would take one admission place for good.
                        --m_admitted;
                        if (QTcpSocket *s = guard.data())
                            finish(s, response, close);
                    },
                    Qt::QueuedConnection);
            });
    }
}

void HttpFrame::finish(QTcpSocket *socket, const HttpResponse &response, bool close)
{
    const auto it = m_connections.constFind(socket);
    if (it == m_connections.constEnd())
        return;
    // Must be cleared before startNext(), whose loop does nothing while the connection is busy.
    it.value()->busy = false;
    writeResponse(socket, response, close);
    if (close) {
        it.value()->waiting.clear();
        socket->disconnectFromHost();
        return;
    }
    startNext(socket);
}

// Builds head and body in one buffer and writes it in one call. The length is computed from the
// body, so a client on a kept connection can tell where the answer ends.
void HttpFrame::writeResponse(QTcpSocket *socket, const HttpResponse &response, bool close)
{
    QByteArray out;
    out.reserve(256 + response.body.size());
    out += "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + httpFrameReason(response.status) + "\r\n";
    // A content type containing a line break is left out, by the same rule as the headers below.
    if (!response.contentType.isEmpty() && !response.contentType.contains('\r') && !response.contentType.contains('\n'))
        out += "Content-Type: " + response.contentType + "\r\n";
    for (const auto &h : response.headers) {
        if (h.first.contains('\r') || h.first.contains('\n') || h.second.contains('\r') || h.second.contains('\n'))
            continue; // never let a value end the head early
        out += h.first + ": " + h.second + "\r\n";
    }
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    if (close)
        out += "Connection: close\r\n";
    out += "\r\n";
    out += response.body;
    socket->write(out);
}

// Fallback for requests the HTTP layer finds unclaimed; the connection stays open afterwards.
void HttpFrame::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    writeResponse(socket, HttpResponse::error(404, "NOT_FOUND", QStringLiteral("Not Found")), false);
}

} // namespace backend
