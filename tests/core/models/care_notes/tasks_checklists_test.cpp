/*
 * Checks how task templates, task occurrences, checklists, their assignments and completions, and
 * the answer to a reopening are read from JSON. Three builders give well-formed records, of which
 * a test changes a copy before passing it to fromJson; the smaller records are written in place.
 * Two errors are told apart: RecordTypeError for a missing key or a wrong JSON type,
 * RecordFormatError for text that is no date. Some times are turned to local and others kept in
 * UTC, so the tests check the time spec apart from the instant.
 */
#include "app/models/record_error.h"
#include "app/models/care_notes/task_checklist_models.h"
#include "tests/support/qt_printers.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <QHash>

using namespace Qt::StringLiterals;
using TaskJson = nlohmann::ordered_json;

namespace {
namespace TAVRIN_UNIT {

// The interval is written as 14.0 to show that a whole number sent with a decimal point still
// reads as the integer 14.
TaskJson taskTemplate()
{
    return TaskJson::parse(R"({"id":"t-1","name":"Fridge check","items":["Temperature","Dates"],"frequency":"custom",
        "custom_interval_days":14.0,"anchor_date":"2024-05-01","next_due_at":"2024-05-15T09:00:00Z"})");
}

// The second step has neither ticked nor ticked_at and must read as not ticked. total_items is
// left out too.
TaskJson taskOccurrence()
{
    return TaskJson::parse(R"({"id":"o-1","task_template_id":"t-1","task_name":"Fridge check",
        "due_at":"2024-05-15T09:00:00Z","status":"completed","completed_at":"2024-05-15T09:30:00Z",
        "items":[{"index":0,"text":"Temperature","ticked":true,"ticked_at":"2024-05-15T09:20:00Z"},
                 {"index":1,"text":"Dates"}]})");
}

TaskJson checklistCompletion()
{
    return TaskJson::parse(R"({"shift_id":"sh-1","staff_id":"s-1","checklist_template_id":"c-1",
        "shift_starts_at":"2024-05-15T08:00:00Z","shift_ends_at":"2024-05-15T20:00:00Z","checklist_name":"Opening",
        "total_items":2,"ticked_items":1,
        "items":[{"index":0,"text":"Lights","ticked":true,"ticked_at":"2024-05-15T08:05:00Z"},{"index":1,"text":"Alarm"}]})");
}

TEST(TaskTemplateModel, ReadsStepsAndIntervalAndComparesByValue)
{
    const TaskTemplateModel t = TaskTemplateModel::fromJson(taskTemplate());
    EXPECT_EQ(t.customIntervalDays, 14);
    EXPECT_EQ(t.items, (QStringList{u"Temperature"_s, u"Dates"_s}));
    EXPECT_EQ(t.anchorDate, QDate(2024, 5, 1));
    EXPECT_EQ(t, TaskTemplateModel::fromJson(taskTemplate()));
    EXPECT_EQ(qHash(t), qHash(TaskTemplateModel::fromJson(taskTemplate())));

    // Without items the template has no steps, and without custom_interval_days the interval is
    // nullopt, not 0.
    TaskJson noItems = taskTemplate();
    noItems.erase("items");
    noItems.erase("custom_interval_days");
    const TaskTemplateModel bare = TaskTemplateModel::fromJson(noItems);
    EXPECT_TRUE(bare.items.isEmpty());
    EXPECT_EQ(bare.customIntervalDays, std::nullopt);
    EXPECT_NE(bare, t);

    // Steps are compared in order, so the same two swapped make another template.
    TaskJson reordered = taskTemplate();
    reordered["items"] = TaskJson::parse(R"(["Dates","Temperature"])");
    EXPECT_NE(TaskTemplateModel::fromJson(reordered), t);

    // One step that is no text refuses the whole template; it is not skipped or turned into the
    // text 2.
    TaskJson numberItem = taskTemplate();
    numberItem["items"] = TaskJson::parse(R"(["Temperature", 2])");
    EXPECT_THROW(TaskTemplateModel::fromJson(numberItem), RecordTypeError);
}

