/*
 * Passes each backend call on to the real backend while keeping a journal of the run's writes, and
 * uses that journal to undo a run that failed. Reads note which records were there; writes add to
 * the journal and set the flag that makes an undo necessary. Shift patterns and trainings are
 * undone from the answers to their creates, but staff and clients are found again by comparing a
 * fresh read with the ids and names noted when they were sent. runWorkbookImportOrTakeBack() ties
 * this together: it runs the import, calls undo() if something was written, and throws the failure
 * with the undo's text added.
 */
#include "app/services/workbook_import/workbook_import_undo.h"

#include "app/models/employee_model.h"
#include "app/models/service_user_model.h"
#include "app/models/site_model.h"
#include "app/models/worker_checks/asc_wds_export_records.h"
#include "app/services/logger_service.h"
#include "app/services/workbook_import/excel_service.h"

#include <qcoro/qcorotask.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace import_undo_detail {

// 1 gives "1 client" and 3 gives "3 clients"; the callers leave out a count of 0 themselves.
QString counted(qsizetype n, const QString &one, const QString &many)
{
    return QString::number(n) + u" "_s + (n == 1 ? one : many);
}

/// "a", "a and b", "a, b and c".
QString joinedWithAnd(const QStringList &parts)
{
    // An empty list gives an empty string, because value() returns a default when the index is out
    // of range.
    if (parts.size() <= 1)
        return parts.value(0);
    return parts.mid(0, parts.size() - 1).join(u", "_s) + u" and "_s + parts.last();
}

QString quotedNames(const QStringList &names)
{
    QStringList quoted;
    for (const QString &n : names)
        quoted << u"'"_s + n + u"'"_s;
    return quoted.join(u", "_s);
}

QString why(const std::exception_ptr &error)
{
    return LoggerService::describeForUser(error);
}

// Names are compared by the key ExcelService matches on, not by their exact text, and names with
// the same key fall together.
QSet<QString> nameKeys(const QStringList &names)
{
    QSet<QString> keys;
    for (const QString &n : names)
        keys.insert(ExcelService::nameMatchKey(n));
    return keys;
}

/// The records of `now` that were not there before the create and carry one of the names it was sent.
template<typename Record>
QList<Record> createdSince(const QList<Record> &now, const QSet<QString> &before, const QStringList &names)
{
    // Both tests are needed. With id 1 there before and "Ann Lee" sent, a later read of 1 "Ann
    // Lee", 2 "Ann Lee" and 3 "Bob Ray" gives only 2: record 1 is older than the run, and 3 was
    // not in what it sent.
    const QSet<QString> keys = nameKeys(names);
    QList<Record> made;
    for (const Record &r : now)
        if (!before.contains(r.id()) && keys.contains(ExcelService::nameMatchKey(r.name())))
            made << r;
    return made;
}

} // namespace import_undo_detail

// Two removed parts and one put back read "removed 2 clients and 1 shift pattern, and put back the
// 1 shift pattern it had changed". Which sentence surrounds that depends on whether anything was
// left behind, and with all three lists empty the text is empty.
QString WorkbookImportUndo::text() const
{
    using namespace import_undo_detail;
    QStringList done;
    if (!removed.isEmpty())
        done << u"removed "_s + joinedWithAnd(removed);
    if (!putBack.isEmpty())
        done << u"put back the "_s + joinedWithAnd(putBack) + u" it had changed"_s;
    const QString doneText = done.join(u", and "_s);
    if (leftBehind.isEmpty())
        return doneText.isEmpty() ? QString() : u"Nothing from this import was kept: it "_s + doneText + u"."_s;
    const QString left = leftBehind.join(u"; "_s);
    // Nothing was removed or put back, so the sentence holds only what is left.
    if (doneText.isEmpty())
        return u"It could not take back what it had written — remove these by hand: "_s + left + u"."_s;
    return u"It "_s + doneText + u", but could not remove these — remove them by hand: "_s + left + u"."_s;
}

UndoableWorkbookImportBackend::UndoableWorkbookImportBackend(std::shared_ptr<WorkbookImportBackend> real)
    : m_real(std::move(real))
{
}

UndoableWorkbookImportBackend::~UndoableWorkbookImportBackend() = default;

