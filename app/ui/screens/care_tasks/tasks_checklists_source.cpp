/*
 * Connects the tasks and checklists screens to the application's shared services through one
 * concrete TasksChecklistsSource. Task, checklist and reopen calls go to RotaApiTasks, shift
 * patterns to RotaApiSites and client ids to OrgDirectory; the admin flag, the date and printing
 * come from their own services. Reads and deletions hand back the service's own task, while saves,
 * creations and reopens are coroutines that await it. The adapter keeps no state, and callers
 * reach it through instance(), which asks the holder that builds it.
 */
#include "app/ui/screens/care_tasks/tasks_checklists_source.h"

#include "app/base/app_clock.h"
#include "app/base/app_services.h"
#include "app/models/care_notes/care_note_records.h"
#include "app/models/care_notes/sample_checklist_model.h"
#include "app/models/care_notes/task_checklist_models.h"
#include "app/models/organization_model.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/models/staff_client_results.h"
#include "app/services/org_directory/org_directory.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/services/rota_api/rota_api_sites.h"
#include "app/services/rota_api/rota_api_tasks.h"
#include "app/services/session_service.h"

#include <qcoro/qcorotask.h>

namespace {

/// Reads the shared services at every call, so replaced services are followed.
class ServicesTasksChecklistsSource final : public TasksChecklistsSource
{
public:
    QCoro::Task<QList<TaskTemplateModel>> getTaskTemplates() override
    {
        return RotaApiTasks::instance().getTaskTemplates();
    }
    // A present templateId means update, an absent one means create. The strings and the list are
    // taken by value, so they live in the coroutine frame while the call is awaited, and they can
    // be moved because only one of the two branches runs. Whatever the server call yields is
    // dropped; callers only learn that it finished or threw.
    QCoro::Task<void> saveTaskTemplate(std::optional<QString> templateId, QString name, QStringList items,
                                       QString frequency, QDate anchorDate,
                                       std::optional<qint64> customIntervalDays) override
    {
        if (templateId)
            co_await RotaApiTasks::instance().updateTaskTemplate(*templateId, std::move(name), std::move(items),
                                                                 std::move(frequency), anchorDate, customIntervalDays);
        else
            co_await RotaApiTasks::instance().createTaskTemplate(std::move(name), std::move(items),
                                                                 std::move(frequency), anchorDate, customIntervalDays);
    }
    QCoro::Task<void> deleteTaskTemplate(QString templateId) override
    {
        return RotaApiTasks::instance().deleteTaskTemplate(std::move(templateId));
    }
    QCoro::Task<QList<TaskAssignmentModel>> getTaskAssignments() override
    {
        return RotaApiTasks::instance().getTaskAssignments();
    }
    // The server call takes the site first, then the shift pattern, then the template, the reverse
    // of the order here. Site and pattern are both optional strings, so swapping them would still
    // compile and would store the assignment against the wrong kind of id.
    QCoro::Task<void> createTaskAssignment(QString templateId, std::optional<QString> shiftPatternId,
                                           std::optional<QString> siteId) override
    {
        co_await RotaApiTasks::instance().createTaskAssignment(std::move(siteId), std::move(shiftPatternId),
                                                               std::move(templateId));
    }
    QCoro::Task<void> deleteTaskAssignment(QString assignmentId) override
    {
        return RotaApiTasks::instance().deleteTaskAssignment(std::move(assignmentId));
    }
    // Each day is turned into the moment it starts in local time, because the server call takes
    // date-times. The status goes between the two dates there, and std::nullopt is what the screen
    // passes for "All statuses".
    QCoro::Task<QList<TaskOccurrenceModel>> getTaskOccurrences(QDate from, QDate to,
                                                               std::optional<QString> status) override
    {
        return RotaApiTasks::instance().getTaskOccurrences(from.startOfDay(), std::move(status), to.startOfDay());
    }
    QCoro::Task<void> reopenTaskOccurrence(QString occurrenceId, QString reason) override
    {
        co_await RotaApiTasks::instance().reopenTaskOccurrence(std::move(occurrenceId), std::move(reason));
    }

