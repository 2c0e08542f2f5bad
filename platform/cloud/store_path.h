// A path in the document database, kept as segments so an id can never smuggle in another level.
#pragma once

#include <QString>
#include <QStringList>

/// Segments alternate collection id / document id: an even count names a document, an odd count a
/// collection. Every segment is checked when the path is built: empty segments, "/" inside a
/// segment, "." and ".." are refused with DocumentStoreError ("INVALID_ARGUMENT").
class StorePath
{
public:
    StorePath() = default;
    explicit StorePath(const QStringList &segments);

    /// Splits "organizations/abc/employees" at "/" (for fixed paths written in code; ids taken from
    /// data go through child() so that a "/" inside them is refused rather than split).
    static StorePath parse(const QString &path);

    StorePath child(const QString &segment) const;
    StorePath parent() const; ///< empty for a root collection
    QString id() const { return m_segments.isEmpty() ? QString() : m_segments.last(); }

    bool isEmpty() const { return m_segments.isEmpty(); }
    bool isDocument() const { return !m_segments.isEmpty() && m_segments.size() % 2 == 0; }
    bool isCollection() const { return m_segments.size() % 2 == 1; }
    const QStringList &segments() const { return m_segments; }

    /// "organizations/abc/employees/e1" as written.
    QString toString() const { return m_segments.join(u'/'); }
    /// Each segment percent-encoded, joined with "/", for a URL path.
    QString encoded() const;

    bool operator==(const StorePath &other) const = default;

    /// Throws DocumentStoreError when `segment` cannot be one path segment.
    static void checkSegment(const QString &segment);

private:
    QStringList m_segments;
};