QCoro::Task<QList<ShiftPattern>> UndoableWorkbookImportBackend::shiftPatterns()
{
    QList<ShiftPattern> patterns = co_await m_real->shiftPatterns();
    // A later read replaces the copy of a pattern with the same id; patterns missing from it keep
    // their earlier copy.
    for (const ShiftPattern &p : std::as_const(patterns))
        m_seenPatterns.insert(p.id(), p);
    co_return patterns;
}

QCoro::Task<ShiftPattern> UndoableWorkbookImportBackend::createShiftPattern(ShiftPattern pattern)
{
    // Set before the await, so that a create which throws still counts as a write and leads to an
    // undo.
    m_wrote = true;
    ShiftPattern made = co_await m_real->createShiftPattern(std::move(pattern));
    // The answer is kept rather than what was sent, since the undo deletes by the id it carries.
    m_createdPatterns << made;
    co_return made;
}

QCoro::Task<ShiftPattern> UndoableWorkbookImportBackend::updateShiftPattern(ShiftPattern pattern)
{
    m_wrote = true;
    // Noted before it is sent: an update whose answer is lost may still have been made.
    const QString id = pattern.id();
    // A pattern this run created needs no earlier copy, as the undo deletes it.
    const bool ours = std::any_of(m_createdPatterns.cbegin(), m_createdPatterns.cend(),
                                  [&id](const ShiftPattern &p) { return p.id() == id; });
    // Only the copy from before the first change is kept. If a pattern goes from A to B, is read
    // again and then goes to C, the undo must put back A, not B.
    const bool noted = std::any_of(m_changedPatterns.cbegin(), m_changedPatterns.cend(),
                                   [&id](const ShiftPattern &p) { return p.id() == id; });
    // A pattern that was never read has no earlier copy to put back, so nothing is noted for it.
    if (const auto seen = m_seenPatterns.constFind(id); !ours && !noted && seen != m_seenPatterns.cend())
        m_changedPatterns << *seen;
    co_return co_await m_real->updateShiftPattern(std::move(pattern));
}

QCoro::Task<QList<TrainingModel>> UndoableWorkbookImportBackend::trainings()
{
    return m_real->trainings();
}

QCoro::Task<TrainingModel> UndoableWorkbookImportBackend::createTraining(TrainingModel training)
{
    m_wrote = true;
    TrainingModel made = co_await m_real->createTraining(std::move(training));
    m_createdTrainings << made;
    co_return made;
}

QCoro::Task<QList<EmployeeModel>> UndoableWorkbookImportBackend::employees()
{
    QList<EmployeeModel> staff = co_await m_real->employees();
    // Cleared first, so the set holds exactly the ids of this read; createEmployees() copies it as
    // the state before the create.
    m_seenStaff.clear();
    for (const EmployeeModel &e : std::as_const(staff))
        m_seenStaff.insert(e.id());
    co_return staff;
}

QCoro::Task<void> UndoableWorkbookImportBackend::resolveStaffIds(QList<EmployeeModel> employees)
{
    return m_real->resolveStaffIds(std::move(employees));
}

QCoro::Task<QList<SiteModel>> UndoableWorkbookImportBackend::sites()
{
    return m_real->sites();
}

QCoro::Task<AscWdsReference> UndoableWorkbookImportBackend::ascWdsReference()
{
    return m_real->ascWdsReference();
}

QCoro::Task<QList<ServiceUserModel>> UndoableWorkbookImportBackend::clients()
{
    QList<ServiceUserModel> clients = co_await m_real->clients();
    // As with staff, the set must match the latest read, because createClients() copies it.
    m_seenClients.clear();
    for (const ServiceUserModel &c : std::as_const(clients))
        m_seenClients.insert(c.id());
    co_return clients;
}

QCoro::Task<ImportedRecordsOutcome>
UndoableWorkbookImportBackend::createEmployees(QList<EmployeeModel> employees, QList<std::optional<QString>> branchIds,
                                               ImportedRecordsProgress progress)
{
    // An empty list is passed on but does not count as a write, so it cannot lead to an undo by
    // itself.
    if (!employees.isEmpty()) {
        m_wrote = true;
        // The batch is noted before it is sent, with its own copy of the ids, so a create that
        // fails part of the way can still be traced. The names must be taken here, since the list
        // is moved into the call below.
        SentRecords sent{m_seenStaff, {}};
        for (const EmployeeModel &e : std::as_const(employees))
            sent.names << e.name();
        m_sentStaff << sent;
    }
    co_return co_await m_real->createEmployees(std::move(employees), std::move(branchIds), std::move(progress));
}

