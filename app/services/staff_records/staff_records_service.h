// The saves of the staff and client records, which span the two stores: the document first, then the id
// bridge, the rota server's copy and the move to a site, and one report of how far each got. A dialog hands
// over its form and shows what comes back; it never sequences the stores itself.
//
// Each step is one virtual call that forwards to the back ends, so a screen's source (which derives from
// the service) and a test can script any of them.
//
//     StaffRecordsService &service = ...;
//     const EmployeeSaveOutcome done = co_await service.saveEmployee(form, sites, hooks);
//     if (done.saved) { ...done.report.text... }
#pragma once

#include "app/models/doc_value.h"
#include "app/models/employee_model.h"
#include "app/models/service_user_model.h"
#include "app/models/site_model.h"
#include "app/services/core/client_rules.h"
#include "app/services/staff_records/employee_form_state.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace QCoro {
template<typename T>
class Task;
}
struct BulkCreatedEmployees;
struct ClientResolveWarning;
class ImportantDateModel;

/// How an employee save ended.
struct EmployeeSaveOutcome
{
    enum class Status {
        saved,     ///< the document was written; `report` says how far the rest got
        declined,  ///< the user went back from the duplicate question, or the form went away: nothing written
        refused,   ///< a rule refused it before anything was written (`message`)
        unchecked, ///< the staff list for the duplicate checks could not be read: nothing written (`message`)
        failed,    ///< the document write failed (`message`)
    };
    Status status = Status::declined;
    std::optional<EmployeeModel> saved; ///< the record as written, with its id (none when none came back)
    QString message;
    EmployeeForm::SaveReport report;
};

/// What the employee save asks of the form while it runs.
struct EmployeeSaveHooks
{
    /// The duplicate question: true to save anyway. None asks nothing (and saves).
    std::function<QCoro::Task<bool>(DuplicateStaffMatch)> confirmDuplicate;
    /// False once the form has gone: nothing more is written. None means it stays.
    std::function<bool()> formOpen;
};

/// The contract manager's three facts of one staff member, as the page holds them when it saves.
struct ContractTerms
{
    QString employeeId{};
    QString contractStatus{};
    double contractHours = 0;
    std::optional<QDate> serviceEndDate{}; ///< none clears the stored end date
};

/// How a contract save ended.
struct ContractSaveOutcome
{
    enum class Status {
        saved,  ///< the document was written; `pushed` says whether the rota server took it too
        unread, ///< the record could not be read afresh, or is gone: nothing written (`message`)
        failed, ///< the document write failed (`message`): nothing sent to the rota server
    };
    Status status = Status::failed;
    std::optional<EmployeeModel> saved; ///< the record as written
    bool pushed = false;
    QString message;
};

/// The client form as saved: the record the form made and where it was opened from.
struct ClientSaveRequest
{
    ServiceUserModel record;                ///< no id for a new client
    std::optional<ServiceUserModel> opened; ///< as the form was opened; none for a new client
    std::optional<QString> moveTo;          ///< the site to move to, when the form changed it
    QList<SiteModel> sites;                 ///< for the name of that site in the report
    QString clientWord;                     ///< the organisation's singular word for a client
};

/// How a client save ended.
struct ClientSaveOutcome
{
    std::optional<ServiceUserModel> saved; ///< none when the document write failed (`error`)
    QString error;
    clientrules::SaveBar bar;
};

/// How a bulk creation from an import ended: the records the document store took, and what the user is
/// told about the server copies (each sentence names the people it concerns).
struct ImportedRecordsOutcome
{
    int created = 0;
    QStringList warnings;
};

/// Told as the imported records go through their server steps: how many of them are done.
using ImportedRecordsProgress = std::function<void(int done)>;

class StaffRecordsService
{
public:
    virtual ~StaffRecordsService() = default;

    // --- steps: staff ---------------------------------------------------------------------------
    virtual QCoro::Task<QList<EmployeeModel>> fetchEmployees();
    virtual QCoro::Task<std::optional<EmployeeModel>> fetchEmployeeById(QString id);
    virtual QCoro::Task<void> updateEmployee(QString id, EmployeeModel employee);
    /// Creates the document through "createEmployee"; the id it answered, or empty when none.
    virtual QCoro::Task<QString> createEmployee(EmployeeModel employee);
    virtual QCoro::Task<void> resolveStaffIds(QList<EmployeeModel> employees, bool carryContactDetails);
    /// The server id of a document-store id; throws RotaApiStateError while it is not resolved.
    virtual QString brokerStaffId(const QString &employeeId);
    virtual QCoro::Task<void> updateStaffEmploymentDetails(EmployeeModel employee);
    virtual QCoro::Task<void> updateStaffBranch(QString staffId, std::optional<QString> siteId);
    /// Creates the documents in one call of "bulkCreateEmployees".
    virtual QCoro::Task<BulkCreatedEmployees> bulkCreateEmployees(QList<EmployeeModel> employees);

    // --- steps: clients -------------------------------------------------------------------------
    /// The new client's document id.
    virtual QCoro::Task<QString> addServiceUser(ServiceUserModel client);
    /// Writes only the given keys of one client.
    virtual QCoro::Task<void> updateServiceUserFields(QString id, DocMap fields);
    virtual QCoro::Task<QList<ClientResolveWarning>> resolveClientIds(QList<ServiceUserModel> clients,
                                                                      QSet<QString> withGeofenceForClientIds);
    /// The server id of a resolved client; throws when it was never resolved.
    virtual QString brokerClientId(const QString &clientId);
    virtual QCoro::Task<void> updateClientBranch(QString brokerClientId, QString siteId);
    virtual QCoro::Task<QList<ServiceUserModel>> fetchServiceUsers();
    /// Writes the new clients in batches; their ids are the store's own.
    virtual QCoro::Task<void> batchAddServiceUsers(QList<ServiceUserModel> clients);
    virtual QCoro::Task<void> createImportantDate(QString brokerClientId, ImportantDateModel date);
    virtual QCoro::Task<void> updateClientTeamLeader(QString brokerClientId, std::optional<QString> staffId);

