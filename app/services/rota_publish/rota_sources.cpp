/*
 * Builds the RotaSources that reads from the app's own singletons: the organisation directory,
 * Firestore and the rota API services. Plain reads are lambdas that hand back the service's task,
 * while reads that join several requests or reshape an answer are coroutines in the anonymous
 * namespace. Each singleton is looked up when a source is called, not when live() fills the
 * struct. Callers such as RotaPlannerLoad use only the members of RotaSources, so they do not
 * depend on these services directly.
 */
#include "app/services/rota_publish/rota_sources.h"

#include "app/base/app_clock.h"
#include "app/models/worker_checks/adjustment_models.h"
#include "app/models/compliance/compliance_record_model.h"
#include "app/models/employee_model.h"
#include "app/models/organization_model.h"
#include "app/models/priority_config.h"
#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/models/site_model.h"
#include "app/models/team_leader_assignment.h"
#include "app/models/compliance/training_model.h"
#include "app/models/worker_checks/right_to_work_records.h"
#include "app/models/worker_checks/sponsorship_records.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/org_directory/org_directory.h"
#include "app/services/rota_api/rota_api_availability.h"
#include "app/services/rota_api/rota_api_exceptions.h"
#include "app/services/rota_api/rota_api_important_dates.h"
#include "app/services/rota_api/rota_api_liability.h"
#include "app/services/rota_api/rota_api_rota.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_sites.h"
#include "app/services/rota_api/rota_api_training.h"
#include "app/services/rota_api/rota_api_worker_checks.h"
#include "app/services/rota_api/rota_api_workforce.h"

#include <qcoro/qcorotask.h>

#include <exception>

