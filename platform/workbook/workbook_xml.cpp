/*
 * Passes one zip entry to Expat chunk by chunk and forwards its elements and text to a handler. A
 * parse object lives for one part: it ties the handler to the parser, tracks depth and bytes, and
 * unties them at the end. Errors met inside a callback are stored in the handler and stop the
 * parser; the exception is thrown after XML_Parse has returned, so it does not unwind through
 * Expat's C code.
 */
#include "platform/workbook/workbook_xml.h"

#include "platform/workbook/workbook_reader.h"
#include "platform/workbook/workbook_zip.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace workbook_xml_detail {

std::string_view localName(const char *name)
{
    // The last colon ends the prefix: "x:row" gives "row", and "row" stays whole. The view points
    // into `name` and lives no longer than it.
    const char *colon = std::strrchr(name, ':');
    return colon ? std::string_view(colon + 1) : std::string_view(name);
}

} // namespace workbook_xml_detail

using workbook_xml_detail::localName;

const char *WorkbookXmlHandler::attribute(const char **attributes, std::string_view name)
{
    // Names and values alternate, hence the step of two. The first match wins, and "r:id" answers
    // a search for "id". The value belongs to Expat and is good only during the start callback.
    for (const char **a = attributes; a[0]; a += 2) {
        // Namespace declarations are not attributes of the element ("xmlns:r" is no attribute "r").
        if (std::strncmp(a[0], "xmlns", 5) == 0 && (a[0][5] == ':' || a[0][5] == '\0'))
            continue;
        if (localName(a[0]) == name)
            return a[1];
    }
    return nullptr;
}

void WorkbookXmlHandler::fail(const QString &message)
{
    // The first message is kept. It must not be empty, since failed() tests for just that.
    if (m_failure.isEmpty())
        m_failure = message;
    // XML_FALSE makes the stop final, and XML_Parse then returns an error, which leads to raise().
    if (m_parser)
        XML_StopParser(static_cast<XML_Parser>(m_parser), XML_FALSE);
}

/// One parse: Expat's callbacks, forwarding to the handler while it has not failed.
class WorkbookXmlParse
{
public:
    WorkbookXmlParse(WorkbookXmlHandler &handler, const WorkbookXmlBounds &bounds, QString part)
        : m_handler(handler)
        , m_bounds(bounds)
        , m_part(std::move(part))
        , m_parser(XML_ParserCreate(nullptr))
    {
        if (!m_parser)
            throw std::bad_alloc();
        XML_SetUserData(m_parser, this);
        XML_SetElementHandler(m_parser, &WorkbookXmlParse::onStart, &WorkbookXmlParse::onEnd);
        XML_SetCharacterDataHandler(m_parser, &WorkbookXmlParse::onText);
        XML_SetCommentHandler(m_parser, &WorkbookXmlParse::onComment);
        XML_SetProcessingInstructionHandler(m_parser, &WorkbookXmlParse::onInstruction);
        XML_SetStartDoctypeDeclHandler(m_parser, &WorkbookXmlParse::onDoctype);
        m_handler.m_parser = m_parser;
        // Clearing the old message lets one handler serve several parts in turn.
        m_handler.m_failure.clear();
    }
    ~WorkbookXmlParse()
    {
        // Untied before the parser is freed, so a later fail() does not reach a dead parser.
        m_handler.m_parser = nullptr;
        XML_ParserFree(m_parser);
    }
    WorkbookXmlParse(const WorkbookXmlParse &) = delete;
    WorkbookXmlParse &operator=(const WorkbookXmlParse &) = delete;

