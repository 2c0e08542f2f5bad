// JSON written as values are read must be the very text dumping the same values as a tree gives: separators,
// escapes, the conversion of texts to UTF-8 and the digits of doubles.
#include "server/core/json_text_writer.h"

#include <QString>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace {
namespace TAVRIN_UNIT {

using Json = nlohmann::ordered_json;

// Feeds the same values, in the same order, to a JSON tree and to the streaming writer, then
// compares the two texts byte for byte. Each addition to one side needs its twin on the other. The
// tree type keeps insertion order, so its keys come out as they were written.
TEST(JsonTextWriter, WritesWhatDumpingTheTreeGives)
{
    // NaN and infinity have no JSON form and dump as null; 8.0 keeps its ".0", and 0.1 + 0.2 needs
    // 17 digits.
    const double doubles[] = {0.0,          -0.0,
                              8.0,          0.1,
                              0.1 + 0.2,    53.480000000000004,
                              -2.2426,      1e-7,
                              -1.5e21,      1e15,
                              1e16,         123456789012.5,
                              5e-324,       std::numeric_limits<double>::max(),
                              std::nan(""), std::numeric_limits<double>::infinity()};
    const qint64 integers[] = {0, -1, 4294967296, std::numeric_limits<qint64>::min(),
                               std::numeric_limits<qint64>::max()};
    QString controls;
    for (char16_t c = 0; c < 0x20; ++c)
        controls.append(QChar(c));
    // The last text holds unpaired surrogates, which UTF-8 cannot express, so the writer must
    // substitute just what toStdString() does.
    const QString texts[] = {QString(),
                             QStringLiteral("Ann Lee"),
                             QStringLiteral("\"quoted\" back\\slash /slash \x7f"),
                             controls,
                             QString::fromUtf8("Zo\xC3\xAB \xE2\x82\xAC \xF0\x9F\x98\x80 \"\n"),
                             QString(QChar(0xD800)) + QStringLiteral(" lone ") + QChar(0xDC00)};

    Json tree = Json::array();
    backend::JsonTextWriter out;
    out.beginArray();
    for (const double d : doubles) {
        tree.push_back(d);
        out.value(d);
    }
    for (const qint64 n : integers) {
        tree.push_back(n);
        out.value(n);
    }
    Json object = Json::object();
    out.beginObject();
    int k = 0;
    for (const QString &text : texts) {
        // Quotes and a tab make the key need escaping too. The counter keeps keys unique: a repeat
        // would overwrite in the tree but be written twice by the writer.
        const std::string key = "key \"" + std::to_string(k++) + "\"\t";
        object[key] = text.toStdString();
        out.key(key);
        out.value(text);
    }
    object["empty"] = nullptr;
    out.key("empty");
    // A null QString becomes null here, while value() wrote the same string as "" above.
    out.textOrNull(QString());
    object["flags"] = Json::array({true, false});
    out.key("flags");
    out.beginArray();
    out.value(true);
    out.value(false);
    out.endArray();
    object["nested"] = Json::object();
    out.key("nested");
    out.beginObject();
    out.endObject();
    object["raw"] = Json::parse(R"({"a":[1,2]})");
    out.key("raw");
    // Raw text is compared against a parsed and dumped copy, so it has to be compact already.
    out.raw(QByteArrayLiteral(R"({"a":[1,2]})"));
    out.endObject();
    // Added only once complete, because push_back stores a copy.
    tree.push_back(object);
    tree.push_back(Json::array());
    out.beginArray();
    out.endArray();
    out.null();
    tree.push_back(nullptr);
    out.endArray();

    EXPECT_EQ(out.take().toStdString(), tree.dump());
    // Taking the text leaves the writer empty.
    EXPECT_TRUE(out.take().isEmpty());
}

} // namespace TAVRIN_UNIT
} // namespace
