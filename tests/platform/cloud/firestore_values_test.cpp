// Typed values of the document database against DocValue, both directions, kinds kept exactly.
#include "platform/cloud/firestore_values.h"

#include "app/models/doc_value.h"
#include "platform/cloud/cloud_error.h"
#include "tests/support/qt_printers.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

using Json = nlohmann::ordered_json;
using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Checks the JSON form of stored values by encoding and decoding fixed samples. One table is run
// in both directions, comparing exact text on the way out and kind and value on the way back.
// Other tests give the decoder looser forms that it must accept and malformed ones that it must
// refuse with DocumentStoreError, while values with no wire form fail in the encoder with
// std::invalid_argument. The last test covers field paths and their quoting.
QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

struct RoundTrip
{
    const char *name;
    DocValue value;
    // Parsed and dumped again before the comparison, so spacing is free here, but key order and
    // the form of a number count.
    const char *wire;
};

// Each value goes out as exactly this JSON and reads back as the same kind and value.
const RoundTrip roundTrips[] = {
    {"null", DocValue(), R"({"nullValue":"NULL_VALUE"})"},
    {"true", DocValue(true), R"({"booleanValue":true})"},
    {"integer", DocValue(qint64(42)), R"({"integerValue":"42"})"},
    {"negative integer", DocValue(qint64(-7)), R"({"integerValue":"-7"})"},
    {"integer past 2^53", DocValue(qint64(9007199254740993LL)), R"({"integerValue":"9007199254740993"})"},
    {"whole double stays double", DocValue(1.0), R"({"doubleValue":1.0})"},
    {"double", DocValue(2.5), R"({"doubleValue":2.5})"},
    {"text", DocValue(u"héllo"_s), R"({"stringValue":"héllo"})"},
    {"empty text", DocValue(QString()), R"({"stringValue":""})"},
    {"timestamp", DocValue(utc(2024, 5, 1, 9, 30, 0, 123)), R"({"timestampValue":"2024-05-01T09:30:00.123Z"})"},
    {"bytes", DocValue::bytes(QByteArray("\x00\xff", 2)), R"({"bytesValue":"AP8="})"},
    {"empty list", DocValue(DocList{}), R"({"arrayValue":{}})"},
    {"list", DocValue(DocList{DocValue(qint64(1)), DocValue(u"a"_s)}),
     R"({"arrayValue":{"values":[{"integerValue":"1"},{"stringValue":"a"}]}})"},
    {"empty map", DocValue(DocMap{}), R"({"mapValue":{}})"},
    {"nested map", DocValue(DocMap{{u"b"_s, DocValue(DocMap{{u"c"_s, DocValue(false)}})}}),
     R"({"mapValue":{"fields":{"b":{"mapValue":{"fields":{"c":{"booleanValue":false}}}}}}})"},
};

class FirestoreRoundTrip : public ::testing::TestWithParam<RoundTrip>
{};

TEST_P(FirestoreRoundTrip, EncodesExactlyAndReadsBackTheSameKind)
{
    const RoundTrip &c = GetParam();
    const Json wire = Json::parse(c.wire);
    // Compared as text because the JSON library treats 1 and 1.0 as equal numbers, which would
    // hide a double sent as an integer.
    EXPECT_EQ(firestorewire::encodeValue(c.value).dump(), wire.dump()) << c.name; // 1.0 stays "1.0"
    const DocValue back = firestorewire::decodeValue(wire);
    // The kind is checked by itself, so that a failure shows whether the type or only the content
    // changed. The sample 9007199254740993 is 2^53 + 1, which a double cannot hold, so a detour
    // through one would show in the value.
    EXPECT_EQ(back.kind(), c.value.kind()) << c.name;
    EXPECT_EQ(back, c.value) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Values, FirestoreRoundTrip, ::testing::ValuesIn(roundTrips));

