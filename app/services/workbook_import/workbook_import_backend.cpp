/*
 * Gives the workbook import its reads and writes through one interface with two implementations.
 * One forwards to the server and document-store services; the other is a dry run that reads
 * through a real backend but holds new and changed records in memory. Later reads of the dry run
 * mix those held records in, so sheets handled afterwards see what earlier ones would have
 * created. Removal needs an override, as the base versions throw. For staff and clients the server
 * is asked first, and then the documents of the records it let go are dropped.
 */
#include "app/services/workbook_import/workbook_import_backend.h"

#include "app/models/compliance/training_model.h"
#include "app/models/employee_model.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/models/site_model.h"
#include "app/models/worker_checks/asc_wds_export_records.h"
#include "app/models/important_date_model.h"
#include "app/models/staff_client_results.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/logger_service.h"
#include "app/services/org_directory/org_directory.h"
#include "app/services/rota_api/rota_api_important_dates.h"
#include "app/services/rota_api/rota_api_sites.h"
#include "app/services/rota_api/rota_api_staff_clients.h"
#include "app/services/rota_api/rota_api_training.h"
#include "app/services/rota_api/rota_api_workforce.h"

#include <QSet>

#include <qcoro/qcorotask.h>

#include <stdexcept>
#include <utility>

using namespace Qt::StringLiterals;

// The unreachable co_return is what makes this a coroutine, so the exception is stored in the task
// and comes out where the caller awaits it. Without it the throw would happen at the call itself.
QCoro::Task<void> WorkbookImportBackend::deleteShiftPattern(QString)
{
    throw std::runtime_error("records cannot be removed here");
    co_return;
}

QCoro::Task<void> WorkbookImportBackend::deleteTraining(QString)
{
    throw std::runtime_error("records cannot be removed here");
    co_return;
}

// Throwing matters here, because an empty map would read as nothing kept, that is, everything
// removed.
QCoro::Task<QHash<QString, QString>> WorkbookImportBackend::deleteEmployees(QList<EmployeeModel>)
{
    throw std::runtime_error("records cannot be removed here");
    co_return {};
}

QCoro::Task<QHash<QString, QString>> WorkbookImportBackend::deleteClients(QList<ServiceUserModel>)
{
    throw std::runtime_error("records cannot be removed here");
    co_return {};
}

