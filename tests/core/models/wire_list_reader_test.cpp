// Lists read row by row give the same rows as the whole text parsed at once, and refuse what is malformed,
// too deep, too big or not a list, each with its own fault.
#include "app/models/attendance/checkin_records.h"
#include "app/models/record_error.h"
#include "app/models/wire_json.h"
#include "app/models/wire_list_reader.h"
#include "tests/support/qt_printers.h"

#include <nlohmann/json.hpp>

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

using Json = nlohmann::ordered_json;

// Copies each row as the reader hands it over and returns them in text order. Nothing is caught
// here, so a refused text reaches the caller as an exception, and rows gathered up to then are
// lost.
std::vector<Json> rowsOf(const QByteArray &text, const wire::ListLimits &limits = {})
{
    std::vector<Json> rows;
    wire::readListRows(
        text, [&rows](const Json &row) { rows.push_back(row); }, limits);
    return rows;
}

// The yardstick for rowsOf: parses the whole text into one tree and copies out its elements. It
// throws on malformed text and is meant for lists only, since a lone scalar at the top would also
// iterate as one element.
std::vector<Json> elementsOf(const QByteArray &text)
{
    std::vector<Json> rows;
    for (const Json &element : Json::parse(text.constBegin(), text.constEnd()))
        rows.push_back(element);
    return rows;
}

// Gives a list nested to the asked depth with the outermost list counted as level one: nested(3)
// is "[[[]]]", and nested(0) is an empty text.
QByteArray nested(int depth)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

// Runs one text through both readers and compares them row by row. The literals are joined, so the
// byte order mark stands before the list and both readers must pass over it.
TEST(ListRows, EveryRowIsTheElementTheWholeTreeHolds)
{
    // Rows of every shape: nested objects and lists, a repeated key (the last one counts), escapes, a
    // character beyond the basic plane, numbers at the edges of their kinds, scalars and empty rows.
    const QByteArray text = "\xEF\xBB\xBF"
                            R"( [ {"id":"a","n":{"deep":[1,[2,{"x":null}]],"e":{}},"id":"b","k":[]},
        {"t":"caf\u00e9 \ud83d\ude00 \"q\" \\ \n","u":18446744073709551615,"i":-9223372036854775808,
         "f":1.5e300,"z":-0.0,"w":3.0,"b":false},
        "a text", 42, null, true, [], {}, [[["x"]]],
        {"same":1,"other":2,"same":3} ] )";
    const std::vector<Json> rows = rowsOf(text);
    const std::vector<Json> whole = elementsOf(text);
    // Must stop the test on a mismatch, because the loop indexes both lists by the size of one.
    ASSERT_EQ(rows.size(), whole.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        // Equality treats the integer 3 and the float 3.0 as the same number, so it can't tell the
        // kinds apart. The printed text below can: one gives 3, the other 3.0.
        EXPECT_EQ(rows[i], whole[i]) << i;
        EXPECT_EQ(rows[i].dump(), whole[i].dump()) << i; // key order and number kinds too
    }
    EXPECT_EQ(rows[0]["id"], "b");
    // The largest unsigned 64-bit value has to stay an integer; held as a double it would round up
    // to 18446744073709551616.
    EXPECT_TRUE(rows[1]["u"].is_number_unsigned());
    EXPECT_TRUE(rows[1]["w"].is_number_float());
    // An empty list is a valid answer with no rows, not a fault, with or without white space
    // inside and after the brackets.
    EXPECT_TRUE(rowsOf("[]").empty());
    EXPECT_TRUE(rowsOf(" [ ] \n").empty());
}

