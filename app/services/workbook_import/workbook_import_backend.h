// What the workbook import reads and writes, behind one seam: the rota server and the organisation
// directory in the program, a recording stand-in for the dry run, fakes in tests.
#pragma once

#include <QList>
#include <QString>

#include <memory>

class EmployeeModel;
class ShiftPattern;
class TrainingModel;
namespace QCoro {
template<typename T>
class Task;
}

class WorkbookImportBackend
{
public:
    virtual ~WorkbookImportBackend() = default;

    virtual QCoro::Task<QList<ShiftPattern>> shiftPatterns() = 0;
    virtual QCoro::Task<ShiftPattern> createShiftPattern(ShiftPattern pattern) = 0;
    virtual QCoro::Task<ShiftPattern> updateShiftPattern(ShiftPattern pattern) = 0;
    virtual QCoro::Task<QList<TrainingModel>> trainings() = 0;
    virtual QCoro::Task<TrainingModel> createTraining(TrainingModel training) = 0;
    virtual QCoro::Task<QList<EmployeeModel>> employees() = 0;
    /// Finds or creates the server staff of these people (the identity bridge), so that calls naming them
    /// by document-store id can be sent.
    virtual QCoro::Task<void> resolveStaffIds(QList<EmployeeModel> employees) = 0;
};

/// The rota server (shift patterns, training) and OrgDirectory::instance() (staff and the id bridge).
std::shared_ptr<WorkbookImportBackend> makeServerWorkbookImportBackend();

/// Reads through `real` and writes nothing: creates are given planned ids and kept, so later reads of
/// the same run see them, and the identity bridge is not called (it creates server records).
class PlanningWorkbookImportBackend final : public WorkbookImportBackend
{
public:
    explicit PlanningWorkbookImportBackend(std::shared_ptr<WorkbookImportBackend> real);
    ~PlanningWorkbookImportBackend() override;

    QCoro::Task<QList<ShiftPattern>> shiftPatterns() override;
    QCoro::Task<ShiftPattern> createShiftPattern(ShiftPattern pattern) override;
    QCoro::Task<ShiftPattern> updateShiftPattern(ShiftPattern pattern) override;
    QCoro::Task<QList<TrainingModel>> trainings() override;
    QCoro::Task<TrainingModel> createTraining(TrainingModel training) override;
    QCoro::Task<QList<EmployeeModel>> employees() override;
    QCoro::Task<void> resolveStaffIds(QList<EmployeeModel> employees) override;

    int createdShiftPatterns() const { return m_createdPatterns; }
    int updatedShiftPatterns() const { return m_updatedPatterns; }
    int createdTrainings() const { return m_createdTrainings; }

private:
    std::shared_ptr<WorkbookImportBackend> m_real;
    QList<ShiftPattern> m_plannedPatterns;
    QList<TrainingModel> m_plannedTrainings;
    int m_createdPatterns = 0;
    int m_updatedPatterns = 0;
    int m_createdTrainings = 0;
};
