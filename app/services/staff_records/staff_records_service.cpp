/*
 * Carries out the saves and imports of staff and clients against two places: the Firestore
 * documents and the broker, which keeps its own ids. Short methods pass one call on to another
 * service, and the longer ones chain them. The longer saves write the document first; a broker
 * failure after that is logged and reported in the result instead of being thrown. Broker ids are
 * resolved before they are looked up, so the order resolve, look up, push matters. The imports run
 * similar steps over lists, gathering warnings and counting progress record by record.
 */
#include "app/services/staff_records/staff_records_service.h"

#include "app/models/important_date_model.h"
#include "app/models/staff_client_results.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/logger_service.h"
#include "app/services/rota_api/rota_api_error_texts.h"
#include "app/services/org_directory/org_directory.h"
#include "app/services/rota_api/rota_api_important_dates.h"
#include "app/services/rota_api/rota_api_staff_clients.h"
#include "app/services/workbook_import/excel_service.h"

#include <QDebug>
#include <QHash>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;
using namespace EmployeeForm;

// --- steps: staff ---------------------------------------------------------------------------------------

QCoro::Task<QList<EmployeeModel>> StaffRecordsService::fetchEmployees()
{
    co_return co_await OrgDirectory::instance().fetchEmployees();
}

// Reads the one record straight from FirestoreService, whereas the whole roster above comes
// through OrgDirectory. The saves use this read to merge into what is stored at that moment; an
// empty optional means no record was found, and each caller decides what that means for its save.
QCoro::Task<std::optional<EmployeeModel>> StaffRecordsService::fetchEmployeeById(QString id)
{
    co_return co_await FirestoreService::instance().fetchEmployeeById(id);
}

QCoro::Task<void> StaffRecordsService::updateEmployee(QString id, EmployeeModel employee)
{
    co_await FirestoreService::instance().updateEmployee(id, employee);
}

QCoro::Task<QString> StaffRecordsService::createEmployee(EmployeeModel employee)
{
    co_return co_await FirestoreService::instance().createEmployee(std::move(employee));
}

// Prepares the id mapping that brokerStaffId reads, so it has to be awaited before that lookup.
// The employee save, the contract save and the staff import pass true for `carryContactDetails`;
// the team leader paths, which change no contact data, pass false.
QCoro::Task<void> StaffRecordsService::resolveStaffIds(QList<EmployeeModel> employees, bool carryContactDetails)
{
    co_await OrgDirectory::instance().resolveStaffIds(employees, carryContactDetails);
}

// Answers at once, without a coroutine, from what OrgDirectory holds. Callers await
// resolveStaffIds beforehand.
QString StaffRecordsService::brokerStaffId(const QString &employeeId)
{
    return OrgDirectory::instance().brokerStaffId(employeeId);
}

QCoro::Task<void> StaffRecordsService::updateStaffEmploymentDetails(EmployeeModel employee)
{
    co_await RotaApiStaffClients().updateStaffEmploymentDetails(employee);
}

// The broker goes first here, and nothing is caught: if the push throws, the document write is not
// reached and the caller gets the exception. The other saves work the opposite way round and turn
// a broker failure into a result.
QCoro::Task<void> StaffRecordsService::saveAscWds(EmployeeModel employee, AscWdsRecord record)
{
    EmployeeModel::Changes changes;
    changes.ascWds = std::move(record);
    const EmployeeModel updated = employee.copyWith(changes);
    co_await updateStaffEmploymentDetails(updated);
    co_await updateEmployee(updated.id(), updated);
}

QCoro::Task<void> StaffRecordsService::updateStaffBranch(QString staffId, std::optional<QString> siteId)
{
    co_await RotaApiStaffClients().updateStaffBranch(staffId, siteId);
}

QCoro::Task<BulkCreatedEmployees> StaffRecordsService::bulkCreateEmployees(QList<EmployeeModel> employees)
{
    co_return co_await FirestoreService::instance().bulkCreateEmployees(std::move(employees));
}

// --- steps: clients -------------------------------------------------------------------------------------

QCoro::Task<QString> StaffRecordsService::addServiceUser(ServiceUserModel client)
{
    co_return co_await FirestoreService::instance().addServiceUser(std::move(client));
}

QCoro::Task<void> StaffRecordsService::updateServiceUserFields(QString id, DocMap fields)
{
    co_await FirestoreService::instance().updateServiceUserFields(std::move(id), std::move(fields));
}

