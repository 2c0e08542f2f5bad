// The rules of the notes log: the range it opens on and may be set to, how one poll's two answers (the
// range and every open follow-up) become one list, the filters, the order of the timeline and of the
// pinned follow-ups, and the lines that say when a source failed or was cut short. Pure; the screen and
// its printed pack both use it.
#pragma once

#include "app/models/care_notes/handover_note_models.h"
#include "app/models/care_notes/task_checklist_models.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace handover_log {

/// One notes answer holds at most this many notes; one completion or task answer at most 500.
inline constexpr qsizetype kNotesCap = 1000;
inline constexpr qsizetype kCompletionsCap = 500;
inline constexpr qsizetype kTasksCap = 500;
/// A range may hold at most this many days past its first (so 92 days in all are refused at 93).
inline constexpr qint64 kMaxRangeDays = 92;

struct DateRange
{
    QDate start;
    QDate end;
    bool operator==(const DateRange &) const = default;
};

/// The four days up to and including `today`.
DateRange openingRange(const QDate &today);
/// "11 Mar - 14 Mar 2026".
QString rangeLabel(const DateRange &range);
/// The refusal of a picked range, none when it may be used.
std::optional<QString> rangeRefusal(const DateRange &range);

/// What one poll delivers: the notes to list and whether the open follow-ups could be read.
struct NotesDelivery
{
    QList<HandoverNoteModel> notes;
    bool followUpsFailed = false;
    bool operator==(const NotesDelivery &) const = default;
};

/// The range notes with every open follow-up not among them appended once; newest "created_at" first
/// when anything was appended, else in the server's order.
QList<HandoverNoteModel> mergeFollowUps(const QList<HandoverNoteModel> &range,
                                        const QList<HandoverNoteModel> &followUps);

/// A delivered list that reached the cap is taken as cut short (counted before any filter).
inline bool notesTruncated(const QList<HandoverNoteModel> &notes)
{
    return notes.size() >= kNotesCap;
}

using ClientIdOf = std::function<QString(const QString &serverSiteId)>;

struct Filters
{
    std::optional<QString> type = std::nullopt;   ///< a raw type key
    std::optional<QString> client = std::nullopt; ///< a document-store client id
    bool showDeleted = false;
    bool operator==(const Filters &) const = default;
};

bool noteShown(const HandoverNoteModel &note, const Filters &filters, const ClientIdOf &clientIdOf);
/// Completions pass the client filter; none passes while a type filter is set.
bool completionShown(const ChecklistCompletionModel &completion, const Filters &filters, const ClientIdOf &clientIdOf);

/// Soonest "follow_up_next_due_at" first; notes without one after those with one.
bool followUpDueBefore(const HandoverNoteModel &a, const HandoverNoteModel &b);

/// One entry of the timeline.
using Entry = std::variant<HandoverNoteModel, ChecklistCompletionModel, TaskOccurrenceModel>;
QDateTime entryTime(const Entry &entry);
/// The entries newest first (ties keep their order: notes, then completions, then tasks).
QList<Entry> timeline(const QList<HandoverNoteModel> &notes, const QList<ChecklistCompletionModel> &completions,
                      const QList<TaskOccurrenceModel> &tasks);
/// Where an entry of the timeline comes from: which list, and its index there.
struct TimelineSlot
{
    enum List { notes, completions, tasks };
    List list;
    qsizetype at;
};
/// The timeline's order of the three lists, without copying them. The order of a part of each list (a
/// filter's) is this order with the other entries left out.
std::vector<TimelineSlot> timelineOrder(const QList<HandoverNoteModel> &notes,
                                        const QList<ChecklistCompletionModel> &completions,
                                        const QList<TaskOccurrenceModel> &tasks);

/// The line above the timeline that says how far the checklists and tasks can be trusted.
QString secondaryCaveat(bool completionsFailed, bool tasksFailed, const QString &workersLower);
/// Said whenever the open follow-ups could not be read.
QString followUpsCaveat();
/// The banner's text when any source was cut short; none otherwise.
std::optional<QString> truncationBanner(bool notes, bool completions, bool tasks);

/// The minutes of the interval field: a whole number from 5 to 1440, blanks around it allowed.
std::optional<int> intervalMinutes(const QString &text);
inline const QString kIntervalError = QStringLiteral("Enter a whole number of minutes between 5 and 1440.");

/// Who wrote a note: its author name, else the named staff member, else the kind of author.
QString authorName(const HandoverNoteModel &note,
                   const std::function<QString(const QString &serverStaffId)> &staffName);
/// Whom a note is about: none without a client; its client name, else the named client, else "Unknown client".
std::optional<QString> clientName(const HandoverNoteModel &note,
                                  const std::function<QString(const QString &serverSiteId)> &clientName,
                                  const QString &clientWordLower);

/// "Occurred 13 Mar 2026 21:15" for a note with its own event time, else its creation time (local).
QString noteWhen(const HandoverNoteModel &note);

} // namespace handover_log
