// Deleting every staff member or every client: the rota server is asked first and keeps whoever has
// history; the document store then loses exactly the records the server deleted or did not know. The run
// is a job of its own, so it goes to the end whether or not the page that began it is still open.
#pragma once

#include "app/models/employee_model.h"
#include "app/models/service_user_model.h"
#include "app/models/staff_client_results.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace QCoro {
template<typename T>
class Task;
}

/// What a bulk delete reads and writes: the document store, the rota server and the id bridge in the
/// program, fakes in tests.
class BulkDeleteBackend
{
public:
    virtual ~BulkDeleteBackend() = default;

    virtual QCoro::Task<QList<EmployeeModel>> employees() = 0;
    virtual QCoro::Task<QList<ServiceUserModel>> clients() = 0;
    virtual QCoro::Task<BulkDeleteResult> deleteStaffOnServer(QList<EmployeeModel> employees) = 0;
    virtual QCoro::Task<BulkDeleteResult> deleteClientsOnServer(QList<ServiceUserModel> clients) = 0;
    /// The document-store id of a server id, or the given id when the bridge does not know it.
    virtual QString firestoreEmployeeId(const QString &staffId) const = 0;
    virtual QString firestoreClientId(const QString &siteId) const = 0;
    virtual QCoro::Task<void> deleteEmployeeDocument(QString id) = 0;
    virtual QCoro::Task<void> deleteClientDocument(QString id) = 0;
};

/// The document store, the rota server and OrgDirectory::instance() of this process.
std::shared_ptr<BulkDeleteBackend> makeBulkDeleteBackend();

/// The calls of a one-record delete (BulkDeleteJob::startOne) as a screen's source makes them, so a test's
/// source answers them: the record's delete on the server and the removal of its document.
struct RecordDeleteCalls
{
    std::function<QCoro::Task<BulkDeleteResult>()> onServer;
    std::function<QCoro::Task<void>()> removeDocument;
};

/// A back end over those calls for the record whose document id is `documentId`: it reads no list, and
/// every item of the server's answer is about that record.
std::shared_ptr<BulkDeleteBackend> recordDeleteBackend(QString documentId, RecordDeleteCalls calls);

enum class BulkDeleteKind { staff, clients };

/// How a bulk delete ended once the server had answered.
struct BulkDeleteRun
{
    BulkDeleteKind kind = BulkDeleteKind::staff;
    BulkDeleteResult result;
    /// Document-store id -> name of every record read at the start (the dialog's names).
    QHash<QString, QString> names;
    /// Server id -> why its document could not be removed here (the server had already deleted it).
    QHash<QString, QString> localFailures;
    /// Document-store ids removed here, in the order they went.
    QStringList removedLocally;
};

/// The document-store ids to remove for a server's answer: the items the server deleted or did not know,
/// translated through `toDocumentId`, each once, in the answer's order. Kept records are never listed.
QStringList bulkDeleteLocalIds(const BulkDeleteResult &result,
                               const std::function<QString(const QString &serverId)> &toDocumentId);

/// How a delete ended: its run, or (none) the failure of the read or the server call, after which nothing
/// was removed locally.
struct BulkDeleteEnd
{
    std::optional<BulkDeleteRun> run;
    QString failure;
};

/// One bulk delete: read, ask the server, remove locally every record it let go (each tried, one after
/// another, a failure noted against its record and the rest still tried). Not a child of any window; it
/// deletes itself once it has told how it ended. The signals come on the window's thread.
///
/// A screen's delete of one record runs the same way (startOne): that record is sent instead of the ones
/// read, and it also goes here when the server's answer does not name it (the server never held it).
class BulkDeleteJob final : public QObject
{
    Q_OBJECT
public:
    static BulkDeleteJob *start(BulkDeleteKind kind, std::shared_ptr<BulkDeleteBackend> backend);
    static BulkDeleteJob *startOne(const EmployeeModel &employee, std::shared_ptr<BulkDeleteBackend> backend);
    static BulkDeleteJob *startOne(const ServiceUserModel &client, std::shared_ptr<BulkDeleteBackend> backend);

Q_SIGNALS:
    /// Local removals done of those to do (after the server has answered).
    void progressed(int done, int total);
    void finished(const BulkDeleteRun &run);
    /// The read or the server call failed: nothing was removed locally.
    void failed(const QString &message);
    /// Last of all, either way.
    void ended(const BulkDeleteEnd &end);

private:
    BulkDeleteJob(BulkDeleteKind kind, std::shared_ptr<BulkDeleteBackend> backend);
    static BulkDeleteJob *launch(BulkDeleteJob *job);
    QCoro::Task<void> run();
    QCoro::Task<BulkDeleteRun> deleteAll();

    BulkDeleteKind m_kind;
    std::shared_ptr<BulkDeleteBackend> m_backend;
    std::optional<QList<EmployeeModel>> m_onlyStaff;      ///< startOne: these instead of the ones read
    std::optional<QList<ServiceUserModel>> m_onlyClients; ///< startOne: these instead of the ones read
};
