// The words of the tasks and checklists screens and prints: frequency labels, assignment targets in
// their loaded, not-loaded and removed forms, card subtitles, occurrence and completion lines, the
// reopening log's lines, and the printed sections.
#include "app/models/care_notes/care_note_records.h"
#include "app/models/care_notes/task_checklist_models.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/services/core/care_tasks/task_checklist_texts.h"
#include "app/services/core/reports/task_checklist_report_rows.h"
#include "tests/support/qt_printers.h"
#include "tests/support/record_builders.h"

#include <gtest/gtest.h>

#include <time.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Runs `body` under each of the three zones the screens are checked in, then puts the zone back.
template<typename F>
void inEveryZone(F body)
{
    // Kept so that the tests after this one run in the zone they started with.
    const QByteArray before = qgetenv("TZ");
    for (const char *zone : {"Europe/London", "UTC", "America/New_York"}) {
        qputenv("TZ", zone);
        // The C library keeps the zone it last read, so changing TZ has no dependable effect on
        // local times until tzset runs. The same holds after the restore below.
        tzset();
        SCOPED_TRACE(zone);
        // A failed ASSERT inside the body returns from the lambda only, so the loop carries on and
        // the zone is still put back.
        body();
    }
    if (before.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", before);
    tzset();
}

// The trailing Z in the text makes the result a UTC instant, the same moment in each zone. Text
// that is not ISO gives an invalid QDateTime, not an error.
QDateTime utc(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// Each task shares the same name and due instant, so the cases differ in frequency, interval and
// number of items. Items are named "Step 1" upwards, and zero gives an empty list.
TaskTemplateModel task(const QString &frequency, std::optional<qint64> days = std::nullopt, int items = 1)
{
    TaskTemplateModel t;
    t.id = u"t1"_s;
    t.name = u"Fire check"_s;
    for (int i = 0; i < items; ++i)
        t.items << u"Step %1"_s.arg(i + 1);
    t.frequency = frequency;
    t.customIntervalDays = days;
    t.nextDueAt = utc("2025-10-25T23:00:00Z"); // UK midnight starting Sunday 26 October (summer time)
    return t;
}

TEST(TaskChecklistTexts, FrequencyLabelsAndCardSubtitles)
{
    struct Case
    {
        TaskTemplateModel task;
        qint64 assignments;
        const char *label;
        const char *subtitle;
    };
    // A custom interval is always written with "days", even for 1, and falls back to "Custom
    // interval" when no number is stored. A frequency without a label, such as fortnightly, is
    // shown as stored instead of being hidden. Item and shift counts do have a singular, and zero
    // assignments are spelled out as a sentence.
    const Case cases[] = {
        {task(u"weekly"_s), 1, "Every week", "1 item • Every week • 1 shift assignment"},
        {task(u"weekly"_s, std::nullopt, 0), 0, "Every week", "0 items • Every week • Not assigned to any shifts yet"},
        {task(u"custom"_s, 1, 2), 2, "Every 1 days", "2 items • Every 1 days • 2 shift assignments"},
        {task(u"custom"_s), 0, "Custom interval", "1 item • Custom interval • Not assigned to any shifts yet"},
        {task(u"quarterly"_s), 0, "Every 3 months", "1 item • Every 3 months • Not assigned to any shifts yet"},
        {task(u"fortnightly"_s), 0, "fortnightly", "1 item • fortnightly • Not assigned to any shifts yet"},
    };
    for (const Case &c : cases) {
        // The expected texts are char literals holding bullets, which are not ASCII, so they must
        // be decoded as UTF-8 to compare equal.
        EXPECT_EQ(taskFrequencyLabel(c.task), QString::fromUtf8(c.label));
        EXPECT_EQ(taskCardSubtitle(c.task, c.assignments), QString::fromUtf8(c.subtitle));
    }
    EXPECT_EQ(checklistCardSubtitle(0, 1), u"0 items • 1 shift assignment"_s);
    EXPECT_EQ(taskFrequencyChoices().size(), 6);
}

TEST(TaskChecklistTexts, DescribeTargetInEveryState)
{
    const QList<ShiftPattern> patterns = {ShiftPattern({.id = u"p1"_s, .name = u"Early"_s})};
    const QList<ServiceUserModel> clients = {testsupport::client(u"c1"_s, u"Rose House"_s)};
    const std::optional<QString> none;
    struct Case
    {
        std::optional<QString> pattern;
        QList<ShiftPattern> patterns;
        std::optional<QString> client;
        QList<ServiceUserModel> clients;
        const char *text;
    };
    // An id that cannot be found has two meanings, told apart by the list. An empty list counts as
    // not loaded yet and gives an ellipsis, while a filled list without the id means the record
    // was deleted. No id at all means any shift or all clients. So "gone" reads "Shift type…"
    // against {} and "Deleted shift type" against patterns.
    const Case cases[] = {
        {none, patterns, none, clients, "Any shift — all clients"},
        {u"p1"_s, patterns, none, clients, "Early — all clients"},
        {none, patterns, u"c1"_s, clients, "Any shift — Rose House"},
        {u"p1"_s, patterns, u"c1"_s, clients, "Early — Rose House"},
        {u"gone"_s, {}, u"c1"_s, clients, "Shift type… — Rose House"},
        {u"gone"_s, patterns, none, clients, "Deleted shift type — all clients"},
        {u"p1"_s, patterns, u"gone"_s, {}, "Early — …"},
        {u"p1"_s, patterns, u"gone"_s, clients, "Early — Deleted client"},
    };
    // The client pair goes before the pattern pair, the reverse of the struct. Both ids have the
    // same type, so swapping just those two would still compile.
    for (const Case &c : cases)
        EXPECT_EQ(describeTarget(c.client, c.clients, c.pattern, c.patterns), QString::fromUtf8(c.text));
}

TEST(TaskChecklistTexts, OccurrenceAndCompletionLinesReadTheUkDueDay)
{
    inEveryZone([] {
        TaskOccurrenceModel o;
        o.taskName = u"Fire check"_s;
        o.dueAt = utc("2025-10-25T23:00:00Z"); // due Sunday 26 October on the UK clock
        o.status = u"pending"_s;
        // 23:00 UTC on 25 October is midnight on the 26th in London, where summer time has two
        // more hours to run, but still 19:00 on the 25th in New York. The day must come from the
        // UK clock, or the UTC and New York runs would print 25 Oct.
        EXPECT_EQ(taskOccurrenceSubtitle(o), u"26 Oct 2025 • pending • Whole organisation"_s);
        o.siteId = u"s1"_s;
        // A site id without a name adds nothing: the task belongs to a site, so "Whole
        // organisation" would be untrue, and there is no name to show.
        EXPECT_EQ(taskOccurrenceSubtitle(o), u"26 Oct 2025 • pending"_s);
        o.siteName = u"Rose House"_s;
        o.completedAt = utc("2025-10-26T10:05:00Z");
        // Unlike the due day, the completion time is shown on the local clock: 10:05 in London and
        // 06:05 in New York for this instant. The expectation is therefore computed inside each
        // zone.
        const QString done = QLocale::c().toString(o.completedAt->toLocalTime(), u"HH:mm"_s);
        EXPECT_EQ(taskOccurrenceSubtitle(o), u"26 Oct 2025 • pending • Rose House • done "_s + done);

        ChecklistCompletionModel c;
        c.checklistName = u"Night round"_s;
        c.shiftStartsAt = QDateTime(QDate(2025, 3, 6), QTime(7, 0)); // local times, as the reader gives them
        c.shiftEndsAt = QDateTime(QDate(2025, 3, 6), QTime(15, 0));
        EXPECT_EQ(completionWhoAndWhere(c), u"Unknown staff member · Unknown site"_s);
        // Start and end were built as local times, so the same digits are expected in each zone.
        EXPECT_EQ(completionShiftLine(c), u"Thu 6 Mar 07:00–15:00"_s);
        c.lastTickedAt = QDateTime(QDate(2025, 3, 6), QTime(14, 7));
        c.staffName = u"Ann Lee"_s;
        EXPECT_EQ(completionShiftLine(c), u"Thu 6 Mar 07:00–15:00 · last ticked 14:07"_s);
        EXPECT_EQ(completionReopenContext(c), u"Ann Lee · Unknown site · Thu 6 Mar"_s);

        // The fortnight includes both ends: 30 October and the 13 days before it, which reaches
        // back to the 17th. The span crosses the night the UK clocks go back, where counting in
        // hours could slip a day.
        const auto [start, end] = defaultFortnight(QDate(2025, 10, 30));
        EXPECT_EQ(dateRangeButtonText(start, end), u"17 Oct 2025 – 30 Oct 2025"_s);
    });
}

TEST(TaskChecklistTexts, ReopenLogLines)
{
    RecordReopenEntry base;
    base.occurredAt = QDateTime(QDate(2025, 3, 5), QTime(14, 7));
    base.reason = u"Ticked the wrong room"_s;
    struct Case
    {
        std::optional<QString> by;
        std::optional<QString> previousBy;
        std::optional<QDateTime> previousAt;
        const char *heading;
        const char *signOff;
    };
    const QDateTime signedAt(QDate(2025, 3, 4), QTime(21, 30));
    // The missing values are independent. Without reopenedByName the heading names a removed
    // manager, and without a previous time the sentence ends after the signer's name. Without a
    // previous signer the record counts as auto-submitted, and the last case shows that a stored
    // time does not change this.
    const Case cases[] = {
        {u"Sam Green"_s, u"Ann Lee"_s, signedAt, "5 Mar 2025, 14:07 · Sam Green",
         "This undid a sign-off by Ann Lee on 4 Mar 2025, 21:30."},
        {std::nullopt, u"Ann Lee"_s, std::nullopt, "5 Mar 2025, 14:07 · a manager who has since been removed",
         "This undid a sign-off by Ann Lee."},
        {u"Sam Green"_s, std::nullopt, signedAt, "5 Mar 2025, 14:07 · Sam Green",
         "The record had been auto-submitted, so no one had signed it off."},
    };
    for (const Case &c : cases) {
        // A fresh copy for each case keeps names and times from carrying over to the next.
        RecordReopenEntry e = base;
        e.reopenedByName = c.by;
        e.previousSubmittedByName = c.previousBy;
        e.previousSubmittedAt = c.previousAt;
        const ReopenEntryLines lines = reopenEntryLines(e);
        EXPECT_EQ(lines.heading, QString::fromUtf8(c.heading));
        EXPECT_EQ(lines.reason, u"Ticked the wrong room"_s);
        EXPECT_EQ(lines.signOff, QString::fromUtf8(c.signOff));
    }
}

TEST(TaskChecklistReportRows, SectionsOfEachList)
{
    inEveryZone([] {
        const QList<TaskTemplateModel> tasks = {task(u"weekly"_s), task(u"daily"_s, std::nullopt, 0)};
        // The first callback supplies the number of shift assignments. Using the item count for it
        // gives 1 for the first task and 0 for the second, which covers both wordings in a single
        // call.
        const auto taskSections = buildTaskTemplateSections([](const TaskTemplateModel &t) { return t.items.size(); },
                                                            taskFrequencyLabel, tasks);
        ASSERT_EQ(taskSections.size(), 2);
        EXPECT_EQ(taskSections[0].title, u"Fire check — Every week · 1 shift assignment · next due 26 Oct 2025"_s);
        EXPECT_EQ(taskSections[0].rows, QList<ReportRow>({{u"1"_s, u"Step 1"_s}}));
        EXPECT_EQ(taskSections[1].title,
                  u"Fire check — Every day · not assigned to any shifts yet · next due 26 Oct 2025"_s);
        // A task without items still gets a row, so its printed table is not empty.
        EXPECT_EQ(taskSections[1].rows, QList<ReportRow>({{u"-"_s, u"No items on this task"_s}}));

        ChecklistTemplateModel checklist{u"k1"_s, u"Night round"_s, {u"Doors"_s}, std::nullopt};
        const auto checklistSections =
            buildChecklistTemplateSections([](const ChecklistTemplateModel &) { return 0; }, {checklist});
        EXPECT_EQ(checklistSections[0].title, u"Night round — not assigned to any shifts yet"_s);

        TaskOccurrenceModel o;
        o.taskName = u"Fire check"_s;
        o.dueAt = utc("2025-10-25T23:00:00Z");
        o.status = u"overdue"_s;
        o.totalItems = 2;
        o.tickedItems = 1;
        o.items = {{u"Doors"_s, true}, {u"Alarm"_s, false}};
        const auto occurrenceSections = buildTaskOccurrenceSections({o});
        // The due day follows the UK clock here as well, and the 1/2 agrees with the ticked and
        // total counts set above.
        EXPECT_EQ(occurrenceSections[0].title, u"Fire check — due 26 Oct 2025 · overdue · 1/2"_s);
        EXPECT_EQ(occurrenceSections[0].rows, QList<ReportRow>({{u"Yes"_s, u"Doors"_s}, {u"-"_s, u"Alarm"_s}}));

        ChecklistCompletionModel c;
        c.checklistName = u"Night round"_s;
        c.staffName = u"Ann Lee"_s;
        c.shiftStartsAt = QDateTime(QDate(2025, 3, 6), QTime(7, 0));
        c.shiftEndsAt = QDateTime(QDate(2025, 3, 6), QTime(15, 0));
        c.totalItems = 1;
        c.submittedAt = QDateTime(QDate(2025, 3, 6), QTime(17, 0));
        c.autoSubmitted = true;
        c.items = {{u"Doors"_s, true, QDateTime(QDate(2025, 3, 6), QTime(8, 15))}};
        const auto completionSections = buildChecklistCompletionSections({c});
        // The 0/1 comes from the stored counts, not from the items: tickedItems was never set,
        // although the one item is ticked. An automatic submission is named as such and marked as
        // not signed off, so it cannot be read as a person's signature.
        EXPECT_EQ(completionSections[0].title, u"Night round — Ann Lee · Unknown site · Thu 06 Mar 07:00-15:00 · 0/1 · "
                                               u"Auto-submitted 6 Mar, 17:00 — not signed off"_s);
        EXPECT_EQ(completionSections[0].rows, QList<ReportRow>({{u"Yes"_s, u"Doors"_s, u"08:15"_s}}));
        c.items.clear();
        c.submittedAt.reset();
        const auto bare = buildChecklistCompletionSections({c});
        // The filler row has three cells to match the item, tick and time columns of a completion.
        EXPECT_EQ(bare[0].rows, QList<ReportRow>({{u"-"_s, u"No items on this checklist"_s, u"-"_s}}));
        // autoSubmitted is still true here, but with no submission time the sign-off part
        // disappears and the title ends at the count.
        EXPECT_TRUE(bare[0].title.endsWith(u"0/1"_s));
    });
}

} // namespace TAVRIN_UNIT
} // namespace
