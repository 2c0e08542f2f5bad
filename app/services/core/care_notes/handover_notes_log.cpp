#include "app/services/core/care_notes/handover_notes_log.h"

#include "app/services/core/care_notes/handover_note_display.h"

#include <QLocale>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace handover_log {

namespace {

QLocale ukLocale()
{
    return QLocale(QLocale::English, QLocale::UnitedKingdom);
}

} // namespace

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
    if (range.end < range.start)
        return u"The end date must be on or after the start date."_s;
    if (range.start.daysTo(range.end) > kMaxRangeDays)
        return u"Choose a range of 92 days or fewer."_s;
    return std::nullopt;
}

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

bool followUpDueBefore(const HandoverNoteModel &a, const HandoverNoteModel &b)
{
    if (!a.followUpNextDueAt || !b.followUpNextDueAt)
        return a.followUpNextDueAt.has_value() && !b.followUpNextDueAt.has_value();
    return *a.followUpNextDueAt < *b.followUpNextDueAt;
}

QDateTime entryTime(const Entry &entry)
{
    if (const auto *note = std::get_if<HandoverNoteModel>(&entry))
        return note->createdAt;
    if (const auto *completion = std::get_if<ChecklistCompletionModel>(&entry))
        return completion->lastTickedAt.value_or(completion->shiftStartsAt);
    const auto &task = std::get<TaskOccurrenceModel>(entry);
    if (task.completedAt)
        return *task.completedAt;
    return task.submittedAt.value_or(task.dueAt);
}

QList<Entry> timeline(const QList<HandoverNoteModel> &notes, const QList<ChecklistCompletionModel> &completions,
                      const QList<TaskOccurrenceModel> &tasks)
{
    QList<std::pair<QDateTime, Entry>> keyed;
    keyed.reserve(notes.size() + completions.size() + tasks.size());
    for (const auto &n : notes)
        keyed.append({n.createdAt, Entry(n)});
    for (const auto &c : completions) {
        Entry e(c);
        keyed.append({entryTime(e), std::move(e)});
    }
    for (const auto &t : tasks) {
        Entry e(t);
        keyed.append({entryTime(e), std::move(e)});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QList<Entry> out;
    out.reserve(keyed.size());
    for (auto &[time, entry] : keyed)
        out.append(std::move(entry));
    return out;
}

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
