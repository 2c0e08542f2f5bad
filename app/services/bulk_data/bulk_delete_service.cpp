/*
 * Deletes staff or client records on the server first and then removes the matching documents from
 * the app. A job is created by start() or startOne(), begins on the event loop, and goes through
 * run() to deleteAll(), reaching the outside world only through its backend. A failure in reading
 * the list or in the server call stops the job with nothing removed locally, whereas a failure on
 * one local document is recorded and the rest go on. The job reports by signals and then deletes
 * itself, so a caller must not keep its pointer past the end.
 */
#include "app/services/bulk_data/bulk_delete_service.h"

#include "app/models/employee_model.h"
#include "app/models/service_user_model.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/logger_service.h"
#include "app/services/org_directory/org_directory.h"
#include "app/services/rota_api/rota_api_error_texts.h"
#include "app/services/rota_api/rota_api_staff_clients.h"

#include <QSet>
#include <QTimer>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

// The backend for whole lists. It holds no state and looks each service up at the time of the
// call.
class ProcessBulkDeleteBackend final : public BulkDeleteBackend
{
public:
    QCoro::Task<QList<EmployeeModel>> employees() override { return OrgDirectory::instance().fetchEmployees(); }
    QCoro::Task<QList<ServiceUserModel>> clients() override { return OrgDirectory::instance().fetchClients(); }
    QCoro::Task<BulkDeleteResult> deleteStaffOnServer(QList<EmployeeModel> employees) override
    {
        return RotaApiStaffClients::instance().deleteStaffForEmployees(std::move(employees));
    }
    QCoro::Task<BulkDeleteResult> deleteClientsOnServer(QList<ServiceUserModel> clients) override
    {
        return RotaApiStaffClients::instance().deleteBrokerClients(std::move(clients));
    }
    QString firestoreEmployeeId(const QString &staffId) const override
    {
        return OrgDirectory::instance().firestoreEmployeeId(staffId);
    }
    QString firestoreClientId(const QString &siteId) const override
    {
        return OrgDirectory::instance().firestoreClientId(siteId);
    }
    QCoro::Task<void> deleteEmployeeDocument(QString id) override
    {
        return FirestoreService::instance().deleteEmployee(std::move(id));
    }
    QCoro::Task<void> deleteClientDocument(QString id) override
    {
        return FirestoreService::instance().deleteServiceUser(std::move(id));
    }
};

// Lets a one-record delete follow the same path as a bulk one. The work is done by the two calls
// handed in, which already know their record, so the lists and ids passed to these methods are
// ignored.
class RecordDeleteBackend final : public BulkDeleteBackend
{
public:
    RecordDeleteBackend(QString documentId, RecordDeleteCalls calls)
        : m_documentId(std::move(documentId))
        , m_calls(std::move(calls))
    {
    }

    // A one-record delete is given its record: there is no list to read.
    QCoro::Task<QList<EmployeeModel>> employees() override { co_return QList<EmployeeModel>(); }
    QCoro::Task<QList<ServiceUserModel>> clients() override { co_return QList<ServiceUserModel>(); }
    QCoro::Task<BulkDeleteResult> deleteStaffOnServer(QList<EmployeeModel>) override { return m_calls.onServer(); }
    QCoro::Task<BulkDeleteResult> deleteClientsOnServer(QList<ServiceUserModel>) override { return m_calls.onServer(); }
    // The one record is the only one the server was asked about.
    QString firestoreEmployeeId(const QString &) const override { return m_documentId; }
    QString firestoreClientId(const QString &) const override { return m_documentId; }
    QCoro::Task<void> deleteEmployeeDocument(QString) override { return m_calls.removeDocument(); }
    QCoro::Task<void> deleteClientDocument(QString) override { return m_calls.removeDocument(); }

private:
    QString m_documentId;
    RecordDeleteCalls m_calls;
};

} // namespace

std::shared_ptr<BulkDeleteBackend> makeBulkDeleteBackend()
{
    return std::make_shared<ProcessBulkDeleteBackend>();
}

std::shared_ptr<BulkDeleteBackend> recordDeleteBackend(QString documentId, RecordDeleteCalls calls)
{
    return std::make_shared<RecordDeleteBackend>(std::move(documentId), std::move(calls));
}

// Turns the records the server no longer has into document ids, in the server's order. Records
// unknown to the app give an empty id and are skipped, and two server ids for one document count
// once: if s1, s2 and s3 map to "a", "" and "a", the list is just "a".
QStringList bulkDeleteLocalIds(const BulkDeleteResult &result,
                               const std::function<QString(const QString &serverId)> &toDocumentId)
{
    QStringList ids;
    QSet<QString> seen;
    for (const BulkDeleteResultItem &item : result.goneFromBroker()) {
        const QString id = toDocumentId(item.id);
        if (id.isEmpty() || seen.contains(id))
            continue;
        seen.insert(id);
        ids << id;
    }
    return ids;
}

BulkDeleteJob::BulkDeleteJob(BulkDeleteKind kind, std::shared_ptr<BulkDeleteBackend> backend)
    : m_kind(kind)
    , m_backend(std::move(backend))
{
}

// The job has no parent and is freed by run(). It is also the timer's context object, so the call
// is dropped if the job is destroyed first.
BulkDeleteJob *BulkDeleteJob::launch(BulkDeleteJob *job)
{
    // Started on the next turn of the event loop, so the caller can connect to the signals first.
    QTimer::singleShot(0, job, [job] { job->run(); });
    return job;
}

BulkDeleteJob *BulkDeleteJob::start(BulkDeleteKind kind, std::shared_ptr<BulkDeleteBackend> backend)
{
    return launch(new BulkDeleteJob(kind, std::move(backend)));
}

