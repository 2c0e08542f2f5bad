// A scripted source for the tasks and checklists screens: answers from its fields, records every call,
// throws where told, and holds an answer back behind a gate until the test opens it. Lists go back as
// copies: a member named in co_return would be moved out of the fake.
#pragma once

#include "app/models/care_notes/care_note_records.h"
#include "app/models/care_notes/sample_checklist_model.h"
#include "app/models/care_notes/task_checklist_models.h"
#include "app/models/organization_model.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/services/reports/pdf_report_service.h"
#include "app/ui/screens/care_tasks/tasks_checklists_source.h"
#include "tests/support/fake_org_directory.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <memory>
#include <stdexcept>

namespace caretaskstest {

// One call to saveTaskTemplate, kept argument for argument. The entry is built with positional
// braces, so the field order here must match the order in that method's append.
struct SavedTask
{
    std::optional<QString> id;
    QString name;
    QStringList items;
    QString frequency;
    QDate anchor;
    std::optional<qint64> days;
};

// Filled by both createTaskAssignment and createChecklistAssignment, so an entry alone does not
// say which kind was assigned.
struct Assigned
{
    QString templateId;
    std::optional<QString> shiftPatternId;
    std::optional<QString> siteId;
};

struct OccurrenceQuery
{
    QDate from, to;
    std::optional<QString> status;
};

struct CompletionQuery
{
    QDate from, to;
    bool incompleteOnly = false;
};

/// An answer held back: `openGate(gate)` lets the call waiting on it go on.
using Gate = QObject;
// Renaming the object emits objectNameChanged, which is the signal a held load awaits. Qt emits it
// only when the name really changes, so a gate works once: a second call emits nothing. Nor is the
// signal remembered, so the load must already be waiting when this is called.
inline void openGate(Gate *gate)
{
    gate->setObjectName(QStringLiteral("open"));
}

class FakeTasksSource : public TasksChecklistsSource
{
public:
    /// Where the screen reads staff, clients and the organisation document.
    testsupport::FakeOrgDirectory::Installed directory;
    QList<TaskTemplateModel> tasks;
    QList<TaskAssignmentModel> taskAssignments;
    QList<TaskOccurrenceModel> occurrences;
    QList<ChecklistTemplateModel> checklists;
    QList<ChecklistAssignmentModel> checklistAssignments;
    QList<ChecklistCompletionModel> completions;
    QList<SampleChecklistModel> samples;
    QList<RecordReopenEntry> reopens;
    QList<ShiftPattern> patterns;
    // An alias into the installed directory, so clients added here are the ones the directory
    // holds. It must stay declared after `directory`, because members are initialised in
    // declaration order.
    QList<ServiceUserModel> &clients = directory->clients;
    QHash<QString, QString> brokerIds; ///< client document id -> server id
    bool admin = true;
    // A fixed day, so date ranges worked out from today() do not shift with the real clock.
    QDate todayIs = QDate(2025, 10, 30);

    // A null pointer means the call succeeds. Throwing does not clear it, so every later call
    // fails too until the test resets it. saveError serves both template saves and reopenError
    // both reopens, while assignmentsError touches task assignments only.
    std::exception_ptr saveError, occurrencesError, reopenError, reopensError, assignmentsError, patternsError;
    /// While set, the next occurrence or completion load waits for it (then it is cleared).
    QPointer<Gate> loadGate;

    QList<SavedTask> savedTasks;
    // Id and name only; the checklist's items are not recorded.
    QList<std::pair<std::optional<QString>, QString>> savedChecklists;
    QList<Assigned> assigned;
    // deletedTemplates and deletedAssignments each mix task and checklist ids in call order.
    QStringList deletedTemplates, deletedAssignments, copiedSamples;
    QList<OccurrenceQuery> occurrenceQueries;
    QList<CompletionQuery> completionQueries;
    QList<std::pair<QString, QString>> reopened; ///< id, reason
    QList<PdfReportRequest> printed;
    QStringList printedNames;
    // Counts getTaskTemplates calls alone, so a test can tell whether the screen fetched again;
    // checklist template loads leave it as it is.
    int templateFetches = 0;