    // --- the saves ------------------------------------------------------------------------------
    /// The employee save: the username and duplicate checks against the staff list, the document
    /// (merged with a fresh copy for an edit), then the pay and contract terms and the branch on the rota
    /// server. Only the document write fails the save; the later steps end up in the report.
    QCoro::Task<EmployeeSaveOutcome> saveEmployee(EmployeeFormState form, QList<SiteModel> sites,
                                                  EmployeeSaveHooks hooks = {});

    /// The client save: the document (only the form's keys for an existing client), the mirror to the
    /// rota server with the position, then the move to the chosen site.
    QCoro::Task<ClientSaveOutcome> saveClient(ClientSaveRequest request);

    /// The staff of an import: created in the document store in calls of `importBatchSize`, each call's
    /// people then taken across the id bridge and given their pay, contract and data set terms and their
    /// branch (`branchIds`, one per member, in order) on the rota server before the next call. A failed
    /// create passes on, leaving the earlier calls' people created; every later failure becomes a warning.
    QCoro::Task<ImportedRecordsOutcome> createImportedEmployees(QList<EmployeeModel> employees,
                                                                QList<std::optional<QString>> branchIds,
                                                                ImportedRecordsProgress progress = {});

    /// The clients of an import: one batched write to the document store (a failure passes on, nothing
    /// written), then, for those with important dates, a team leader or a branch (`branchIds`, one per
    /// client), the id bridge and their server copies. `staff` are everyone the team leaders may name.
    QCoro::Task<ImportedRecordsOutcome> createImportedClients(QList<ServiceUserModel> clients,
                                                              QList<EmployeeModel> staff,
                                                              QList<std::optional<QString>> branchIds,
                                                              ImportedRecordsProgress progress = {});

    /// The people one "bulkCreateEmployees" call carries, so that a call stays well inside the server's
    /// body limit.
    static constexpr int importBatchSize = 500;

    /// A staff member's workforce data set record: the server's staff update first, then, only once the
    /// server has taken it, the employee document. A server failure passes on and nothing is written.
    QCoro::Task<void> saveAscWds(EmployeeModel employee, AscWdsRecord record);

    /// The contract save: the record read afresh (so what others changed meanwhile stays), its status, hours
    /// and end date replaced and written, then the employment details pushed to the rota server. A record
    /// that cannot be read, or is gone, writes nothing (the page's old copy must not overwrite newer edits or
    /// bring a deleted person back); a failed push leaves the document saved and is only reported.
    QCoro::Task<ContractSaveOutcome> saveContract(ContractTerms terms);

    /// A client's team leader (none clears it): the client document's "team_leader_id" first (a failure
    /// passes on and nothing is sent to the server), then the rota server's copy, with the client and, for a
    /// leader, `staff` taken across the id bridge. True when the server took it too; false when it did not
    /// (logged: the document keeps the change and the server the previous leader).
    QCoro::Task<bool> setClientTeamLeader(ServiceUserModel client, QList<EmployeeModel> staff,
                                          std::optional<QString> staffId);
    /// A staff member's general team leader flag: the employee document first (a failure passes on and
    /// nothing is sent), then the employment details on the rota server. True when the server took them too;
    /// false when it did not (logged: the document keeps the flag).
    QCoro::Task<bool> setGeneralTeamLeader(EmployeeModel employee, bool on);

    /// The keys the client form edits: an existing client is written with only these, so what others
    /// changed meanwhile (its team leader, its group members, its location) stays as stored.
    static const QStringList &clientFormKeys();

private:
    struct ImportPushFailures
    {
        QStringList pay;
        QStringList branch;
    };
    /// What the server steps of one imported person came to.
    struct ImportPushed
    {
        bool pay = true;
        bool branch = true;
    };
    /// One imported person's terms, then their branch when they have one; failures are logged and told.
    QCoro::Task<ImportPushed> pushOneImportedEmployee(EmployeeModel employee, std::optional<QString> branch);
    /// The people whose server steps are under way at once. One: each person's steps end before the next
    /// person's begin, in sheet order (overlapping them measured no faster against the local back end).
    static constexpr qsizetype importPushesInFlight = 1;
    /// The server steps of one call's people; failures are gathered for one summary over all calls.
    QCoro::Task<QStringList> pushImportedEmploymentDetails(QList<EmployeeModel> employees, QStringList ids,
                                                           QList<std::optional<QString>> branchIds,
                                                           ImportPushFailures &failures,
                                                           const std::function<void()> &onePushed);
    QCoro::Task<QStringList> pushImportedClientFields(QList<ServiceUserModel> clients, QList<EmployeeModel> staff,
                                                      QList<std::optional<QString>> branchIds,
                                                      const std::function<void()> &oneDone);
    QCoro::Task<bool> pushEmploymentDetails(EmployeeModel record);
    QCoro::Task<std::optional<QString>> moveToBranch(QString employeeId, std::optional<QString> from,
                                                     std::optional<QString> to, QList<SiteModel> sites);
};
