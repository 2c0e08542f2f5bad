// The notes log's rules: the opening range and the range limits, one poll's two answers merged, the
// caps, the filters, the timeline and follow-up order, and the lines that say what could not be read.
#include "app/services/core/care_notes/handover_notes_log.h"
#include "app/services/core/sector_vocabulary.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

namespace hlog = handover_log;

// Sets the type both as text and as enum. The creation time doubles as the update time, and no
// follow-up date, author name or client name is set, so a test adds just what it is about.
HandoverNoteModel note(const QString &id, const QDateTime &createdAt, std::optional<QString> site = std::nullopt)
{
    HandoverNoteModel n;
    n.id = id;
    n.organisationId = u"o"_s;
    n.noteTypeText = u"handover"_s;
    n.noteType = HandoverNoteType::handover;
    n.authorType = u"staff"_s;
    n.authorId = u"s1"_s;
    n.siteId = std::move(site);
    n.createdAt = createdAt;
    n.updatedAt = createdAt;
    return n;
}

// The year is fixed at 2026, so a date in another year has to be shifted by the caller.
QDateTime utc(int month, int day, int hour = 12)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, 0), Qt::UTC);
}

QStringList ids(const QList<HandoverNoteModel> &notes)
{
    QStringList out;
    for (const auto &n : notes)
        out << n.id;
    return out;
}

// The range opens on the four days to today and is the same in every zone: it is made from a date.
TEST(HandoverNotesLog, RangesOpenOnFourDaysAndRefuseMoreThan92)
{
    for (const char *zone : {"Europe/London", "UTC", "America/New_York"}) {
        // At 23:30 in New York it is already the 15th in UTC. Taking the date from the zoned time
        // keeps it at the 14th, and the range then starts three days earlier, on the 11th.
        const QDate today = QDateTime(QDate(2026, 3, 14), QTime(23, 30), QTimeZone(zone)).date();
        const hlog::DateRange range = hlog::openingRange(today);
        EXPECT_EQ(range, (hlog::DateRange{QDate(2026, 3, 11), QDate(2026, 3, 14)})) << zone;
        EXPECT_EQ(hlog::rangeLabel(range), u"11 Mar - 14 Mar 2026"_s) << zone;
    }
    struct Case
    {
        hlog::DateRange range;
        std::optional<QString> refusal;
    };
    const QString tooLong = u"Choose a range of 92 days or fewer."_s;
    // The limit is on the days between the two dates: from 1 August, 1 November is 92 days on and
    // accepted, while 2 November is 93 and refused. A single day is a valid range, and an end
    // before the start has its own message.
    const Case cases[] = {
        {{QDate(2026, 3, 14), QDate(2026, 3, 14)}, std::nullopt},
        {{QDate(2026, 3, 14), QDate(2026, 3, 13)}, u"The end date must be on or after the start date."_s},
        // Across the October change of the clocks: the count is of dates, not of hours.
        {{QDate(2026, 8, 1), QDate(2026, 8, 1).addDays(92)}, std::nullopt},
        {{QDate(2026, 8, 1), QDate(2026, 8, 1).addDays(93)}, tooLong},
        {{QDate(2026, 10, 1), QDate(2026, 10, 1).addDays(92)}, std::nullopt},
        {{QDate(2026, 10, 1), QDate(2026, 10, 1).addDays(93)}, tooLong},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hlog::rangeRefusal(c.range), c.refusal)
            << c.range.start.toString().toStdString() << " " << c.range.end.toString().toStdString();
}

TEST(HandoverNotesLog, OpenFollowUpsAreMergedOnceNewestFirst)
{
    // Deliberately oldest first, so the test can tell an untouched list from a sorted one.
    const QList<HandoverNoteModel> range = {note(u"b"_s, utc(3, 12)), note(u"a"_s, utc(3, 14))};
    // No follow-ups: the server's order stands.
    EXPECT_EQ(ids(hlog::mergeFollowUps(range, {})), (QStringList{u"b"_s, u"a"_s}));
    // One in both answers, one twice, one written six months before the range.
    const QList<HandoverNoteModel> followUps = {note(u"a"_s, utc(3, 14)), note(u"old"_s, utc(9, 1).addYears(-1)),
                                                note(u"old"_s, utc(9, 1).addYears(-1)), note(u"mid"_s, utc(3, 13))};
    // Notes are matched by id, then the merged list is sorted by creation time. Note "a" from both
    // answers and the repeated "old" each appear once, and "b" moves behind "a" and "mid" although
    // the server sent it first.
    EXPECT_EQ(ids(hlog::mergeFollowUps(range, followUps)), (QStringList{u"a"_s, u"mid"_s, u"b"_s, u"old"_s}));
}

