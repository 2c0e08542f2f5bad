// Ordering, equality and field paths of stored values, and the RFC 3339 texts of instants.
#include "server/cloud/document_values.h"
#include "server/core/rfc3339.h"
#include "server/core/rpc_status.h"
#include "server/core/token_signer.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>
#include <stdexcept>

namespace {
namespace TAVRIN_UNIT {

using Json = nlohmann::ordered_json;
namespace values = backend::values;

// Checks typed JSON values, each an object with one type-named member, against the ordering,
// canonical form, byte keys and input limits the server relies on. The tests share no state and
// mostly run tables of edge cases, with a trace naming the failing entry. compare() is the
// reference for ordering: sort keys, built from normalized values, must give the same sign. Text
// decoding, field paths, instants and minted ids are checked on their own, mainly at the boundary
// between accepted and refused input.
TEST(DocumentValues, CompareOrdersAcrossTypesAndNumbersByValue)
{
    // Strictly ascending, so a new entry must go in its sorted place. NaN comes before the
    // numbers, and integers and doubles mix by value. The second timestamp looks an hour later but
    // is 08:30:00.000001Z, one microsecond after the first. "B" precedes "a" because its byte is
    // smaller.
    const Json ordered[] = {
        values::nullValue(),
        {{"booleanValue", false}},
        {{"booleanValue", true}},
        {{"doubleValue", "NaN"}},
        {{"doubleValue", -1.5}},
        {{"integerValue", "1"}},
        {{"doubleValue", 1.5}},
        {{"integerValue", "9007199254740993"}},
        {{"timestampValue", "2024-05-01T08:30:00Z"}},
        {{"timestampValue", "2024-05-01T09:30:00.000001+01:00"}},
        {{"stringValue", "B"}},
        {{"stringValue", "a"}},
        {{"bytesValue", "AA=="}},
        {{"referenceValue", "projects/p/databases/(default)/documents/a/b"}},
        {{"arrayValue", {{"values", {{{"integerValue", "1"}}}}}}},
        {{"mapValue", Json::object()}},
    };
    for (size_t i = 0; i + 1 < std::size(ordered); ++i) {
        SCOPED_TRACE(ordered[i].dump() + " < " + ordered[i + 1].dump());
        EXPECT_LT(values::compare(ordered[i], ordered[i + 1]), 0);
        // The swapped call catches a comparison that answers "less" whichever way round it is
        // asked.
        EXPECT_GT(values::compare(ordered[i + 1], ordered[i]), 0);
    }
    EXPECT_TRUE(values::equal({{"integerValue", "3"}}, {{"doubleValue", 3.0}}));
    // Equality is of instants, not texts: 09:30 at +01:00 is 08:30Z.
    EXPECT_TRUE(
        values::equal({{"timestampValue", "2024-05-01T09:30:00+01:00"}}, {{"timestampValue", "2024-05-01T08:30:00Z"}}));
}

TEST(DocumentValues, NormalizeGivesCanonicalFormsAndRefusesMalformedValues)
{
    EXPECT_EQ(values::normalize({{"integerValue", 42}}), Json({{"integerValue", "42"}}));
    EXPECT_EQ(values::normalize({{"nullValue", nullptr}}), values::nullValue());
    // The offset is folded into UTC, 10:30 becoming 09:30, and digits past microseconds are cut:
    // rounding .123456789 would give .123457.
    EXPECT_EQ(values::normalize({{"timestampValue", "2024-05-01T10:30:00.123456789+01:00"}}),
              Json({{"timestampValue", "2024-05-01T09:30:00.123456Z"}}));
    // An empty list loses its "values" member, so both spellings of an empty array end up as one
    // form.
    EXPECT_EQ(values::normalize({{"arrayValue", {{"values", Json::array()}}}}), Json({{"arrayValue", Json::object()}}));
    // In turn: trailing junk in a number, a non-string text, two members instead of one type, an
    // unreadable instant, and an array directly inside an array.
    for (const Json &bad : {Json({{"integerValue", "4x"}}), Json({{"stringValue", 1}}), Json({{"a", 1}, {"b", 2}}),
                            Json({{"timestampValue", "yesterday"}}),
                            Json({{"arrayValue", {{"values", {{{"arrayValue", Json::object()}}}}}}})}) {
        SCOPED_TRACE(bad.dump());
        EXPECT_THROW(values::normalize(bad), backend::RpcError);
    }
}

// Wraps an integer in the given number of maps, from the inside out: nested(0) is the bare
// integer, nested(2) a map holding a map holding it.
Json nested(int levels)
{
    Json value = {{"integerValue", "1"}};
    for (int i = 0; i < levels; ++i)
        value = Json{{"mapValue", {{"fields", {{"m", std::move(value)}}}}}};
    return value;
}

TEST(DocumentValues, NormalizeBoundsNestingNumbersAndFieldNames)
{
    EXPECT_NO_THROW(values::normalizeFields({{"m", nested(values::kMaxValueDepth)}}));
    EXPECT_THROW(values::normalizeFields({{"m", nested(values::kMaxValueDepth + 1)}}), backend::RpcError);
    // Each turn adds a map and an array, so the maps alone already pass the limit. The map in
    // between matters: an array directly inside an array is refused at any depth and would prove
    // nothing about the bound.
    Json arrays = {{"integerValue", "1"}};
    for (int i = 0; i < values::kMaxValueDepth + 1; ++i)
        arrays =
            Json{{"mapValue", {{"fields", {{"a", {{"arrayValue", {{"values", Json::array({std::move(arrays)})}}}}}}}}}};
    EXPECT_THROW(values::normalize(arrays), backend::RpcError);

    // 9223372036854775808 is one more than the largest signed 64-bit integer. It must be refused
    // both as an unsigned JSON number and as text, not wrapped to a negative value.
    for (const Json &bad :
         {Json(std::uint64_t(9223372036854775808ull)), Json(std::numeric_limits<std::uint64_t>::max()),
          Json("18446744073709551615"), Json("9223372036854775808")}) {
        SCOPED_TRACE(bad.dump());
        EXPECT_THROW(values::normalize({{"integerValue", bad}}), backend::RpcError);
    }
    // The range is lopsided: the lowest value has no positive counterpart, so parsing the digits
    // first and negating afterwards would overflow here.
    EXPECT_EQ(values::normalize({{"integerValue", std::numeric_limits<qint64>::min()}}),
              Json({{"integerValue", "-9223372036854775808"}}));
    EXPECT_THROW(values::normalize({{"geoPointValue", {{"latitude", "north"}}}}), backend::RpcError);
    // A field name of 1500 characters is the longest accepted; one more is refused.
    EXPECT_NO_THROW(values::normalizeFields({{std::string(1500, 'f'), values::nullValue()}}));
    EXPECT_THROW(values::normalizeFields({{std::string(1501, 'f'), values::nullValue()}}), backend::RpcError);
}

TEST(DocumentValues, SortKeysOrderAndEqualAsCompareDoes)
{
    // Holds deliberate ties, such as -0.0, 0 and 0.0, or maps differing only in field order, whose
    // keys must be identical. Near misses must stay apart: 9007199254740993 would round to
    // 9007199254740992 as a double. The explicit length 2 keeps the NUL in "a\0", which must not
    // share a key with "a".
    const std::vector<Json> pool = {
        values::nullValue(),
        {{"booleanValue", false}},
        {{"booleanValue", true}},
        {{"doubleValue", "NaN"}},
        {{"doubleValue", "-Infinity"}},
        {{"integerValue", "-9223372036854775808"}},
        {{"doubleValue", -1.5}},
        {{"doubleValue", -0.0}},
        {{"integerValue", "0"}},
        {{"doubleValue", 0.0}},
        {{"integerValue", "1"}},
        {{"doubleValue", 1.0}},
        {{"doubleValue", 9007199254740992.0}},
        {{"integerValue", "9007199254740992"}},
        {{"integerValue", "9007199254740993"}},
        {{"integerValue", "9223372036854775807"}},
        {{"doubleValue", 9223372036854775808.0}},
        {{"doubleValue", "Infinity"}},
        {{"timestampValue", "1969-12-31T23:59:59.999999Z"}},
        {{"timestampValue", "2024-05-01T09:30:00Z"}},
        {{"timestampValue", "2024-05-01T09:30:00.5Z"}},
        {{"stringValue", ""}},
        {{"stringValue", std::string("a\0", 2)}},
        {{"stringValue", "a"}},
        {{"stringValue", "a\x01"}},
        {{"stringValue", "ab"}},
        {{"stringValue", "\xc3\xa9"}},
        {{"bytesValue", ""}},
        {{"bytesValue", "AA=="}},
        {{"bytesValue", "AAA="}},
        {{"bytesValue", "/w=="}},
        {{"referenceValue", "projects/p/databases/(default)/documents/a/b"}},
        {{"referenceValue", "projects/p/databases/(default)/documents/a/b/c/d"}},
        {{"referenceValue", "projects/p/databases/(default)/documents/a-b/c"}},
        {{"geoPointValue", {{"latitude", -1.0}, {"longitude", 5.0}}}},
        {{"geoPointValue", {{"latitude", 1.0}, {"longitude", 0.0}}}},
        {{"arrayValue", Json::object()}},
        {{"arrayValue", {{"values", {{{"integerValue", "1"}}}}}}},
        {{"arrayValue", {{"values", {{{"integerValue", "1"}}, {{"stringValue", "a"}}}}}}},
        {{"arrayValue", {{"values", {{{"doubleValue", 1.0}}, {{"stringValue", "a"}}}}}}},
        {{"mapValue", Json::object()}},
        {{"mapValue", {{"fields", {{"a", {{"integerValue", "2"}}}}}}}},
        {{"mapValue", {{"fields", {{"b", {{"integerValue", "1"}}}, {"a", {{"integerValue", "2"}}}}}}}},
        {{"mapValue", {{"fields", {{"a", {{"integerValue", "2"}}}, {"b", {{"doubleValue", 1.0}}}}}}}},
        {{"mapValue", {{"fields", {{"b", values::nullValue()}}}}}},
    };
    // Only the sign of a comparison has meaning, so magnitudes are dropped before the two results
    // are matched.
    const auto sign = [](int c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); };
    // Pairs run both ways and against themselves, so the pool's own order does not matter.
    for (const Json &a : pool) {
        for (const Json &b : pool) {
            SCOPED_TRACE(a.dump() + " vs " + b.dump());
            const QByteArray x = values::sortKey(values::normalize(a)), y = values::sortKey(values::normalize(b));
            // Stops at the first mismatch, since one wrong key could otherwise fail against dozens
            // of partners.
            ASSERT_EQ(sign(x.compare(y)), sign(values::compare(a, b)));
        }
    }
}

TEST(DocumentValues, Utf8TextKeepsEveryCharacterAndRefusesBrokenBytes)
{
    // The literal is split because "a" is a hex digit and would be read as part of the \xBF
    // escape. The leading byte order mark must survive as a character.
    EXPECT_EQ(values::decodeUtf8("\xEF\xBB\xBF"
                                 "a"),
              QString(QChar(0xFEFF)) + u'a');
    // A properly encoded replacement character is valid input, so finding one in the output cannot
    // serve as the sign of broken bytes.
    EXPECT_EQ(values::decodeUtf8("\xEF\xBF\xBD"), QString(QChar(0xFFFD)));
    // A byte UTF-8 never uses, a sequence cut short, an encoded surrogate and an overlong NUL.
    for (const char *bad : {"\xFF", "a\xC3", "\xED\xA0\x80", "\xC0\x80"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(values::decodeUtf8(bad));
    }
}

TEST(DocumentValues, FieldPathsSplitOnDotsOutsideBackticks)
{
    EXPECT_EQ(values::parseFieldPath(QStringLiteral("a.b")), (QStringList{u"a"_qs, u"b"_qs}));
    EXPECT_EQ(values::parseFieldPath(QStringLiteral("a.`x.y`")), (QStringList{u"a"_qs, u"x.y"_qs}));
    // The path holds a backslash before the inner backtick, which makes it part of the name
    // instead of the closing quote.
    EXPECT_EQ(values::parseFieldPath(QStringLiteral("`bak\\`tik`")), (QStringList{u"bak`tik"_qs}));
    for (const char *bad : {"", "a..b", ".a", "a.", "`open"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(values::parseFieldPath(QString::fromLatin1(bad)), backend::RpcError);
    }
}

TEST(Rfc3339, FormatsAndParsesInstants)
{
    struct Case
    {
        qint64 micros;
        const char *text;
    };
    // The fraction takes no digits, three or six, whichever is the shortest that loses nothing.
    // For -1 the second must round down to 23:59:59 with 999999 left over; truncating toward zero
    // would leave a negative fraction.
    const Case cases[] = {
        {0, "1970-01-01T00:00:00Z"},
        {1714555800123000, "2024-05-01T09:30:00.123Z"},
        {1714555800000001, "2024-05-01T09:30:00.000001Z"},
        {-1, "1969-12-31T23:59:59.999999Z"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(backend::formatRfc3339(c.micros), QString::fromLatin1(c.text));
        EXPECT_EQ(backend::parseRfc3339(QString::fromLatin1(c.text)), c.micros);
    }
    EXPECT_FALSE(backend::parseRfc3339(QStringLiteral("2024-02-30T00:00:00Z")));
    EXPECT_FALSE(backend::parseRfc3339(QStringLiteral("2024-05-01 09:30:00")));
}

TEST(Rfc3339, RefusesInstantsBeyondFourDigitYears)
{
    EXPECT_EQ(backend::formatRfc3339(-62135596800000000), QStringLiteral("0001-01-01T00:00:00Z"));
    EXPECT_EQ(backend::formatRfc3339(253402300799999999), QStringLiteral("9999-12-31T23:59:59.999999Z"));
    // The last two lie one microsecond outside the range whose ends were formatted above.
    for (const qint64 micros : {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
                                qint64(-62135596800000001), qint64(253402300800000000)}) {
        SCOPED_TRACE(micros);
        EXPECT_FALSE(backend::rfc3339InRange(micros));
        EXPECT_THROW(backend::formatRfc3339(micros), std::out_of_range);
    }
    // An offset that moves a reading out of the four-digit years.
    EXPECT_FALSE(backend::parseRfc3339(QStringLiteral("0001-01-01T00:30:00+01:00")));
    // 23:30 at -01:00 is 00:30Z on the first day of year 10000.
    EXPECT_FALSE(backend::parseRfc3339(QStringLiteral("9999-12-31T23:30:00-01:00")));
    // The local reading is an hour into year 1, yet the instant is exactly the lowest one allowed.
    EXPECT_EQ(backend::parseRfc3339(QStringLiteral("0001-01-01T01:00:00+01:00")), -62135596800000000);
}

TEST(MintedIds, NeverHoldUnderscoresOrOnlyDigits)
{
    for (int i = 0; i < 2000; ++i) {
        // Even turns ask for a single character, the tightest case, where that character must
        // itself be a letter.
        const QString id = backend::mintId(i % 2 ? 20 : 1);
        ASSERT_FALSE(id.contains(QLatin1Char('_')));
        ASSERT_TRUE(id.front().isLetter()) << id.toStdString();
    }
}

} // namespace TAVRIN_UNIT
} // namespace
