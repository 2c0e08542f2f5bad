/*
 * Bounds and parses JSON text, and measures how deep it nests. A request body goes through
 * readJsonBody() into readJson(), which counts brackets over the raw bytes, refuses a raw NUL, and
 * only then lets the parser build a tree. Refusals come back as a discarded value, with the reason
 * in the optional fault. The depth of a tree already built is measured separately, with an
 * explicit stack.
 */
#include "server/core/json_input.h"

#include "server/core/http_frame.h"

#include <nlohmann/json.hpp>

#include <utility>
#include <vector>

namespace backend {

using Json = nlohmann::ordered_json;

Json readJson(QByteArrayView text, int maxDepth, JsonFault *fault)
{
    if (fault)
        *fault = JsonFault::None;
    // The scan stops at maxDepth + 1: with a bound of 64, the 65th open bracket ends it. This must
    // stay ahead of the parse, which would already build the nested tree.
    if (jsonNestingDepth(text, maxDepth) > maxDepth) {
        if (fault)
            *fault = JsonFault::TooDeep;
        return Json(Json::value_t::discarded);
    }
    // The parser takes a NUL byte as the end of its input, so a text with one and anything after it
    // would pass as the JSON before it. No JSON text holds a raw NUL (not even inside a string).
    if (text.contains('\0')) {
        if (fault)
            *fault = JsonFault::Malformed;
        return Json(Json::value_t::discarded);
    }
    // With exceptions off, malformed text yields a discarded value instead of a throw, so callers
    // test is_discarded() before using the result.
    Json out = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (out.is_discarded() && fault)
        *fault = JsonFault::Malformed;
    return out;
}

Json readJsonBody(const HttpRequest &request, JsonFault *fault)
{
    return readJson(request.body, request.maxJsonDepth, fault);
}

QString jsonTooDeepText(int maxDepth)
{
    return QStringLiteral("The JSON body is nested deeper than %1 levels.").arg(maxDepth);
}

int jsonNestingDepth(QByteArrayView text, int limit)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    const char *p = text.data();
    const char *const end = p + text.size();
    for (; p < end; ++p) {
        const char c = *p;
        if (inString) {
            if (c == '\\')
                ++p; // the escaped byte never ends the string
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '{':
        case '[':
            if (++depth > deepest) {
                deepest = depth;
                if (deepest > limit)
                    return limit + 1;
            }
            break;
        case '}':
        case ']':
            // Stray closers must not push the depth below zero, or "]][[" would count as 0 levels
            // instead of 2 and slip under the limit.
            if (depth > 0)
                --depth;
            break;
        default:
            break;
        }
    }
    return deepest;
}

int jsonTreeDepth(const Json &value, int limit)
{
    if (!value.is_structured())
        return 0;
    int deepest = 0;
    // Each entry pairs a borrowed node with its own depth, the root being 1. For [[1],{"a":[]}]
    // the inner array is queued at 3, which is the result.
    std::vector<std::pair<const Json *, int>> pending = {{&value, 1}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        if (depth > deepest) {
            deepest = depth;
            if (deepest > limit)
                return limit + 1;
        }
        for (const Json &child : *node)
            if (child.is_structured())
                pending.emplace_back(&child, depth + 1);
    }
    return deepest;
}

bool isJsonContentType(const QByteArray &contentType)
{
    const qsizetype parameters = contentType.indexOf(';');
    // Parameters are cut off before the suffix test, so "Application/LD+JSON; charset=utf-8" still
    // ends in "+json".
    const QByteArray type = (parameters < 0 ? contentType : contentType.left(parameters)).trimmed().toLower();
    return type == "application/json" || (type.startsWith("application/") && type.endsWith("+json"));
}

} // namespace backend
