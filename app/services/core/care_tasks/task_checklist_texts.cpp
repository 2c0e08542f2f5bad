/*
 * Turns task, checklist and sign-off records into the lines people read. Small builders feed
 * larger ones: a task card joins the item count, the frequency label and the assignment count, and
 * the reopening context extends the who-and-where line. Dates and times are written in the C
 * locale, so month and day names stay English on any system. Clock times are shown in the
 * computer's own time zone, while a due day is read in UK time.
 */
#include "app/services/core/care_tasks/task_checklist_texts.h"

#include "app/models/care_notes/care_note_records.h"
#include "app/models/care_notes/task_checklist_models.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/services/core/uk_wall_clock.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace {

QString dayMonthYear(const QDate &date)
{
    return QLocale::c().toString(date, u"d MMM yyyy"_s);
}

} // namespace

const QList<TaskFrequencyChoice> &taskFrequencyChoices()
{
    static const QList<TaskFrequencyChoice> choices = {
        {"daily", "Every day"},          {"weekly", "Every week"}, {"monthly", "Every month"},
        {"quarterly", "Every 3 months"}, {"yearly", "Every year"}, {"custom", "Custom interval"},
    };
    return choices;
}

QString taskFrequencyLabel(const TaskTemplateModel &task)
{
    // The interval is tested before the table because "custom" is in the table too, and the loop
    // would return its general label and lose the number of days.
    if (task.frequency == "custom"_L1 && task.customIntervalDays)
        return u"Every %1 days"_s.arg(*task.customIntervalDays);
    // The comparison is exact and case-sensitive, so "Weekly" matches no row and is shown as it
    // came.
    for (const TaskFrequencyChoice &choice : taskFrequencyChoices())
        if (task.frequency == QLatin1StringView(choice.value))
            return QString::fromUtf8(choice.label);
    return task.frequency;
}

QString describeTarget(const std::optional<QString> &clientId, const QList<ServiceUserModel> &clients,
                       const std::optional<QString> &shiftPatternId, const QList<ShiftPattern> &patterns)
{
    QString shift = u"Any shift"_s;
    if (shiftPatternId) {
        const auto it = std::find_if(patterns.begin(), patterns.end(),
                                     [&](const ShiftPattern &p) { return p.id() == *shiftPatternId; });
        // An empty list cannot show that a pattern was deleted, so it is read as not loaded yet.
        // The deleted wording needs a list that has entries but lacks this id.
        shift = it != patterns.end() ? it->name() : patterns.isEmpty() ? u"Shift type…"_s : u"Deleted shift type"_s;
    }
    if (!clientId)
        return shift + u" — all clients"_s;
    const auto it =
        std::find_if(clients.begin(), clients.end(), [&](const ServiceUserModel &c) { return c.id() == *clientId; });
    // The same rule as for patterns: an absent id counts as deleted just when the client list has
    // entries.
    const QString client = it != clients.end() ? it->name() : clients.isEmpty() ? u"…"_s : u"Deleted client"_s;
    return shift + u" — "_s + client;
}

std::optional<QString> submissionStateText(bool autoSubmitted, const std::optional<QDateTime> &submittedAt)
{
    // An invalid time is treated like a missing one, because it would format as empty text and
    // leave a sign-off without its moment.
    if (!submittedAt || !submittedAt->isValid())
        return std::nullopt;
    const QString time = QLocale::c().toString(submittedAt->toLocalTime(), u"d MMM, HH:mm"_s);
    if (autoSubmitted)
        return u"Auto-submitted "_s + time + u" — not signed off"_s;
    return u"Signed off "_s + time;
}

QDate taskDueDay(const QDateTime &dueAt)
{
    // The day must come from UK time. In summer, UK midnight on 5 June is 23:00 UTC on 4 June, so
    // taking the date in UTC would show the task a day early.
    return dueAt.isValid() ? ukWallClockOf(dueAt).date() : QDate();
}

QString countedItems(qint64 count)
{
    return QString::number(count) + (count == 1 ? u" item"_s : u" items"_s);
}

