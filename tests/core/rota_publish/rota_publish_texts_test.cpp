// The texts and figures around saving, publishing and Auto-Fill: the failed-save message, the publish
// result bar, the pre-publish confirmation's lines, the conflicted days of a live rota, the refusal when
// legal facts are missing, the preview's figures and the grouping for the notice preview.
#include "app/models/rota/pre_publish_checks.h"
#include "app/models/shift_pattern.h"
#include "app/services/core/rota/auto_fill_review.h"
#include "app/services/core/rota/auto_scheduler.h"
#include "app/services/core/rota/conflict_report.h"
#include "app/services/core/rota/pre_publish_lines.h"
#include "app/services/core/rota/rota_publish_results.h"
#include "tests/support/record_builders.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

using Failure = RotaSaveFailed::Failure;

// The message is built from names, not client ids: one line for each failure, then a blank line
// and the saved names when there are any.
TEST(RotaSaveFailedMessage, ListsFailuresByNameThenTheSavedOnes)
{
    struct Case
    {
        const char *what;
        QStringList saved;
        QList<Failure> failures;
        QString message;
    };
    // Code-unit order puts capitals before small letters, so "Oak" precedes "birch". In the last
    // case the input has c9 before c1, yet the line for c1 comes first: failures that share a name
    // are neither merged nor left in input order.
    const QList<Case> cases = {
        {"two of five fail: failures then the saved, each in code-unit order",
         {u"Oak"_s, u"Ash"_s, u"birch"_s},
         {{u"c5"_s, u"Zed"_s, u"boom"_s}, {u"c2"_s, u"Elm"_s, u"No broker client id"_s}},
         u"Elm: No broker client id\nZed: boom\n\nSaved: Ash, Oak, birch."_s},
        {"every client failed: no saved part", {}, {{u"c1"_s, u"Ash"_s, u"down"_s}}, u"Ash: down"_s},
        {"two clients of one name give two lines",
         {},
         {{u"c9"_s, u"Ash"_s, u"second"_s}, {u"c1"_s, u"Ash"_s, u"first"_s}},
         u"Ash: first\nAsh: second"_s},
    };
    for (const Case &c : cases) {
        const RotaSaveFailed failed(c.saved, c.failures);
        EXPECT_EQ(failed.message(), c.message) << c.what;
        // The exception's plain what() text must carry the same message as UTF-8, so a handler
        // that knows only the base exception still reports each failure.
        EXPECT_EQ(QString::fromUtf8(failed.what()), c.message) << c.what;
    }
}

TEST(PublishResult, MessageAndColourFollowTheOutcome)
{
    // The success text is supplied by the caller. It appears whole when nothing failed, and is
    // replaced once a site fails.
    const QString ok = u"Rota Saved to Cloud!"_s;
    struct Case
    {
        const char *what;
        PublishOutcome outcome;
        QString message;
        quint32 colour;
    };
    // An outcome holds the published sites, the failed sites, the sites with missing evidence and
    // the number of shifts concerned. Singular or plural follows the shift count and not the
    // number of sites: 3 shifts at Ash alone still read "their" and "those shifts". Missing
    // evidence only adds a note, whereas a failure changes the main sentence and turns the bar
    // red, even when both occur.
    const QList<Case> cases = {
        {"all published", {{u"Ash"_s, u"Oak"_s}, {}, {}, 0}, ok, RotaPublishTexts::green},
        {"one failed",
         {{u"Ash"_s, u"Oak"_s}, {u"Elm"_s}, {}, 0},
         u"Published to Ash, Oak. NOT published: Elm — those sites are still on their previous rota. Your draft is "
         u"saved, so you can publish again."_s,
         RotaPublishTexts::red},
        {"nothing published",
         {{}, {u"Ash"_s, u"Elm"_s}, {}, 0},
         u"Nothing was published — Ash, Elm could not be published. Your draft is saved; those sites are still on "
         u"their previous rota."_s,
         RotaPublishTexts::red},
        {"one shift without evidence",
         {{u"Ash"_s}, {}, {u"Ash"_s}, 1},
         ok
             + u" Note: 1 shift at Ash went live WITHOUT its working-time notice evidence being recorded. The rota IS "
               u"live — the compliance record for that shift needs checking."_s,
         RotaPublishTexts::orange},
        {"two shifts without evidence",
         {{u"Ash"_s, u"Oak"_s}, {}, {u"Ash"_s, u"Oak"_s}, 2},
         ok
             + u" Note: 2 shifts at Ash, Oak went live WITHOUT their working-time notice evidence being recorded. The "
               u"rota IS live — the compliance record for those shifts needs checking."_s,
         RotaPublishTexts::orange},
        {"a failure outranks missing evidence",
         {{u"Ash"_s}, {u"Elm"_s}, {u"Ash"_s}, 3},
         u"Published to Ash. NOT published: Elm — those sites are still on their previous rota. Your draft is saved, "
         u"so you can publish again. Note: 3 shifts at Ash went live WITHOUT their working-time notice evidence being "
         u"recorded. The rota IS live — the compliance record for those shifts needs checking."_s,
         RotaPublishTexts::red},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(RotaPublishTexts::publishResultMessage(c.outcome, ok), c.message) << c.what;
        EXPECT_EQ(RotaPublishTexts::publishResultColor(c.outcome), c.colour) << c.what;
    }
    EXPECT_EQ(PublishOutcome::empty(), PublishOutcome{});
}

