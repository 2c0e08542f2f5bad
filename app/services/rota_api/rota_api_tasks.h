// The rota server's note type catalogue, shift checklists and recurring tasks: templates, samples,
// assignments to shift patterns and clients, completions and occurrences, reopening a submitted one
// with a reason and the log of reopenings, and the date-range rule the three range pickers share.
#pragma once

#include "app/models/care_notes/care_note_records.h" // NoteTypeField, whole: a default argument holds a list of them
#include "app/services/rota_api/poll_stream.h"
#include "app/services/rota_api/rota_api_subsystem.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

struct ChecklistAssignmentModel;
struct ChecklistCompletionModel;
struct ChecklistTemplateModel;
struct RecordReopenEntry;
struct RecordReopenResult;
class SampleChecklistModel;
struct TaskAssignmentModel;
struct TaskOccurrenceModel;
struct TaskTemplateModel;

class RotaApiTasks final : public RotaApiSubsystem
{
public:
    using RotaApiSubsystem::RotaApiSubsystem;
    static RotaApiTasks &instance();

    // --- note types ---
    /// Every type, active or not; elements without a key are left out.
    QCoro::Task<QList<NoteTypeOption>> getNoteTypes();
    /// Creates or changes a type; a switch sends the key and `isActive` only ("fields" empty).
    QCoro::Task<NoteTypeOption> upsertNoteType(QString key, std::optional<QString> label = std::nullopt,
                                               std::optional<QString> description = std::nullopt,
                                               QList<NoteTypeField> fields = {}, bool isActive = true);

    // --- checklists ---
    QCoro::Task<QList<ChecklistTemplateModel>> getChecklistTemplates();
    std::unique_ptr<PollStream<QList<ChecklistTemplateModel>>> streamChecklistTemplates();
    QCoro::Task<ChecklistTemplateModel> createChecklistTemplate(QString name, QStringList items);
    QCoro::Task<ChecklistTemplateModel> updateChecklistTemplate(QString templateId, QString name, QStringList items);
    QCoro::Task<void> deleteChecklistTemplate(QString templateId);
    QCoro::Task<QList<SampleChecklistModel>> getSampleChecklists();
    QCoro::Task<ChecklistTemplateModel> createChecklistTemplateFromSample(QString sampleKey);
    QCoro::Task<QList<ChecklistAssignmentModel>> getChecklistAssignments();
    QCoro::Task<ChecklistAssignmentModel> createChecklistAssignment(std::optional<QString> siteId, QString templateId,
                                                                    std::optional<QString> shiftPatternId);
    QCoro::Task<void> deleteChecklistAssignment(QString assignmentId);
    QCoro::Task<QList<ChecklistCompletionModel>> getChecklistCompletions(QDateTime from, QDateTime to,
                                                                         bool incompleteOnly = false);
    /// Throws RotaApiArgumentError ("A reason is required to reopen a record.") before sending a blank reason.
    QCoro::Task<RecordReopenResult> reopenChecklistCompletion(QString completionId, QString reason);

    // --- tasks ---
    QCoro::Task<QList<TaskTemplateModel>> getTaskTemplates();
    std::unique_ptr<PollStream<QList<TaskTemplateModel>>> streamTaskTemplates();
    QCoro::Task<TaskTemplateModel> createTaskTemplate(QString name, QStringList items, QString frequency,
                                                      QDate anchorDate,
                                                      std::optional<qint64> customIntervalDays = std::nullopt);
    QCoro::Task<TaskTemplateModel> updateTaskTemplate(QString templateId, QString name, QStringList items,
                                                      QString frequency, QDate anchorDate,
                                                      std::optional<qint64> customIntervalDays = std::nullopt);
    QCoro::Task<void> deleteTaskTemplate(QString templateId);
    QCoro::Task<QList<TaskAssignmentModel>> getTaskAssignments();
    QCoro::Task<TaskAssignmentModel> createTaskAssignment(std::optional<QString> siteId,
                                                          std::optional<QString> shiftPatternId, QString templateId);
    QCoro::Task<void> deleteTaskAssignment(QString assignmentId);
    QCoro::Task<QList<TaskOccurrenceModel>> getTaskOccurrences(QDateTime from, std::optional<QString> status,
                                                               QDateTime to);
    QCoro::Task<RecordReopenResult> reopenTaskOccurrence(QString occurrenceId, QString reason);

    // --- reopening and ranges ---
    /// The last 100 reopenings of one record, in the server's order.
    QCoro::Task<QList<RecordReopenEntry>> fetchRecordReopens(QString recordId, QString recordType);
    /// An error text for a range the pickers refuse (end before start; more than 92 calendar days), else none.
    static std::optional<QString> validateChecklistCompletionRange(const QDateTime &start, const QDateTime &end);
};