// Carries the comparison one step further, to finished records. The first row mixes a UTC time, an
// offset with milliseconds and a time without a zone; the second leaves most optional keys out.
TEST(ListRows, CheckinRecordsReadTheSameEitherWay)
{
    const QByteArray text =
        R"([{"id":"c1","shift_id":"sh1","staff_id":"s1","staff_name":"Ann Lee","site_id":"k1","site_name":"Rose House",
        "shift_starts_at":"2026-01-02T08:00:00Z","shift_ends_at":"2026-01-02T16:00:00.250+01:00",
        "checked_in_at":"2026-01-02T08:12:00Z","check_in_latitude":53.48,"check_in_longitude":-2.24,
        "check_in_within_geofence":false,"check_in_distance_meters":148.5,"check_in_geofence_source":"client",
        "check_in_minutes_late":12,"checked_out_at":"2026-01-02 16:05:00","check_out_geofence_source":"moon",
        "worked_hours":8},
       {"id":"c2","shift_id":"sh2","staff_id":"s2","staff_name":null,"site_id":"k2",
        "shift_starts_at":"2026-01-03T20:00:00Z","shift_ends_at":"2026-01-04T08:00:00Z","checked_in_at":null}])";
    QList<ShiftCheckinRecord> streamed, whole;
    wire::readListRows(text, [&streamed](const Json &row) { streamed.append(ShiftCheckinRecord::fromJson(row)); });
    for (const Json &row : elementsOf(text))
        whole.append(ShiftCheckinRecord::fromJson(row));
    ASSERT_EQ(streamed.size(), 2);
    EXPECT_EQ(streamed, whole);
    // The source "moon" is no known value, and it reads as unknown instead of failing the row.
    EXPECT_EQ(streamed[0].checkOutGeofenceSource, GeofenceSource::unknown);
    EXPECT_EQ(streamed[1].checkedInAt, std::nullopt);
}

// Each text must throw ListReadError with the one fault listed. Some cases could fit two faults
// and so fix which one wins: a cut-short object is Malformed rather than NotAList, and an object
// that nests too far is TooDeep rather than NotAList.
TEST(ListRows, BadTextsAreRefusedWithTheirFault)
{
    using wire::ListFault;
    struct Case
    {
        const char *what;
        QByteArray text;
        ListFault fault;
        // Compared for NotAList alone; the other cases leave it empty.
        std::string foundType = {};
    };
    // Small bounds let short texts cross them. Each is the largest value still accepted, as the
    // reads after the loop show.
    wire::ListLimits limits;
    limits.maxDepth = 8;
    limits.maxBytes = 4096;
    limits.maxRows = 3;
    // Objects count towards the depth as lists do. "[{"a":" around nested(7) makes 1 + 1 + 7 = 9
    // levels, one over the bound of 8, and an object around nested(8) makes 9 as well. The long
    // text has 4096 letters plus 4 bytes of brackets and quotes, so 4100 against 4096.
    const std::vector<Case> cases = {
        {"cut short", R"([{"id":"a"},{"id":)", ListFault::Malformed},
        {"text after the list", R"([1] [2])", ListFault::Malformed},
        {"a missing comma", R"([{"a":1} {"a":2}])", ListFault::Malformed},
        {"ill-formed UTF-8 in a text", "[\"caf\xC3\"]", ListFault::Malformed},
        {"an overlong UTF-8 form", "[\"\xC0\xAF\"]", ListFault::Malformed},
        {"a lone surrogate escape", R"(["\ud800"])", ListFault::Malformed},
        {"a byte beyond ASCII outside a text", "[1,\xC3\xA9]", ListFault::Malformed},
        {"an object cut short is malformed, not an object", R"({"a":)", ListFault::Malformed},
        {"nested deeper than the bound", nested(9), ListFault::TooDeep},
        {"deep inside a row", "[{\"a\":" + nested(7) + "}]", ListFault::TooDeep},
        {"deep under an object at the top", "{\"a\":" + nested(8) + "}", ListFault::TooDeep},
        {"more rows than the bound", "[1,2,3,4]", ListFault::TooBig},
        {"more bytes than the bound", "[\"" + QByteArray(4096, 'x') + "\"]", ListFault::TooBig},
        {"an object", R"({"rows":[]})", ListFault::NotAList, "object"},
        {"a text", R"("[]")", ListFault::NotAList, "string"},
        {"a number", "7", ListFault::NotAList, "number"},
        {"null", "null", ListFault::NotAList, "null"},
        {"an empty answer", "", ListFault::NotAList, "null"},
    };
    for (const Case &c : cases) {
        int seen = 0;
        try {
            wire::readListRows(
                c.text, [&seen](const Json &) { ++seen; }, limits);
            // Reached only when the read did not throw. An exception of another type is not caught
            // below and fails the test on its own.
            ADD_FAILURE() << c.what << ": read";
        } catch (const wire::ListReadError &e) {
            EXPECT_EQ(e.fault(), c.fault) << c.what << ": " << e.what();
            if (c.fault == ListFault::NotAList) {
                EXPECT_EQ(e.foundType(), c.foundType) << c.what;
            }
        }
    }
    // At the bounds themselves the text is read.
    EXPECT_EQ(rowsOf(nested(8), limits).size(), 1u);
    EXPECT_EQ(rowsOf("[1,2,3]", limits).size(), 3u);
    // 4092 letters and the 4 bytes of brackets and quotes make exactly 4096.
    EXPECT_EQ(rowsOf("[\"" + QByteArray(4092, 'x') + "\"]", limits).size(), 1u);
}

