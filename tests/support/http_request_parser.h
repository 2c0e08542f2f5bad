// The request reader of the scripted HTTP servers the client tests run on loopback.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <optional>

namespace testsupport {

/// One request as a client sent it.
struct HttpRequest
{
    QByteArray method;
    QByteArray target;                            ///< path and query as sent (still encoded)
    QList<QPair<QByteArray, QByteArray>> headers; ///< in order, names as sent
    QByteArray body;

    bool hasHeader(const QByteArray &name) const;
    /// The first header of that name (any case); empty when there is none.
    QByteArray header(const QByteArray &name) const;
};

/// Takes the first complete request (head and a body of its Content-Length) off the front of `buffer`;
/// none, and `buffer` untouched, while it is still incomplete.
std::optional<HttpRequest> takeHttpRequest(QByteArray &buffer);

} // namespace testsupport
