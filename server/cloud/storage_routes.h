// The file storage's REST subset: "/v0/b/{bucket}/o..." (upload, metadata, download, list, delete).
#pragma once

#include "server/core/http_frame.h"

namespace backend {

struct BackendContext;
class IdentityService;

/// What the start-up sweep of stored files did.
struct StorageSweep
{
    int completed = 0; ///< uploads whose row had committed, given their file's name
    int removed = 0;   ///< files no row names, and temporaries of uploads that did not commit
};

/// Objects are kept as files in <data>/storage/ (0700, each file 0600) named by a minted key, never by the object name.
/// An upload writes "<key>.upload" and renames it to the key once the object's row has committed. Object names with "."
/// or ".." segments, empty segments or control characters are refused. Account U reaches only
/// organization_logos/{U}/...; a download that carries one of the object's download tokens needs no sign-in.
class StorageRoutes
{
public:
    /// An uploaded object is at most 5 MiB (logos and staff photos; 413 beyond), as the rota server's
    /// staff photos. A multipart body may add this much for its metadata part.
    static constexpr qsizetype maxUploadBytes = 5 * 1024 * 1024;
    static constexpr qsizetype maxUploadMetadataBytes = 64 * 1024;
    /// Appended to a stored file's key while its upload has not committed.
    static constexpr const char *pendingUploadSuffix = ".upload";

    StorageRoutes(BackendContext &context, IdentityService &identity);

    HttpResponse handle(const HttpRequest &request);

    /// Run at start-up, before any request: removes every file in the storage folder that no object's
    /// row names (and temporaries of uploads that never committed), and finishes the rename of an upload
    /// stopped between its commit and its rename.
    StorageSweep sweep();

    /// Checks an object name. False for empty names, names over 1024 bytes, control characters, a leading
    /// "/", empty segments and "." or ".." segments.
    static bool validObjectName(const QString &name);

private:
    BackendContext &m_context;
    IdentityService &m_identity;
};

} // namespace backend
