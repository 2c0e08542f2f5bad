// A workbook import backend held in memory for the import tests: what it holds, and every write it was sent.
#pragma once

#include "app/models/compliance/training_model.h"
#include "app/models/employee_model.h"
#include "app/models/shift_pattern.h"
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

private:
    void write(const QString &what)
    {
        if (failWriteAt == writes.size())
            throw std::runtime_error("The rota server could not be reached.");
        writes << what;
    }
};
