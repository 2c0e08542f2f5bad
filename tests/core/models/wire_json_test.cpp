/*
 * Checks the shared JSON reading layer: JsonReader's typed access by key, the parsers for dates
 * and decimal text, and the conversion between JSON and the ordered DocMap. The tests pin down
 * where reading is strict, with wrong types, out-of-range integers, negative counts, deep nesting
 * and loose date text all refused instead of being bent into a value. Failures are exceptions that
 * carry the key, while the text parsers return an empty optional. One test runs whole records
 * through fromJson to show that they apply the count rule too.
 */
#include "app/models/care_notes/handover_note_summary.h"
#include "app/models/doc_value.h"
#include "app/models/json_object_map.h"
#include "app/models/record_error.h"
#include "app/models/staff_client_results.h"
#include "app/models/wire_json.h"
#include "app/models/worker_checks/asc_wds_export_records.h"
#include "tests/support/qt_printers.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using wire::Json;
using wire::JsonReader;

// Holds one value of each kind the reader tells apart. "i" and "f" are both three, as an integer
// and as a real, and "bad" is a list whose only entry is not text.
Json sample()
{
    return Json::parse(R"({"s":"x","i":3,"f":3.0,"r":950.7,"b":true,"n":null,"d":"2024-03-01",
                         "dt":"2024-03-01T10:00:00.123Z","local":"2024-03-01T10:00:00","arr":["a","b"],
                         "bad":[1],"obj":{}})");
}

TEST(JsonReader, ReadsEachKindAndTellsIntegersFromReals)
{
    const Json j = sample();
    const JsonReader r(j, "Sample");
    EXPECT_EQ(r.requireString("s"), QStringLiteral("x"));
    EXPECT_EQ(r.requireInt("i"), 3);
    // 3.0 is a JSON real, and requireInt does not convert it even though nothing would be lost.
    EXPECT_THROW(r.requireInt("f"), RecordTypeError);
    // requireWhole accepts reals and cuts off the fraction: 950.7 gives 950, where rounding would
    // give 951.
    EXPECT_EQ(r.requireWhole("r"), 950);
    EXPECT_DOUBLE_EQ(r.requireNumber("i"), 3.0);
    EXPECT_TRUE(r.requireBool("b"));
    EXPECT_EQ(r.optString("n"), std::nullopt);
    EXPECT_EQ(r.string("missing", QStringLiteral("def")), QStringLiteral("def"));
    EXPECT_EQ(r.requireDate("d"), QDate(2024, 3, 1));
    EXPECT_EQ(r.requireDateTime("dt"), QDateTime(QDate(2024, 3, 1), QTime(10, 0, 0, 123), Qt::UTC));
    EXPECT_EQ(r.requireDateTime("local"), QDateTime(QDate(2024, 3, 1), QTime(10, 0), Qt::LocalTime));
    EXPECT_EQ(r.stringList("arr"), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_TRUE(r.stringList("missing").isEmpty());
    // An empty object still counts as present, so the pointer must not be null.
    EXPECT_NE(r.optObject("obj"), nullptr);
}

TEST(JsonReader, ErrorsNameTheKey)
{
    const Json j = sample();
    const JsonReader r(j, "Sample");
    struct Case
    {
        const char *key;
        std::function<void()> read;
        // True when the value is text, as it should be, but cannot be parsed as a date; false when
        // the key is missing, null or of the wrong type.
        bool format;
    };
    const std::vector<Case> cases = {
        {"missing", [&] { r.requireString("missing"); }, false},
        {"n", [&] { r.requireString("n"); }, false},
        {"i", [&] { r.requireString("i"); }, false},
        {"s", [&] { r.requireNumber("s"); }, false},
        {"bad", [&] { r.stringList("bad"); }, false},
        {"s", [&] { r.requireDate("s"); }, true},
        {"s", [&] { r.requireDateTime("s"); }, true},
    };
    for (const Case &c : cases) {
        // Handlers are tried in order, so the format error is caught ahead of the type error and
        // each case shows which of the two was thrown.
        try {
            c.read();
            ADD_FAILURE() << "no failure for " << c.key;
        } catch (const RecordFormatError &e) {
            EXPECT_TRUE(c.format) << c.key;
            EXPECT_EQ(e.key(), QString::fromUtf8(c.key));
        } catch (const RecordTypeError &e) {
            EXPECT_FALSE(c.format) << c.key;
            EXPECT_EQ(e.key(), QString::fromUtf8(c.key));
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.key))) << e.what();
        }
    }
    // The constructor itself refuses a root that is not an object, before any key is asked for.
    EXPECT_THROW(JsonReader{Json::array()}, RecordTypeError);
}

