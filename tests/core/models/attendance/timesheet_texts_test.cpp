/*
 * Checks the wording and small rules of the timesheet pages and printouts: the default week, the
 * message after a generation, the check of typed hours, file names, subtitles and row lines. The
 * functions are called with plain values or records built in memory, and their answers are
 * compared as whole texts or values, or by how a paragraph starts. The first test alone changes
 * state shared by the process, the TZ variable, and puts it back at the end.
 */
#include "app/models/attendance/timesheet_records.h"
#include "app/services/core/timesheets/timesheet_texts.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <ctime>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

using namespace timesheet_texts;

TEST(TimesheetTexts, TheDefaultRangeIsTheLastCompleteWeekInEveryZone)
{
    // An unset variable and an empty one both come back empty here, and both are unset again at
    // the end.
    const QByteArray zoneBefore = qgetenv("TZ");
    for (const char *zone : {"Europe/London", "UTC", "America/New_York"}) {
        qputenv("TZ", zone);
        // Makes the C library take up the new TZ. The local date-times below are built after this
        // call, so they belong to the zone under test.
        tzset();
        SCOPED_TRACE(zone);
        // Weeks run from Monday to Sunday. Sunday 17 March still belongs to the week of the 11th,
        // which is not yet complete, so it gives 4 to 10 March. 2 January 2024 goes back over the
        // year end.
        const std::vector<std::pair<QDate, DateRange>> cases = {
            {QDate(2024, 3, 13), {QDate(2024, 3, 4), QDate(2024, 3, 10)}}, // a Wednesday
            {QDate(2024, 3, 11), {QDate(2024, 3, 4), QDate(2024, 3, 10)}}, // a Monday
            {QDate(2024, 3, 17), {QDate(2024, 3, 4), QDate(2024, 3, 10)}}, // a Sunday
            {QDate(2024, 1, 2), {QDate(2023, 12, 25), QDate(2023, 12, 31)}},
        };
        for (const auto &[day, range] : cases) {
            // Early morning and late evening of the local day alike.
            for (const QTime time : {QTime(0, 5), QTime(23, 55)})
                EXPECT_EQ(lastCompleteWeekFor(QDateTime(day, time)), range) << day.toString(Qt::ISODate).toStdString();
        }
    }
    if (zoneBefore.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", zoneBefore);
    // Needed again after the variable is put back, or later tests in the process would keep
    // running under New York time.
    tzset();
}

TEST(TimesheetTexts, GenerationAnswersNameOnlyWhatHappened)
{
    // The figures are set by position: created, rebuilt, already approved, already paid, not yet
    // ended. Reordering the struct's fields would change what these rows mean. Created is named
    // even at 0, the others only when above 0.
    const std::vector<std::pair<TimesheetGenerateResult, QString>> timesheets = {
        {{0, 0, 0, 0}, u"Timesheets: 0 created."_s},
        {{1, 0, 2, 1},
         u"Timesheets: 1 created, 2 already approved (left alone), 1 already paid (delete the pay record to rebuild)."_s},
        {{0, 3, 0, 0}, u"Timesheets: 0 created, 3 rebuilt."_s},
        {{2, 0, 0, 0, 1}, u"Timesheets: 2 created, 1 shift not yet ended (left out until worked)."_s},
        {{0, 0, 0, 0, 4}, u"Timesheets: 0 created, 4 shifts not yet ended (left out until worked)."_s},
    };
    for (const auto &[result, text] : timesheets)
        EXPECT_EQ(generatedText(result), text);
    // By position again: created, already done, no pay rate.
    const std::vector<std::pair<PayRecordGenerateResult, QString>> pay = {
        {{4, 0, 2}, u"Pay records: 4 created, 2 with no pay rate set."_s},
        {{0, 5, 0}, u"Pay records: 0 created, 5 already done."_s},
    };
    for (const auto &[result, text] : pay)
        EXPECT_EQ(payGeneratedText(result), text);
}

TEST(TimesheetTexts, HoursAreCheckedBeforeTheReason)
{
    struct Case
    {
        const char *hours;
        const char *minutes;
        const char *reason;
        // Either the accepted figures or the message to show.
        std::variant<AdjustAnswer, QString> expected;
    };
    const QString missing =
        u"Enter the hours worked. If this shift genuinely was not worked, type 0 in one of the boxes."_s;
    const QString whole = u"Enter whole hours and minutes."_s;
    const QString noReason = u"A reason is required — it is what explains the difference later."_s;
    // An empty box counts as 0 if the other is filled, and minutes may pass 59, so "90" alone is
    // 90. The limit includes 24 hours: 1440 passes and 1441 does not. A total of 0 is accepted but
    // asks for confirmation. The reason is trimmed before it is tested for being empty.
    const std::vector<Case> cases = {
        {"1", "", "Left early", AdjustAnswer{60, u"Left early"_s, false}},
        {"", "90", " Late bus ", AdjustAnswer{90, u"Late bus"_s, false}},
        {"24", "0", "Double shift", AdjustAnswer{1440, u"Double shift"_s, false}},
        {"24", "1", "Double shift", u"That is more than 24 hours."_s},
        {"-1", "", "r", whole},
        {"1.5", "", "r", whole},
        {"", "-5", "r", whole},
        {" ", " ", "", missing}, // the missing hours are reported before the missing reason
        {"7", "30", "  ", noReason},
        {"0", "0", "Off sick", AdjustAnswer{0, u"Off sick"_s, true}},
    };
    for (const Case &c : cases) {
        const auto got =
            checkAdjustment(QString::fromUtf8(c.hours), QString::fromUtf8(c.minutes), QString::fromUtf8(c.reason));
        SCOPED_TRACE(std::string(c.hours) + "|" + c.minutes + "|" + c.reason);
        // Stops the test if the kinds differ, because std::get on the wrong one would throw.
        ASSERT_EQ(got.index(), c.expected.index());
        if (const auto *answer = std::get_if<AdjustAnswer>(&got)) {
            const auto &want = std::get<AdjustAnswer>(c.expected);
            EXPECT_EQ(answer->minutes, want.minutes);
            EXPECT_EQ(answer->reason, want.reason);
            EXPECT_EQ(answer->needsZeroConfirmation, want.needsZeroConfirmation);
        } else {
            EXPECT_EQ(std::get<QString>(got), std::get<QString>(c.expected));
        }
    }
}

TEST(TimesheetTexts, PrintedNamesAndSubtitles)
{
    // The spaces and the slash become hyphens, so the name cannot be split into a path. Without a
    // name the word "staff" takes its place.
    EXPECT_EQ(timesheetFileName(u"Night team A/B"_s, QDate(2025, 3, 3)), u"timesheet-Night-team-A-B-2025-03-03.pdf"_s);
    EXPECT_EQ(timesheetFileName(std::nullopt, QDate(2025, 3, 3)), u"timesheet-staff-2025-03-03.pdf"_s);

    // The status is not set, and its default prints as Draft.
    TimesheetPeriod p;
    p.periodStart = QDate(2025, 3, 3);
    p.periodEnd = QDate(2025, 3, 9);
    p.entriesNeedingAttention = 2;
    p.decisionNote = u"  Check Tuesday  "_s;
    EXPECT_EQ(timesheetPrintSubtitle(p),
              u"3 Mar 2025 - 9 Mar 2025 · Draft · 2 entries STILL NEEDING HOURS · Note: Check Tuesday"_s);
    p.entriesNeedingAttention = 1;
    p.decisionNote.reset();
    EXPECT_EQ(timesheetPrintSubtitle(p), u"3 Mar 2025 - 9 Mar 2025 · Draft · 1 entry STILL NEEDING HOURS"_s);

    // A copy with nothing outstanding, while p still has one entry needing hours.
    TimesheetPeriod done = p;
    done.entriesNeedingAttention = 0;
    EXPECT_EQ(timesheetsPrintSubtitle(p.periodStart, p.periodEnd, {done}, false),
              u"3 Mar 2025 - 9 Mar 2025 · 1 timesheet"_s);
    // Two of the three still need hours: p is passed twice and done adds nothing. The last
    // argument adds the warning that the list was cut short.
    EXPECT_EQ(
        timesheetsPrintSubtitle(p.periodStart, p.periodEnd, {done, p, p}, true),
        u"3 Mar 2025 - 9 Mar 2025 · 3 timesheets, 2 still needing hours — FIRST 1000 ONLY; narrow the dates to see the rest"_s);
    EXPECT_EQ(payRecordsPrintSubtitle(p.periodStart, p.periodEnd, 1, false), u"3 Mar 2025 - 9 Mar 2025 · 1 record"_s);
}

TEST(TimesheetTexts, RowsAndEntriesReadAsTheOfficeSeesThem)
{
    TimesheetPeriod p;
    p.periodStart = QDate(2024, 3, 4);
    p.periodEnd = QDate(2024, 3, 10);
    p.scheduledMinutes = 480;
    p.payableMinutes = 450;
    p.varianceMinutes = -30;
    // Dates in a row leave out the year, and the variance keeps its sign.
    EXPECT_EQ(periodRowLines(p),
              (QStringList{u"4 Mar – 10 Mar"_s, u"Scheduled 8h · Payable 7h 30m · Variance -30m"_s}));
    EXPECT_EQ(needsHoursLine(p), QString());
    p.entriesNeedingAttention = 2;
    EXPECT_EQ(needsHoursLine(p), u"2 shift(s) need hours"_s);
    EXPECT_EQ(staffNameOr(std::nullopt), u"Unknown staff member"_s);

    TimesheetEntry e;
    // With no reason on the entry, the sentence is built from the role label, put into small
    // letters.
    EXPECT_EQ(manualEntryText(e, u"Care Worker"_s),
              u"No hours recorded — the care worker did not check out. Enter the hours worked."_s);
    // A given reason replaces the first sentence, and the role is then not named.
    e.unavailableReason = u"No check-out was recorded for this shift."_s;
    EXPECT_EQ(manualEntryText(e, u"Care Worker"_s),
              u"No check-out was recorded for this shift. Enter the hours worked."_s);
    // The last key has no label of its own here: its underscore becomes a space and it gets no
    // capital.
    for (const auto &[key, label] : std::vector<std::pair<QString, QString>>{{u"sleep_in"_s, u"Sleep-in"_s},
                                                                             {u"on_call"_s, u"On call"_s},
                                                                             {u"live_in_day"_s, u"Live-in day"_s},
                                                                             {u"waking_night"_s, u"waking night"_s}})
        EXPECT_EQ(shiftTypeLabel(key), label);

    PayRecord r;
    r.staffName = u"  Ann Lee "_s;
    r.periodStart = QDate(2024, 3, 4);
    r.periodEnd = QDate(2024, 3, 10);
    const QStringList unverified = discardParagraphs(r, ExportCheck::unverified);
    // Stops here on a wrong count, since the lines below index into the list.
    ASSERT_EQ(unverified.size(), 3);
    EXPECT_TRUE(unverified[0].startsWith(u"The computed figure for Ann Lee, 4 Mar 2024 – 10 Mar 2024, is deleted"_s));
    EXPECT_TRUE(unverified[2].startsWith(u"We could not check"_s));
    EXPECT_TRUE(discardParagraphs(r, ExportCheck::exported)[2].startsWith(u"This period has already been exported"_s));
    // The third paragraph is about the export, so it drops out once the period is known not to be
    // exported.
    EXPECT_EQ(discardParagraphs(r, ExportCheck::notExported).size(), 2);
    EXPECT_EQ(periodKey(r.periodStart, r.periodEnd), u"2024-03-04|2024-03-10"_s);
}

} // namespace TAVRIN_UNIT
} // namespace