// An exception thrown by the row callback must come out with its own type, not wrapped in a
// ListReadError.
TEST(ListRows, ARowsOwnFailureEndsTheReadAsItIs)
{
    const QByteArray text = R"([{"id":"a"},{"id":7},{"id":"c"}])";
    QStringList read;
    EXPECT_THROW(wire::readListRows(text,
                                    [&read](const Json &row) {
                                        // The type is tested first because get<std::string>() on a
                                        // number would throw the JSON library's own exception
                                        // instead of RecordTypeError. Reading a key from a const
                                        // row needs the key to be there, and each row here has an
                                        // id.
                                        if (!row["id"].is_string())
                                            throw RecordTypeError(u"id"_s, u"id: expected a text"_s);
                                        read << QString::fromStdString(row["id"].get<std::string>());
                                    }),
                 RecordTypeError);
    // The first row was taken before the second one failed; the third must never arrive.
    EXPECT_EQ(read, QStringList{u"a"_s});
}

// The date-time reading as a regular expression once did it (its "$" also took one final line break, which
// is refused now), to hold the hand-written reader to it.
std::optional<QDateTime> listRowsRegexDateTime(const QString &text)
{
    // Groups 1 to 3 hold the date, 4 to 6 the time, 7 the fraction, 8 a "Z", and 9 to 11 the
    // offset's sign, hours and minutes. The pattern is static so that it is compiled once for the
    // thousands of texts compared.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[Tt ](\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,9}))?(?:([Zz])|([+-])(\d{2}):(\d{2}))?)?$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch() || text.endsWith(u'\n'))
        return std::nullopt;
    // The pattern checks digits only, so the calendar is checked here: 2023-02-29 and the year
    // 0000 both fail as dates.
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    // A date alone is midnight in local time.
    if (m.capturedLength(4) == 0)
        return QDateTime(date, QTime(0, 0), Qt::LocalTime);
    const int hour = m.captured(4).toInt(), minute = m.captured(5).toInt(), second = m.captured(6).toInt();
    // Two digits can reach 99, so the ranges are checked apart from the pattern. A 60th second is
    // refused.
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // The fraction is cut to milliseconds, never rounded, and short ones are filled up on the
    // right: "5" becomes 500 and "123456789" becomes 123.
    const int millis = m.capturedLength(7) ? m.captured(7).left(3).leftJustified(3, u'0').toInt() : 0;
    const QTime time(hour, minute, second, millis);
    if (m.capturedLength(8))
        return QDateTime(date, time, Qt::UTC);
    if (m.capturedLength(9) == 0)
        return QDateTime(date, time, Qt::LocalTime);
    const int offsetHours = m.captured(10).toInt(), offsetMinutes = m.captured(11).toInt();
    if (offsetHours > 23 || offsetMinutes > 59)
        return std::nullopt;
    // The sign covers hours and minutes together: -11:45 is -(39600 + 2700) = -42300 seconds.
    const int offset = (offsetHours * 3600 + offsetMinutes * 60) * (m.captured(9) == u"-" ? -1 : 1);
    return QDateTime(date, time, Qt::OffsetFromUTC, offset);
}

