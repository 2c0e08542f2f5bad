// The one reader of JSON from outside: the depth is bounded over the bytes, whatever comes first, and
// trees are measured without recursion.
#include "server/core/json_input.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {
namespace TAVRIN_UNIT {

using backend::JsonFault;
using Json = nlohmann::ordered_json;

QByteArray nestedArrays(int depth)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

TEST(JsonNestingDepth, CountsArraysAndObjectsButNotWhatStringsHold)
{
    struct Case
    {
        QByteArray body;
        int depth;
    };
    const Case cases[] = {
        {"", 0},
        {"42", 0},
        {"{}", 1},
        {R"({"a":[1,{"b":[]}]})", 4},
        {R"({"a":"[[[[{{{{"})", 1},
        {R"({"a":"\"[[[[", "b":"\\"})", 1}, // an escaped quote does not end the string; an escaped backslash does
        {R"(["\\", [[]]])", 3},
        {"]]]][[", 2},                 // stray closers never go below zero
        {QByteArray(100000, '['), 65}, // stops counting past the limit
    };
    for (const Case &c : cases)
        EXPECT_EQ(backend::jsonNestingDepth(c.body, 64), c.depth) << c.body.left(40).toStdString();
}

TEST(ReadJson, RefusesTextDeeperThanTheBoundWhateverItsFirstBytes)
{
    const QByteArray bom = "\xEF\xBB\xBF";
    const QByteArray blanks(64, ' ');
    // The shape that ended the server: a deep list inside an object, after bytes a look at the first
    // few would take for something else.
    const QByteArray deep = R"({"a":)" + nestedArrays(100000) + R"(,"b":1})";
    struct Case
    {
        const char *what;
        QByteArray text;
        JsonFault fault;
    };
    const Case cases[] = {
        {"plain", deep, JsonFault::TooDeep},
        {"after 64 blanks", blanks + deep, JsonFault::TooDeep},
        {"after a byte order mark", bom + deep, JsonFault::TooDeep},
        {"after a byte order mark and blanks", bom + blanks + "\r\n\t" + deep, JsonFault::TooDeep},
        {"a bare deep list", nestedArrays(65), JsonFault::TooDeep},
        {"malformed and deep", QByteArray(70, '['), JsonFault::TooDeep},
        {"exactly the bound", nestedArrays(64), JsonFault::None},
        {"the bound after blanks and a mark", bom + blanks + nestedArrays(64), JsonFault::None},
        {"brackets inside a string", R"({"a":")" + QByteArray(1000, '[') + R"("})", JsonFault::None},
        {"empty", "", JsonFault::Malformed},
        {"blank", blanks, JsonFault::Malformed},
        {"two texts", "{} {}", JsonFault::Malformed},
        {"cut", R"({"a":)", JsonFault::Malformed},
        // The parser stops at a NUL byte; what comes after it must not pass for nothing.
        {"a NUL then junk", QByteArray(R"({"writes":[]})") + QByteArray(1, '\0') + "[[[", JsonFault::Malformed},
        {"a NUL at the end", QByteArray("{}") + QByteArray(1, '\0'), JsonFault::Malformed},
        {"a NUL inside a string", QByteArray(R"({"a":")") + QByteArray(1, '\0') + R"("})", JsonFault::Malformed},
    };
    for (const Case &c : cases) {
        JsonFault fault = JsonFault::Malformed;
        const Json value = backend::readJson(c.text, 64, &fault);
        EXPECT_EQ(fault, c.fault) << c.what;
        EXPECT_EQ(value.is_discarded(), c.fault != JsonFault::None) << c.what;
    }
    EXPECT_EQ(backend::readJson(R"({"a":[1,2]})"), Json({{"a", {1, 2}}}));
    EXPECT_EQ(backend::readJson(nestedArrays(3), 2).is_discarded(), true); // the caller's bound
}

TEST(JsonTreeDepth, MeasuresATreeTooDeepToWalkRecursively)
{
    // Built in a loop: a tree this deep could not be copied or written out here.
    Json root = Json::object();
    Json *at = &root;
    for (int i = 0; i < 100000; ++i) {
        (*at)["k"] = Json::array({Json::object()});
        at = &(*at)["k"][0];
    }
    EXPECT_EQ(backend::jsonTreeDepth(root, 64), 65);
    EXPECT_EQ(backend::jsonTreeDepth(Json(1), 64), 0);
    EXPECT_EQ(backend::jsonTreeDepth(Json::array(), 64), 1);
    EXPECT_EQ(backend::jsonTreeDepth(Json({{"a", 1}, {"b", {{"c", {1, {2}}}}}}), 64), 4);
}

TEST(IsJsonContentType, TakesJsonWithParametersAndNothingElse)
{
    struct Case
    {
        QByteArray type;
        bool json;
    };
    const Case cases[] = {
        {"application/json", true},
        {"Application/JSON; charset=utf-8", true},
        {" application/json ;charset=UTF-8", true},
        {"application/merge-patch+json", true},
        {"", false},
        {"text/plain", false},
        {"application/x-www-form-urlencoded", false},
        {"text/json", false},
        {"application/jsonp", false},
        {"multipart/form-data; boundary=json", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(backend::isJsonContentType(c.type), c.json) << c.type.toStdString();
}

} // namespace TAVRIN_UNIT
} // namespace