namespace import_backend_detail {

/// The server's answer to a bulk delete as the ids it kept, each with its reason, by document-store id;
/// the documents of everyone it let go (or did not know) are removed here, a failure noted the same way.
template<typename Record, typename DeleteDocument, typename DocumentIdOf>
QCoro::Task<QHash<QString, QString>> removeDocumentsAfter(BulkDeleteResult answer, QList<Record> records,
                                                          DeleteDocument deleteDocument, DocumentIdOf documentIdOf)
{
    QHash<QString, QString> kept;
    // The answer uses server ids, so each is translated to a document id first; otherwise the
    // contains check below could miss a refused record and its document would be deleted.
    for (const BulkDeleteResultItem &item : answer.results)
        if (!item.isGoneFromBroker())
            kept.insert(documentIdOf(item.id), item.error.value_or(u"the server kept it"_s));
    // Each delete has its own try, so one failure does not stop the rest. With records A, B and C,
    // if the server keeps B and the document of C cannot be deleted, A is removed and the map
    // returns B with the server's reason and C with the error text.
    for (const Record &r : records) {
        if (kept.contains(r.id()))
            continue;
        try {
            co_await deleteDocument(r.id());
        } catch (const std::exception &) {
            kept.insert(r.id(), LoggerService::describeForUser(std::current_exception()));
        }
    }
    co_return kept;
}

class ServerBackend final : public WorkbookImportBackend
{
public:
    QCoro::Task<QList<ShiftPattern>> shiftPatterns() override { return RotaApiSites::instance().getShiftPatterns(); }
    QCoro::Task<ShiftPattern> createShiftPattern(ShiftPattern pattern) override
    {
        return RotaApiSites::instance().createShiftPattern(std::move(pattern));
    }
    QCoro::Task<ShiftPattern> updateShiftPattern(ShiftPattern pattern) override
    {
        return RotaApiSites::instance().updateShiftPattern(std::move(pattern));
    }
    QCoro::Task<QList<TrainingModel>> trainings() override { return RotaApiTraining::instance().getTrainings(); }
    QCoro::Task<TrainingModel> createTraining(TrainingModel training) override
    {
        return RotaApiTraining::instance().createTraining(std::move(training));
    }
    QCoro::Task<QList<EmployeeModel>> employees() override { return OrgDirectory::instance().fetchEmployees(); }
    QCoro::Task<void> resolveStaffIds(QList<EmployeeModel> employees) override
    {
        return OrgDirectory::instance().resolveStaffIds(std::move(employees));
    }
    QCoro::Task<QList<SiteModel>> sites() override { return RotaApiSites::instance().getSites(); }
    QCoro::Task<AscWdsReference> ascWdsReference() override { return RotaApiWorkforce::instance().ascWdsReference(); }
    QCoro::Task<QList<ServiceUserModel>> clients() override { return OrgDirectory::instance().fetchClients(); }
    QCoro::Task<ImportedRecordsOutcome> createEmployees(QList<EmployeeModel> employees,
                                                        QList<std::optional<QString>> branchIds,
                                                        ImportedRecordsProgress progress) override
    {
        // The work runs in the m_records member, so this object has to stay alive until the task
        // has finished.
        co_return co_await m_records.createImportedEmployees(std::move(employees), std::move(branchIds),
                                                             std::move(progress));
    }
    QCoro::Task<ImportedRecordsOutcome> createClients(QList<ServiceUserModel> clients, QList<EmployeeModel> staff,
                                                      QList<std::optional<QString>> branchIds,
                                                      ImportedRecordsProgress progress) override
    {
        co_return co_await m_records.createImportedClients(std::move(clients), std::move(staff), std::move(branchIds),
                                                           std::move(progress));
    }

    QCoro::Task<void> deleteShiftPattern(QString patternId) override
    {
        return RotaApiSites::instance().deleteShiftPattern(std::move(patternId));
    }
    QCoro::Task<void> deleteTraining(QString trainingId) override
    {
        return RotaApiTraining::instance().deleteTraining(std::move(trainingId));
    }
    QCoro::Task<QHash<QString, QString>> deleteEmployees(QList<EmployeeModel> employees) override
    {
        // Awaited before any document is touched: if the request itself throws, the exception goes
        // to the caller and no document has been deleted.
        const BulkDeleteResult answer = co_await RotaApiStaffClients::instance().deleteStaffForEmployees(employees);
        co_return co_await removeDocumentsAfter(
            answer, std::move(employees),
            [](const QString &id) { return FirestoreService::instance().deleteEmployee(id); },
            [](const QString &serverId) { return OrgDirectory::instance().firestoreEmployeeId(serverId); });
    }
    QCoro::Task<QHash<QString, QString>> deleteClients(QList<ServiceUserModel> clients) override
    {
        // The server keeps a client that has important dates: the import's own go first.
        co_await OrgDirectory::instance().resolveClientIds(clients);
        // The clients are split in two: clear takes those whose dates are gone and who may be sent
        // to the server, kept those whose dates could not be read or removed.
        QHash<QString, QString> kept;
        QList<ServiceUserModel> clear;
        for (const ServiceUserModel &c : std::as_const(clients)) {
            try {
                // Despite its name, siteId holds the client's own id as given by brokerClientId.
                const QString siteId = OrgDirectory::instance().brokerClientId(c.id());
                const QList<ImportantDateModel> dates =
                    co_await RotaApiImportantDates::instance().getImportantDates(siteId);
                // Dates go one at a time. If one fails, the client lands in kept and is not
                // deleted, but dates already removed stay removed.
                for (const ImportantDateModel &d : dates)
                    co_await RotaApiImportantDates::instance().deleteImportantDate(siteId, d.id());
                clear << c;
            } catch (const std::exception &) {
                kept.insert(c.id(), LoggerService::describeForUser(std::current_exception()));
            }
        }
        // When every client failed at its dates, or none were given, the server is not asked to
        // delete anything.
        if (clear.isEmpty())
            co_return kept;
        const BulkDeleteResult answer = co_await RotaApiStaffClients::instance().deleteBrokerClients(clear);
        const QHash<QString, QString> refused = co_await removeDocumentsAfter(
            answer, std::move(clear),
            [](const QString &id) { return FirestoreService::instance().deleteServiceUser(id); },
            [](const QString &serverId) { return OrgDirectory::instance().firestoreClientId(serverId); });
        // The merge does not overwrite the earlier reasons, since a client already in kept was not
        // added to clear.
        kept.insert(refused);
        co_return kept;
    }

private:
    StaffRecordsService m_records;
};

} // namespace import_backend_detail