BulkDeleteJob *BulkDeleteJob::startOne(const EmployeeModel &employee, std::shared_ptr<BulkDeleteBackend> backend)
{
    auto *job = new BulkDeleteJob(BulkDeleteKind::staff, std::move(backend));
    // A filled list makes deleteAll() use this record instead of reading the list from the
    // backend.
    job->m_onlyStaff = QList<EmployeeModel>{employee};
    return launch(job);
}

BulkDeleteJob *BulkDeleteJob::startOne(const ServiceUserModel &client, std::shared_ptr<BulkDeleteBackend> backend)
{
    auto *job = new BulkDeleteJob(BulkDeleteKind::clients, std::move(backend));
    job->m_onlyClients = QList<ServiceUserModel>{client};
    return launch(job);
}

// Works in three stages: the server delete, the choice of documents to remove, and their removal
// one by one. Exceptions from the first stage leave this coroutine and are handled in run().
QCoro::Task<BulkDeleteRun> BulkDeleteJob::deleteAll()
{
    BulkDeleteRun run;
    run.kind = m_kind;
    const bool staff = m_kind == BulkDeleteKind::staff;
    QStringList given; // the document ids of a one-record delete
    if (staff) {
        QList<EmployeeModel> employees;
        if (m_onlyStaff)
            employees = *m_onlyStaff;
        else
            employees = co_await m_backend->employees();
        for (const EmployeeModel &e : employees) {
            // Names are noted before anything is deleted, since the records may be gone by the
            // time the outcome is shown.
            run.names.insert(e.id(), e.name());
            if (m_onlyStaff)
                given << e.id();
        }
        if (!employees.isEmpty()) // nothing to ask the server about
            run.result = co_await m_backend->deleteStaffOnServer(employees);
    } else {
        QList<ServiceUserModel> clients;
        if (m_onlyClients)
            clients = *m_onlyClients;
        else
            clients = co_await m_backend->clients();
        for (const ServiceUserModel &c : clients) {
            run.names.insert(c.id(), c.name());
            if (m_onlyClients)
                given << c.id();
        }
        if (!clients.isEmpty())
            run.result = co_await m_backend->deleteClientsOnServer(clients);
    }

    // From here on the server has let the records go: every one is tried, so that one failure does not
    // leave the rest in the app.
    const std::shared_ptr<BulkDeleteBackend> backend = m_backend;
    // The lambda holds its own share of the backend and a copy of the kind, so it does not depend
    // on the job.
    const std::function<QString(const QString &)> toDocumentId = [backend, staff](const QString &serverId) {
        return staff ? backend->firestoreEmployeeId(serverId) : backend->firestoreClientId(serverId);
    };
    QStringList ids = bulkDeleteLocalIds(run.result, toDocumentId);
    // A record given to a one-record delete that the answer does not name was never on the server.
    QSet<QString> named;
    // Every item of the answer counts here, including those the server did not let go, so that
    // such a record is not mistaken for one it never had.
    for (const BulkDeleteResultItem &item : run.result.results)
        named.insert(toDocumentId(item.id));
    // For a given record "d7", an answer without it adds "d7" to the removals, while an answer
    // that names it without letting it go leaves the document in place. In a bulk delete the given
    // list is empty and nothing is added.
    for (const QString &id : std::as_const(given))
        if (!named.contains(id) && !ids.contains(id))
            ids << id;
    QHash<QString, QString> serverIdOf;
    // When several server ids lead to one document the first is kept, matching the one that
    // bulkDeleteLocalIds() let through.
    for (const BulkDeleteResultItem &item : run.result.goneFromBroker())
        if (!serverIdOf.contains(toDocumentId(item.id)))
            serverIdOf.insert(toDocumentId(item.id), item.id);
    // Announces the total before the first removal; with nothing to remove this is the only
    // report, 0 of 0.
    Q_EMIT progressed(0, int(ids.size()));
    for (qsizetype i = 0; i < ids.size(); ++i) {
        try {
            if (staff)
                co_await m_backend->deleteEmployeeDocument(ids[i]);
            else
                co_await m_backend->deleteClientDocument(ids[i]);
            // Reached only when the awaited removal did not throw, so an id ends up either here or
            // among the failures.
            run.removedLocally << ids[i];
        } catch (...) {
            LoggerService::error(u"A bulk delete could not remove a record here"_s, std::current_exception());
            // Failures are filed under the server id. A record the server never had has none, so
            // its document id stands in.
            run.localFailures.insert(serverIdOf.value(ids[i], ids[i]), rotaapi::userText(std::current_exception()));
        }
        // Failed removals count as done too, so three documents always end at 3 of 3.
        Q_EMIT progressed(int(i + 1), int(ids.size()));
    }
    co_return run;
}

// Catches everything, because the timer discards the returned task and an exception leaving here
// would reach nobody. Exactly one of finished and failed is sent, and ended follows in both cases.
QCoro::Task<void> BulkDeleteJob::run()
{
    BulkDeleteEnd end;
    try {
        end.run = co_await deleteAll();
    } catch (...) {
        LoggerService::error(u"Bulk delete failed"_s, std::current_exception());
        end.failure = rotaapi::userText(std::current_exception());
    }
    // The run is set only if deleteAll() returned, so its presence decides between success and
    // failure. Local failures inside the run still count as finished.
    if (end.run)
        Q_EMIT finished(*end.run);
    else
        Q_EMIT failed(end.failure);
    Q_EMIT ended(end);
    // Gone only after what was queued for the signals above has been delivered (an awaited signal reaches
    // its coroutine queued): deleteLater() itself is queued behind them, so no deferred-delete pass can
    // take the job first.
    QMetaObject::invokeMethod(this, &QObject::deleteLater, Qt::QueuedConnection);
}