// `withGeofenceForClientIds` names the clients whose geofence goes along with the resolve.
// saveClient passes the saved client's id; the team leader and import paths pass an empty set
// because they only need the ids.
QCoro::Task<QList<ClientResolveWarning>> StaffRecordsService::resolveClientIds(QList<ServiceUserModel> clients,
                                                                               QSet<QString> withGeofenceForClientIds)
{
    co_return co_await OrgDirectory::instance().resolveClientIds(std::move(clients),
                                                                 std::move(withGeofenceForClientIds));
}

QString StaffRecordsService::brokerClientId(const QString &clientId)
{
    return OrgDirectory::instance().brokerClientId(clientId);
}

QCoro::Task<void> StaffRecordsService::updateClientBranch(QString brokerClientId, QString siteId)
{
    co_await RotaApiStaffClients::instance().updateClientBranch(std::move(brokerClientId), std::move(siteId));
}

QCoro::Task<QList<ServiceUserModel>> StaffRecordsService::fetchServiceUsers()
{
    co_return co_await FirestoreService::instance().fetchServiceUsers();
}

QCoro::Task<void> StaffRecordsService::batchAddServiceUsers(QList<ServiceUserModel> clients)
{
    co_await FirestoreService::instance().batchAddServiceUsers(std::move(clients));
}

QCoro::Task<void> StaffRecordsService::createImportantDate(QString brokerClientId, ImportantDateModel date)
{
    co_await RotaApiImportantDates::instance().createImportantDate(std::move(brokerClientId), std::move(date));
}

QCoro::Task<void> StaffRecordsService::updateClientTeamLeader(QString brokerClientId, std::optional<QString> staffId)
{
    co_await RotaApiStaffClients::instance().updateClientTeamLeader(std::move(brokerClientId), std::move(staffId));
}

// --- the team leaders ----------------------------------------------------------------------------------

namespace {

// Copies made outside the coroutines (aggregate temporaries in a coroutine frame are mishandled).
ServiceUserModel clientWithTeamLeader(const ServiceUserModel &client, const std::optional<QString> &staffId)
{
    ServiceUserModel::Changes changes;
    // An unset optional in Changes cannot say "remove the value", so removing the leader needs the
    // separate clear flag. Without it, choosing no leader would leave the old one in the copy.
    if (staffId)
        changes.teamLeaderId = *staffId;
    else
        changes.clearTeamLeaderId = true;
    return client.copyWith(changes);
}

EmployeeModel employeeWithGeneralFlag(const EmployeeModel &employee, bool on)
{
    EmployeeModel::Changes changes;
    changes.isGeneralTeamLeader = on;
    return employee.copyWith(changes);
}

DocMap teamLeaderFields(const ServiceUserModel &client)
{
    DocMap fields;
    // The key is set whether or not there is a leader, so that a removed leader is written over
    // the stored one as well. No other field is in the map, which keeps this write from touching
    // the rest of the client's document.
    fields.set(u"team_leader_id"_s, DocValue::fromOptional(client.teamLeaderId()));
    return fields;
}

} // namespace