TEST(HandoverNotesLog, CapsAreCountedOnTheWholeDelivery)
{
    QList<HandoverNoteModel> range;
    // One second apart, so every note has its own place in the order, and 999 is one short of the
    // cap.
    for (int i = 0; i < 999; ++i)
        range.append(note(u"n%1"_s.arg(i), utc(3, 14).addSecs(-i)));
    EXPECT_FALSE(hlog::notesTruncated(hlog::mergeFollowUps(range, {})));
    // A single older follow-up brings the merged list to 1000, and reaching the cap already counts
    // as truncated. Counting the range alone would miss it.
    EXPECT_TRUE(hlog::notesTruncated(hlog::mergeFollowUps(range, {note(u"old"_s, utc(1, 2))})));
    range.append(note(u"n999"_s, utc(3, 1)));
    EXPECT_TRUE(hlog::notesTruncated(hlog::mergeFollowUps(range, {})));

    // The flags stand for notes, checklists and completed tasks, in that order. Each one set adds
    // its own sentences, the remark on filters closes the banner, and with none set there is no
    // banner at all.
    EXPECT_EQ(hlog::truncationBanner(false, false, false), std::nullopt);
    EXPECT_EQ(hlog::truncationBanner(true, false, true),
              u"Showing the most recent 1000 notes only. Older notes \u2014 including any with an outstanding "
              "follow-up \u2014 are not listed here. Showing the most recent 500 completed tasks in this date range "
              "only. Older completed tasks in the selected dates are not listed here. The filters above narrow what "
              "is already loaded; they do not reach further back."_s);
    EXPECT_TRUE(hlog::truncationBanner(false, true, false)->startsWith(u"Showing the most recent 500 checklist"_s));
}