QCoro::Task<ImportedRecordsOutcome>
UndoableWorkbookImportBackend::createClients(QList<ServiceUserModel> clients, QList<EmployeeModel> staff,
                                             QList<std::optional<QString>> branchIds, ImportedRecordsProgress progress)
{
    // The same bookkeeping as for staff: the ids seen and the names sent are stored before the
    // call, whatever its outcome.
    if (!clients.isEmpty()) {
        m_wrote = true;
        SentRecords sent{m_seenClients, {}};
        for (const ServiceUserModel &c : std::as_const(clients))
            sent.names << c.name();
        m_sentClients << sent;
    }
    co_return co_await m_real->createClients(std::move(clients), std::move(staff), std::move(branchIds),
                                             std::move(progress));
}

// Each step adds to the same result, and a record that cannot be removed is listed there so the
// later ones are still tried.
QCoro::Task<WorkbookImportUndo> UndoableWorkbookImportBackend::undo()
{
    WorkbookImportUndo undo;
    co_await undoTrainings(undo);
    co_await undoClients(undo);
    co_await undoStaff(undo);
    co_await undoPatterns(undo);
    // With the journal emptied, a second call would find nothing to undo. The written flag stays
    // set.
    m_createdPatterns.clear();
    m_changedPatterns.clear();
    m_createdTrainings.clear();
    m_sentStaff.clear();
    m_sentClients.clear();
    co_return undo;
}

QCoro::Task<void> UndoableWorkbookImportBackend::undoTrainings(WorkbookImportUndo &undo)
{
    using namespace import_undo_detail;
    int removed = 0;
    // Newest first. The try is inside the loop, so one failed deletion does not keep the others
    // from being tried.
    for (auto it = m_createdTrainings.crbegin(); it != m_createdTrainings.crend(); ++it) {
        try {
            co_await m_real->deleteTraining(it->id());
            ++removed;
        } catch (const std::exception &) {
            undo.leftBehind << u"training session '"_s + it->name() + u"' ("_s + why(std::current_exception()) + u")"_s;
        }
    }
    // A count of 0 is left out, as text() takes an empty list to mean that nothing was removed.
    if (removed > 0)
        undo.removed << counted(removed, u"training session"_s, u"training sessions"_s);
}

QCoro::Task<void> UndoableWorkbookImportBackend::undoClients(WorkbookImportUndo &undo)
{
    using namespace import_undo_detail;
    int removed = 0;
    // Each batch is compared with its own earlier ids and names, so the batches do not mix.
    for (const SentRecords &sent : std::as_const(m_sentClients)) {
        QList<ServiceUserModel> made;
        try {
            // Read through the real backend, which leaves the ids noted during the run as they
            // are.
            const QList<ServiceUserModel> now = co_await m_real->clients();
            made = createdSince(now, sent.before, sent.names);
        } catch (const std::exception &) {
            // Without the read it is unknown which of these were created, so the whole batch is
            // named as possibly left, and the next batch is still tried.
            undo.leftBehind << u"any of the clients "_s + quotedNames(sent.names)
                                   + u" it created (they could not be looked up: "_s + why(std::current_exception())
                                   + u")"_s;
            continue;
        }
        if (made.isEmpty())
            continue;
        QHash<QString, QString> kept;
        try {
            kept = co_await m_real->deleteClients(made);
        } catch (const std::exception &) {
            // A call that throws as a whole gives no answer per client, so each one is marked as
            // kept for the same reason and the loop below can treat both cases alike.
            const QString reason = why(std::current_exception());
            for (const ServiceUserModel &c : std::as_const(made))
                kept.insert(c.id(), reason);
        }
        // With three clients made and one id in kept, the count rises by 2 and one line goes to
        // leftBehind.
        for (const ServiceUserModel &c : std::as_const(made)) {
            if (kept.contains(c.id()))
                undo.leftBehind << u"client '"_s + c.name() + u"' ("_s + kept.value(c.id()) + u")"_s;
            else
                ++removed;
        }
    }
    if (removed > 0)
        undo.removed << counted(removed, u"client"_s, u"clients"_s);
}