// Returns whether the broker took the change. The document write stands outside the try block, so
// its failure is thrown to the caller, and false therefore means "saved, but not pushed".
QCoro::Task<bool> StaffRecordsService::setClientTeamLeader(ServiceUserModel client, QList<EmployeeModel> staff,
                                                           std::optional<QString> staffId)
{
    const ServiceUserModel updated = clientWithTeamLeader(client, staffId);
    co_await updateServiceUserFields(updated.id(), teamLeaderFields(updated));
    std::exception_ptr failure;
    try {
        QList<ServiceUserModel> one;
        one << updated;
        co_await resolveClientIds(one, {});
        std::optional<QString> serverStaffId;
        // Staff ids are resolved only when a leader was chosen. For a removal `serverStaffId`
        // stays empty, and the update below is still sent so that the broker drops its value too.
        if (staffId) {
            co_await resolveStaffIds(staff, false);
            serverStaffId = brokerStaffId(*staffId);
        }
        co_await updateClientTeamLeader(brokerClientId(updated.id()), serverStaffId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return true;
    qDebug().noquote() << (u"Failed to push the Team Leader for client "_s + updated.id()
                           + u" to the broker \u2014 Tavrin saved it, but Client.team_leader_staff_id still holds the "
                             "previous value: "_s
                           + LoggerService::describeForUser(failure));
    co_return false;
}

// Follows the same contract as setClientTeamLeader: an exception means the document was not
// written, false means only the broker push failed. Here the whole employee record is written, not
// a single field, so `employee` should be current when this is called.
QCoro::Task<bool> StaffRecordsService::setGeneralTeamLeader(EmployeeModel employee, bool on)
{
    const EmployeeModel updated = employeeWithGeneralFlag(employee, on);
    co_await updateEmployee(updated.id(), updated);
    std::exception_ptr failure;
    try {
        QList<EmployeeModel> one;
        one << updated;
        co_await resolveStaffIds(one, false);
        co_await updateStaffEmploymentDetails(updated);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return true;
    qDebug().noquote() << (u"Failed to push the General Team Leader flag for employee "_s + updated.id()
                           + u" to the broker \u2014 Tavrin saved it, but the broker still holds the previous value: "_s
                           + LoggerService::describeForUser(failure));
    co_return false;
}

// --- the employee save ----------------------------------------------------------------------------------

namespace {

void employeePushFailed(const QString &id, const std::exception_ptr &error)
{
    qDebug().noquote()
        << (u"Failed to push pay/contract/leaver fields for employee "_s + id
            + u" to the broker — the Firestore copy saved, but the broker's timesheet/holiday-pay/entitlement "
              u"calculations will keep using the previous values until the next successful save: "_s
            + LoggerService::describeForUser(error));
}

// Only writes the log line, with the raw branch id or "(none)" for a move to no branch. The name
// shown to the user is worked out separately by moveToBranch.
void employeeMoveFailed(const QString &id, const std::optional<QString> &to, const std::exception_ptr &error)
{
    qDebug().noquote() << (u"Failed to move employee "_s + id + u" to branch "_s + to.value_or(u"(none)"_s) + u": "_s
                           + LoggerService::describeForUser(error));
}

// A missing `formOpen` hook counts as a form that is still open, so a caller without a dialog can
// save. It is asked again after each wait that comes before the write, because the user may have
// closed the dialog meanwhile.
bool formGone(const EmployeeSaveHooks &hooks)
{
    return hooks.formOpen && !hooks.formOpen();
}

EmployeeSaveOutcome employeeOutcome(EmployeeSaveOutcome::Status status, const QString &message = {})
{
    EmployeeSaveOutcome outcome;
    outcome.status = status;
    outcome.message = message;
    return outcome;
}

} // namespace

// Runs in three stages: check the identifiers against the roster, merge with the record as stored
// now, then write and push. Until the write starts, each way out leaves the stored data unchanged.
// The arguments are taken by value because a coroutine outlives the caller's temporaries once it
// suspends.
QCoro::Task<EmployeeSaveOutcome> StaffRecordsService::saveEmployee(EmployeeFormState form, QList<SiteModel> sites,
                                                                   EmployeeSaveHooks hooks)
{
    using Status = EmployeeSaveOutcome::Status;
    // Refers to the coroutine's own copy of the form, so it stays valid across every co_await
    // below, even if the dialog refills its state.
    const EmployeeFormState &s = form;
    const QString username = s.username.trimmed();
    // Empty for a new staff member, so the checks below leave out nobody on the roster who has an
    // id. For an edit it keeps the person from being reported as a duplicate of themselves.
    const QString editingId = s.opened ? s.opened->id() : QString();

    // With username, email and phone all blank there is nothing to compare, so the roster is not
    // read and a failed read cannot block the save.
    if (!username.isEmpty() || !s.email.trimmed().isEmpty() || !s.phone.trimmed().isEmpty()) {
        QList<EmployeeModel> staff;
        try {
            staff = co_await fetchEmployees();
        } catch (...) {
            LoggerService::error(u"Staff duplicate pre-check could not read the roster"_s, std::current_exception());
            // A roster that cannot be read stops the save instead of skipping the check, since
            // going on could create a second person with the same username.
            co_return employeeOutcome(
                Status::unchecked,
                u"Could not check this against the rest of your staff just now, so nothing was saved. Please try again."_s);
        }
        if (formGone(hooks))
            co_return employeeOutcome(Status::declined);
        // Usernames are compared trimmed and without regard to case: typing " Sam " is refused
        // when someone else has "sam". This is a hard refusal, unlike the email and phone match
        // below, which the user may override.
        if (!username.isEmpty()) {
            for (const EmployeeModel &e : std::as_const(staff))
                if (e.id() != editingId && e.username().trimmed().toLower() == username.toLower())
                    co_return employeeOutcome(Status::refused, u"The username \""_s + username
                                                                   + u"\" is already used by another staff member."_s);
        }
        // Without a `confirmDuplicate` hook a match is not acted on and the save goes on. With
        // one, the answer may take a while, so the form is checked again even after a yes.
        if (const auto match = findDuplicateStaffByIdentifier(s.email, s.phone, editingId, staff);
            match && hooks.confirmDuplicate) {
            const bool anyway = co_await hooks.confirmDuplicate(*match);
            if (!anyway || formGone(hooks))
                co_return employeeOutcome(Status::declined);
        }
    }

    std::optional<EmployeeModel> base;
    QList<QDate> holidays = s.holidays;
    if (s.opened) {
        // The record as stored now, so that what others changed since the form opened is kept.
        std::optional<EmployeeModel> fresh;
        try {
            fresh = co_await fetchEmployeeById(editingId);
        } catch (...) {
            LoggerService::error(u"Could not read the staff member again before saving"_s, std::current_exception());
            co_return employeeOutcome(Status::failed, rotaapi::userText(std::current_exception()));
        }
        if (formGone(hooks))
            co_return employeeOutcome(Status::declined);
        if (fresh) {
            // Both lists are reduced to calendar days first, because the dialog's list holds plain
            // dates and the merge has to compare like with like.
            QList<QDate> opened, freshDays;
            for (const QDateTime &d : s.opened->holidays())
                opened << storedDate(d);
            for (const QDateTime &d : fresh->holidays())
                freshDays << storedDate(d);
            // Keeps days that others added while the dialog was open. With 1 and 2 May opened, 2
            // and 3 May in the dialog, and 1, 2 and 9 May stored now, the dialog removed the 1st
            // and added the 3rd, so 2, 3 and 9 May are written.
            holidays = mergeHolidays(s.holidays, opened, freshDays);
            base = fresh;
        } else {
            // The read succeeded but found no record, so the one opened serves as the base and the
            // holidays stay exactly as the dialog has them.
            base = s.opened;
        }
    }
    // For a new staff member `base` is still empty, which makes buildRecord start a new record,
    // and `holidays` is the dialog's own list.
    const EmployeeModel record = s.buildRecord(base, holidays);

    EmployeeSaveOutcome outcome = employeeOutcome(Status::saved);
    bool pushed = false;
    std::optional<QString> moveFailure;
    try {
        if (s.opened) {
            co_await updateEmployee(editingId, record);
            outcome.saved = record;
            // The push comes before the move because it resolves the staff id that moveToBranch
            // then looks up. Both turn their own failures into return values, so the catch below
            // is there for the document write, and a failed push does not keep the move from being
            // tried.
            pushed = co_await pushEmploymentDetails(record);
            moveFailure = co_await moveToBranch(editingId, s.openingBranch, s.chosenBranch, sites);
        } else {
            const QString id = co_await createEmployee(record);
            // The push and the move both need the id the store gave, so they run only when there
            // is one. The record is copied with that id first, since buildRecord could not know
            // it.
            if (!id.isEmpty()) {
                EmployeeModel::Changes withId;
                withId.id = id;
                const EmployeeModel created = record.copyWith(withId);
                outcome.saved = created;
                pushed = co_await pushEmploymentDetails(created);
                // A new person starts with no branch, so passing nullopt as the origin makes any
                // chosen branch count as a move, and none chosen as nothing to do.
                moveFailure = co_await moveToBranch(id, std::nullopt, s.chosenBranch, sites);
            }
        }
    } catch (...) {
        LoggerService::error(u"Could not save the staff member"_s, std::current_exception());
        co_return employeeOutcome(Status::failed, rotaapi::userText(std::current_exception()));
    }
    outcome.report = saveReport(s.name, !s.opened, pushed, s.serviceEndDate.has_value(), moveFailure);
    co_return outcome;
}

// Resolves the id and then sends the employment details; returns false instead of throwing on any
// failure. Callers run it after the document write, where an exception would make a finished save
// look like a failed one.
QCoro::Task<bool> StaffRecordsService::pushEmploymentDetails(EmployeeModel record)
{
    std::exception_ptr failure;
    try {
        QList<EmployeeModel> one;
        one << record;
        co_await resolveStaffIds(one, true);
        co_await updateStaffEmploymentDetails(record);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return true;
    employeePushFailed(record.id(), failure);
    co_return false;
}

// The result names a failure: nullopt means the move worked or was not needed, and a text is the
// name of the branch that could not be set, ready for the save report.
QCoro::Task<std::optional<QString>> StaffRecordsService::moveToBranch(QString employeeId, std::optional<QString> from,
                                                                      std::optional<QString> to, QList<SiteModel> sites)
{
    // Two empty optionals are equal too, so "no branch before, none now" sends nothing. A change
    // from a branch to none is a difference and is sent with an empty `to`.
    if (from == to)
        co_return std::nullopt;
    std::exception_ptr failure;
    try {
        // The lookup is inside the try block so that trouble finding the id is reported in the
        // same way as a refused move.
        const QString staffId = brokerStaffId(employeeId);
        co_await updateStaffBranch(staffId, to);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return std::nullopt;
    employeeMoveFailed(employeeId, to, failure);
    co_return branchNameFor(to, sites);
}

// --- the contract save ---------------------------------------------------------------------------------

QCoro::Task<ContractSaveOutcome> StaffRecordsService::saveContract(ContractTerms terms)
{
    using Status = ContractSaveOutcome::Status;
    ContractSaveOutcome outcome;
    std::optional<EmployeeModel> fresh;
    try {
        fresh = co_await fetchEmployeeById(terms.employeeId);
    } catch (...) {
        LoggerService::error(u"Could not read the staff member again before saving the contract"_s,
                             std::current_exception());
    }
    // A failed read and a missing record end the same way. There is no opened copy to fall back on
    // as in saveEmployee, and writing the terms alone would lose the rest of the record.
    if (!fresh) {
        outcome.status = Status::unread;
        outcome.message = u"Could not read the employee record, so nothing was saved."_s;
        co_return outcome;
    }
    EmployeeModel::Changes changes;
    changes.contractHours = terms.contractHours;
    changes.contractStatus = terms.contractStatus;
    if (terms.serviceEndDate)
        changes.serviceEndDate = toStored(*terms.serviceEndDate);
    // The flag is the exact opposite of having a date, so one of the two always applies: either
    // the new date is set or the stored one is removed. Leaving both out would keep an old end
    // date the user had cleared.
    changes.clearServiceEndDate = !terms.serviceEndDate;
    const EmployeeModel record = fresh->copyWith(changes);
    try {
        co_await updateEmployee(terms.employeeId, record);
    } catch (...) {
        LoggerService::error(u"Could not save the contract details"_s, std::current_exception());
        outcome.status = Status::failed;
        outcome.message = LoggerService::describeForUser(std::current_exception());
        co_return outcome;
    }
    outcome.status = Status::saved;
    outcome.saved = record;
    outcome.pushed = co_await pushEmploymentDetails(record);
    co_return outcome;
}

// --- the client save ------------------------------------------------------------------------------------

const QStringList &StaffRecordsService::clientFormKeys()
{
    // These are the keys an edit writes from the form. A field that is not listed, such as
    // team_leader_id, which setClientTeamLeader writes, keeps its stored value, so a new form
    // field has to be added here before an edit will save it.
    static const QStringList keys = {u"name"_s,
                                     u"initials"_s,
                                     u"address"_s,
                                     u"staff_required_am"_s,
                                     u"staff_required_pm"_s,
                                     u"shift_staffing_requirements"_s,
                                     u"group"_s,
                                     u"key_worker_staff_id"_s,
                                     u"latitude"_s,
                                     u"longitude"_s,
                                     u"geofence_radius_meters"_s};
    return keys;
}

namespace {

QString clientBranchName(const QList<SiteModel> &sites, const QString &id)
{
    for (const SiteModel &site : sites)
        if (site.id() == id)
            return site.name();
    return u"the site you chose"_s;
}

} // namespace

QCoro::Task<ClientSaveOutcome> StaffRecordsService::saveClient(ClientSaveRequest request)
{
    ServiceUserModel record = request.record;
    const bool editing = request.opened.has_value();
    const std::optional<ServiceUserModel> &before = request.opened;
    const std::optional<QString> &target = request.moveTo;
    // The opened record counts as well as the new one, because a position that was just removed is
    // also a change the server has to hear about.
    const bool positionToSend =
        record.latitude() || record.longitude() || record.geofenceRadiusMeters()
        || (before && (before->latitude() || before->longitude() || before->geofenceRadiusMeters()));

    ClientSaveOutcome result;
    try {
        if (editing) {
            // The full map is cut down to the form's keys, so saving an edit does not write back
            // older copies of the fields that other screens own.
            const DocMap all = record.toMap();
            DocMap fields;
            for (const QString &key : clientFormKeys())
                fields.set(key, all.value(key));
            co_await updateServiceUserFields(record.id(), fields);
        } else {
            const QString id = co_await addServiceUser(record);
            // The rest of the method needs the id, for the geofence set and for the broker lookup,
            // so the record is rebuilt with the one the store assigned.
            ServiceUserModel::Fields withId = record.fields();
            withId.id = id;
            record = ServiceUserModel(std::move(withId));
        }
    } catch (...) {
        LoggerService::error(u"Could not save the client"_s, std::current_exception());
        result.error = rotaapi::userText(std::current_exception());
        co_return result;
    }
    result.saved = record;

    clientrules::SaveOutcome outcome;
    outcome.name = record.name();
    outcome.editing = editing;
    // Marks that the save had something that reaches the server only through the steps below, a
    // position or a move, so that the closing bar can take a failed mirror into account.
    outcome.sentWithMirrorOnly = positionToSend || target.has_value();
    try {
        QList<ServiceUserModel> one;
        one << record;
        QSet<QString> withGeofence;
        withGeofence.insert(record.id());
        const QList<ClientResolveWarning> warnings = co_await resolveClientIds(one, withGeofence);
        for (const ClientResolveWarning &w : warnings)
            outcome.warnings << w.warnings;
        outcome.mirrored = true;
    } catch (...) {
        LoggerService::error(u"Could not mirror the client to the rota server"_s, std::current_exception());
        outcome.mirrored = false;
        outcome.warnings.clear();
    }
    if (target) {
        outcome.branchName = clientBranchName(request.sites, *target);
        // Starts as not done and turns true only after the update returns. A failed mirror skips
        // the attempt, since the client's server id comes from that step, and the bar can still
        // name the site that was not applied.
        outcome.moveDone = false;
        if (outcome.mirrored) {
            try {
                const QString serverId = brokerClientId(record.id());
                co_await updateClientBranch(serverId, *target);
                outcome.moveDone = true;
            } catch (...) {
                LoggerService::error(u"Could not move the client to another site"_s, std::current_exception());
            }
        }
    }
    result.bar = clientrules::saveBar(outcome, request.clientWord);
    co_return result;
}

// --- the imports ----------------------------------------------------------------------------------------

namespace staff_import_detail {

QString errorText(const std::exception_ptr &error)
{
    return LoggerService::describeForUser(error);
}

/// A new client with something for the server, and the branch its row named.
struct ClientToPush
{
    ServiceUserModel client;
    std::optional<QString> branch;
};

/// Counts records done and tells `progress` each time.
std::function<void()> doneCounter(int &done, const ImportedRecordsProgress &progress)
{
    // `done` is captured by reference and `progress` by value, so the counter must outlive the
    // returned function. Both importers keep the two in the same coroutine frame.
    return [&done, progress] {
        ++done;
        if (progress)
            progress(done);
    };
}

} // namespace staff_import_detail

// Creates the staff batch by batch and pushes each batch before creating the next. Names of people
// whose push failed gather in `failures` across all batches, so the user gets one warning per kind
// at the end and not one per batch.
QCoro::Task<ImportedRecordsOutcome>
StaffRecordsService::createImportedEmployees(QList<EmployeeModel> employees, QList<std::optional<QString>> branchIds,
                                             ImportedRecordsProgress progress)
{
    ImportedRecordsOutcome outcome;
    ImportPushFailures failures;
    int done = 0;
    const std::function<void()> tick = staff_import_detail::doneCounter(done, progress);
    for (qsizetype from = 0; from < employees.size(); from += importBatchSize) {
        const QList<EmployeeModel> batch = employees.mid(from, importBatchSize);
        // mid() gives a shorter or empty list when `branchIds` runs out before the employees do;
        // people past its end are treated as having no branch.
        const QList<std::optional<QString>> batchBranches = branchIds.mid(from, importBatchSize);
        const BulkCreatedEmployees created = co_await bulkCreateEmployees(batch);
        outcome.created += int(created.createdCount);
        const int before = done;
        outcome.warnings << co_await pushImportedEmploymentDetails(batch, created.ids, batchBranches, failures, tick);
        // The push returns early, without counting anyone, when the ids do not match or cannot be
        // resolved. If 20 were done before a batch of 5 and the count is still 20, five ticks
        // bring it to 25; after a full push the loop does nothing.
        while (done < before + batch.size()) // the people whose push was given up on are done too
            tick();
    }
    if (!failures.pay.isEmpty())
        outcome.warnings << u"Pay and contract details could not be sent to Ostrail for "_s
                                + QString::number(failures.pay.size()) + u" imported employee(s): "_s
                                + failures.pay.join(u", "_s) + u". Open each one and save them to retry."_s;
    if (!failures.branch.isEmpty())
        outcome.warnings
            << u"The Site (branch) from your sheet could not be applied to "_s + QString::number(failures.branch.size())
                   + u" imported employee(s): "_s + failures.branch.join(u", "_s)
                   + u". They were imported with no branch, which means they are offered on every branch — set it from their edit screen."_s;
    co_return outcome;
}

// Returned texts concern the batch as a whole, while failures of single people are added to
// `failures`. The two reference parameters are usable across the waits only because the caller
// awaits this task while its own frame keeps them alive.
QCoro::Task<QStringList> StaffRecordsService::pushImportedEmploymentDetails(QList<EmployeeModel> employees,
                                                                            QStringList ids,
                                                                            QList<std::optional<QString>> branchIds,
                                                                            ImportPushFailures &failures,
                                                                            const std::function<void()> &onePushed)
{
    if (employees.isEmpty())
        co_return QStringList();
    // No ids at all for people the store says it created is a count unlike theirs as well: say so.
    if (ids.size() != employees.size())
        co_return QStringList{
            u"Imported staff were saved, but their pay and contract details could not be sent to Ostrail (the server returned "_s
            + QString::number(ids.size()) + u" ids for "_s + QString::number(employees.size())
            + u" employees). Open each employee and save them to sync those fields."_s};
    QList<EmployeeModel> created;
    created.reserve(employees.size());
    for (qsizetype i = 0; i < employees.size(); ++i) {
        EmployeeModel::Changes changes;
        // Ids are paired with employees by position, so the store must return them in the order
        // the batch was given. The size check above keeps the index in range.
        changes.id = ids[i];
        created << employees[i].copyWith(changes);
    }
    try {
        co_await resolveStaffIds(created, true);
    } catch (const std::exception &) {
        qDebug().noquote() << (u"Could not resolve the server ids of imported staff: "_s
                               + staff_import_detail::errorText(std::current_exception()));
        co_return QStringList{
            u"Imported staff were saved, but none of their pay or contract details could be sent to Ostrail. Open each employee and save them to sync those fields."_s};
    }
    // A window of people at a time: each one's two steps stay in order, and the answers are taken in the
    // sheet's order, so the failure lists and the progress read as if they had gone one by one.
    for (qsizetype from = 0; from < created.size(); from += importPushesInFlight) {
        const qsizetype to = std::min(created.size(), from + importPushesInFlight);
        // A QCoro task starts running when it is called, so filling this vector sets the pushes
        // going side by side. A std::vector is used because a task can be moved but not copied.
        // With 10 people and a window of 4, the rounds cover 0 to 3, 4 to 7, and 8 to 9.
        std::vector<QCoro::Task<ImportPushed>> running;
        running.reserve(std::size_t(to - from));
        for (qsizetype i = from; i < to; ++i)
            running.push_back(pushOneImportedEmployee(created[i], i < branchIds.size() ? branchIds[i] : std::nullopt));
        for (qsizetype i = from; i < to; ++i) {
            const ImportPushed pushed = co_await std::move(running[std::size_t(i - from)]);
            if (!pushed.pay)
                failures.pay << created[i].name();
            if (!pushed.branch)
                failures.branch << created[i].name();
            if (onePushed)
                onePushed();
        }
    }
    co_return QStringList();
}

// The two steps fail separately: a person whose pay push failed still gets the branch, and each
// flag goes false only for its own step. Catching here keeps one person's error from ending the
// window that others are running in.
QCoro::Task<StaffRecordsService::ImportPushed>
StaffRecordsService::pushOneImportedEmployee(EmployeeModel e, std::optional<QString> branch)
{
    ImportPushed pushed;
    // Diagnostics name the record by its id only: the log is not the place for a person's name.
    try {
        co_await updateStaffEmploymentDetails(e);
    } catch (const std::exception &) {
        pushed.pay = false;
        qDebug().noquote() << (u"Failed to push pay/contract fields for imported employee "_s + e.id() + u": "_s
                               + staff_import_detail::errorText(std::current_exception()));
    }
    if (branch) {
        try {
            co_await updateStaffBranch(brokerStaffId(e.id()), branch);
        } catch (const std::exception &) {
            pushed.branch = false;
            qDebug().noquote() << (u"Failed to set the branch for imported employee "_s + e.id() + u": "_s
                                   + staff_import_detail::errorText(std::current_exception()));
        }
    }
    co_return pushed;
}

// Adds all clients in one call and then sends what the documents alone do not bring to the server.
// As with the staff import, the closing loop counts those the push step left uncounted, so
// progress ends at the full number.
QCoro::Task<ImportedRecordsOutcome> StaffRecordsService::createImportedClients(QList<ServiceUserModel> clients,
                                                                               QList<EmployeeModel> staff,
                                                                               QList<std::optional<QString>> branchIds,
                                                                               ImportedRecordsProgress progress)
{
    ImportedRecordsOutcome outcome;
    if (clients.isEmpty())
        co_return outcome;
    co_await batchAddServiceUsers(clients);
    outcome.created = int(clients.size());
    int done = 0;
    const std::function<void()> tick = staff_import_detail::doneCounter(done, progress);
    outcome.warnings = co_await pushImportedClientFields(clients, staff, branchIds, tick);
    while (done < clients.size())
        tick();
    co_return outcome;
}

// Sends the important dates, team leader and branch of freshly imported clients. Single failures
// become warnings naming the client, so the rest of the list still gets its turn.
QCoro::Task<QStringList> StaffRecordsService::pushImportedClientFields(QList<ServiceUserModel> clients,
                                                                       QList<EmployeeModel> staff,
                                                                       QList<std::optional<QString>> branchIds,
                                                                       const std::function<void()> &oneDone)
{
    QStringList warnings;
    using Taken = staff_import_detail::ClientToPush;
    QList<Taken> taken;
    for (qsizetype i = 0; i < clients.size(); ++i) {
        const std::optional<QString> branch = i < branchIds.size() ? branchIds[i] : std::nullopt;
        const ServiceUserModel &c = clients[i];
        // A client with no dates, no leader and no branch needs nothing more and is counted at
        // once. If that is true of all of them, neither the store nor the broker is asked
        // anything.
        if (!c.importantDates().isEmpty() || c.teamLeaderId() || branch)
            taken << Taken{c, branch};
        else if (oneDone)
            oneDone();
    }
    if (taken.isEmpty())
        co_return warnings;
    // The batch add returned no ids, so the clients are read back and matched by their name key.
    // This outer block covers the steps the whole list depends on: the read and the two resolves.
    try {
        QHash<QString, ServiceUserModel> storedByKey; // a later client of the same key wins
        for (const ServiceUserModel &c : co_await fetchServiceUsers())
            storedByKey.insert(ExcelService::nameMatchKey(c.name()), c);
        QList<ServiceUserModel> found;
        // Keeps one entry per entry of `taken`, empty when no stored client was found, so both
        // lists share an index. If the second of three is not found, `found` has two clients while
        // `storedOf` has three entries with a gap in the middle.
        QList<std::optional<ServiceUserModel>> storedOf;
        for (const Taken &t : taken) {
            const auto it = storedByKey.constFind(ExcelService::nameMatchKey(t.client.name()));
            if (it == storedByKey.constEnd()) {
                warnings
                    << u"Client '"_s + t.client.name()
                           + u"': imported successfully, but its Important Dates and Team Leader could not be saved (the newly created client could not be found to attach them to) — please add them by hand."_s;
                storedOf << std::nullopt;
                continue;
            }
            found << *it;
            storedOf << *it;
        }
        if (found.isEmpty())
            co_return warnings;
        // Both resolves run once for the whole list, ahead of the loop, because each
        // brokerClientId and brokerStaffId lookup in it relies on them.
        co_await resolveClientIds(found, {});
        co_await resolveStaffIds(staff, false);
        for (qsizetype i = 0; i < taken.size(); ++i) {
            // The warning for this client was already added during matching; here it only has to
            // be counted.
            if (!storedOf[i]) {
                if (oneDone)
                    oneDone();
                continue;
            }
            const ServiceUserModel &client = taken[i].client;
            // Holds the client's id on the broker, not a site; the site to move to is `branch`
            // further down. The id comes from the stored client, while the dates and the leader
            // are taken from the imported row.
            const QString siteId = brokerClientId(storedOf[i]->id());
            // Each date has its own try block, so one that is refused costs one warning and the
            // others are still sent. The leader and branch steps below are kept apart in the same
            // way.
            for (const ImportantDateModel &date : client.importantDates()) {
                try {
                    co_await createImportantDate(siteId, date);
                } catch (const std::exception &) {
                    warnings << u"Client '"_s + client.name() + u"': could not save the Important Date on "_s
                                    + date.date().date().toString(u"yyyy-MM-dd"_s) + u": "_s
                                    + staff_import_detail::errorText(std::current_exception());
                }
            }
            if (const std::optional<QString> leader = client.teamLeaderId()) {
                try {
                    co_await updateClientTeamLeader(siteId, brokerStaffId(*leader));
                } catch (const std::exception &) {
                    warnings << u"Client '"_s + client.name()
                                    + u"': the Team Leader was saved in Tavrin but could not be sent to Ostrail ("_s
                                    + staff_import_detail::errorText(std::current_exception())
                                    + u") — open the Team Leaders screen and set it again."_s;
                }
            }
            if (const std::optional<QString> branch = taken[i].branch) {
                try {
                    co_await updateClientBranch(siteId, *branch);
                } catch (const std::exception &) {
                    warnings
                        << u"Client '"_s + client.name()
                               + u"': the Site (branch) from your sheet could not be applied ("_s
                               + staff_import_detail::errorText(std::current_exception())
                               + u") — the client was imported into your default branch. Move it from its own screen."_s;
                }
            }
            if (oneDone)
                oneDone();
        }
    } catch (const std::exception &) {
        // A failure of a shared step ends the work for the whole list, so one warning speaks for
        // all the clients. The clients themselves were added before this method ran and stay in
        // place.
        const QString error = staff_import_detail::errorText(std::current_exception());
        qDebug().noquote() << (u"Could not save imported Important Dates: "_s + error);
        warnings << u"Clients were imported, but their Important Dates and Team Leaders could not be saved ("_s + error
                        + u") — please add them by hand."_s;
    }
    co_return warnings;
}