// Holds two independent readers to the same answer, refusals included. The seeds cover a leap day,
// a 29 February that does not exist, the year zero and a fraction of ten digits, one more than
// allowed.
TEST(ListRows, DateTimesReadAsTheRegularExpressionReadThem)
{
    // Every cut of a few full texts, and every one-character change of them, read both ways.
    const QStringList seeds = {u"2025-03-03T09:00:00Z"_s,        u"2024-02-29 23:59:59.123456789+05:30"_s,
                               u"2025-12-31t00:00:00.5-11:45"_s, u"2023-02-29T10:00:00z"_s,
                               u"0000-01-01T00:00:00Z"_s,        u"2025-03-03T09:00:00.1234567890Z"_s};
    // The last character is an Arabic-Indic digit three. The pattern's \d takes ASCII digits only,
    // so a reader that accepts any Unicode digit would show up here.
    const QString swaps = u"0123456789-:T tZz+.x\u0663"_s;
    int compared = 0;
    for (const QString &seed : seeds) {
        QStringList texts;
        // The upper end is included, so both the empty text and the unchanged seed are among the
        // cuts.
        for (qsizetype n = 0; n <= seed.size(); ++n)
            texts << seed.left(n);
        for (qsizetype i = 0; i < seed.size(); ++i)
            for (const QChar c : swaps) {
                QString changed = seed;
                changed[i] = c;
                texts << changed;
            }
        texts << seed + u"\n"_s << seed + u"0"_s << u" "_s + seed;
        for (const QString &text : std::as_const(texts)) {
            const auto read = wire::parseIsoDateTime(text);
            const auto expected = listRowsRegexDateTime(text);
            // Has to stop the test on a difference, since expected is dereferenced below whenever
            // read has a value.
            ASSERT_EQ(read.has_value(), expected.has_value()) << text.toStdString();
            if (read) {
                EXPECT_EQ(*read, *expected) << text.toStdString();
                // Equal date-times need only be the same instant, so the kind of time and its
                // offset are compared separately.
                EXPECT_EQ(read->timeSpec(), expected->timeSpec()) << text.toStdString();
                EXPECT_EQ(read->offsetFromUtc(), expected->offsetFromUtc()) << text.toStdString();
            }
            ++compared;
        }
    }
    // Guards against loops that ran over nothing. The first seed alone, with 20 characters, gives
    // 21 cuts, 20 × 21 = 420 changes and 3 additions, 444 texts.
    EXPECT_GT(compared, 1000);
}