// Follows the same steps as undoClients(): read again, pick out what the batch created, delete,
// then sort into removed and left behind.
QCoro::Task<void> UndoableWorkbookImportBackend::undoStaff(WorkbookImportUndo &undo)
{
    using namespace import_undo_detail;
    int removed = 0;
    for (const SentRecords &sent : std::as_const(m_sentStaff)) {
        QList<EmployeeModel> made;
        try {
            const QList<EmployeeModel> now = co_await m_real->employees();
            made = createdSince(now, sent.before, sent.names);
        } catch (const std::exception &) {
            undo.leftBehind << u"any of the staff members "_s + quotedNames(sent.names)
                                   + u" it created (they could not be looked up: "_s + why(std::current_exception())
                                   + u")"_s;
            continue;
        }
        // Nothing from this batch is there, for example because the create failed before its first
        // record, so no deletion is sent.
        if (made.isEmpty())
            continue;
        QHash<QString, QString> kept;
        try {
            kept = co_await m_real->deleteEmployees(made);
        } catch (const std::exception &) {
            // The one reason stands for each person of the batch, since the failed call named
            // nobody.
            const QString reason = why(std::current_exception());
            for (const EmployeeModel &e : std::as_const(made))
                kept.insert(e.id(), reason);
        }
        for (const EmployeeModel &e : std::as_const(made)) {
            if (kept.contains(e.id()))
                undo.leftBehind << u"staff member '"_s + e.name() + u"' ("_s + kept.value(e.id()) + u")"_s;
            else
                ++removed;
        }
    }
    if (removed > 0)
        undo.removed << counted(removed, u"staff member"_s, u"staff members"_s);
}

QCoro::Task<void> UndoableWorkbookImportBackend::undoPatterns(WorkbookImportUndo &undo)
{
    using namespace import_undo_detail;
    int removed = 0;
    // Created patterns are deleted by id, newest first; the changed ones are a separate list and
    // are put back afterwards.
    for (auto it = m_createdPatterns.crbegin(); it != m_createdPatterns.crend(); ++it) {
        try {
            co_await m_real->deleteShiftPattern(it->id());
            ++removed;
        } catch (const std::exception &) {
            undo.leftBehind << u"shift pattern '"_s + it->name() + u"' ("_s + why(std::current_exception()) + u")"_s;
        }
    }
    if (removed > 0)
        undo.removed << counted(removed, u"shift pattern"_s, u"shift patterns"_s);
    int restored = 0;
    for (const ShiftPattern &before : std::as_const(m_changedPatterns)) {
        try {
            // Sends the whole earlier copy straight to the real backend, so the putting back is
            // not itself noted as a change.
            co_await m_real->updateShiftPattern(before);
            ++restored;
        } catch (const std::exception &) {
            undo.leftBehind << u"the changes to shift pattern '"_s + before.name() + u"' (it could not be put back: "_s
                                   + why(std::current_exception()) + u")"_s;
        }
    }
    if (restored > 0)
        undo.putBack << counted(restored, u"shift pattern"_s, u"shift patterns"_s);
}

// The backend and workbook are taken by value, so they live in this coroutine until both the
// import and any undo are over.
QCoro::Task<WorkbookImportResult> runWorkbookImportOrTakeBack(std::shared_ptr<WorkbookImportBackend> backend,
                                                              Workbook workbook, WorkbookImportScope scope,
                                                              WorkbookImportProgress progress)
{
    auto journal = std::make_shared<UndoableWorkbookImportBackend>(std::move(backend));
    ExcelService service(journal);
    QString failure;
    // The exception is kept for use after the handlers, because C++ does not allow co_await inside
    // a catch block.
    std::exception_ptr error;
    try {
        WorkbookImportResult result = co_await runWorkbookImport(service, workbook, scope, std::move(progress));
        // A run that succeeds leaves here, so the code below the handlers always has an error to
        // work with.
        co_return result;
    } catch (const WorkbookImportError &e) {
        failure = e.message();
        error = std::current_exception();
    } catch (const std::exception &) {
        error = std::current_exception();
        failure = LoggerService::describeForUser(error);
    }
    // Nothing was sent, so the first exception goes on with its own type and the caller can still
    // tell the kinds of failure apart.
    if (!journal->wroteAnything())
        std::rethrow_exception(error);
    // Logged here because the exception thrown below carries only text, and the first error would
    // otherwise be lost.
    LoggerService::error(u"Workbook import failed after writing; taking back what it wrote"_s, error);
    const WorkbookImportUndo undo = co_await journal->undo();
    const QString taken = undo.text();
    // The first failure leads the message; when the undo has nothing to tell, it stands alone.
    throw WorkbookImportError(taken.isEmpty() ? failure : failure + u" "_s + taken);
}