// Start time and notice hours are set independently, so a case can give a later shift less notice
// and prove which of the two decides the order.
NoticeCheckShift redShift(int day, int hour, double notice, const char *band = "red")
{
    NoticeCheckShift s;
    s.startsAt = QDateTime(QDate(2025, 3, day), QTime(hour, 0));
    s.noticeHours = notice;
    s.band = QString::fromLatin1(band);
    return s;
}

// The counts are given separately from the shift list and need not agree with it, which lets a
// case show whether a line uses the count or the list.
NoticeCheckResult notice(qint64 breaches, qint64 warnings, QList<NoticeCheckShift> shifts = {})
{
    NoticeCheckResult r;
    r.noticeThresholdHours = 72;
    r.breachCount = breaches;
    r.warningCount = warnings;
    r.shifts = std::move(shifts);
    return r;
}

// The breach flag is given, not worked out from the hours, so a row can be over 48 without being a
// breach. The current average and the limit are the same for all rows.
WtrCheckStaff worker(const char *name, double projected, bool breach, bool optedOut)
{
    WtrCheckStaff row;
    row.fullName = QString::fromLatin1(name);
    row.currentAverageWeeklyHours = 44;
    row.projectedAverageWeeklyHours = projected;
    row.limitHours = 48;
    row.projectedBreach = breach;
    row.optedOut = optedOut;
    return row;
}

WtrCheckResult workingTime(QList<WtrCheckStaff> rows)
{
    WtrCheckResult r;
    r.referencePeriodWeeks = 17;
    r.staff = std::move(rows);
    // Counted from the stored rows, because the parameter has already been moved from. This keeps
    // the total in step with the flags.
    r.breachCount = std::count_if(r.staff.cbegin(), r.staff.cend(), [](const auto &s) { return s.projectedBreach; });
    return r;
}

