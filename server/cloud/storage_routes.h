// The file storage's REST subset: "/v0/b/{bucket}/o..." (upload, metadata, download, list, delete).
#pragma once

#include "server/core/http_frame.h"

namespace backend {

struct BackendContext;
class IdentityService;

/// Objects are kept as files in <data>/storage/ (0700, each file 0600) named by a minted key, never by the object name;
/// object names with "." or ".." segments, empty segments or control characters are refused. Account U reaches only
/// organization_logos/{U}/...; a download that carries one of the object's download tokens needs no sign-in.
class StorageRoutes
{
public:
    /// An uploaded object is at most 5 MiB (logos and staff photos; 413 beyond), as the rota server's
    /// staff photos. A multipart body may add this much for its metadata part.
    static constexpr qsizetype maxUploadBytes = 5 * 1024 * 1024;
    static constexpr qsizetype maxUploadMetadataBytes = 64 * 1024;

    StorageRoutes(BackendContext &context, IdentityService &identity);

    HttpResponse handle(const HttpRequest &request);

    /// Checks an object name. False for empty names, names over 1024 bytes, control characters, a leading
    /// "/", empty segments and "." or ".." segments.
    static bool validObjectName(const QString &name);

private:
    BackendContext &m_context;
    IdentityService &m_identity;
};

} // namespace backend