QString assignmentCountText(qint64 count)
{
    // Zero and negative counts share this wording, so the plural below starts at 2.
    if (count < 1)
        return u"Not assigned to any shifts yet"_s;
    return QString::number(count) + (count == 1 ? u" shift assignment"_s : u" shift assignments"_s);
}

QString taskCardSubtitle(const TaskTemplateModel &task, qint64 assignments)
{
    return countedItems(task.items.size()) + u" • "_s + taskFrequencyLabel(task) + u" • "_s
           + assignmentCountText(assignments);
}

QString checklistCardSubtitle(qint64 items, qint64 assignments)
{
    return countedItems(items) + u" • "_s + assignmentCountText(assignments);
}

QString taskOccurrenceSubtitle(const TaskOccurrenceModel &occurrence)
{
    QStringList parts = {dayMonthYear(taskDueDay(occurrence.dueAt)), occurrence.status};
    // A site id without a name adds nothing: the task belongs to some site, so calling it
    // organisation-wide would be wrong.
    if (occurrence.siteName)
        parts << *occurrence.siteName;
    else if (!occurrence.siteId)
        parts << u"Whole organisation"_s;
    QString out = parts.join(u" • "_s);
    if (occurrence.completedAt && occurrence.completedAt->isValid())
        out += u" • done "_s + QLocale::c().toString(occurrence.completedAt->toLocalTime(), u"HH:mm"_s);
    return out;
}

QString completionWhoAndWhere(const ChecklistCompletionModel &completion)
{
    return completion.staffName.value_or(u"Unknown staff member"_s) + u" · "_s
           + completion.siteName.value_or(u"Unknown site"_s);
}

QString completionShiftLine(const ChecklistCompletionModel &completion)
{
    const QLocale c = QLocale::c();
    const QDateTime start = completion.shiftStartsAt.toLocalTime();
    // The end shows its time without a date, so a night shift reads "Thu 5 Mar 22:00–06:00"
    // although it ends on the Friday.
    QString out = c.toString(start, u"ddd d MMM"_s) + u' ' + c.toString(start, u"HH:mm"_s) + u"–"_s
                  + c.toString(completion.shiftEndsAt.toLocalTime(), u"HH:mm"_s);
    if (completion.lastTickedAt && completion.lastTickedAt->isValid())
        out += u" · last ticked "_s + c.toString(completion.lastTickedAt->toLocalTime(), u"HH:mm"_s);
    return out;
}

QString completionReopenContext(const ChecklistCompletionModel &completion)
{
    return completionWhoAndWhere(completion) + u" · "_s
           + QLocale::c().toString(completion.shiftStartsAt.toLocalTime(), u"ddd d MMM"_s);
}

ReopenEntryLines reopenEntryLines(const RecordReopenEntry &entry)
{
    const QLocale c = QLocale::c();
    const QString format = u"d MMM yyyy, HH:mm"_s;
    ReopenEntryLines lines;
    lines.heading = c.toString(entry.occurredAt.toLocalTime(), format) + u" · "_s
                    + entry.reopenedByName.value_or(u"a manager who has since been removed"_s);
    lines.reason = entry.reason;
    // The missing name alone marks an automatic submission here; the previous submission time is
    // not consulted in that case.
    if (!entry.previousSubmittedByName) {
        lines.signOff = u"The record had been auto-submitted, so no one had signed it off."_s;
    } else {
        lines.signOff = u"This undid a sign-off by "_s + *entry.previousSubmittedByName;
        // The time is optional. Without it the sentence ends after the name, and the full stop is
        // added below in both cases.
        if (entry.previousSubmittedAt && entry.previousSubmittedAt->isValid())
            lines.signOff += u" on "_s + c.toString(entry.previousSubmittedAt->toLocalTime(), format);
        lines.signOff += u'.';
    }
    return lines;
}

QString dateRangeButtonText(const QDate &start, const QDate &end)
{
    return dayMonthYear(start) + u" – "_s + dayMonthYear(end);
}

std::pair<QDate, QDate> defaultFortnight(const QDate &today)
{
    // Both ends count as part of the range, so 14 days means going back 13: 15 March gives 2 March
    // to 15 March.
    return {today.addDays(-13), today};
}
