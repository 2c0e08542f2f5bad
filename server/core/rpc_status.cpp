/*
 * Turns a status name and a message into an exception that can become an HTTP reply. The HTTP code
 * is not stored but looked up from the name on each request for it, so the reply's own code and
 * the one in its JSON body come from the same table.
 */
#include "server/core/rpc_status.h"

#include "server/core/http_frame.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace backend {

// what() joins both parts, as in "NOT_FOUND: no such user", while the fields keep them apart for
// the reply.
RpcError::RpcError(const QString &status, const QString &message)
    : std::runtime_error(status.toStdString() + ": " + message.toStdString())
    , m_status(status)
    , m_message(message)
{
}

int RpcError::httpCode() const
{
    return httpCodeForStatus(m_status);
}

HttpResponse RpcError::toResponse() const
{
    nlohmann::ordered_json body;
    body["error"] = {{"code", httpCode()}, {"message", m_message.toStdString()}, {"status", m_status.toStdString()}};
    return HttpResponse::json(httpCode(), body);
}

int httpCodeForStatus(const QString &status)
{
    static const std::pair<const char *, int> table[] = {
        {"OK", 200},
        {"CANCELLED", 499},
        {"UNKNOWN", 500},
        {"INVALID_ARGUMENT", 400},
        {"DEADLINE_EXCEEDED", 504},
        {"NOT_FOUND", 404},
        {"ALREADY_EXISTS", 409},
        {"PERMISSION_DENIED", 403},
        {"UNAUTHENTICATED", 401},
        {"RESOURCE_EXHAUSTED", 429},
        {"FAILED_PRECONDITION", 400},
        {"ABORTED", 409},
        {"OUT_OF_RANGE", 400},
        {"UNIMPLEMENTED", 501},
        {"INTERNAL", 500},
        {"UNAVAILABLE", 503},
        {"DATA_LOSS", 500},
    };
    // The match is exact and case-sensitive: "not_found" finds no entry and ends as 500.
    for (const auto &[name, code] : table) {
        if (status == QLatin1String(name))
            return code;
    }
    return 500;
}

} // namespace backend