// The times run in half hours from 00:30 to 02:30 UTC on the day European clocks go forward at
// 01:00 UTC, so in such a zone they fall on both sides of the change. With step % 5, steps 5 to 7
// repeat the first three times and ask for something already seen.
TEST(ListRows, LocalTimesRememberedInAReadAreTheOnesQtGives)
{
    const QDateTime utc(QDate(2025, 3, 30), QTime(0, 30), Qt::UTC);
    std::vector<QDateTime> plain, remembered;
    for (int step = 0; step < 8; ++step)
        plain.push_back(utc.addSecs(1800 * (step % 5)).toLocalTime());
    {
        // The memo is not passed to the calls; it only has to be alive while they run, which is
        // why they share its block.
        const wire::LocalTimeMemo memo;
        for (int step = 0; step < 8; ++step)
            remembered.push_back(wire::toLocalTime(utc.addSecs(1800 * (step % 5))));
        EXPECT_FALSE(wire::toLocalTime(QDateTime()).isValid());
        // A local time comes back as it is, not as the remembered one of the same instant.
        const QDateTime local = plain[0];
        EXPECT_EQ(wire::toLocalTime(local).toString(Qt::ISODateWithMs), local.toString(Qt::ISODateWithMs));
    }
    ASSERT_EQ(plain.size(), remembered.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(remembered[i], plain[i]) << i;
        // A time handed back unconverted in UTC would still pass the equality above, being the
        // same instant.
        EXPECT_EQ(remembered[i].timeSpec(), Qt::LocalTime) << i;
        EXPECT_EQ(remembered[i].toString(Qt::ISODateWithMs), plain[i].toString(Qt::ISODateWithMs)) << i;
    }
}

// Two numbers in the fixture lie one past the 64-bit integer ranges, so the whole parser keeps
// them as floating point, and the rows must print the same.
TEST(ListRows, EveryChangedTextIsReadOrRefusedAsTheWholeParserDoes)
{
    // A fixture with every kind of token, each byte dropped or replaced by one of a set of telling bytes:
    // the rows read must be the elements the whole parse gives, and a text must be refused exactly when
    // the whole parse refuses it.
    const QByteArray fixture =
        R"([{"a":"x\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00","b":-0,"c":12.5e-3,"d":[true,false,null]},)"
        R"( 18446744073709551616,-9223372036854775809,1E+2,0.5,"caf)"
        "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"
        R"(",{},[],{"k":{"l":[1,[2]]}}])";
    // The length counts the 34 bytes written out and the literal's closing zero byte, so a zero
    // byte is tried in every place too.
    const QByteArray bytes =
        QByteArray::fromRawData("\"\\/{}[]:,.-+eE0129tfnu \t\n\x01\x7f\x80\xbf\xc0\xc3\xed\xf4\xff", 35);
    std::vector<QByteArray> texts;
    for (qsizetype i = 0; i < fixture.size(); ++i) {
        texts.push_back(QByteArray(fixture).remove(i, 1));
        for (const char b : bytes) {
            QByteArray changed = fixture;
            changed[i] = b;
            texts.push_back(changed);
        }
    }
    int refused = 0;
    for (const QByteArray &text : texts) {
        // With exceptions off, a malformed text gives a discarded value, which is the reference
        // answer for "refused".
        const Json whole = Json::parse(text.constBegin(), text.constEnd(), nullptr, /*allow_exceptions=*/false);
        std::vector<Json> rows;
        // Stays empty when the whole text was read without a fault.
        std::optional<wire::ListFault> fault;
        try {
            wire::readListRows(text, [&rows](const Json &row) { rows.push_back(row); });
        } catch (const wire::ListReadError &e) {
            fault = e.fault();
        }
        // Rows handed over before a fault are not compared; a refused text is judged by its fault
        // alone.
        if (whole.is_discarded()) {
            EXPECT_EQ(fault, wire::ListFault::Malformed) << text.toStdString();
            ++refused;
        } else if (!whole.is_array()) {
            EXPECT_EQ(fault, wire::ListFault::NotAList) << text.toStdString();
        } else {
            ASSERT_EQ(fault, std::nullopt) << text.toStdString();
            ASSERT_EQ(rows.size(), whole.size()) << text.toStdString();
            for (size_t i = 0; i < rows.size(); ++i)
                EXPECT_EQ(rows[i].dump(), whole[i].dump()) << text.toStdString();
        }
    }
    // The two bounds together prove that the changes produced both refused and readable texts, so
    // neither branch above went untested.
    EXPECT_GT(refused, 100);
    EXPECT_LT(refused, int(texts.size()));
}

} // namespace TAVRIN_UNIT
} // namespace