    QCoro::Task<QList<ChecklistTemplateModel>> getChecklistTemplates() override
    {
        return RotaApiTasks::instance().getChecklistTemplates();
    }
    // Follows the same rule as saveTaskTemplate(), id present for update and absent for create,
    // but a checklist has no frequency, anchor date or interval to pass on.
    QCoro::Task<void> saveChecklistTemplate(std::optional<QString> templateId, QString name, QStringList items) override
    {
        if (templateId)
            co_await RotaApiTasks::instance().updateChecklistTemplate(*templateId, std::move(name), std::move(items));
        else
            co_await RotaApiTasks::instance().createChecklistTemplate(std::move(name), std::move(items));
    }
    QCoro::Task<void> deleteChecklistTemplate(QString templateId) override
    {
        return RotaApiTasks::instance().deleteChecklistTemplate(std::move(templateId));
    }
    QCoro::Task<QList<SampleChecklistModel>> getSampleChecklists() override
    {
        return RotaApiTasks::instance().getSampleChecklists();
    }
    QCoro::Task<void> createChecklistTemplateFromSample(QString sampleKey) override
    {
        co_await RotaApiTasks::instance().createChecklistTemplateFromSample(std::move(sampleKey));
    }
    QCoro::Task<QList<ChecklistAssignmentModel>> getChecklistAssignments() override
    {
        return RotaApiTasks::instance().getChecklistAssignments();
    }
    // The order differs from the task call as well: site, template, pattern. Do not copy the
    // argument list from createTaskAssignment(), since the string types would convert and hide the
    // mistake.
    QCoro::Task<void> createChecklistAssignment(QString templateId, std::optional<QString> shiftPatternId,
                                                std::optional<QString> siteId) override
    {
        co_await RotaApiTasks::instance().createChecklistAssignment(std::move(siteId), std::move(templateId),
                                                                    std::move(shiftPatternId));
    }
    QCoro::Task<void> deleteChecklistAssignment(QString assignmentId) override
    {
        return RotaApiTasks::instance().deleteChecklistAssignment(std::move(assignmentId));
    }
    // Here the filter is a plain flag that comes after both dates, unlike the optional status of
    // getTaskOccurrences(), which sits between them.
    QCoro::Task<QList<ChecklistCompletionModel>> getChecklistCompletions(QDate from, QDate to,
                                                                         bool incompleteOnly) override
    {
        return RotaApiTasks::instance().getChecklistCompletions(from.startOfDay(), to.startOfDay(), incompleteOnly);
    }
    QCoro::Task<void> reopenChecklistCompletion(QString completionId, QString reason) override
    {
        co_await RotaApiTasks::instance().reopenChecklistCompletion(std::move(completionId), std::move(reason));
    }

    // Serves both kinds of record, told apart by recordType; the tasks screen passes
    // "task_occurrence". Both arguments are strings, so their order is not checked by the
    // compiler.
    QCoro::Task<QList<RecordReopenEntry>> fetchRecordReopens(QString recordId, QString recordType) override
    {
        return RotaApiTasks::instance().fetchRecordReopens(std::move(recordId), std::move(recordType));
    }
    QCoro::Task<QList<ShiftPattern>> getShiftPatterns() override { return RotaApiSites::instance().getShiftPatterns(); }
    // Needed on the way out: assignTemplate() turns the client chosen in the dialog into a site id
    // with this before it creates the assignment.
    QString brokerClientId(const QString &clientId) override
    {
        return OrgDirectory::instance().brokerClientId(clientId);
    }
    // The way back: describeAssignment() uses it to find the client that belongs to the site id
    // stored in an assignment.
    QString firestoreClientId(const QString &siteId) override
    {
        return OrgDirectory::instance().firestoreClientId(siteId);
    }
    bool isAdmin() override { return SessionService::instance().isAdmin(); }
    QDate today() override { return AppClock::today(); }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        return PdfReportService::printReport(std::move(request), std::move(fileName));
    }
};

} // namespace

// The holder is a function-local static, so it is built on first use and its initialisation is
// thread-safe. It receives a factory rather than a finished object, which leaves the creation of
// the default source to the holder.
ServiceHolder<TasksChecklistsSource> &TasksChecklistsSource::holder()
{
    static ServiceHolder<TasksChecklistsSource> h(AppServices::Tier::screens,
                                                  [] { return std::make_unique<ServicesTasksChecklistsSource>(); });
    return h;
}

// Goes through holder() rather than naming the default class, so that a source installed in the
// holder is the one callers get.
TasksChecklistsSource &TasksChecklistsSource::instance()
{
    return holder().instance();
}
