/*
 * Turns what has been loaded for the notes log into what is listed and what is said about it. A
 * picked range is checked, open follow-ups are merged into the range notes by id, the filters
 * decide entry by entry, and timelineOrder puts notes, completions and tasks into one order that
 * timeline then copies out. The other functions build labels, caveats and names as text. Nothing
 * is kept between calls; client and staff names come in through callbacks.
 */
#include "app/services/core/care_notes/handover_notes_log.h"

#include "app/services/core/care_notes/handover_note_display.h"

#include <QLocale>
#include <QSet>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace handover_log {

namespace {

QLocale ukLocale()
{
    return QLocale(QLocale::English, QLocale::UnitedKingdom);
}

} // namespace

// Both ends count, so going back three days gives four: for 14 March the range is 11 to 14 March.
DateRange openingRange(const QDate &today)
{
    return {today.addDays(-3), today};
}

QString rangeLabel(const DateRange &range)
{
    const QLocale uk = ukLocale();
    return uk.toString(range.start, u"d MMM"_s) + u" - "_s + uk.toString(range.end, u"d MMM yyyy"_s);
}

std::optional<QString> rangeRefusal(const DateRange &range)
{
    // The reversed range has to be refused first: its daysTo is negative and would pass the length
    // test.
    if (range.end < range.start)
        return u"The end date must be on or after the start date."_s;
    if (range.start.daysTo(range.end) > kMaxRangeDays)
        return u"Choose a range of 92 days or fewer."_s;
    return std::nullopt;
}

// The ids of the range notes go into the set first, so when a note is in both lists the range's
// copy is kept and the follow-up's is dropped. An empty follow-up list returns the range untouched
// and unsorted.
QList<HandoverNoteModel> mergeFollowUps(const QList<HandoverNoteModel> &range,
                                        const QList<HandoverNoteModel> &followUps)
{
    if (followUps.isEmpty())
        return range;
    QSet<QString> seen;
    seen.reserve(range.size() + followUps.size());
    for (const HandoverNoteModel &note : range)
        seen.insert(note.id);
    QList<HandoverNoteModel> out = range;
    for (const HandoverNoteModel &note : followUps) {
        if (seen.contains(note.id))
            continue;
        // Recorded as it is appended, so an id that occurs twice among the follow-ups is added
        // once.
        seen.insert(note.id);
        out.append(note);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const HandoverNoteModel &a, const HandoverNoteModel &b) { return a.createdAt > b.createdAt; });
    return out;
}

bool noteShown(const HandoverNoteModel &note, const Filters &filters, const ClientIdOf &clientIdOf)
{
    if (note.isDeleted && !filters.showDeleted)
        return false;
    if (filters.type && note.noteTypeText != *filters.type)
        return false;
    // The site is tested before it is dereferenced, so a note without one fails a client filter.
    // clientIdOf is called only while that filter is set.
    if (filters.client && (!note.siteId || clientIdOf(*note.siteId) != *filters.client))
        return false;
    return true;
}

bool completionShown(const ChecklistCompletionModel &completion, const Filters &filters, const ClientIdOf &clientIdOf)
{
    if (filters.type)
        return false;
    if (!filters.client)
        return true;
    return completion.siteId && clientIdOf(*completion.siteId) == *filters.client;
}

// Keeps the strict weak ordering that the standard sorts need: with one date missing the dated
// note comes first, and with both missing neither precedes the other.
bool followUpDueBefore(const HandoverNoteModel &a, const HandoverNoteModel &b)
{
    if (!a.followUpNextDueAt || !b.followUpNextDueAt)
        return a.followUpNextDueAt.has_value() && !b.followUpNextDueAt.has_value();
    return *a.followUpNextDueAt < *b.followUpNextDueAt;
}

namespace {

// A checklist with no tick yet still gets a place in the timeline, at the start of its shift.
QDateTime completionTime(const ChecklistCompletionModel &completion)
{
    return completion.lastTickedAt.value_or(completion.shiftStartsAt);
}

QDateTime taskTime(const TaskOccurrenceModel &task)
{
    if (task.completedAt)
        return *task.completedAt;
    return task.submittedAt.value_or(task.dueAt);
}

} // namespace

// Uses the same helpers as timelineOrder, so an entry's time agrees with its place in the order.
QDateTime entryTime(const Entry &entry)
{
    if (const auto *note = std::get_if<HandoverNoteModel>(&entry))
        return note->createdAt;
    if (const auto *completion = std::get_if<ChecklistCompletionModel>(&entry))
        return completionTime(*completion);
    return taskTime(std::get<TaskOccurrenceModel>(entry));
}