TEST(TaskOccurrenceModel, StatusAndTimes)
{
    const TaskOccurrenceModel o = TaskOccurrenceModel::fromJson(taskOccurrence());
    EXPECT_TRUE(o.isComplete());
    EXPECT_FALSE(o.isOverdue());
    // due_at stays as sent; completed_at is turned to local time (the same instant either way).
    EXPECT_EQ(o.dueAt.timeSpec(), Qt::UTC);
    ASSERT_TRUE(o.completedAt.has_value());
    EXPECT_EQ(o.completedAt->timeSpec(), Qt::LocalTime);
    // QDateTime compares instants, so 9:30 UTC equals its local form in whatever time zone the
    // test runs.
    EXPECT_EQ(*o.completedAt, QDateTime(QDate(2024, 5, 15), QTime(9, 30), Qt::UTC));
    // Two steps were sent but no total_items; the total stays 0 and is not counted from the list.
    EXPECT_EQ(o.totalItems, 0);
    ASSERT_EQ(o.items.size(), 2);
    EXPECT_TRUE(o.items[0].ticked);
    EXPECT_FALSE(o.items[1].ticked);

    // missed is neither overdue nor complete, so a caller must not derive one answer from the
    // other. completed_at is still set in these copies, which shows that isComplete() goes by the
    // status and not by the time.
    for (const auto &[status, overdue, complete] : std::vector<std::tuple<const char *, bool, bool>>{
             {"overdue", true, false}, {"missed", false, false}, {"due", false, false}}) {
        TaskJson j = taskOccurrence();
        j["status"] = status;
        const TaskOccurrenceModel m = TaskOccurrenceModel::fromJson(j);
        EXPECT_EQ(m.isOverdue(), overdue) << status;
        EXPECT_EQ(m.isComplete(), complete) << status;
    }
}

TEST(TaskOccurrenceModel, ChecksKeysItDoesNotKeep)
{
    // spoil damages one key of a fresh copy, and format tells which error must follow: true for
    // RecordFormatError, false for RecordTypeError. With 5 in ticked_at the JSON type is wrong;
    // with "soon" the type is right but the text is no date.
    struct Case
    {
        const char *name;
        std::function<void(TaskJson &)> spoil;
        bool format;
    };
    const std::vector<Case> cases = {
        {"template id missing", [](TaskJson &j) { j.erase("task_template_id"); }, false},
        {"item index missing", [](TaskJson &j) { j["items"][1].erase("index"); }, false},
        {"item index a text", [](TaskJson &j) { j["items"][0]["index"] = "0"; }, false},
        {"item ticked_at a number", [](TaskJson &j) { j["items"][0]["ticked_at"] = 5; }, false},
        {"item ticked_at not a date", [](TaskJson &j) { j["items"][0]["ticked_at"] = "soon"; }, true},
        {"item not an object", [](TaskJson &j) { j["items"][0] = "Temperature"; }, false},
        {"status missing", [](TaskJson &j) { j.erase("status"); }, false},
    };
    for (const Case &c : cases) {
        TaskJson j = taskOccurrence();
        c.spoil(j);
        if (c.format)
            EXPECT_THROW(TaskOccurrenceModel::fromJson(j), RecordFormatError) << c.name;
        else
            EXPECT_THROW(TaskOccurrenceModel::fromJson(j), RecordTypeError) << c.name;
    }
}

TEST(AssignmentModels, ReadAndCompare)
{
    const TaskJson task = TaskJson::parse(R"({"id":"ta-1","task_template_id":"t-1","shift_pattern_id":"p-1"})");
    const TaskAssignmentModel a = TaskAssignmentModel::fromJson(task);
    EXPECT_EQ(a.shiftPatternId, u"p-1"_s);
    EXPECT_EQ(a.siteId, std::nullopt);
    EXPECT_EQ(a, TaskAssignmentModel::fromJson(task));
    EXPECT_EQ(qHash(a), qHash(TaskAssignmentModel::fromJson(task)));

    const TaskJson checklist = TaskJson::parse(R"({"id":"ca-1","checklist_template_id":"c-1","site_id":"site-1"})");
    const ChecklistAssignmentModel c = ChecklistAssignmentModel::fromJson(checklist);
    EXPECT_EQ(c.siteId, u"site-1"_s);
    TaskJson other = checklist;
    other["site_id"] = "site-2";
    EXPECT_NE(ChecklistAssignmentModel::fromJson(other), c);

    // The first lacks the template id, the second its own id; both are required.
    EXPECT_THROW(TaskAssignmentModel::fromJson(TaskJson::parse(R"({"id":"ta-1"})")), RecordTypeError);
    EXPECT_THROW(ChecklistAssignmentModel::fromJson(TaskJson::parse(R"({"checklist_template_id":"c"})")),
                 RecordTypeError);
}

