// What the workbook import reads and writes, behind one seam: the rota server and the organisation
// directory in the program, a recording stand-in for the dry run, fakes in tests.
#pragma once

#include "app/services/staff_records/staff_records_service.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

struct AscWdsReference;
class EmployeeModel;
class ServiceUserModel;
class ShiftPattern;
class SiteModel;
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

    virtual QCoro::Task<QList<SiteModel>> sites() = 0;
    virtual QCoro::Task<AscWdsReference> ascWdsReference() = 0;
    virtual QCoro::Task<QList<ServiceUserModel>> clients() = 0;
    /// The staff of a sheet, each with its branch (or none), created and given their server copies
    /// (StaffRecordsService::createImportedEmployees).
    virtual QCoro::Task<ImportedRecordsOutcome> createEmployees(QList<EmployeeModel> employees,
                                                                QList<std::optional<QString>> branchIds,
                                                                ImportedRecordsProgress progress) = 0;
    /// The clients of a sheet, each with its branch (or none), written and given their server copies
    /// (StaffRecordsService::createImportedClients).
    virtual QCoro::Task<ImportedRecordsOutcome> createClients(QList<ServiceUserModel> clients,
                                                              QList<EmployeeModel> staff,
                                                              QList<std::optional<QString>> branchIds,
                                                              ImportedRecordsProgress progress) = 0;

    // Taking back what a failed run wrote. A back end that cannot remove records throws (the run then
    // names them as left behind).
    virtual QCoro::Task<void> deleteShiftPattern(QString patternId);
    virtual QCoro::Task<void> deleteTraining(QString trainingId);
    /// Removes these people and their server copies; why each one that stays could not go, by id.
    virtual QCoro::Task<QHash<QString, QString>> deleteEmployees(QList<EmployeeModel> employees);
    /// Removes these clients, their server copies and the important dates the import gave them; why
    /// each one that stays could not go, by id.
    virtual QCoro::Task<QHash<QString, QString>> deleteClients(QList<ServiceUserModel> clients);
};

/// The rota server (shift patterns, training, sites, code tables), OrgDirectory::instance() (staff, clients and
/// the id bridge) and StaffRecordsService (the two-store creates of staff and clients).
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
    QCoro::Task<QList<SiteModel>> sites() override;
    QCoro::Task<AscWdsReference> ascWdsReference() override;
    QCoro::Task<QList<ServiceUserModel>> clients() override;
    QCoro::Task<ImportedRecordsOutcome> createEmployees(QList<EmployeeModel> employees,
                                                        QList<std::optional<QString>> branchIds,
                                                        ImportedRecordsProgress progress) override;
    QCoro::Task<ImportedRecordsOutcome> createClients(QList<ServiceUserModel> clients, QList<EmployeeModel> staff,
                                                      QList<std::optional<QString>> branchIds,
                                                      ImportedRecordsProgress progress) override;

    int createdShiftPatterns() const { return m_createdPatterns; }
    int updatedShiftPatterns() const { return m_updatedPatterns; }
    int createdTrainings() const { return m_createdTrainings; }
    int createdEmployees() const { return int(m_plannedStaff.size() + m_unnumberedStaff.size()); }
    int createdClients() const { return int(m_plannedClients.size()); }

private:
    std::shared_ptr<WorkbookImportBackend> m_real;
    QList<ShiftPattern> m_plannedPatterns;
    QList<TrainingModel> m_plannedTrainings;
    QList<EmployeeModel> m_plannedStaff;
    QList<EmployeeModel> m_unnumberedStaff; ///< planned, given their ids when read
    QList<ServiceUserModel> m_plannedClients;
    int m_createdPatterns = 0;
    int m_updatedPatterns = 0;
    int m_createdTrainings = 0;
};
