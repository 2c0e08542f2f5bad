/*
 * Checks how an important date is read from server JSON: which absent keys fall back to a default,
 * how date strings become date-times, and which exception type and key a bad value produces. One
 * test walks a sparse record, a full record and a copy; the other runs a table of broken records
 * through recordtest::expectFailure, choosing the expected exception row by row.
 */
#include "app/models/important_date_model.h"

#include "tests/core/models/record_test_support.h"

using namespace Qt::StringLiterals;

TEST(ImportantDateModel, ReadsServerAnswerWithDefaults)
{
    const ImportantDateModel bare =
        ImportantDateModel::fromJson(recordtest::json(R"({"id":"d1","date":"2024-05-06","end_date":null})"));
    EXPECT_EQ(bare.id(), u"d1"_s);
    // Text without a time part reads as midnight local time, whereas the trailing Z in the full
    // record below gives a UTC instant.
    EXPECT_EQ(bare.date(), QDateTime(QDate(2024, 5, 6), QTime(0, 0), Qt::LocalTime));
    EXPECT_FALSE(bare.endDate());
    EXPECT_EQ(bare.type(), u"Other"_s);
    EXPECT_EQ(bare.description(), QString());
    EXPECT_EQ(bare.requirement(), QString());
    EXPECT_TRUE(bare.assignedStaffIds().isEmpty());

    const ImportantDateModel full = ImportantDateModel::fromJson(recordtest::json(
        R"({"id":"d2","date":"2024-05-06T09:30:00Z","end_date":"2024-05-08","type":"Inspection",
            "description":"CQC visit","requirement":"Nurse Only","assigned_staff_ids":["e1",42,2.0,true]})"));
    EXPECT_EQ(full.date(), QDateTime(QDate(2024, 5, 6), QTime(9, 30), Qt::UTC));
    EXPECT_EQ(full.endDate(), QDateTime(QDate(2024, 5, 8), QTime(0, 0), Qt::LocalTime));
    EXPECT_EQ(full.type(), u"Inspection"_s);
    EXPECT_EQ(full.requirement(), u"Nurse Only"_s);
    // Ids that are not strings become text instead of being refused: 42 gives "42", 2.0 keeps its
    // fraction and true gives "true".
    EXPECT_EQ(full.assignedStaffIds(), (QStringList{u"e1"_s, u"42"_s, u"2.0"_s, u"true"_s}));

    const ImportantDateModel moved = full.copyWith({u"e9"_s});
    EXPECT_EQ(moved.assignedStaffIds(), QStringList{u"e9"_s});
    EXPECT_EQ(moved.id(), full.id());
    EXPECT_EQ(moved.endDate(), full.endDate());
    EXPECT_EQ(moved.description(), full.description());
}

TEST(ImportantDateModel, RefusesMissingMistypedOrMalformedKeys)
{
    struct Case
    {
        const char *json;
        const char *key;
        // True when the value is a string that cannot be parsed as a date; false covers missing,
        // null and wrongly typed values.
        bool format;
    };
    const Case cases[] = {
        {R"({"date":"2024-05-06"})", "id", false},
        {R"({"id":"d","date":null})", "date", false},
        {R"({"id":"d","date":20240506})", "date", false},
        {R"({"id":"d","date":"06/05/2024"})", "date", true},
        {R"({"id":"d","date":"2024-05-06","end_date":"soon"})", "end_date", true},
        {R"({"id":"d","date":"2024-05-06","type":1})", "type", false},
        {R"({"id":"d","date":"2024-05-06","assigned_staff_ids":"e1"})", "assigned_staff_ids", false},
    };
    for (const Case &c : cases) {
        const auto read = [&] { ImportantDateModel::fromJson(recordtest::json(c.json)); };
        if (c.format)
            recordtest::expectFailure<RecordFormatError>(read, QString::fromUtf8(c.key), c.json);
        else
            recordtest::expectFailure<RecordTypeError>(read, QString::fromUtf8(c.key), c.json);
    }
}