TEST(FirestoreValues, ReadsTheLenientFormsServersSend)
{
    struct Case
    {
        const char *wire;
        DocValue expected;
    };
    // Times come out in UTC with milliseconds: .123456789 is cut to .123, and 10:30 at +01:00
    // becomes 09:30. A reference is read as plain text and a geo point as a map of two doubles.
    const Case cases[] = {
        {R"({"integerValue":5})", DocValue(qint64(5))}, // a number instead of text
        {R"({"doubleValue":3})", DocValue(3.0)},        // whole JSON number, still a double
        {R"({"nullValue":null})", DocValue()},
        {R"({"timestampValue":"2024-05-01T09:30:00.123456789Z"})", DocValue(utc(2024, 5, 1, 9, 30, 0, 123))},
        {R"({"timestampValue":"2024-05-01T10:30:00+01:00"})", DocValue(utc(2024, 5, 1, 9, 30, 0, 0))},
        {R"({"bytesValue":"AP8"})", DocValue::bytes(QByteArray("\x00\xff", 2))}, // unpadded
        {R"({"referenceValue":"projects/p/databases/(default)/documents/a/b"})",
         DocValue(u"projects/p/databases/(default)/documents/a/b"_s)},
        {R"({"geoPointValue":{"latitude":1.5,"longitude":-0.25}})",
         DocValue(DocMap{{u"latitude"_s, DocValue(1.5)}, {u"longitude"_s, DocValue(-0.25)}})},
        {R"({"arrayValue":{"values":null}})", DocValue(DocList{})},
    };
    for (const Case &c : cases) {
        const DocValue v = firestorewire::decodeValue(Json::parse(c.wire));
        EXPECT_EQ(v.kind(), c.expected.kind()) << c.wire;
        EXPECT_EQ(v, c.expected) << c.wire;
    }
}

TEST(FirestoreValues, TimestampsReadAsUtcInstants)
{
    const DocValue v = firestorewire::decodeValue(Json::parse(R"({"timestampValue":"2024-07-01T23:30:00Z"})"));
    ASSERT_TRUE(v.isTimestamp());
    EXPECT_EQ(v.toTimestamp().toMSecsSinceEpoch(), utc(2024, 7, 1, 23, 30, 0, 0).toMSecsSinceEpoch());
    // Checked apart from the instant, since the same milliseconds could also be held as local
    // time.
    EXPECT_EQ(v.toTimestamp().timeSpec(), Qt::UTC);
}

TEST(FirestoreValues, NonFiniteDoublesTravelAsTexts)
{
    const double inf = std::numeric_limits<double>::infinity();
    // JSON has no number for infinity or NaN, so these go out as text inside doubleValue.
    EXPECT_EQ(firestorewire::encodeValue(DocValue(inf)), Json::parse(R"({"doubleValue":"Infinity"})"));
    EXPECT_EQ(firestorewire::encodeValue(DocValue(-inf)), Json::parse(R"({"doubleValue":"-Infinity"})"));
    EXPECT_EQ(firestorewire::encodeValue(DocValue(std::nan(""))), Json::parse(R"({"doubleValue":"NaN"})"));
    // NaN is unequal even to itself, so it cannot be compared with EXPECT_EQ.
    EXPECT_TRUE(std::isnan(firestorewire::decodeValue(Json::parse(R"({"doubleValue":"NaN"})")).toDouble()));
    EXPECT_EQ(firestorewire::decodeValue(Json::parse(R"({"doubleValue":"-Infinity"})")).toDouble(), -inf);
}

TEST(FirestoreValues, MalformedValuesAreRefused)
{
    // A value must have exactly one known type key, so none and two are both refused. Number text
    // must be an integer to its end: 12x and 1.5 fail.
    const char *cases[] = {
        R"({})",
        R"({"stringValue":"a","integerValue":"1"})",
        R"({"integerValue":"12x"})",
        R"({"integerValue":"1.5"})",
        R"({"booleanValue":"true"})",
        R"({"timestampValue":"yesterday"})",
        R"({"timestampValue":"2024-05-01T09:30:00"})", // no zone: not an instant
        R"({"bytesValue":"***"})",
        R"({"arrayValue":{"values":{}}})",
        R"({"arrayValue":{"values":[{"arrayValue":{}}]}})", // the store keeps no array directly in an array
        R"({"arrayValue":{"values":[{"integerValue":"1"},{"arrayValue":{"values":[{"integerValue":"2"}]}}]}})",
        R"({"weirdValue":1})",
        R"("plain")",
    };
    for (const char *c : cases)
        EXPECT_THROW(firestorewire::decodeValue(Json::parse(c)), DocumentStoreError) << c;
    // With a map between them an array may hold an array.
    const DocValue listInMapInList = firestorewire::decodeValue(Json::parse(
        R"({"arrayValue":{"values":[{"mapValue":{"fields":{"a":{"arrayValue":{"values":[{"integerValue":"2"}]}}}}}]}})"));
    EXPECT_EQ(listInMapInList.toList().size(), 1u);
}

/// A value of `levels` nested maps, written as text (the parser is not recursive; building it would be).
std::string nestedMaps(int levels)
{
    std::string text;
    // Each level opens three braces and the loop below closes three. One level gives
    // {"mapValue":{"fields":{"m":{"integerValue":"1"}}}}.
    for (int i = 0; i < levels; ++i)
        text += R"({"mapValue":{"fields":{"m":)";
    text += R"({"integerValue":"1"})";
    for (int i = 0; i < levels; ++i)
        text += "}}}";
    return text;
}