TEST(JsonReader, IntegersBeyondTheSignedRangeAreRefusedNotWrapped)
{
    // "max" is the largest qint64, "over" is one more and "u" is the largest unsigned 64-bit
    // number. The library parses the last two as unsigned, and a plain cast to qint64 would turn
    // them into -9223372036854775808 and -1.
    const Json j = Json::parse(R"({"max":9223372036854775807,"over":9223372036854775808,"u":18446744073709551615})");
    const JsonReader r(j, "Sample");
    EXPECT_EQ(r.requireInt("max"), std::numeric_limits<qint64>::max());
    EXPECT_EQ(r.requireWhole("max"), std::numeric_limits<qint64>::max());
    for (const char *key : {"over", "u"}) {
        SCOPED_TRACE(key);
        EXPECT_THROW(r.requireInt(key), RecordTypeError);
        EXPECT_THROW(r.requireWhole(key), RecordTypeError);
        EXPECT_THROW(jsonToDoc(j[key]), RecordTypeError);
    }
    EXPECT_EQ(jsonToDoc(j["max"]).toInteger(), std::numeric_limits<qint64>::max());
}

TEST(JsonReader, CountsRefuseNumbersBelowZero)
{
    // -0.5 is the telling case: cutting the fraction first would leave 0, an acceptable count, so
    // the sign has to be judged on the number as sent. 5.9 is cut to 5.
    const Json j =
        Json::parse(R"({"zero":0,"five":5,"fiveReal":5.0,"real":5.9,"minus":-1,"minusReal":-0.5,"text":"3","n":null})");
    const JsonReader r(j, "Sample");
    const struct
    {
        const char *key;
        std::optional<qint64> count; ///< none: refused
    } cases[] = {
        {"zero", 0},
        {"five", 5},
        {"fiveReal", 5},
        {"real", 5},
        {"minus", std::nullopt},
        {"minusReal", std::nullopt},
        {"text", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        if (c.count) {
            EXPECT_EQ(r.requireCount(c.key), *c.count);
            // The default of 9 matches none of the expected counts, so a reader that wrongly fell
            // back to it would be noticed.
            EXPECT_EQ(r.count(c.key, 9), *c.count);
        } else {
            EXPECT_THROW(r.requireCount(c.key), RecordTypeError);
            EXPECT_THROW(r.count(c.key, 9), RecordTypeError);
        }
    }
    // The default covers null, but not a value that is present and refused, as the cases above
    // show.
    EXPECT_EQ(r.count("n", 9), 9);
    // requireIntCount is the stricter form: it refuses 5.0, which requireCount reads as 5.
    EXPECT_EQ(r.requireIntCount("five"), 5);
    for (const char *key : {"fiveReal", "minus", "text"})
        EXPECT_THROW(r.requireIntCount(key), RecordTypeError) << key;
    EXPECT_EQ(r.optCount("absent"), std::nullopt);
    try {
        r.requireCount("minus");
    } catch (const RecordTypeError &e) {
        EXPECT_EQ(e.key(), u"minus"_s);
        // The text is put together from the record name given to the reader, the key, what was
        // expected and the kind of value found.
        EXPECT_STREQ(e.what(), "Sample.minus: expected a count (a number not below 0), found an integer");
    }
}

TEST(JsonReader, AnswersWithANegativeCountAreRefusedByTheirRecords)
{
    const struct
    {
        const char *record;
        std::function<void(const Json &)> read;
        const char *answer; ///< holds one count of -1
    } cases[] = {
        {"bulk delete", [](const Json &j) { BulkDeleteResult::fromJson(j, BulkDeleteResult::Kind::Staff); },
         R"({"results":[],"deleted_count":-1})"},
        {"bulk connect instructions", [](const Json &j) { BulkConnectInstructionsResult::fromJson(j); },
         R"({"results":[],"sent_count":2,"failed_count":-1})"},
        {"handover summary", [](const Json &j) { HandoverNoteSummary::fromJson(j); },
         R"({"note_count":-1,"total_matching":0,"truncated":false,"scope_description":"x",
             "generated_at":"2025-03-07T18:00:00Z"})"},
        {"workforce data set", [](const Json &j) { AscWdsCompleteness::fromJson(j); },
         R"({"as_at":"2025-03-07","worker_count":-1,"complete_count":0})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.record);
        // Not const, because the loop below overwrites the negative count in place through
        // items().
        Json answer = Json::parse(c.answer);
        EXPECT_THROW(c.read(answer), RecordTypeError);
        // The same answer with the count at 0 is read.
        for (auto &[key, value] : answer.items())
            if (value.is_number() && value.get<double>() < 0)
                value = 0;
        // Passing now shows that the -1 alone caused the refusal above, and not some other key of
        // the answer.
        EXPECT_NO_THROW(c.read(answer));
    }
}

/// `levels` nested arrays or objects as text (parsing is not recursive; building the tree would be).
std::string nestedJson(int levels, bool objects)
{
    std::string text;
    // Two levels give [[1]] or {"a":{"a":1}}. All levels are of one kind, so the closing marks can
    // simply be repeated.
    for (int i = 0; i < levels; ++i)
        text += objects ? R"({"a":)" : "[";
    text += "1";
    for (int i = 0; i < levels; ++i)
        text += objects ? "}" : "]";
    return text;
}

TEST(JsonReader, DeepJsonIsRefusedByTheTreeReaders)
{
    for (const bool objects : {true, false}) {
        SCOPED_TRACE(objects ? "objects" : "arrays");
        // The wrapping object is a level of its own: kMaxJsonNesting - 1 levels inside it reach
        // the limit exactly and are still read.
        const Json fits = Json::parse(R"({"a":)" + nestedJson(wire::kMaxJsonNesting - 1, objects) + "}");
        EXPECT_NO_THROW(wire::toQJsonObject(fits));
        EXPECT_NO_THROW(jsonToDocMap(fits));
        // kMaxJsonNesting levels plus the wrapper are one too many. With 100000, a reader that
        // recursed without checking depth could run out of stack instead of throwing.
        for (const int levels : {wire::kMaxJsonNesting, 100000}) {
            const Json deep = Json::parse(R"({"a":)" + nestedJson(levels, objects) + "}");
            EXPECT_THROW(wire::toQJsonObject(deep), RecordTypeError);
            EXPECT_THROW(jsonToDocMap(deep), RecordTypeError);
            EXPECT_THROW(jsonToDoc(deep), RecordTypeError);
        }
    }
}

TEST(JsonReader, DatesRefuseLooseTexts)
{
    // The samples cover a one-digit month, a day that does not exist, a leading space, a trailing
    // letter, a sign in place of a digit, and empty text.
    for (const char *text : {"2024-3-01", "2024-02-30", " 2024-03-01", "2024-03-01x", "+024-03-01", ""})
        EXPECT_FALSE(wire::parseIsoDate(QString::fromUtf8(text))) << text;
    // A time after the day is allowed and ignored, unlike the stray "x" above.
    EXPECT_EQ(wire::parseIsoDate(QStringLiteral("2024-03-01T10:00:00Z")), QDate(2024, 3, 1));
    // 10:00 at +01:00 is 09:00 UTC, and the six fraction digits are cut to the three that
    // QDateTime can hold.
    EXPECT_EQ(wire::parseIsoDateTime(QStringLiteral("2024-03-01T10:00:00.123456+01:00"))->toUTC(),
              QDateTime(QDate(2024, 3, 1), QTime(9, 0, 0, 123), Qt::UTC));
    // The milliseconds are written even when they are zero.
    EXPECT_EQ(wire::formatInstant(QDateTime(QDate(2024, 3, 1), QTime(9, 0), Qt::UTC)),
              QStringLiteral("2024-03-01T09:00:00.000Z"));
}

TEST(JsonReader, DateTimesAreReadAsRfc3339Only)
{
    struct Case
    {
        const char *text;
        std::optional<QDateTime> utc; ///< none: refused
    };
    const QDateTime nine(QDate(2025, 3, 3), QTime(9, 0), Qt::UTC);
    // A lower-case t or z and a space between date and time are accepted. Offsets are subtracted,
    // so 04:30 at -04:30 is 09:00 UTC. Refused are wrong separators, surrounding spaces, hour 24,
    // minute 60, missing seconds, an offset without its colon or with hour 24, a dot with no
    // digits after it, and 29 February in 2025, which is not a leap year.
    const std::vector<Case> cases = {
        {"2025-03-03T09:00:00Z", nine},
        {"2025-03-03t09:00:00z", nine},
        {"2025-03-03 09:00:00Z", nine},
        {"2025-03-03T10:00:00+01:00", nine},
        {"2025-03-03T04:30:00-04:30", nine},
        {"2025-03-03T09:00:00.123456789Z", nine.addMSecs(123)},
        {"2025/03-03T09:00:00Z", std::nullopt},
        {"2025-03&03T09:00:00Z", std::nullopt},
        {" 2025-03-03T09:00:00Z", std::nullopt},
        {"2025-03-03T09:00:00Z ", std::nullopt},
        {"2025-03-03T24:00:00Z", std::nullopt},
        {"2025-03-03T09:60:00Z", std::nullopt},
        {"2025-03-03T09:00Z", std::nullopt},
        {"2025-03-03T09:00:00+0100", std::nullopt},
        {"2025-03-03T09:00:00+24:00", std::nullopt},
        {"2025-03-03T09:00:00.Z", std::nullopt},
        {"2025-02-29T09:00:00Z", std::nullopt},
        {"+2025-03-03T09:00:00Z", std::nullopt},
    };
    for (const Case &c : cases) {
        const auto read = wire::parseIsoDateTime(QString::fromUtf8(c.text));
        // Stops the test on a mismatch, since the comparison below dereferences the expected
        // value.
        ASSERT_EQ(read.has_value(), c.utc.has_value()) << c.text;
        if (read) {
            EXPECT_EQ(read->toUTC(), *c.utc) << c.text;
        }
    }
    // Without a zone the reading is local time; a bare date is local midnight.
    EXPECT_EQ(wire::parseIsoDateTime(QStringLiteral("2025-03-03T09:00:00"))->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(*wire::parseIsoDateTime(QStringLiteral("2025-03-03")),
              QDateTime(QDate(2025, 3, 3), QTime(0, 0), Qt::LocalTime));
}

TEST(JsonReader, DecimalTextsArePlainDigits)
{
    struct Case
    {
        const char *text;
        // Whether a leading minus is allowed, not whether the number is negative.
        bool negative;
        std::optional<qint64> value;
    };
    // Each number has one accepted spelling, so "02", "+2" and "-0" are refused.
    // 9223372036854775808 is one too large, yet with a minus it is the smallest qint64 and must
    // not overflow on the way. The last case rules out digit tests that accept any Unicode digit.
    const std::vector<Case> cases = {
        {"0", false, 0},
        {"42", false, 42},
        {"9223372036854775807", false, std::numeric_limits<qint64>::max()},
        {"-7", true, -7},
        {"-9223372036854775808", true, std::numeric_limits<qint64>::min()},
        {"-7", false, std::nullopt},
        {"+2", false, std::nullopt},
        {" 2", false, std::nullopt},
        {"2 ", false, std::nullopt},
        {"02", false, std::nullopt},
        {"-0", true, std::nullopt},
        {"", false, std::nullopt},
        {"9223372036854775808", false, std::nullopt},
        {"1e3", false, std::nullopt},
        {"\u0662", false, std::nullopt}, // an Arabic-Indic two
    };
    for (const Case &c : cases)
        EXPECT_EQ(wire::parseDecimal(QString::fromUtf8(c.text), c.negative), c.value) << c.text;
}

TEST(DocValue, KindsAndOrderedMap)
{
    DocMap m{{QStringLiteral("b"), DocValue(1)}, {QStringLiteral("a"), DocValue(1.0)}};
    // Setting a key that already exists replaces its value in place, so "b" stays first in the
    // order checked below.
    m.set(QStringLiteral("b"), DocValue(QStringLiteral("x")));
    EXPECT_EQ(m.keys(), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    // An integer and a real of equal value are different documents, which keeps the two kinds
    // apart when documents are compared.
    EXPECT_NE(DocValue(1), DocValue(1.0));
    const DocReader r(m, "Doc");
    EXPECT_EQ(r.string(QStringLiteral("b")), QStringLiteral("x"));
    EXPECT_DOUBLE_EQ(r.number(QStringLiteral("a"), 0), 1.0);
    // The same split as in JsonReader: number takes either kind, integer refuses a real. A default
    // is for a missing key and does not hide a wrong type.
    EXPECT_THROW(r.integer(QStringLiteral("a"), 0), RecordTypeError);
    EXPECT_THROW(r.number(QStringLiteral("b"), 0), RecordTypeError);
    EXPECT_EQ(r.number(QStringLiteral("zz"), 4), 4);

    const Json j = docToJson(m);
    // Key order is kept, and the real is written as 1.0. Written as 1 it would come back as an
    // integer, and the round trip below would no longer equal m.
    EXPECT_EQ(j.dump(), R"({"b":"x","a":1.0})");
    EXPECT_EQ(jsonToDocMap(j), m);
}

} // namespace TAVRIN_UNIT
} // namespace
