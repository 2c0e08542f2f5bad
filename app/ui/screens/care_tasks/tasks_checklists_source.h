// Where the tasks and checklists screens read and write: the task and checklist calls of the rota server,
// its shift patterns, the clients and the identity bridge of the directory, the signed-in user's admin
// flag, today's date and the print preview; replaceable by tests.
#pragma once

#include "app/base/service_holder.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
class OrganizationModel;
class SampleChecklistModel;
class ServiceUserModel;
class ShiftPattern;
struct ChecklistAssignmentModel;
struct ChecklistCompletionModel;
struct ChecklistTemplateModel;
struct PdfReportRequest;
struct RecordReopenEntry;
struct TaskAssignmentModel;
struct TaskOccurrenceModel;
struct TaskTemplateModel;

class TasksChecklistsSource
{
public:
    virtual ~TasksChecklistsSource() = default;

    // --- recurring tasks ---
    virtual QCoro::Task<QList<TaskTemplateModel>> getTaskTemplates() = 0;
    virtual QCoro::Task<void> saveTaskTemplate(std::optional<QString> templateId, QString name, QStringList items,
                                               QString frequency, QDate anchorDate,
                                               std::optional<qint64> customIntervalDays) = 0;
    virtual QCoro::Task<void> deleteTaskTemplate(QString templateId) = 0;
    virtual QCoro::Task<QList<TaskAssignmentModel>> getTaskAssignments() = 0;
    virtual QCoro::Task<void> createTaskAssignment(QString templateId, std::optional<QString> shiftPatternId,
                                                   std::optional<QString> siteId) = 0;
    virtual QCoro::Task<void> deleteTaskAssignment(QString assignmentId) = 0;
    virtual QCoro::Task<QList<TaskOccurrenceModel>> getTaskOccurrences(QDate from, QDate to,
                                                                       std::optional<QString> status) = 0;
    virtual QCoro::Task<void> reopenTaskOccurrence(QString occurrenceId, QString reason) = 0;

    // --- shift checklists ---
    virtual QCoro::Task<QList<ChecklistTemplateModel>> getChecklistTemplates() = 0;
    virtual QCoro::Task<void> saveChecklistTemplate(std::optional<QString> templateId, QString name,
                                                    QStringList items) = 0;
    virtual QCoro::Task<void> deleteChecklistTemplate(QString templateId) = 0;
    virtual QCoro::Task<QList<SampleChecklistModel>> getSampleChecklists() = 0;
    virtual QCoro::Task<void> createChecklistTemplateFromSample(QString sampleKey) = 0;
    virtual QCoro::Task<QList<ChecklistAssignmentModel>> getChecklistAssignments() = 0;
    virtual QCoro::Task<void> createChecklistAssignment(QString templateId, std::optional<QString> shiftPatternId,
                                                        std::optional<QString> siteId) = 0;
    virtual QCoro::Task<void> deleteChecklistAssignment(QString assignmentId) = 0;
    virtual QCoro::Task<QList<ChecklistCompletionModel>> getChecklistCompletions(QDate from, QDate to,
                                                                                 bool incompleteOnly) = 0;
    virtual QCoro::Task<void> reopenChecklistCompletion(QString completionId, QString reason) = 0;

    // --- shared ---
    virtual QCoro::Task<QList<RecordReopenEntry>> fetchRecordReopens(QString recordId, QString recordType) = 0;
    virtual QCoro::Task<QList<ShiftPattern>> getShiftPatterns() = 0;
    /// The server id of a resolved client; throws when it was never resolved.
    virtual QString brokerClientId(const QString &clientId) = 0;
    /// The document-store id of a server site id; the site id itself when unknown.
    virtual QString firestoreClientId(const QString &siteId) = 0;
    virtual bool isAdmin() = 0;
    /// Today on the machine's calendar (the default ranges end on it; the print names carry it).
    virtual QDate today() = 0;
    /// Lays the report out off the window's thread and opens the print preview.
    virtual QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) = 0;

    /// The process-wide source: the shared services unless a test installed another.
    static TasksChecklistsSource &instance();
    static ServiceHolder<TasksChecklistsSource> &holder();
};
