// What the notes log prints: the pack (every shown note, checklist completion and completed task as a
// section of its own, field by field, newest first) and the notes by client (one table per client), with
// subtitles that state the range, the filters and every source that was cut short or could not be read.
// Pure: the screen hands over what it shows and the report service lays it out.
#pragma once

#include "app/models/care_notes/handover_note_models.h"
#include "app/models/care_notes/task_checklist_models.h"
#include "app/services/core/care_notes/handover_notes_log.h"
#include "app/services/core/reports/report_types.h"

#include <QHash>

#include <functional>
#include <optional>

namespace handover_pack {

using NoteName = std::function<QString(const HandoverNoteModel &)>;
using NoteClientName = std::function<std::optional<QString>(const HandoverNoteModel &)>;
/// The sign-off wording of a submitted record; none when it was not submitted.
using SignOff = std::function<std::optional<QString>(bool autoSubmitted, const std::optional<QDateTime> &at)>;

/// "1 note", "0 notes", "2 checklist completions".
QString counted(qsizetype n, const QString &noun);

/// The rows (field, detail) of one note by its kind.
QList<ReportRow> noteRows(const HandoverNoteModel &note, const QString &author,
                          const std::optional<HandoverSignaturesModel> &signatures);
QList<ReportRow> completionRows(const ChecklistCompletionModel &completion, const SignOff &signOff);
QList<ReportRow> taskRows(const TaskOccurrenceModel &task, const SignOff &signOff);

QList<PdfReportSection>
packSections(const QList<HandoverNoteModel> &notes, const QList<ChecklistCompletionModel> &completions,
             const QList<TaskOccurrenceModel> &tasks, const QHash<QString, HandoverSignaturesModel> &signatures,
             const NoteClientName &clientName, const NoteName &staffName, const SignOff &signOff);
QList<PdfReportSection> byClientSections(const QList<HandoverNoteModel> &notes, const NoteClientName &clientName,
                                         const NoteName &staffName);

/// What the subtitles say beyond the counts.
struct PackState
{
    handover_log::DateRange range;
    qsizetype notes = 0, completions = 0, tasks = 0;
    QStringList filters; ///< the filter description, in order
    bool notesTruncated = false;
    bool completionsTruncated = false;
    bool completionsFailed = false;
    bool tasksFailed = false;
    bool followUpsFailed = false;
    QString workersLower;
};

/// "type Incident Report", "client Rose House", "including deleted", those that apply.
QStringList filterDescription(const std::optional<QString> &typeLabel, const std::optional<QString> &clientWordAndName,
                              bool showDeleted);
QString packSubtitle(const PackState &state);
QString byClientSubtitle(const PackState &state);

} // namespace handover_pack
