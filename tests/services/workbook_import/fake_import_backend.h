// A workbook import backend held in memory for the import tests: what it holds, and every write it was sent.
#pragma once

#include "app/models/compliance/training_model.h"
#include "app/models/employee_model.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/models/site_model.h"
#include "app/models/worker_checks/asc_wds_export_records.h"
#include "app/services/workbook_import/workbook_import_backend.h"

#include <qcoro/qcorotask.h>

#include <stdexcept>

/// (Reads hand out copies: a coroutine returning a member would move it out.)
class FakeImportBackend final : public WorkbookImportBackend
{
public:
    QList<ShiftPattern> patterns;
    QList<TrainingModel> sessions;
    QList<EmployeeModel> staff;
    QList<ServiceUserModel> clientList;
    QList<SiteModel> siteList;
    AscWdsReference codes;
    bool sitesFail = false;
    /// Branches set by the staff and client creates: record id -> site id.
    QHash<QString, QString> branchOf;
    QStringList writes; ///< "create pattern Night 20:00-08:00", "update pattern p1 ...", "create training ..."
    int resolveCalls = 0;
    /// The write with this 0-based number throws, as a stopped server would.
    int failWriteAt = -1;

    QCoro::Task<QList<ShiftPattern>> shiftPatterns() override { co_return QList<ShiftPattern>(patterns); }
    QCoro::Task<ShiftPattern> createShiftPattern(ShiftPattern p) override
    {
        write(QStringLiteral("create pattern %1 %2-%3 %4 %5")
                  .arg(p.name(), p.startTime(), p.endTime(), p.shiftType())
                  .arg(p.colorValue(), 0, 16));
        ShiftPattern made(ShiftPattern::Fields{QStringLiteral("p%1").arg(patterns.size() + 1), p.name(), p.startTime(),
                                               p.endTime(), p.colorValue(), p.shiftType()});
        patterns << made;
        co_return made;
    }
    QCoro::Task<ShiftPattern> updateShiftPattern(ShiftPattern p) override
    {
        write(QStringLiteral("update pattern %1 %2 %3-%4 %5 %6")
                  .arg(p.id(), p.name(), p.startTime(), p.endTime(), p.shiftType())
                  .arg(p.colorValue(), 0, 16));
        for (ShiftPattern &existing : patterns)
            if (existing.id() == p.id())
                existing = p;
        co_return p;
    }
    QCoro::Task<QList<TrainingModel>> trainings() override { co_return QList<TrainingModel>(sessions); }
    QCoro::Task<TrainingModel> createTraining(TrainingModel t) override
    {
        write(QStringLiteral("create training %1 %2 to %3 at '%4' for [%5]")
                  .arg(t.name(), t.date().date().toString(Qt::ISODate),
                       t.endDate() ? t.endDate()->date().toString(Qt::ISODate) : QStringLiteral("-"), t.location(),
                       t.assignedStaffIds().join(u',')));
        sessions << t;
        co_return t;
    }
    QCoro::Task<QList<EmployeeModel>> employees() override { co_return QList<EmployeeModel>(staff); }
    QCoro::Task<void> resolveStaffIds(QList<EmployeeModel>) override
    {
        ++resolveCalls;
        co_return;
    }

    QCoro::Task<QList<SiteModel>> sites() override
    {
        if (sitesFail)
            throw std::runtime_error("The rota server could not be reached.");
        co_return QList<SiteModel>(siteList);
    }
    QCoro::Task<AscWdsReference> ascWdsReference() override { co_return AscWdsReference(codes); }
    QCoro::Task<QList<ServiceUserModel>> clients() override { co_return QList<ServiceUserModel>(clientList); }
    QCoro::Task<ImportedRecordsOutcome> createEmployees(QList<EmployeeModel> employees,
                                                        QList<std::optional<QString>> branchIds,
                                                        ImportedRecordsProgress progress) override
    {
        ImportedRecordsOutcome outcome;
        for (qsizetype i = 0; i < employees.size(); ++i) {
            write(QStringLiteral("create staff ") + employees[i].name());
            EmployeeModel::Changes changes;
            changes.id = QStringLiteral("s%1").arg(staff.size() + 1);
            staff << employees[i].copyWith(changes);
            if (branchIds.value(i))
                branchOf.insert(*changes.id, *branchIds[i]);
            ++outcome.created;
            if (progress)
                progress(outcome.created);
        }
        co_return outcome;
    }
    QCoro::Task<ImportedRecordsOutcome> createClients(QList<ServiceUserModel> newClients, QList<EmployeeModel>,
                                                      QList<std::optional<QString>> branchIds,
                                                      ImportedRecordsProgress progress) override
    {
        ImportedRecordsOutcome outcome;
        for (qsizetype i = 0; i < newClients.size(); ++i) {
            write(QStringLiteral("create client ") + newClients[i].name());
            ServiceUserModel::Fields f = newClients[i].fields();
            f.id = QStringLiteral("c%1").arg(clientList.size() + 1);
            clientList << ServiceUserModel(f);
            if (branchIds.value(i))
                branchOf.insert(f.id, *branchIds[i]);
            ++outcome.created;
            if (progress)
                progress(outcome.created);
        }
        co_return outcome;
    }

private:
    void write(const QString &what)
    {
        if (failWriteAt == writes.size())
            throw std::runtime_error("The rota server could not be reached.");
        writes << what;
    }
};
