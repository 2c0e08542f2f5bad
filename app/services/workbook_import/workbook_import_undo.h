// Taking back a workbook import that failed after it had written: a back end that passes every call on
// and notes what each write created or changed, so that the run can remove what it created and put back
// the shift patterns it changed, and say what it could not.
#pragma once

#include "app/models/shift_pattern.h"
#include "app/models/compliance/training_model.h"
#include "app/services/workbook_import/workbook_import_backend.h"
#include "app/services/workbook_import/workbook_import_job.h"

#include <QHash>
#include <QSet>
#include <QStringList>

/// What taking back a failed run did: what went, what was put back, and what is still there.
struct WorkbookImportUndo
{
    QStringList removed;    ///< "2 shift patterns", "3 staff members", …
    QStringList putBack;    ///< "1 shift pattern"
    QStringList leftBehind; ///< "staff member 'Ann Lee' (why)", …

    bool operator==(const WorkbookImportUndo &) const = default;

    /// The sentence added to the failure: what was taken back and what the user must remove by hand.
    QString text() const;
};

class UndoableWorkbookImportBackend final : public WorkbookImportBackend
{
public:
    explicit UndoableWorkbookImportBackend(std::shared_ptr<WorkbookImportBackend> real);
    ~UndoableWorkbookImportBackend() override;

    QCoro::Task<QList<ShiftPattern>> shiftPatterns() override;
    QCoro::Task<ShiftPattern> createShiftPattern(ShiftPattern pattern) override;
    QCoro::Task<ShiftPattern> updateShiftPattern(ShiftPattern pattern) override;
    QCoro::Task<QList<TrainingModel>> trainings() override;
    QCoro::Task<TrainingModel> createTraining(TrainingModel training) override;
    QCoro::Task<QList<EmployeeModel>> employees() override;
    QCoro::Task<void> resolveStaffIds(QList<EmployeeModel> employees) override;
    QCoro::Task<QList<SiteModel>> sites() override;
    QCoro::Task<AscWdsReference> ascWdsReference() override;
    QCoro::Task<QList<ServiceUserModel>> clients() override;
    QCoro::Task<ImportedRecordsOutcome> createEmployees(QList<EmployeeModel> employees,
                                                        QList<std::optional<QString>> branchIds,
                                                        ImportedRecordsProgress progress) override;
    QCoro::Task<ImportedRecordsOutcome> createClients(QList<ServiceUserModel> clients, QList<EmployeeModel> staff,
                                                      QList<std::optional<QString>> branchIds,
                                                      ImportedRecordsProgress progress) override;

    /// True once a write was sent (whether or not it was answered).
    bool wroteAnything() const { return m_wrote; }
    /// Removes the trainings, clients, staff and shift patterns the run created, in that order (each
    /// before what it names), and puts back the patterns it changed. Never throws: what fails is listed.
    QCoro::Task<WorkbookImportUndo> undo();

private:
    /// People or clients sent to be created: the ids already there when they were sent, and the names.
    struct SentRecords
    {
        QSet<QString> before;
        QStringList names;
    };

    QCoro::Task<void> undoTrainings(WorkbookImportUndo &undo);
    QCoro::Task<void> undoClients(WorkbookImportUndo &undo);
    QCoro::Task<void> undoStaff(WorkbookImportUndo &undo);
    QCoro::Task<void> undoPatterns(WorkbookImportUndo &undo);

    std::shared_ptr<WorkbookImportBackend> m_real;
    bool m_wrote = false;
    QHash<QString, ShiftPattern> m_seenPatterns; ///< as last read, by id
    QSet<QString> m_seenStaff;                   ///< ids of the last staff read
    QSet<QString> m_seenClients;                 ///< ids of the last clients read
    QList<ShiftPattern> m_createdPatterns;
    QList<ShiftPattern> m_changedPatterns; ///< as they were before the run changed them
    QList<TrainingModel> m_createdTrainings;
    QList<SentRecords> m_sentStaff;
    QList<SentRecords> m_sentClients;
};

/// Runs the imports of `scope` through an UndoableWorkbookImportBackend over `backend`. A run that fails
/// after writing is taken back and throws WorkbookImportError with the failure and what was taken back
/// and left; a run that fails before writing throws as it failed.
QCoro::Task<WorkbookImportResult> runWorkbookImportOrTakeBack(std::shared_ptr<WorkbookImportBackend> backend,
                                                              Workbook workbook, WorkbookImportScope scope,
                                                              WorkbookImportProgress progress = {});
