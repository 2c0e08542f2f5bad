// The one reader of multipart bodies (multipart/form-data uploads of the rota server, multipart/related
// uploads of the storage routes), with one set of limits.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <vector>

namespace backend {

/// One part of a multipart body.
struct MultipartPart
{
    QByteArray name;                 ///< the Content-Disposition "name" parameter; empty when none
    std::optional<QString> fileName; ///< the "filename" parameter, set on a file part
    QByteArray contentType;          ///< the part's own Content-Type, trimmed; empty when none
    QByteArray bytes;                ///< the part's content
};

enum class MultipartFault {
    None,
    NotMultipart, ///< the Content-Type is not multipart of that subtype, or names no usable boundary
    Malformed,    ///< no closing delimiter (a cut body), or a part without its blank line after the head
    TooManyParts,
};

struct Multipart
{
    MultipartFault fault = MultipartFault::None;
    std::vector<MultipartPart> parts; ///< empty unless fault is None

    bool ok() const { return fault == MultipartFault::None; }
};

/// What the reader refuses.
struct MultipartLimits
{
    qsizetype maxParts = 10;
    qsizetype maxBoundaryBytes = 200;
    qsizetype maxPartHeadBytes = 8 * 1024; ///< the header lines of one part
};

/// Reads `body` as multipart/`subtype` ("form-data", "related") by the boundary its `contentType`
/// header names. Each part's head is read for its Content-Disposition name and filename (whole
/// parameter names only, quoted or not: "filename" is never taken for "name") and its Content-Type.
Multipart readMultipart(const QByteArray &contentType, const QByteArray &body, QByteArrayView subtype,
                        const MultipartLimits &limits = {});

} // namespace backend
