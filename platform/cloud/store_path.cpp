/*
 * Builds document paths from segments. The list constructor, parse and child pass new segments
 * through checkSegment, so a finished path needs no further checks.
 */
#include "platform/cloud/store_path.h"

#include "platform/cloud/cloud_error.h"
#include "platform/cloud/cloud_http.h"

StorePath::StorePath(const QStringList &segments) : m_segments(segments)
{
    for (const QString &s : m_segments)
        checkSegment(s);
}

StorePath StorePath::parse(const QString &path)
{
    // An empty text or "a//b" throws, as splitting leaves an empty segment.
    return StorePath(path.split(u'/'));
}

StorePath StorePath::child(const QString &segment) const
{
    // Only the new segment needs checking; the others were checked when this path was built.
    checkSegment(segment);
    StorePath out = *this;
    out.m_segments.append(segment);
    return out;
}

StorePath StorePath::parent() const
{
    StorePath out = *this;
    if (!out.m_segments.isEmpty())
        out.m_segments.removeLast();
    return out;
}

// Encoding comes before joining, so the separating slashes stay: "a b" and "c" give "a%20b/c".
QString StorePath::encoded() const
{
    QStringList parts;
    parts.reserve(m_segments.size());
    for (const QString &s : m_segments)
        parts.append(cloudhttp::encodeSegment(s));
    return parts.join(u'/');
}

void StorePath::checkSegment(const QString &segment)
{
    if (segment.isEmpty())
        throw DocumentStoreError(QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("A path segment is empty"));
    if (segment.contains(u'/'))
        throw DocumentStoreError(QStringLiteral("INVALID_ARGUMENT"),
                                 QStringLiteral("A path segment holds \"/\": ") + segment);
    if (segment == u"." || segment == u"..")
        throw DocumentStoreError(QStringLiteral("INVALID_ARGUMENT"),
                                 QStringLiteral("A path segment cannot be \".\" or \"..\""));
}