TEST(FirestoreValues, DeepAnswersAndIntegersBeyond64BitsAreRefusedNotCrashedOn)
{
    // The limit itself is still accepted and one level more is refused. The much larger depths
    // show that decoding stops at the limit instead of recursing until the stack runs out.
    EXPECT_NO_THROW(firestorewire::decodeValue(Json::parse(nestedMaps(firestorewire::kMaxValueDepth))));
    for (const int levels : {firestorewire::kMaxValueDepth + 1, 10000, 100000}) {
        SCOPED_TRACE(levels);
        EXPECT_THROW(firestorewire::decodeValue(Json::parse(nestedMaps(levels))), DocumentStoreError);
        // decodeFields is a second way into the decoder and has to keep the same limit.
        EXPECT_THROW(firestorewire::decodeFields(Json::parse(R"({"m":)" + nestedMaps(levels) + "}")),
                     DocumentStoreError);
    }
    // Maps below a list are held to the limit too.
    EXPECT_THROW(firestorewire::decodeValue(Json::parse(R"({"arrayValue":{"values":[)" + nestedMaps(40) + "]}}")),
                 DocumentStoreError);
    // 9223372036854775808 is 2^63, one more than a signed 64-bit integer holds. It must be refused
    // and not wrap to a negative number, as must 2^64 - 1, whether sent as number or text.
    for (const char *c : {R"({"integerValue":18446744073709551615})", R"({"integerValue":9223372036854775808})",
                          R"({"integerValue":"18446744073709551615"})", R"({"geoPointValue":{"latitude":"north"}})"})
        EXPECT_THROW(firestorewire::decodeValue(Json::parse(c)), DocumentStoreError) << c;
    EXPECT_EQ(firestorewire::decodeValue(Json::parse(R"({"integerValue":9223372036854775807})")).toInteger(),
              std::numeric_limits<qint64>::max());
}

TEST(FirestoreValues, TransformsAndNestedListsHaveNoValueForm)
{
    // These three are instructions for a write and not values, so encodeValue has nothing to give
    // for them.
    EXPECT_THROW(firestorewire::encodeValue(DocValue::serverTimestamp()), std::invalid_argument);
    EXPECT_THROW(firestorewire::encodeValue(DocValue::deleteField()), std::invalid_argument);
    EXPECT_THROW(firestorewire::encodeValue(DocValue::arrayRemove({DocValue(true)})), std::invalid_argument);
    EXPECT_THROW(firestorewire::encodeValue(DocValue(DocList{DocValue(DocList{})})), std::invalid_argument);
}

TEST(FirestoreValues, FieldsKeepTheirOrderBothWays)
{
    // z comes before a on purpose: a sorted map on either side would turn them round.
    const DocMap fields{{u"z"_s, DocValue(qint64(1))}, {u"a"_s, DocValue(u"x"_s)}};
    const Json wire = firestorewire::encodeFields(fields);
    EXPECT_EQ(wire.dump(), R"({"z":{"integerValue":"1"},"a":{"stringValue":"x"}})");
    EXPECT_EQ(firestorewire::decodeFields(wire).keys(), (QStringList{u"z"_s, u"a"_s}));
    // A null JSON, as for a document without fields, reads as an empty map and does not throw.
    EXPECT_TRUE(firestorewire::decodeFields(Json()).isEmpty());
}

TEST(FirestoreFieldPaths, QuotesSegmentsThatAreNotPlainNames)
{
    struct Case
    {
        QStringList segments;
        QString path;
    };
    // A plain name has letters, digits and underscores and does not start with a digit. Others go
    // in backticks, with a backslash before each inner backtick or backslash. The dot in c.d is
    // thus part of the name, while the one between segments separates.
    const Case cases[] = {
        {{u"name"_s}, u"name"_s},
        {{u"_x1"_s, u"b"_s}, u"_x1.b"_s},
        {{u"1st"_s}, u"`1st`"_s},
        {{u"2024-01"_s}, u"`2024-01`"_s},
        {{u"a b"_s, u"c.d"_s}, u"`a b`.`c.d`"_s},
        {{u"bak`tik"_s}, u"`bak\\`tik`"_s},
        {{u"back\\slash"_s}, u"`back\\\\slash`"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(firestorewire::fieldPath(c.segments), c.path);
    // The text is split at its dots first and each piece is then quoted by itself, so an empty
    // piece, as in a..b, is refused.
    EXPECT_EQ(firestorewire::dottedFieldPath(u"availability.2024-01"_s), u"availability.`2024-01`"_s);
    EXPECT_THROW(firestorewire::dottedFieldPath(u"a..b"_s), DocumentStoreError);
}

} // namespace TAVRIN_UNIT
} // namespace