// The heading takes its number from the breach count, while the indented lines below it come from
// the shift list.
TEST(PrePublishLines, NoticeLinesCountPluralsAndShowTheLeastNoticeFirst)
{
    using Line = PrePublishLines::Line;
    struct Case
    {
        const char *what;
        NoticeCheckResult result;
        QList<Line> lines;
    };
    // In the second case the heading says 1 although three red shifts are listed, so it follows
    // the given count. The red shifts are sorted by notice, 12.0, 20.0 and 30.25; the first two
    // are shown and the third becomes "and 1 more". The amber shift has the least notice of all,
    // 3.5 hours, but is not listed. Amber shifts get only a counted line, placed after the
    // breaches.
    const QList<Case> cases = {
        {"nothing to say", notice(0, 0), {}},
        {"one breach, three red shifts and an amber one",
         notice(1, 0, {redShift(5, 9, 30.25), redShift(4, 8, 12.0), redShift(6, 7, 3.5, "amber"), redShift(7, 20, 20)}),
         {{u"Oak — 1 shift below your 72-hour notice threshold."_s},
          {u"Tue 04 Mar, 08:00 — 12.0 h notice"_s, true},
          {u"Fri 07 Mar, 20:00 — 20.0 h notice"_s, true},
          {u"and 1 more"_s, true}}},
        {"two breaches and one warning",
         notice(2, 1, {redShift(3, 9, 1)}),
         {{u"Oak — 2 shifts below your 72-hour notice threshold."_s},
          {u"Mon 03 Mar, 09:00 — 1.0 h notice"_s, true},
          {u"Oak — 1 shift in your amber warning band."_s}}},
        {"warnings only", notice(0, 3), {{u"Oak — 3 shifts in your amber warning band."_s}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PrePublishLines::noticeLines(u"Oak"_s, c.result), c.lines) << c.what;
}

// Breaches come first even though Ann heads the input, and a worker who is both opted out and in
// breach appears once.
TEST(PrePublishLines, WorkingTimeListsBreachesThenOptedOutWorkersOverTheLimit)
{
    // Hours are shown to one decimal, so 50.04 reads 50.0. The comparison for opted-out workers is
    // strict, so 48.0 against a limit of 48 gives no line.
    const WtrCheckResult result = workingTime({
        worker("Ann", 50.04, false, true), // opted out, over: a note
        worker("Bob", 52.3, true, false),  // breach
        worker("Cy", 48.0, false, true),   // opted out, exactly at the limit: nothing
        worker("Di", 55.0, true, true),    // breach and opted out: once, as a breach
        worker("Ed", 60.0, false, false),  // over but no breach and not opted out: nothing
    });
    EXPECT_EQ(PrePublishLines::workingTimeLines(u"Oak"_s, result),
              (QStringList{
                  u"Oak — Bob would average 52.3 h/week over 17 weeks (now 44.0 h, limit 48 h)."_s,
                  u"Oak — Di would average 55.0 h/week over 17 weeks (now 44.0 h, limit 48 h)."_s,
                  u"Oak — Ann would average 50.0 h/week over 17 weeks (now 44.0 h, limit 48 h) — opted out, so this "
                  u"is not a breach, but it is still yours to monitor."_s,
              }));
}

// Whether the confirmation is needed and what it shows are separate questions: an opted-out worker
// over the limit does not raise it, but appears once something else does.
TEST(PrePublishLines, AnOptedOutWorkerAloneAsksNothingButShowsBesideABreach)
{
    PrePublishCheckReport optedOutOnly;
    optedOutOnly.addNoticeCheck(u"c1"_s, u"Oak"_s, notice(0, 0));
    optedOutOnly.addWtrCheck(u"c1"_s, u"Oak"_s, workingTime({worker("Ann", 51, false, true)}));
    // A note alone must not hold up publishing, yet it is still counted, as the next line shows.
    EXPECT_FALSE(optedOutOnly.hasAnything());
    EXPECT_EQ(PrePublishLines::wtrOptedOutOverLimitCount(optedOutOnly), 1);

    PrePublishCheckReport withBreach = optedOutOnly;
    // The breach belongs to another client, Elm, so it is the report as a whole that decides
    // whether Oak's opted-out line is shown.
    withBreach.addNoticeCheck(u"c2"_s, u"Elm"_s, notice(1, 0));
    EXPECT_TRUE(withBreach.hasAnything());
    EXPECT_TRUE(PrePublishLines::showsNotice(withBreach));
    EXPECT_TRUE(PrePublishLines::showsWorkingTime(withBreach)) << "the opted-out line shows in the dialog";
    EXPECT_EQ(PrePublishLines::uncheckedText({u"Ash"_s, u"Elm"_s}),
              u"These sites could not be checked, so nothing is known either way about them: Ash, Elm."_s);
}

// Builds a shift for the lists of those taken off and those that stay. Each one is "Early" at
// 08:00 in March 2025.
NoticeCheckDroppedShift droppedShift(const char *worker, int day, double notice)
{
    NoticeCheckDroppedShift s;
    s.staffName = QString::fromLatin1(worker);
    s.date = QDate(2025, 3, day);
    s.shiftName = u"Early"_s;
    // Reads the date set two lines above, so that assignment has to come first.
    s.startsAt = QDateTime(s.date, QTime(8, 0));
    s.noticeHours = notice;
    return s;
}

// Removing a shift asks for confirmation by itself; a shift that stays because it has started is
// shown but asks nothing.
TEST(PrePublishLines, ShiftsTakenOffAreNamedCountedAndAloneAskBeforePublishing)
{
    using Line = PrePublishLines::Line;
    // No breaches and no warnings, so if the report has anything to ask, the removed shifts are
    // the cause.
    NoticeCheckResult one = notice(0, 0);
    one.takenOff = {droppedShift("Ann", 4, 30)};
    NoticeCheckResult two = notice(0, 0);
    two.takenOff = {droppedShift("Ann", 4, 30), droppedShift("Bo", 5, 54.0)};
    two.stayingStarted = {droppedShift("Cy", 3, 0)};
    NoticeCheckResult stayingOnly = notice(0, 0);
    // Separates showing from asking: this result yields a line, yet the report must still have
    // nothing to ask.
    stayingOnly.stayingStarted = {droppedShift("Cy", 3, 0)};
    struct Case
    {
        const char *what;
        NoticeCheckResult result;
        QList<Line> lines;
        // Whether the report as a whole must stop for confirmation, which is not the same as
        // having lines to show.
        bool asks;
    };
    const QList<Case> cases = {
        {"nothing dropped", notice(0, 0), {}, false},
        {"one shift",
         one,
         {{u"Oak — 1 shift taken off the rota; it is entered in the cancellation register with the notice given."_s},
          {u"Ann · Tue 04 Mar · Early — 30.0 h notice"_s, true}},
         true},
        {"two shifts and a started one that stays",
         two,
         {{u"Oak — 2 shifts taken off the rota; each is entered in the cancellation register with the notice "
           u"given."_s},
          {u"Ann · Tue 04 Mar · Early — 30.0 h notice"_s, true},
          {u"Bo · Wed 05 Mar · Early — 54.0 h notice"_s, true},
          {u"Oak — Cy · Mon 03 Mar · Early has started, so it stays on the rota."_s}},
         true},
        {"a started shift only",
         stayingOnly,
         {{u"Oak — Cy · Mon 03 Mar · Early has started, so it stays on the rota."_s}},
         false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(PrePublishLines::takenOffLines(u"Oak"_s, c.result), c.lines) << c.what;
        PrePublishCheckReport report;
        report.addNoticeCheck(u"c1"_s, u"Oak"_s, c.result);
        EXPECT_EQ(report.hasAnything(), c.asks) << c.what;
        EXPECT_EQ(report.takenOffCount(), c.result.takenOff.size()) << c.what;
        // The section is visible exactly when there are lines, including the started-shift case
        // where nothing is asked.
        EXPECT_EQ(PrePublishLines::showsTakenOff(report), !c.lines.isEmpty()) << c.what;
    }
}

// Only the slot and the severity vary, as the selection of conflicted slots depends on those two.
SchedulerWarning warning(const QString &slot, ValidationSeverity severity)
{
    return SchedulerWarning{u"Ann"_s, u"msg"_s, slot, severity};
}

// Blocks are listed and warnings only counted, both limited to the days being published. A finding
// that cannot be tied to a date is kept, not dropped.
TEST(PrePublishLines, ThePlannersBlockingFindingsOfThePublishedDaysAreListedAndItsWarningsCounted)
{
    using V = ValidationSeverity;
    // Against 3 to 9 March, the block on the 10th falls outside. The undated Wednesday slot stays
    // in, and the second warning counts although it has no slot.
    const QList<SchedulerWarning> conflicts = {
        {u"Ann Lee"_s, u"P1 Block: Right to work not recorded"_s, u"c1_2025-03-03_early"_s, V::block},
        {u"Bob Ray"_s, u"Rest Block: Only 7.0h rest around Early shift (min 11h)"_s, u"c2_2025-03-04_night_1"_s,
         V::block},
        {u"Cy Oak"_s, u"P2 Block: Unavailable on this date (Early)"_s, u"c1_2025-03-10_early"_s, V::block},
        {u"Dee Fir"_s, u"P3 Warning: not a regular worker here"_s, u"c1_2025-03-05_early"_s, V::warning},
        {u"Dee Fir"_s, u"P4: 50.0h is above the maximum of 48h"_s, QString(), V::warning},
        {u"Eve Ash"_s, u"P1 Block: Contract ended"_s, u"c1_Wed_early"_s, V::block},
    };
    // Wraps the slot id in brackets, so the expected lines show that the label function was given
    // the full id, position suffix included.
    const auto label = [](const QString &slotId) -> QString { return u"<"_s + slotId + u">"_s; };
    const PrePublishLines::PlannerFindings week =
        PrePublishLines::plannerFindings(conflicts, QDate(2025, 3, 3), QDate(2025, 3, 9), label);
    EXPECT_EQ(
        week.blockingLines,
        (QStringList{u"<c1_2025-03-03_early> — Ann Lee: P1 Block: Right to work not recorded"_s,
                     u"<c2_2025-03-04_night_1> — Bob Ray: Rest Block: Only 7.0h rest around Early shift (min 11h)"_s,
                     u"<c1_Wed_early> — Eve Ash: P1 Block: Contract ended"_s}))
        << "the next week's block is not published now; an undated slot belongs to the week shown";
    // One warning is dated inside the week and the other has no slot; both count.
    EXPECT_EQ(week.warningCount, 2);
    EXPECT_EQ(PrePublishLines::plannerFindingsSummary(week),
              u"3 shifts break the planner's own rules and would be published as they are. Besides, 2 warnings (not "
              u"listed)."_s);

    // First and last day are the same, so both ends of the range must be inclusive for the block
    // on the 3rd to be found. With no warnings, the summary drops its second sentence.
    const PrePublishLines::PlannerFindings oneDay =
        PrePublishLines::plannerFindings(conflicts.mid(0, 1), QDate(2025, 3, 3), QDate(2025, 3, 3), label);
    EXPECT_EQ(PrePublishLines::plannerFindingsSummary(oneDay),
              u"1 shift breaks the planner's own rules and would be published as it is."_s);
    // Takes entries 3 and 4, the two warnings, so the list of blocks is empty.
    EXPECT_TRUE(PrePublishLines::plannerFindings(conflicts.mid(3, 2), QDate(2025, 3, 3), QDate(2025, 3, 9), label)
                    .blockingLines.isEmpty())
        << "warnings alone ask nothing";
}

// Slots are selected first and their days are then read from the ids, so whatever the first step
// leaves out cannot add a day in the second.
TEST(LiveRegeneration, ConflictedSlotsAreBlocksWithASlotAndTheirDatedDays)
{
    const QList<SchedulerWarning> warnings = {
        warning(u"c1_2025-03-04_p1"_s, ValidationSeverity::block),
        warning(u"c1_2025-03-04_p1"_s, ValidationSeverity::block),     // once
        warning(u"c2_2025-03-05_p1_1"_s, ValidationSeverity::warning), // soft: not conflicted
        warning(QString(), ValidationSeverity::block),                 // weekly hours: no slot
        warning(u"c2_2025-03-04_p2"_s, ValidationSeverity::block),
        warning(u"c2_2025-03-06_p2_2"_s, ValidationSeverity::block),
    };
    // Keeps only blocks that name a slot, each id once. The warning on 5 March is why that day is
    // missing from the days below.
    const QStringList conflicted = AutoFillReview::blockingSlotIds(warnings);
    EXPECT_EQ(conflicted, (QStringList{u"c1_2025-03-04_p1"_s, u"c2_2025-03-04_p2"_s, u"c2_2025-03-06_p2_2"_s}));
    // Two clients conflict on 4 March, but the day appears once. The trailing position in the last
    // id does not disturb the date.
    EXPECT_EQ(AutoFillReview::daysFromSlotIds(conflicted), (QList<QDate>{QDate(2025, 3, 4), QDate(2025, 3, 6)}));
    EXPECT_TRUE(AutoFillReview::daysFromSlotIds({u"c1_Wed_p1"_s, u"broken"_s, u"c1_2025-02-30_p1"_s}).isEmpty())
        << "older weekday ids and unreadable dates give no day";
}

// Only the openings are compared, so the wording after them can change without breaking this test.
// No conflicts gives a sentence of its own, not "0 conflicted day(s)".
TEST(LiveRegeneration, ChoiceTextsWithAndWithoutConflicts)
{
    EXPECT_TRUE(AutoFillReview::liveRegenerateChoiceText(2).startsWith(
        u"This range is already published to the LIVE rota and has 2 conflicted day(s) — e.g."_s));
    EXPECT_TRUE(AutoFillReview::liveRegenerateChoiceText(0).startsWith(
        u"This range is already published to the LIVE rota and currently has no conflicted days.\n\n"_s));
}

// A true flag means that the fact is missing. The names follow a fixed order, right to work,
// adjustments, visa status, joined by "and" throughout.
TEST(AutoFillGate, TheRefusalNamesTheMissingFactsInOrder)
{
    struct Case
    {
        bool rtw, adj, spons;
        QString named;
    };
    const QList<Case> cases = {
        {false, false, true, u"sponsored-worker visa status"_s},
        {true, false, true, u"right to work and sponsored-worker visa status"_s},
        {true, true, true, u"right to work and agreed reasonable adjustments and sponsored-worker visa status"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AutoFillReview::legalRulesRefusal(c.rtw, c.adj, c.spons),
                  u"Auto-Fill cannot run: "_s + c.named
                      + u" could not be loaded, and both are checks this app never skips. Try again once the "
                        u"connection is back."_s);
}

// A slot is left out only when its start is known to have passed. If the date or the pattern
// cannot be resolved, the slot is kept.
TEST(AutoFillGate, SlotsAlreadyUnderWayAreLeftOut)
{
    const QList<ShiftPattern> patterns = {
        ShiftPattern({u"early"_s, u"Early"_s, u"08:00"_s, u"16:00"_s, ShiftPattern::defaultColorValue, u"standard"_s}),
        ShiftPattern({u"late"_s, u"Late"_s, u"14:00"_s, u"22:00"_s, ShiftPattern::defaultColorValue, u"standard"_s})};
    // 12:00 on the UK clock (BST) on Wednesday 2 July 2025.
    const QDateTime now(QDate(2025, 7, 2), QTime(11, 0), Qt::UTC);
    struct Case
    {
        QString slot;
        bool kept;
    };
    // Against 12:00 on 2 July, 08:00 has passed and 14:00 has not. A position suffix makes no
    // difference to the start. The slot with the unknown pattern is kept although its date is
    // yesterday, because there is no start time to compare.
    const QList<Case> cases = {
        {u"c1_2025-07-01_late"_s, false},                               // yesterday
        {u"c1_2025-07-02_early"_s, false},                              // started at 08:00 today
        {u"c1_2025-07-02_early_1"_s, false},                            // a second position of it
        {u"c1_2025-07-02_late"_s, true},                                // starts at 14:00
        {u"c1_2025-07-03_early"_s, true},    {u"c1_Mon_early"_s, true}, // an older weekday key: no date to judge by
        {u"c1_2025-07-01_gone"_s, true},                                // a pattern no longer known
    };
    QStringList all, kept;
    // The expected list is built in input order, so the filter must also preserve the order of the
    // ids.
    for (const Case &c : cases) {
        all << c.slot;
        if (c.kept)
            kept << c.slot;
    }
    EXPECT_EQ(AutoFillReview::notStartedSlotIds(all, patterns, now), kept);
}

// Filled is the number of proposals and unfilled the number of warnings. The percentage is the
// share of proposals whose worker is assigned to that slot's own client.
TEST(AutoFillPreview, FiguresCountRegularWorkersOfEachClient)
{
    const QList<ServiceUserModel> clients = {
        testsupport::client(u"c1"_s, {},
                            [](auto &f) {
                                f.assignedStaffIds = {u"e1"_s, u"e2"_s};
                            }),
        testsupport::client(u"c2"_s, {}, [](auto &f) { f.assignedStaffIds = {u"e3"_s}; }),
    };
    // Turns pairs of slot id and employee id into a result. The warnings are left blank because
    // the figures need only their number.
    const auto result = [](QList<QPair<const char *, const char *>> proposals, int warnings) {
        ScheduleResult r;
        for (const auto &[slot, staff] : proposals)
            r.proposals.insert(QString::fromLatin1(slot), testsupport::employee(QString::fromLatin1(staff)));
        for (int i = 0; i < warnings; ++i)
            r.warnings << SchedulerWarning{};
        return r;
    };
    struct Case
    {
        ScheduleResult result;
        qsizetype filled, unfilled;
        int regular;
    };
    // In the first case e1 is regular at c1 but not at c2, so 3 of 4 gives 75. In the second, cX
    // matches no client, so its proposal counts as filled but not as regular: 2 of 3 is 66.7,
    // rounded to 67. With no proposals the share is 0, which avoids dividing by zero.
    const QList<Case> cases = {
        {result({{"c1_2025-03-03_p", "e1"},
                 {"c1_2025-03-04_p", "e2"},
                 {"c2_2025-03-03_p", "e3"},
                 {"c2_2025-03-04_p", "e1"}},
                1),
         4, 1, 75},
        {result({{"c1_2025-03-03_p", "e1"}, {"c2_2025-03-03_p", "e3"}, {"cX_2025-03-03_p", "e1"}}, 0), 3, 0, 67},
        {result({}, 2), 0, 2, 0},
    };
    for (const Case &c : cases) {
        const AutoFillReview::PreviewFigures f = AutoFillReview::previewFigures(c.result, clients);
        EXPECT_EQ(f.filled, c.filled);
        EXPECT_EQ(f.unfilled, c.unfilled);
        EXPECT_EQ(f.regularPercent, c.regular);
    }
}

// Each proposal is broken down into client, date, pattern and employee. Slots without a date are
// skipped, because notice cannot be measured without one.
TEST(AutoFillPreview, NoticePreviewGroupsDatedProposalsByClient)
{
    QMap<QString, EmployeeModel> proposals;
    proposals.insert(u"c1_2025-03-04_night_2"_s, testsupport::employee(u"e1"_s));
    proposals.insert(u"c1_2025-03-03_day"_s, testsupport::employee(u"e2"_s));
    proposals.insert(u"c2_Mon_day"_s, testsupport::employee(u"e3"_s)); // no date: no preview
    const auto groups = AutoFillReview::noticePreviewGroups(proposals);
    // c2 had only an undated slot, so it gets no entry at all, not an empty group.
    ASSERT_EQ(groups.keys(), QStringList{u"c1"_s});
    const QList<NoticePreviewProposal> &c1 = groups[u"c1"_s];
    // Stops the test here if the size is wrong, since the lines below read the second element.
    ASSERT_EQ(c1.size(), 2);
    // The 4 March slot was inserted first but comes second, after 3 March. Its full id is kept as
    // the reference, while the pattern id below loses the position: "night_2" becomes "night".
    EXPECT_EQ(c1[1].slotReference, u"c1_2025-03-04_night_2"_s);
    EXPECT_EQ(c1[1].date, QDate(2025, 3, 4));
    EXPECT_EQ(c1[1].shiftPatternId, u"night"_s);
    EXPECT_EQ(c1[1].employeeId, u"e1"_s);
}

} // namespace TAVRIN_UNIT
} // namespace
