// Streams one XML part of a workbook through Expat into a handler, within the reader's bounds.
#pragma once

#include <QString>

#include <cstddef>
#include <string_view>

class WorkbookZip;

/// What a part's reader sees: elements by local name (any namespace prefix dropped), their attributes and
/// their text. A handler stops the parse by calling `fail`; the message is thrown once Expat has returned.
class WorkbookXmlHandler
{
public:
    virtual ~WorkbookXmlHandler() = default;
    /// `attributes` is Expat's array of name/value pairs, ending in a null; see `attribute`.
    virtual void start(std::string_view name, const char **attributes, int depth) = 0;
    virtual void end(std::string_view name, int depth) = 0;
    virtual void text(const char *data, std::size_t size) = 0;

    /// The value of the attribute of this local name (any namespace), or nullptr.
    static const char *attribute(const char **attributes, std::string_view name);
    /// Stops the parse with the message for the user.
    void fail(const QString &message);
    bool failed() const { return !m_failure.isEmpty(); }

private:
    friend class WorkbookXmlParse;
    QString m_failure;
    void *m_parser = nullptr;
};

/// The bounds of a part's parse, besides the inflated bytes the zip counts.
struct WorkbookXmlBounds
{
    int maxDepth = 64;
    std::size_t maxTagBytes = 16 * 1024 * 1024; ///< the most Expat may hold of one tag (its attributes)
};

/// Parses the entry `entry` of `zip` into `handler`. Throws WorkbookReadError: for a part that is not
/// well-formed ("The workbook is damaged: the part '…' is broken at line L, column C (…)."), that declares a
/// document type, nests deeper or holds a longer tag than the bounds allow, or for the handler's failure.
void parseWorkbookPart(WorkbookZip &zip, int entry, WorkbookXmlHandler &handler, const WorkbookXmlBounds &bounds);