TEST(HandoverNotesLog, FiltersNarrowNotesAndCompletions)
{
    // Notes hold a site id while the filter holds a client id. The prefix makes the two differ, so
    // a filter that compared the site directly would find nothing.
    const hlog::ClientIdOf clientIdOf = [](const QString &site) -> QString { return u"fs-"_s + site; };
    HandoverNoteModel deleted = note(u"d"_s, utc(3, 14), u"s1"_s);
    deleted.isDeleted = true;
    HandoverNoteModel incident = note(u"i"_s, utc(3, 14), u"s2"_s);
    // Only the text is changed and the enum still says handover, so the type filter is shown to go
    // by the stored text.
    incident.noteTypeText = u"incident"_s;
    const HandoverNoteModel noClient = note(u"x"_s, utc(3, 14));
    const QList<HandoverNoteModel> notes = {deleted, incident, noClient};
    const auto shown = [&](const hlog::Filters &filters) {
        QStringList out;
        for (const auto &n : notes)
            if (hlog::noteShown(n, filters, clientIdOf))
                out << n.id;
        return out;
    };
    struct Case
    {
        hlog::Filters filters;
        QStringList notes;
    };
    // The filters add up: a deleted note of the chosen client still needs showDeleted. The type
    // must match in exact case, and the note without a site drops out once a client is chosen.
    const Case cases[] = {
        {{}, {u"i"_s, u"x"_s}},
        {{.showDeleted = true}, {u"d"_s, u"i"_s, u"x"_s}},
        {{.type = u"incident"_s}, {u"i"_s}},
        {{.type = u"Incident"_s}, {}},
        {{.client = u"fs-s1"_s}, {}},
        {{.client = u"fs-s1"_s, .showDeleted = true}, {u"d"_s}},
        {{.client = u"fs-s2"_s}, {u"i"_s}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shown(c.filters), c.notes);

    ChecklistCompletionModel here, nowhere;
    here.siteId = u"s1"_s;
    EXPECT_TRUE(hlog::completionShown(nowhere, {}, clientIdOf));
    EXPECT_TRUE(hlog::completionShown(here, {.client = u"fs-s1"_s}, clientIdOf));
    EXPECT_FALSE(hlog::completionShown(nowhere, {.client = u"fs-s1"_s}, clientIdOf));
    // A completion has no note type, so choosing one hides it even though no client filter is set.
    EXPECT_FALSE(hlog::completionShown(here, {.type = u"incident"_s}, clientIdOf));
}

TEST(HandoverNotesLog, TimelineAndFollowUpOrder)
{
    // Each entry is placed by its most telling time. A checklist goes by its last tick, or by the
    // shift's start when nothing was ticked; a task by completion, then submission, then due time.
    // The unused times here are set to older dates, so picking the wrong one would move the entry.
    ChecklistCompletionModel ticked, unticked;
    ticked.checklistName = u"ticked"_s;
    ticked.shiftStartsAt = utc(3, 10);
    ticked.lastTickedAt = utc(3, 14, 9);
    unticked.checklistName = u"unticked"_s;
    unticked.shiftStartsAt = utc(3, 13);
    TaskOccurrenceModel done, submitted, due;
    done.taskName = u"done"_s;
    done.dueAt = utc(3, 1);
    done.completedAt = utc(3, 14, 11);
    done.submittedAt = utc(3, 1);
    submitted.taskName = u"submitted"_s;
    submitted.dueAt = utc(3, 1);
    submitted.submittedAt = utc(3, 12);
    due.taskName = u"due"_s;
    due.dueAt = utc(3, 11);
    // Reduces the mixed entries to names. The last branch assumes a task, and std::get throws if
    // an entry ever holds some other type.
    const auto order = [](const QList<hlog::Entry> &entries) {
        QStringList out;
        for (const hlog::Entry &e : entries) {
            if (const auto *n = std::get_if<HandoverNoteModel>(&e))
                out << n->id;
            else if (const auto *c = std::get_if<ChecklistCompletionModel>(&e))
                out << c->checklistName;
            else
                out << std::get<TaskOccurrenceModel>(e).taskName;
        }
        return out;
    };
    // On 14 March "done" stands at 11:00, "n" at 10:00 and "ticked" at 9:00; the others follow on
    // the 13th, 12th and 11th.
    EXPECT_EQ(order(hlog::timeline({note(u"n"_s, utc(3, 14, 10))}, {ticked, unticked}, {done, submitted, due})),
              (QStringList{u"done"_s, u"n"_s, u"ticked"_s, u"unticked"_s, u"submitted"_s, u"due"_s}));

    // Local times (the completions' and tasks') against the notes' UTC ones go by the instant; equal
    // instants keep notes, then completions, then tasks; a time that could not be read comes last.
    ChecklistCompletionModel later, tie;
    later.checklistName = u"later"_s;
    // Half an hour after the note, but held as local time. Comparing clock readings instead of
    // instants would misplace it on a machine away from UTC.
    later.shiftStartsAt = utc(3, 14, 10).addSecs(1800).toLocalTime();
    tie.checklistName = u"tie"_s;
    tie.shiftStartsAt = utc(3, 14, 10).toLocalTime();
    TaskOccurrenceModel unread, unread2, tieTask;
    unread.taskName = u"unread"_s;
    unread2.taskName = u"unread2"_s;
    tieTask.taskName = u"tieTask"_s;
    tieTask.dueAt = utc(3, 14, 10).toLocalTime();
    // The two tasks without any time also keep the order they came in, so the list does not
    // shuffle between polls.
    EXPECT_EQ(order(hlog::timeline({note(u"n"_s, utc(3, 14, 10))}, {tie, later}, {unread, tieTask, unread2})),
              (QStringList{u"later"_s, u"n"_s, u"tie"_s, u"tieTask"_s, u"unread"_s, u"unread2"_s}));

    QList<HandoverNoteModel> followUps = {note(u"undated"_s, utc(3, 1)), note(u"next_week"_s, utc(3, 1)),
                                          note(u"yesterday"_s, utc(3, 1)), note(u"undated2"_s, utc(3, 1))};
    followUps[1].followUpNextDueAt = utc(3, 21);
    followUps[2].followUpNextDueAt = utc(3, 13);
    // The comparison puts dated notes before undated ones and treats two undated ones as equal.
    // The stable sort is what then keeps "undated" ahead of "undated2".
    std::stable_sort(followUps.begin(), followUps.end(), hlog::followUpDueBefore);
    EXPECT_EQ(ids(followUps), (QStringList{u"yesterday"_s, u"next_week"_s, u"undated"_s, u"undated2"_s}));
}

TEST(HandoverNotesLog, CaveatsIntervalsAndNames)
{
    // The flags say that checklists or tasks failed to load, in that order. The staff word appears
    // only when both loaded, which is why the later calls can pass an empty one.
    EXPECT_EQ(hlog::secondaryCaveat(false, false, u"care workers"_s),
              u"Checklist completions and completed tasks show only what care workers actually opened \u2014 an "
              "empty or short list here does not mean everything was done."_s);
    EXPECT_EQ(hlog::secondaryCaveat(false, true, {}),
              u"Completed tasks could not be loaded \u2014 they are missing from the list below."_s);
    EXPECT_EQ(hlog::secondaryCaveat(true, false, {}),
              u"Checklist completions could not be loaded \u2014 they are missing from the list below."_s);
    EXPECT_EQ(hlog::secondaryCaveat(true, true, {}),
              u"Checklist completions and completed tasks could not be loaded \u2014 the list below is notes only."_s);

    // Whole minutes from 5 to 1440, both ends included. Spaces around the number are dropped but
    // not those inside it, and a sign or a decimal point makes the text unreadable rather than
    // being rounded or ignored.
    const std::pair<QString, std::optional<int>> intervals[] = {
        {u" 30 "_s, 30},
        {u"5"_s, 5},
        {u"1440"_s, 1440},
        {u"4"_s, std::nullopt},
        {u"1441"_s, std::nullopt},
        {u"30.5"_s, std::nullopt},
        {u""_s, std::nullopt},
        {u"-5"_s, std::nullopt},
        {u"+30"_s, std::nullopt},
        {u"3 0"_s, std::nullopt},
        {u"\u0663\u0660"_s, std::nullopt}, // other scripts' digits
    };
    for (const auto &[text, minutes] : intervals)
        EXPECT_EQ(hlog::intervalMinutes(text), minutes) << text.toStdString();

    // The vocabulary is shared by the whole process and these tests have no fixture to restore it,
    // so words adopted by an earlier test could otherwise show up in the names below.
    SectorVocabulary::instance().reset();
    const auto noStaff = [](const QString &) { return QString(); };
    HandoverNoteModel n = note(u"n"_s, utc(3, 14), u"s9"_s);
    n.authorName = u"  "_s;
    n.authorType = u"office_staff"_s;
    // A blank stored name counts as none. With no match by author id either, the label of the
    // author's role is shown.
    EXPECT_EQ(hlog::authorName(n, noStaff), u"Manager"_s);
    EXPECT_EQ(hlog::authorName(n, [](const QString &id) { return id == u"s1" ? u"Ann Lee"_s : QString(); }),
              u"Ann Lee"_s);
    n.authorName = u" Bea "_s;
    EXPECT_EQ(hlog::authorName(n, noStaff), u"Bea"_s);
    // The note has a site but neither a stored name nor a match, so the line says "Unknown" with
    // the caller's own word for a client.
    EXPECT_EQ(hlog::clientName(n, noStaff, u"client"_s), u"Unknown client"_s);
    EXPECT_EQ(hlog::clientName(
                  n, [](const QString &) { return u"Rose"_s; }, u"client"_s),
              u"Rose"_s);
    n.clientName = u"Rose House"_s;
    EXPECT_EQ(hlog::clientName(n, noStaff, u"client"_s), u"Rose House"_s);
    n.siteId.reset();
    // Without a site there is no client to name, so the result is empty even though the note still
    // carries "Rose House".
    EXPECT_EQ(hlog::clientName(n, noStaff, u"client"_s), std::nullopt);
}

} // namespace TAVRIN_UNIT
} // namespace