    QCoro::Task<QList<TaskTemplateModel>> getTaskTemplates() override
    {
        ++templateFetches;
        co_return QList<TaskTemplateModel>(tasks);
    }
    QCoro::Task<void> saveTaskTemplate(std::optional<QString> id, QString name, QStringList items, QString frequency,
                                       QDate anchor, std::optional<qint64> days) override
    {
        // Recorded before the error check, so a failed save still shows up. `tasks` is left alone:
        // a test that expects the saved task on the next load must add it itself.
        savedTasks.append({id, name, items, frequency, anchor, days});
        if (saveError)
            std::rethrow_exception(saveError);
        co_return;
    }
    QCoro::Task<void> deleteTaskTemplate(QString id) override
    {
        deletedTemplates << id;
        co_return;
    }
    QCoro::Task<QList<TaskAssignmentModel>> getTaskAssignments() override
    {
        // Thrown inside a coroutine, so the exception is stored in the task and reaches the caller
        // when it awaits the result, not at the call itself.
        if (assignmentsError)
            std::rethrow_exception(assignmentsError);
        co_return QList<TaskAssignmentModel>(taskAssignments);
    }
    QCoro::Task<void> createTaskAssignment(QString templateId, std::optional<QString> pattern,
                                           std::optional<QString> site) override
    {
        assigned.append({templateId, pattern, site});
        co_return;
    }
    QCoro::Task<void> deleteTaskAssignment(QString id) override
    {
        deletedAssignments << id;
        co_return;
    }
    QCoro::Task<QList<TaskOccurrenceModel>> getTaskOccurrences(QDate from, QDate to,
                                                               std::optional<QString> status) override
    {
        // Noted before any wait, so a test can check the query while the answer is still held. The
        // range and status are only recorded; they do not filter the answer.
        occurrenceQueries.append({from, to, status});
        // Allows an overtaken load to be staged: the first call holds list A at the gate, the test
        // swaps in list B, a second call returns B at once, and opening the gate then delivers the
        // stale A.
        const QList<TaskOccurrenceModel> answer = occurrences; // as it stood when asked
        // The exchange empties loadGate before suspending, so just one load takes the gate and the
        // next runs straight through. A gate already destroyed reads as null and causes no wait.
        if (QPointer<Gate> gate = std::exchange(loadGate, nullptr))
            co_await qCoro(gate.data(), &QObject::objectNameChanged);
        // Checked after the wait, unlike the list, so an error set while the load is held still
        // makes it fail.
        if (occurrencesError)
            std::rethrow_exception(occurrencesError);
        co_return answer;
    }
    QCoro::Task<void> reopenTaskOccurrence(QString id, QString reason) override
    {
        reopened.append({id, reason});
        if (reopenError)
            std::rethrow_exception(reopenError);
        co_return;
    }
    QCoro::Task<QList<ChecklistTemplateModel>> getChecklistTemplates() override
    {
        co_return QList<ChecklistTemplateModel>(checklists);
    }
    QCoro::Task<void> saveChecklistTemplate(std::optional<QString> id, QString name, QStringList) override
    {
        savedChecklists.append({id, name});
        if (saveError)
            std::rethrow_exception(saveError);
        co_return;
    }
    QCoro::Task<void> deleteChecklistTemplate(QString id) override
    {
        deletedTemplates << id;
        co_return;
    }
    QCoro::Task<QList<SampleChecklistModel>> getSampleChecklists() override
    {
        co_return QList<SampleChecklistModel>(samples);
    }
    QCoro::Task<void> createChecklistTemplateFromSample(QString key) override
    {
        copiedSamples << key;
        co_return;
    }
    QCoro::Task<QList<ChecklistAssignmentModel>> getChecklistAssignments() override
    {
        co_return QList<ChecklistAssignmentModel>(checklistAssignments);
    }
    QCoro::Task<void> createChecklistAssignment(QString templateId, std::optional<QString> pattern,
                                                std::optional<QString> site) override
    {
        assigned.append({templateId, pattern, site});
        co_return;
    }
    QCoro::Task<void> deleteChecklistAssignment(QString id) override
    {
        deletedAssignments << id;
        co_return;
    }
    QCoro::Task<QList<ChecklistCompletionModel>> getChecklistCompletions(QDate from, QDate to,
                                                                         bool incompleteOnly) override
    {
        // Follows the same steps as getTaskOccurrences and draws on the same loadGate, so
        // whichever of the two loads is called first is the one held. There is no error field for
        // this one.
        completionQueries.append({from, to, incompleteOnly});
        const QList<ChecklistCompletionModel> answer = completions;
        if (QPointer<Gate> gate = std::exchange(loadGate, nullptr))
            co_await qCoro(gate.data(), &QObject::objectNameChanged);
        co_return answer;
    }
    QCoro::Task<void> reopenChecklistCompletion(QString id, QString reason) override
    {
        reopened.append({id, reason});
        if (reopenError)
            std::rethrow_exception(reopenError);
        co_return;
    }
    // Both arguments are ignored: every record gets the same reopen history.
    QCoro::Task<QList<RecordReopenEntry>> fetchRecordReopens(QString, QString) override
    {
        if (reopensError)
            std::rethrow_exception(reopensError);
        co_return QList<RecordReopenEntry>(reopens);
    }
    QCoro::Task<QList<ShiftPattern>> getShiftPatterns() override
    {
        if (patternsError)
            std::rethrow_exception(patternsError);
        co_return QList<ShiftPattern>(patterns);
    }
    QString brokerClientId(const QString &clientId) override
    {
        // This is a plain function, so the exception leaves at the call itself. A test must fill
        // brokerIds for each client whose id the screen will look up here.
        if (!brokerIds.contains(clientId))
            throw std::logic_error("client not resolved");
        return brokerIds.value(clientId);
    }
    QString firestoreClientId(const QString &siteId) override
    {
        // Reverse lookup by value. With brokerIds holding c1 -> s1, "s1" gives "c1", while an
        // unmatched "s2" comes back unchanged. Keep the server ids distinct, since QHash order is
        // unspecified and either key could win.
        for (auto it = brokerIds.begin(); it != brokerIds.end(); ++it)
            if (it.value() == siteId)
                return it.key();
        return siteId;
    }
    bool isAdmin() override { return admin; }
    QDate today() override { return todayIs; }
    QCoro::Task<void> printReport(PdfReportRequest request, QString fileName) override
    {
        // The request and its file name are appended together, so printed and printedNames match
        // index for index.
        printed.append(std::move(request));
        printedNames << fileName;
        co_return;
    }
};

} // namespace caretaskstest