namespace {

// Both lists are taken by value and moved on, so the caller's staff and clients are not changed;
// success is shown only by the absence of an exception.
QCoro::Task<void> rotaSourceResolve(QList<EmployeeModel> staff, QList<ServiceUserModel> clients)
{
    RotaApiService &core = RotaApiService::instance();
    // Both resolutions start at once; the first failure is raised once both have ended.
    auto staffIds = core.resolveStaffIds(std::move(staff));
    auto clientIds = core.resolveClientIds(std::move(clients));
    std::exception_ptr failure;
    // Catching here lets the client task be awaited as well. If both fail, the staff failure is
    // the one raised.
    try {
        co_await staffIds;
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        co_await clientIds;
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
}

// The parameters are values because the coroutine frame must own them across the await.
QCoro::Task<RotaClientRead> rotaSourceClientRota(ServiceUserModel client, QDate from, QDate to,
                                                 QList<EmployeeModel> staff, bool draft)
{
    // A lookup that throws does so inside this coroutine, so it surfaces when the task is awaited,
    // as a failed read of this one client.
    const QString siteId = OrgDirectory::instance().brokerClientId(client.id());
    RotaApiRota::RotaRead read =
        co_await RotaApiRota::instance().getRotaWithShiftTypes(client.id(), siteId, from, to, std::move(staff), draft);
    RotaClientRead out;
    out.assignments = std::move(read.assignments);
    // Copies the slot map into the QHash that RotaClientRead holds, which mergeRotas later joins
    // across clients.
    for (const auto &[slotId, type] : read.shiftTypes)
        out.savedShiftTypes.insert(slotId, type);
    // Only the slot ids are kept; the set tells which slots came back with a shift id, not what
    // that id is.
    for (const auto &[slotId, id] : read.shiftIds)
        out.shiftSlots.insert(slotId);
    co_return out;
}

QCoro::Task<RotaSlotMap<RotaSlotTimes>> rotaSourceSlotTimes(ServiceUserModel client, QDate from, QDate to, bool draft)
{
    // A throwing lookup fails this task too, but slotTimesJob catches it, so in the planner the
    // client just ends up without saved times.
    const QString siteId = OrgDirectory::instance().brokerClientId(client.id());
    RotaSlotMap<RotaSlotTimes> times =
        co_await RotaApiRota::instance().getRotaSlotTimes(client.id(), siteId, from, to, draft);
    co_return times;
}

/// Agreed live-in minutes keyed by the staff document id (the scheduler reads them so).
QCoro::Task<QHash<QString, qint64>> rotaSourceLiveIn(QDate day)
{
    const QHash<QString, qint64> byServerId = co_await RotaApiRota::instance().getLiveInDailyMinutes(day);
    const RotaApiService &core = RotaApiService::instance();
    QHash<QString, qint64> out;
    // Only the key changes: 600 minutes under a server id stay 600 under the document id that
    // firestoreEmployeeId gives for it.
    for (auto it = byServerId.cbegin(); it != byServerId.cend(); ++it)
        out.insert(core.firestoreEmployeeId(it.key()), it.value());
    co_return out;
}

QCoro::Task<RotaRightToWorkFacts> rotaSourceRightToWork()
{
    RotaApiWorkerChecks &api = RotaApiWorkerChecks::instance();
    // All three requests are started before the first await, so they overlap instead of adding up
    // their waiting times.
    auto checks = api.getRightToWorkChecks(std::nullopt, true);
    auto overrides = api.getRightToWorkOverrides();
    auto facts = api.getStaffRightToWorkScopeFacts();
    RotaRightToWorkFacts out;
    std::exception_ptr failure;
    try {
        out.checks = co_await checks;
    } catch (...) {
        failure = std::current_exception();
    }
    // Awaited even when the checks have failed. The null test in this and the next handler keeps
    // the earlier failure, so the order of precedence is checks, overrides, scope facts.
    try {
        out.overrides = co_await overrides;
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    try {
        out.scopeFacts = co_await facts;
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    // All or nothing: when one read fails, the parts already stored in `out` are dropped with it
    // and the caller gets the exception.
    if (failure)
        std::rethrow_exception(failure);
    co_return out;
}

QCoro::Task<RotaSponsorshipFacts> rotaSourceSponsorships()
{
    // The statuses, not the records: the planner of every office-staff member needs them.
    auto sponsorships = RotaApiWorkforce::instance().getSponsorshipStatuses();
    // The same overrides request as in rotaSourceRightToWork, made again here, so each of the two
    // sources can be called without the other.
    auto overrides = RotaApiWorkerChecks::instance().getRightToWorkOverrides();
    RotaSponsorshipFacts out;
    std::exception_ptr failure;
    try {
        out.sponsorships = co_await sponsorships;
    } catch (...) {
        failure = std::current_exception();
    }
    // Runs whether or not the statuses were read; when both fail, the failure of the statuses is
    // kept.
    try {
        out.overrides = co_await overrides;
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return out;
}

QCoro::Task<QList<TeamLeaderAssignment>> rotaSourceTeamLeaders(QDate from, QDate to)
{
    // Turns the two dates into whole days in local time, from midnight to the last millisecond.
    // With from equal to to, the range still covers that full day.
    QList<TeamLeaderAssignment> out = co_await FirestoreService::instance().fetchAssignmentsForDateRange(
        QDateTime(from, QTime(0, 0)), QDateTime(to, QTime(23, 59, 59, 999)));
    co_return out;
}

} // namespace

// The struct returned holds only functions and no data, so building it sends no request.
RotaSources RotaSources::live()
{
    RotaSources s;
    s.staff = [] { return OrgDirectory::instance().fetchEmployees(); };
    s.clients = [] { return OrgDirectory::instance().fetchClients(); };
    s.organization = [] { return OrgDirectory::instance().fetchOrganization(); };
    s.priorityConfigs = [] { return FirestoreService::instance().fetchPriorityConfigs(); };
    s.teamLeaderAssignments = &rotaSourceTeamLeaders;
    s.shiftPatterns = [] { return RotaApiSites::instance().getShiftPatternsWithFallback(); };
    s.resolveIds = &rotaSourceResolve;
    s.trainings = [] { return RotaApiTraining::instance().getTrainings(); };
    s.complianceRecords = [] { return RotaApiTraining::instance().getComplianceRecordsOfDirectoryStaff(); };
    // The lambda owns its copies of the people and month keys, so it can move both into the
    // service call.
    s.withAvailability = [](QList<EmployeeModel> people, QStringList monthKeys) {
        return RotaApiAvailability::instance().withBrokerAvailability(std::move(people), std::move(monthKeys));
    };
    s.approvedLeaveDays = [] { return RotaApiLeave::instance().getApprovedLeaveDays(); };
    s.withImportantDates = [](QList<ServiceUserModel> people, QDate from, QDate to) {
        return RotaApiImportantDates::instance().withBrokerImportantDates(std::move(people), from, to);
    };
    // Unlike the brokerClientId source below, this one and clientSlotTimes let a failed id lookup
    // through as an exception.
    s.clientRota = &rotaSourceClientRota;
    s.clientSlotTimes = &rotaSourceSlotTimes;
    s.liveInDailyMinutes = &rotaSourceLiveIn;
    s.rightToWork = &rotaSourceRightToWork;
    s.adjustmentConstraints = [] { return RotaApiLiability::instance().getAdjustmentConstraints(); };
    s.sponsorships = &rotaSourceSponsorships;
    s.sites = [] { return OrgDirectory::instance().fetchSites(); };
    s.clientBranchIds = [] { return RotaApiService::instance().getClientBranchIds(); };
    s.staffBranchIds = [] { return OrgDirectory::instance().staffBranchIds(); };
    // The return type is spelled out because the two returns, a lookup result and nullopt, have
    // different types.
    s.brokerClientId = [](const QString &clientId) -> std::optional<QString> {
        try {
            return OrgDirectory::instance().brokerClientId(clientId);
        } catch (const RotaApiStateError &) {
            return std::nullopt;
        }
    };
    s.knowsStaff = [](const QString &staffId) {
        try {
            // The id itself is dropped; what counts is whether the lookup throws.
            OrgDirectory::instance().brokerStaffId(staffId);
            return true;
        } catch (const RotaApiStateError &) {
            return false;
        }
    };
    // The time is read on each call, so a RotaSources that is kept for long does not hold on to an
    // old time.
    s.now = [] { return AppClock::now(); };
    return s;
}
