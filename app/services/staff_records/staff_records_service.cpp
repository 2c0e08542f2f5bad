#include "app/services/staff_records/staff_records_service.h"

#include "app/models/staff_client_results.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/logger_service.h"
#include "app/services/org_directory/org_directory.h"
#include "app/services/rota_api/rota_api_staff_clients.h"

#include <QDebug>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;
using namespace EmployeeForm;

// --- steps: staff ---------------------------------------------------------------------------------------

QCoro::Task<QList<EmployeeModel>> StaffRecordsService::fetchEmployees()
{
    co_return co_await OrgDirectory::instance().fetchEmployees();
}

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

QCoro::Task<void> StaffRecordsService::resolveStaffIds(QList<EmployeeModel> employees, bool carryContactDetails)
{
    co_await OrgDirectory::instance().resolveStaffIds(employees, carryContactDetails);
}

QString StaffRecordsService::brokerStaffId(const QString &employeeId)
{
    return OrgDirectory::instance().brokerStaffId(employeeId);
}

QCoro::Task<void> StaffRecordsService::updateStaffEmploymentDetails(EmployeeModel employee)
{
    co_await RotaApiStaffClients().updateStaffEmploymentDetails(employee);
}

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

// --- steps: clients -------------------------------------------------------------------------------------

QCoro::Task<QString> StaffRecordsService::addServiceUser(ServiceUserModel client)
{
    co_return co_await FirestoreService::instance().addServiceUser(std::move(client));
}

QCoro::Task<void> StaffRecordsService::updateServiceUserFields(QString id, DocMap fields)
{
    co_await FirestoreService::instance().updateServiceUserFields(std::move(id), std::move(fields));
}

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

void employeeMoveFailed(const QString &id, const std::optional<QString> &to, const std::exception_ptr &error)
{
    qDebug().noquote() << (u"Failed to move employee "_s + id + u" to branch "_s + to.value_or(u"(none)"_s) + u": "_s
                           + LoggerService::describeForUser(error));
}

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

QCoro::Task<EmployeeSaveOutcome> StaffRecordsService::saveEmployee(EmployeeFormState form, QList<SiteModel> sites,
                                                                   EmployeeSaveHooks hooks)
{
    using Status = EmployeeSaveOutcome::Status;
    const EmployeeFormState &s = form;
    const QString username = s.username.trimmed();
    const QString editingId = s.opened ? s.opened->id() : QString();

    if (!username.isEmpty() || !s.email.trimmed().isEmpty() || !s.phone.trimmed().isEmpty()) {
        QList<EmployeeModel> staff;
        try {
            staff = co_await fetchEmployees();
        } catch (...) {
            LoggerService::error(u"Staff duplicate pre-check could not read the roster"_s, std::current_exception());
            co_return employeeOutcome(
                Status::unchecked,
                u"Could not check this against the rest of your staff just now, so nothing was saved. Please try again."_s);
        }
        if (formGone(hooks))
            co_return employeeOutcome(Status::declined);
        if (!username.isEmpty()) {
            for (const EmployeeModel &e : std::as_const(staff))
                if (e.id() != editingId && e.username().trimmed().toLower() == username.toLower())
                    co_return employeeOutcome(Status::refused, u"The username \""_s + username
                                                                   + u"\" is already used by another staff member."_s);
        }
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
            co_return employeeOutcome(Status::failed, LoggerService::describeForUser(std::current_exception()));
        }
        if (formGone(hooks))
            co_return employeeOutcome(Status::declined);
        if (fresh) {
            QList<QDate> opened, freshDays;
            for (const QDateTime &d : s.opened->holidays())
                opened << storedDate(d);
            for (const QDateTime &d : fresh->holidays())
                freshDays << storedDate(d);
            holidays = mergeHolidays(s.holidays, opened, freshDays);
            base = fresh;
        } else {
            base = s.opened;
        }
    }
    const EmployeeModel record = s.buildRecord(base, holidays);

    EmployeeSaveOutcome outcome = employeeOutcome(Status::saved);
    bool pushed = false;
    std::optional<QString> moveFailure;
    try {
        if (s.opened) {
            co_await updateEmployee(editingId, record);
            outcome.saved = record;
            pushed = co_await pushEmploymentDetails(record);
            moveFailure = co_await moveToBranch(editingId, s.openingBranch, s.chosenBranch, sites);
        } else {
            const QString id = co_await createEmployee(record);
            if (!id.isEmpty()) {
                EmployeeModel::Changes withId;
                withId.id = id;
                const EmployeeModel created = record.copyWith(withId);
                outcome.saved = created;
                pushed = co_await pushEmploymentDetails(created);
                moveFailure = co_await moveToBranch(id, std::nullopt, s.chosenBranch, sites);
            }
        }
    } catch (...) {
        co_return employeeOutcome(Status::failed, LoggerService::describeForUser(std::current_exception()));
    }
    outcome.report = saveReport(s.name, !s.opened, pushed, s.serviceEndDate.has_value(), moveFailure);
    co_return outcome;
}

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

QCoro::Task<std::optional<QString>> StaffRecordsService::moveToBranch(QString employeeId, std::optional<QString> from,
                                                                      std::optional<QString> to, QList<SiteModel> sites)
{
    if (from == to)
        co_return std::nullopt;
    std::exception_ptr failure;
    try {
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
    const bool positionToSend =
        record.latitude() || record.longitude() || record.geofenceRadiusMeters()
        || (before && (before->latitude() || before->longitude() || before->geofenceRadiusMeters()));

    ClientSaveOutcome result;
    try {
        if (editing) {
            const DocMap all = record.toMap();
            DocMap fields;
            for (const QString &key : clientFormKeys())
                fields.set(key, all.value(key));
            co_await updateServiceUserFields(record.id(), fields);
        } else {
            const QString id = co_await addServiceUser(record);
            ServiceUserModel::Fields withId = record.fields();
            withId.id = id;
            record = ServiceUserModel(std::move(withId));
        }
    } catch (...) {
        result.error = LoggerService::describeForUser(std::current_exception());
        LoggerService::error(u"Could not save the client"_s, result.error);
        co_return result;
    }
    result.saved = record;

    clientrules::SaveOutcome outcome;
    outcome.name = record.name();
    outcome.editing = editing;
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
