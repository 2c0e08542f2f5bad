#include "server/core/multipart.h"

#include <utility>

namespace backend {

namespace {

bool multipartBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The client writes '"' and '\' inside a quoted parameter as %22 and %5C, as browsers do.
QByteArray multipartUnescape(QByteArray value)
{
    return value.replace("%22", "\"").replace("%5C", "\\").replace("%5c", "\\");
}

// The parameters after the first ';' of a header value ("form-data; name=\"a\"; filename=\"b;c\""),
// names in lower case, values unquoted; a ';' inside quotes stays in the value. The first of a repeated
// name wins; an unterminated quote ends the list.
std::vector<std::pair<QByteArray, QByteArray>> multipartParams(QByteArrayView value)
{
    std::vector<std::pair<QByteArray, QByteArray>> out;
    qsizetype i = value.indexOf(';');
    if (i < 0)
        return out;
    const qsizetype n = value.size();
    while (i < n) {
        while (i < n && (value[i] == ';' || multipartBlank(value[i])))
            ++i;
        const qsizetype nameStart = i;
        while (i < n && value[i] != '=' && value[i] != ';')
            ++i;
        const QByteArray name = value.sliced(nameStart, i - nameStart).toByteArray().trimmed().toLower();
        QByteArray text;
        if (i < n && value[i] == '=') {
            ++i;
            while (i < n && multipartBlank(value[i]))
                ++i;
            if (i < n && value[i] == '"') {
                const qsizetype close = value.indexOf('"', i + 1);
                if (close < 0)
                    return out;
                text = value.sliced(i + 1, close - i - 1).toByteArray();
                i = close + 1;
            } else {
                const qsizetype start = i;
                while (i < n && value[i] != ';')
                    ++i;
                text = value.sliced(start, i - start).toByteArray().trimmed();
            }
        }
        if (name.isEmpty())
            continue;
        bool seen = false;
        for (const auto &param : out)
            seen = seen || param.first == name;
        if (!seen)
            out.emplace_back(name, std::move(text));
    }
    return out;
}

std::optional<QByteArray> multipartParam(QByteArrayView value, const char *name)
{
    for (auto &[key, text] : multipartParams(value))
        if (key == name)
            return std::move(text);
    return std::nullopt;
}

// Reads a part's header lines into `part`.
void multipartReadHead(QByteArrayView head, MultipartPart &part)
{
    for (const QByteArray &rawLine : head.toByteArray().split('\n')) {
        const QByteArray line = rawLine.trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-disposition") {
            part.name = multipartUnescape(multipartParam(value, "name").value_or(QByteArray()));
            if (const auto file = multipartParam(value, "filename"))
                part.fileName = QString::fromUtf8(multipartUnescape(*file));
        } else if (name == "content-type") {
            part.contentType = value;
        }
    }
}

// Where the delimiter line after `at` ends: past "--" (the closing one, `closing` set) or past its line
// end; -1 when the bytes at `at` are no delimiter line (the boundary followed by anything else).
qsizetype multipartDelimiterEnd(const QByteArray &body, qsizetype at, bool *closing)
{
    *closing = body.mid(at, 2) == "--";
    if (*closing)
        return at + 2;
    while (at < body.size() && multipartBlank(body.at(at)))
        ++at;
    return body.mid(at, 2) == "\r\n" ? at + 2 : -1;
}

Multipart multipartFailed(MultipartFault fault)
{
    Multipart out;
    out.fault = fault;
    return out;
}

} // namespace

Multipart readMultipart(const QByteArray &contentType, const QByteArray &body, QByteArrayView subtype,
                        const MultipartLimits &limits)
{
    const qsizetype semicolon = contentType.indexOf(';');
    const QByteArray mediaType = (semicolon < 0 ? contentType : contentType.left(semicolon)).trimmed().toLower();
    if (mediaType != QByteArray("multipart/") + subtype.toByteArray())
        return multipartFailed(MultipartFault::NotMultipart);
    const QByteArray boundary = multipartParam(contentType, "boundary").value_or(QByteArray());
    if (boundary.isEmpty() || boundary.size() > limits.maxBoundaryBytes)
        return multipartFailed(MultipartFault::NotMultipart);

    const QByteArray delimiter = "--" + boundary;
    const QByteArray partEnd = "\r\n" + delimiter;
    // The first delimiter opens the body or ends a line of the preamble.
    qsizetype at = body.startsWith(delimiter) ? 0 : body.indexOf(partEnd);
    if (at < 0)
        return multipartFailed(MultipartFault::Malformed);
    if (at > 0)
        at += 2;
    Multipart out;
    bool closing = false;
    qsizetype start = multipartDelimiterEnd(body, at + delimiter.size(), &closing);
    while (!closing) {
        if (start < 0)
            return multipartFailed(MultipartFault::Malformed);
        // The part ends at the next delimiter line; the boundary followed by anything else is content.
        qsizetype next = body.indexOf(partEnd, start);
        qsizetype after = -1;
        while (next >= 0 && (after = multipartDelimiterEnd(body, next + partEnd.size(), &closing)) < 0)
            next = body.indexOf(partEnd, next + 1);
        if (next < 0)
            return multipartFailed(MultipartFault::Malformed); // a cut body
        if (qsizetype(out.parts.size()) == limits.maxParts)
            return multipartFailed(MultipartFault::TooManyParts);
        const QByteArrayView part = QByteArrayView(body).sliced(start, next - start);
        // A part without header lines starts with its blank line.
        const qsizetype split = part.startsWith("\r\n") ? 0 : part.indexOf("\r\n\r\n");
        if (split < 0 || split > limits.maxPartHeadBytes)
            return multipartFailed(MultipartFault::Malformed);
        MultipartPart p;
        multipartReadHead(part.first(split), p);
        p.bytes = part.sliced(split == 0 ? 2 : split + 4).toByteArray();
        out.parts.push_back(std::move(p));
        start = after;
    }
    return out; // the epilogue after the closing delimiter is ignored
}

} // namespace backend
