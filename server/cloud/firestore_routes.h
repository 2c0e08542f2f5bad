// The document database's REST subset: "/v1/projects/{project}/databases/(default)/documents...".
#pragma once

#include "server/core/http_frame.h"

namespace backend {

struct BackendContext;
class IdentityService;

/// get, patch (updateMask, currentDocument), delete, createDocument, list, commit, runQuery and batchGet.
/// Every request needs a valid ID token (401 UNAUTHENTICATED otherwise); account U reaches only
/// organizations/{U}/... (403 PERMISSION_DENIED otherwise); the legacy root collections read as empty.
class FirestoreRoutes
{
public:
    FirestoreRoutes(BackendContext &context, IdentityService &identity);

    HttpResponse handle(const HttpRequest &request);

private:
    BackendContext &m_context;
    IdentityService &m_identity;
};

} // namespace backend
