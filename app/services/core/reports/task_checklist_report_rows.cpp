/*
 * Builds one titled table per record for checklists, tasks and their completions. Completions and
 * occurrences list their items with a tick mark and add the sign-off state to the title when there
 * is one, while templates list numbered items and take their assignment counts from a function the
 * caller passes in. Records keep the order they are given in. A record without items still gets a
 * placeholder row, so its table is not empty.
 */
#include "app/services/core/reports/task_checklist_report_rows.h"

#include "app/models/care_notes/task_checklist_models.h"
#include "app/services/core/care_tasks/task_checklist_texts.h"
#include "app/services/core/reports/report_format.h"

using namespace Qt::StringLiterals;

namespace {

QString assignmentsTitle(qint64 count)
{
    // Zero gets its own wording; other counts go through the plural helper.
    return count == 0 ? u"not assigned to any shifts yet"_s
                      : reportfmt::plural(count, u"shift assignment"_s, u"shift assignments"_s);
}

QString ticks(qint64 ticked, qint64 total)
{
    // Three of five prints as "3/5". The callers pass the totals held on the record and do not
    // count the items.
    return QString::number(ticked) + u'/' + QString::number(total);
}

} // namespace

QList<PdfReportSection> buildChecklistCompletionSections(const QList<ChecklistCompletionModel> &completions)
{
    QList<PdfReportSection> out;
    out.reserve(completions.size());
    for (const ChecklistCompletionModel &c : completions) {
        // The conversion to local time comes before the date is taken, because the day can change
        // with it: 23:30 UTC is 00:30 the next day in British Summer Time. The title shows the
        // start date only, so a shift over midnight has one date and two times.
        const QDateTime start = c.shiftStartsAt.toLocalTime();
        QString title = c.checklistName + u" — "_s + completionWhoAndWhere(c) + u" · "_s
                        + reportfmt::dayAndDate(start.date()) + u' ' + reportfmt::screenTime(start.time()) + u'-'
                        + reportfmt::screenTime(c.shiftEndsAt.toLocalTime().time()) + u" · "_s
                        + ticks(c.tickedItems, c.totalItems);
        // No state means no extra text, and no dangling separator at the end of the title.
        if (const auto state = submissionStateText(c.autoSubmitted, c.submittedAt))
            title += u" · "_s + *state;
        QList<ReportRow> rows;
        for (const ChecklistCompletionItemModel &item : c.items)
            rows.append({item.ticked ? u"Yes"_s : u"-"_s, item.text,
                         item.tickedAt ? reportfmt::screenTime(item.tickedAt->toLocalTime().time()) : u"-"_s});
        // The placeholder has three cells, like the item rows, to fit the same columns.
        if (rows.isEmpty())
            rows.append({u"-"_s, u"No items on this checklist"_s, u"-"_s});
        out.append({title, rows});
    }
    return out;
}

QList<PdfReportSection>
buildChecklistTemplateSections(const std::function<qint64(const ChecklistTemplateModel &)> &assignmentCount,
                               const QList<ChecklistTemplateModel> &templates)
{
    QList<PdfReportSection> out;
    out.reserve(templates.size());
    // The count function is called once per template. An empty std::function would throw
    // std::bad_function_call here, so the caller must pass a real one.
    for (const ChecklistTemplateModel &t : templates)
        out.append({t.name + u" — "_s + assignmentsTitle(assignmentCount(t)),
                    reportfmt::numberedItemRows(t.items, u"No items on this checklist"_s)});
    return out;
}

QList<PdfReportSection> buildTaskOccurrenceSections(const QList<TaskOccurrenceModel> &occurrences)
{
    QList<PdfReportSection> out;
    out.reserve(occurrences.size());
    for (const TaskOccurrenceModel &o : occurrences) {
        // The status is printed just as the record holds it, and the due time is reduced to a day
        // by taskDueDay before it is formatted.
        QString title = o.taskName + u" — due "_s + reportfmt::screenDate(taskDueDay(o.dueAt)) + u" · "_s + o.status
                        + u" · "_s + ticks(o.tickedItems, o.totalItems);
        if (const auto state = submissionStateText(o.autoSubmitted, o.submittedAt))
            title += u" · "_s + *state;
        QList<ReportRow> rows;
        for (const TaskOccurrenceItemModel &item : o.items)
            rows.append({item.ticked ? u"Yes"_s : u"-"_s, item.text});
        // Two cells here, since occurrence items are printed without a tick time.
        if (rows.isEmpty())
            rows.append({u"-"_s, u"No items on this task"_s});
        out.append({title, rows});
    }
    return out;
}

QList<PdfReportSection>
buildTaskTemplateSections(const std::function<qint64(const TaskTemplateModel &)> &assignmentCount,
                          const std::function<QString(const TaskTemplateModel &)> &frequencyLabel,
                          const QList<TaskTemplateModel> &templates)
{
    QList<PdfReportSection> out;
    out.reserve(templates.size());
    // Both functions run once for each task, so a slow lookup behind either is paid per section.
    // Both must be set, as an empty one would throw.
    for (const TaskTemplateModel &t : templates)
        out.append({t.name + u" — "_s + frequencyLabel(t) + u" · "_s + assignmentsTitle(assignmentCount(t))
                        + u" · next due "_s + reportfmt::screenDate(taskDueDay(t.nextDueAt)),
                    reportfmt::numberedItemRows(t.items, u"No items on this task"_s)});
    return out;
}
