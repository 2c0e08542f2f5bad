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

using Json = nlohmann::ordered_json;
namespace values = backend::values;

TEST(DocumentValues, CompareOrdersAcrossTypesAndNumbersByValue)
{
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
        EXPECT_GT(values::compare(ordered[i + 1], ordered[i]), 0);
    }
    EXPECT_TRUE(values::equal({{"integerValue", "3"}}, {{"doubleValue", 3.0}}));
    EXPECT_TRUE(values::equal({{"timestampValue", "2024-05-01T09:30:00+01:00"}}, {{"timestampValue", "2024-05-01T08:30:00Z"}}));
}

TEST(DocumentValues, NormalizeGivesCanonicalFormsAndRefusesMalformedValues)
{
    EXPECT_EQ(values::normalize({{"integerValue", 42}}), Json({{"integerValue", "42"}}));
    EXPECT_EQ(values::normalize({{"nullValue", nullptr}}), values::nullValue());
    EXPECT_EQ(values::normalize({{"timestampValue", "2024-05-01T10:30:00.123456789+01:00"}}),
              Json({{"timestampValue", "2024-05-01T09:30:00.123456Z"}}));
    EXPECT_EQ(values::normalize({{"arrayValue", {{"values", Json::array()}}}}), Json({{"arrayValue", Json::object()}}));
    for (const Json &bad : {Json({{"integerValue", "4x"}}), Json({{"stringValue", 1}}), Json({{"a", 1}, {"b", 2}}),
                            Json({{"timestampValue", "yesterday"}}),
                            Json({{"arrayValue", {{"values", {{{"arrayValue", Json::object()}}}}}}})}) {
        SCOPED_TRACE(bad.dump());
        EXPECT_THROW(values::normalize(bad), backend::RpcError);
    }
}

TEST(DocumentValues, FieldPathsSplitOnDotsOutsideBackticks)
{
    EXPECT_EQ(values::parseFieldPath(QStringLiteral("a.b")), (QStringList{u"a"_qs, u"b"_qs}));
    EXPECT_EQ(values::parseFieldPath(QStringLiteral("a.`x.y`")), (QStringList{u"a"_qs, u"x.y"_qs}));
    EXPECT_EQ(values::parseFieldPath(QStringLiteral("`bak\\`tik`")), (QStringList{u"bak`tik"_qs}));
    for (const char *bad : {"", "a..b", ".a", "a.", "`open"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(values::parseFieldPath(QString::fromLatin1(bad)), backend::RpcError);
    }
}

TEST(Rfc3339, FormatsAndParsesInstants)
{
    struct Case { qint64 micros; const char *text; };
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
    for (const qint64 micros : {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
                                qint64(-62135596800000001), qint64(253402300800000000)}) {
        SCOPED_TRACE(micros);
        EXPECT_FALSE(backend::rfc3339InRange(micros));
        EXPECT_THROW(backend::formatRfc3339(micros), std::out_of_range);
    }
    // An offset that moves a reading out of the four-digit years.
    EXPECT_FALSE(backend::parseRfc3339(QStringLiteral("0001-01-01T00:30:00+01:00")));
    EXPECT_FALSE(backend::parseRfc3339(QStringLiteral("9999-12-31T23:30:00-01:00")));
    EXPECT_EQ(backend::parseRfc3339(QStringLiteral("0001-01-01T01:00:00+01:00")), -62135596800000000);
}

TEST(MintedIds, NeverHoldUnderscoresOrOnlyDigits)
{
    for (int i = 0; i < 2000; ++i) {
        const QString id = backend::mintId(i % 2 ? 20 : 1);
        ASSERT_FALSE(id.contains(QLatin1Char('_')));
        ASSERT_TRUE(id.front().isLetter()) << id.toStdString();
    }
}

} // namespace