TEST(ChecklistTemplateModel, ReadsAndCompares)
{
    const TaskJson j =
        TaskJson::parse(R"({"id":"c-1","name":"Opening","items":["Lights"],"source_sample_key":"opening"})");
    const ChecklistTemplateModel c = ChecklistTemplateModel::fromJson(j);
    EXPECT_EQ(c.sourceSampleKey, u"opening"_s);
    EXPECT_EQ(qHash(c), qHash(ChecklistTemplateModel::fromJson(j)));
    TaskJson noSample = j;
    noSample.erase("source_sample_key");
    noSample.erase("items");
    const ChecklistTemplateModel bare = ChecklistTemplateModel::fromJson(noSample);
    EXPECT_TRUE(bare.items.isEmpty());
    EXPECT_NE(bare, c);
}

TEST(ChecklistCompletionModel, ReadsTimesAsLocalAndChecksIds)
{
    const ChecklistCompletionModel m = ChecklistCompletionModel::fromJson(checklistCompletion());
    EXPECT_EQ(m.id, std::nullopt);
    EXPECT_EQ(m.shiftStartsAt.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(m.shiftStartsAt, QDateTime(QDate(2024, 5, 15), QTime(8, 0), Qt::UTC));
    EXPECT_EQ(m.totalItems, 2);
    EXPECT_EQ(m.tickedItems, 1);
    // One of two steps is ticked and no complete key was sent, so the completion reads as not
    // complete.
    EXPECT_FALSE(m.complete);
    ASSERT_EQ(m.items.size(), 2);
    ASSERT_TRUE(m.items[0].tickedAt.has_value());
    EXPECT_EQ(m.items[0].tickedAt->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(m.items[1].tickedAt, std::nullopt);

    // Erasing shift_starts_at is a RecordTypeError as well, since a missing time is a missing key
    // and not a bad text.
    for (const char *key : {"shift_id", "staff_id", "checklist_template_id", "shift_starts_at", "checklist_name"}) {
        TaskJson j = checklistCompletion();
        j.erase(key);
        EXPECT_THROW(ChecklistCompletionModel::fromJson(j), RecordTypeError) << key;
    }
    TaskJson noIndex = checklistCompletion();
    noIndex["items"][0].erase("index");
    EXPECT_THROW(ChecklistCompletionModel::fromJson(noIndex), RecordTypeError);
}

TEST(RecordReopenResult, ChecksTheAnswerShape)
{
    // Nothing is read back from the result: the call is checked for accepting a full answer and
    // refusing a malformed one.
    EXPECT_NO_THROW(RecordReopenResult::fromJson(
        TaskJson::parse(R"({"record_type":"checklist","record_id":"cc-1","reopened_at":"2024-05-15T10:00:00Z"})")));
    EXPECT_THROW(RecordReopenResult::fromJson(
                     TaskJson::parse(R"({"record_type":"checklist","record_id":"cc-1","reopened_at":"later"})")),
                 RecordFormatError);
    // record_id is missing here, and that is a type error, as is an answer that is a list instead
    // of an object.
    EXPECT_THROW(
        RecordReopenResult::fromJson(TaskJson::parse(R"({"record_type":"checklist","reopened_at":"2024-05-15"})")),
        RecordTypeError);
    EXPECT_THROW(RecordReopenResult::fromJson(TaskJson::parse(R"(["checklist"])")), RecordTypeError);
}

} // namespace TAVRIN_UNIT
} // namespace
