// The callable functions, run in-process: "/{project}/us-central1/{name}", {"data": ...} in,
// {"result": ...} or {"error": {"status", "message"}} out.
#pragma once

#include "server/cloud/identity_service.h"
#include "server/core/http_frame.h"

#include <QHash>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <functional>

namespace backend {

struct BackendContext;

/// A function's handler: gets the verified caller and the "data" value, returns the "result" value.
/// Throw RpcError for a failure the caller should see (its status and message are sent); anything else
/// thrown becomes INTERNAL with the message hidden.
using CallableHandler =
    std::function<nlohmann::ordered_json(const VerifiedToken &caller, const nlohmann::ordered_json &data)>;

/// Every call needs a valid ID token; the organisation is the token's account, and a body "orgId" that
/// names another organisation is refused with PERMISSION_DENIED. The destructive functions
/// ("deleteOrganizationFirestoreData", "cleanupOrphanedStaffPushDocs") are the organisation account's
/// alone: office-staff tokens get PERMISSION_DENIED. A staff member's "name" is at most 200 characters.
class CallableFunctions
{
public:
    /// A call's body is at most 10 MB (413 beyond).
    static constexpr qsizetype maxBodyBytes = 10 * 1024 * 1024;

    CallableFunctions(BackendContext &context, IdentityService &identity);

    HttpResponse handle(const HttpRequest &request);

    /// Adds or replaces a function (the rota server supplies "changeOwnPassword", whose office-staff
    /// passwords it keeps).
    void registerFunction(const QString &name, CallableHandler handler);

private:
    void registerBuiltIns();

    BackendContext &m_context;
    IdentityService &m_identity;
    QHash<QString, CallableHandler> m_functions;
};

} // namespace backend
