// The canonical error of the Google APIs the back end speaks: a status name, its HTTP code and a message.
#pragma once

#include <QString>

#include <stdexcept>

namespace backend {

struct HttpResponse;

/// Thrown by stores and handlers to end a request with a canonical error ("NOT_FOUND", 404, "...").
class RpcError : public std::runtime_error
{
public:
    RpcError(const QString &status, const QString &message);

    const QString &status() const { return m_status; }
    const QString &message() const { return m_message; }
    int httpCode() const;

    /// {"error": {"code", "message", "status"}} with the status's HTTP code.
    HttpResponse toResponse() const;

private:
    QString m_status;
    QString m_message;
};

/// The HTTP code of a canonical status name (google.rpc.Code mapping); 500 for unknown names.
int httpCodeForStatus(const QString &status);

} // namespace backend