std::vector<TimelineSlot> timelineOrder(const QList<HandoverNoteModel> &notes,
                                        const QList<ChecklistCompletionModel> &completions,
                                        const QList<TaskOccurrenceModel> &tasks)
{
    // Each entry's time is turned into its instant once: comparing two QDateTimes of different time specs
    // converts the local one on every comparison, a time-zone look-up each, thousands of them per sort.
    // An invalid time sorts before every valid one and ties with another invalid one, as QDateTime does.
    struct Key
    {
        // Kept beside msecs because 0 is also a real instant, the epoch, and could not mark an
        // invalid time.
        bool valid;
        qint64 msecs;
        TimelineSlot slot;
    };
    std::vector<Key> keys;
    keys.reserve(std::size_t(notes.size() + completions.size() + tasks.size()));
    const auto add = [&keys](const QDateTime &time, TimelineSlot::List list, qsizetype at) {
        const bool valid = time.isValid();
        keys.push_back({valid, valid ? time.toMSecsSinceEpoch() : 0, {list, at}});
    };
    // The lists are added in this order because the stable sort leaves ties as they were pushed.
    for (qsizetype i = 0; i < notes.size(); ++i)
        add(notes.at(i).createdAt, TimelineSlot::notes, i);
    for (qsizetype i = 0; i < completions.size(); ++i)
        add(completionTime(completions.at(i)), TimelineSlot::completions, i);
    for (qsizetype i = 0; i < tasks.size(); ++i)
        add(taskTime(tasks.at(i)), TimelineSlot::tasks, i);
    // Newest first, with invalid times at the end: instants 100, invalid, 300 come out as 300,
    // 100, invalid. Two invalid keys both hold 0 and so tie.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Key &a, const Key &b) { return a.valid != b.valid ? a.valid : a.msecs > b.msecs; });
    std::vector<TimelineSlot> out;
    out.reserve(keys.size());
    for (const Key &key : keys)
        out.push_back(key.slot);
    return out;
}

QList<Entry> timeline(const QList<HandoverNoteModel> &notes, const QList<ChecklistCompletionModel> &completions,
                      const QList<TaskOccurrenceModel> &tasks)
{
    const std::vector<TimelineSlot> order = timelineOrder(notes, completions, tasks);
    QList<Entry> out;
    out.reserve(qsizetype(order.size()));
    for (const TimelineSlot &slot : order) {
        if (slot.list == TimelineSlot::notes)
            out.append(Entry(notes.at(slot.at)));
        else if (slot.list == TimelineSlot::completions)
            out.append(Entry(completions.at(slot.at)));
        else
            out.append(Entry(tasks.at(slot.at)));
    }
    return out;
}

// The double failure is tested first, else the completions case would answer and leave the tasks
// unmentioned. Without a failure there is still a text, since a short list needs its warning even
// then.
QString secondaryCaveat(bool completionsFailed, bool tasksFailed, const QString &workersLower)
{
    if (completionsFailed && tasksFailed)
        return u"Checklist completions and completed tasks could not be loaded \u2014 the list below is notes only."_s;
    if (completionsFailed)
        return u"Checklist completions could not be loaded \u2014 they are missing from the list below."_s;
    if (tasksFailed)
        return u"Completed tasks could not be loaded \u2014 they are missing from the list below."_s;
    return u"Checklist completions and completed tasks show only what "_s + workersLower
           + u" actually opened \u2014 an empty or short list here does not mean everything was done."_s;
}

QString followUpsCaveat()
{
    return u"Notes with an open follow-up could not be loaded \u2014 older ones may be missing from the list below."_s;
}

// The 1000 and 500 are written into the sentences, so a change to kNotesCap, kCompletionsCap or
// kTasksCap has to be made here as well. The closing sentence about the filters is added once,
// however many sources were cut.
std::optional<QString> truncationBanner(bool notes, bool completions, bool tasks)
{
    QStringList parts;
    if (notes)
        parts << u"Showing the most recent 1000 notes only. Older notes \u2014 including any with an outstanding "
                 "follow-up \u2014 are not listed here."_s;
    if (completions)
        parts << u"Showing the most recent 500 checklist completions in this date range only. Older completions "
                 "in the selected dates are not listed here."_s;
    if (tasks)
        parts << u"Showing the most recent 500 completed tasks in this date range only. Older completed tasks in "
                 "the selected dates are not listed here."_s;
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(u' ') + u" The filters above narrow what is already loaded; they do not reach further back."_s;
}

// At most four characters after trimming keeps toInt far from overflow, and the digit test refuses
// signs, points and inner blanks. " 60 " gives 60, "0005" gives 5, "+30" and "1441" give none.
std::optional<int> intervalMinutes(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > 4)
        return std::nullopt;
    for (const QChar c : trimmed)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const int minutes = trimmed.toInt();
    if (minutes < 5 || minutes > 1440)
        return std::nullopt;
    return minutes;
}

// An author name of blanks counts as missing. An unset look-up function is treated like one that
// finds nothing.
QString authorName(const HandoverNoteModel &note, const std::function<QString(const QString &)> &staffName)
{
    const QString own = note.authorName.value_or(QString()).trimmed();
    if (!own.isEmpty())
        return own;
    const QString named = staffName ? staffName(note.authorId) : QString();
    if (!named.isEmpty())
        return named;
    return HandoverNoteDisplay::authorLabel(note.authorType);
}

// No result means the note has no client; a client whose name cannot be found still gets a text,
// so the two cases stay apart. With the word "resident" that text is "Unknown resident".
std::optional<QString> clientName(const HandoverNoteModel &note,
                                  const std::function<QString(const QString &)> &clientNameOf,
                                  const QString &clientWordLower)
{
    if (!note.siteId)
        return std::nullopt;
    const QString own = note.clientName.value_or(QString()).trimmed();
    if (!own.isEmpty())
        return own;
    const QString named = clientNameOf ? clientNameOf(*note.siteId) : QString();
    if (!named.isEmpty())
        return named;
    return u"Unknown "_s + clientWordLower;
}

QString noteWhen(const HandoverNoteModel &note)
{
    const QString when = ukLocale().toString(HandoverNoteDisplay::eventTime(note), u"dd MMM yyyy HH:mm"_s);
    return HandoverNoteDisplay::hasOwnEventTime(note) ? u"Occurred "_s + when : when;
}

} // namespace handover_log
