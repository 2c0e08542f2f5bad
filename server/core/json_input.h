// The one reader of JSON that comes from outside the back end: request bodies of every route family,
// the metadata part of a storage upload, token payloads. The nesting depth is bounded over the bytes
// before any tree is built (building, copying, dumping or comparing a tree recurses once a level, so a
// deep enough text would end the process), whatever the body's declared type and first bytes.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <nlohmann/json_fwd.hpp>

namespace backend {

struct HttpRequest;

/// The depth every route allows unless its limits say otherwise.
constexpr int kDefaultMaxJsonDepth = 64;

/// Why readJson() gave no value.
enum class JsonFault {
    None,
    Malformed, ///< not one JSON text (blanks and a leading UTF-8 byte order mark are allowed around it)
    TooDeep,   ///< arrays and objects nested deeper than the bound
};

/// Parses `text`, nested at most `maxDepth` arrays or objects deep. Gives a discarded value
/// (is_discarded()) when the text is malformed or too deep, `fault` saying which.
nlohmann::ordered_json readJson(QByteArrayView text, int maxDepth = kDefaultMaxJsonDepth, JsonFault *fault = nullptr);

/// readJson() over a request's body with the depth its route allows (HttpRequest::maxJsonDepth).
nlohmann::ordered_json readJsonBody(const HttpRequest &request, JsonFault *fault = nullptr);

/// The sentence every route family answers for a body too deep: "The JSON body is nested deeper than 64 levels."
QString jsonTooDeepText(int maxDepth);

/// The depth of the deepest array or object in `text`, counted over the bytes without building a tree
/// (text inside strings is skipped, escapes included). Stops counting once past `limit`, returning
/// limit + 1. Exact for valid JSON; malformed JSON is left to the parser.
int jsonNestingDepth(QByteArrayView text, int limit);

/// The depth of the deepest array or object in a tree already built, walked without recursion. Stops
/// once past `limit`, returning limit + 1. A scalar has depth 0.
int jsonTreeDepth(const nlohmann::ordered_json &value, int limit);

/// Whether a Content-Type names JSON: "application/json" or a "+json" type, parameters allowed.
bool isJsonContentType(const QByteArray &contentType);

} // namespace backend