    void feed(const char *data, std::size_t size, bool last)
    {
        if (XML_Parse(m_parser, data, int(size), last ? XML_TRUE : XML_FALSE) != XML_STATUS_OK)
            raise();
        m_fed += size;
        // The difference grows while Expat buffers an unfinished tag. With a bound of 1000, a last
        // event at byte 5000 and 6001 bytes fed, it is 1001 and the part is refused.
        if (m_fed - m_lastEvent > m_bounds.maxTagBytes)
            throw WorkbookReadError(QStringLiteral("The workbook part '%1' holds a tag longer than %2, which a "
                                                   "workbook never does; the file was refused.")
                                        .arg(m_part, workbookSizeText(std::int64_t(m_bounds.maxTagBytes))));
    }

private:
    [[noreturn]] void raise()
    {
        // After a deliberate stop Expat reports only an abort, so the handler's message goes
        // first.
        if (m_handler.failed())
            throw WorkbookReadError(m_handler.m_failure);
        throw WorkbookReadError(QStringLiteral("The workbook is damaged: the part '%1' is broken at line %2, column "
                                               "%3 (%4).")
                                    .arg(m_part)
                                    .arg(XML_GetCurrentLineNumber(m_parser))
                                    .arg(XML_GetCurrentColumnNumber(m_parser) + 1)
                                    .arg(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(m_parser)))));
    }

    // Expat gives -1 when it has no position; that counts as the start of the part.
    void seen() { m_lastEvent = std::size_t(std::max<XML_Index>(0, XML_GetCurrentByteIndex(m_parser))); }

    static void XMLCALL onStart(void *user, const XML_Char *name, const XML_Char **attributes)
    {
        auto *self = static_cast<WorkbookXmlParse *>(user);
        // Expat may still make some callbacks after a stop, such as the end of an empty element.
        if (self->m_handler.failed())
            return;
        self->seen();
        // The root has depth 1, so a bound of 64 accepts the 64th level and refuses the 65th.
        if (++self->m_depth > self->m_bounds.maxDepth) {
            self->m_handler.fail(QStringLiteral("The workbook part '%1' nests its elements more than %2 deep, which "
                                                "a workbook never does; the file was refused.")
                                     .arg(self->m_part)
                                     .arg(self->m_bounds.maxDepth));
            return;
        }
        self->m_handler.start(localName(name), attributes, self->m_depth);
    }
    static void XMLCALL onEnd(void *user, const XML_Char *name)
    {
        auto *self = static_cast<WorkbookXmlParse *>(user);
        if (self->m_handler.failed())
            return;
        self->seen();
        // The decrement comes after the value is taken, so an element's end gets the same depth as
        // its start.
        self->m_handler.end(localName(name), self->m_depth--);
    }
    static void XMLCALL onText(void *user, const XML_Char *data, int size)
    {
        auto *self = static_cast<WorkbookXmlParse *>(user);
        if (self->m_handler.failed())
            return;
        self->seen();
        self->m_handler.text(data, std::size_t(size));
    }
    // Handlers don't see comments, but the position must move on, or a run of them would count as
    // one long tag.
    static void XMLCALL onComment(void *user, const XML_Char *) { static_cast<WorkbookXmlParse *>(user)->seen(); }
    static void XMLCALL onInstruction(void *user, const XML_Char *, const XML_Char *)
    {
        static_cast<WorkbookXmlParse *>(user)->seen();
    }
    static void XMLCALL onDoctype(void *user, const XML_Char *, const XML_Char *, const XML_Char *, int)
    {
        auto *self = static_cast<WorkbookXmlParse *>(user);
        self->m_handler.fail(QStringLiteral("The workbook part '%1' declares a document type, which a workbook "
                                            "never does; the file was refused.")
                                 .arg(self->m_part));
    }

    WorkbookXmlHandler &m_handler;
    const WorkbookXmlBounds &m_bounds;
    QString m_part;
    XML_Parser m_parser;
    int m_depth = 0;
    std::size_t m_fed = 0;
    std::size_t m_lastEvent = 0;
};

void parseWorkbookPart(WorkbookZip &zip, int entry, WorkbookXmlHandler &handler, const WorkbookXmlBounds &bounds)
{
    WorkbookXmlParse parse(handler, bounds, zip.name(entry));
    zip.read(entry, [&parse](const char *data, std::size_t size) { parse.feed(data, size, false); });
    // The empty last chunk tells Expat that the input is over, so a part cut off inside an element
    // fails here.
    parse.feed(nullptr, 0, true);
}
