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

#include <QHash>
#include <QSet>

#include <stdexcept>

/// (Reads hand out copies: a coroutine returning a member would move it out.)
class FakeImportBackend final : public WorkbookImportBackend
{
public:
    // The record lists are both the starting data and the live store: creates append to them,
    // deletes take from them, and the length of a list decides the next id given out.
    QList<ShiftPattern> patterns;
    QList<TrainingModel> sessions;
    QList<EmployeeModel> staff;
    QList<ServiceUserModel> clientList;
    QList<SiteModel> siteList;
    AscWdsReference codes;
    // While this is set every call of sites() throws; unlike failWriteAt it does not clear itself.
    bool sitesFail = false;
    /// Branches set by the staff and client creates: record id -> site id.
    QHash<QString, QString> branchOf;
    QStringList writes; ///< "create pattern Night 20:00-08:00", "update pattern p1 ...", "create training ..."
    int resolveCalls = 0;
    /// The write with this 0-based number throws, as a stopped server would (once).
    int failWriteAt = -1;
    /// Once a write has failed, a write to or removal of a record with one of these ids fails too.
    QSet<QString> refuseAfterFailure;
    /// What taking back a run removed and put back: "delete pattern p2", "delete staff s2", …
    QStringList removals;

    QCoro::Task<QList<ShiftPattern>> shiftPatterns() override { co_return QList<ShiftPattern>(patterns); }
    // The write is recorded before the pattern is stored, so a write that throws leaves the list
    // as it was. The id comes from the current count: with two patterns held, the new one is p3,
    // whatever id the caller passed in.
    QCoro::Task<ShiftPattern> createShiftPattern(ShiftPattern p) override
    {
        // The colour goes in by a second arg() call because it is a number to be shown in base 16,
        // while the call before it takes strings only; 255 is recorded as ff.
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
        // Checked ahead of write(), so a refused update leaves no entry in the list and does not
        // use up a write number.
        refuseOnceFailed(p.id());
        write(QStringLiteral("update pattern %1 %2 %3-%4 %5 %6")
                  .arg(p.id(), p.name(), p.startTime(), p.endTime(), p.shiftType())
                  .arg(p.colorValue(), 0, 16));
        // An id that no pattern has changes nothing here, yet the update is still recorded and the
        // pattern is returned as if stored.
        for (ShiftPattern &existing : patterns)
            if (existing.id() == p.id())
                existing = p;
        co_return p;
    }
    QCoro::Task<QList<TrainingModel>> trainings() override { co_return QList<TrainingModel>(sessions); }
    QCoro::Task<TrainingModel> createTraining(TrainingModel t) override
    {
        // A session without an end date is recorded with "-" in its place, and the staff ids are
        // joined by commas, as in "for [s1,s2]".
        write(QStringLiteral("create training %1 %2 to %3 at '%4' for [%5]")
                  .arg(t.name(), t.date().date().toString(Qt::ISODate),
                       t.endDate() ? t.endDate()->date().toString(Qt::ISODate) : QStringLiteral("-"), t.location(),
                       t.assignedStaffIds().join(u',')));
        const TrainingModel made(TrainingModel::Fields{QStringLiteral("t%1").arg(sessions.size() + 1), t.name(),
                                                       t.date(), t.endDate(), t.location(), t.assignedStaffIds()});
        sessions << made;
        co_return made;
    }
    QCoro::Task<QList<EmployeeModel>> employees() override { co_return QList<EmployeeModel>(staff); }
    // The list passed in is ignored; only the number of calls is kept.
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
    // Each person is a write of their own. With failWriteAt at 1 and three people on an empty
    // backend, the first is stored as s1, the second throws and the third is never tried; the
    // outcome is lost with the exception, but s1 stays in the list.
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
            // value(i) gives an empty optional past the end, so a branch list shorter than the
            // staff list means no branch for the rest.
            if (branchIds.value(i))
                branchOf.insert(*changes.id, *branchIds[i]);
            ++outcome.created;
            if (progress)
                progress(outcome.created);
        }
        co_return outcome;
    }
    // Works row by row as createEmployees does, with ids from c1 up; the staff list passed in is
    // not used.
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

    // Deletes go to removals and not through write(), so they neither move the write count on nor
    // set off failWriteAt. An id that is not held is still recorded.
    QCoro::Task<void> deleteShiftPattern(QString id) override
    {
        refuseOnceFailed(id);
        removals << QStringLiteral("delete pattern ") + id;
        patterns.removeIf([&id](const ShiftPattern &p) { return p.id() == id; });
        co_return;
    }
    QCoro::Task<void> deleteTraining(QString id) override
    {
        refuseOnceFailed(id);
        removals << QStringLiteral("delete training ") + id;
        sessions.removeIf([&id](const TrainingModel &t) { return t.id() == id; });
        co_return;
    }
    // A refused person does not stop the call: they stay in the list and come back as id and
    // reason, while the others are removed.
    QCoro::Task<QHash<QString, QString>> deleteEmployees(QList<EmployeeModel> people) override
    {
        QHash<QString, QString> kept;
        for (const EmployeeModel &e : people) {
            if (m_failed && refuseAfterFailure.contains(e.id())) {
                kept.insert(e.id(), QStringLiteral("has shifts on a published rota"));
                continue;
            }
            removals << QStringLiteral("delete staff ") + e.id();
            staff.removeIf([&e](const EmployeeModel &s) { return s.id() == e.id(); });
        }
        co_return kept;
    }
    QCoro::Task<QHash<QString, QString>> deleteClients(QList<ServiceUserModel> gone) override
    {
        // All ids are checked before the first removal, so one refused client leaves every client
        // in place.
        for (const ServiceUserModel &c : gone)
            refuseOnceFailed(c.id()); // the whole call fails, as a stopped server would
        for (const ServiceUserModel &c : gone) {
            removals << QStringLiteral("delete client ") + c.id();
            clientList.removeIf([&c](const ServiceUserModel &s) { return s.id() == c.id(); });
        }
        co_return QHash<QString, QString>();
    }

private:
    // Set by the first failed write and not cleared again, so refusals last for the rest of the
    // object's life.
    bool m_failed = false;

    void write(const QString &what)
    {
        // Only writes that went through are counted, so failWriteAt 2 lets two pass and stops the
        // third. Resetting it to -1, which no size equals, lets the same write succeed when tried
        // again.
        if (failWriteAt == writes.size()) {
            failWriteAt = -1;
            m_failed = true;
            throw std::runtime_error("The rota server could not be reached.");
        }
        writes << what;
    }
    // Before a write has failed this lets every id through, so a test can name ids in advance
    // without upsetting the import itself.
    void refuseOnceFailed(const QString &id) const
    {
        if (m_failed && refuseAfterFailure.contains(id))
            throw std::runtime_error("The server refused the change.");
    }
};