std::shared_ptr<WorkbookImportBackend> makeServerWorkbookImportBackend()
{
    // ServerBackend is defined in this source file, so callers get it as the base type and cannot
    // depend on the class.
    return std::make_shared<import_backend_detail::ServerBackend>();
}

// The dry run calls only read methods of the real backend. Keep to that when adding methods, or a
// preview would change stored data.
PlanningWorkbookImportBackend::PlanningWorkbookImportBackend(std::shared_ptr<WorkbookImportBackend> real)
    : m_real(std::move(real))
{
}

PlanningWorkbookImportBackend::~PlanningWorkbookImportBackend() = default;

QCoro::Task<QList<ShiftPattern>> PlanningWorkbookImportBackend::shiftPatterns()
{
    // Held patterns are laid over a fresh read each time, matched by id. With A and B stored, B
    // edited and one pattern created, the result is A, the edited B in its old place, then
    // planned-pattern-1.
    QList<ShiftPattern> patterns = co_await m_real->shiftPatterns();
    for (const ShiftPattern &planned : m_plannedPatterns) {
        const auto it = std::find_if(patterns.begin(), patterns.end(),
                                     [&planned](const ShiftPattern &p) { return p.id() == planned.id(); });
        if (it != patterns.end())
            *it = planned;
        else
            patterns << planned;
    }
    co_return patterns;
}

QCoro::Task<ShiftPattern> PlanningWorkbookImportBackend::createShiftPattern(ShiftPattern pattern)
{
    // The number comes from its own counter, not from the length of m_plannedPatterns, because
    // that list also holds edited stored patterns. After one such edit the first created pattern
    // is still planned-pattern-1.
    ++m_createdPatterns;
    ShiftPattern planned(ShiftPattern::Fields{u"planned-pattern-"_s + QString::number(m_createdPatterns),
                                              pattern.name(), pattern.startTime(), pattern.endTime(),
                                              pattern.colorValue(), pattern.shiftType()});
    m_plannedPatterns << planned;
    co_return planned;
}

QCoro::Task<ShiftPattern> PlanningWorkbookImportBackend::updateShiftPattern(ShiftPattern pattern)
{
    // The pattern may already be held, either created in this run or edited earlier; replacing it
    // keeps one entry per id. A stored pattern edited for the first time is appended.
    const auto it = std::find_if(m_plannedPatterns.begin(), m_plannedPatterns.end(),
                                 [&pattern](const ShiftPattern &p) { return p.id() == pattern.id(); });
    if (it != m_plannedPatterns.end())
        *it = pattern;
    else
        m_plannedPatterns << pattern;
    // Counts calls, so two edits of one pattern add 2.
    ++m_updatedPatterns;
    co_return pattern;
}

QCoro::Task<QList<TrainingModel>> PlanningWorkbookImportBackend::trainings()
{
    QList<TrainingModel> sessions = co_await m_real->trainings();
    // Appending needs no search by id, because the held sessions are all new ones from
    // createTraining.
    sessions << m_plannedTrainings;
    co_return sessions;
}

