/*
 * Checks how a ShiftPattern is read from JSON, which keys the read insists on, and which fields
 * decide equality. The reading tests parse text with recordtest::json and hand it to fromJson, the
 * failing reads going through expectFailure with the key to be named. The equality test builds its
 * patterns straight from Fields.
 */
#include "app/models/shift_pattern.h"

#include "tests/core/models/record_test_support.h"

#include <QSet>

using namespace Qt::StringLiterals;

TEST(ShiftPattern, ReadsServerAnswerWithDefaults)
{
    const ShiftPattern bare = ShiftPattern::fromJson(
        recordtest::json(R"({"id":"am","name":"Morning","start_time":"07:00","end_time":"15:00"})"));
    EXPECT_EQ(bare.id(), u"am"_s);
    EXPECT_EQ(bare.name(), u"Morning"_s);
    EXPECT_EQ(bare.startTime(), u"07:00"_s);
    EXPECT_EQ(bare.endTime(), u"15:00"_s);
    EXPECT_EQ(bare.colorValue(), 0xFFE0F2F1);
    EXPECT_EQ(bare.shiftType(), u"standard"_s);

    const ShiftPattern full = ShiftPattern::fromJson(recordtest::json(
        R"({"id":"n","name":"Night","start_time":"22:00","end_time":"07:00","color_value":4280391411,
            "shift_type":"sleep_in"})"));
    // 4280391411 is above 2147483647, the largest signed 32-bit number, so keeping the colour in
    // an int would break this check.
    EXPECT_EQ(full.colorValue(), 4280391411);
    EXPECT_EQ(full.shiftType(), u"sleep_in"_s);

    // Null in an optional key gives the same default as a missing key. The times "a" and "b" get
    // through too, so the read does not insist on a clock time.
    const ShiftPattern nulls = ShiftPattern::fromJson(recordtest::json(
        R"({"id":"n","name":"N","start_time":"a","end_time":"b","color_value":null,"shift_type":null})"));
    EXPECT_EQ(nulls.colorValue(), 0xFFE0F2F1);
    EXPECT_EQ(nulls.shiftType(), u"standard"_s);
}

TEST(ShiftPattern, RefusesMissingOrMistypedKeys)
{
    struct Case
    {
        const char *json;
        const char *key;
    };
    // Each entry spoils one key and leaves the others valid. The 1.0 case shows that a real is
    // refused for the colour even when its value is whole.
    const Case cases[] = {
        {R"({"name":"N","start_time":"a","end_time":"b"})", "id"},
        {R"({"id":null,"name":"N","start_time":"a","end_time":"b"})", "id"},
        {R"({"id":"x","start_time":"a","end_time":"b"})", "name"},
        {R"({"id":"x","name":"N","start_time":700,"end_time":"b"})", "start_time"},
        {R"({"id":"x","name":"N","start_time":"a"})", "end_time"},
        {R"({"id":"x","name":"N","start_time":"a","end_time":"b","color_value":1.0})", "color_value"},
        {R"({"id":"x","name":"N","start_time":"a","end_time":"b","color_value":"red"})", "color_value"},
        {R"({"id":"x","name":"N","start_time":"a","end_time":"b","shift_type":3})", "shift_type"},
    };
    for (const Case &c : cases)
        recordtest::expectFailure([&] { ShiftPattern::fromJson(recordtest::json(c.json)); }, QString::fromUtf8(c.key),
                                  c.json);
}

TEST(ShiftPattern, EqualityAndHashIgnoreShiftType)
{
    const ShiftPattern::Fields base{
        .id = u"am"_s, .name = u"Morning"_s, .startTime = u"07:00"_s, .endTime = u"15:00"_s};
    ShiftPattern::Fields otherType = base;
    otherType.shiftType = u"waking_night"_s;
    EXPECT_EQ(ShiftPattern(base), ShiftPattern(otherType));
    // Equal patterns must hash alike, or the QSet below could keep both and have size 2.
    EXPECT_EQ(qHash(ShiftPattern(base)), qHash(ShiftPattern(otherType)));
    EXPECT_EQ(QSet<ShiftPattern>({ShiftPattern(base), ShiftPattern(otherType)}).size(), 1);

    ShiftPattern::Fields otherColour = base;
    otherColour.colorValue = 0xFF000000;
    ShiftPattern::Fields otherEnd = base;
    otherEnd.endTime = u"14:00"_s;
    ShiftPattern::Fields otherId = base;
    otherId.id = u"pm"_s;
    // Each copy differs from base in one field, so leaving that field out of the comparison fails
    // here.
    for (const ShiftPattern::Fields &f : {otherColour, otherEnd, otherId})
        EXPECT_NE(ShiftPattern(base), ShiftPattern(f)) << f.id.toStdString();
}