QCoro::Task<TrainingModel> PlanningWorkbookImportBackend::createTraining(TrainingModel training)
{
    // Incremented before use, so ids start at planned-training-1. The same planned copy is held
    // and returned, so the caller and later reads agree on the id.
    ++m_createdTrainings;
    TrainingModel planned(TrainingModel::Fields{u"planned-training-"_s + QString::number(m_createdTrainings),
                                                training.name(), training.date(), training.endDate(),
                                                training.location(), training.assignedStaffIds()});
    m_plannedTrainings << planned;
    co_return planned;
}

QCoro::Task<QList<EmployeeModel>> PlanningWorkbookImportBackend::employees()
{
    // Awaited before the waiting list is emptied, so if the read throws, the unnumbered staff are
    // still there for the next call.
    QList<EmployeeModel> staff = co_await m_real->employees();
    // Given their planned ids only once a later sheet reads them.
    for (const EmployeeModel &e : std::exchange(m_unnumberedStaff, {})) {
        EmployeeModel::Changes changes;
        // Counting on from the list's size keeps ids distinct across calls: two staff become
        // planned-staff-1 and planned-staff-2, and one created later becomes planned-staff-3.
        // std::exchange has already emptied the waiting list, so a second read does not number
        // anyone again.
        changes.id = u"planned-staff-"_s + QString::number(m_plannedStaff.size() + 1);
        m_plannedStaff << e.copyWith(changes);
    }
    staff << m_plannedStaff;
    co_return staff;
}

QCoro::Task<QList<SiteModel>> PlanningWorkbookImportBackend::sites()
{
    // This class plans no sites, so the stored ones pass straight through.
    return m_real->sites();
}

QCoro::Task<AscWdsReference> PlanningWorkbookImportBackend::ascWdsReference()
{
    return m_real->ascWdsReference();
}

QCoro::Task<QList<ServiceUserModel>> PlanningWorkbookImportBackend::clients()
{
    QList<ServiceUserModel> clients = co_await m_real->clients();
    // Unlike staff, held clients already have their ids, given in createClients.
    clients << m_plannedClients;
    co_return clients;
}

QCoro::Task<ImportedRecordsOutcome> PlanningWorkbookImportBackend::createEmployees(QList<EmployeeModel> employees,
                                                                                   QList<std::optional<QString>>,
                                                                                   ImportedRecordsProgress progress)
{
    ImportedRecordsOutcome outcome;
    // Staff wait without a planned id until employees() is called. The branch ids are ignored, and
    // progress, if given, gets the running total after each record.
    for (const EmployeeModel &e : employees) {
        m_unnumberedStaff << e;
        ++outcome.created;
        if (progress)
            progress(outcome.created);
    }
    co_return outcome;
}

QCoro::Task<ImportedRecordsOutcome> PlanningWorkbookImportBackend::createClients(QList<ServiceUserModel> clients,
                                                                                 QList<EmployeeModel>,
                                                                                 QList<std::optional<QString>>,
                                                                                 ImportedRecordsProgress progress)
{
    ImportedRecordsOutcome outcome;
    for (const ServiceUserModel &c : clients) {
        // Copying all the fields and changing only the id keeps the rest of the client as it came.
        // The number is taken before the append, so the first one held is planned-client-1.
        ServiceUserModel::Fields fields = c.fields();
        fields.id = u"planned-client-"_s + QString::number(m_plannedClients.size() + 1);
        m_plannedClients << ServiceUserModel(fields);
        ++outcome.created;
        if (progress)
            progress(outcome.created);
    }
    co_return outcome;
}

// Finishes without calling m_real, and the caller's employees keep the ids they came with.
QCoro::Task<void> PlanningWorkbookImportBackend::resolveStaffIds(QList<EmployeeModel>)
{
    co_return; // resolving creates server staff: the dry run leaves it to the import
}
